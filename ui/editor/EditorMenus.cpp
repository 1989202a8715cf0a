// The editor's pop-up menus: presets (with the preset DNA items), FX presets, dice, memory slots and padlocks.
// Each menu is built by a build... function and answered by a handle...Result function; the show... functions
// only open the built menu at its control. Results can arrive long after the build (the refresh loop keeps running
// meanwhile), so every handler re-reads the state it acts on.
#include "ui/editor/VeloraReverbEditor.h"

#include "presets/Dice.h"
#include "presets/FactoryPresets.h"
#include "presets/FxPresets.h"
#include "presets/Platform.h"

namespace
{
    // One menu's item ids are told apart by range alone: 1 upwards for the factory entries, 1000 +
    // index for the user's files, and the fixed ids below for the actions. The handlers test the
    // user range before the fixed ids, so the ranges must not meet: 1000 + index has to stay under
    // 9000 in the preset menu and under 5000 in the FX preset menu. A new fixed id belongs above
    // the user range.
    constexpr int kFirstUserPresetId = 1000;
    constexpr int kNoUserPresetsId = 9000;
    constexpr int kCopyDnaId = 9001, kPasteDnaId = 9002, kShareDnaId = 9003;
    constexpr int kSaveFxPresetId = 5000, kOpenFxFolderId = 5001, kCopyFxSlotId = 5002, kSwapFxSlotsId = 5003;
    const char* const kRoman[3] = { "I", "II", "III" };

    // The list index of the entry whose file is `file` (ignoring case), or -1.
    template <typename List>
    int indexOfFile (const List& list, const juce::String& file)
    {
        // A plain scan that returns the first match, so an empty list gives -1. It is a template
        // because the preset list and the FX preset list hold different entry types that both have
        // a file member.
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].file.equalsIgnoreCase (file))
                return (int) i;
        return -1;
    }
} // namespace

//======================================================================================================================
// Preset menu
int VeloraReverbAudioProcessorEditor::loadedFactoryProgram() const
{
    // The program number stays after a dice roll (as -1), an undo or a pasted preset DNA, but the sound is another:
    // only the factory program whose own name is still the preset's name counts as loaded.
    const int program = processor.currentProgram.load();
    // A program at or above kNumFactoryPrograms stands for a user preset (see
    // handlePresetMenuResult), so it has no factory row to tick.
    if (program < 0 || program >= kNumFactoryPrograms)
        return -1;
    return processor.currentPresetName.get() == VeloraReverbAudioProcessor::getFactoryPresetName (program) ? program : -1;
}

// Builds the menu from scratch for each opening and, as a side effect, rewrites
// presetMenuUserFiles, which handlePresetMenuResult needs to turn an id back into a file. A
// current of -1 matches no row, so nothing is ticked after a dice roll or a user preset.
juce::PopupMenu VeloraReverbAudioProcessorEditor::buildPresetMenu()
{
    // The refresh comes before the list is fetched. The names, ids and count below then all come
    // from one local copy of the refreshed list.
    processor.refreshUserPresetsFromDisk();
    const int current = loadedFactoryProgram();
    const auto users = processor.userPresets.get();

    juce::PopupMenu menu;
    // Ids are the program number plus one, because a pop-up menu reports 0 when it is dismissed.
    // Program 0 stands here at the top, which is why the category loop below starts at row 1.
    menu.addItem (1, "Default: " + VeloraReverbAudioProcessor::getFactoryPresetName (0), true, current == 0);
    menu.addSeparator();

    // The user items remember which file they stand for: the folder may change while the menu is open.
    presetMenuUserFiles.clear();
    juce::PopupMenu userMenu;
    for (size_t j = 0; j < users.size(); ++j)
    {
        // The id offset and the position in presetMenuUserFiles grow together and must stay in
        // step: the third file gets id 1002 and sits at presetMenuUserFiles[2].
        userMenu.addItem (kFirstUserPresetId + (int) j, users[j].name);
        presetMenuUserFiles.add (users[j].file);
    }
    // The disabled line cannot be chosen, so no handler deals with its id. It also gives the
    // submenu an item, without which JUCE would grey the submenu out.
    if (users.empty())
        userMenu.addItem (kNoUserPresetsId, "(No Saved User Presets Yet - Click 'Save')", false);
    menu.addSubMenu ("User Presets (" + juce::String ((int) users.size()) + ")", userMenu);

    juce::PopupMenu categories[kNumPresetCategories];
    int counts[kNumPresetCategories] = {};
    for (int row = 1; row < kNumFactoryPrograms; ++row)
    {
        // The clamp keeps the table's category usable as an index into both local arrays.
        const int cat = juce::jlimit (0, kNumPresetCategories - 1, (int) kFactoryPresets[row].category);
        categories[cat].addItem (row + 1, juce::String::fromUTF8 (kFactoryPresets[row].name), true, row == current);
        ++counts[cat];
    }
    for (int cat = 0; cat < kNumPresetCategories; ++cat)
    {
        // The separators split the categories into the groups 0 to 5, 6 to 8, and 9 onwards. This
        // needs a second loop because the counts in the titles are known only after all rows are
        // sorted in.
        if (cat == 0 || cat == 6 || cat == 9)
            menu.addSeparator();
        menu.addSubMenu (juce::String::fromUTF8 (kPresetCategoryNames[cat]) + " (" + juce::String (counts[cat]) + ")",
                         categories[cat]);
    }

    menu.addSeparator();
    menu.addSectionHeader ("Quarn PRESET VAULT (DNA)");
    menu.addItem (kCopyDnaId, "Copy Preset DNA to Clipboard");
    menu.addItem (kPasteDnaId, "Paste Preset DNA from Clipboard");
    menu.addItem (kShareDnaId, "Share Preset Online (+1 Raffle Ticket)...");
    return menu;
}

// The callback receives the editor as an argument and captures no pointer to it, so a result that
// arrives late does not depend on a stored this.
void VeloraReverbAudioProcessorEditor::showPresetMenu()
{
    showMenuInEditorLook (buildPresetMenu(), &presetNameButton,
                          makeSafeResultHandler ([] (VeloraReverbAudioProcessorEditor& e, int r)
                                                 { e.handlePresetMenuResult (r); }));
}

// Turns an id back into an action by its range. A dismissed menu gives 0, which matches no branch,
// so nothing changes.
void VeloraReverbAudioProcessorEditor::handlePresetMenuResult (int result)
{
    if (result >= 1 && result <= kNumFactoryPrograms)
    {
        processor.setCurrentProgram (result - 1);
        showCurrentPresetName();
    }
    else if (result >= kFirstUserPresetId && result < kFirstUserPresetId + presetMenuUserFiles.size())
    {
        // Select the file the item showed when the menu was built, wherever it sits in the list now; an item whose
        // file has gone does nothing.
        const auto users = processor.userPresets.get();
        // Example: the menu was built with A, B and C, and the user picks B, id 1001. If A has
        // been removed from the list meanwhile, the stored name finds B at index 0 and that preset
        // is selected; the old index 1 would have selected C.
        const int k = indexOfFile (users, presetMenuUserFiles[result - kFirstUserPresetId]);
        if (k >= 0)
        {
            // User presets follow the factory programs in the program numbering, so list index 0
            // is program kNumFactoryPrograms.
            processor.setCurrentProgram (kNumFactoryPrograms + k);
            showCurrentPresetName();
        }
    }
    else if (result == kCopyDnaId)
        copyPresetDnaToClipboard();
    else if (result == kPasteDnaId)
        pastePresetDnaFromClipboard();
    else if (result == kShareDnaId)
        sharePresetOnline();
}

//======================================================================================================================
// FX preset menu
juce::PopupMenu VeloraReverbAudioProcessorEditor::buildFxPresetMenu (int slot)
{
    // Any slot number above 0 counts as the second slot and the rest as the first, so s is a valid
    // index whatever the caller passes.
    const int s = slot > 0 ? 1 : 0;
    processor.refreshUserFxPresetsFromDisk();
    // The match is looked up after the refresh because it is compared with positions in the
    // refreshed user list. Factory presets and user presets share one numbering, the user's
    // starting at kNumFactoryFxPresets, so one number can tick an item in either part of the menu.
    const int match = processor.findFxPresetMatch (s);

    juce::PopupMenu menu;
    menu.addSectionHeader ("FX PRESETS: LOAD INTO FX " + juce::String (s + 1));

    juce::PopupMenu categories[kNumFxPresetCategories];
    int counts[kNumFxPresetCategories] = {};
    for (int i = 0; i < kNumFactoryFxPresets; ++i)
    {
        const int cat = juce::jlimit (0, kNumFxPresetCategories - 1, FxPresets::factoryCategory (i));
        // The item is filled in by hand so that the preset's description can go into the shortcut
        // column, which JUCE draws beside the name. It is no key shortcut.
        juce::PopupMenu::Item item (FxPresets::factoryName (i));
        item.itemID = i + 1;
        item.shortcutKeyDescription = FxPresets::factoryDescription (i);
        item.isTicked = (i == match);
        categories[cat].addItem (std::move (item));
        ++counts[cat];
    }
    for (int cat = 0; cat < kNumFxPresetCategories; ++cat)
        menu.addSubMenu (juce::String (kFxPresetCategoryNames[cat]) + " (" + juce::String (counts[cat]) + ")",
                         categories[cat]);

    menu.addSeparator();
    fxPresetMenuUserFiles.clear();
    juce::PopupMenu userMenu;
    const auto& users = processor.userFxPresets;
    for (size_t j = 0; j < users.size(); ++j)
    {
        // As in the preset menu, id and stored file share the index j, while the tick compares
        // against j moved up by the number of factory presets.
        userMenu.addItem (kFirstUserPresetId + (int) j, users[j].name, true, kNumFactoryFxPresets + (int) j == match);
        fxPresetMenuUserFiles.add (users[j].file);
    }
    if (users.empty())
        userMenu.addItem (kNoUserPresetsId, "(none yet: set up an FX and click Save)", false);
    menu.addSubMenu ("Your FX Presets (" + juce::String ((int) users.size()) + ")", userMenu);

    menu.addSeparator();
    menu.addItem (kSaveFxPresetId, "Save FX " + juce::String (s + 1) + " as an FX preset...");
    menu.addItem (kOpenFxFolderId, "Open the FX Presets folder");
    menu.addSeparator();
    menu.addItem (kCopyFxSlotId, s == 0 ? "Copy FX 1 to FX 2" : "Copy FX 2 to FX 1");
    menu.addItem (kSwapFxSlotsId, "Swap FX 1 and FX 2");
    return menu;
}

void VeloraReverbAudioProcessorEditor::showFxPresetMenu()
{
    // The slot is the one active when the menu opens, even if the user switches tabs before choosing.
    const int slot = activeFxSlot > 0 ? 1 : 0;
    showMenuInEditorLook (buildFxPresetMenu (slot), &fxPresetNameButton,
                          makeSafeResultHandler ([slot] (VeloraReverbAudioProcessorEditor& e, int r)
                                                 { e.handleFxPresetMenuResult (slot, r); }));
}

void VeloraReverbAudioProcessorEditor::handleFxPresetMenuResult (int slot, int result)
{
    // A dismissed menu leaves here, before the redraw at the end. Every other result reaches that
    // redraw, even one whose file has gone.
    if (result <= 0)
        return;

    const int s = slot > 0 ? 1 : 0;

    if (result >= 1 && result <= kNumFactoryFxPresets)
        FxPresets::loadIntoSlot (processor, s, result - 1);
    else if (result >= kFirstUserPresetId && result < kFirstUserPresetId + fxPresetMenuUserFiles.size())
    {
        // The stored file name is looked up in the list as it is now, and the index found is moved
        // past the factory presets to give the preset number loadIntoSlot is called with.
        const int k = indexOfFile (processor.userFxPresets, fxPresetMenuUserFiles[result - kFirstUserPresetId]);
        if (k >= 0)
            FxPresets::loadIntoSlot (processor, s, kNumFactoryFxPresets + k);
    }
    else if (result == kSaveFxPresetId)
        saveFxPresetAs();
    else if (result == kOpenFxFolderId)
    {
        // An empty path or a folder that does not exist is passed over silently, so the opener is
        // called only for a folder that is there.
        const auto folder = VeloraReverbAudioProcessor::getFxPresetsFolder();
        if (folder.getFullPathName().isNotEmpty() && folder.exists())
            getBrowserOpener().open (folder.getFullPathName());
    }
    else if (result == kCopyFxSlotId)
        FxPresets::copySlot (processor, s);
    else if (result == kSwapFxSlotsId)
        FxPresets::swapSlots (processor);

    showViewNow();
}

//======================================================================================================================
// Dice menu
int VeloraReverbAudioProcessorEditor::closedPadlockCount() const
{
    // The output gain's padlock is not a dice lock in the user's eyes, so it is not counted.
    int n = 0;
    // This count decides the totals in the dice and padlock menus and whether their unlock items
    // are enabled. With the gain padlock alone closed it is 0 and those items are greyed out.
    for (int i = 0; i < VeloraReverbAudioProcessor::NumLockableParams; ++i)
        if (i != VeloraReverbAudioProcessor::LockGain && processor.padlockFlags[i].load())
            ++n;
    return n;
}

juce::PopupMenu VeloraReverbAudioProcessorEditor::buildDiceMenu (int sides) const
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("Quarn DICE RANDOMIZER (D" + juce::String (sides) + ")");

    // Undo needs both the flag and a valid stored state. Item 1 is added in either case, greyed
    // out when there is nothing to undo, so the menu keeps its layout.
    if (processor.undoAvailable && processor.undoState.isValid())
        menu.addItem (1, "Undo Last Roll (" + processor.undoPresetName + ")", true);
    else
        menu.addItem (1, "Undo Last Roll (No Previous Roll Yet)", false);

    menu.addSeparator();
    menu.addItem (2, "Roll D" + juce::String (sides) + " Now");
    menu.addSeparator();
    menu.addItem (3, padlocksShown ? "Hide Parameter Padlocks" : "Show Parameter Padlocks");
    const int locked = closedPadlockCount();
    menu.addItem (4, "Unlock All Parameters (" + juce::String (locked) + " Locked)", locked > 0);
    return menu;
}

void VeloraReverbAudioProcessorEditor::showDiceContextMenu (int sides, juce::Component* die)
{
    showMenuInEditorLook (buildDiceMenu (sides), die,
                          makeSafeResultHandler ([sides] (VeloraReverbAudioProcessorEditor& e, int r)
                                                 { e.handleDiceMenuResult (sides, r); }));
}

void VeloraReverbAudioProcessorEditor::handleDiceMenuResult (int sides, int result)
{
    switch (result)
    {
        case 1:
            if (Dice::undoLastRoll (processor))
                showViewNow();
            break;
        case 2: handleDiceClick (sides); break;
        case 3: togglePadlocksShown(); break;
        case 4: unlockAllPadlocks(); break;
        default: break;
    }
}

// Clears every flag, the output gain's included, although closedPadlockCount leaves that one out.
void VeloraReverbAudioProcessorEditor::unlockAllPadlocks()
{
    for (auto& flag : processor.padlockFlags)
        flag.store (false);

    auto follow = [] (PadlockButton* lock)
    {
        // Lists may hold empty entries, hence the null test. The button is set from its own flag
        // without a notification, so the change does not come back as a click, and it is repainted
        // only when its state differs.
        if (lock != nullptr && lock->getToggleState() != lock->lockFlag.load())
        {
            lock->setToggleState (lock->lockFlag.load(), juce::dontSendNotification);
            lock->repaint();
        }
    };
    for (auto& lock : padlocks)
        follow (lock.get());
    for (auto& lock : fxViewPadlocks)
        follow (lock.get());

    showViewNow();
}

//======================================================================================================================
// Memory slots
void VeloraReverbAudioProcessorEditor::handleMemorySlotAction (int slot, bool openMenu)
{
    // This path leaves before the range check below, since showDiceMemorySlotMenu checks the slot
    // itself.
    if (openMenu)
    {
        showDiceMemorySlotMenu (slot);
        return;
    }

    if (slot < 0 || slot > 2)
        return;

    // A plain click depends on the slot's content: a filled slot is recalled, an empty one takes
    // the current sound. Overwriting a filled slot is possible only through the menu.
    if (processor.memorySlotUsed[slot])
    {
        if (processor.recallDiceMemorySlot (slot))
            showCurrentPresetName();
    }
    else
    {
        processor.storeDiceMemorySlot (slot);
        showCurrentPresetName();
    }
    showViewNow();
}

juce::PopupMenu VeloraReverbAudioProcessorEditor::buildMemorySlotMenu (int slot) const
{
    juce::PopupMenu menu;
    if (slot < 0 || slot > 2)
        return menu;

    const juce::String R (kRoman[slot]);
    menu.addSectionHeader ("ROLL MEMORY SLOT " + R);

    if (processor.memorySlotUsed[slot])
    {
        // Overwrite here and Store in the other branch share id 2, because the handler does the
        // same for both. Ids 1 and 3 are offered only while the slot is filled.
        menu.addItem (1, "Recall " + processor.memorySlotLabel[slot]);
        menu.addItem (2, "Overwrite Slot " + R + " with Current Sound");
        menu.addSeparator();
        menu.addItem (3, "Clear Slot " + R);
    }
    else
    {
        menu.addItem (2, "Store Current Sound in Slot " + R);
    }

    // Clearing all slots is offered as soon as any of the three is filled, so it can also appear
    // in the menu of an empty slot.
    if (processor.memorySlotUsed[0] || processor.memorySlotUsed[1] || processor.memorySlotUsed[2])
    {
        menu.addSeparator();
        menu.addItem (4, "Clear All 3 Memory Slots (I, II, III)");
    }
    return menu;
}

void VeloraReverbAudioProcessorEditor::showDiceMemorySlotMenu (int slot)
{
    // The range test must come first, as it guards the array access after it.
    if (slot < 0 || slot > 2 || memorySlotButtons[slot] == nullptr)
        return;

    showMenuInEditorLook (buildMemorySlotMenu (slot), memorySlotButtons[slot].get(),
                          makeSafeResultHandler ([slot] (VeloraReverbAudioProcessorEditor& e, int r)
                                                 { e.handleMemorySlotMenuResult (slot, r); }));
}

void VeloraReverbAudioProcessorEditor::handleMemorySlotMenuResult (int slot, int result)
{
    if (slot >= 0 && slot <= 2)
    {
        switch (result)
        {
            case 1:
                if (processor.recallDiceMemorySlot (slot))
                    showCurrentPresetName();
                break;
            case 2:
                processor.storeDiceMemorySlot (slot);
                showCurrentPresetName();
                break;
            case 3: Dice::clearMemorySlot (processor, slot); break;
            case 4: Dice::clearAllMemorySlots (processor); break;
            default: break;
        }
    }
    // Runs for every result, a dismissed menu's 0 included.
    showViewNow();
}

//======================================================================================================================
// Padlock menu
juce::PopupMenu VeloraReverbAudioProcessorEditor::buildPadlockMenu() const
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("DICE PARAMETER PADLOCKS");
    menu.addItem (1, padlocksShown ? "Hide Padlocks (Keep Active Locks)" : "Show All Padlocks");
    menu.addSeparator();
    const int locked = closedPadlockCount();
    menu.addItem (2, "Unlock All Parameters (" + juce::String (locked) + " Locked)", locked > 0);
    return menu;
}

void VeloraReverbAudioProcessorEditor::showPadlockContextMenu (juce::Component* target)
{
    showMenuInEditorLook (buildPadlockMenu(), target,
                          makeSafeResultHandler ([] (VeloraReverbAudioProcessorEditor& e, int r)
                                                 { e.handlePadlockMenuResult (r); }));
}

void VeloraReverbAudioProcessorEditor::handlePadlockMenuResult (int result)
{
    // The numbers differ from the dice menu, where 3 toggles the padlocks and 4 unlocks them. A
    // change to one menu's ids must not be copied to the other.
    if (result == 1)
        togglePadlocksShown();
    else if (result == 2)
        unlockAllPadlocks();
}
