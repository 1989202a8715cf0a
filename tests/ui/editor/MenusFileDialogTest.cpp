// The file dialogs behind the header's Load and Save buttons and the FX view's Save button: what a chosen file does,
// and that a file the dialog never warned about is not replaced without asking.
#include "tests/support/EditorFixture.h"

#include "presets/FxPresets.h"
#include "presets/PresetLibrary.h"
#include "tests/ui/editor/DisplayTestSupport.h"
#include "tests/support/ScratchFolder.h"

using editor_test::EditorFixture;
using P = VeloraReverbAudioProcessor;

class FileDialogTest : public EditorFixture
{
protected:
    void SetUp() override
    {
        userFolder = VeloraConstants::getUserPresetsFolder();
        fxFolder = P::getFxPresetsFolder();
        clearFolders();
        EditorFixture::SetUp();
        editor->replaceFileQuestion = [this] (const juce::File& existing, std::function<void (bool)> answer)
        {
            asked.add (existing.getFileName());
            pendingAnswer = std::move (answer);
        };
    }
    void TearDown() override
    {
        EditorFixture::TearDown();
        clearFolders();
    }
    void clearFolders()
    {
        for (auto* folder : { &userFolder, &fxFolder })
            for (const auto& f : folder->findChildFiles (juce::File::findFiles, false, "*"))
                f.deleteFile();
    }

    // The visible window of the process named `title` (the dialogs appear asynchronously on a busy machine).
    static juce::Component* windowNamed (const juce::String& title)
    {
        for (int attempt = 0; attempt < 60; ++attempt)
        {
            auto& desktop = juce::Desktop::getInstance();
            for (int i = 0; i < desktop.getNumComponents(); ++i)
                if (auto* c = desktop.getComponent (i); c != nullptr && c->isVisible() && c->getName() == title)
                    return c;
            pump (50);
        }
        return nullptr;
    }

    template <typename Type>
    static Type* findChild (juce::Component& root, const std::function<bool (Type&)>& wanted)
    {
        for (auto* child : root.getChildren())
        {
            if (auto* t = dynamic_cast<Type*> (child); t != nullptr && wanted (*t))
                return t;
            if (auto* found = findChild<Type> (*child, wanted))
                return found;
        }
        return nullptr;
    }

    juce::File userFolder, fxFolder;
    juce::StringArray asked;
    juce::StringArray told; // what the Save dialogs told the user, as "title: message"

    void recordSaveProblems()
    {
        editor->saveProblemPresenter = [this] (const juce::String& title, const juce::String& message)
        {
            told.add (title + ": " + message);
        };
    }
    std::function<void (bool)> pendingAnswer;
};

TEST_F (FileDialogTest, SaveNeverReplacesAFileTheDialogDidNotWarnAbout)
{
    const auto existing = userFolder.getChildFile ("Shimmer.vprpreset");
    ASSERT_TRUE (existing.replaceWithText ("precious"));

    // The user typed "Shimmer.txt"; the file written would be "Shimmer.vprpreset", which exists.
    editor->handlePresetFileChosen (true, userFolder.getChildFile ("Shimmer.txt"));
    ASSERT_EQ (asked.joinIntoString (","), "Shimmer.vprpreset");
    EXPECT_EQ (existing.loadFileAsString(), "precious");
    EXPECT_FALSE (userFolder.getChildFile ("Shimmer.txt").exists());

    pendingAnswer (false);
    EXPECT_EQ (existing.loadFileAsString(), "precious");

    editor->handlePresetFileChosen (true, userFolder.getChildFile ("Shimmer"));   // no extension: asks again
    ASSERT_EQ (asked.size(), 2);
    pendingAnswer (true);
    EXPECT_TRUE (PresetLibrary::readPresetTree (existing, true).isValid());
    EXPECT_EQ (processor->currentPresetName.get(), "Shimmer");
    EXPECT_EQ (processor->getCurrentProgram(), 122);
    EXPECT_EQ (editor->presetNameButton.getButtonText(), "Shimmer");
}

TEST_F (FileDialogTest, SaveWritesAtOnceWhenNoOtherFileIsInTheWay)
{
    editor->handlePresetFileChosen (true, userFolder.getChildFile ("Fresh.txt"));
    EXPECT_TRUE (userFolder.getChildFile ("Fresh.vprpreset").existsAsFile());

    // The dialog itself warned about the very file it returns: no second question.
    const auto typed = userFolder.getChildFile ("Kept.xml");
    ASSERT_TRUE (typed.replaceWithText ("old"));
    editor->handlePresetFileChosen (true, typed);
    EXPECT_TRUE (asked.isEmpty());
    EXPECT_TRUE (PresetLibrary::readPresetTree (typed, true).isValid());
    EXPECT_EQ (processor->currentPresetName.get(), "Kept");

    // An empty choice (cancelled dialog) does nothing.
    editor->handlePresetFileChosen (true, juce::File());
    editor->handlePresetFileChosen (false, juce::File());
    EXPECT_EQ (processor->currentPresetName.get(), "Kept");
}

TEST_F (FileDialogTest, LoadAppliesPresetFilesAndIgnoresEverythingElse)
{
    set ("width", 123.0f);
    const auto file = userFolder.getChildFile ("Wide.vprpreset");
    ASSERT_TRUE (PresetLibrary::writePresetFile (processor->parameterTree.copyState(), file));
    set ("width", 10.0f);

    const auto foreign = userFolder.getChildFile ("Other.xml");
    ASSERT_TRUE (foreign.replaceWithText ("<SOMETHING_ELSE><PARAM id=\"width\" value=\"50\"/></SOMETHING_ELSE>"));
    editor->handlePresetFileChosen (false, foreign);
    editor->handlePresetFileChosen (false, userFolder.getChildFile ("Missing.vprpreset"));
    EXPECT_NEAR (raw ("width"), 10.0f, 1.0e-4f);

    const int generation = processor->presetGeneration.load();
    editor->handlePresetFileChosen (false, file);
    EXPECT_NEAR (raw ("width"), 123.0f, 1.0e-4f);
    EXPECT_EQ (processor->presetGeneration.load(), generation + 1);
    EXPECT_EQ (editor->presetNameButton.getButtonText(), "Wide");
}

TEST_F (FileDialogTest, FxPresetSaveAsksBeforeReplacingTheFileItWouldBecome)
{
    const auto existing = fxFolder.getChildFile ("Swirl.vfxpreset");
    ASSERT_TRUE (existing.replaceWithText ("keep me"));

    editor->handleFxPresetFileChosen (1, fxFolder.getChildFile ("Swirl.txt"));
    ASSERT_EQ (asked.joinIntoString (","), "Swirl.vfxpreset");
    EXPECT_EQ (existing.loadFileAsString(), "keep me");

    pendingAnswer (true);
    FxSlotValues values;
    EXPECT_TRUE (FxPresets::readFile (existing, values));
    EXPECT_EQ (processor->lastFxPresetIndex[1], kNumFactoryFxPresets);   // the saved preset is now the slot's one

    editor->handleFxPresetFileChosen (0, fxFolder.getChildFile ("Brand New.vfxpreset"));
    EXPECT_TRUE (fxFolder.getChildFile ("Brand New.vfxpreset").existsAsFile());
    EXPECT_EQ (asked.size(), 1);
}

// Load, Save and FX Save open in the editor's look (its dark panel, not the framework's grey one), and both saves
// suggest a file name: the sound's name for a preset, the FX preset's for an FX.
TEST_F (FileDialogTest, DialogsOpenInTheEditorsLookAndSavesSuggestAName)
{
    if (! display_test::haveDisplay())
        GTEST_SKIP() << "the dialogs are windows of their own";
    display_test::tolerateMissingWindowManager();
    processor->currentPresetName = juce::String ("User: Night Drive");

    struct DialogCase { const char* title; std::function<void()> open; const char* suggested; };
    const DialogCase dialogs[] = {
        { PresetLibrary::kSaveDialogTitle, [this] { editor->openPresetFileChooser (true); }, "Night Drive.vprpreset" },
        { PresetLibrary::kLoadDialogTitle, [this] { editor->openPresetFileChooser (false); }, "" },
        { "Save FX 1 as an FX preset", [this] { editor->saveFxPresetAs(); }, "My FX.vfxpreset" },
    };
    const auto panel = editor->lookAndFeel.findColour (juce::AlertWindow::backgroundColourId);
    for (const auto& d : dialogs)
    {
        SCOPED_TRACE (d.title);
        d.open();
        auto* window = windowNamed (d.title);
        ASSERT_NE (window, nullptr);
        EXPECT_EQ (&window->getLookAndFeel(), &editor->lookAndFeel);
        const auto picture = window->createComponentSnapshot (window->getLocalBounds());
        display_test::saveShot (picture, juce::File::createLegalFileName (d.title) + ".png");
        EXPECT_EQ (picture.getPixelAt (6, window->getHeight() - 6).getARGB(), panel.getARGB());

        auto* nameBox = findChild<juce::TextEditor> (*window, [] (juce::TextEditor&) { return true; });
        ASSERT_NE (nameBox, nullptr);
        EXPECT_EQ (nameBox->getText(), juce::String (d.suggested));

        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        pump (100);
    }
}

// Saving under the suggested name writes the preset at once; saving again asks before replacing it.
TEST_F (FileDialogTest, SaveDialogWritesTheSuggestedFileAndAsksBeforeReplacingIt)
{
    if (! display_test::haveDisplay())
        GTEST_SKIP() << "the dialogs are windows of their own";
    display_test::tolerateMissingWindowManager();
    processor->currentPresetName = juce::String ("Night Drive");
    const auto file = userFolder.getChildFile ("Night Drive.vprpreset");

    auto pressSave = [this]
    {
        auto* window = windowNamed (PresetLibrary::kSaveDialogTitle);
        ASSERT_NE (window, nullptr);
        auto* save = findChild<juce::TextButton> (*window, [] (juce::TextButton& b) { return b.getButtonText() == "Save"; });
        ASSERT_NE (save, nullptr);
        save->triggerClick();
        pump (200);
    };

    editor->openPresetFileChooser (true);
    pressSave();
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_TRUE (asked.isEmpty());
    EXPECT_EQ (editor->presetNameButton.getButtonText(), "Night Drive");

    ASSERT_TRUE (file.replaceWithText ("precious"));
    editor->openPresetFileChooser (true);
    pressSave();
    ASSERT_EQ (asked.joinIntoString (","), "Night Drive.vprpreset");
    EXPECT_EQ (file.loadFileAsString(), "precious");
    pendingAnswer (true);
    pump (200);
    EXPECT_TRUE (PresetLibrary::readPresetTree (file, true).isValid());
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)   // the dialog closed after saving
        EXPECT_NE (juce::Desktop::getInstance().getComponent (i)->getName(), juce::String (PresetLibrary::kSaveDialogTitle));
}

//======================================================================================================================
// Save writes the name typed: only a typed file type is replaced, a name is never shortened; a name no file can carry
// and a write that fails are told, and nothing is written.
TEST_F (FileDialogTest, SaveWritesTheNameTypedPlusTheExtension)
{
    ASSERT_TRUE (userFolder.getChildFile ("Plate 1.vprpreset").replaceWithText ("other preset"));
    ASSERT_TRUE (fxFolder.createDirectory());
    ASSERT_TRUE (fxFolder.getChildFile ("Plate 1.vfxpreset").replaceWithText ("other FX preset"));
    struct Case { const char* typed; const char* preset; const char* fx; };
    const Case cases[] = {
        { "Plate 1.5", "Plate 1.5.vprpreset", "Plate 1.5.vfxpreset" },
        { "Vox v2.0 final", "Vox v2.0 final.vprpreset", "Vox v2.0 final.vfxpreset" },
        { "Shimmer.txt", "Shimmer.vprpreset", "Shimmer.vfxpreset" },
        { "Kept.xml", "Kept.xml", "Kept.vfxpreset" },
        { "Room 3.3.vprpreset", "Room 3.3.vprpreset", "Room 3.3.vfxpreset" },
        { "No dot", "No dot.vprpreset", "No dot.vfxpreset" },
        { "Take 2.", "Take 2..vprpreset", "Take 2..vfxpreset" },
        // Only a file type the product writes or reads is an extension; any other ending is part of the name.
        { "Vocal.dark", "Vocal.dark.vprpreset", "Vocal.dark.vfxpreset" },
        { "Plate v1.B", "Plate v1.B.vprpreset", "Plate v1.B.vfxpreset" },
        { "Room.mp3", "Room.mp3.vprpreset", "Room.mp3.vfxpreset" },
        { "Mix.WAV", "Mix.WAV.vprpreset", "Mix.WAV.vfxpreset" },
        { "Notes.TXT", "Notes.vprpreset", "Notes.vfxpreset" },
        { "Swap.vfxpreset", "Swap.vprpreset", "Swap.vfxpreset" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        editor->handlePresetFileChosen (true, userFolder.getChildFile (c.typed));
        EXPECT_TRUE (userFolder.getChildFile (c.preset).existsAsFile());
        EXPECT_EQ (processor->currentPresetName.get(), userFolder.getChildFile (c.preset).getFileNameWithoutExtension());
        editor->handleFxPresetFileChosen (0, fxFolder.getChildFile (c.typed));
        EXPECT_TRUE (fxFolder.getChildFile (c.fx).existsAsFile());
    }
    EXPECT_TRUE (asked.isEmpty());   // no question about a file the user never named
    EXPECT_EQ (userFolder.getChildFile ("Plate 1.vprpreset").loadFileAsString(), "other preset");
    EXPECT_EQ (fxFolder.getChildFile ("Plate 1.vfxpreset").loadFileAsString(), "other FX preset");
}

TEST_F (FileDialogTest, SaveRefusesANameNoFileCanCarryAndSaysWhy)
{
    recordSaveProblems();
    processor->currentPresetName = juce::String ("Before");
    // Too long: told in characters to take off the name, as the user counts them (an "é" takes two bytes of the
    // file system's 255, "𝄞" four), whatever extension the file gets.
    const juce::String e = juce::String::fromUTF8 ("\xc3\xa9"), clef = juce::String::fromUTF8 ("\xf0\x9d\x84\x9e");
    struct Case { juce::String typed; juce::String why; };
    const Case cases[] = {
        { juce::String::repeatedString ("a", 300), "too long to be saved as a file. Shorten it by 55 characters." },
        { juce::String::repeatedString ("a", 246), "too long to be saved as a file. Shorten it by 1 character." },
        { juce::String::repeatedString (e, 125), "Shorten it by 3 characters." },           // 5 bytes over
        { juce::String::repeatedString (clef, 62), "Shorten it by 1 character." },          // 3 bytes over
        { "...", "not a name" }, { ".hidden", "hidden file" }, { ". .", "not a name" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        for (const bool fx : { false, true })
        {
            told.clear();
            if (fx)
                editor->handleFxPresetFileChosen (0, fxFolder.getChildFile (c.typed));
            else
                editor->handlePresetFileChosen (true, userFolder.getChildFile (c.typed));
            ASSERT_EQ (told.size(), 1) << (fx ? "FX Save" : "Save");
            EXPECT_TRUE (told[0].contains (c.why)) << told[0];
            EXPECT_FALSE (told[0].contains ("byte")) << told[0];
        }
    }
    EXPECT_TRUE (userFolder.findChildFiles (juce::File::findFilesAndDirectories, false, "*").isEmpty());
    EXPECT_TRUE (fxFolder.findChildFiles (juce::File::findFilesAndDirectories, false, "*").isEmpty());
    EXPECT_EQ (processor->currentPresetName.get(), "Before");

    // A name just long enough is written whole.
    const auto fits = juce::String::repeatedString ("b", 255 - 10) + ".vprpreset";
    told.clear();
    editor->handlePresetFileChosen (true, userFolder.getChildFile (fits.dropLastCharacters (10)));
    EXPECT_TRUE (told.isEmpty());
    EXPECT_TRUE (userFolder.getChildFile (fits).existsAsFile());

    // A write that fails (the folder is a file) says so.
    const auto notAFolder = userFolder.getChildFile ("plain file");
    ASSERT_TRUE (notAFolder.replaceWithText ("x"));
    for (const bool fx : { false, true })
    {
        told.clear();
        if (fx)
            editor->handleFxPresetFileChosen (0, notAFolder.getChildFile ("Lost"));
        else
            editor->handlePresetFileChosen (true, notAFolder.getChildFile ("Lost"));
        ASSERT_EQ (told.size(), 1);
        EXPECT_TRUE (told[0].contains ("could not be written")) << told[0];
    }
}

// The two Save dialogs as a user sees them: the window, its file-name box and its Save button.
struct OpenSaveDialog
{
    const char* title;
    std::function<void()> open;
    juce::File folder;
};

// A name is a name, not a path: "a/b", "../x", a backslash or a whole path typed in either Save dialog is refused
// (by the Save button and by Return alike) with the dialog left open and the name in it, and nothing is written or
// created anywhere.
TEST_F (FileDialogTest, SaveDialogsRefuseANameWithAFolderSeparatorAndKeepItTyped)
{
    if (! display_test::haveDisplay())
        GTEST_SKIP() << "the dialogs are windows of their own";
    display_test::tolerateMissingWindowManager();
    recordSaveProblems();
    const auto elsewhere = velora::test::uniqueScratchFolder ("velora-save-elsewhere");
    ASSERT_TRUE (fxFolder.createDirectory());

    const OpenSaveDialog dialogs[] = {
        { PresetLibrary::kSaveDialogTitle, [this] { editor->openPresetFileChooser (true); }, userFolder },
        { "Save FX 1 as an FX preset", [this] { editor->saveFxPresetAs(); }, fxFolder },
    };
    for (const auto& d : dialogs)
    {
        SCOPED_TRACE (d.title);
        d.open();
        auto* window = dynamic_cast<FileDialogWindow*> (windowNamed (d.title));
        ASSERT_NE (window, nullptr);
        auto* nameBox = findChild<juce::TextEditor> (*window, [] (juce::TextEditor&) { return true; });
        auto* save = findChild<juce::TextButton> (*window, [] (juce::TextButton& b) { return b.getButtonText() == "Save"; });
        ASSERT_NE (nameBox, nullptr);
        ASSERT_NE (save, nullptr);

        const juce::String typed[] = { "a/b", "../x", "a\\b", elsewhere.getChildFile ("Abs").getFullPathName(), "sub/",
                                       "../", "Vox/.." };
        for (const auto& name : typed)
        {
            SCOPED_TRACE (name);
            for (const bool byReturn : { false, true })
            {
                told.clear();
                nameBox->setText (name);
                pump (50);
                if (byReturn)
                {
                    nameBox->grabKeyboardFocus();
                    nameBox->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
                }
                else
                {
                    save->triggerClick();
                }
                pump (20);
                ASSERT_EQ (told.size(), 1) << (byReturn ? "Return" : "Save");
                EXPECT_TRUE (told[0].contains ("separate folders")) << told[0];
                EXPECT_EQ (windowNamed (d.title), window);
                EXPECT_EQ (nameBox->getText(), name);
                EXPECT_EQ (window->browser.getRoot(), d.folder);
            }
        }
        EXPECT_TRUE (d.folder.findChildFiles (juce::File::findFilesAndDirectories, true, "*").isEmpty());
        EXPECT_FALSE (d.folder.getParentDirectory().getChildFile ("x.vprpreset").exists());
        EXPECT_FALSE (d.folder.getParentDirectory().getChildFile ("x.vfxpreset").exists());
        EXPECT_FALSE (elsewhere.exists());
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        pump (100);
    }
    EXPECT_EQ (processor->currentPresetName.get(), "Velora Hall");
}

// A write that fails (the folder shown can no longer take a file) is told, and the dialog stays open with the name,
// so it can be saved elsewhere; saved in a folder that takes it, the dialog closes.
TEST_F (FileDialogTest, SaveDialogsStayOpenWithTheNameAfterAFailedWrite)
{
    if (! display_test::haveDisplay())
        GTEST_SKIP() << "the dialogs are windows of their own";
    display_test::tolerateMissingWindowManager();
    recordSaveProblems();
    const auto elsewhere = velora::test::uniqueScratchFolder ("velora-save-elsewhere");
    ASSERT_TRUE (fxFolder.createDirectory());

    const OpenSaveDialog dialogs[] = {
        { PresetLibrary::kSaveDialogTitle, [this] { editor->openPresetFileChooser (true); }, userFolder },
        { "Save FX 1 as an FX preset", [this] { editor->saveFxPresetAs(); }, fxFolder },
    };
    for (const auto& d : dialogs)
    {
        SCOPED_TRACE (d.title);
        d.open();
        auto* window = dynamic_cast<FileDialogWindow*> (windowNamed (d.title));
        ASSERT_NE (window, nullptr);
        auto* nameBox = findChild<juce::TextEditor> (*window, [] (juce::TextEditor&) { return true; });
        auto* save = findChild<juce::TextButton> (*window, [] (juce::TextButton& b) { return b.getButtonText() == "Save"; });
        ASSERT_NE (nameBox, nullptr);
        ASSERT_NE (save, nullptr);

        // The folder shown has become a file by the time the name is saved.
        const auto gone = elsewhere.getChildFile ("gone");
        ASSERT_TRUE (gone.createDirectory());
        window->browser.setRoot (gone);
        ASSERT_TRUE (gone.deleteRecursively());
        ASSERT_TRUE (gone.replaceWithText ("not a folder"));
        told.clear();
        nameBox->setText ("Lost Sound");
        pump (50);
        save->triggerClick();
        pump (200);
        ASSERT_EQ (told.size(), 1);
        EXPECT_TRUE (told[0].contains ("could not be written")) << told[0];
        ASSERT_EQ (windowNamed (d.title), window);
        EXPECT_EQ (nameBox->getText(), "Lost Sound");

        window->browser.setRoot (d.folder);
        nameBox->setText ("Lost Sound");
        pump (50);
        save->triggerClick();
        pump (200);
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            EXPECT_NE (juce::Desktop::getInstance().getComponent (i)->getName(), juce::String (d.title));
        EXPECT_EQ (d.folder.findChildFiles (juce::File::findFiles, false, "Lost Sound.*").size(), 1);
        elsewhere.deleteRecursively();
    }
    EXPECT_EQ (processor->currentPresetName.get(), "Lost Sound");
}

// In the dialog itself: a refused name and a No to the replace question leave it open with the name typed; Escape
// closes it from the file-name box.
TEST_F (FileDialogTest, SaveDialogKeepsTheNameAfterARefusalOrANoAndEscapeClosesIt)
{
    if (! display_test::haveDisplay())
        GTEST_SKIP() << "the dialogs are windows of their own";
    display_test::tolerateMissingWindowManager();
    juce::StringArray messages;
    editor->saveProblemPresenter = [&messages] (const juce::String&, const juce::String& message) { messages.add (message); };
    ASSERT_TRUE (userFolder.getChildFile ("Night Drive.vprpreset").replaceWithText ("precious"));

    struct DialogCase { const char* title; std::function<void()> open; };
    const DialogCase dialogs[] = {
        { PresetLibrary::kSaveDialogTitle, [this] { editor->openPresetFileChooser (true); } },
        { PresetLibrary::kLoadDialogTitle, [this] { editor->openPresetFileChooser (false); } },
        { "Save FX 1 as an FX preset", [this] { editor->saveFxPresetAs(); } },
    };
    for (const auto& d : dialogs)
    {
        SCOPED_TRACE (d.title);
        messages.clear();
        const bool saving = juce::String (d.title).startsWith ("Save");
        d.open();
        auto* window = windowNamed (d.title);
        ASSERT_NE (window, nullptr);
        auto* nameBox = findChild<juce::TextEditor> (*window, [] (juce::TextEditor&) { return true; });
        ASSERT_NE (nameBox, nullptr);
        auto* save = findChild<juce::TextButton> (*window, [] (juce::TextButton& b) { return b.getButtonText() == "Save"; });
        auto stillOpenWith = [&] (const juce::String& name)
        {
            EXPECT_EQ (windowNamed (d.title), window);
            EXPECT_EQ (nameBox->getText(), name);
        };

        if (saving)
        {
            ASSERT_NE (save, nullptr);
            nameBox->setText (".hidden");
            save->triggerClick();
            pump (200);
            EXPECT_EQ (messages.size(), 1);
            stillOpenWith (".hidden");

            const auto existing = userFolder.getChildFile ("Night Drive.vprpreset");
            nameBox->setText ("Night Drive");   // becomes Night Drive.vprpreset, which exists for the preset Save
            save->triggerClick();
            pump (200);
            if (juce::String (d.title) == PresetLibrary::kSaveDialogTitle)
            {
                ASSERT_EQ (asked.joinIntoString (","), "Night Drive.vprpreset");
                pendingAnswer (false);
                pump (200);
                stillOpenWith ("Night Drive");
                EXPECT_EQ (existing.loadFileAsString(), "precious");
                asked.clear();
            }
            else
            {
                EXPECT_TRUE (fxFolder.getChildFile ("Night Drive.vfxpreset").existsAsFile());
                EXPECT_EQ (windowNamed (d.title), nullptr);
                continue;
            }
        }

        nameBox->grabKeyboardFocus();
        EXPECT_TRUE (nameBox->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
        pump (200);
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            EXPECT_NE (juce::Desktop::getInstance().getComponent (i)->getName(), juce::String (d.title))
                << "Escape in the file-name box left the dialog open";
    }
}

// The dialogs and alerts are drawn at the editor's SIZE, as its menus are: at 200 % the Save dialog takes twice the
// screen pixels it takes at 100 % (not 640 x 470 at every size), and so does an alert and the dialog's New Folder
// question; every size of the SIZE box alike.
TEST_F (FileDialogTest, DialogsAndAlertsFollowTheEditorsSize)
{
    if (! display_test::haveDisplay())
        GTEST_SKIP() << "the dialogs are windows of their own";
    display_test::tolerateMissingWindowManager();

    auto expectScaled = [] (juce::Component& window, float scale, const char* what)
    {
        auto* peer = window.getPeer();
        ASSERT_NE (peer, nullptr) << what;
        EXPECT_NEAR (peer->getBounds().getWidth(), window.getWidth() * scale, 1.5) << what;
        EXPECT_NEAR (peer->getBounds().getHeight(), window.getHeight() * scale, 1.5) << what;
    };
    for (int size = 0; size < 5; ++size)
    {
        const float scale = VeloraReverbAudioProcessorEditor::kScales[size];
        SCOPED_TRACE (juce::String (scale * 100.0f) + " %");
        set ("guiScale", (float) size);
        editor->timerCallback();
        ASSERT_EQ (editor->getWidth(), (int) std::lround (1160 * scale));

        editor->openPresetFileChooser (true);
        auto* dialog = dynamic_cast<FileDialogWindow*> (windowNamed (PresetLibrary::kSaveDialogTitle));
        ASSERT_NE (dialog, nullptr);
        EXPECT_EQ (dialog->getWidth(), FileDialogWindow::kWidth);
        expectScaled (*dialog, scale, "Save dialog");
        dialog->newFolderButton.triggerClick();
        auto* question = windowNamed ("New Folder");
        ASSERT_NE (question, nullptr);
        expectScaled (*question, scale, "New Folder question");
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        pump (100);

        auto alert = editor->makeAlert ("Preset Not Saved", "The folder may be read-only.",
                                        juce::MessageBoxIconType::WarningIcon);
        alert->addButton ("OK", 0);
        expectScaled (*alert, scale, "alert");
        alert.reset();
        pump (50);
    }
}
