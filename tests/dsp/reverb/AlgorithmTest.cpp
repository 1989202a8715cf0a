// Impulse responses of the classic algorithms, rendered through the whole engine: each decays, decays longer with
// the decay knob, sinks below -90 dB within three times the longest decay its readout promises, comes out
// decorrelated at full width, and leaves behind exactly the lines that a switch then clears.

#include "EngineTestRig.h"

#include "core/AlgorithmTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

namespace
{
// The rigs here are built without arguments, so this rate is not handed to them. Every conversion
// between seconds and samples below holds only while the rig's default rate is the same.
constexpr double kRate = 48000.0;

struct AlgoCase
{
    const char* name;
    int ui;
    int position;
};

// The order matters: the last test pairs these rows by index with its own table of expected lines.
// Its static_assert catches a differing number of rows, not a differing order.
const AlgoCase kCases[] = {
    { "Conch Shell I", 6, 0 },           { "Conch Shell III", 6, 2 },    { "M63 Sunflower Galaxy I", 10, 0 },
    { "M63 Sunflower Galaxy III", 10, 2 }, { "Edfu Inner Sanctum I", 8, 0 }, { "Edfu Inner Sanctum II", 8, 1 },
    { "Studio Classics gate", 9, 0 },    { "Studio Classics plate", 9, 1 }, { "Studio Classics hall", 9, 2 },
};

// With dry at 0 and reverb at 1, the output holds the reverb alone, so levels and decay times are
// not masked by the impulse itself. The macros keep the rig's defaults unless a test sets them
// afterwards.
void setWetOnly(EngineRig& rig, const AlgoCase& c, float decay)
{
    rig.params.uiAlgo = c.ui;
    rig.params.position = c.position;
    rig.params.decay = decay;
    rig.params.dry = 0.0f;
    rig.params.reverb = 1.0f;
}

// Wet response to a mono (or left-only) impulse of 0.5.
void impulseResponse(EngineRig& rig, int n, std::vector<float>& l, std::vector<float>& r)
{
    // The buffers serve as input and output: the impulse goes in and the response comes back in
    // its place. n must be at least 1, because sample 0 is written.
    l.assign(static_cast<size_t>(n), 0.0f);
    r.assign(static_cast<size_t>(n), 0.0f);
    l[0] = r[0] = 0.5f;
    rig.render(l, r, 2048);
}

float longestReadoutSeconds(const AlgoCase& c) { return kDecayReadout[c.ui][c.position][1]; }

// Lines of the classic storage a case writes, by name.
std::set<std::string> dirtyLines(const VeloraReverbDSP& d)
{
    // Names are a bank letter and an index, such as A3, B15 or N7. Comparing sets makes an extra
    // dirty line fail a test just as a missing one does.
    std::set<std::string> s;
    for (int k = 0; k < 16; ++k)
    {
        if (d.allpassBankA[k].dirty)
            s.insert("A" + std::to_string(k));
        if (d.allpassBankB[k].dirty)
            s.insert("B" + std::to_string(k));
    }
    for (int k = 0; k < 8; ++k)
        if (d.fdnLines[k].dirty)
            s.insert("N" + std::to_string(k));
    return s;
}

// Both ends are included, so names("B", 0, 3) gives B0, B1, B2 and B3. The spelling must match
// what dirtyLines builds.
std::set<std::string> names(const char* bank, int from, int to)
{
    std::set<std::string> s;
    for (int k = from; k <= to; ++k)
        s.insert(bank + std::to_string(k));
    return s;
}

std::set<std::string> unite(std::initializer_list<std::set<std::string>> parts)
{
    std::set<std::string> s;
    for (const auto& p : parts)
        s.insert(p.begin(), p.end());
    return s;
}
} // namespace

TEST(ClassicAlgorithms, ImpulseResponseDecaysLongerAsTheDecayKnobRises)
{
    for (const AlgoCase& c : kCases)
    {
        SCOPED_TRACE(c.name);
        // A readout of 0.5 s would give 0.6 s and is raised to 1 s; one of 10 s would give 12 s
        // and is cut to 6 s, or 288000 samples.
        const int n = static_cast<int>(kRate * std::clamp(1.2 * longestReadoutSeconds(c), 1.0, 6.0));
        // Starting from 0, the first knob only has to give a positive time. The second must then
        // exceed it by more than a fifth: after 1.0 s at knob 2, knob 9.86 needs more than 1.2 s.
        double previous = 0.0;
        for (const float knob : { 2.0f, 9.86f })
        {
            EngineRig rig;
            setWetOnly(rig, c, knob);
            std::vector<float> l, r;
            impulseResponse(rig, n, l, r);
            const double t30 = t30Seconds(l, r, kRate);
            EXPECT_GT(t30, 0.0) << "knob " << knob; // it decayed at least 35 dB within the render
            EXPECT_GT(t30, previous * 1.2) << "knob " << knob;
            previous = t30;
        }
    }
}

TEST(ClassicAlgorithms, TailSinksBelowMinus90dBWithinThreeTimesTheLongestReadoutDecay)
{
    // As a linear ratio this is about 0.0000316. It is applied to the loudest peak so far, so the
    // limit is relative to the response and not to full scale.
    const float threshold = std::pow(10.0f, -90.0f / 20.0f);
    for (const AlgoCase& c : kCases)
    {
        SCOPED_TRACE(c.name);
        EngineRig rig;
        setWetOnly(rig, c, 25.0f);
        const int chunk = 4800; // 100 ms
        // A readout of 2 s allows 6 s, which is 288000 samples or 60 chunks.
        const int limit = static_cast<int>(3.0 * longestReadoutSeconds(c) * kRate);
        std::vector<float> l(static_cast<size_t>(chunk), 0.0f), r(static_cast<size_t>(chunk), 0.0f);
        l[0] = r[0] = 0.5f;
        float peak = 0.0f;
        int silentFrom = -1;
        for (int start = 0; start < limit; start += chunk)
        {
            rig.render(l, r, chunk);
            float chunkPeak = 0.0f;
            for (int i = 0; i < chunk; ++i)
                chunkPeak = std::max({ chunkPeak, std::fabs(l[static_cast<size_t>(i)]), std::fabs(r[static_cast<size_t>(i)]) });
            peak = std::max(peak, chunkPeak);
            // The comparison is strict, so a render of pure zeros never counts as having decayed.
            // The first chunk that falls below the limit ends the search.
            if (start > 0 && chunkPeak < peak * threshold)
            {
                silentFrom = start;
                break;
            }
            // The buffers now hold the output just rendered. Without clearing them, the next call
            // would feed the tail back in as new input.
            std::fill(l.begin(), l.end(), 0.0f);
            std::fill(r.begin(), r.end(), 0.0f);
        }
        // This keeps a nearly silent render from passing merely because it has no tail to speak
        // of.
        EXPECT_GT(peak, 0.005f);
        EXPECT_GE(silentFrom, 0) << "still above -90 dB after " << 3.0 * longestReadoutSeconds(c) << " s";
    }
}

TEST(ClassicAlgorithms, LeftAndRightDecorrelateAtFullWidthFromAMonoImpulse)
{
    for (const AlgoCase& c : kCases)
    {
        SCOPED_TRACE(c.name);
        for (const float width : { 1.0f, 0.0f })
        {
            EngineRig rig;
            setWetOnly(rig, c, 9.86f);
            rig.params.width = width;
            std::vector<float> l, r;
            impulseResponse(rig, 48000, l, r);
            // The first 2400 samples, 50 ms at 48 kHz, are left out of the measure. Taking the
            // absolute value below also rejects a pair that is merely inverted.
            const double rho = correlation(l, r, 2400, 48000);
            if (width > 0.0f)
                EXPECT_LT(std::fabs(rho), 0.5);
            else
                EXPECT_GT(rho, 0.999); // width 0 folds the wet pair to mono: the measure itself is sound
        }
    }
}

TEST(ClassicAlgorithms, ASwitchClearsExactlyTheLinesTheAlgorithmDirtied)
{
    const auto all8 = names("N", 0, 7);
    const std::set<std::string> expected[] = {
        unite({ names("A", 0, 1), names("B", 0, 3), all8 }), // Conch Shell I
        unite({ names("A", 0, 1), names("B", 0, 3), all8 }), // Conch Shell III
        unite({ names("A", 2, 3), all8 }),                   // M63 Sunflower Galaxy I
        unite({ names("A", 2, 3), all8 }),                   // M63 Sunflower Galaxy III
        unite({ names("B", 0, 7), all8 }),                   // Edfu Inner Sanctum I
        unite({ names("B", 0, 7), all8 }),                   // Edfu Inner Sanctum II
        unite({ names("A", 0, 1), names("B", 0, 3), all8 }), // gate
        unite({ names("B", 0, 15), all8 }),                  // plate
        unite({ names("A", 0, 1), names("B", 0, 11), all8 }), // hall
    };
    static_assert(std::size(kCases) == std::size(expected));

    for (size_t k = 0; k < std::size(kCases); ++k)
    {
        const AlgoCase& c = kCases[k];
        SCOPED_TRACE(c.name);
        EngineRig rig;
        setWetOnly(rig, c, 9.86f);
        rig.params.algoMod1 = rig.params.algoMod2 = rig.params.algoMod3 = 0.8f;
        // Different seeds give the two channels different noise, and 24000 samples are half a
        // second at 48 kHz.
        auto l = noise(24000, 61u), r = noise(24000, 62u);
        rig.render(l, r);
        EXPECT_EQ(dirtyLines(*rig.dsp), expected[k]);

        // Switch to another algorithm: fade out with samples, then clear with the control plane alone.
        rig.params.uiAlgo = c.ui == 6 ? 10 : 6;
        rig.renderSilence(1024);
        // The silence must be long enough to begin the switch but too short to complete it, since
        // the clearing is to happen in the direct control call below. A failure here ends the
        // whole test, including the remaining cases.
        ASSERT_EQ(rig.dsp->algoSwitchState, 1);
        const auto plan = rig.dsp->runBlockControl(rig.params.uiAlgo, 0, 4096, rig.params);
        EXPECT_EQ(plan.mode, VeloraReverbDSP::BlockMode::FadeIn);
        // No audio is rendered between the control call and these checks, so nothing can mark a
        // line dirty again before it is read.
        EXPECT_TRUE(dirtyLines(*rig.dsp).empty());
        for (const float f : rig.dsp->fdnLastFeed)
            EXPECT_EQ(f, 0.0f);
        // Clean lines alone are not enough: filter states, the last feeds, the gate envelope and
        // the wander phase also carry over from the old algorithm, so they must be exactly zero in
        // each case.
        for (const auto& res : rig.dsp->resonators)
            EXPECT_TRUE(res.ic1 == 0.0f && res.ic2 == 0.0f);
        for (int i = 0; i < 8; ++i)
            EXPECT_TRUE(rig.dsp->fdnDamping[i].state == 0.0f && rig.dsp->fdnDcBlock[i].state == 0.0f);
        EXPECT_EQ(rig.dsp->gateEnvelope, 0.0f);
        EXPECT_EQ(rig.dsp->hallWanderPhase, 0.0);
    }
}
