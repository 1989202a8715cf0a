// Algorithm 13, Rainbow Metamaterial: six bands trapped for graded times in recirculating loops, feeding an
// eight-line network.

#include "dsp/nova/VeloraNova.h"
#include "dsp/nova/NovaCommon.h"

#include <algorithm>
#include <cmath>

namespace VeloraNova
{

using namespace common;

namespace
{
constexpr float kRainbowBandHz[6] = { 160.0f, 350.0f, 760.0f, 1650.0f, 3600.0f, 7800.0f };
// The lowest band is trapped longest. The top band's weight of 0 leaves its delay at the floor of
// 2 samples, and procRainbow then lets the band through without a trap.
constexpr float kRainbowWeightRising[6] = { 1.0f, 0.8f, 0.6f, 0.4f, 0.2f, 0.0f };
constexpr float kRainbowWeightFalling[6] = { 0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f };
constexpr float kRainbowAllpassMs[6] = { 11.0f, 16.3f, 21.6f, 26.9f, 32.2f, 37.5f };
constexpr float kRainbowLengthMs[8] = { 41.3f, 47.9f, 55.1f, 62.3f, 70.9f, 79.7f, 88.1f, 97.3f };
constexpr float kRainbowRingScale[3] = { 1.0f, 1.0f, 1.25f };
constexpr float kRingLeft[8] = { 0.5f, 0.146587372f, 0.0f, 0.146377802f, 0.500203609f, 0.853556633f, 1.0f, 0.853478074f };
// Each entry and its partner in kRingLeft add up to 1 within float rounding, so a line moves
// between the sides without changing its summed weight.
constexpr float kRingRight[8] = { 0.5f, 0.853412628f, 1.0f, 0.853622198f, 0.499796361f, 0.146443337f, 2.98023224e-08f,
                                  0.146521926f };
} // namespace

void Engine::setupRainbow()
{
    const int p = clampv(setup.position, 0, 2);
    const float sr = setup.sampleRate;
    const float q = std::max(0.75f + 1.05f * setup.scaledMacro2, 0.3f);
    const float k = 1.0f / q;
    const float* weight = p == 1 ? kRainbowWeightFalling : kRainbowWeightRising;
    for (int b = 0; b < 6; ++b)
    {
        // The limit keeps the argument of tan at or below 0.42 pi; it would diverge at half the
        // sample rate. At 16 kHz the 7800 Hz band moves down to 6720 Hz.
        const float f = std::min(kRainbowBandHz[b], 0.42f * sr);
        const float G = std::tan(kPi * f / sr);
        SvfSlot& slot = svfSlots[(size_t) b];
        slot.a1 = 1.0f / (1.0f + G * (G + k));
        slot.a2 = G * slot.a1;
        slot.a3 = G * slot.a2;
        slot.gain = k;
        // Trap delay in samples. With scaledMacro1 at 1 and a 48 kHz rate, weight 1 gives 14400
        // samples, or 300 ms.
        params[b] = std::max(2.0f, 0.3f * setup.scaledMacro1 * weight[b] * sr);
        params[6 + b] = kRainbowAllpassMs[b] * 0.001f * sr;
    }

    const float damp = onePoleCoef(std::min(7200.0f, 0.45f * sr), sr);
    const float hp = onePoleCoef(std::min(24.0f, 0.45f * sr), sr);
    const float T = std::max(setup.decaySeconds, 0.05f);
    for (int i = 0; i < 8; ++i)
    {
        onePoles[(size_t) i].coefficient = damp;
        onePoles[(size_t) (24 + i)].coefficient = hp;
        lengths[i] = kRainbowLengthMs[i] * kRainbowRingScale[p] * (0.8f + 0.4f * setup.decayNorm) * 0.001f * sr;
        gains[i] = compensatedGain(lengths[i], T, damp, sr);
    }
}

void Engine::procRainbow(float inL, float inR, float& earlyL, float& earlyR, float& lateL, float& lateR)
{
    const int pos = setup.position;
    const float x = 0.5f * (inL + inR);
    // Feedback of each trap loop. The cap of 0.62 stays below 1, and the allpass in the loop has
    // unit gain, so a trapped band dies away.
    const float hold = clampv(0.34f * setup.scaledMacro3, 0.0f, 0.62f);
    const float direction = pos == 1 ? -1.0f : 1.0f;

    // The traps (lines 8..13) and their allpasses (lines 16..21) read before anything is written, eight lines at a
    // time (the last two reads of each bank are spare; reads change nothing).
    float trapDelay[8], allpassDelay[8], trapRead[8], allpassRead[8];
    for (int b = 0; b < 8; ++b)
    {
        trapDelay[b] = b < 6 ? params[b] : 1.0f;
        allpassDelay[b] = b < 6 ? params[6 + b] : 1.0f;
    }
    readClampedBank(lines, 8, trapDelay, trapRead, 8);
    readClampedBank(lines, 16, allpassDelay, allpassRead, 8);

    float out[6];
    float bandL = 0.0f, bandR = 0.0f;
    for (int b = 0; b < 6; ++b)
    {
        const float bp = svfSlots[(size_t) b].process(x);
        if (params[b] > 2.5f)
        {
            const float y = trapRead[b];
            // Line::allpass with its read done.
            const float w = y + 0.55f * allpassRead[b];
            lines[(size_t) (16 + b)].write(w);
            const float a = allpassRead[b] - 0.55f * w;
            // The band enters only its trap here, so it is first heard after the trap delay. The
            // loop runs from the trap line through the allpass and hold back into the trap line.
            lines[(size_t) (8 + b)].write(softClip2(bp + hold * a));
            out[b] = 0.6f * y + 0.4f * a;
        }
        else
            out[b] = bp;

        // Spreads the bands from 0.31 for the lowest to 0.69 for the highest, where larger values
        // lean right. Position 1 mirrors the spread.
        const float pan = 0.5f + 0.38f * direction * ((float) b / 5.0f - 0.5f);
        bandL += 1.4f * (1.0f - pan) * out[b];
        bandR += 1.4f * pan * out[b];
    }

    // The bands are filtered from the mono sum, so this difference is what carries the input's own
    // stereo image into the early output.
    const float side = 0.15f * (inL - inR);
    earlyL = 0.7f * (bandL + side);
    earlyR = 0.7f * (bandR - side);

    float z[8];
    readClampedBank(lines, 0, lengths, z, 8);
    dampAndBlock(onePoles, 0, 24, z, 8);
    float mean = 0.0f;
    for (int k = 0; k < 8; ++k)
        mean += z[k];
    // Twice the average of the eight lines, since 0.25 is 2 / 8. Subtracting it from each line is
    // a Householder reflection, so the mixing keeps the energy and leaves the decay to the gains
    // and filters.
    mean *= 0.25f;

    float inject[8];
    if (pos != 2)
    {
        lateL = 0.5f * (z[0] - z[2] + 0.8f * z[4] - 0.6f * z[6]);
        lateR = 0.5f * (z[1] - z[3] + 0.8f * z[5] - 0.6f * z[7]);
        const float evenFeed = 0.3f * bandL + 0.06f * inL;
        const float oddFeed = 0.3f * bandR + 0.06f * inR;
        for (int k = 0; k < 8; ++k)
            inject[k] = (k & 1) ? oddFeed : evenFeed;
    }
    else
    {
        float sl = 0.0f, sr = 0.0f;
        for (int k = 0; k < 8; ++k)
        {
            sl += kRingLeft[k] * z[k];
            sr += kRingRight[k] * z[k];
        }
        lateL = 0.6f * sl;
        lateR = 0.6f * sr;
        // In position 2 each band feeds a line of its own, and the last two lines take the panned
        // sums. In the other positions even lines take the left sum and odd lines the right.
        for (int k = 0; k < 6; ++k)
            inject[k] = 0.55f * out[k];
        inject[6] = 0.25f * bandL;
        inject[7] = 0.25f * bandR;
    }

    float w[8];
    for (int k = 0; k < 8; ++k)
        w[k] = softClip24((z[k] - mean) * gains[k] + inject[k]);
    writeBank(lines, 0, w, 8);
}

} // namespace VeloraNova
