// A preset named in Japanese reads as its name wherever the window shows a name the user gave: the header, the User
// Presets menu, the file dialogs' lists and name box, the alerts and the FX preset line. Drawn in the window's own
// font alone it was a row of empty boxes, all alike: "夜の森" and "森の夜" then looked the same.
#include "tests/support/EditorFixture.h"

#include "tests/ui/editor/DisplayTestSupport.h"
#include "ui/controls/FileDialogWindow.h"

using editor_test::EditorFixture;

namespace
{
// Night, no, forest; and the same characters in another order.
const juce::String kName = juce::String::fromUTF8 ("\xe5\xa4\x9c\xe3\x81\xae\xe6\xa3\xae");
const juce::String kOtherOrder = juce::String::fromUTF8 ("\xe6\xa3\xae\xe3\x81\xae\xe5\xa4\x9c");

int differingPixels (const juce::Image& a, const juce::Image& b)
{
    int n = 0;
    for (int y = 0; y < juce::jmin (a.getHeight(), b.getHeight()); ++y)
        for (int x = 0; x < juce::jmin (a.getWidth(), b.getWidth()); ++x)
            n += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
    return n;
}

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

// The name's characters are drawn as their own shapes where `render` draws a name: the two orders differ.
void expectNameDrawn (const std::function<juce::Image (const juce::String&)>& render, const char* where)
{
    SCOPED_TRACE (where);
    const auto a = render (kName), b = render (kOtherOrder);
    ASSERT_TRUE (a.isValid());
    EXPECT_FALSE (samePixels (a, b)) << "the name's characters are drawn alike (empty boxes)";
}
} // namespace

class NamesInOtherScriptsTest : public EditorFixture {};

TEST_F (NamesInOtherScriptsTest, HeaderMenuFileDialogAndFxPresetNameDrawTheName)
{
    auto& lnf = editor->lookAndFeel;

    expectNameDrawn ([this] (const juce::String& name)
    {
        processor->currentPresetName = name;
        editor->showCurrentPresetName();
        return editor->presetNameButton.createComponentSnapshot (editor->presetNameButton.getLocalBounds());
    }, "header");

    expectNameDrawn ([&lnf] (const juce::String& name)
    {
        int w = 0, h = 0;
        lnf.getIdealPopupMenuItemSize (name, false, -1, w, h);
        juce::Image image (juce::Image::RGB, w + 40, h, true);
        juce::Graphics g (image);
        lnf.drawPopupMenuItem (g, image.getBounds(), false, true, false, false, false, name, {}, nullptr, nullptr);
        return image;
    }, "User Presets menu");

    {
        juce::TimeSliceThread thread ("list");
        juce::DirectoryContentsList contents (nullptr, thread);
        juce::FileListComponent list (contents);
        list.setLookAndFeel (&lnf);
        expectNameDrawn ([&lnf, &list] (const juce::String& name)
        {
            juce::Image image (juce::Image::RGB, 560, 24, true);
            juce::Graphics g (image);
            const auto file = name + ".vprpreset";
            lnf.drawFileBrowserRow (g, 560, 24, juce::File ("/tmp/" + file), file, nullptr, "2 KB", "today", false, false,
                                    0, list);
            return image;
        }, "file list");
        list.setLookAndFeel (nullptr);
    }

    expectNameDrawn ([&lnf] (const juce::String& name)
    {
        const auto temp = juce::File::getSpecialLocation (juce::File::tempDirectory);
        const auto start = temp.getChildFile (name + ".vprpreset");
        FileDialogWindow dialog ("Save Preset", start, "*.vprpreset", true);
        dialog.setLookAndFeel (&lnf);
        juce::Image shot;
        for (auto* child : dialog.browser.getChildren())
            if (auto* box = dynamic_cast<juce::TextEditor*> (child))
                shot = box->createComponentSnapshot (box->getLocalBounds());
        dialog.setLookAndFeel (nullptr);
        return shot;
    }, "save dialog's name box");

    expectNameDrawn ([this] (const juce::String& name)
    {
        editor->fxPresetNameButton.setButtonText ("FX 1:  " + name);
        return editor->fxPresetNameButton.createComponentSnapshot (editor->fxPresetNameButton.getLocalBounds());
    }, "FX preset name");

    // Ink where the name stands, not only a difference: the header shows more than its frame.
    processor->currentPresetName = kName;
    editor->showCurrentPresetName();
    const auto named = editor->presetNameButton.createComponentSnapshot (editor->presetNameButton.getLocalBounds());
    processor->currentPresetName = juce::String ("");
    editor->showCurrentPresetName();
    const auto empty = editor->presetNameButton.createComponentSnapshot (editor->presetNameButton.getLocalBounds());
    EXPECT_GT (differingPixels (named, empty), 60);
}

TEST_F (NamesInOtherScriptsTest, AlertsDrawTheName)
{
    if (! display_test::haveDisplay())
        GTEST_SKIP() << "an alert is a window of its own";
    display_test::tolerateMissingWindowManager();

    expectNameDrawn ([this] (const juce::String& name)
    {
        auto alert = editor->makeAlert ("Replace Existing File?", "\"" + name + ".vprpreset\" already exists.",
                                        juce::MessageBoxIconType::WarningIcon);
        alert->addButton ("Replace", 1);
        return alert->createComponentSnapshot (alert->getLocalBounds());
    }, "alert");
}
