// Algorithm 19, Kilonova Afterglow: no delay lines; three spectral clouds track the energy of every frequency and
// re-emit it as a diffuse glow with a two-stage decay. Band 1 (short frames) is the flash and the early output,
// bands 2 and 3 (long frames, split into highs and lows) the long tail.

#include "dsp/nova/NovaCommon.h"
#include "dsp/nova/VeloraNova.h"

#include <algorithm>
#include <cmath>

namespace VeloraNova
{

using namespace common;

namespace
{
// The tables in this block are indexed by position, clamped to 0..2 in setupKilonova. This one
// sets how fast decay shortens above 1 kHz: at 1000 Hz plus the entry the decay time is halved, so
// position 1 gets half at 4200 Hz.
constexpr float kHiDampHz[3] = { 9000.0f, 3200.0f, 6000.0f };
constexpr float kLowMult[3] = { 0.9f, 1.2f, 1.0f };
constexpr float kSplitHz[3] = { 300.0f, 500.0f, 350.0f };
constexpr float kBloomSec[3] = { 0.06f, 0.75f, 0.25f };
constexpr float kCrossFeed[3] = { 0.35f, 0.5f, 0.35f };
constexpr float kSlowShare[3] = { 0.16f, 0.3f, 0.16f };
constexpr float kFlashTime[3] = { 0.55f, 0.25f, 0.45f };
constexpr float kFlashGain[3] = { 1.0f, 0.4f, 0.8f };

constexpr float kSixtyDbEnergy = 13.8155f;  // ln(10^6): 60 dB of energy
constexpr float kOutputMakeUp = 1.7778f;
} // namespace

void Engine::setupKilonovaBands()
{
    // Frame durations stay about the same at higher running rates: the order rises with the rate.
    const int shift = clampv((int) std::nearbyint(std::log2(std::max(setup.rateRatio, 1.0f))), 0, rateClass);
    if (shift != kilonovaShift || std::fabs(setup.sampleRate - kilonovaRate) > 0.5f)
    {
        // The shift is capped at rateClass, so no order exceeds what prepare() passed to the same
        // band. At 96 kHz the ratio is 2 and the shift 1, giving orders 13, 15 and 16.
        clouds[0].configure(12 + shift, setup.sampleRate);
        clouds[1].configure(14 + shift, setup.sampleRate);
        clouds[2].configure(15 + shift, setup.sampleRate);
        kilonovaShift = shift;
        kilonovaRate = setup.sampleRate;
        // The tables depend on each band's hop, which is not part of the key, so the key is
        // spoiled here to get past the early return in setupKilonova.
        kilonovaKey[0] = -1.0f;
    }
    setupKilonova();
}

void Engine::setupKilonova()
{
    // runSetup calls this before startGlides puts the gliding values back to their starts, so the
    // key and tables use the knobs' targets.
    const float key[5] = { setup.decaySeconds, (float) setup.position, setup.scaledMacro1, setup.macro2, setup.macro3 };
    if (std::equal(std::begin(key), std::end(key), std::begin(kilonovaKey)))
        return;
    std::copy(std::begin(key), std::end(key), std::begin(kilonovaKey));

    const int p = clampv(setup.position, 0, 2);
    const float M1 = setup.scaledMacro1;
    const float m2 = setup.macro2;
    const float m3 = setup.macro3;
    const float d = std::max(setup.decaySeconds, 0.1f);
    // At position 0 with M1 = 1, a 4 s decay gives a 2.2 s flash; at 1 s the 0.8 s floor applies,
    // and at 0.5 s the cap at d wins.
    const float flash = std::min((0.6f + 0.4f * M1) * std::max(kFlashTime[p] * d, 0.8f), d);
    const float tail = std::min((1.4f + 1.8f * m2) * d, 45.0f);
    const float bloom = kBloomSec[p] * M1 * M1;
    const float split = kSplitHz[p] * std::pow(M1, 1.6f);
    const float slowShare = kSlowShare[p] * m2 * m2 * m2 * m2;
    // Macro 3 drives the octave rate at position 2, where it stays at least 0.15, and the scatter
    // at the other two.
    const float octaveRate = p == 2 ? 2.0f * m3 * m3 + 0.15f : 0.0f;
    const float scatter = p == 2 ? 0.0f : 0.03f * m3 * m3;

    const float x = clampv(d - 0.5f, 0.0f, 1.0f);
    // Smoothstep: 0 up to a 0.5 s decay, 0.5 at 1 s, 1 from 1.5 s.
    kilonovaMix = x * x * (3.0f - 2.0f * x);

    for (int c = 0; c < 3; ++c)
    {
        CloudBand& band = clouds[(size_t) c];
        CloudParams& P = band.pendingParams;
        // The gains below divide by values proportional to the hop, so it must not be zero.
        const float hs = band.hopSeconds > 0.0f ? band.hopSeconds : 1e-3f;
        P.inputGain = 4.6f * hs;
        P.crossFeed = kCrossFeed[p];
        P.scatter = scatter;
        P.thirdShare = 0.25f;
        P.onset = c == 0 ? kilonovaMix : 0.0f;
        const float Tb = c == 0 ? flash : d;
        const float share = c == 0 ? 0.0f : slowShare;
        const bool octaveOn = octaveRate > 0.0f && c != 0;

        for (int k = 0; k < CloudParams::kBands; ++k)
        {
            const float f = CloudBand::controlHz(k);
            float m = 1.0f;
            if (f < 500.0f)
                m = 1.0f + (kLowMult[p] - 1.0f) * clampv(std::log2(500.0f / f) / 2.644f, 0.0f, 1.0f);
            else if (f > 1000.0f)
                m = 1.0f / (1.0f + std::pow((f - 1000.0f) / kHiDampHz[p], 1.3f));

            // Energy loss per hop as an exponent: with a 10 ms hop and 2 s, kf is 0.069, and 200
            // hops multiply to 1e-6.
            const float kf = kSixtyDbEnergy * hs / (Tb * m);
            const float ks = kSixtyDbEnergy * hs / (tail * m);
            P.fastDecay[k] = std::exp(-kf);
            P.slowDecay[k] = std::exp(-ks);
            // (1 - exp(-kf)) / kf is the mean of the decay curve across one hop, about 0.966 for
            // kf = 0.069; share divides the input between the two stages.
            P.fastGain[k] = (1.0f - P.fastDecay[k]) * (1.0f - share) / kf;
            P.slowGain[k] = (1.0f - P.slowDecay[k]) * share / ks;

            if (c == 0)
                P.release[k] = 1.0f;
            else
            {
                // The bloom time is held to half the energy's time constant, Tb * m / 27.6: a 4 s
                // decay allows at most 0.145 s where m is 1.
                const float bx = std::min(0.5f * hs / kf, bloom);
                P.release[k] = bx < hs / 4.0f ? 1.0f : 1.0f - std::exp(-hs / bx);
            }

            float out;
            if (c == 0)
                out = kFlashGain[p] * f * f / (f * f + 48400.0f);
            else
            {
                // A one-octave crossover centred on split; the weights of bands 1 and 2 add up to
                // 1 at every frequency.
                const float y = clampv(std::log2(f / split) + 0.5f, 0.0f, 1.0f);
                const float s = y * y * (3.0f - 2.0f * y);
                out = c == 1 ? s : 1.0f - s;
            }
            if (p == 1)
                out *= 0.75f / (1.0f + (f / 4000.0f) * (f / 4000.0f)) + 0.25f;
            if (k == 0 || k == CloudParams::kBands - 1)
                out = 0.0f;
            P.outGain[k] = out * kOutputMakeUp;

            // Full up to 2 kHz, none from 5 kHz; the exponential turns a rate per second into a
            // fraction per hop, so hop length does not change the speed.
            P.octave[k] = octaveOn ? clampv((5000.0f - f) / 3000.0f, 0.0f, 1.0f) * (1.0f - std::exp(-octaveRate * hs))
                                   : 0.0f;
        }
    }
}

void Engine::procKilonova(float inL, float inR, float& earlyL, float& earlyR, float& lateL, float& lateR)
{
    float l1, r1, l2, r2, l3, r3;
    // All three clouds run even when the mix is 0, so the long ones already hold the recent input
    // when it rises.
    clouds[0].processSample(inL, inR, l1, r1);
    clouds[1].processSample(inL, inR, l2, r2);
    clouds[2].processSample(inL, inR, l3, r3);
    earlyL = l1;
    earlyR = r1;
    const float mix = kilonovaMix;
    // Short decays take the late output from band 0 alone, the same signal as the early output;
    // long ones take it from the two long bands.
    lateL = (1.0f - mix) * l1 + mix * (l2 + l3);
    lateR = (1.0f - mix) * r1 + mix * (r2 + r3);
}

} // namespace VeloraNova
