/*
 * Pins the wording the effect views show: short names built from a type and a style, knob values
 * with their units, the LFO note and the place and description tables. The checks are plain
 * function calls on fixed inputs, with no component or processor behind them. Names and knob texts
 * run through tables of cases, so a changed range, rounding rule or label fails on the row that
 * covers it.
 */
#include <gtest/gtest.h>
#include "ui/controls/FxTexts.h"

namespace
{
juce::String dot (const char* a, const char* b)
{
    // The middle dot is two bytes in UTF-8, so it goes through fromUTF8; juce::String's plain char
    // constructor expects ASCII. The space after the escape also ends it, as a space is no hex
    // digit.
    return juce::String (a) + juce::String::fromUTF8 (" \xc2\xb7 ") + b;
}
} // namespace

TEST (FxShortName, NamesTypesAndStylesWithinEachFamilysCount)
{
    struct Case { int type, style; juce::String expected; };
    // Style 0, a negative style and a style past the family's count give the bare type name. The
    // count differs by family: style 3 is too high for type 4 but is Vibe for type 9. Types are
    // clamped at both ends, so -3 reads as type 0.
    const Case cases[] = {
        { 8, 1, dot ("Chorus", "Section") },
        { 8, 0, "Chorus" },
        { 7, 3, "Flanger" },               // the flanger has three styles
        { 15, 2, dot ("Gate", "Expander") }, // type clamped to 11
        { -3, 1, "Ping-Pong" },
        { 4, 2, dot ("Filter", "Dawn") },
        { 4, 3, "Filter" },
        { 9, 3, dot ("Phaser", "Vibe") },
        { 11, 3, dot ("Gate", "Tightener") },
        { 10, 1, "3D Orbit" },              // no styles
        { 5, 2, "Ring Mod" },
        { 8, -1, "Chorus" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (fxShortName (c.type, c.style), c.expected) << c.type << "/" << c.style;
}

TEST (FxKnobText, SpeaksEachKnobsRealUnit)
{
    struct Case { int type, style, knob; double value; bool sync; const char* expected; };
    // Knobs count from 0: Feedback, Tune, Mod, Tone, with values from 0 to 100. The expected time
    // and frequency midpoints fit a geometric scale, not a linear one: the free hold at 50 is 20
    // ms * 100^0.5 = 200 ms, and the release at 96 is 5 ms * 240^0.96, about 964 ms.
    const Case cases[] = {
        // Gate release (Mod): 5 ms .. 1.2 s, switching to seconds at 0.995 s.
        { 11, 0, 2, 0.0, true, "5 ms" },
        { 11, 0, 2, 100.0, true, "1.20 s" },
        { 11, 2, 2, 96.0, false, "964 ms" },
        { 11, 2, 2, 97.0, false, "1.02 s" },
        // Gate hold (Tune): note values with sync, 20 ms .. 2 s free.
        { 11, 0, 1, 0.0, true, "1/64" },
        { 11, 0, 1, 100.0, true, "1 Bar" },
        { 11, 0, 1, 50.0, true, "1/8" },
        { 11, 0, 1, 0.0, false, "20 ms" },
        { 11, 0, 1, 100.0, false, "2.00 s" },
        { 11, 0, 1, 50.0, false, "200 ms" },
        // Gate threshold (Feedback).
        { 11, 0, 0, 0.0, true, "-60.0 dB" },
        { 11, 0, 0, 100.0, true, "0.0 dB" },
        { 11, 1, 0, 50.0, true, "-30.0 dB" },
        // Gate side-chain filter (Tone).
        { 11, 0, 3, 45.0, true, "Full Range" },
        { 11, 0, 3, 55.0, true, "Full Range" },
        { 11, 0, 3, 50.0, true, "Full Range" },
        { 11, 0, 3, 0.0, true, "LP 120 Hz" },
        { 11, 0, 3, 100.0, true, "HP 6.00 kHz" },
        // Ring modulator interval.
        { 5, 0, 1, 100.0, true, "Phi Bell" },
        { 5, 0, 1, 50.0, true, "+5th" },
        { 5, 0, 1, 0.0, true, "-2 Oct" },
        { 5, 0, 1, 37.5, true, "Unison" },
        // Choir vowel.
        { 6, 0, 3, 0.0, true, "U (Oo)" },
        { 6, 0, 3, 100.0, true, "I (Ee)" },
        // Dawn filter.
        { 4, 2, 1, 0.0, true, "60 Hz" },
        { 4, 2, 1, 100.0, true, "1.20 kHz" },
        { 4, 2, 2, 100.0, true, "7.0 oct" },
        { 4, 2, 3, 100.0, true, "4 Bars" },
        { 4, 2, 3, 100.0, false, "6.00 s" },
        { 4, 2, 3, 0.0, false, "50 ms" },
        { 4, 2, 0, 33.33, true, "33.3 %" },     // Dawn's Feedback is a percentage
        // Endless flanger and phaser.
        { 7, 1, 2, 50.0, true, "1 Oct" },
        { 9, 2, 2, 100.0, true, "4 Oct" },
        { 7, 2, 1, 50.0, true, "3.00 ms" },
        { 7, 1, 1, 0.0, true, "8.49 ms" },
        { 9, 1, 1, 50.0, true, "640 Hz" },
        { 9, 1, 1, 100.0, true, "1.28 kHz" },
        { 7, 1, 3, 40.0, true, "40.0 %" },      // Endless Tone is a percentage
        // Chorus styles.
        { 8, 1, 2, 16.0, true, "10 cents" },
        { 8, 1, 2, 100.0, true, "41 cents" },
        { 8, 1, 0, 50.0, true, "5 players" },
        { 8, 1, 0, 100.0, true, "8 players" },
        { 8, 2, 1, 100.0, true, "Mode IV" },
        { 8, 2, 1, 50.0, true, "Mode III" },
        { 8, 3, 2, 16.0, true, "14 cents" },
        { 8, 3, 0, 0.0, true, "0.6 cents" },
        { 8, 3, 0, 100.0, true, "7.6 cents" },
        { 8, 1, 1, 42.4, true, "42.4 %" },
        // Vibe.
        { 9, 3, 1, 12.5, true, "LFO x2" },      // 4p = 0.5 rounds away from zero
        { 9, 3, 1, 100.0, true, "LFO x16" },
        { 9, 3, 3, 2.0, true, "Chorus" },
        { 9, 3, 3, 98.0, true, "Vibrato" },
        { 9, 3, 3, 50.0, true, "50.0 %" },
        // Plain percentages: one decimal on every knob, so no view mixes "50.0 %" and "50 %".
        { 0, 0, 0, 12.34, true, "12.3 %" },
        { 0, 0, 1, 12.5, true, "12.5 %" },
        { 0, 0, 2, 12.34, true, "12.3 %" },
        { 0, 0, 3, 12.34, true, "12.3 %" },
        // The Sidechain Pump's Tune is its crossover ("Crossover Hz").
        { 3, 0, 1, 50.0, true, "260 Hz" },
        { 3, 0, 1, 0.0, true, "155 Hz" },
        { 3, 0, 1, 100.0, true, "437 Hz" },
        { 3, 0, 0, 50.0, true, "50.0 %" },
        { 10, 0, 2, 100.0, true, "100.0 %" },
        { 8, 0, 2, 16.0, true, "16.0 %" },      // Classic chorus
    };
    // Some rows differ in nothing but sync, such as the gate hold at 50; there the expected text
    // (1/8 or 200 ms) tells which one failed.
    for (const auto& c : cases)
        EXPECT_EQ (fxKnobText (c.type, c.style, c.knob, c.value, c.sync), juce::String (c.expected))
            << "type " << c.type << " style " << c.style << " knob " << c.knob << " value " << c.value;
}

TEST (FxKnobText, ValuesOutsideTheKnobRangeReadAsTheEnds)
{
    // The knob value is held to 0..100 before it is scaled. Extrapolating the release curve to -20
    // would give a time below its 5 ms minimum.
    EXPECT_EQ (fxKnobText (11, 0, 2, -20.0, true), "5 ms");
    EXPECT_EQ (fxKnobText (5, 0, 1, 250.0, true), "Phi Bell");
}

TEST (FxLfoNoteFor, GateExplainsItsHoldAndOthersThePhiClock)
{
    // Only the start and the end of the gate's note are pinned, so the wording between them may
    // change without failing here.
    EXPECT_TRUE (fxLfoNoteFor (11).startsWith ("BPM LFO ON: the Hold is a note value"));
    EXPECT_TRUE (fxLfoNoteFor (11).endsWith ("its light shows the gate opening."));

    for (int type : { 0, 4, 10 })
    {
        // The second argument must make no difference for these types: 7 and 0 give the same note.
        // The figures fit a bar of 2 s: 1.618 * 2 s = 3.236 s per cycle, and 1 / 3.236 s is about
        // 0.31 Hz.
        const auto note = fxLfoNoteFor (type, 7);
        EXPECT_TRUE (note.startsWith ("When BPM LFO: PHI is active: Locks to 1.618 Bars (Phi) & Wave #18"));
        EXPECT_TRUE (note.endsWith ("at 0.31 Hz (3.24 sec per cycle).")) << note;
        EXPECT_EQ (note, fxLfoNoteFor (type, 0));
    }
}

TEST (FxTables, PlaceNamesAndTipsFollowFxPlace)
{
    // Place values index these tables directly, so their order is part of the contract: reordering
    // the names without the tips would label a place with another one's help.
    EXPECT_STREQ (kFxPlaceNames[0], "REVERB");
    EXPECT_STREQ (kFxPlaceNames[1], "DRY");
    EXPECT_STREQ (kFxPlaceNames[2], "BOTH");
    EXPECT_TRUE (juce::String (kFxPlaceTips[2]).startsWith ("Apply to both\n"));
    // Out-of-range places go to the nearest end, 0 or 2, which keeps them valid as an index into
    // the three names.
    EXPECT_EQ (clampedPlace (-4), 0);
    EXPECT_EQ (clampedPlace (7), 2);
    EXPECT_TRUE (juce::String (kStereoFxDescriptions[11]).contains ("Tail Tightener shortens"));
}
