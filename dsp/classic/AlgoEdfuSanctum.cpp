// "9. Edfu Inner Sanctum": two low resonances per side (the monolith's 110 and 178 Hz), four golden-ratio stone
// allpasses per side, then the shared eight-line network with a stone-absorption damping.
//
// Lines from the shared pools:
//   resonators[4], [5]     the low resonances, left (110 and 178 Hz)
//   resonators[12], [13]   the low resonances, right (110 and 178 Hz)
//   allpassBankB[0..3]     the stone allpasses, left
//   allpassBankB[4..7]     the stone allpasses, right
//   fdnLines, fdnDamping, fdnDcBlock, fdnLastFeed   the shared eight-line network (processVeloraFDN): the late tail

#include "dsp/reverb/VeloraReverbDSP.h"
#include "dsp/blocks/VeloraLineBank.h"
#include "dsp/classic/VeloraTables.h"

#include <algorithm>

namespace
{
constexpr float kEdfuStoneAbsorptionHz[5] = { 4800.0f, 6200.0f, 1350.0f, 3800.0f, 7500.0f };
constexpr float kEdfuRoomRatio[5] = { 0.85f, 1.0f, 0.55f, 1.25f, 1.618f };
constexpr float kStoneAllpassGain = 0.68f;
constexpr float kRightStretch = 1.0618f;

template <bool kWide>
VELORA_TANK_BODY void edfuSanctumBody(VeloraReverbDSP& e, float inL, float inR, float& earlyL, float& earlyR,
                                      float& lateL, float& lateR)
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
    const float s1 = blk.scaledMacro1;

    const float q = (v == 4 ? 9.5f : 4.2f) * s1;
    const float lowL = resonators[4].process(inL, 110.0f, q, sr);
    const float highL = resonators[5].process(inL, 178.0f, q, sr);
    const float lowR = resonators[12].process(inR, 110.0f, q, sr);
    const float highR = resonators[13].process(inR, 178.0f, q, sr);
    const float body = (0.35f + 0.1f * static_cast<float>(v)) * s1;
    float xL = inL + body * (lowL + 0.618034005f * highL);
    float xR = inR + body * (lowR + 0.618034005f * highR);

    const float room = kEdfuRoomRatio[v];
    const float stage = 113.0f * r * room * blk.scaledMacro2;
    for (int k = 0; k < 4; ++k)
    {
        const float delay = VeloraTables::powPhi[k] * stage;
        xL = VeloraLineBank::allpass(allpassBankB[k], sanitize(xL), delay, kStoneAllpassGain, classicLinesReady);
        xR = VeloraLineBank::allpass(allpassBankB[4 + k], sanitize(xR), kRightStretch * delay, kStoneAllpassGain,
                                     classicLinesReady);
    }
    earlyL = 0.8f * xL;
    earlyR = 0.8f * xR;

    const float dampHz = std::clamp(kEdfuStoneAbsorptionHz[v] * blk.scaledMacro3, 800.0f, 16000.0f);
    e.processVeloraFDN(earlyL, earlyR, lateL, lateR, room * blk.decayScale * blk.scaledMacro2, blk.feedbackGain, dampHz,
                       0.45f * r, modSinA, modCosA);
}

} // namespace

void VeloraReverbDSP::processEdfuSanctum(float inL, float inR, float& earlyL, float& earlyR, float& lateL, float& lateR)
{
    VeloraTankCopies::run<edfuSanctumBody<true>, edfuSanctumBody<false>>(wideTanks, *this, inL, inR, earlyL, earlyR,
                                                                         lateL, lateR);
}
