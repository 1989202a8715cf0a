// The factory bank as data: program order and names, the four reference rows in full, and the facts every row
// must satisfy.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "presets/FactoryPresets.h"

namespace
{
// Host program order: row index = program number. Row 0 belongs to "Halls & Churches"; the other rows come in
// category order, 11 per category.
const char* const kExpectedNames[kNumFactoryPrograms] = {
    "Velora Hall",
    "Vocal Plate", "Lead Vocal Hall", "Ballad Vocal Hall", "Pop Vocal Room", "Close Vocal Ambience",
    "Bright Vocal Chamber", "Overtone Vocal Hall", "Rap Vocal Room", "Backing Vocal Wash", "60s Vocal Spring",
    "Reverse Vocal Swell",
    "Drum Room", "Big Drum Room", "Snare Plate", "80s Gated Snare", "Tight Drum Ambience", "Concrete Drum Slap",
    "Punchy Drum Space", "Warm Tom Room", "Percussion Stage", "Lo-Fi Drum Room", "Arena Drum Hall",
    "Clean Guitar Spring", "Surf Spring", "Acoustic Guitar Room", "Fingerstyle Hall", "Electric Guitar Plate",
    "Ambient Guitar Wash", "Ducked Solo Hall", "Vibe Guitar Hall", "Dreamy Guitar Swirl", "Bass Ambience",
    "Dub Spring",
    "Grand Piano Hall", "Piano Room", "Felt Piano Chamber", "Ballad Piano Plate", "Chorus EP Plate", "Organ Church",
    "Soft Keys Ambience", "Piano Sparkle", "Vintage Keys Spring", "Cinematic Piano Hall", "Bell Keys",
    "Scoring Stage", "Concert Hall", "String Section Hall", "Solo Strings Chamber", "Choir Cathedral",
    "Ensemble Strings", "Brass Stage", "Woodwind Room", "Epic Film Hall", "Harp & Pizzicato", "Choir Bloom",
    "Lush Pad Hall", "Synth Lead Plate", "80s Chorus Hall", "Arp Space", "Synth Pluck Room", "Shimmer Pad",
    "Evolving Pad", "Prism Pad", "Sub Octave Lead", "Supersaw Hall", "Endless Phaser Pad",
    "Small Room", "Medium Room", "Live Room", "Warm Wood Room", "Stone Room", "Concrete Room", "Studio Booth",
    "Mix Glue Ambience", "Bright Atrium", "Tiled Bathroom", "Velora Spiral Room",
    "Small Hall", "Medium Hall", "Large Hall", "Bright Hall", "Dark Hall", "Smooth Hall", "Small Chapel",
    "Cathedral", "Basilica", "Arena", "Velora Chorus Hall",
    "Classic Plate", "Bright Plate", "Dark Plate", "Short Plate", "Long Plate", "Tube Plate", "Vintage Spring",
    "Bright Spring", "Dark Spring Coil", "Modulated Plate", "Gated Plate",
    "Endless Cloud", "Deep Space", "Glacier", "Black Hole", "Drone in A", "Fjord", "Ocean Tides", "Sunrise",
    "Cavern", "Velora Shimmer", "Velora Marble Dome",
    "Ring Mod Bloom", "Mirror Cloud", "Stepped Decay", "Left-Right Exchange", "Pumping Hall",
    "Sweeping Filter Hall", "3D Orbit", "Ping-Pong Hall", "Ghost Choir", "Endless Jet Plate", "Lo-Fi Radio",
};

// Row numbers whose first FX slot is on. The row test compares in both directions, so switching an
// effect on or off in the bank means changing this set as well.
const std::set<int> kRowsWithFx1 = { 7, 30, 31, 38, 43, 44, 50, 58, 64, 66, 88, 111, 115, 116, 117, 118, 119, 120, 121 };
// Rows that bring their own ducker settings and must have a ducking amount above 0. The other rows
// must hold the shared values of 0, -18.9, 18 and 115.
const std::set<int> kRowsWithOwnDucker = { 2, 3, 7, 11, 29, 57, 59, 65 };

// Row 0 stands outside the blocks of 11, hence the subtraction: rows 1 to 11 give 0, row 12 gives
// 1, and row 121 gives 120 / 11 = 10.
int expectedCategory (int row) { return row == 0 ? 7 : (row - 1) / 11; }

// Checks the one set of values that an unused slot must hold. The style is 0 here although type 8
// has a style family; the default styles come in when the row is applied.
void expectNeutralSlot (const FactoryFxSlot& s, const std::string& where)
{
    SCOPED_TRACE (where);
    EXPECT_FALSE (s.enabled);
    EXPECT_EQ (s.type, 8);
    EXPECT_TRUE (s.lfoSync);
    EXPECT_EQ (s.lfoDiv, 12);
    EXPECT_EQ (s.lfoWave, 17);
    EXPECT_FLOAT_EQ (s.depth, 38.2f);
    EXPECT_FLOAT_EQ (s.feedback, 50.0f);
    EXPECT_FLOAT_EQ (s.tune, 50.0f);
    EXPECT_FLOAT_EQ (s.mod, 16.0f);
    EXPECT_FLOAT_EQ (s.tone, 50.0f);
    EXPECT_EQ (s.ringPitch, 0);
    EXPECT_EQ (s.ringKey, 9);
    EXPECT_EQ (s.ringGlide, 0);
    EXPECT_EQ (s.ringBloom, 0);
    EXPECT_EQ (s.style, 0);
    EXPECT_EQ (s.target, 0);
}

void expectSlotInRange (const FactoryFxSlot& s)
{
    EXPECT_TRUE (s.type >= 0 && s.type < kNumFxTypes) << s.type;
    EXPECT_TRUE (s.lfoDiv >= 0 && s.lfoDiv < kNumFxLfoDivs) << s.lfoDiv;
    EXPECT_TRUE (s.lfoWave >= 0 && s.lfoWave < kNumFxLfoWaves) << s.lfoWave;
    for (float v : { s.depth, s.feedback, s.tune, s.mod, s.tone })
    {
        EXPECT_TRUE (v >= 0.0f && v <= 100.0f) << v;
    }
    // The ring pitch, glide and bloom are indexes into five choices, 0 to 4, and the key is one of
    // twelve. They are checked for every slot type, including types that have no use for them.
    EXPECT_TRUE (s.ringPitch >= 0 && s.ringPitch < 5);
    EXPECT_TRUE (s.ringKey >= 0 && s.ringKey < 12);
    EXPECT_TRUE (s.ringGlide >= 0 && s.ringGlide < 5);
    EXPECT_TRUE (s.ringBloom >= 0 && s.ringBloom < 5);
    EXPECT_TRUE (s.target >= 0 && s.target <= 2);

    // A style is only meaningful inside the family of the slot's type, and must exist there.
    constexpr int familyOfType[kNumFxTypes] = { -1, -1, -1, -1, 0, -1, -1, 1, 2, 3, -1, 4 };
    // Maps the slot type to its style family: type 4 to family 0, 7 to 1, 8 to 2, 9 to 3 and 11 to
    // 4. The other types give -1 and must keep style 0, because no style parameter belongs to
    // them.
    const int family = familyOfType[s.type];
    if (family < 0)
    {
        EXPECT_EQ (s.style, 0);
    }
    else
    {
        // The number of styles differs between families, so the upper bound is looked up for the
        // family found above.
        EXPECT_TRUE (s.style >= 0 && s.style < kFxStyleCount[family]) << s.style;
    }
}
} // namespace

TEST (FactoryPresetBank, NamesAndCategoriesFollowTheProgramList)
{
    std::set<std::string> seen;
    for (int row = 0; row < kNumFactoryPrograms; ++row)
    {
        EXPECT_STREQ (kFactoryPresets[row].name, kExpectedNames[row]) << "row " << row;
        EXPECT_EQ (kFactoryPresets[row].category, expectedCategory (row)) << kExpectedNames[row];
        // insert reports false in its second member when the name is already in the set, which is
        // how a repeated name is found.
        EXPECT_TRUE (seen.insert (kFactoryPresets[row].name).second) << "duplicate " << kFactoryPresets[row].name;
    }

    const char* const categories[] = { "Vocals", "Drums", "Guitars & Bass", "Keys & Piano", "Strings & Choir",
                                       "Synths & Pads", "Rooms & Ambience", "Halls & Churches", "Plates & Springs",
                                       "Cinematic & Ambient", "Creative FX" };
    // The position in the list is the category number stored in the rows, so the order matters:
    // row 0 has category 7, which must read "Halls & Churches".
    for (int k = 0; k < kNumPresetCategories; ++k)
    {
        EXPECT_STREQ (kPresetCategoryNames[k], categories[k]);
    }
}

// Every row, one test case each: the facts the whole bank shares.
class FactoryPresetRow : public ::testing::TestWithParam<int>
{
};

// Runs once per row with the row number as parameter, so a bad row is reported as its own test
// case and the trace adds its name.
TEST_P (FactoryPresetRow, KeepsTheBankInvariants)
{
    const int row = GetParam();
    const auto& p = kFactoryPresets[row];
    SCOPED_TRACE (p.name);

    // At least one of the two levels is at full scale and the balance is set by lowering the other
    // one: row 0 has 89.9 dry with 100 reverb, row 117 has 100 dry with 86.9 reverb.
    EXPECT_TRUE (p.dryLevel == 100.0f || p.reverbLevel == 100.0f);
    EXPECT_EQ (p.panX, 0.0f);
    EXPECT_EQ (p.panY, 0.0f);
    EXPECT_EQ (p.panZ, 0.0f);
    EXPECT_EQ (p.panTarget, 1);
    // A negative division means that the time is not synced. No row syncs its decay, and row 59 is
    // the only one that syncs its pre-delay.
    EXPECT_LT (p.decayDiv, 0);
    if (row == 59)
    {
        EXPECT_EQ (p.preDelayDiv, 2);
    }
    else
    {
        EXPECT_LT (p.preDelayDiv, 0);
    }
    EXPECT_EQ (p.dualMono, 0);
    EXPECT_FALSE (p.fxParallel);

    expectNeutralSlot (p.fx2, "FX 2");
    EXPECT_EQ (p.fx1.enabled, kRowsWithFx1.count (row) == 1);
    // A slot that is off must hold the neutral values, so unused settings cannot linger in the
    // bank. The range check after it covers the slot in either state.
    if (! p.fx1.enabled)
        expectNeutralSlot (p.fx1, "FX 1");
    expectSlotInRange (p.fx1);

    if (kRowsWithOwnDucker.count (row) == 0)
    {
        EXPECT_EQ (p.ducking, 0.0f);
        EXPECT_FLOAT_EQ (p.duckThresh, -18.9f);
        EXPECT_EQ (p.duckRange, 18.0f);
        EXPECT_EQ (p.duckRelease, 115.0f);
    }
    else
    {
        EXPECT_GT (p.ducking, 0.0f);
    }

    // Values inside the parameters' ranges, so nothing is silently clamped when the row is applied.
    EXPECT_TRUE (p.algo >= 0 && p.algo < kNumAlgorithms);
    // Stored as 1 to 3. The decay functions below take the position from 0, hence the charMode - 1
    // in those calls.
    EXPECT_TRUE (p.charMode >= 1 && p.charMode <= 3);
    for (float percent : { p.dryLevel, p.reverbLevel, p.early, p.late, p.algoMod1, p.algoMod2, p.algoMod3,
                           p.preampDrive, p.ducking })
        EXPECT_TRUE (percent >= 0.0f && percent <= 100.0f) << percent;
    EXPECT_TRUE (p.preDelay >= 0.0f && p.preDelay <= 250.0f);
    EXPECT_TRUE (p.lpHz >= 200.0f && p.lpHz <= 20000.0f);
    EXPECT_TRUE (p.hpHz >= 20.0f && p.hpHz <= 2000.0f);
    // The factor 4 keeps the high-pass more than two octaves below the low-pass. Row 0 has 150 Hz,
    // and 600 is well under its 9000 Hz.
    EXPECT_LT (p.hpHz * 4.0f, p.lpHz);
    EXPECT_TRUE (p.preampModel >= 0 && p.preampModel <= 5);
    EXPECT_TRUE (p.width >= 0.0f && p.width <= 200.0f);
    EXPECT_TRUE (p.gain >= -24.0f && p.gain <= 12.0f);

    // Decay: 0.4..20 s, and strictly inside the readout of the row's own algorithm, position and macros, so the knob
    // lands on the curve instead of sticking at either end.
    EXPECT_GE (p.decay, 0.4f);
    EXPECT_LE (p.decay, 20.0f);
    // The reachable seconds depend on the algorithm, the position and the macros, so changing one
    // of these in a row can push an unchanged decay time out of range.
    const DecayRange range = decayReadoutRange (p.algo, p.charMode - 1, p.algoMod1, p.algoMod2, p.algoMod3);
    EXPECT_GT (p.decay, range.shortest);
    EXPECT_LT (p.decay, range.longest);
    // Converts seconds to a knob value and back and allows an error of 0.1 percent, which is 2.4
    // ms for a decay of 2.4 s. The strict bounds above are needed for this, since a clamped knob
    // would read back as the end of the curve.
    const float knob = decaySecondsToKnob (p.decay, p.algo, p.charMode - 1, p.algoMod1, p.algoMod2, p.algoMod3);
    EXPECT_NEAR (decayReadoutSeconds (knob, p.algo, p.charMode - 1, p.algoMod1, p.algoMod2, p.algoMod3), p.decay,
                 0.001f * p.decay);
}

// The upper end of Range is excluded, so the cases run from 0 to kNumFactoryPrograms - 1.
INSTANTIATE_TEST_SUITE_P (EveryRow, FactoryPresetRow, ::testing::Range (0, kNumFactoryPrograms));

TEST (FactoryPresetBank, UsesEveryAlgorithmAndTheWholeDecayRange)
{
    std::set<int> algorithms;
    // The start values lie outside the permitted decay range on the opposite sides, so the first
    // row replaces both of them.
    float shortest = 1.0e9f, longest = 0.0f;
    for (const auto& p : kFactoryPresets)
    {
        algorithms.insert (p.algo);
        shortest = std::min (shortest, p.decay);
        longest = std::max (longest, p.decay);
    }
    // A set counts repeated numbers once. Together with the range check in the row test, a size
    // equal to the number of algorithms means that none is left out.
    EXPECT_EQ ((int) algorithms.size(), kNumAlgorithms);
    // The row test keeps each decay within 0.4 to 20 s, and these two checks add that both limits
    // are actually used.
    EXPECT_FLOAT_EQ (shortest, 0.4f);
    EXPECT_FLOAT_EQ (longest, 20.0f);
}

TEST (FactoryPresetBank, ReferenceRowsHoldTheirPublishedValues)
{
    // The table below fills this struct by position, so the order of the members must match the
    // order of the numbers in each entry.
    struct Expected
    {
        int row, category, algo, charMode;
        float dry, reverb, decay, preDelay, early, late, lp, hp, m1, m2, m3;
        int preampModel;
        float drive, width, gain, ducking, thresh, range, release;
        int preDelayDiv;
    };
    const Expected table[] = {
        { 0, 7, 9, 3, 89.9f, 100.0f, 2.4f, 18.0f, 60.0f, 80.0f, 9000.0f, 150.0f, 50.0f, 50.0f, 55.0f,
          1, 15.0f, 85.3f, 0.9f, 0.0f, -18.9f, 18.0f, 115.0f, -1 },
        { 7, 0, 14, 1, 84.8f, 100.0f, 3.5f, 30.0f, 35.0f, 85.0f, 8000.0f, 220.0f, 50.0f, 50.0f, 50.0f,
          0, 0.0f, 100.0f, 1.4f, 35.0f, -26.0f, 10.0f, 300.0f, -1 },
        { 59, 5, 4, 2, 90.7f, 100.0f, 1.75f, 40.0f, 50.0f, 80.0f, 8000.0f, 250.0f, 50.0f, 50.0f, 50.0f,
          0, 0.0f, 100.0f, 0.9f, 30.0f, -24.0f, 10.0f, 200.0f, 2 },
        { 117, 10, 0, 1, 100.0f, 86.9f, 3.49f, 15.0f, 40.0f, 90.0f, 9000.0f, 150.0f, 50.0f, 50.0f, 50.0f,
          0, 0.0f, 100.0f, 0.0f, 0.0f, -18.9f, 18.0f, 115.0f, -1 },
    };

    for (const auto& e : table)
    {
        const auto& p = kFactoryPresets[e.row];
        SCOPED_TRACE (p.name);
        EXPECT_EQ (p.category, e.category);
        EXPECT_EQ (p.algo, e.algo);
        EXPECT_EQ (p.charMode, e.charMode);
        EXPECT_FLOAT_EQ (p.dryLevel, e.dry);
        EXPECT_FLOAT_EQ (p.reverbLevel, e.reverb);
        EXPECT_FLOAT_EQ (p.decay, e.decay);
        EXPECT_FLOAT_EQ (p.preDelay, e.preDelay);
        EXPECT_FLOAT_EQ (p.early, e.early);
        EXPECT_FLOAT_EQ (p.late, e.late);
        EXPECT_FLOAT_EQ (p.lpHz, e.lp);
        EXPECT_FLOAT_EQ (p.hpHz, e.hp);
        EXPECT_FLOAT_EQ (p.algoMod1, e.m1);
        EXPECT_FLOAT_EQ (p.algoMod2, e.m2);
        EXPECT_FLOAT_EQ (p.algoMod3, e.m3);
        EXPECT_EQ (p.preampModel, e.preampModel);
        EXPECT_FLOAT_EQ (p.preampDrive, e.drive);
        EXPECT_FLOAT_EQ (p.width, e.width);
        EXPECT_FLOAT_EQ (p.gain, e.gain);
        EXPECT_FLOAT_EQ (p.ducking, e.ducking);
        EXPECT_FLOAT_EQ (p.duckThresh, e.thresh);
        EXPECT_FLOAT_EQ (p.duckRange, e.range);
        EXPECT_FLOAT_EQ (p.duckRelease, e.release);
        EXPECT_EQ (p.preDelayDiv, e.preDelayDiv);
        // The decay division has no column in the table because it is -1 in all four reference
        // rows.
        EXPECT_EQ (p.decayDiv, -1);
    }

    const FactoryFxSlot overtone = kFactoryPresets[7].fx1;
    // Filled by position in the member order of FactoryFxSlot. The last six numbers are pitch 0,
    // key 9, glide 1, bloom 2, style 1 and target 0.
    const FactoryFxSlot expected7 { true, 4, true, 11, 0, 45.0f, 65.0f, 55.0f, 60.0f, 75.0f, 0, 9, 1, 2, 1, 0 };
    const FactoryFxSlot orbit = kFactoryPresets[117].fx1;
    // Type 10 has no style family, so its style stays 0 like the unused ring glide and bloom.
    const FactoryFxSlot expected117 { true, 10, true, 13, 19, 70.0f, 50.0f, 40.0f, 60.0f, 55.0f, 0, 9, 0, 0, 0, 0 };
    for (auto [got, want] : { std::pair { overtone, expected7 }, std::pair { orbit, expected117 } })
    {
        EXPECT_EQ (got.enabled, want.enabled);
        EXPECT_EQ (got.type, want.type);
        EXPECT_EQ (got.lfoSync, want.lfoSync);
        EXPECT_EQ (got.lfoDiv, want.lfoDiv);
        EXPECT_EQ (got.lfoWave, want.lfoWave);
        EXPECT_FLOAT_EQ (got.depth, want.depth);
        EXPECT_FLOAT_EQ (got.feedback, want.feedback);
        EXPECT_FLOAT_EQ (got.tune, want.tune);
        EXPECT_FLOAT_EQ (got.mod, want.mod);
        EXPECT_FLOAT_EQ (got.tone, want.tone);
        EXPECT_EQ (got.ringPitch, want.ringPitch);
        EXPECT_EQ (got.ringKey, want.ringKey);
        EXPECT_EQ (got.ringGlide, want.ringGlide);
        EXPECT_EQ (got.ringBloom, want.ringBloom);
        EXPECT_EQ (got.style, want.style);
        EXPECT_EQ (got.target, want.target);
    }
}

// The sound behind a name: a few rules a sound designer would hold the bank to.
TEST (FactoryPresetBank, SoundsFitTheirNames)
{
    constexpr int kSpiralSpring = 7, kStudioClassics = 9;
    for (int row = 0; row < kNumFactoryPrograms; ++row)
    {
        const auto& p = kFactoryPresets[row];
        const juce::String name (p.name);
        SCOPED_TRACE (p.name);

        // The search is case-sensitive and finds the word anywhere in the name, so "Dub Spring"
        // and "Dark Spring Coil" both fall under this rule.
        if (name.contains ("Spring"))
        {
            EXPECT_EQ (p.algo, kSpiralSpring);
        }
        if (name.contains ("Gated"))
        {
            EXPECT_EQ (p.algo, kStudioClassics);
            EXPECT_EQ (p.charMode, 1);   // the gate topology
        }
        // The two exceptions would break the rule: "Gated Plate" must use position 1 according to
        // the check above, and "Modulated Plate" is left free to use another algorithm.
        if (name.contains ("Plate") && ! name.contains ("Gated") && ! name.contains ("Modulated"))
        {
            EXPECT_EQ (p.algo, kStudioClassics);
            EXPECT_EQ (p.charMode, 2);   // the plate topology
        }
        // "Bathroom" needs its own test, because the lower-case "room" inside it does not match
        // "Room".
        if (name.contains ("Room") || name.contains ("Booth") || name.contains ("Bathroom"))
        {
            EXPECT_LE (p.decay, 2.0f);
        }
        // "Space" counts only in category 9, which includes "Deep Space". "Punchy Drum Space" and
        // "Arp Space" belong to other categories and may be short.
        if (name.contains ("Cathedral") || name.contains ("Basilica") || name.contains ("Cloud")
            || (name.contains ("Space") && p.category == 9))
        {
            EXPECT_GE (p.decay, 6.0f);
        }
        // Matches the word at the start of the name or after a blank, so the letters inside a
        // longer word do not trigger the rule. "Bright" below is handled the same way.
        if (name.startsWith ("Dark") || name.contains (" Dark"))
        {
            EXPECT_LE (p.lpHz, 5000.0f);
        }
        if (name.startsWith ("Bright") || name.contains (" Bright"))
        {
            EXPECT_GE (p.lpHz, 11000.0f);
        }
        if (name.contains ("Chorus") && p.fx1.enabled)
        {
            EXPECT_EQ (p.fx1.type, 8);
        }
        if (name.contains ("Ring Mod") || name.contains ("Sub Octave"))
        {
            EXPECT_EQ (p.fx1.type, 5);
        }
        // "Vibe Guitar Hall" and "Endless Phaser Pad" share effect type 9, although only one of
        // them has the phaser in its name.
        if (name.contains ("Phaser") || name.contains ("Vibe"))
        {
            EXPECT_EQ (p.fx1.type, 9);
        }
    }

    EXPECT_LE (kFactoryPresets[76].decay, 1.0f);      // "Tiled Bathroom": short,
    EXPECT_GE (kFactoryPresets[76].lpHz, 12000.0f);  // bright
    EXPECT_TRUE (kFactoryPresets[66].fx1.style == 1 || kFactoryPresets[66].fx1.style == 2);   // endless phaser
    EXPECT_TRUE (kFactoryPresets[120].fx1.type == 7 && kFactoryPresets[120].fx1.style >= 1);  // endless jet
    EXPECT_EQ (kFactoryPresets[121].preampModel, 5);  // "Lo-Fi Radio" through the AM tube radio
    EXPECT_EQ (kFactoryPresets[104].algo, 21);        // "Drone in A": the tuned seiche drone,
    EXPECT_EQ (kFactoryPresets[104].charMode, 3);     // Macro 1 on an A (a third of three octaves)
    // Macro 1 spans three octaves, or 36 semitones. A third of the way, about 33.3 percent, gives
    // 12 after rounding, and 12 % 12 is 0, a whole octave above the start. Any other remainder
    // would be a different note.
    EXPECT_EQ (std::lround (kFactoryPresets[104].algoMod1 * 0.01f * 36.0f) % 12, 0);
}

TEST (FactoryPresetBank, DecaySecondsToKnobClampsAtTheCurveEnds)
{
    struct Case { float seconds; int algo, position; float knob; };
    // The knob runs from 0.1 to 25. Seconds outside the reach of a curve give the nearer end, so a
    // decay that is too long for the algorithm is shortened without an error.
    const Case table[] = {
        { 0.05f, 9, 2, 0.1f },    // below the minimum 0.19
        { 0.19f, 9, 2, 0.1f },    // at the minimum
        { 5.88f, 9, 2, 25.0f },   // at the maximum
        { 40.0f, 17, 2, 25.0f },  // beyond the largest maximum, 35.18 s
        { 2.0f, 7, 0, 25.0f },    // 2 s on a 1.27 s spring
    };
    for (const auto& c : table)
    {
        EXPECT_FLOAT_EQ (decaySecondsToKnob (c.seconds, c.algo, c.position, 50.0f, 50.0f, 50.0f), c.knob) << c.seconds;
    }

    // In between: the inverse of the readout the user sees (half-way between 7.91 s at 7 and 11.31 s at 9.86).
    const float knob = decaySecondsToKnob (9.61f, 1, 1, 50.0f, 50.0f, 50.0f);
    // The knob is expected half-way too: (7 + 9.86) / 2 = 8.43, just as (7.91 + 11.31) / 2 = 9.61
    // for the seconds.
    EXPECT_NEAR (knob, 8.43f, 0.01f);
}
