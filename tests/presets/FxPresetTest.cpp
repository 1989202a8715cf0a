// FX presets: matching and its tolerances, the " *" marker's life, user files (partial, root case, required Type,
// hostile content), loading, copying, swapping and saving.
#include <gtest/gtest.h>

#include "presets/FxPresets.h"
#include "tests/presets/PresetLibraryTestSupport.h"

namespace
{
using P = VeloraReverbAudioProcessor;

// Gives each test a new processor but keeps one scratch home for the suite. Files therefore
// outlive the test that wrote them, and the constructor has to clear the folder.
class FxPresetTest : public ::testing::Test
{
protected:
    // One scratch home per suite: the first processor writes the factory library, the others find its stamp.
    static void SetUpTestSuite() { home = std::make_unique<ScratchHome>(); }
    static void TearDownTestSuite() { home.reset(); }
    static inline std::unique_ptr<ScratchHome> home;

    // Must be declared before p, because members are initialised in order of declaration and p
    // refers to the object created here.
    std::unique_ptr<P> processor = std::make_unique<P>();
    P& p = *processor;

    // Directories are removed too, since one test creates a folder whose name looks like a preset
    // file. The refresh afterwards brings the processor's list in line with the emptied folder.
    FxPresetTest()
    {
        for (const auto& f : folder().findChildFiles (juce::File::findFilesAndDirectories, false))
            f.deleteRecursively();
        p.refreshUserFxPresetsFromDisk();
    }

    juce::File folder() const { return P::getFxPresetsFolder(); }

    // Changes only the disk. The processor's list of user presets stays as it was until a test
    // calls refreshUserFxPresetsFromDisk.
    juce::File writeFile (const juce::String& name, const juce::String& text)
    {
        auto f = folder().getChildFile (name);
        f.replaceWithText (text);
        return f;
    }

    float value (const juce::String& id) { return plainValue (p, id); }
};

FxSlotValues endlessJet() { return FxPresets::factoryValues (8); }
} // namespace

TEST (FxPresetBank, FactoryRowsAndCategories)
{
    // ASSERT stops the test here if the size is wrong, because the code below reads fixed
    // positions up to 46. The seven category counts add up to the same 47.
    ASSERT_EQ (kFactoryFxPresets.size(), 47u);
    int perCategory[kNumFxPresetCategories] = {};
    for (const auto& row : kFactoryFxPresets)
    {
        ++perCategory[row.category];
        // With sync on in every factory row, a slot whose sync is off cannot match any of them; a
        // later test relies on this.
        EXPECT_TRUE (row.slot.enabled && row.slot.lfoSync) << row.name;
    }
    EXPECT_EQ (std::vector<int> (std::begin (perCategory), std::end (perCategory)),
               (std::vector<int> { 8, 7, 6, 6, 7, 7, 6 }));

    const auto& jet = kFactoryFxPresets[8];
    EXPECT_STREQ (jet.name, "Endless Jet");
    EXPECT_STREQ (jet.description, "A jet flanger on the reverb that climbs an octave every bar, forever");
    EXPECT_EQ (jet.slot.type, 7);
    EXPECT_EQ (jet.slot.style, 1);
    EXPECT_STREQ (kFactoryFxPresets[46].name, "Staccato Dry");
    EXPECT_FLOAT_EQ (kFactoryFxPresets[16].slot.tone, 87.5f);
}

TEST (FxPresetBank, FactorySlotValuesSetOnlyTheOwnFamilysStyle)
{
    const auto v = P::fxSlotValuesFromFactory (kFactoryFxPresets[8].slot);
    EXPECT_EQ (v[FxSlotValues::Enabled], 1.0f);
    EXPECT_EQ (v[FxSlotValues::Type], 7.0f);
    EXPECT_EQ (v[FxSlotValues::FlangerStyle], 1.0f);
    // The styles of the other families stay unset instead of getting a default. Loading the preset
    // then leaves those parameters alone, and matching skips them.
    for (int key : { FxSlotValues::FilterStyle, FxSlotValues::ChorusStyle, FxSlotValues::PhaserStyle,
                     FxSlotValues::GateStyle })
        EXPECT_FALSE (v.isSet (key)) << kFxSlotKeyNames[key];

    FactoryFxSlot odd = kFactoryFxPresets[8].slot;
    // Both values are out of range on purpose: style 9 is limited to 2, the last flanger style,
    // and target -4 to 0.
    odd.style = 9;
    odd.target = -4;
    const auto clamped = P::fxSlotValuesFromFactory (odd);
    EXPECT_EQ (clamped[FxSlotValues::FlangerStyle], 2.0f);
    EXPECT_EQ (clamped[FxSlotValues::Target], 0.0f);

    // The style is still 9 at this point. A type without a family drops it altogether rather than
    // clamping it into some style parameter.
    odd.type = 3;   // no style family
    const auto none = P::fxSlotValuesFromFactory (odd);
    for (int key : { FxSlotValues::FilterStyle, FxSlotValues::FlangerStyle, FxSlotValues::ChorusStyle,
                     FxSlotValues::PhaserStyle, FxSlotValues::GateStyle })
        EXPECT_FALSE (none.isSet (key));
}

TEST (FxPresetMatch, TolerancesPerKind)
{
    const auto reference = endlessJet();
    struct Case { const char* what; int key; float delta; bool matches; };
    // Knobs may be off by 0.06 and choices by less than 0.5. Depth passes at 0.05 and fails at
    // 0.1, while the type passes at 0.4 and fails at a full step.
    const Case cases[] = {
        { "knob within 0.06", FxSlotValues::Depth, 0.05f, true },
        { "knob off by 0.1", FxSlotValues::Depth, 0.1f, false },
        { "tone off by 0.07", FxSlotValues::Tone, -0.07f, false },
        { "type within 0.5", FxSlotValues::Type, 0.4f, true },
        { "type off by 1", FxSlotValues::Type, 1.0f, false },
        { "division off by 1", FxSlotValues::LfoDiv, 1.0f, false },
        { "wave off by 1", FxSlotValues::LfoWave, -1.0f, false },
        { "target off by 1", FxSlotValues::Target, 1.0f, false },
        { "own family's style off by 1", FxSlotValues::FlangerStyle, 1.0f, false },
        { "other family's style", FxSlotValues::PhaserStyle, 2.0f, true },
        { "bloom of a flanger", FxSlotValues::RingBloom, 1.0f, false },
        { "ring pitch of a flanger", FxSlotValues::RingPitch, 3.0f, true },
        { "enabled is never compared", FxSlotValues::Enabled, -1.0f, true },
    };

    for (const auto& c : cases)
    {
        auto current = reference;
        // The reference leaves the phaser style unset, so the current slot gets a real value here.
        // That case then compares a set value, 1 + 2 = 3, with an unset reference, which must not
        // count as a difference.
        current[FxSlotValues::PhaserStyle] = 1.0f;
        // An unset value is NaN, and adding to NaN stays NaN. Starting from 0 in that case makes
        // sure the delta produces a real number.
        current[c.key] = (current.isSet (c.key) ? current[c.key] : 0.0f) + c.delta;
        EXPECT_EQ (P::fxSlotValuesMatch (reference, current), c.matches) << c.what;
    }
}

TEST (FxPresetMatch, UnsetReferenceSkipsAndUnsetCurrentFails)
{
    // A new FxSlotValues starts with every key unset, so this reference asks for nothing but type
    // 4 and depth 40.
    FxSlotValues partial;
    partial[FxSlotValues::Type] = 4.0f;
    partial[FxSlotValues::Depth] = 40.0f;

    auto current = FxPresets::factoryValues (18);   // a type 4 slot
    current[FxSlotValues::Depth] = 40.0f;
    EXPECT_TRUE (P::fxSlotValuesMatch (partial, current));

    // NaN is the mark for "unset". The rule is one-sided: an unset reference value is skipped, but
    // an unset current value fails when the reference asks for it.
    current[FxSlotValues::Depth] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE (P::fxSlotValuesMatch (partial, current));
}

TEST (FxPresetMatch, RingValuesCountForRingModAndOvertoneFilterOnly)
{
    // The glide counts for type 5 and, in the next case, for type 4 with style 1. With style 2 of
    // the same type a different key no longer matters, so the decision depends on the style as
    // well as the type.
    auto ring = FxPresets::factoryValues (22);   // "Sub Octave", type 5, glide 1
    auto current = ring;
    current[FxSlotValues::RingGlide] = 0.0f;
    EXPECT_FALSE (P::fxSlotValuesMatch (ring, current));

    auto overtone = FxPresets::factoryValues (25);   // type 4, style 1 (Overtone)
    current = overtone;
    current[FxSlotValues::RingGlide] = 0.0f;
    EXPECT_FALSE (P::fxSlotValuesMatch (overtone, current));

    auto dawn = FxPresets::factoryValues (15);   // type 4, style 2 (Dawn): the pitch values do not matter
    current = dawn;
    current[FxSlotValues::RingKey] = 3.0f;
    EXPECT_TRUE (P::fxSlotValuesMatch (dawn, current));
}

TEST_F (FxPresetTest, FolderLivesInThePresetsRootAndIsCreatedOnDemand)
{
    const auto expected = home->presetsRoot().getChildFile ("FX Presets");
    // The fixture's constructor has already created the folder, so it must be deleted here before
    // the next call can show that it is created again.
    ASSERT_TRUE (expected.deleteRecursively());
    EXPECT_EQ (P::getFxPresetsFolder(), expected);
    EXPECT_TRUE (expected.isDirectory());
}

TEST_F (FxPresetTest, LoadedNameGetsAStarWhenEditedAndTurnsCustomAfterAWholeSoundChange)
{
    ASSERT_TRUE (FxPresets::loadIntoSlot (p, 0, 8));
    EXPECT_EQ (value ("fxEnabled"), 1.0f);

    // Starts at -2, which is neither a preset index nor the -1 used for "none", so the checks
    // below notice if the call fails to set it.
    int index = -2;
    EXPECT_EQ (p.getFxPresetDisplayName (0, &index), juce::String ("Endless Jet"));
    EXPECT_EQ (index, 8);
    EXPECT_EQ (p.findFxPresetMatch (0), 8);

    // A step of 0.1 is over the knob tolerance of 0.06, so the match is lost. The name now comes
    // from the remembered preset index, with the star showing that the values have moved away from
    // it.
    setPlainValue (p, "fxDepth", value ("fxDepth") + 0.1f);
    EXPECT_EQ (p.findFxPresetMatch (0), -1);
    EXPECT_EQ (p.getFxPresetDisplayName (0, &index), juce::String ("Endless Jet *"));
    EXPECT_EQ (index, 8);
    EXPECT_EQ (FxPresets::suggestedSaveName (p, 0), juce::String ("Endless Jet"));

    // The star is shown only while the stamp taken at loading equals the current generation.
    // Raising the generation makes the stamp stale, so the name becomes "Custom", although the
    // remembered index is still reported as 8.
    ++p.presetGeneration;   // a preset, roll, recall or restore
    EXPECT_EQ (p.getFxPresetDisplayName (0, &index), juce::String ("Custom"));
    EXPECT_EQ (index, 8);
    EXPECT_EQ (FxPresets::suggestedSaveName (p, 0), juce::String ("My FX"));

    // Any positive slot number means FX 2; FX 2 never had a preset loaded.
    EXPECT_EQ (p.getFxPresetDisplayName (5), p.getFxPresetDisplayName (1));
}

TEST_F (FxPresetTest, SyncOffNeverMatchesAFactoryPreset)
{
    ASSERT_TRUE (FxPresets::loadIntoSlot (p, 1, 27));
    EXPECT_EQ (p.findFxPresetMatch (1), 27);
    // Nothing else is changed after the load, so the sync switch alone is what ends the match.
    setPlainValue (p, "fx2LfoSync", 0.0f);
    EXPECT_EQ (p.findFxPresetMatch (1), -1);
}

TEST_F (FxPresetTest, FirstOfTwoRowsDifferingInAnotherFamilysStyleWins)
{
    ASSERT_TRUE (FxPresets::loadIntoSlot (p, 0, 8));
    // The preset leaves the chorus style unset, so changing it affects neither the match nor the
    // index that is found.
    setPlainValue (p, "fxChorusStyle", 3.0f);
    EXPECT_EQ (p.findFxPresetMatch (0), 8);
}

TEST_F (FxPresetTest, ApplyWritesOnlySetValuesAndIgnoresPadlocks)
{
    // All padlocks are set to show that they protect against whole factory presets but do not hold
    // back values applied directly to a slot.
    setAllPadlocks (p, true);
    const auto before = snapshotParameters (p);
    const int generation = p.presetGeneration.load();

    FxSlotValues partial;
    partial[FxSlotValues::Type] = 3.0f;
    partial[FxSlotValues::Depth] = 77.7f;
    p.applyFxSlotValues (1, partial);

    auto after = snapshotParameters (p);
    EXPECT_FLOAT_EQ (after["fx2Type"], 3.0f);
    EXPECT_NEAR (after["fx2Depth"], 77.7f, 1e-4f);
    // Putting the two written values back and comparing the full snapshots proves that nothing
    // else changed, including the other slot.
    after["fx2Type"] = before.at ("fx2Type");
    after["fx2Depth"] = before.at ("fx2Depth");
    EXPECT_EQ (after, before);
    // Unlike applying a factory preset, this leaves the generation alone, so names and stars that
    // depend on it stay valid.
    EXPECT_EQ (p.presetGeneration.load(), generation);
}

TEST_F (FxPresetTest, PartialUserFileMatchesByTypeAndDepthAndLoadsOnlyThose)
{
    writeFile ("Just Depth.vfxpreset", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                                       "<VELORA_FX_PRESET version=\"1\" Type=\"4\" Depth=\"40\"/>\r\n");
    p.refreshUserFxPresetsFromDisk();
    ASSERT_EQ (p.userFxPresets.size(), 1u);
    EXPECT_EQ (p.userFxPresets[0].name, juce::String ("Just Depth"));
    EXPECT_EQ (p.userFxPresets[0].file, folder().getChildFile ("Just Depth.vfxpreset").getFullPathName());

    const auto& v = p.userFxPresets[0].values;
    // Checks both directions: the two given attributes are set and all other keys are not. The
    // version attribute is not a slot key and has no influence here.
    for (int k = 0; k < kNumFxSlotKeys; ++k)
        EXPECT_EQ (v.isSet (k), k == FxSlotValues::Type || k == FxSlotValues::Depth) << kFxSlotKeyNames[k];

    // The slot is switched off first and the file has no Enabled attribute, so the 1 expected
    // after loading shows that loading a preset switches the slot on by itself.
    setPlainValue (p, "fx2Enabled", 0.0f);
    const auto before = snapshotParameters (p);
    // User presets are numbered after the factory presets, so the first one has the index
    // kNumFactoryFxPresets.
    ASSERT_TRUE (FxPresets::loadIntoSlot (p, 1, kNumFactoryFxPresets));
    auto after = snapshotParameters (p);
    EXPECT_EQ (after["fx2Type"], 4.0f);
    EXPECT_NEAR (after["fx2Depth"], 40.0f, 1e-4f);
    EXPECT_EQ (after["fx2Enabled"], 1.0f);
    for (const char* id : { "fx2Type", "fx2Depth", "fx2Enabled" })
        after[id] = before.at (id);
    EXPECT_EQ (after, before);

    // Index and stamp are recorded together. Later the index supplies the name and the stamp tells
    // whether that name still applies.
    EXPECT_EQ (p.lastFxPresetIndex[1], kNumFactoryFxPresets);
    EXPECT_EQ (p.fxPresetStamp[1], p.presetGeneration.load());
    // Any type 4 slot with depth 40 matches, whatever its other values.
    setPlainValue (p, "fx2Tone", 3.0f);
    EXPECT_EQ (p.getFxPresetDisplayName (1), juce::String ("Just Depth"));
}

TEST_F (FxPresetTest, UserFilesAreReadByRootIgnoringCaseAndNeedAnExactTypeAttribute)
{
    // Of all the files written here, two belong in the list: this one, whose root differs in case
    // only, and "a Second". Attribute names are stricter than the root, so a lower-case "type"
    // does not count as the required Type.
    writeFile ("b lower root.vfxpreset", "<velora_fx_preset Type=\"2\" Depth=\"12.5\"/>");
    writeFile ("A no type.vfxpreset", "<VELORA_FX_PRESET type=\"2\" Depth=\"12.5\"/>");
    writeFile ("C foreign.vfxpreset", "<VELORA_REVERB_PARAMETERS Type=\"2\"/>");
    writeFile ("a Second.vfxpreset", "<VELORA_FX_PRESET Type=\"1\" Tone=\"abc\" Mod=\"nan\" Tune=\"inf\" "
                                     "Feedback=\"1e300\" Depth=\"55.5\"/>");
    writeFile ("d doctype.vfxpreset", "<!DOCTYPE VELORA_FX_PRESET SYSTEM \"/etc/passwd\"><VELORA_FX_PRESET Type=\"1\"/>");
    writeFile ("e broken.vfxpreset", "<VELORA_FX_PRESET Type=\"1\"");
    writeFile ("f other.xml", "<VELORA_FX_PRESET Type=\"1\"/>");
    // The filler alone is as long as the size limit, so the whole file is certain to exceed it
    // even though its preset element is valid.
    writeFile ("g huge.vfxpreset", "<VELORA_FX_PRESET Type=\"1\" Depth=\"1\"/><!--"
                                   + juce::String::repeatedString ("x", (int) kMaxFxPresetFileBytes) + "-->");
    // The root and Type are correct here too; the 20000 nested elements are what keeps the file
    // out of the list.
    writeFile ("i deep.vfxpreset", "<VELORA_FX_PRESET Type=\"1\">" + juce::String::repeatedString ("<a>", 20000)
                                   + juce::String::repeatedString ("</a>", 20000) + "</VELORA_FX_PRESET>");
    folder().getChildFile ("h folder.vfxpreset").createDirectory();

    p.refreshUserFxPresetsFromDisk();
    ASSERT_EQ (p.userFxPresets.size(), 2u);
    EXPECT_EQ (p.userFxPresets[0].name, juce::String ("a Second"));
    EXPECT_EQ (p.userFxPresets[1].name, juce::String ("b lower root"));

    // Text that is not a finite number reads as 0, never as NaN (unset) or infinity.
    const auto& v = p.userFxPresets[0].values;
    EXPECT_EQ (v[FxSlotValues::Tone], 0.0f);
    EXPECT_EQ (v[FxSlotValues::Mod], 0.0f);
    EXPECT_EQ (v[FxSlotValues::Tune], 0.0f);
    // 1e300 is a finite double but far beyond the largest float, about 3.4e38, so it would turn
    // into infinity when stored. It reads as 0, and the valid Depth in the same element is still
    // used.
    EXPECT_EQ (v[FxSlotValues::Feedback], 0.0f);
    EXPECT_EQ (v[FxSlotValues::Depth], 55.5f);
    EXPECT_EQ (p.userFxPresets[1].values[FxSlotValues::Depth], 12.5f);
}

TEST_F (FxPresetTest, FilesSavedAsUtf16AreReadLikeUtf8Ones)
{
    const juce::String text = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n"
                              "<VELORA_FX_PRESET version=\"1\" Type=\"7.0\" Depth=\"42.5\" FlangerStyle=\"2.0\"/>\r\n";
    struct Case { const char* name; bool bigEndian; };
    for (const auto& c : { Case { "little endian", false }, Case { "big endian", true } })
    {
        juce::MemoryOutputStream bytes;
        // Writes the byte-order mark FF FE for little endian and FE FF for big endian.
        bytes.writeByte ((char) (c.bigEndian ? 0xfe : 0xff));
        bytes.writeByte ((char) (c.bigEndian ? 0xff : 0xfe));
        for (auto ch : text)
        {
            // One 16-bit unit per character is enough because the text is plain ASCII. For example
            // "<" is 0x3C and becomes 3C 00 in little endian and 00 3C in big endian.
            const auto unit = (juce::uint16) ch;
            bytes.writeByte ((char) (c.bigEndian ? unit >> 8 : unit & 0xff));
            bytes.writeByte ((char) (c.bigEndian ? unit & 0xff : unit >> 8));
        }
        const auto file = folder().getChildFile (juce::String (c.name) + ".vfxpreset");
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getDataSize()));

        // Declared inside the loop, so values read from the first file cannot make the second one
        // pass.
        FxSlotValues v;
        ASSERT_TRUE (FxPresets::readFile (file, v)) << c.name;
        EXPECT_EQ (v[FxSlotValues::Type], 7.0f) << c.name;
        EXPECT_EQ (v[FxSlotValues::Depth], 42.5f) << c.name;
        EXPECT_EQ (v[FxSlotValues::FlangerStyle], 2.0f) << c.name;
    }
    p.refreshUserFxPresetsFromDisk();
    EXPECT_EQ (p.userFxPresets.size(), 2u);
}

// Some text editors save UTF-8 with a byte-order mark in front; preset files with one are read, and FX preset files
// are read alike: listed, and with their values.
TEST_F (FxPresetTest, FilesSavedAsUtf8WithAByteOrderMarkAreListedAndRead)
{
    const juce::String text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                              "<VELORA_FX_PRESET version=\"1\" Type=\"7.0\" Depth=\"42.5\" FlangerStyle=\"2.0\"/>\r\n";
    for (const bool withDeclaration : { true, false })
    {
        // The second round drops everything up to the first line break, which removes the XML
        // declaration. The reader must then recognise the file by its byte-order mark and root
        // alone.
        const auto body = withDeclaration ? text : text.fromFirstOccurrenceOf ("\n", false, false);
        juce::MemoryOutputStream bytes;
        for (const auto b : { 0xef, 0xbb, 0xbf })
            bytes.writeByte ((char) b);
        bytes.writeString (body);   // UTF-8 (the stream adds a final zero byte, which readers stop at)
        const auto file = folder().getChildFile (juce::String (withDeclaration ? "declared" : "bare") + ".vfxpreset");
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getDataSize()));

        FxSlotValues v;
        ASSERT_TRUE (FxPresets::readFile (file, v)) << withDeclaration;
        EXPECT_EQ (v[FxSlotValues::Type], 7.0f);
        EXPECT_EQ (v[FxSlotValues::Depth], 42.5f);
        EXPECT_EQ (v[FxSlotValues::FlangerStyle], 2.0f);
    }
    p.refreshUserFxPresetsFromDisk();
    ASSERT_EQ (p.userFxPresets.size(), 2u);
    // The list is sorted by name and does not follow the order of writing, since "declared" was
    // saved first.
    EXPECT_EQ (p.userFxPresets[0].name, juce::String ("bare"));
    EXPECT_EQ (p.userFxPresets[1].name, juce::String ("declared"));
}

TEST_F (FxPresetTest, FileFormatListsVersionThenSetValuesInKeyOrder)
{
    FxSlotValues v;
    // GateStyle is set first but must come after Type and Depth in the text, which shows that the
    // order comes from the keys and not from the assignments.
    v[FxSlotValues::GateStyle] = 2.0f;
    v[FxSlotValues::Type] = 11.0f;
    v[FxSlotValues::Depth] = 33.3f;
    const auto text = FxPresets::toXml (v)->toString();

    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n")) << text;
    // The nearest float to 33.3 is slightly below it, about 33.299999, so the text starts with
    // 33.29. Reading it back gives the same float, which the last check confirms.
    EXPECT_TRUE (text.contains ("<VELORA_FX_PRESET version=\"1\" Type=\"11.0\" Depth=\"33.29")) << text;
    EXPECT_GT (text.indexOf ("GateStyle"), text.indexOf ("Depth"));
    // An unset key is left out instead of being written as 0; otherwise loading the file would
    // overwrite parameters the preset does not cover.
    EXPECT_FALSE (text.contains ("Enabled"));

    FxSlotValues back;
    ASSERT_TRUE (FxPresets::parseText (text, back));
    for (int k = 0; k < kNumFxSlotKeys; ++k)
        EXPECT_EQ (back.isSet (k), v.isSet (k)) << kFxSlotKeyNames[k];
    EXPECT_EQ (back[FxSlotValues::Depth], 33.3f);
}

TEST_F (FxPresetTest, SaveSuggestsNameTitleAndFolder)
{
    // Nothing has been loaded into this slot, so there is no name to offer and the suggestion
    // falls back to "My FX".
    EXPECT_EQ (p.getFxPresetDisplayName (1), juce::String ("Custom"));
    EXPECT_EQ (FxPresets::suggestedSaveName (p, 1), juce::String ("My FX"));
    EXPECT_EQ (FxPresets::suggestedSaveFile (p, 1), folder().getChildFile ("My FX.vfxpreset"));
    EXPECT_EQ (FxPresets::saveDialogTitle (1), juce::String ("Save FX 2 as an FX preset"));
    EXPECT_EQ (FxPresets::saveDialogTitle (0), juce::String ("Save FX 1 as an FX preset"));

    ASSERT_TRUE (FxPresets::loadIntoSlot (p, 0, 20));   // "Talking Filter"
    EXPECT_EQ (FxPresets::suggestedSaveFile (p, 0), folder().getChildFile ("Talking Filter.vfxpreset"));
}

TEST_F (FxPresetTest, SavedPresetIsListedAndShownAsTheSlotsPreset)
{
    setPlainValue (p, "fxType", 3.0f);
    setPlainValue (p, "fxDepth", 12.3f);
    // The chosen extension is replaced by ".vfxpreset", so the file ends up beside the chosen one
    // and the chosen one is never created.
    const auto chosen = folder().getChildFile ("Pumper.xml");

    const auto result = FxPresets::saveSlotAs (p, 0, chosen);
    ASSERT_EQ (result.outcome, FxPresets::SaveOutcome::saved);
    EXPECT_EQ (result.file, folder().getChildFile ("Pumper.vfxpreset"));
    EXPECT_FALSE (chosen.exists());
    ASSERT_TRUE (result.file.existsAsFile());

    // Saving also refreshes the list and records the new file as the slot's preset, as loading
    // would. That is why the name shows at once and a later edit of 0.1 adds the star.
    ASSERT_EQ (p.userFxPresets.size(), 1u);
    EXPECT_EQ (p.lastFxPresetIndex[0], kNumFactoryFxPresets);
    EXPECT_EQ (p.fxPresetStamp[0], p.presetGeneration.load());
    EXPECT_EQ (p.getFxPresetDisplayName (0), juce::String ("Pumper"));

    setPlainValue (p, "fxDepth", 12.4f);
    EXPECT_EQ (p.getFxPresetDisplayName (0), juce::String ("Pumper *"));
}

TEST_F (FxPresetTest, SavingUnderAnotherExtensionNeverSilentlyReplacesAnExistingPreset)
{
    const auto existing = writeFile ("Keep Me.vfxpreset", "<VELORA_FX_PRESET Type=\"1\" Depth=\"9\"/>");
    const auto original = existing.loadFileAsString();
    const auto chosen = folder().getChildFile ("Keep Me.txt");

    // The chosen name ends in ".txt", but the file to be written is the existing ".vfxpreset". The
    // call returns that target and writes nothing until it is repeated with the last argument set
    // to true.
    const auto asked = FxPresets::saveSlotAs (p, 0, chosen);
    EXPECT_EQ (asked.outcome, FxPresets::SaveOutcome::needsReplaceConfirmation);
    EXPECT_EQ (asked.file, existing);
    EXPECT_EQ (existing.loadFileAsString(), original);
    // A refused save must not change the slot's remembered preset either; -1 is the state of a
    // slot without one.
    EXPECT_EQ (p.lastFxPresetIndex[0], -1);

    const auto confirmed = FxPresets::saveSlotAs (p, 0, chosen, true);
    EXPECT_EQ (confirmed.outcome, FxPresets::SaveOutcome::saved);
    EXPECT_NE (existing.loadFileAsString(), original);

    // Choosing the ".vfxpreset" file itself was confirmed by the chooser's own warning.
    const auto direct = FxPresets::saveSlotAs (p, 1, existing);
    EXPECT_EQ (direct.outcome, FxPresets::SaveOutcome::saved);
}

TEST_F (FxPresetTest, CopyTakesEveryValueIncludingTheSwitch)
{
    ASSERT_TRUE (FxPresets::loadIntoSlot (p, 0, 11));
    setPlainValue (p, "fx2Enabled", 0.0f);
    setPlainValue (p, "fx2Type", 2.0f);

    // The number names the source slot, and the other slot is the target.
    FxPresets::copySlot (p, 1);   // FX 2 (off) onto FX 1
    EXPECT_EQ (value ("fxEnabled"), 0.0f);
    EXPECT_EQ (value ("fxType"), 2.0f);
    // The remembered preset is copied along with the values. FX 2 has none, so its -1 replaces the
    // 11 of FX 1 and the old name cannot reappear with a star.
    EXPECT_EQ (p.lastFxPresetIndex[0], -1);

    ASSERT_TRUE (FxPresets::loadIntoSlot (p, 0, 11));
    FxPresets::copySlot (p, 0);
    EXPECT_EQ (p.getFxPresetDisplayName (1), juce::String ("Endless Phaser"));
    EXPECT_EQ (p.lastFxPresetIndex[1], 11);
}

TEST_F (FxPresetTest, SwapKeepsEachNameWithItsValues)
{
    ASSERT_TRUE (FxPresets::loadIntoSlot (p, 0, 8));
    ASSERT_TRUE (FxPresets::loadIntoSlot (p, 1, 33));
    // The edit makes FX 1 differ from its preset before the swap, so its star can be followed to
    // the other slot.
    setPlainValue (p, "fxMod", value ("fxMod") + 1.0f);   // FX 1 now "Endless Jet *"

    FxPresets::swapSlots (p);
    EXPECT_EQ (p.getFxPresetDisplayName (0), juce::String ("Ghost Choir"));
    EXPECT_EQ (p.getFxPresetDisplayName (1), juce::String ("Endless Jet *"));
    // The remembered indexes must change places with the values. If they stayed behind, each slot
    // would show the other preset's name with a star.
    EXPECT_EQ (p.lastFxPresetIndex[0], 33);
    EXPECT_EQ (p.lastFxPresetIndex[1], 8);
}

TEST_F (FxPresetTest, BadPresetIndexLoadsNothing)
{
    const auto before = snapshotParameters (p);
    EXPECT_FALSE (FxPresets::loadIntoSlot (p, 0, -1));
    // Without user presets this index is the first one past the end. Together with -1 it covers
    // both borders of the valid range.
    EXPECT_FALSE (FxPresets::loadIntoSlot (p, 0, kNumFactoryFxPresets));   // no user presets
    EXPECT_EQ (snapshotParameters (p), before);

    // Neither the factory bank nor the empty user list reaches index 60. The stamp is made current
    // and sync is switched off so that no factory preset matches, which leaves the bad index as
    // the reason for showing "Custom".
    p.lastFxPresetIndex[0] = 60;   // stale index
    p.fxPresetStamp[0] = p.presetGeneration.load();
    setPlainValue (p, "fxLfoSync", 0.0f);
    EXPECT_EQ (p.getFxPresetDisplayName (0), juce::String ("Custom"));
}
