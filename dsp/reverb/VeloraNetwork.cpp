// The shared eight-line network: golden-ratio line lengths, a Householder feedback matrix, per-line damping and
// 28 Hz DC blocking, a soft limiter on every line input and modulated cubic reads. Six classic algorithms feed it.

#include "dsp/reverb/VeloraReverbDSP.h"
#include "dsp/reverb/FastMath.h"
#include "dsp/reverb/VeloraLineBank.h"

#include <cmath>

namespace
{
// Lines 0..3: consecutive Fibonacci numbers; lines 4..7: twice the Fibonacci numbers 377..1597 (samples at 48 kHz).
constexpr float kVeloraBaseLengths[8] = { 610, 987, 1597, 2584, 754, 1220, 1974, 3194 };
constexpr float kDcBlockHz = 28.0f;
constexpr float kLineLimit = 2.5f;
constexpr float kInputGain = 0.35f;
constexpr float kSecondPairGain = 0.618034005f;
} // namespace

void VeloraReverbDSP::processVeloraFDN(float inL, float inR, float& outL, float& outR, float sizeScale,
                                       float feedback, float dampingHz, float modDepth, float modOdd, float modEven)
{
    const float sr = blk.sr;
    const float r = blk.rateRatio;

    float y[8];
    bool ready = classicLinesReady;
    if (!ready)
    {
        ready = true;
        for (int i = 0; i < 8; ++i)
            ready &= fdnLines[i].isReady();
    }
    if (ready)
    {
        // The eight lines side by side: the same values as the loop below.
        float delay[8];
        for (int i = 0; i < 8; ++i)
        {
            const float m = (i & 1) ? modOdd : modEven;
            delay[i] = kVeloraBaseLengths[i] * sizeScale * r + (1.0f + 0.1f * static_cast<float>(i)) * modDepth * m;
        }
        VeloraLineBank::read8(fdnLines, delay, y);
        VeloraLineBank::sanitize8(y);
        VeloraLineBank::onePole8<false>(fdnDamping, y, dampingHz, sr);
        VeloraLineBank::onePole8<true>(fdnDcBlock, y, kDcBlockHz, sr);
        VeloraLineBank::sanitize8(y);
    }
    else
    {
        for (int i = 0; i < 8; ++i)
        {
            const float m = (i & 1) ? modOdd : modEven;
            const float delay =
                kVeloraBaseLengths[i] * sizeScale * r + (1.0f + 0.1f * static_cast<float>(i)) * modDepth * m;
            const float x = sanitize(fdnLines[i].read(delay));
            const float damped = fdnDamping[i].processLP(x, dampingHz, sr);
            y[i] = sanitize(fdnDcBlock[i].processHP(damped, kDcBlockHz, sr));
        }
    }
    float sum = 0.0f;
    for (int i = 0; i < 8; ++i)
        sum += y[i];
    const float mean = 0.25f * sum;

    const float pL = kInputGain * inL;
    const float pR = kInputGain * inR;
    const float qL = (inL * kSecondPairGain) * kInputGain;
    const float qR = (inR * kSecondPairGain) * kInputGain;
    const float input[8] = { pL, pR, pL, pR, qL, qR, qL, qR };

    for (int i = 0; i < 8; ++i)
    {
        float u = sanitize((mean - y[i]) * feedback + input[i]);
        if (std::fabs(u) > kLineLimit)
            u = kLineLimit * veloraTanh(u / kLineLimit);
        fdnLastFeed[i] = u;
        VeloraLineBank::write(fdnLines[i], u, ready);
    }

    outL = (y[4] * 0.618f + (y[0] - y[2] * 0.78f) - y[6] * 0.5f) * 0.55f;
    outR = (y[5] * 0.618f + (y[1] - y[3] * 0.78f) - y[7] * 0.5f) * 0.55f;
}
