// The shared eight-line network: golden-ratio line lengths, a Householder feedback matrix, per-line damping and
// 28 Hz DC blocking, a soft limiter on every line input and modulated cubic reads. Six classic algorithms feed it.
//
// The late tail stays a smooth wash rather than a few ringing tones for two reasons. The line lengths keep their
// golden-ratio spacing but sit a few percent off the exact Fibonacci numbers, whose sums and octaves (610 + 987 = 1597,
// 2 x 610 = 1220, ...) made many paths through the network equally long, so their modes piled up on the same
// frequencies. And every line's gain per pass is the feedback raised to its length over the mean length (in eighths):
// each line loses the same level per second, so the longest lines no longer outlast the rest with their sparse modes.

#include "dsp/reverb/VeloraReverbDSP.h"
#include "dsp/blocks/FastMath.h"
#include "dsp/blocks/TankCopies.h"
#include "dsp/blocks/VeloraLineBank.h"

#include <cmath>

namespace
{
// Near the Fibonacci numbers 610..2584 (lines 0..3) and twice 377..1597 (lines 4..7), primes chosen so that no sum of
// two lines and no double of a line comes within 1.5 % of another line (samples at 48 kHz).
constexpr float kVeloraBaseLengths[8] = { 601, 1019, 1579, 2683, 733, 1249, 1907, 3221 };

// Each line's length in eighths of the mean length (3, 5, 8, 13, 4, 6, 9, 16): the power, in eighths, of the feedback
// that makes up the line's gain per pass.
constexpr VeloraLineBank::LengthEighths kLengthInEighths = VeloraLineBank::lengthsInEighths(kVeloraBaseLengths);
static_assert(kLengthInEighths.longest() <= VeloraLineBank::kMaxEighths, "no line is longer than twice the mean");

constexpr float kDcBlockHz = 28.0f;
constexpr float kLineLimit = 2.5f;
constexpr float kInputGain = 0.35f;
constexpr float kSecondPairGain = 0.618034005f;

template <bool kWide>
VELORA_TANK_BODY void veloraNetworkBody(VeloraReverbDSP& e, float inL, float inR, float& outL, float& outR,
                                        float sizeScale, float feedback, float dampingHz, float modDepth, float modOdd,
                                        float modEven)
{
    const VeloraReverbDSP::BlockConstants& blk = e.blk;
    const bool classicLinesReady = e.classicLinesReady;
    VeloraDelayLine* const fdnLines = e.fdnLines;
    float* const fdnLastFeed = e.fdnLastFeed;
    OnePole6dB* const fdnDamping = e.fdnDamping;
    OnePole6dB* const fdnDcBlock = e.fdnDcBlock;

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
        VeloraLineBank::read8<kWide>(fdnLines, delay, y);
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
            const float delay = kVeloraBaseLengths[i] * sizeScale * r
                                + (1.0f + 0.1f * static_cast<float>(i)) * modDepth * m;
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

    float lineGain[8];
    VeloraLineBank::eighthPowers8(feedback, kLengthInEighths, lineGain);

    for (int i = 0; i < 8; ++i)
    {
        float u = sanitize((mean - y[i]) * lineGain[i] + input[i]);
        if (std::fabs(u) > kLineLimit)
            u = kLineLimit * veloraTanh(u / kLineLimit);
        fdnLastFeed[i] = u;
        VeloraLineBank::write(fdnLines[i], u, ready);
    }

    outL = (y[4] * 0.618f + (y[0] - y[2] * 0.78f) - y[6] * 0.5f) * 0.55f;
    outR = (y[5] * 0.618f + (y[1] - y[3] * 0.78f) - y[7] * 0.5f) * 0.55f;
}

} // namespace

void VeloraReverbDSP::processVeloraFDN(float inL, float inR, float& outL, float& outR, float sizeScale, float feedback,
                                       float dampingHz, float modDepth, float modOdd, float modEven)
{
    VeloraTankCopies::run<veloraNetworkBody<true>, veloraNetworkBody<false>>(
        wideTanks, *this, inL, inR, outL, outR, sizeScale, feedback, dampingHz, modDepth, modOdd, modEven);
}
