/*
 * Drives the effect engine sample by sample and checks that its output stays finite, bounded and
 * free of steps. A Rig owns one engine plus the clock, knob and noise settings fed to it: a style
 * is requested first, then each step advances the LFO clock, sets the mono key and processes one
 * sample. Engine state carries over from step to step, so a Rig shared between runs tests the
 * history as well, while comparisons against a reference use a second Rig with the same input.
 */
#include "dsp/fx/VeloraStereo3DFXEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
// A type together with the style of its family (types without styles use style 0).
struct Variant
{
    int type;
    int style;
};

std::vector<Variant> allVariants()
{
    std::vector<Variant> v;
    // Indexed by type, giving 20 variants in all: types 4 and 7 have three styles, 8 and 9 have
    // four, the rest one. The array size and the loop bound below must change together when a type
    // is added.
    const int styles[10] = { 1, 1, 1, 1, 3, 1, 1, 3, 4, 4 };
    for (int t = 0; t < 10; ++t)
        for (int s = 0; s < styles[t]; ++s)
            v.push_back({ t, s });
    return v;
}

std::string name(const Variant& v) { return "type " + std::to_string(v.type) + " style " + std::to_string(v.style); }

struct Rig
{
    std::unique_ptr<VeloraStereo3DFXEngine> e = std::make_unique<VeloraStereo3DFXEngine>();
    uint32_t noise = 12345u;
    float knobs[4] = { 0.5f, 0.5f, 0.16f, 0.5f };
    bool sync = true;
    int wave = 0;

    explicit Rig(double rate)
    {
        e->prepare(rate);
        e->setSampleRate(rate);
    }

    void select(const Variant& v)
    {
        // A negative family means the type has no styles. The check keeps that value from indexing
        // requestedStyle.
        const int fam = VeloraStereo3DFXEngine::styleFamilyOf(v.type);
        if (fam >= 0)
            e->requestedStyle[fam] = v.style;
    }

    float white()
    {
        // Unsigned overflow wraps by definition, so the sequence repeats exactly from run to run.
        // Dropping the low 8 bits leaves 24, which a float holds without rounding: 0 maps to -1
        // and 16777215 to just under 1.
        noise = noise * 1664525u + 1013904223u;
        return static_cast<float>(noise >> 8) / 8388608.0f - 1.0f;
    }

    void step(int type, float inL, float inR, float& outL, float& outR, float level = 1.0f)
    {
        // The clock moves first, so the sample is computed with the LFO position of its own
        // instant. The key is set here too, because processSample takes no key argument.
        e->advanceLfoClock(sync, 6, wave, 120.0);
        e->monoKey = 0.5f * (inL + inR);
        e->processSample(inL, inR, type, sync, wave, level, knobs[0], knobs[1], knobs[2], knobs[3], outL, outR);
    }
};
} // namespace

TEST(FxTypes, FullScaleNoiseGivesFiniteBoundedOutputAtOneAndFourTimesTheRate)
{
    const float knobSets[3][4] = { { 0.5f, 0.5f, 0.16f, 0.5f }, { 1.0f, 1.0f, 1.0f, 1.0f }, { 0.0f, 0.0f, 0.0f, 0.0f } };
    for (double rate : { 48000.0, 192000.0 })
        for (const auto& v : allVariants())
        {
            Rig rig(rate);
            rig.select(v);
            rig.e->ringBloom = 0.5f;
            // The three knob sets run on one engine without a reset, so the jumps between the
            // middle, the maximum and the minimum are covered as well.
            for (const auto& k : knobSets)
            {
                SCOPED_TRACE(name(v) + " at " + std::to_string(rate) + " knobs " + std::to_string(k[0]));
                std::copy(k, k + 4, rig.knobs);
                float peak = 0.0f;
                const int n = static_cast<int>(rate * 0.1);
                for (int i = 0; i < n; ++i)
                {
                    float l, r;
                    rig.step(v.type, rig.white(), rig.white(), l, r);
                    ASSERT_TRUE(std::isfinite(l) && std::isfinite(r)) << i;
                    peak = std::max({ peak, std::fabs(l), std::fabs(r) });
                }
                EXPECT_LE(peak, 1.22f); // the orbit types end in a low-pass of 1.22 x a tanh
            }
        }
}

TEST(FxTypes, HostileInputNeverEscapes)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float hostile[] = { std::nanf(""), inf, -inf, 1e30f, -1e30f, 1e-42f, -1e-39f, 0.7f };
    for (const auto& v : allVariants())
    {
        SCOPED_TRACE(name(v));
        Rig rig(48000.0);
        rig.select(v);
        rig.e->ringBloom = 1.0f;
        for (int i = 0; i < 20000; ++i)
        {
            // Hostile values come in bursts of 50 samples out of each 150, with noise between them
            // to show recovery. The right channel gets -x, so an infinite x makes the mono key inf
            // - inf, which is NaN.
            const float x = (i / 50) % 3 == 0 ? hostile[i % 8] : rig.white();
            float l, r;
            rig.step(v.type, x, -x, l, r);
            ASSERT_TRUE(std::isfinite(l) && std::isfinite(r)) << i;
            ASSERT_LE(std::fabs(l), 8.0f * VeloraStereo3DFXEngine::kNeutralGain);
            ASSERT_LE(std::fabs(r), 8.0f * VeloraStereo3DFXEngine::kNeutralGain);
        }
        // After the storm the engine still works: silence in gives a settling, finite output.
        float l = 0.0f, r = 0.0f;
        // One second of silence. l and r live outside the loop because only the last sample is
        // judged.
        for (int i = 0; i < 48000; ++i)
            rig.step(v.type, 0.0f, 0.0f, l, r);
        EXPECT_LT(std::fabs(l), 0.05f);
        EXPECT_LT(std::fabs(r), 0.05f);
    }
}

namespace
{
// Largest sample-to-sample change of the output for a sine input.
float maxStep(Rig& rig, int type, int samples, int& phase)
{
    float prevL = 0.0f, prevR = 0.0f, worst = 0.0f;
    // phase belongs to the caller and runs on across calls, so the sine continues unbroken when a
    // second call switches type.
    for (int i = 0; i < samples; ++i, ++phase)
    {
        const float x = 0.5f * std::sin(6.2831853f * 220.0f * static_cast<float>(phase) / 48000.0f);
        float l, r;
        rig.step(type, x, 0.8f * x, l, r);
        // The first sample has no predecessor in this call, since prevL and prevR are still zero,
        // and comparing against them would report a false step.
        if (i > 0)
            worst = std::max({ worst, std::fabs(l - prevL), std::fabs(r - prevR) });
        prevL = l;
        prevR = r;
    }
    return worst;
}
} // namespace

TEST(FxTypes, TypeAndStyleChangesCrossFadeWithoutAStep)
{
    const auto variants = allVariants();
    for (size_t i = 0; i < variants.size(); ++i)
    {
        const Variant a = variants[i];
        // Five places on, modulo 20, lands on a different type for each variant, while the
        // neighbour below may share the type and differ only in style.
        const Variant b = variants[(i + 5) % variants.size()];
        const Variant c = variants[(i + 1) % variants.size()]; // often a style change of the same type
        for (const Variant& to : { b, c })
        {
            SCOPED_TRACE(name(a) + " -> " + name(to));
            Rig steadyTo(48000.0);
            steadyTo.select(to);
            int phaseTo = 0;
            maxStep(steadyTo, to.type, 4800, phaseTo);
            // The steady step size of the target is measured after 4800 samples of warm-up, whose
            // result is dropped so that start-up movement does not loosen the limit.
            const float baseTo = maxStep(steadyTo, to.type, 9600, phaseTo);

            Rig rig(48000.0);
            rig.select(a);
            int phase = 0;
            maxStep(rig, a.type, 4800, phase);
            const float baseA = maxStep(rig, a.type, 9600, phase);
            rig.select(to);
            // 5956 samples, about 124 ms, must outlast the whole change, as the fade state is
            // expected to be steady again right after it.
            const float during = maxStep(rig, to.type, 576 + 3840 + 1440 + 100, phase);
            EXPECT_LE(during, 1.5f * std::max(baseA, baseTo) + 0.02f);
            EXPECT_EQ(rig.e->fadeState, FxFadeSteady);
        }
    }
}

TEST(FxTypes, BloomHoldsTheEffectBackWhileTheKeyPlaysNearItsPeak)
{
    for (int type : { SweepingFilter, Flanger, Chorus, Phaser })
    {
        SCOPED_TRACE(type);
        Rig bloom(48000.0);
        Rig plain(48000.0);
        bloom.e->ringBloom = 1.0f;
        float lb = 0.0f, rb = 0.0f, lp = 0.0f, rp = 0.0f;
        for (int i = 0; i < 48000; ++i)
        {
            const float x = 0.4f * std::sin(6.2831853f * 330.0f * static_cast<float>(i) / 48000.0f);
            bloom.step(type, x, x, lb, rb);
            plain.step(type, x, x, lp, rp);
            // The first half second is left out so that the bloom stage can settle. From then on
            // the output must be nearly the dry input times the neutral gain.
            if (i > 24000)
            {
                ASSERT_NEAR(lb, VeloraStereo3DFXEngine::kNeutralGain * x, 0.03f) << i;
            }
        }
        EXPECT_GT(bloom.e->bloomGain, 0.95f);
    }
    // Types outside the four families ignore the bloom stage entirely.
    for (int type : { VortexPingPong, BinauralOrbit, SidechainPump, InhaleChoir })
    {
        Rig bloom(48000.0);
        Rig plain(48000.0);
        bloom.e->ringBloom = 1.0f;
        for (int i = 0; i < 4800; ++i)
        {
            const float x = 0.4f * std::sin(6.2831853f * 330.0f * static_cast<float>(i) / 48000.0f);
            float lb, rb, lp, rp;
            bloom.step(type, x, x, lb, rb);
            plain.step(type, x, x, lp, rp);
            // Exact equality is intended: both engines do the same arithmetic, so even a tiny
            // influence of ringBloom would show.
            ASSERT_EQ(lb, lp) << type;
            ASSERT_EQ(rb, rp);
        }
    }
}

TEST(FxTypes, NonFiniteKnobsDepthAndTempoAreHarmless)
{
    const float nan = std::nanf("");
    for (const auto& v : allVariants())
    {
        Rig rig(48000.0);
        rig.select(v);
        for (int i = 0; i < 4800; ++i)
        {
            const float x = 0.5f * rig.white();
            // The engine is called directly because step would supply a valid tempo. Odd samples
            // pass a NaN tempo, even ones a huge finite one.
            rig.e->advanceLfoClock(true, 6, 0, i % 2 ? nan : 1e300);
            rig.e->monoKey = x;
            float l, r;
            rig.e->processSample(x, x, v.type, true, 0, i % 100 == 0 ? nan : 1.0f, nan, i % 3 ? nan : 0.5f,
                                 std::numeric_limits<float>::infinity(), -nan, l, r);
            ASSERT_TRUE(std::isfinite(l) && std::isfinite(r)) << name(v) << " " << i;
            // The clock state is checked apart from the audio, since a NaN stored there would
            // carry into later samples.
            ASSERT_TRUE(std::isfinite(rig.e->lfoState.x) && std::isfinite(rig.e->lfoRateHz));
        }
    }
}
