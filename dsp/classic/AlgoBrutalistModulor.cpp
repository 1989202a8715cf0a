// "6. Brutalist Modulor": six golden-ratio slap-back taps per side off raw input lines (alternating signs, the right
// side a little closer), fed with the dry input into the shared eight-line network.
//
// Lines from the shared pools:
//   allpassBankA[0], [1]   the raw input lines, left and right, written as plain delays; the slap-back taps read them
//   fdnLines, fdnDamping, fdnDcBlock, fdnLastFeed   the shared eight-line network (processVeloraFDN): the late tail

#include "dsp/reverb/VeloraReverbDSP.h"
#include "dsp/blocks/VeloraLineBank.h"
#include "dsp/classic/VeloraTables.h"

namespace
{
// Spacing ratio of the tap series by voicing: 1, 1.618 and 2.618 for positions I, II and III.
constexpr float kSeriesRatio[5] = { 1.0f, 2.0f, 1.618f, 4.236f, 2.618f };
// The first left tap at 50 % macros and position I lies 3.294 ms behind the input.
constexpr float kBaseSpreadMs = 3.294f;
constexpr float kRightShorten = 0.618034005f;
constexpr float kRightStretch = 1.047f;
constexpr float kEvenTapGain = 0.25f;
constexpr float kOddTapGain = -0.8f * 0.25f;
constexpr float kDryIntoNetwork = 0.35f;
constexpr float kOpenAtriumDampHz = 9500.0f;
constexpr float kConcreteDampHz = 5800.0f;

template <bool kWide>
VELORA_TANK_BODY void brutalistModulorBody(VeloraReverbDSP& e, float inL, float inR, float& earlyL, float& earlyR,
                                           float& lateL, float& lateR)
{
    const VeloraReverbDSP::BlockConstants& blk = e.blk;
    const float modSinA = e.modSinA;
    const float modCosA = e.modCosA;
    VeloraAllpass* const allpassBankA = e.allpassBankA;

    const int v = blk.voicing;
    const float r = blk.rateRatio;
    const float x = kSeriesRatio[v];
    const float spreadMs = x * blk.scaledMacro1 * kBaseSpreadMs * blk.scaledMacro2;
    const float sr = blk.sr;

    allpassBankA[0].write(inL);
    allpassBankA[1].write(inR);

    float delay[12], taps[12];
    for (int k = 0; k < 6; ++k)
    {
        delay[k] = VeloraTables::powPhi[k] * spreadMs * 0.001f * sr;
        delay[6 + k] = delay[k] * kRightShorten * kRightStretch;
    }
    VeloraLineBank::readPairChecked<kWide>(allpassBankA[0], allpassBankA[1], delay, taps);

    float sumL = 0.0f, sumR = 0.0f;
    for (int k = 0; k < 6; ++k)
    {
        const float g = (k & 1) ? kOddTapGain : kEvenTapGain;
        sumL += g * taps[k];
        sumR += g * taps[6 + k];
    }
    earlyL = sumL;
    earlyR = sumR;

    const float sizeScale = (0.7f + 0.2f * x * blk.scaledMacro1) * blk.decayScale;
    const float dampHz = v == 2 ? kOpenAtriumDampHz : kConcreteDampHz;
    const float modDepth = (v >= 3 ? 3.8f : 0.35f) * r * blk.scaledMacro3;
    e.processVeloraFDN(kDryIntoNetwork * inL + earlyL, kDryIntoNetwork * inR + earlyR, lateL, lateR, sizeScale,
                       blk.feedbackGain, dampHz, modDepth, modSinA, modCosA);
}

} // namespace

void VeloraReverbDSP::processBrutalistModulor(float inL, float inR, float& earlyL, float& earlyR, float& lateL,
                                              float& lateR)
{
    VeloraTankCopies::run<brutalistModulorBody<true>, brutalistModulorBody<false>>(wideTanks, *this, inL, inR, earlyL,
                                                                                   earlyR, lateL, lateR);
}
