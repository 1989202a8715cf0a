// "2. Notre Taj of Chartres": a four-stage Fibonacci allpass labyrinth per side and one slowly modulated allpass,
// then (positions II and III) two vowel formants per side and (position III) a cross-coupled vault stage with an
// organ-pedal resonance, all into the shared eight-line network.
//
// Lines from the shared pools:
//   allpassBankB[0..3]      the labyrinth, left (89, 144, 233, 377 samples at 48 kHz)
//   allpassBankB[4..7]      the labyrinth, right (the same, stretched)
//   allpassBankB[8], [9]    the modulated nave allpasses, left and right
//   allpassBankB[10], [11]  the vault's cross-coupled allpasses, fed from the right and from the left (position III)
//   resonators[6], [7]      the vowel formants, left, low and high (positions II and III)
//   resonators[14], [15]    the vowel formants, right, low and high
//   resonators[5], [13]     the organ-pedal resonance, left and right (position III)
//   fdnLines, fdnDamping, fdnDcBlock, fdnLastFeed   the shared eight-line network (processVeloraFDN): the late tail

#include "dsp/reverb/VeloraReverbDSP.h"
#include "dsp/blocks/VeloraLineBank.h"

#include <algorithm>

namespace
{
constexpr float kChartresTaps[4] = { 89, 144, 233, 377 }; // samples at 48 kHz
constexpr float kRightStretch = 1.038f;
constexpr float kNaveAllpassGain = 0.72f;
constexpr float kVaultAllpassGain = 0.65f;
constexpr float kVaultMix = 0.34f;
constexpr float kPedalGain = 0.26f;

// Vowel formants (Hz, Q); the right side sits 1 % higher so the choir is not a mono image.
constexpr float kFormantLowHz = 730.0f, kFormantLowQ = 4.0f;
constexpr float kFormantHighHz = 1090.0f, kFormantHighQ = 4.5f;
constexpr float kFormantLowRightHz = 737.3f, kFormantHighRightHz = 1100.9f;
constexpr float kPedalHz = 110.0f, kPedalRightHz = 112.2f, kPedalQ = 2.4f;

template <bool kWide>
VELORA_TANK_BODY void chartresBody(VeloraReverbDSP& e, float inL, float inR, float& earlyL, float& earlyR, float& lateL,
                                   float& lateR)
{
    const VeloraReverbDSP::BlockConstants& blk = e.blk;
    const bool classicLinesReady = e.classicLinesReady;
    const float modSinA = e.modSinA;
    const float modCosA = e.modCosA;
    VeloraAllpass* const allpassBankB = e.allpassBankB;
    ResonantBandpass* const resonators = e.resonators;

    const int v = blk.voicing;
    const float r = blk.rateRatio;
    const float sr = blk.sr;
    const float s3 = blk.scaledMacro3;
    const float a = modSinA, a2 = modCosA;

    // Labyrinth: four Fibonacci allpasses per side.
    const float h = std::clamp(0.618f * blk.scaledMacro1, 0.3f, 0.74f);
    float xL = inL, xR = inR;
    for (int k = 0; k < 4; ++k)
    {
        xL = VeloraLineBank::allpass(allpassBankB[k], sanitize(xL), kChartresTaps[k] * r, h, classicLinesReady);
        xR = VeloraLineBank::allpass(allpassBankB[4 + k], sanitize(xR), kChartresTaps[k] * kRightStretch * r, h,
                                     classicLinesReady);
    }

    const float y8 = VeloraLineBank::allpass(allpassBankB[8], sanitize(xL), (610.0f + a * 8.0f * s3) * r,
                                             kNaveAllpassGain, classicLinesReady);
    const float y9 = VeloraLineBank::allpass(allpassBankB[9], sanitize(xR), (987.0f + a2 * 8.0f * s3) * r,
                                             kNaveAllpassGain, classicLinesReady);
    earlyL = 0.75f * y8;
    earlyR = 0.75f * y9;

    float feedL = y8, feedR = y9;
    if (v >= 2)
    {
        const float f = 0.2f * static_cast<float>(v) * blk.scaledMacro2;
        const float lowL = resonators[6].process(y8, kFormantLowHz, kFormantLowQ, sr);
        const float highL = resonators[7].process(y8, kFormantHighHz, kFormantHighQ, sr);
        const float lowR = resonators[14].process(y9, kFormantLowRightHz, kFormantLowQ, sr);
        const float highR = resonators[15].process(y9, kFormantHighRightHz, kFormantHighQ, sr);
        feedL = y8 + f * (lowL + highL);
        feedR = y9 + f * (lowR + highR);
    }
    if (v == 4)
    {
        // The vault crosses sides: the left feed takes the line fed from the right signal and vice versa.
        const float y10 = VeloraLineBank::allpass(allpassBankB[10], sanitize(y9), (463.0f + 11.0f * a2) * r,
                                                  kVaultAllpassGain, classicLinesReady);
        const float y11 = VeloraLineBank::allpass(allpassBankB[11], sanitize(y8), (587.0f + 11.0f * a) * r,
                                                  -kVaultAllpassGain, classicLinesReady);
        const float bassL = kPedalGain * resonators[5].process(y8, kPedalHz, kPedalQ, sr);
        const float bassR = kPedalGain * resonators[13].process(y9, kPedalRightHz, kPedalQ, sr);
        feedL += s3 * (kVaultMix * y10 + bassL);
        feedR += s3 * (kVaultMix * y11 + bassR);
    }

    const float sizeScale = (1.25f + 0.12f * static_cast<float>(v)) * blk.decayScale * s3;
    const float feedback = std::min(1.012f * blk.feedbackGain, 0.9935f);
    const float dampHz = 5400.0f + 800.0f * static_cast<float>(v);
    e.processVeloraFDN(feedL, feedR, lateL, lateR, sizeScale, feedback, dampHz, 2.618f * r * s3, a, a2);
}

} // namespace

void VeloraReverbDSP::processChartres(float inL, float inR, float& earlyL, float& earlyR, float& lateL, float& lateR)
{
    VeloraTankCopies::run<chartresBody<true>, chartresBody<false>>(wideTanks, *this, inL, inR, earlyL, earlyR, lateL,
                                                                   lateR);
}
