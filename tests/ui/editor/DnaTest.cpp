// Preset DNA from the preset menu: copy and paste through a test clipboard, the refusal warning, and the share link
// handed to a recording browser opener.
#include "tests/support/EditorFixture.h"

#include "presets/Platform.h"
#include "presets/PresetDna.h"

#include <iterator>
#include <map>

using editor_test::EditorFixture;
using editor_test::TestClipboard;

namespace
{
struct RecordingBrowser : BrowserOpener
{
    bool open (const juce::String& address) override
    {
        opened.add (address);
        // Reports success, so the editor carries on as if the page had opened.
        return true;
    }
    juce::StringArray opened;
};
} // namespace

class DnaTest : public EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        setClipboardAccessForTesting (&clipboard);
        setBrowserOpenerForTesting (&browser);
        // Joins title and message into one string, so a test can compare a whole warning at once
        // and no modal window needs closing.
        editor->invalidDnaAlertPresenter = [this] (const juce::String& title, const juce::String& message)
        {
            alerts.add (title + " | " + message);
        };
    }
    void TearDown() override
    {
        // The hooks point at members of this fixture, which are destroyed after the test. Left in
        // place, they would dangle into the next one.
        setClipboardAccessForTesting (nullptr);
        setBrowserOpenerForTesting (nullptr);
        EditorFixture::TearDown();
    }

    TestClipboard clipboard;
    RecordingBrowser browser;
    juce::StringArray alerts;
};

TEST_F (DnaTest, CopyThenPasteRestoresTheSoundUnderTheCleanedName)
{
    // The "User: " prefix is there to be stripped: after the paste the name reads "DNA: Night
    // Drive", not "DNA: User: Night Drive".
    processor->currentPresetName = juce::String ("User: Night Drive");
    set ("decay", 7.5f);
    set ("width", 140.0f);
    set ("fxType", 9.0f);

    editor->handlePresetMenuResult (9001);
    EXPECT_TRUE (clipboard.text.startsWith ("QUARN-VR1-A"));
    EXPECT_EQ (editor->presetNameButton.getButtonText(), "Preset DNA Copied!");
    editor->presetNameNoteUntilMs = 0.0;   // the confirmation's time is up: the next refresh brings the name back
    editor->timerCallback();
    EXPECT_EQ (editor->presetNameButton.getButtonText(), "User: Night Drive");

    // All three values are moved away from the copied ones, so the paste has to bring them back
    // itself.
    set ("decay", 1.0f);
    set ("width", 20.0f);
    set ("fxType", 2.0f);
    const int generation = processor->presetGeneration.load();
    const int program = processor->getCurrentProgram();

    editor->handlePresetMenuResult (9002);
    EXPECT_TRUE (alerts.isEmpty());
    EXPECT_NEAR (raw ("decay"), 7.5f, 1.0e-4f);
    EXPECT_NEAR (raw ("width"), 140.0f, 1.0e-4f);
    EXPECT_FLOAT_EQ (raw ("fxType"), 9.0f);
    EXPECT_EQ (processor->currentPresetName.get(), "DNA: Night Drive");
    EXPECT_EQ (editor->presetNameButton.getButtonText(), "DNA: Night Drive");
    // A paste counts as one new preset load, yet it leaves the selected program number alone.
    EXPECT_EQ (processor->presetGeneration.load(), generation + 1);
    EXPECT_EQ (processor->getCurrentProgram(), program);
}

TEST_F (DnaTest, RefusedTextShowsTheWarningAndChangesNothing)
{
    // A full form whose XML yields no parameter: the reader stops at the unquoted attribute.
    juce::MemoryOutputStream zipped;
    {
        // The inner block matters: the compressor writes its last bytes when it is destroyed, so
        // zipped is complete only after the closing brace.
        juce::GZIPCompressorOutputStream zlib (zipped, 9, 15);
        const juce::String xml ("<VELORA_REVERB_PARAMETERS presetName=\"Broken\"><PARAM id=decay value=2.0/>"
                                "</VELORA_REVERB_PARAMETERS>");
        zlib.write (xml.toRawUTF8(), xml.getNumBytesAsUTF8());
    }
    const juce::String broken = "QUARN-VR1-A01P00F00-" + juce::Base64::toBase64 (zipped.getData(), zipped.getDataSize());

    // The texts fail at successive stages: no prefix, a prefix with nothing after it, characters
    // outside Base64, Base64 that holds no zlib stream, and a stream that unpacks to faulty XML.
    const juce::String refused[] = { "hello", "QUARN-VR1-", "QUARN-VR1-A01P00F00-%%%notbase64",
                                     "QUARN-VR1-A01P00F00-AAAA", broken };
    set ("width", 77.0f);
    set ("algoBank", 1.0f);
    set ("fxTarget", 1.0f);
    // A snapshot of the normalised values. They are compared exactly later, since a refused paste
    // must not write any parameter, not even with a nearly equal value.
    std::map<juce::String, float> before;
    for (auto* param : processor->getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
            before[ranged->paramID] = ranged->getValue();
    const int generation = processor->presetGeneration.load();
    const auto name = processor->currentPresetName.get();

    for (const auto& text : refused)
    {
        clipboard.text = text;
        editor->pastePresetDnaFromClipboard();
    }
    // One warning for each refused text. The pastes share one list, so a missing or doubled
    // warning shows up in the count.
    ASSERT_EQ (alerts.size(), (int) std::size (refused));
    for (const auto& alert : alerts)
        EXPECT_EQ (alert, "Invalid Preset DNA | Clipboard does not contain a valid QUARN-VR1-... Preset DNA string.");
    for (const auto& [id, value] : before)
        EXPECT_EQ (processor->parameterTree.getParameter (id)->getValue(), value) << id;
    EXPECT_EQ (processor->presetGeneration.load(), generation);
    EXPECT_EQ (processor->currentPresetName.get(), name);
    EXPECT_EQ (editor->presetNameButton.getButtonText(), name);
}

TEST_F (DnaTest, ShortFormFromTheClipboardSetsFiveParametersAtMost)
{
    // The prefix is accepted in lower case. This form carries no name, so the preset ends up as
    // "DNA: Vault Preset".
    clipboard.text = "quarn-vr1--220312-";
    // Width is not part of the short form, so 33 has to survive the paste.
    set ("width", 33.0f);
    editor->handlePresetMenuResult (9002);
    EXPECT_TRUE (alerts.isEmpty());
    EXPECT_FLOAT_EQ (raw ("algo"), 10.0f);
    EXPECT_FLOAT_EQ (raw ("algoBank"), 1.0f);
    EXPECT_FLOAT_EQ (raw ("preampModel"), 3.0f);
    EXPECT_FLOAT_EQ (raw ("fxEnabled"), 1.0f);
    EXPECT_FLOAT_EQ (raw ("fxType"), 10.0f);
    EXPECT_NEAR (raw ("width"), 33.0f, 1.0e-4f);
    EXPECT_EQ (processor->currentPresetName.get(), "DNA: Vault Preset");
}

TEST_F (DnaTest, ShareCopiesTheDnaAndOpensTheLinkWithEscapedQuery)
{
    // Two stacked prefixes must both go, leaving "Big & Bright". The ampersand and the space then
    // test the escaping.
    processor->currentPresetName = juce::String ("DNA: User: Big & Bright");
    editor->handlePresetMenuResult (9003);

    ASSERT_EQ (browser.opened.size(), 1);
    const auto link = browser.opened[0];
    EXPECT_TRUE (clipboard.text.startsWith ("QUARN-VR1-"));
    // An unescaped ampersand in the name would end the name parameter early and start another one.
    EXPECT_EQ (link, juce::String (PresetDna::kShareSiteAddress) + "/?preset=" + juce::URL::addEscapeChars (clipboard.text, true)
                         + "&name=" + juce::URL::addEscapeChars ("Big & Bright", true));
    // Either way of writing a space in a query is accepted here, as a plus or as %20.
    EXPECT_TRUE (link.contains ("&name=Big%20%26%20Bright") || link.contains ("&name=Big+%26+Bright"));
    EXPECT_FALSE (link.contains (" "));
    EXPECT_EQ (editor->presetNameButton.getButtonText(), "DNA Copied - Opening Vault...");

    // A name of nothing but spaces counts as empty, so the link falls back to a fixed title.
    processor->currentPresetName = juce::String ("  ");
    editor->sharePresetOnline();
    ASSERT_EQ (browser.opened.size(), 2);
    EXPECT_TRUE (browser.opened[1].endsWith ("&name=" + juce::URL::addEscapeChars ("Custom Velora Patch", true)));
}

TEST_F (DnaTest, CopyAndShareConfirmationsStayAboutOneAndAHalfSecondsUnlessAnotherPresetLoads)
{
    struct Case { int menuItem; const char* note; };
    const Case cases[] = { { 9001, "Preset DNA Copied!" }, { 9003, "DNA Copied - Opening Vault..." } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.note);
        // Each pass starts again from program 3, because the previous one ended by stepping to
        // another preset.
        processor->setCurrentProgram (3);
        const auto name = processor->currentPresetName.get();
        editor->timerCallback();

        const double before = juce::Time::getMillisecondCounterHiRes();
        editor->handlePresetMenuResult (c.menuItem);
        // The deadline is an absolute time, 1500 ms after the click. The 100 ms margin allows for
        // the time the handler itself takes.
        EXPECT_NEAR (editor->presetNameNoteUntilMs - before, 1500.0, 100.0);
        // Each refresh would put the preset name back if it ignored the deadline, so the note has
        // to survive twenty of them.
        for (int i = 0; i < 20; ++i)    // the refresh keeps running meanwhile
            editor->timerCallback();
        EXPECT_EQ (editor->presetNameButton.getButtonText(), c.note);

        // Moving the deadline into the past stands in for waiting.
        editor->presetNameNoteUntilMs = juce::Time::getMillisecondCounterHiRes() - 1.0;   // 1.5 s later
        editor->timerCallback();
        EXPECT_EQ (editor->presetNameButton.getButtonText(), name);

        // Choosing another preset while the note shows puts the new name up at once.
        editor->handlePresetMenuResult (c.menuItem);
        // The new note's deadline is still ahead here, so the name can appear only if loading a
        // preset cancels the note.
        editor->stepProgram (+1);
        EXPECT_EQ (editor->presetNameButton.getButtonText(), processor->currentPresetName.get());
        EXPECT_NE (processor->currentPresetName.get(), name);
    }
}
