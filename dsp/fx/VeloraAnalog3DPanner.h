#pragma once

// One analog-style 3D panner voice: interaural delay, head shadow, a pinna band-pass for elevation, equal-power
// pan with a little cross-feed, and distance attenuation. The FX engine holds six (spatial types, chorus, choir).

#include "dsp/blocks/VeloraDelayLine.h"
#include "dsp/blocks/Filters.h"

class VeloraAnalog3DPanner
{
public:
    // Prepare step: sizes the ear buffers for `rate` (growing only) and resets everything.
    void prepare(double rate);

    // Running-rate change: rate and smoothing only.
    void setSampleRate(double rate);

    // Zeroes the ear buffers and filter states and re-centres the position.
    void clear();

    // x: azimuth -1 (left) .. +1 (right); y: elevation (the types pass 0..1, -1..1 accepted); distance >= 0.
    void processSample(float inL, float inR, float x, float y, float distance, float& outL, float& outR);

    // processSample for `count` (1..4) voices at once, four lanes side by side where the CPU allows; every voice
    // gets exactly the result its own processSample call would give. Every array holds four entries; the lanes at
    // and beyond `count` run on what the arrays hold there, and their outputs are left untouched.
    static void processFour(VeloraAnalog3DPanner* const* voices, int count, const float* inL, const float* inR,
                            const float* x, const float* y, const float* distance, float* outL, float* outR);

    // processFour for `count` (1..8) voices: eight lanes in one register where the CPU has AVX2, two four-lane
    // groups otherwise; the same bits either way. Every array holds eight entries.
    static void processEight(VeloraAnalog3DPanner* const* voices, int count, const float* inL, const float* inR,
                             const float* x, const float* y, const float* distance, float* outL, float* outR);

    // The running state of up to eight voices kept side by side from sample to sample, for a caller that runs the
    // same voices every sample: holdLanes once, processHeld every sample, releaseLanes before the voices are used,
    // cleared or prepared any other way. The ear lines stay in the voices (they must not be prepared while held).
    struct Lanes
    {
        alignas(32) float state[10][8]; // rate, smoothing, x, y, shadow L, shadow R, pinna L (2), pinna R (2)
        // Where the ear lines' rings lie (FxTap::locateRings), found once when the lanes are taken.
        const float* ringBase[2];
        alignas(32) long long ringOffset[2][8];
        alignas(32) int ringSize[2][8];
        bool earsReady;
    };

    // Copies the state of `count` (1..8) voices into `lanes` (the resting voice in the lanes beyond). False, and
    // nothing copied, where the CPU has no AVX2: the caller keeps to processEight.
    static bool holdLanes(VeloraAnalog3DPanner* const* voices, int count, Lanes& lanes);

    // processEight on voices whose state `lanes` holds: the same bits. Every array holds eight entries, and all
    // eight outputs are written (the idle lanes' are meaningless). Only after holdLanes returned true.
    static void processHeld(VeloraAnalog3DPanner* const* voices, int count, Lanes& lanes, const float* inL,
                            const float* inR, const float* x, const float* y, const float* distance, float* outL,
                            float* outR);

    // Writes the held state back into the `count` voices.
    static void releaseLanes(VeloraAnalog3DPanner* const* voices, int count, const Lanes& lanes);

    double sampleRate = 48000.0;
    VeloraDelayLine earDelayL, earDelayR;
    OnePole6dB shadowL, shadowR;
    ResonantBandpass pinnaL, pinnaR;
    float smoothX = 0.0f, smoothY = 0.3f;
    float smoothCoef = 0.0f; // 35 Hz position smoothing
};
