// Every classic algorithm at every character position, rendered through the whole engine: the impulse response
// decays and decays longer as the decay knob rises, sinks below -90 dB within three times the longest decay its
// readout promises, stays finite and bounded under full-scale noise, comes out decorrelated at full width, returns
// to silence once the tail has died, and an algorithm switch leaves no trace of the previous algorithm.

#include "tests/dsp/reverb/EngineTestRig.h"

#include "core/AlgorithmTables.h"

#include <gtest/gtest.h>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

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
    { "Berry Holonomy", 0 },  { "Notre Taj of Chartres", 1 }, { "Indigo Pine Cone", 2 },
    { "Mobius Cascade", 3 },  { "Penrose Hyperbolic", 4 },    { "Brutalist Modulor", 5 },
    { "Conch Shell", 6 },     { "Spiral Spring", 7 },         { "Edfu Inner Sanctum", 8 },
    { "Studio Classics", 9 }, { "M63 Sunflower Galaxy", 10 },
};

// Building an engine costs far more than preparing one again, so the tests keep a few and re-prepare them: prepare
// brings every buffer and state back to that of a new engine.
EngineRig& freshRig(int slot, int oversampling = 1)
{
#if defined(__SSE__) || defined(__x86_64__)
    // The processor renders with denormals flushed to zero; so do these renders (decaying tails would otherwise
    // spend most of their time on denormal arithmetic).
    _mm_setcsr(_mm_getcsr() | 0x8040);
#endif
    thread_local std::unique_ptr<EngineRig> rigs[2][2];
    auto& rig = rigs[slot][oversampling == 4 ? 1 : 0];
    if (!rig)
        rig = std::make_unique<EngineRig>(kRate, oversampling);
    VeloraReverbDSP& d = *rig->dsp;
    d.prepare(kRate);
    d.setRunningRate(kRate * oversampling);
    rig->params = VeloraReverbDSP::BlockParams {};
    return *rig;
}

// All 33 (algorithm, position) pairs, longest promised decay first so the threads finish together.
std::vector<std::pair<int, int>> allPositions()
{
    std::vector<std::pair<int, int>> v;
    for (int ui = 0; ui < 11; ++ui)
        for (int p = 0; p < 3; ++p)
            v.emplace_back(ui, p);
    std::stable_sort(v.begin(), v.end(), [](auto a, auto b) {
        return decayReadoutMaxSeconds(a.first, a.second) > decayReadoutMaxSeconds(b.first, b.second);
    });
    return v;
}

std::string label(const ClassicCase& c, int position)
{
    return std::string(c.name) + " position " + std::to_string(position + 1);
}

// Every position at 48 kHz, and one position per algorithm at 4x oversampling (192 kHz engine rate).
struct EngineCase
{
    int ui, position, oversampling;
};

std::vector<EngineCase> engineCases()
{
    std::vector<EngineCase> v;
    for (int ui = 0; ui < 11; ++ui)
    {
        for (int p = 0; p < 3; ++p)
            v.push_back({ ui, p, 1 });
        v.push_back({ ui, ui % 3, 4 });
    }
    return v;
}

std::string label(const EngineCase& c)
{
    return label(kClassics[c.ui], c.position) + " x" + std::to_string(c.oversampling);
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
double secondsToMinus90dB(int ui, int position, int oversampling, double limitSeconds)
{
    const double rate = kRate * oversampling;
    const float threshold = std::pow(10.0f, -90.0f / 20.0f);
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
    const auto cases = allPositions();
    forEachCase(static_cast<int>(cases.size()), [&](int i) {
        const auto [ui, position] = cases[static_cast<size_t>(i)];
        SCOPED_TRACE(label(kClassics[ui], position));
        double previous = 0.0;
        for (const float knob : { 2.0f, 9.86f })
        {
            // Long enough to fall 35 dB even where the tail outlasts its readout twice over.
            const double seconds = std::clamp(0.5 + 1.3 * decayReadoutSeconds(knob, ui, position, 50.0f, 50.0f, 50.0f),
                                              1.0, 12.0);
            EngineRig& rig = freshRig(0);
            setWetOnly(rig, ui, position, knob);
            std::vector<float> l, r;
            impulseResponse(rig, static_cast<int>(seconds * kRate), l, r);
            const double t30 = t30Seconds(l, r, kRate);
            EXPECT_GT(t30, 0.0) << "knob " << knob << " did not decay 35 dB within " << seconds << " s";
            EXPECT_GT(t30, previous * 1.2) << "knob " << knob;
            previous = t30;
        }
    });
}

TEST(ClassicAlgorithmTable, TailSinksBelowMinus90dBWithinThreeTimesTheLongestReadoutDecay)
{
    const auto cases = allPositions();
    forEachCase(static_cast<int>(cases.size()), [&](int i) {
        const auto [ui, position] = cases[static_cast<size_t>(i)];
        SCOPED_TRACE(label(kClassics[ui], position));
        const double limit = 3.0 * decayReadoutMaxSeconds(ui, position);
        EXPECT_GE(secondsToMinus90dB(ui, position, 1, limit), 0.0) << "still above -90 dB after " << limit << " s";
    });
}

TEST(ClassicAlgorithmTable, TailSinksBelowMinus90dBAtFourTimesOversampling)
{
    // A few short-tailed positions: the same promise holds when the engine runs at 192 kHz.
    const std::pair<int, int> cases[] = { { 7, 0 }, { 3, 1 }, { 0, 1 }, { 5, 0 } };
    forEachCase(static_cast<int>(std::size(cases)), [&](int i) {
        const auto [ui, position] = cases[i];
        SCOPED_TRACE(label(kClassics[ui], position));
        const double limit = 3.0 * decayReadoutMaxSeconds(ui, position);
        EXPECT_GE(secondsToMinus90dB(ui, position, 4, limit), 0.0);
    });
}

TEST(ClassicAlgorithmTable, DecayRisesWithTheKnobAtFourTimesOversampling)
{
    const std::pair<int, int> cases[] = { { 0, 2 }, { 2, 1 }, { 3, 0 }, { 4, 2 }, { 1, 1 }, { 7, 2 } };
    forEachCase(static_cast<int>(std::size(cases)), [&](int i) {
        const auto [ui, position] = cases[i];
        SCOPED_TRACE(label(kClassics[ui], position));
        double previous = 0.0;
        for (const float knob : { 1.0f, 3.0f })
        {
            const double seconds = std::clamp(0.5 + 1.3 * decayReadoutSeconds(knob, ui, position, 50.0f, 50.0f, 50.0f),
                                              1.0, 12.0);
            EngineRig& rig = freshRig(0, 4);
            setWetOnly(rig, ui, position, knob);
            std::vector<float> l, r;
            impulseResponse(rig, static_cast<int>(seconds * 4.0 * kRate), l, r, 4096);
            const double t30 = t30Seconds(l, r, 4.0 * kRate);
            EXPECT_GT(t30, 0.0) << "knob " << knob;
            EXPECT_GT(t30, previous * 1.2) << "knob " << knob;
            previous = t30;
        }
    });
}

TEST(ClassicAlgorithmTable, FullScaleNoiseKeepsEveryOutputFiniteAndBounded)
{
    struct MacroSet
    {
        float m1, m2, m3;
    };
    const MacroSet macroSets[] = { { 0.0f, 0.0f, 0.0f }, { 1.0f, 0.0f, 1.0f } };
    const auto cases = engineCases();
    forEachCase(static_cast<int>(cases.size()), [&](int i) {
        const EngineCase& c = cases[static_cast<size_t>(i)];
        for (const MacroSet& m : macroSets)
        {
            SCOPED_TRACE(label(c) + " macros " + std::to_string(m.m1) + "/" + std::to_string(m.m2) + "/"
                         + std::to_string(m.m3));
            EngineRig& rig = freshRig(0, c.oversampling);
            setWetOnly(rig, c.ui, c.position, 25.0f);
            rig.params.reverb = 1.5f;
            rig.params.algoMod1 = m.m1;
            rig.params.algoMod2 = m.m2;
            rig.params.algoMod3 = m.m3;
            const int n = static_cast<int>(0.4 * kRate * c.oversampling);
            auto l = noise(n, 5u + static_cast<uint32_t>(c.ui), 1.0f);
            auto r = noise(n, 91u + static_cast<uint32_t>(c.position), 1.0f);
            rig.render(l, r, 512 * c.oversampling);
            ASSERT_TRUE(allFinite(l) && allFinite(r));
            // The wet soft clip holds 1.12, times the largest reverb level.
            EXPECT_LE(peakOf(l, r, 0, l.size()), 1.12f * 1.5f + 1e-4f);
            EXPECT_GT(peakOf(l, r, 0, l.size()), 0.01f);

            // The algorithm's own four outputs, driven directly with an input far beyond full scale, stay finite
            // and bounded: the line limiters and sanitising hold whatever comes in.
            VeloraReverbDSP& d = *rig.dsp;
            const int internal = VeloraReverbDSP::internalIndexOf(c.ui);
            float worst = 0.0f;
            bool finite = true;
            for (int k = 0; k < n; ++k)
            {
                float eL = 0, eR = 0, lL = 0, lR = 0;
                d.processClassic(internal, l[static_cast<size_t>(k)] * 8.0f, r[static_cast<size_t>(k)] * 8.0f, eL, eR,
                                 lL, lR);
                for (const float x : { eL, eR, lL, lR })
                {
                    finite = finite && std::isfinite(x);
                    worst = std::max(worst, std::fabs(x));
                }
            }
            EXPECT_TRUE(finite);
            EXPECT_LT(worst, 64.0f);
        }
    });
}

TEST(ClassicAlgorithmTable, LeftAndRightDecorrelateAtFullWidth)
{
    const auto cases = engineCases();
    forEachCase(static_cast<int>(cases.size()), [&](int i) {
        const EngineCase& c = cases[static_cast<size_t>(i)];
        SCOPED_TRACE(label(c));
        const double rate = kRate * c.oversampling;
        EngineRig& rig = freshRig(0, c.oversampling);
        setWetOnly(rig, c.ui, c.position, 9.86f);
        rig.params.width = 1.0f;
        std::vector<float> l, r;
        impulseResponse(rig, static_cast<int>(rate), l, r, 512 * c.oversampling);
        EXPECT_LT(std::fabs(correlation(l, r, static_cast<size_t>(0.05 * rate), l.size())), 0.5);
    });
}

TEST(ClassicAlgorithmTable, SilenceInGivesSilenceOutOnceTheTailHasDied)
{
    const auto cases = allPositions();
    forEachCase(static_cast<int>(cases.size()), [&](int i) {
        const auto [ui, position] = cases[static_cast<size_t>(i)];
        SCOPED_TRACE(label(kClassics[ui], position));
        EngineRig& rig = freshRig(0);
        setWetOnly(rig, ui, position, 0.1f);
        const size_t quarter = static_cast<size_t>(kRate / 4);
        std::vector<float> l(10 * quarter, 0.0f), r(10 * quarter, 0.0f);
        const auto a = noise(static_cast<int>(quarter), 3u), b = noise(static_cast<int>(quarter), 4u);
        std::copy(a.begin(), a.end(), l.begin());
        std::copy(b.begin(), b.end(), r.begin());
        rig.render(l, r);
        const float during = peakOf(l, r, 0, quarter);
        const float late = peakOf(l, r, 9 * quarter, l.size());
        EXPECT_GT(during, 0.01f);
        EXPECT_LT(late, 1e-6f) << "the tail has not died 2 s after the input stopped";
        // Once it has died it stays dead: the last quarter second is no louder than the one before.
        EXPECT_LE(late, peakOf(l, r, 8 * quarter, 9 * quarter) + 1e-12f);
    });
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
        while (waited < 48000
               && !(played.dsp->algoSwitchState == VeloraReverbDSP::SwitchState::Running
                    && played.dsp->activeUiAlgo == target.ui && waited > 0))
        {
            played.renderSilence(512);
            silent.renderSilence(512);
            waited += 512;
        }
        ASSERT_EQ(played.dsp->algoSwitchState, VeloraReverbDSP::SwitchState::Running);
        ASSERT_EQ(silent.dsp->algoSwitchState, VeloraReverbDSP::SwitchState::Running);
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
