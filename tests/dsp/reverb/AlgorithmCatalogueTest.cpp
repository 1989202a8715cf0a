// The algorithm catalogue: the texts the editor shows, the voicing of each position and the decay at the knob's
// top.

#include "dsp/reverb/AlgoInfo.h"
#include "dsp/reverb/AlgorithmCatalogue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

// The three table entries are joined into one string, so a mismatch prints the whole triple with
// the algorithm's title. Index 1 expects 0,3,4 and index 7 expects 0,2,3; every other index
// expects 0,2,4.
TEST(AlgoInfo, VoicingPicksTableEntriesPerPosition)
{
    for (int u = 0; u < kAlgoInfoCount; ++u)
    {
        const int* v = kAlgoInfo[u].voicing;
        const std::string got = std::to_string(v[0]) + "," + std::to_string(v[1]) + "," + std::to_string(v[2]);
        const char* expected = u == 1 ? "0,3,4" : (u == 7 ? "0,2,3" : "0,2,4");
        EXPECT_EQ(got, expected) << kAlgoInfo[u].title;
    }
}

TEST(AlgoInfo, TextsAreCompleteAndNumbered)
{
    for (int u = 0; u < kAlgoInfoCount; ++u)
    {
        const AlgoInfo& a = kAlgoInfo[u];
        // Titles count from 1 while the table counts from 0, so index 9 must start with "10. ".
        // The dot and space belong to the prefix: without them "1" would also accept "10. " or
        // "12. ".
        const std::string number = std::to_string(u + 1) + ". ";
        // rfind with start position 0 can match only at the very beginning, so a result of 0 means
        // "starts with" and anything else gives npos.
        EXPECT_EQ(std::string(a.title).rfind(number, 0), 0u) << a.title;
        EXPECT_STREQ(a.groupLabel, u == 9 ? "TOPOLOGY" : "VOICING") << a.title;
        const char* numerals[] = { "I. ", "II. ", "III. " };
        for (int p = 0; p < 3; ++p)
        {
            EXPECT_EQ(std::string(a.positionNames[p]).rfind(numerals[p], 0), 0u) << a.title << " position " << p;
            // ASSERT leaves the test on a null pointer, because the strlen after it would read
            // through that pointer.
            ASSERT_NE(a.positionDescriptions[p], nullptr);
            EXPECT_GT(std::strlen(a.positionDescriptions[p]), 20u);
        }
        ASSERT_NE(a.longDescription, nullptr);
        EXPECT_GT(std::strlen(a.longDescription), 40u);
    }
}

TEST(AlgoInfo, SpotTextsAreExact)
{
    struct Case
    {
        const char* got;
        const char* expected;
    };
    const Case cases[] = {
        { kAlgoInfo[0].title, "1. Berry Holonomy" },
        { kAlgoInfo[0].positionNames[0], "I. Tight Spin Chorus" },
        { kAlgoInfo[0].longDescription, "Non-Abelian SU(2) gauge holonomy memory with Stern-Gerlach spin-orbit "
                                        "dispersion and Hopf S3->S2 projection." },
        { kAlgoInfo[9].title, "10. Velora Studio Classics" },
        { kAlgoInfo[9].positionDescriptions[1],
          "Liquid vintage tube-driven golden-ellipse plate with dense 2D dispersion (5.5s max)." },
        { kAlgoInfo[11].longDescription, "Image-source early reflections traced off the aperiodic hat & spectre tile "
                                         "outlines, feeding a 1 : sqrt(3) incommensurate delay network." },
        { kAlgoInfo[21].title, "22. Dickson Fjord Seiche" },
        { kAlgoInfo[21].positionNames[2], "III. Tuned Seiche Drone" },
        { kAlgoInfo[21].positionDescriptions[2],
          "Odd-harmonic drone tuned in semitones by Macro 1 (A1..A4), brighter 5.2 kHz (25s max)." },
    };
    // STREQ compares the characters, not the pointers, so a change of wording or punctuation in
    // one of these texts has to be repeated in the table above.
    for (const auto& c : cases)
        EXPECT_STREQ(c.got, c.expected);
}

TEST(RealMaxDecay, SpotValues)
{
    struct Case
    {
        int u, p;
        float seconds;
    };
    const Case cases[] = {
        { 0, 0, 8.8f },  { 1, 2, 25.0f },  { 2, 2, 7.55f },  { 7, 0, 1.35f },  { 8, 1, 2.6f },   { 10, 2, 25.0f },
        { 11, 0, 6.5f }, { 15, 2, 12.0f }, { 17, 2, 28.0f }, { 18, 1, 24.0f }, { 21, 2, 20.0f },
    };
    // Compared without tolerance: the entries are stored constants, not computed results.
    for (const auto& c : cases)
        EXPECT_EQ(kRealMaxDecaySeconds[c.u][c.p], c.seconds) << "u " << c.u << " p " << c.p;
}

// The knob runs from 0.1 to 25, so 12.55 is (12.55 - 0.1) / 24.9 = 0.5 of its travel; with the 28
// s entry of index 17, position 2, the curve gives about 15.90 s.
TEST(RealMaxDecay, NovaDecaySpansFromATenthToTheTableAtTheKnobEnds)
{
    for (int u = 11; u < kAlgoInfoCount; ++u)
        for (int p = 0; p < 3; ++p)
        {
            EXPECT_FLOAT_EQ(realDecaySeconds(u, p, 25.0f), kRealMaxDecaySeconds[u][p]) << "u " << u << " p " << p;
            EXPECT_FLOAT_EQ(realDecaySeconds(u, p, 0.1f), 0.1f);
            EXPECT_FLOAT_EQ(realDecaySeconds(u, p, 100.0f), kRealMaxDecaySeconds[u][p]) << "knob clamped at the top";
            EXPECT_FLOAT_EQ(realDecaySeconds(u, p, -3.0f), 0.1f) << "knob clamped at the bottom";
        }
    // Half-way up the knob: 0.1 + (max - 0.1) * 0.5^0.82.
    EXPECT_NEAR(realDecaySeconds(17, 2, 12.55f), 0.1f + 27.9f * 0.566442f, 1.0e-3f);
    // NaN fails every ordered comparison, so a plain range clamp may let it through. Only a finite
    // result is required here, not a particular value.
    EXPECT_TRUE(std::isfinite(realDecaySeconds(12, 1, std::nanf(""))));
}
