// Every classic algorithm at every character position, rendered through the whole engine: the impulse response
// decays and decays longer as the decay knob rises, sinks below -90 dB within three times the longest decay its
// readout promises, stays finite and bounded under full-scale noise, comes out decorrelated at full width, returns
// to silence once the tail has died, and an algorithm switch leaves no trace of the previous algorithm.

#include "EngineTestRig.h"

#include "core/AlgorithmTables.h"

#include <gtest/gtest.h>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace
{
constexpr double kRate = 48000.0;

struct ClassicCase
{
    const char* name;
    int ui; // user-facing algorithm index
};

// The eleven classic algorithms by user-facing index.
const ClassicCase kClassics[] = {
    { "Berry Holonomy", 0 },      { "Notre Taj of Chartres", 1 }, { "Indigo Pine Cone", 2 },
    { "Mobius Cascade", 3 },      { "Penrose Hyperbolic", 4 },    { "Brutalist Modulor", 5 },
    { "Conch Shell", 6 },         { "Spiral Spring", 7 },         { "Edfu Inner Sanctum", 8 },
    { "Studio Classics", 9 },     { "M63 Sunflower Galaxy", 10 },
};

// Building an engine costs far more than preparing one again, so the tests keep a few and re-prepare them: prepare
// clears every buffer and state, and the modulation phases (which run on across prepares) go back to their start.
EngineRig& freshRig(int slot, int oversampling = 1)
{
#if defined(__SSE__) || defined(__x86_64__)
    // The processor renders with denormals flushed to zero; so do these renders (decaying tails would otherwise
    // spend most of their time on denormal arithmetic).
    _mm_setcsr(_mm_getcsr() | 0x8040);
#endif
    static std::unique_ptr<EngineRig> rigs[2][2];
    auto& rig = rigs[slot][oversampling == 4 ? 1 : 0];
    if (!rig)
        rig = std::make_unique<EngineRig>(kRate, oversampling);
    VeloraReverbDSP& d = *rig->dsp;
    d.prepare(kRate);
    d.setRunningRate(kRate * oversampling);
    d.modPhaseA = 0.0f;
    d.modPhaseB = 0.381966f;
    d.tempoPhase = 0.0f;
    rig->params = VeloraReverbDSP::BlockParams {};
    return *rig;
}

std::string label(const ClassicCase& c, int position)
{
    return std::string(c.name) + " position " + std::to_string(position + 1);
}

void setWetOnly(EngineRig& rig, int ui, int position, float decay)
{
    rig.params.uiAlgo = ui;
    rig.params.position = position;
    rig.params.decay = decay;
    rig.params.dry = 0.0f;
    rig.params.reverb = 1.0f;
}

void impulseResponse(EngineRig& rig, int n, std::vector<float>& l, std::vector<float>& r, int block = 2048)
{
    l.assign(static_cast<size_t>(n), 0.0f);
    r.assign(static_cast<size_t>(n), 0.0f);
    l[0] = r[0] = 0.5f;
    rig.render(l, r, block);
}

float peakOf(const std::vector<float>& l, const std::vector<float>& r, size_t from, size_t to)
{
    float p = 0.0f;
    for (size_t i = from; i < std::min(to, l.size()); ++i)
        p = std::max({ p, std::fabs(l[i]), std::fabs(r[i]) });
    return p;
}

bool allFinite(const std::vector<float>& v)
{
    return std::all_of(v.begin(), v.end(), [](float x) { return std::isfinite(x); });
}

// Time at which a wet impulse response (knob 25) first spends a 100 ms chunk below -90 dB of its peak, or -1 when
// it has not by `limitSeconds`.
double secondsToMinus90dB(int ui, int position, double baseRate, int oversampling, double limitSeconds)
{
    const double rate = baseRate * oversampling;
    const float threshold = std::pow(10.0f, -90.0f / 20.0f);
    (void) baseRate;
    EngineRig& rig = freshRig(0, oversampling);
    setWetOnly(rig, ui, position, 25.0f);
    const int chunk = static_cast<int>(0.1 * rate);
    std::vector<float> l(static_cast<size_t>(chunk), 0.0f), r(static_cast<size_t>(chunk), 0.0f);
    l[0] = r[0] = 0.5f;
    float peak = 0.0f;
    for (int start = 0; start < static_cast<int>(limitSeconds * rate); start += chunk)
    {
        rig.render(l, r, 512 * oversampling);
        const float chunkPeak = peakOf(l, r, 0, l.size());
        peak = std::max(peak, chunkPeak);
        if (start > 0 && chunkPeak < peak * threshold)
            return start / rate;
        std::fill(l.begin(), l.end(), 0.0f);
        std::fill(r.begin(), r.end(), 0.0f);
    }
    return -1.0;
}
} // namespace

TEST(ClassicAlgorithmTable, EveryPositionDecaysAndDecaysLongerAsTheKnobRises)
{
    for (const ClassicCase& c : kClassics)
        for (int position = 0; position < 3; ++position)
        {
            SCOPED_TRACE(label(c, position));
            const double seconds = std::clamp(1.0 + 1.5 * decayReadoutSeconds(9.86f, c.ui, position), 2.0, 16.0);
            double previous = 0.0;
            for (const float knob : { 2.0f, 9.86f })
            {
                EngineRig& rig = freshRig(0);
                setWetOnly(rig, c.ui, position, knob);
                std::vector<float> l, r;
                impulseResponse(rig, static_cast<int>(seconds * kRate), l, r);
                const double t30 = t30Seconds(l, r, kRate);
                EXPECT_GT(t30, 0.0) << "knob " << knob << " did not decay 35 dB within " << seconds << " s";
                EXPECT_GT(t30, previous * 1.2) << "knob " << knob;
                previous = t30;
            }
        }
}

TEST(ClassicAlgorithmTable, TailSinksBelowMinus90dBWithinThreeTimesTheLongestReadoutDecay)
{
    for (const ClassicCase& c : kClassics)
        for (int position = 0; position < 3; ++position)
        {
            SCOPED_TRACE(label(c, position));
            const double limit = 3.0 * kDecayReadout[c.ui][position][1];
            EXPECT_GE(secondsToMinus90dB(c.ui, position, kRate, 1, limit), 0.0)
                << "still above -90 dB after " << limit << " s";
        }
}

TEST(ClassicAlgorithmTable, TailSinksBelowMinus90dBAtFourTimesOversampling)
{
    // A few short-tailed positions: the same promise holds when the engine runs at 192 kHz.
    const std::pair<int, int> cases[] = { { 7, 0 }, { 3, 1 }, { 0, 1 }, { 5, 0 } };
    for (const auto& [ui, position] : cases)
    {
        SCOPED_TRACE(label(kClassics[ui], position));
        const double limit = 3.0 * kDecayReadout[ui][position][1];
        EXPECT_GE(secondsToMinus90dB(ui, position, kRate, 4, limit), 0.0);
    }
}

TEST(ClassicAlgorithmTable, DecayRisesWithTheKnobAtFourTimesOversampling)
{
    for (const ClassicCase& c : kClassics)
    {
        const int position = c.ui % 3;
        SCOPED_TRACE(label(c, position));
        const double seconds = std::clamp(1.0 + 1.5 * decayReadoutSeconds(9.86f, c.ui, position), 2.0, 16.0);
        double previous = 0.0;
        for (const float knob : { 2.0f, 9.86f })
        {
            EngineRig& rig = freshRig(0, 4);
            setWetOnly(rig, c.ui, position, knob);
            std::vector<float> l, r;
            impulseResponse(rig, static_cast<int>(seconds * 4.0 * kRate), l, r, 4096);
            const double t30 = t30Seconds(l, r, 4.0 * kRate);
            EXPECT_GT(t30, 0.0) << "knob " << knob;
            EXPECT_GT(t30, previous * 1.2) << "knob " << knob;
            previous = t30;
        }
    }
}

TEST(ClassicAlgorithmTable, FullScaleNoiseKeepsEveryOutputFiniteAndBounded)
{
    struct MacroSet
    {
        float m1, m2, m3;
    };
    const MacroSet macroSets[] = { { 0.0f, 0.0f, 0.0f }, { 1.0f, 1.0f, 1.0f }, { 1.0f, 0.0f, 1.0f } };
    for (const int oversampling : { 1, 4 })
        for (const ClassicCase& c : kClassics)
            for (int position = 0; position < 3; ++position)
            {
                if (oversampling == 4 && position != c.ui % 3)
                    continue;
                for (const MacroSet& m : macroSets)
                {
                    SCOPED_TRACE(label(c, position) + " x" + std::to_string(oversampling) + " macros "
                                 + std::to_string(m.m1) + "/" + std::to_string(m.m2) + "/" + std::to_string(m.m3));
                    EngineRig& rig = freshRig(0, oversampling);
                    setWetOnly(rig, c.ui, position, 25.0f);
                    rig.params.reverb = 1.5f;
                    rig.params.algoMod1 = m.m1;
                    rig.params.algoMod2 = m.m2;
                    rig.params.algoMod3 = m.m3;
                    const int n = static_cast<int>(0.5 * kRate * oversampling);
                    auto l = noise(n, 5u + static_cast<uint32_t>(c.ui), 1.0f);
                    auto r = noise(n, 91u + static_cast<uint32_t>(position), 1.0f);
                    rig.render(l, r, 512 * oversampling);
                    ASSERT_TRUE(allFinite(l) && allFinite(r));
                    // The wet soft clip holds 1.12, times the largest reverb level.
                    EXPECT_LE(peakOf(l, r, 0, l.size()), 1.12f * 1.5f + 1e-4f);
                    EXPECT_GT(peakOf(l, r, 0, l.size()), 0.01f);

                    // The algorithm's own four outputs, driven directly, stay finite and inside the sanitise range.
                    VeloraReverbDSP& d = *rig.dsp;
                    const int internal = VeloraReverbDSP::internalIndexOf(c.ui);
                    float worst = 0.0f;
                    bool finite = true;
                    for (int k = 0; k < n; ++k)
                    {
                        float eL = 0, eR = 0, lL = 0, lR = 0;
                        d.processClassic(internal, l[static_cast<size_t>(k)] * 8.0f, r[static_cast<size_t>(k)] * 8.0f,
                                         eL, eR, lL, lR);
                        for (const float x : { eL, eR, lL, lR })
                        {
                            finite = finite && std::isfinite(x);
                            worst = std::max(worst, std::fabs(x));
                        }
                    }
                    EXPECT_TRUE(finite);
                    EXPECT_LT(worst, 64.0f);
                }
            }
}

TEST(ClassicAlgorithmTable, LeftAndRightDecorrelateAtFullWidth)
{
    for (const int oversampling : { 1, 4 })
        for (const ClassicCase& c : kClassics)
            for (int position = 0; position < 3; ++position)
            {
                if (oversampling == 4 && position != c.ui % 3)
                    continue;
                SCOPED_TRACE(label(c, position) + " x" + std::to_string(oversampling));
                const double rate = kRate * oversampling;
                EngineRig& rig = freshRig(0, oversampling);
                setWetOnly(rig, c.ui, position, 9.86f);
                rig.params.width = 1.0f;
                std::vector<float> l, r;
                impulseResponse(rig, static_cast<int>(rate), l, r, 512 * oversampling);
                EXPECT_LT(std::fabs(correlation(l, r, static_cast<size_t>(0.05 * rate), l.size())), 0.5);
            }
}

TEST(ClassicAlgorithmTable, SilenceInGivesSilenceOutOnceTheTailHasDied)
{
    for (const ClassicCase& c : kClassics)
        for (int position = 0; position < 3; ++position)
        {
            SCOPED_TRACE(label(c, position));
            EngineRig& rig = freshRig(0);
            setWetOnly(rig, c.ui, position, 0.1f);
            const int n = static_cast<int>(3.5 * kRate);
            std::vector<float> l(static_cast<size_t>(n), 0.0f), r(static_cast<size_t>(n), 0.0f);
            const auto a = noise(static_cast<int>(0.25 * kRate), 3u), b = noise(static_cast<int>(0.25 * kRate), 4u);
            std::copy(a.begin(), a.end(), l.begin());
            std::copy(b.begin(), b.end(), r.begin());
            rig.render(l, r);
            const size_t second = static_cast<size_t>(kRate);
            const float during = peakOf(l, r, 0, second / 4);
            const float late = peakOf(l, r, 3 * second, l.size());
            EXPECT_GT(during, 0.01f);
            EXPECT_LT(late, 1e-6f) << "the tail has not died 3 s after the input stopped";
            // Once it has died it stays dead: the last half second is no louder than the half second before.
            EXPECT_LE(late, peakOf(l, r, 5 * second / 2, 3 * second) + 1e-12f);
        }
}

TEST(ClassicAlgorithmTable, AnAlgorithmSwitchLeavesNoTrace)
{
    // Two engines run the same previous algorithm, one on noise and one on silence, switch to the same target at the
    // same sample, and then get identical input. Everything the switch clears or resets must leave them identical
    // (the output high-pass is outside the reset, so a short settling window is skipped).
    for (size_t k = 0; k < std::size(kClassics); ++k)
    {
        const ClassicCase& target = kClassics[k];
        const ClassicCase& previous = kClassics[(k + 4) % std::size(kClassics)];
        const int targetPosition = static_cast<int>(k % 3);
        SCOPED_TRACE(std::string(previous.name) + " -> " + label(target, targetPosition));

        EngineRig& played = freshRig(0);
        EngineRig& silent = freshRig(1);
        for (EngineRig* rig : { &played, &silent })
        {
            setWetOnly(*rig, previous.ui, 2, 9.86f);
            rig->params.algoMod1 = 0.8f;
        }
        const int lead = 24576;
        auto l1 = noise(lead, 17u), r1 = noise(lead, 18u);
        played.render(l1, r1);
        silent.renderSilence(lead);

        for (EngineRig* rig : { &played, &silent })
        {
            rig->params.uiAlgo = target.ui;
            rig->params.position = targetPosition;
            rig->params.algoMod1 = 0.3f;
        }
        // Silence until both have faded out, cleared and faded back in.
        int waited = 0;
        while (waited < 48000 && !(played.dsp->algoSwitchState == 0 && played.dsp->activeUiAlgo == target.ui
                                   && waited > 0))
        {
            played.renderSilence(512);
            silent.renderSilence(512);
            waited += 512;
        }
        ASSERT_EQ(played.dsp->algoSwitchState, 0);
        ASSERT_EQ(silent.dsp->algoSwitchState, 0);
        ASSERT_EQ(silent.dsp->activeUiAlgo, target.ui);

        const int n = 24576;
        auto la = noise(n, 33u), ra = noise(n, 34u);
        auto lb = la, rb = ra;
        played.render(la, ra);
        silent.render(lb, rb);
        const size_t settle = static_cast<size_t>(0.2 * kRate);
        float diff = 0.0f;
        for (size_t i = settle; i < la.size(); ++i)
            diff = std::max({ diff, std::fabs(la[i] - lb[i]), std::fabs(ra[i] - rb[i]) });
        EXPECT_GT(peakOf(lb, rb, settle, lb.size()), 0.001f);
        EXPECT_LT(diff, 1e-6f);
    }
}
