#pragma once

// A slot's LFO clock worked out several steps ahead within a block (dsp/fx/FxLfoClock.cpp).

#include "dsp/fx/FxLfo.h"

class VeloraStereo3DFXEngine;

// The steps of one slot's clock worked out ahead, for one block: the settings it was made with must stay the same
// for its life.
struct FxLfoClockAhead
{
    static constexpr int kSteps = 8;

    // The clock's own fields after a step.
    struct Step
    {
        double phaseAccum, beatPhaseAccum;
        float phase, beatPhase, cycle, x, y, z;
    };
    Step steps[kSteps];
    int count = 0; // steps worked out
    int next = 0;  // the next one to hand out

    // What every step of the block needs from the settings (wave, rate, beat rate), worked out on the first call.
    bool settingsReady = false;
    int wave = 0;
    float rate = 0.0f;
    double beatRate = 0.0;
};

// One call of engine.advanceLfoClock(sync, division, wave, tempoBpm), with the same results, the steps worked out
// eight at a time (their taps evaluated together): while nothing but these calls moves the clock each call hands out
// the next step worked out; a clock that someone else moved (a reset, newly published phases) is worked out afresh
// from where it stands.
void advanceFxLfoClockAhead(VeloraStereo3DFXEngine& engine, FxLfoClockAhead& ahead, bool sync, int division, int wave,
                            double tempoBpm);

// A switched-off slot's clock at rest. Its phases run on step by step exactly as a playing slot's, so the slot comes
// back in time and the editor shows where it stands; its smoothed taps, which only a playing slot and the editor's LFO
// display read, are worked out only when asked for, from the steps the rest kept. The taps pass a 24 Hz smoother that
// forgets what it held within 100 ms (to below -130 dB), so a rest keeps its last 100 ms of steps and no more: taps
// caught up after a shorter rest are exactly those of a clock that ran all along, after a longer one within -100 dB.
struct FxLfoRest
{
    // A run of steps with the same settings, from the clock's fields at its start.
    struct Stretch
    {
        FxLfoClockAhead::Step start;
        int wave;
        float rate;
        double beatRate;
        double sampleRate;
        float smoothing;
        int steps;
    };
    static constexpr int kStretches = 16;
    Stretch stretches[kStretches];
    int count = 0;              // stretches kept; none when the clock is not resting
    FxLfoClockAhead::Step end;  // the clock's fields where the rest left them
};

// numSteps calls of engine.advanceLfoClock(sync, division, wave, tempoBpm) for a slot nobody hears: the phases, the
// cycle and the clock's settings as those calls leave them, the taps where they were until catchUpFxLfoTaps.
void restFxLfoClock(VeloraStereo3DFXEngine& engine, FxLfoRest& rest, bool sync, int division, int wave,
                    double tempoBpm, int numSteps);

// Works out the taps of a resting clock from the steps its rest kept, and ends the rest. A clock that someone else
// moved since (a clear, new phases) keeps what they left.
void catchUpFxLfoTaps(VeloraStereo3DFXEngine& engine, FxLfoRest& rest);
