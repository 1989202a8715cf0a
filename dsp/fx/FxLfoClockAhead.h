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
