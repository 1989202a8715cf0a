// Algorithm and position changes while a note sounds, with the macros high (where the tanks modulate, diffuse and feed
// back hardest) and a random decay: the old algorithm fades out, its lines are cleared, the new one fades in. A 220 Hz
// sine at -12 dBFS plays wet only; the peak above 3 kHz from 20 ms before the change to 250 ms after it stays below
// -70 dBFS, or within 6 dB of the louder of the renders held at the old and at the new setting. The table holds the
// changes issue reports named and seeded random changes between all 22 algorithms and their three positions at 44.1,
// 48 and 96 kHz and at four times oversampling.

#include "EngineTestRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace
{
constexpr double kChangeAt = 1.0;       // seconds into the render
constexpr double kBeforeSeconds = 0.02; // the peak is taken from 20 ms before the change ...
constexpr double kAfterSeconds = 0.25;  // ... to 250 ms after it
constexpr double kClickBoundDbfs = -70.0;
constexpr double kOwnMarginDb = 6.0;

struct Change
{
    int fromUi = 0, fromPosition = 0, toUi = 0, toPosition = 0;
    float decay = 5.0f;
    float macros[3] = { 0.5f, 0.5f, 0.5f };

    std::string name() const
    {
        char text[128];
        std::snprintf(text, sizeof text, "ui %d pos %d -> ui %d pos %d, decay %.2f, macros %.1f/%.1f/%.1f", fromUi,
                      fromPosition + 1, toUi, toPosition + 1, decay, 100.0f * macros[0], 100.0f * macros[1],
                      100.0f * macros[2]);
        return text;
    }
};

struct Case
{
    std::string name;
    double baseRate = 48000.0;
    int oversampling = 1;
    int block = 512;
    std::vector<Change> changes;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

enum class Render
{
    HoldOld,
    Change,
    HoldNew
};

// The peak above 3 kHz around the change, in a render with the change or held at either end.
double peakAroundChange(const Case& c, const Change& change, Render how)
{
#if defined(__SSE__) || defined(__x86_64__)
    _mm_setcsr(_mm_getcsr() | 0x8040); // as the processor renders
#endif
    EngineRig rig(c.baseRate, c.oversampling);
    auto& p = rig.params;
    p.dry = 0.0f;
    p.reverb = 1.0f;
    p.decay = change.decay;
    p.algoMod1 = change.macros[0];
    p.algoMod2 = change.macros[1];
    p.algoMod3 = change.macros[2];
    const bool startNew = how == Render::HoldNew;
    p.uiAlgo = startNew ? change.toUi : change.fromUi;
    p.position = startNew ? change.toPosition : change.fromPosition;
    const double rate = c.baseRate * c.oversampling;
    std::vector<float> l, r;
    renderSineWithMoves(rig, l, r, rate, kChangeAt + kAfterSeconds + 0.01, c.block * c.oversampling,
                        [&](VeloraReverbDSP::BlockParams& q, double t) {
                            if (how == Render::Change && t >= kChangeAt)
                            {
                                q.uiAlgo = change.toUi;
                                q.position = change.toPosition;
                            }
                        });
    return clickPeakDbfs(l, r, rate, kChangeAt - kBeforeSeconds, kChangeAt + kAfterSeconds);
}

// A macro 0..1 drawn towards its top: half of the draws above 0.8.
float highMacro(std::mt19937& rnd)
{
    return 1.0f - std::pow(std::uniform_real_distribution<float>(0.0f, 1.0f)(rnd), 3.1f);
}

// `count` changes: half move the position of one algorithm, half go to another algorithm at any position.
std::vector<Change> randomChanges(uint32_t seed, int count)
{
    std::mt19937 rnd(seed);
    auto below = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rnd); };
    std::vector<Change> changes;
    for (int n = 0; n < count; ++n)
    {
        Change c;
        c.fromUi = below(22);
        c.fromPosition = below(3);
        if (below(2) == 0)
        {
            c.toUi = c.fromUi;
            c.toPosition = (c.fromPosition + 1 + below(2)) % 3;
        }
        else
        {
            c.toUi = (c.fromUi + 1 + below(21)) % 22;
            c.toPosition = below(3);
        }
        c.decay = std::pow(10.0f, std::uniform_real_distribution<float>(-0.3f, 1.4f)(rnd));
        for (float& m : c.macros)
            m = highMacro(rnd);
        changes.push_back(c);
    }
    return changes;
}

std::vector<Case> cases()
{
    // MOF Crystal Sponge III -> Penrose Hyperbolic III: a burst as Penrose starts; Studio Classics II -> III: a tick
    // at the end of the fade-out.
    const std::vector<Change> named = { { 16, 2, 4, 2, 11.61f, { 0.973f, 0.368f, 0.889f } },
                                        { 9, 1, 9, 2, 14.46f, { 0.861f, 0.892f, 0.163f } } };
    return {
        { "NamedAt44k", 44100.0, 1, 512, named },
        { "NamedAt48k", 48000.0, 1, 512, named },
        { "NamedAt96k", 96000.0, 1, 512, named },
        { "NamedAt48kOversampled4x", 48000.0, 4, 512, named },
        { "RandomHighMacrosAt44k", 44100.0, 1, 512, randomChanges(1441u, 72) },
        { "RandomHighMacrosAt48k", 48000.0, 1, 480, randomChanges(1448u, 72) },
        { "RandomHighMacrosAt96k", 96000.0, 1, 1024, randomChanges(1496u, 48) },
        { "RandomHighMacrosAt48kOversampled4x", 48000.0, 4, 256, randomChanges(1484u, 24) },
    };
}

class AlgorithmChange : public ::testing::TestWithParam<Case>
{};
} // namespace

TEST_P(AlgorithmChange, NeverClicks)
{
    const Case& c = GetParam();
    const int count = static_cast<int>(c.changes.size());
    std::vector<std::string> clicks;
    double worstRise = -300.0;
    std::vector<double> peaks(static_cast<size_t>(3 * count));
    forEachCase(3 * count, [&](int job) {
        peaks[static_cast<size_t>(job)] = peakAroundChange(c, c.changes[static_cast<size_t>(job / 3)],
                                                           static_cast<Render>(job % 3));
    });
    for (int n = 0; n < count; ++n)
    {
        const double moved = peaks[static_cast<size_t>(3 * n + 1)];
        const double still = std::max(peaks[static_cast<size_t>(3 * n)], peaks[static_cast<size_t>(3 * n + 2)]);
        worstRise = std::max(worstRise, moved - still);
        if (moved > std::max(kClickBoundDbfs, still + kOwnMarginDb))
            clicks.push_back(c.changes[static_cast<size_t>(n)].name() + ": " + std::to_string(moved)
                             + " dBFS above 3 kHz, held " + std::to_string(still));
    }
    RecordProperty("worst_rise_db", std::to_string(worstRise));
    std::string list;
    for (const std::string& s : clicks)
        list += "\n  " + s;
    EXPECT_TRUE(clicks.empty()) << clicks.size() << " of " << count << " changes click:" << list;
}

INSTANTIATE_TEST_SUITE_P(NamedAndRandomHighMacros, AlgorithmChange, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });
