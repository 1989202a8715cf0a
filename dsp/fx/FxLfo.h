#pragma once

// The LFO block of one FX slot and the tables of its clock. The reverb engine advances the clock once per sample
// (VeloraStereo3DFXEngine::advanceLfoClock); the FX types read the taps; the render path publishes the block.

struct FxLfoState
{
    float phase = 0.0f;     // main phase 0..1 (published)
    float beatPhase = 0.0f; // one cycle per beat when synced, max(2 x rate, 0.5) Hz when free (published only)
    float cycle = 0.0f;     // + 0.618034 per completed cycle, kept below 618.033875
    float x = 0.0f, y = 0.0f, z = 0.0f; // the three taps, smoothed at 24 Hz
    float xSlow = 0.0f;     // x smoothed again at 1.8 Hz by the engine
    bool active = true;     // the taps drive the types

    // The phases accumulate in double: a float phase stalls at slow rates and high sample rates (0.02 Hz at
    // 768 kHz adds 2.6e-8 per sample, below a float's resolution near 1). The floats above are what is published.
    double phaseAccum = 0.0;
    double beatPhaseAccum = 0.0;
};

// Beats per LFO cycle for each division choice ("1/16T Triplet" .. "8 Bars").
constexpr double kFxLfoDivBeats[17] = { 0.166666667, 0.25, 0.333333333, 0.5, 0.75, 0.666666667, 1.0, 1.5,
                                        1.333333333, 2.0, 3.0, 4.0, 6.47213595499958, 8.0, 12.0, 16.0, 32.0 };

// Division the free-running LFO always uses ("1.618 Bars (Phi)"), played at 120 beats per minute.
constexpr int kFxLfoFreeDivision = 12;

// Depth scale of each wave: the styles that use it bring the small phi waves up to a full swing.
constexpr float kFxLfoWaveDepthScale[20] = { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f,
                                             1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 2.5f, 2.618034f, 1.0f, 1.295f };

// The waves whose value jumps somewhere in the cycle as a reader at phase offsets of its own sees them: the saws' quick
// return, the square and the pulse (their edges take a few ms at fast rates), the exponentials and the staircases,
// sample-and-hold, and the random walks (they step where a reader's phase wraps apart from the cycle counter). A delay
// that follows them raw jumps: readers of the raw wave smooth these as the clock smooths its taps.
constexpr bool kFxLfoWaveJumps[20] = { false, false, true,  true,  true,  true,  true,  true,  false, true,
                                       true,  true,  false, false, true,  true,  true,  false, false, false };

constexpr float kFxLfoMinHz = 0.02f;
constexpr float kFxLfoMaxHz = 18.0f;

// Cycle counter step and wrap, and the phase offsets of the y and z taps.
constexpr float kFxLfoCycleStep = 0.618033886f;
constexpr float kFxLfoCycleWrap = 618.033875f;
constexpr float kFxLfoTapOffsetY = 0.381966025f;
constexpr float kFxLfoTapOffsetZ = 0.618034005f;
constexpr float kFxLfoTapCycleY = 0.618033886f;
constexpr float kFxLfoTapCycleZ = 1.23606789f;

// LFO rate in Hz for the slot's settings: synced (max(bpm, 20) / 60) / beats, free-running 0.309017 Hz whatever
// the tempo; computed in double, clamped to 0.02..18 Hz.
float fxLfoRateHz(bool sync, int division, double bpm);
