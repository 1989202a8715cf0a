// Shared algorithm and FX tables, and the decay readout both ways.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <set>
#include "core/AlgorithmTables.h"
#include "core/FxTables.h"

TEST (AlgorithmTables, ClassicsArePermutedAndNovaAlgorithmsMapToThemselves)
{
    std::set<int> classics (kUiAlgoToInternalDsp, kUiAlgoToInternalDsp + 11);
    EXPECT_EQ (classics, (std::set<int> { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 }));
    for (int u = 11; u < 22; ++u)
        EXPECT_EQ (kUiAlgoToInternalDsp[u], u);

    // Spot checks by name: Berry Holonomy (u 0) is internal 9 with trim 1.14, M63 (u 10) internal 6 with 1.85.
    EXPECT_EQ (kUiAlgoToInternalDsp[0], 9);
    EXPECT_FLOAT_EQ (kInternalAlgoOutputTrim[kUiAlgoToInternalDsp[0]], 1.14f);
    EXPECT_FLOAT_EQ (kInternalAlgoOutputTrim[kUiAlgoToInternalDsp[10]], 1.85f);
    EXPECT_FLOAT_EQ (kInternalAlgoOutputTrim[18], 0.61f);
}

TEST (AlgorithmTables, IndicesFromRawParameterValues)
{
    struct Case { float algo, bank; int expected; };
    for (auto c : { Case { 1.0f, 0.0f, 1 }, Case { 10.9f, 0.0f, 10 }, Case { 3.0f, 1.0f, 14 }, Case { 12.0f, 1.0f, 21 },
                    Case { -2.0f, 0.0f, 0 }, Case { 0.0f, 0.5f, 0 } })
        EXPECT_EQ (uiAlgorithmIndex (c.algo, c.bank), c.expected) << c.algo << " " << c.bank;

    struct PosCase { float charMode; int expected; };
    for (auto c : { PosCase { 1.0f, 0 }, PosCase { 2.0f, 1 }, PosCase { 3.0f, 2 }, PosCase { 7.0f, 2 },
                    PosCase { 0.0f, 0 }, PosCase { -3.0f, 0 } })
        EXPECT_EQ (charPositionIndex (c.charMode), c.expected) << c.charMode;
}

namespace
{
constexpr float kCentre = 50.0f; // the macros' neutral setting, where the readout is the measured row itself

struct MacroSetting
{
    float m1, m2, m3;
};

// The corners of the macros' range, their centre, each macro alone at its ends, and settings in between.
constexpr MacroSetting kMacroSettings[] = {
    { 50.0f, 50.0f, 50.0f }, { 0.0f, 0.0f, 0.0f },    { 100.0f, 100.0f, 100.0f }, { 0.0f, 50.0f, 50.0f },
    { 50.0f, 100.0f, 50.0f }, { 50.0f, 50.0f, 0.0f }, { 100.0f, 0.0f, 100.0f },   { 12.5f, 80.0f, 33.0f },
    { 91.0f, 27.0f, 64.0f },
};
} // namespace

TEST (DecayReadout, ForwardReadoutFollowsTheMeasuredRow)
{
    // With the macros at their centre every row reads its measured seconds at each anchor knob, lies on the straight
    // line between two anchors (the knob values the macros were measured at among them), and reads its ends off the
    // knob's ends and for NaN; the longest decay a position offers is its row's top. Every algorithm and position.
    for (int u = 0; u < kNumAlgorithms; ++u)
        for (int p = 0; p < kNumCharPositions; ++p)
        {
            SCOPED_TRACE (testing::Message() << "u " << u << " p " << p);
            const float* row = kDecayReadout[u][p];
            for (int k = 0; k < kNumDecayMacroKnobs; ++k)
                EXPECT_EQ (kDecayMacroFactors[u][p][k][kDecayMacroNeutral], 1.0f) << "knob " << kDecayMacroKnobs[k];
            for (int k = 0; k < kNumDecayAnchors; ++k)
                EXPECT_FLOAT_EQ (decayReadoutSeconds (kDecayAnchorKnobs[k], u, p, kCentre, kCentre, kCentre), row[k])
                    << "knob " << kDecayAnchorKnobs[k];
            for (int k = 0; k + 1 < kNumDecayAnchors; ++k)
                for (const float f : { 0.25f, 0.5f, 0.8f })
                {
                    const float knob = kDecayAnchorKnobs[k] + f * (kDecayAnchorKnobs[k + 1] - kDecayAnchorKnobs[k]);
                    EXPECT_NEAR (decayReadoutSeconds (knob, u, p, kCentre, kCentre, kCentre),
                                 row[k] + f * (row[k + 1] - row[k]), 1e-4f)
                        << "knob " << knob;
                }
            const float top = row[kNumDecayAnchors - 1];
            for (const float below : { -3.0f, 0.0f, std::nanf ("") })
                EXPECT_FLOAT_EQ (decayReadoutSeconds (below, u, p, kCentre, kCentre, kCentre), row[0]) << below;
            EXPECT_FLOAT_EQ (decayReadoutSeconds (40.0f, u, p, kCentre, kCentre, kCentre), top);
            EXPECT_FLOAT_EQ (decayReadoutMaxSeconds (u, p), top);
        }
}

TEST (DecayReadout, MacrosOutsideTheirRangeReadAsTheNearestEndAndNaNAsTheCentre)
{
    for (int u = 0; u < kNumAlgorithms; ++u)
        for (int p = 0; p < 3; ++p)
        {
            const float knob = 7.0f;
            EXPECT_EQ (decayReadoutSeconds (knob, u, p, -20.0f, 140.0f, std::nanf ("")),
                       decayReadoutSeconds (knob, u, p, 0.0f, 100.0f, kCentre))
                << "u " << u << " p " << p;
            const float seconds = decayReadoutSeconds (knob, u, p, 0.0f, 100.0f, kCentre);
            EXPECT_EQ (decayReadoutKnob (seconds, u, p, -20.0f, 140.0f, std::nanf ("")),
                       decayReadoutKnob (seconds, u, p, 0.0f, 100.0f, kCentre))
                << "u " << u << " p " << p;
        }
}

TEST (DecayReadout, InverseClampsAtTheEndsAndPrefersTheRisingKnob)
{
    // Every row at every macro setting: seconds beyond its longest land on the knob of the longest (the top with the
    // macros at their centre), seconds below its shortest on the knob of the shortest (the lowest knob that reads it),
    // NaN on the bottom of the knob.
    // Where two knob values give the same seconds the higher one wins: no part of the row above the knob returned
    // reads those seconds again, and half-way up a rising stretch that no higher knob reaches again, the knob is
    // half-way too.
    EXPECT_FLOAT_EQ (decayReadoutKnob (std::nanf (""), 0, 0, kCentre, kCentre, kCentre), kDecayKnobMin);
    for (const auto& m : kMacroSettings)
        for (int u = 0; u < kNumAlgorithms; ++u)
            for (int p = 0; p < kNumCharPositions; ++p)
            {
                SCOPED_TRACE (testing::Message() << "u " << u << " p " << p << " at macros " << m.m1 << " " << m.m2
                                                 << " " << m.m3);
                float e[kNumDecayRowKnobs];
                velora_detail::decayReadoutRow (u, p, m.m1, m.m2, m.m3, e);
                const int shortest = static_cast<int> (std::min_element (e, e + kNumDecayRowKnobs) - e);
                int longest = 0; // the highest knob of the longest decay
                for (int i = 0; i < kNumDecayRowKnobs; ++i)
                    longest = e[i] >= e[longest] ? i : longest;
                if (m.m1 == kCentre && m.m2 == kCentre && m.m3 == kCentre)
                {
                    EXPECT_EQ (longest, kNumDecayRowKnobs - 1); // with the macros at their centre: at the top
                }
                for (const float beyond : { 1.5f * e[longest], 1000.0f })
                    EXPECT_FLOAT_EQ (decayReadoutKnob (beyond, u, p, m.m1, m.m2, m.m3), kDecayRowKnobs.knob[longest]);
                for (const float below : { 0.5f * e[shortest], 0.001f })
                    EXPECT_FLOAT_EQ (decayReadoutKnob (below, u, p, m.m1, m.m2, m.m3), kDecayRowKnobs.knob[shortest]);
                int lastShortest = shortest;
                for (int i = shortest; i < kNumDecayRowKnobs; ++i)
                    lastShortest = e[i] == e[shortest] ? i : lastShortest;
                EXPECT_FLOAT_EQ (decayReadoutKnob (e[shortest], u, p, m.m1, m.m2, m.m3), kDecayRowKnobs.knob[lastShortest]);
                for (int i = 0; i + 1 < kNumDecayRowKnobs; ++i)
                {
                    const float seconds = 0.5f * (e[i] + e[i + 1]);
                    const float knob = decayReadoutKnob (seconds, u, p, m.m1, m.m2, m.m3);
                    bool readAgain = false;
                    for (int j = 0; j + 1 < kNumDecayRowKnobs; ++j)
                    {
                        const bool above = kDecayRowKnobs.knob[j] > knob + 1e-3f;
                        const float lo = std::min (e[j], e[j + 1]), hi = std::max (e[j], e[j + 1]);
                        EXPECT_FALSE (above && seconds > lo * (1.0f + 1e-5f) && seconds < hi * (1.0f - 1e-5f))
                            << seconds << " s land on knob " << knob << " and are read again above knob "
                            << kDecayRowKnobs.knob[j];
                        readAgain = readAgain || (j > i && seconds >= lo && seconds <= hi);
                    }
                    if (e[i] < e[i + 1] && ! readAgain)
                    {
                        EXPECT_NEAR (knob, 0.5f * (kDecayRowKnobs.knob[i] + kDecayRowKnobs.knob[i + 1]), 0.01f)
                            << seconds << " s, half-way between knobs " << kDecayRowKnobs.knob[i] << " and "
                            << kDecayRowKnobs.knob[i + 1];
                    }
                }
            }
}

TEST (DecayReadout, StoredSecondsReadBackOnEveryRowAtAnyMacros)
{
    // Seconds a preset, the tempo sync or a typed value asks for land on a knob that reads the same seconds, for every
    // value a row can show at the macros in force; and where the row rises, the knob comes back too.
    for (const auto& m : kMacroSettings)
        for (int u = 0; u < kNumAlgorithms; ++u)
            for (int p = 0; p < 3; ++p)
            {
                const DecayRange range = decayReadoutRange (u, p, m.m1, m.m2, m.m3);
                for (float f = 0.0f; f <= 1.0f; f += 0.05f)
                {
                    const float seconds = range.shortest + f * (range.longest - range.shortest);
                    const float knob = decayReadoutKnob (seconds, u, p, m.m1, m.m2, m.m3);
                    EXPECT_NEAR (decayReadoutSeconds (knob, u, p, m.m1, m.m2, m.m3), seconds, 1e-3f * seconds)
                        << "u " << u << " p " << p << " " << seconds << " s at macros " << m.m1 << " " << m.m2 << " "
                        << m.m3;
                }
                if (m.m1 != kCentre || m.m2 != kCentre || m.m3 != kCentre)
                    continue;
                for (float knob : { 9.86f, 17.0f, 24.5f })
                    EXPECT_NEAR (decayReadoutKnob (decayReadoutSeconds (knob, u, p, kCentre, kCentre, kCentre), u, p,
                                                  kCentre, kCentre, kCentre),
                                 knob, 0.01f)
                        << "u " << u << " p " << p << " knob " << knob;
            }
}

TEST (SyncTables, BeatLengthsGiveTheExpectedTimesAt120Bpm)
{
    EXPECT_DOUBLE_EQ (60000.0 / 120.0 * kPreDelaySyncBeats[0], 31.25);
    EXPECT_DOUBLE_EQ (60000.0 / 120.0 * kPreDelaySyncBeats[7], 1000.0);
    EXPECT_DOUBLE_EQ (kPreDelaySyncBeats[3], 0.333333333);
    EXPECT_DOUBLE_EQ (kDecaySyncBeats[3], 2.0 + 2.0 * std::sqrt (5.0));
    EXPECT_NEAR (60.0 / 120.0 * kDecaySyncBeats[3], 3.23607, 1.0e-5);
}

TEST (FxTables, StyleRecordsMatchTheirCountsAndDefaults)
{
    for (int f = 0; f < kNumFxStyleFamilies; ++f)
    {
        EXPECT_LT (kFxStyleDefault[f], kFxStyleCount[f]);
        for (int s = 0; s < kFxStyleCount[f]; ++s)
        {
            EXPECT_STRNE (kFxStyles[f][s].name, "") << f << "/" << s;
            EXPECT_STRNE (kFxStyles[f][s].blurb, "") << f << "/" << s;
            // Classic keeps the knobs' own labels; every other style names all four.
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ (std::string (kFxStyles[f][s].labels[k]).empty(), s == 0) << f << "/" << s << "/" << k;
        }
        for (int s = kFxStyleCount[f]; s < kMaxFxStyles; ++s)
            EXPECT_STREQ (kFxStyles[f][s].name, "");
    }

    EXPECT_STREQ (kFxStyles[0][2].name, "Dawn");
    EXPECT_STREQ (kFxStyles[3][3].labels[3], "Chorus / Vibrato");
    // The Endless Fall styles share the Endless Rise labels and tooltips.
    EXPECT_STREQ (kFxStyles[1][2].tooltips[2], kFxStyles[1][1].tooltips[2]);
    // Tooltips carry the arrows as UTF-8 (U+25C4 and U+25BA).
    EXPECT_NE (std::string (kFxStyles[0][1].tooltips[0]).find ("\xE2\x97\x84 Left"), std::string::npos);
    EXPECT_NE (std::string (kFxStyles[0][1].tooltips[0]).find ("Right \xE2\x96\xBA"), std::string::npos);
}

TEST (FxTables, NamesAreNumberedInOrder)
{
    for (int i = 0; i < kNumFxTypes; ++i)
        EXPECT_EQ (std::string (kStereoFxNames[i]).rfind (std::to_string (i + 1) + ". ", 0), 0u) << i;
    for (int i = 0; i < kNumFxLfoWaves; ++i)
        EXPECT_EQ (std::stoi (kFxLfoWaveNames[i]), i + 1);
    EXPECT_STREQ (kFxLfoDivNames[16], "8 Bars");
}
