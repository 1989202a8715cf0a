// The editor's menus, item by item (texts, ids, ticks, enabled states), and what each result does.
#include "tests/support/EditorFixture.h"

#include "presets/Dice.h"
#include "presets/FactoryPresets.h"
#include "presets/FxPresets.h"
#include "presets/Platform.h"
#include "presets/PresetLibrary.h"
#include "tests/ui/editor/DisplayTestSupport.h"

using editor_test::EditorFixture;
using P = VeloraReverbAudioProcessor;

namespace
{
// One line per menu entry, so a whole menu reads as a list of texts:
// "7 Name [tick] [off] = shortcut", "---", "## Header", "> Submenu title" with its items indented by two blanks.
void describe (const juce::PopupMenu& menu, juce::StringArray& out, const juce::String& indent = {})
{
    // The iterator is told not to enter submenus. The recursion below does that instead, which is
    // how the nesting depth reaches the indent.
    for (juce::PopupMenu::MenuItemIterator it (menu, false); it.next();)
    {
        const auto& item = it.getItem();
        // The order of these tests decides the form of the line: separator, header, submenu, then
        // ordinary item. Only an ordinary item gets its id, tick and enabled state written, so a
        // submenu's own id or tick would not appear in the text.
        if (item.isSeparator)
            out.add (indent + "---");
        else if (item.isSectionHeader)
            out.add (indent + "## " + item.text);
        else if (item.subMenu != nullptr)
        {
            out.add (indent + "> " + item.text);
            // The title is written before its items, so a submenu's first item is the line right
            // after its title. The preset menu test relies on this when it reads the entry after a
            // category.
            describe (*item.subMenu, out, indent + "  ");
        }
        else
        {
            // The parts have a fixed order: id, text, tick, off, shortcut. A disabled entry with
            // id 9000 becomes "9000 text [off]", and expected strings in the tests must follow the
            // same order.
            juce::String line = indent + juce::String (item.itemID) + " " + item.text;
            if (item.isTicked)
                line << " [tick]";
            if (! item.isEnabled)
                line << " [off]";
            if (item.shortcutKeyDescription.isNotEmpty())
                line << " = " << item.shortcutKeyDescription;
            out.add (line);
        }
    }
}

juce::StringArray lines (const juce::PopupMenu& menu)
{
    juce::StringArray out;
    describe (menu, out);
    return out;
}

juce::StringArray topLevel (const juce::PopupMenu& menu)
{
    juce::StringArray out;
    // The indent tells the levels apart: lines from a submenu begin with two blanks, while
    // top-level ones begin with an id, "---", "##" or ">".
    for (const auto& l : lines (menu))
        if (! l.startsWith (" "))
            out.add (l);
    return out;
}

juce::StringArray ticked (const juce::PopupMenu& menu)
{
    juce::StringArray out;
    // Searches submenus too and trims the indent, so callers can compare "81 Name [tick]" without
    // knowing how deep the item sits. The match is on the text "[tick]" that describe() appends.
    for (const auto& l : lines (menu))
        if (l.contains ("[tick]"))
            out.add (l.trim());
    return out;
}

// Stands in for the real opener: it keeps each address it is given and reports success, so a test
// can check what would have been opened without a window appearing.
struct RecordingBrowser : BrowserOpener
{
    bool open (const juce::String& address) override
    {
        opened.add (address);
        return true;
    }
    juce::StringArray opened;
};
} // namespace

// Most tests open no menu window. They call a build method and compare its text, then pass an item
// id to the matching result handler as if the user had picked it, and check the processor and
// editor afterwards. Only the last two tests show real pop-ups.
class MenusTest : public EditorFixture
{
protected:
    void SetUp() override
    {
        // Both folders are emptied before the base SetUp, so that nothing it sets up can pick up
        // files left by an earlier test. The tests expect exact counts such as "User Presets (0)".
        // Subfolders are not touched.
        userFolder = VeloraConstants::getUserPresetsFolder();
        for (const auto& f : userFolder.findChildFiles (juce::File::findFiles, false, "*"))
            f.deleteFile();
        for (const auto& f : P::getFxPresetsFolder().findChildFiles (juce::File::findFiles, false, "*"))
            f.deleteFile();
        EditorFixture::SetUp();
        // The opener is handed over as a plain pointer to a member of this fixture, so TearDown
        // has to reset it before the fixture is destroyed.
        setBrowserOpenerForTesting (&browser);
    }
    void TearDown() override
    {
        setBrowserOpenerForTesting (nullptr);
        EditorFixture::TearDown();
        for (const auto& f : userFolder.findChildFiles (juce::File::findFiles, false, "*"))
            f.deleteFile();
    }

    // Saves the processor's present parameters under the given name and leaves the processor's own
    // list alone; the tests expect the next buildPresetMenu() to show the file. A failed ASSERT
    // here ends this helper, not the test that called it.
    void writeUserPreset (const juce::String& name)
    {
        ASSERT_TRUE (PresetLibrary::writePresetFile (processor->parameterTree.copyState(),
                                                     userFolder.getChildFile (name + ".vprpreset")));
    }

    juce::File userFolder;
    RecordingBrowser browser;
};

//======================================================================================================================
TEST_F (MenusTest, PresetMenuListsDefaultUserPresetsElevenCategoriesAndTheDnaVault)
{
    const auto top = topLevel (editor->buildPresetMenu());
    const juce::StringArray expected {
        "1 Default: Velora Hall [tick]",
        "---",
        "> User Presets (0)",
        "---",
        "> Vocals (11)", "> Drums & Percussion (11)", "> Guitars & Bass (11)", "> Keys & Synths (11)",
        "> Orchestral & Strings (11)", "> Mixing & Production (11)",
        "---",
        "> Rooms & Ambience (11)", "> Halls & Churches (11)", "> Plates & Springs (11)",
        "---",
        "> Cinematic & Ambient (11)", "> Creative FX (11)",
        "---",
        "## Quarn PRESET VAULT (DNA)",
        "9001 Copy Preset DNA to Clipboard",
        "9002 Paste Preset DNA from Clipboard",
        "9003 Share Preset Online (+1 Raffle Ticket)...",
    };
    // The category names come from the bank, so compare them through it.
    juce::StringArray expectedWithBankNames;
    // Counts category lines only; the "> User Presets" line must not advance it. "> Rooms &
    // Ambience" is the seventh category line, so it takes the bank's name 6, and "> Halls &
    // Churches" takes name 7.
    int cat = 0;
    for (auto l : expected)
    {
        if (l.startsWith ("> ") && ! l.startsWith ("> User"))
            l = "> " + juce::String::fromUTF8 (kPresetCategoryNames[cat++]) + " (11)";
        expectedWithBankNames.add (l);
    }
    EXPECT_EQ (top.joinIntoString ("\n"), expectedWithBankNames.joinIntoString ("\n"));
    // Since the expected names were just replaced by the bank's own, this literal ties at least
    // one position to a known name.
    EXPECT_EQ (juce::String::fromUTF8 (kPresetCategoryNames[7]), "Halls & Churches");

    // Every factory row 1..121 is listed once, under its category, with id row + 1, in bank order.
    const auto all = lines (editor->buildPresetMenu());
    int lastRowInCategory[kNumPresetCategories];
    std::fill (std::begin (lastRowInCategory), std::end (lastRowInCategory), 0);
    for (int row = 1; row < kNumFactoryPrograms; ++row)
    {
        // An item id is the row plus one, because a JUCE pop-up menu returns 0 when it is
        // dismissed. Row 80 therefore has id 81.
        const auto text = juce::String (row + 1) + " " + juce::String::fromUTF8 (kFactoryPresets[row].name);
        int found = 0;
        for (const auto& l : all)
            if (l.trim() == text)
                ++found;
        // Counting the matches, not just looking for one, makes a preset listed under two
        // categories fail as well.
        EXPECT_EQ (found, 1) << text;
    }
    const int index = all.indexOf ("> Halls & Churches (11)");
    // indexOf gives -1 for a missing title, and the next check would then read the menu's first
    // entry and fail misleadingly.
    ASSERT_GE (index, 0);
    // Seven categories of 11 come before this one and fill rows 1 to 77, as row 0 is the default.
    // Its first row is therefore 78, shown with id 79.
    EXPECT_EQ (all[index + 1].trim(), "79 " + juce::String::fromUTF8 (kFactoryPresets[78].name));
}

TEST_F (MenusTest, PresetMenuTicksTheLoadedFactoryProgramOnly)
{
    processor->setCurrentProgram (80);
    // Comparing the whole joined list proves that there is one tick and no second one elsewhere.
    EXPECT_EQ (ticked (editor->buildPresetMenu()).joinIntoString ("|"),
               "81 " + juce::String::fromUTF8 (kFactoryPresets[80].name) + " [tick]");
    processor->setCurrentProgram (0);
    EXPECT_EQ (ticked (editor->buildPresetMenu()).joinIntoString ("|"), "1 Default: Velora Hall [tick]");

    // A dice roll, an undo of it and a pasted preset DNA leave another sound than the program's: nothing is ticked.
    editor->handleDiceClick (6);
    EXPECT_TRUE (ticked (editor->buildPresetMenu()).isEmpty());
    editor->handleDiceMenuResult (6, 1);
    // Result 1 is the undo item. The "Undo: " prefix means the name no longer equals the program's
    // name, and the menu shows no tick.
    EXPECT_TRUE (processor->currentPresetName.get().startsWith ("Undo: "));
    EXPECT_TRUE (ticked (editor->buildPresetMenu()).isEmpty());
    // Goes back to the state that showed a tick above. Only the name changes after this, so the
    // missing tick shows that the program number alone does not decide it.
    processor->setCurrentProgram (0);
    processor->currentPresetName = juce::String ("DNA: Someone's Hall");   // what a pasted DNA leaves
    EXPECT_TRUE (ticked (editor->buildPresetMenu()).isEmpty());

    // A user program shows no tick at all.
    writeUserPreset ("Mine");
    // The menu has to be built before result 1000 means anything: ids from 1000 up stand for the
    // files listed when the menu was built.
    editor->buildPresetMenu();
    editor->handlePresetMenuResult (1000);
    // Factory programs take 0 to 121, so the first user preset is program 122.
    EXPECT_EQ (processor->getCurrentProgram(), 122);
    EXPECT_TRUE (ticked (editor->buildPresetMenu()).isEmpty());
}

TEST_F (MenusTest, PresetMenuResultSelectsProgramsAndIgnoresDismissalsAndPlaceholders)
{
    editor->buildPresetMenu();
    editor->handlePresetMenuResult (81);
    EXPECT_EQ (processor->getCurrentProgram(), 80);
    EXPECT_EQ (editor->presetNameButton.getButtonText(), processor->currentPresetName.get());
    EXPECT_EQ (processor->currentPresetName.get(), juce::String::fromUTF8 (kFactoryPresets[80].name));

    // An unchanged program number does not prove that nothing was loaded, as the same program
    // could have been loaded again. The generation counter is compared for that reason.
    const auto generation = processor->presetGeneration.load();
    // These ids are 0 for a dismissed menu, the placeholder 9000, 1000 as the first user id while
    // the folder is empty, 123 just past the last factory id 122, 999 just below the user range,
    // and 5000, which this menu does not offer.
    for (int r : { 0, 9000, 1000, 123, 999, 5000 })
        editor->handlePresetMenuResult (r);
    EXPECT_EQ (processor->getCurrentProgram(), 80);
    EXPECT_EQ (processor->presetGeneration.load(), generation);
}

TEST_F (MenusTest, UserPresetItemsKeepTheFileTheyShowedWhenTheListChangesUnderAnOpenMenu)
{
    writeUserPreset ("Alpha");
    writeUserPreset ("Bravo");
    writeUserPreset ("Charlie");
    const auto all = lines (editor->buildPresetMenu());
    EXPECT_NE (all.indexOf ("> User Presets (3)"), -1);
    // User items are numbered from 1000 in list order: Alpha 1000, Bravo 1001, Charlie 1002.
    EXPECT_NE (all.indexOf ("  1001 Bravo"), -1);

    // While the menu is open, "Alpha" is deleted: "Bravo" is now first in the list.
    userFolder.getChildFile ("Alpha.vprpreset").deleteFile();
    // The processor's list is now Bravo, Charlie, while the menu's ids still date from before.
    // Looking up 1001 by position would take the second entry and load Charlie.
    processor->refreshUserPresetsFromDisk();

    editor->handlePresetMenuResult (1001);   // the item that read "Bravo"
    EXPECT_EQ (processor->currentPresetName.get(), "User: Bravo");
    // The program number follows the refreshed list, where Bravo is first: 122, although its item
    // id was 1001.
    EXPECT_EQ (processor->getCurrentProgram(), 122);

    editor->handlePresetMenuResult (1000);   // "Alpha" is gone: nothing happens
    EXPECT_EQ (processor->currentPresetName.get(), "User: Bravo");
}

//======================================================================================================================
TEST_F (MenusTest, FxPresetMenuOffersCategoriesUserPresetsAndSlotActionsForTheSlotItWasOpenedFor)
{
    // Slots are counted from 0 in code and from 1 in texts, so slot 1 reads "FX 2".
    const auto top = topLevel (editor->buildFxPresetMenu (1));
    juce::StringArray expected { "## FX PRESETS: LOAD INTO FX 2" };
    int counts[kNumFxPresetCategories] = {};
    // The expected counts are tallied from the bank itself. Clamping the category puts a value
    // outside the range into the first or last category and keeps the index inside the array.
    for (int i = 0; i < kNumFactoryFxPresets; ++i)
        ++counts[juce::jlimit (0, kNumFxPresetCategories - 1, FxPresets::factoryCategory (i))];
    for (int c = 0; c < kNumFxPresetCategories; ++c)
        expected.add ("> " + juce::String (kFxPresetCategoryNames[c]) + " (" + juce::String (counts[c]) + ")");
    // The action ids 5000 to 5003 are the same for both slots; only the texts name the slot. The
    // result handler therefore needs the slot as a separate argument.
    expected.addArray (juce::StringArray { "---", "> Your FX Presets (0)", "---", "5000 Save FX 2 as an FX preset...",
                                           "5001 Open the FX Presets folder", "---", "5002 Copy FX 2 to FX 1",
                                           "5003 Swap FX 1 and FX 2" });
    EXPECT_EQ (top.joinIntoString ("\n"), expected.joinIntoString ("\n"));

    const auto all = lines (editor->buildFxPresetMenu (0));
    EXPECT_EQ (all[0], "## FX PRESETS: LOAD INTO FX 1");
    EXPECT_NE (all.indexOf ("5002 Copy FX 1 to FX 2"), -1);
    // With no files in the folder the submenu holds one disabled line, whose id 9000 lies outside
    // the ids used for presets and actions.
    EXPECT_NE (all.indexOf ("  9000 (none yet: set up an FX and click Save) [off]"), -1);
    for (int i = 0; i < kNumFactoryFxPresets; ++i)
    {
        juce::String line = "  " + juce::String (i + 1) + " " + FxPresets::factoryName (i);
        bool found = false;
        // The start and the end are compared separately because a "[tick]" may stand between the
        // name and the description, which the menu carries in its shortcut column. The blank after
        // the id keeps "1 " from matching item 10.
        for (const auto& l : all)
            found = found || (l.startsWith (line) && l.endsWith (" = " + FxPresets::factoryDescription (i)));
        EXPECT_TRUE (found) << line;
    }
}

TEST_F (MenusTest, FxPresetResultLoadsIntoTheCapturedSlotAndAlwaysSwitchesItOn)
{
    // Switched off first, so that the 1 expected below can only come from loading the preset.
    set ("fx2Enabled", 0.0f);
    editor->activeFxSlot = 0;             // the user switched tabs after opening the menu for FX 2
    editor->handleFxPresetMenuResult (1, 3);
    // Id 3 is factory preset index 2. The index is remembered per slot, and -1, as slot 0 still
    // shows below, means none was loaded there.
    EXPECT_EQ (processor->lastFxPresetIndex[1], 2);
    // The remembered index is stamped with the preset generation in which it was loaded.
    EXPECT_EQ (processor->fxPresetStamp[1], processor->presetGeneration.load());
    EXPECT_FLOAT_EQ (raw ("fx2Enabled"), 1.0f);
    EXPECT_EQ (processor->findFxPresetMatch (1), 2);
    EXPECT_EQ (processor->lastFxPresetIndex[0], -1);

    ASSERT_EQ (ticked (editor->buildFxPresetMenu (1)).size(), 1);
    EXPECT_TRUE (ticked (editor->buildFxPresetMenu (1))[0].startsWith ("3 " + FxPresets::factoryName (2)));
}

TEST_F (MenusTest, UserFxPresetItemsKeepTheFileTheyShowedWhenTheListChanges)
{
    const auto folder = P::getFxPresetsFolder();
    // Each file gets its own type value, 8 or 9, so the type found after loading tells which file
    // was read.
    set ("fxType", 8.0f);
    ASSERT_EQ (FxPresets::saveSlotAs (*processor, 0, folder.getChildFile ("A Chorus.vfxpreset")).outcome, FxPresets::SaveOutcome::saved);
    set ("fxType", 9.0f);
    ASSERT_EQ (FxPresets::saveSlotAs (*processor, 0, folder.getChildFile ("B Phaser.vfxpreset")).outcome, FxPresets::SaveOutcome::saved);

    // The files were saved from slot 0 but are offered and loaded for slot 1, so a user FX preset
    // is not bound to the slot it came from.
    const auto all = lines (editor->buildFxPresetMenu (1));
    EXPECT_NE (all.indexOf ("> Your FX Presets (2)"), -1);
    EXPECT_NE (all.indexOf ("  1001 B Phaser"), -1);

    folder.getChildFile ("A Chorus.vfxpreset").deleteFile();
    processor->refreshUserFxPresetsFromDisk();
    editor->handleFxPresetMenuResult (1, 1001);   // the item that read "B Phaser"
    EXPECT_FLOAT_EQ (raw ("fx2Type"), 9.0f);
    // User FX presets are numbered after the factory ones. B Phaser is first in the refreshed
    // list, hence plus 0, although its item was the second one.
    EXPECT_EQ (processor->lastFxPresetIndex[1], kNumFactoryFxPresets + 0);

    // 3 differs from both saved types, so loading either file would show.
    set ("fx2Type", 3.0f);
    editor->handleFxPresetMenuResult (1, 1000);   // "A Chorus" is gone: nothing is loaded
    EXPECT_FLOAT_EQ (raw ("fx2Type"), 3.0f);
}

TEST_F (MenusTest, FxCopySwapAndFolderItems)
{
    // Copy FX 2 to FX 1 with FX 2 off switches FX 1 off too.
    set ("fxEnabled", 1.0f);
    set ("fx2Enabled", 0.0f);
    set ("fx2Type", 7.0f);
    // The slot the menu was opened for is the source and the other one the target: opened for slot
    // 1, item 5002 writes FX 2's values over FX 1. Unlike loading a preset, copying takes the
    // on/off state along.
    editor->handleFxPresetMenuResult (1, 5002);
    EXPECT_FLOAT_EQ (raw ("fxEnabled"), 0.0f);
    EXPECT_FLOAT_EQ (raw ("fxType"), 7.0f);

    // Swapping keeps each preset's name with its values.
    editor->handleFxPresetMenuResult (0, 1);
    // Ids 1 and 10 load factory indices 0 and 9, two different presets, so that the swap can be
    // seen in the names and in the remembered indices.
    editor->handleFxPresetMenuResult (1, 10);
    // Both names must be read before the swap, as they are what the exchanged slots are compared
    // with.
    const auto name0 = processor->getFxPresetDisplayName (0), name1 = processor->getFxPresetDisplayName (1);
    editor->handleFxPresetMenuResult (0, 5003);
    EXPECT_EQ (processor->getFxPresetDisplayName (0), name1);
    EXPECT_EQ (processor->getFxPresetDisplayName (1), name0);
    EXPECT_EQ (processor->lastFxPresetIndex[0], 9);
    EXPECT_EQ (processor->lastFxPresetIndex[1], 0);

    // The folder item goes through the installed opener, so the recorder receives the folder's
    // path and no file manager starts.
    editor->handleFxPresetMenuResult (0, 5001);
    ASSERT_EQ (browser.opened.size(), 1);
    EXPECT_EQ (browser.opened[0], P::getFxPresetsFolder().getFullPathName());
}

TEST_F (MenusTest, FxPresetResultDoesNothingOnceTheEditorIsClosed)
{
    const float typeBefore = raw ("fxType");
    // The wrapper is made while the editor exists and called after it has closed, as happens when
    // a menu outlives its window. It has to drop the result without running the lambda, which
    // would need a live editor.
    auto handler = editor->makeSafeResultHandler ([] (VeloraReverbAudioProcessorEditor& e, int r) { e.handleFxPresetMenuResult (0, r); });
    closeEditor();
    handler (12);
    EXPECT_FLOAT_EQ (raw ("fxType"), typeBefore);
    EXPECT_EQ (processor->lastFxPresetIndex[0], -1);
}

//======================================================================================================================
TEST_F (MenusTest, DiceMenuOffersUndoRollPadlocksAndUnlock)
{
    // Gain and decay are both locked, yet the menu counts one, because the gain padlock is left
    // out of the number.
    processor->padlockFlags[P::LockGain] = true;
    processor->padlockFlags[P::LockDecay] = true;
    EXPECT_EQ (lines (editor->buildDiceMenu (20)).joinIntoString ("\n"),
               "## Quarn DICE RANDOMIZER (D20)\n"
               "1 Undo Last Roll (No Previous Roll Yet) [off]\n---\n"
               "2 Roll D20 Now\n---\n"
               "3 Show Parameter Padlocks\n"
               "4 Unlock All Parameters (1 Locked)");

    // Unlocking clears the gain padlock too, though it is not counted.
    editor->handleDiceMenuResult (20, 4);
    for (auto& f : processor->padlockFlags)
        EXPECT_FALSE (f.load());
    // The padlock buttons in the window must follow the processor's flags when these are cleared
    // from a menu.
    EXPECT_FALSE (editor->padlocks[P::LockDecay]->getToggleState());
    EXPECT_TRUE (lines (editor->buildDiceMenu (20)).contains ("4 Unlock All Parameters (0 Locked) [off]"));

    // The first argument is the die and the second the item. Padlock visibility is shared by the
    // dice, so toggling it from the D4 menu changes the text of item 3 for any die.
    editor->handleDiceMenuResult (4, 3);
    EXPECT_TRUE (editor->padlocksShown);
    EXPECT_TRUE (lines (editor->buildDiceMenu (4)).contains ("3 Hide Parameter Padlocks"));
}

TEST_F (MenusTest, UndoTwiceReturnsToTheRolledSoundWithASinglePrefix)
{
    processor->currentPresetName = juce::String ("Before");
    editor->handleDiceMenuResult (6, 2);   // roll
    // A roll is random, so its name and decay are kept here to compare with later.
    const auto rolledName = processor->currentPresetName.get();
    const float rolledDecay = raw ("decay");
    EXPECT_TRUE (lines (editor->buildDiceMenu (6)).contains ("1 Undo Last Roll (Before)"));

    // Undo exchanges the current sound with the remembered one, so repeating it goes back and
    // forth: the rolled name, then "Undo: Before", then "Undo: " plus the rolled name, then "Undo:
    // Before" again. The old prefix must be dropped each time or it would pile up.
    editor->handleDiceMenuResult (6, 1);
    EXPECT_EQ (processor->currentPresetName.get(), "Undo: Before");
    EXPECT_EQ (editor->presetNameButton.getButtonText(), "Undo: Before");
    editor->handleDiceMenuResult (6, 1);
    EXPECT_EQ (processor->currentPresetName.get(), "Undo: " + rolledName);
    EXPECT_FLOAT_EQ (raw ("decay"), rolledDecay);
    editor->handleDiceMenuResult (6, 1);
    EXPECT_EQ (processor->currentPresetName.get(), "Undo: Before");   // never "Undo: Undo: "
}

TEST_F (MenusTest, MemorySlotMenusFollowTheSlotsState)
{
    EXPECT_EQ (lines (editor->buildMemorySlotMenu (1)).joinIntoString ("\n"),
               "## ROLL MEMORY SLOT II\n2 Store Current Sound in Slot II");
    // Valid slots are 0 to 2; an index on either side gives an empty menu.
    EXPECT_EQ (editor->buildMemorySlotMenu (3).getNumItems(), 0);
    EXPECT_EQ (editor->buildMemorySlotMenu (-1).getNumItems(), 0);

    editor->handleMemorySlotMenuResult (1, 2);
    ASSERT_TRUE (processor->memorySlotUsed[1]);
    EXPECT_EQ (lines (editor->buildMemorySlotMenu (1)).joinIntoString ("\n"),
               "## ROLL MEMORY SLOT II\n1 Recall " + processor->memorySlotLabel[1]
                   + "\n2 Overwrite Slot II with Current Sound\n---\n3 Clear Slot II\n---\n"
                     "4 Clear All 3 Memory Slots (I, II, III)");
    // Slot III is still empty, so it offers no recall and no clearing of its own. The item that
    // clears all three appears because slot II is in use.
    EXPECT_EQ (lines (editor->buildMemorySlotMenu (2)).joinIntoString ("\n"),
               "## ROLL MEMORY SLOT III\n2 Store Current Sound in Slot III\n---\n4 Clear All 3 Memory Slots (I, II, III)");

    // Clearing another slot keeps the active mark; clearing the active slot removes it.
    editor->handleMemorySlotAction (0, false);   // empty: stores
    editor->handleMemorySlotAction (1, false);   // used: recalls, becomes active
    EXPECT_EQ (processor->activeMemorySlot, 1);
    // Result 3 clears the slot given as the first argument, here slot 0, while slot 1 is the
    // active one.
    editor->handleMemorySlotMenuResult (0, 3);
    EXPECT_EQ (processor->activeMemorySlot, 1);
    EXPECT_FALSE (processor->memorySlotUsed[0]);
    editor->handleMemorySlotMenuResult (1, 3);
    EXPECT_EQ (processor->activeMemorySlot, -1);

    // Slot III is filled first so that clearing all has something to remove; the other two were
    // emptied above.
    editor->handleMemorySlotMenuResult (2, 2);
    editor->handleMemorySlotMenuResult (2, 4);
    EXPECT_FALSE (processor->memorySlotUsed[0] || processor->memorySlotUsed[1] || processor->memorySlotUsed[2]);
}

TEST_F (MenusTest, PadlockMenuTogglesVisibilityAndUnlocks)
{
    EXPECT_EQ (lines (editor->buildPadlockMenu()).joinIntoString ("\n"),
               "## DICE PARAMETER PADLOCKS\n1 Show All Padlocks\n---\n2 Unlock All Parameters (0 Locked) [off]");
    editor->handlePadlockMenuResult (1);
    // The flag is set on the processor directly, and the next menu built must already count it.
    processor->padlockFlags[P::LockFx2] = true;
    EXPECT_EQ (lines (editor->buildPadlockMenu()).joinIntoString ("\n"),
               "## DICE PARAMETER PADLOCKS\n1 Hide Padlocks (Keep Active Locks)\n---\n2 Unlock All Parameters (1 Locked)");
    editor->handlePadlockMenuResult (2);
    EXPECT_FALSE (processor->padlockFlags[P::LockFx2].load());
    // A dismissed menu gives 0, and the padlocks stay shown as item 1 left them.
    editor->handlePadlockMenuResult (0);
    EXPECT_TRUE (editor->padlocksShown);
}

TEST_F (MenusTest, PresetMenuOpensOnScreenAndAnswersThroughItsHandler)
{
    if (! display_test::haveDisplay())
        GTEST_SKIP() << "needs a display for a real pop-up menu";
    display_test::tolerateMissingWindowManager();

    processor->setCurrentProgram (80);
    auto menu = editor->buildPresetMenu();
    menu.setLookAndFeel (&editor->lookAndFeel);
    // Starts at -1 because 0 is a real answer; the check at the end can then tell a dismissed menu
    // from a handler that was never called.
    int answered = -1;
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea ({ 100, 100, 200, 24 }),
                        editor->makeSafeResultHandler ([&answered] (VeloraReverbAudioProcessorEditor&, int r) { answered = r; }));
    // The menu window appears asynchronously; give a busy machine up to three seconds.
    juce::Component* menuWindow = nullptr;
    for (int attempt = 0; attempt < 60 && menuWindow == nullptr; ++attempt)
    {
        pump (50);
        // The menu is looked for among the desktop's top-level components as a visible one taller
        // than 200 pixels, which this long menu exceeds.
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (auto* c = juce::Desktop::getInstance().getComponent (i); c != nullptr && c->isShowing() && c->getHeight() > 200)
                menuWindow = c;
    }
    ASSERT_NE (menuWindow, nullptr);
    // The picture has to be taken before the menu is dismissed, as its window goes away then.
    display_test::saveShot (menuWindow->createComponentSnapshot (menuWindow->getLocalBounds()), "preset-menu.png");

    juce::PopupMenu::dismissAllActiveMenus();
    // The result arrives through the message loop after the dismissal, so the loop must run before
    // the answer is checked.
    pump (100);
    EXPECT_EQ (answered, 0);   // dismissed: the handler sees 0 and nothing changes
    EXPECT_EQ (processor->getCurrentProgram(), 80);
}

// Every menu the editor shows, from the header, the dice, the padlocks and the FX controls alike, opens in the
// editor's look (none in the framework's grey one).
TEST_F (MenusTest, EveryMenuOpensInTheEditorsLook)
{
    if (! display_test::haveDisplay())
        GTEST_SKIP() << "needs a display for real pop-up menus";
    display_test::tolerateMissingWindowManager();

    editor->setTopLeftPosition (20, 20);
    editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    editor->setVisible (true);
    editor->toFront (true);     // menus close at once while no window of the process has the focus
    pump (200);

    auto& e = *editor;
    struct MenuCase { const char* name; std::function<void()> open; };
    // Each entry opens its menu through the editor's own show method or control, not through a
    // build method, since the look is applied on the way to showing it.
    const MenuCase menus[] = {
        { "preset", [&e] { e.showPresetMenu(); } },
        { "dice", [&e] { e.showDiceContextMenu (6, e.dice[1].get()); } },
        { "memory slot", [&e] { e.showDiceMemorySlotMenu (1); } },
        { "padlock", [&e] { e.showPadlockContextMenu (&e.padlockBadge); } },
        { "FX preset", [&e] { e.showFxPresetMenu(); } },
        { "FX type", [&e] { e.fxTypeSelectors[0].clicked(); } },
        { "wave", [&e] { e.waveButtons[0].showWaveMenu (&e.lfoScope); } },
        { "style", [this, &e] { set ("fxType", 8.0f); e.fxStyleSelectors[0].clicked(); } },
    };
    for (const auto& m : menus)
    {
        SCOPED_TRACE (m.name);
        m.open();
        juce::Component* window = nullptr;
        for (int attempt = 0; attempt < 60 && window == nullptr; ++attempt)
        {
            // Menus are recognised by "menu", the name JUCE gives its pop-up windows, because some
            // of them may be too short for a test by height.
            for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
                if (auto* c = juce::Desktop::getInstance().getComponent (i); c != nullptr && c->getName() == "menu")
                    window = c;
            if (window == nullptr)
                pump (50);
        }
        ASSERT_NE (window, nullptr);
        // Compares addresses: the window must use the editor's own look object, not merely one
        // that draws alike.
        EXPECT_EQ (&window->getLookAndFeel(), &editor->lookAndFeel);
        juce::PopupMenu::dismissAllActiveMenus();
        // Lets the closed window disappear before the next case, whose search by name could
        // otherwise find this one again.
        pump (100);
    }
    editor->removeFromDesktop();
}
