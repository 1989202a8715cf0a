// "11. M63 Sunflower Galaxy": up to 34 early taps on a Fermat spiral of the golden angle (alternating input sides,
// panned by the spiral angle), feeding a wide, Doppler-modulated pass of the shared eight-line network.
//
// Lines from the shared pools:
//   allpassBankA[2], [3]   the raw input lines, left and right, written as plain delays; the spiral's seeds read them
//                          (odd seeds the left, even seeds the right)
//   fdnLines, fdnDamping, fdnDcBlock, fdnLastFeed   the shared eight-line network (processVeloraFDN): the late tail

#include "dsp/reverb/VeloraReverbDSP.h"
#include "dsp/blocks/VeloraLineBank.h"
#include "dsp/classic/VeloraTables.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int kMaxSeeds = 34;
constexpr int kCosWeights = 35; // offsets into VeloraTables::sunflower
constexpr int kSinWeights = 70;
constexpr float kSeedFadeSeconds = 0.03f;

template <bool kWide>
VELORA_TANK_BODY void sunflowerGalaxyBody(VeloraReverbDSP& e, float inL, float inR, float& earlyL, float& earlyR,
                                          float& lateL, float& lateR)
{
    const VeloraReverbDSP::BlockConstants& blk = e.blk;
    VeloraReverbDSP::SunflowerGalaxyState& sunflowerGalaxy = e.sunflowerGalaxy;
    const float modSinA = e.modSinA;
    const float modCosA = e.modCosA;
    const bool classicLinesReady = e.classicLinesReady;
    VeloraAllpass* const allpassBankA = e.allpassBankA;

    const float v = static_cast<float>(blk.voicing);
    const float r = blk.rateRatio;
    const float L = blk.decayScale;

    allpassBankA[2].write(inL);
    allpassBankA[3].write(inR);
    const bool seedsReady = classicLinesReady || (allpassBankA[2].isReady() && allpassBankA[3].isReady());

    // The seed count follows the first macro. A seed that joins or leaves fades over 30 ms (and the gain that keeps the
    // level follows it), so turning the macro never switches a tap on or off at once.
    const int seedTarget = std::clamp(static_cast<int>(std::lround((10.0f + 6.0f * v) * blk.scaledMacro1)), 6,
                                      kMaxSeeds);
    float level = sunflowerGalaxy.seedLevel;
    if (!(level >= 1.0f))
        level = static_cast<float>(seedTarget);
    else if (level != static_cast<float>(seedTarget))
    {
        const float step = 1.0f / (kSeedFadeSeconds * blk.sr);
        const float target = static_cast<float>(seedTarget);
        level = level < target ? std::min(level + step, target) : std::max(level - step, target);
    }
    sunflowerGalaxy.seedLevel = level;
    const int fullSeeds = static_cast<int>(level);
    const float partialSeed = level - static_cast<float>(fullSeeds);
    const int seeds = partialSeed > 0.0f ? fullSeeds + 1 : fullSeeds;
    const float tapGain = 1.35f / std::sqrt(level);
    const float spacing = 4.5f * (1.0f + 0.25f * v) * 0.001f * blk.sr * (0.6f + 0.4f * L);
    // Seed j sits in lane j - 1; the lanes past the last seed (up to a whole SSE group) read it again unused.
    constexpr int kLaneCapacity = (kMaxSeeds + 3) / 4 * 4;
    const int lanes = (seeds + 3) / 4 * 4;
    float delay[kLaneCapacity], x[kLaneCapacity];
    for (int j = 1; j <= lanes; ++j)
        delay[j - 1] = VeloraTables::sunflower[std::min(j, seeds)] * spacing;
    const auto source = [allpassBankA, seeds](int lane) -> const VeloraDelayLine& {
        const int j = std::min(lane + 1, seeds);
        return (j & 1) ? allpassBankA[2] : allpassBankA[3];
    };
    if (seedsReady)
        VeloraLineBank::Detail::readLanes<kLaneCapacity>(source, delay, x, lanes);
    else
        for (int j = 1; j <= seeds; ++j)
            x[j - 1] = source(j - 1).read(delay[j - 1]);
    float sumL = 0.0f, sumR = 0.0f;
    for (int j = 1; j <= fullSeeds; ++j)
    {
        sumL += x[j - 1] * VeloraTables::sunflower[kCosWeights + j] * tapGain;
        sumR += x[j - 1] * VeloraTables::sunflower[kSinWeights + j] * tapGain;
    }
    if (seeds > fullSeeds)
    {
        const float fading = x[fullSeeds] * partialSeed;
        sumL += fading * VeloraTables::sunflower[kCosWeights + seeds] * tapGain;
        sumR += fading * VeloraTables::sunflower[kSinWeights + seeds] * tapGain;
    }
    earlyL = sumL;
    earlyR = sumR;

    const float feedback = std::min((1.0f + 0.012f * (0.25f * v)) * blk.feedbackGain, 0.993f);
    e.processVeloraFDN(0.35f * inL + earlyL, 0.35f * inR + earlyR, lateL, lateR,
                       (1.1f + 0.22f * v) * L * blk.scaledMacro3, feedback, 8500.0f - 900.0f * v,
                       (2.5f + 2.2f * v) * blk.scaledMacro2 * r, modSinA, modCosA);
}

} // namespace

void VeloraReverbDSP::processSunflowerGalaxy(float inL, float inR, float& earlyL, float& earlyR, float& lateL,
                                             float& lateR)
{
    VeloraTankCopies::run<sunflowerGalaxyBody<true>, sunflowerGalaxyBody<false>>(wideTanks, *this, inL, inR, earlyL,
                                                                                 earlyR, lateL, lateR);
}
