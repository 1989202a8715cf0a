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
    // u 1, position 2 reads 11.31 s at the default knob 9.86 and 29.09 s at the top; between two measured knobs the
    // seconds lie on the straight line; off the knob's ends and for NaN the row's ends.
    EXPECT_FLOAT_EQ (decayReadoutSeconds (9.86f, 1, 1, kCentre, kCentre, kCentre), 11.31f);
    EXPECT_FLOAT_EQ (decayReadoutSeconds (25.0f, 1, 1, kCentre, kCentre, kCentre), 29.09f);
    EXPECT_NEAR (decayReadoutSeconds (6.0f, 1, 1, kCentre, kCentre, kCentre), 0.5f * (5.66f + 7.91f), 1e-4f);
    EXPECT_FLOAT_EQ (decayReadoutSeconds (0.1f, 1, 1, kCentre, kCentre, kCentre), 0.41f);
    EXPECT_FLOAT_EQ (decayReadoutSeconds (-3.0f, 1, 1, kCentre, kCentre, kCentre), 0.41f);
    EXPECT_FLOAT_EQ (decayReadoutSeconds (40.0f, 1, 1, kCentre, kCentre, kCentre), 29.09f);
    EXPECT_FLOAT_EQ (decayReadoutSeconds (std::nanf (""), 1, 1, kCentre, kCentre, kCentre), 0.41f);
    EXPECT_FLOAT_EQ (decayReadoutMaxSeconds (1, 1), 29.09f);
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
    struct Case { float seconds; int u, p; float knob; };
    const Case cases[] = {
        { 2.0f, 7, 0, 25.0f },    // beyond the longest a short spring offers
        { 0.41f, 1, 1, 0.1f },    // at the shortest
        { 0.01f, 3, 2, 0.1f },    // below the shortest
        { 40.0f, 17, 2, 25.0f },  // the longest row (35 s) still ends at 25
        { 9.61f, 1, 1, 8.43f },   // half-way between the measured 7.91 s at 7 and 11.31 s at 9.86
        { 3.04f, 15, 0, 6.0f },   // Time Reflection I reads 3.04 s twice (near 1.75 and at 6): the rising knob wins
        { 2.0f, 15, 0, 2.0f },    // below its shortest decay (2.63 s at knob 2): the knob of the shortest
    };
    for (const auto& c : cases)
        EXPECT_NEAR (decayReadoutKnob (c.seconds, c.u, c.p, kCentre, kCentre, kCentre), c.knob, 0.01f)
            << c.seconds << " s, u " << c.u;
    EXPECT_FLOAT_EQ (decayReadoutKnob (std::nanf (""), 0, 0, kCentre, kCentre, kCentre), 0.1f);
    for (const auto& m : kMacroSettings)
    {
        EXPECT_FLOAT_EQ (decayReadoutKnob (1000.0f, 2, 1, m.m1, m.m2, m.m3), 25.0f);
        EXPECT_FLOAT_EQ (decayReadoutKnob (0.001f, 2, 1, m.m1, m.m2, m.m3), 0.1f);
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
