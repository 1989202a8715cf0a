// Preset DNA on the processor: copy and paste round trip, short forms, refused texts that change nothing, and the
// share action through recording clipboard and browser seams.
#include <gtest/gtest.h>

#include "presets/PresetDnaSharing.h"
#include "tests/presets/PresetLibraryTestSupport.h"
#include "tests/support/ScratchFolder.h"

namespace
{
using P = VeloraReverbAudioProcessor;

struct RecordingClipboard : ClipboardAccess
{
    juce::String text;
    void copyText (const juce::String& t) override { text = t; }
    juce::String pasteText() override { return text; }
};

struct RecordingBrowser : BrowserOpener
{
    juce::StringArray opened;
    bool open (const juce::String& address) override
    {
        opened.add (address);
        return true;
    }
};

class PresetDnaSharingTest : public ::testing::Test
{
protected:
    // One scratch home per suite: the first processor writes the factory library, the others find its stamp.
    static void SetUpTestSuite() { home = std::make_unique<ScratchHome>(); }
    static void TearDownTestSuite() { home.reset(); }
    static inline std::unique_ptr<ScratchHome> home;

    std::unique_ptr<P> processor = std::make_unique<P>();
    P& p = *processor;
    RecordingClipboard clipboard;
    RecordingBrowser browser;
    juce::StringArray alerts;
    PresetDnaSharing::AlertPresenter recordAlert = [this] (const juce::String& title, const juce::String& message) {
        alerts.add (title + " | " + message);
    };

    float value (const char* id) { return plainValue (p, id); }

    struct Observed
    {
        ParameterSnapshot params;
        juce::String name;
        int generation, program;
        bool operator== (const Observed& o) const
        {
            return params == o.params && name == o.name && generation == o.generation && program == o.program;
        }
    };
    Observed observe() { return { snapshotParameters (p), p.currentPresetName.get(), p.presetGeneration.load(),
                                  p.currentProgram.load() }; }
};

juce::String dnaOfXml (const juce::String& xml)
{
    juce::MemoryOutputStream out;
    {
        juce::GZIPCompressorOutputStream z (out, 9, 15);
        z.write (xml.toRawUTF8(), xml.getNumBytesAsUTF8() + 1);
        z.flush();
    }
    return "QUARN-VR1-A01P00F00-" + juce::Base64::toBase64 (out.getData(), out.getDataSize());
}
} // namespace

TEST_F (PresetDnaSharingTest, CopyThenPasteRestoresTheSoundAndNamesIt)
{
    setPlainValue (p, "algoBank", 1.0f);
    setPlainValue (p, "algo", 4.0f);
    setPlainValue (p, "decay", 7.77f);
    setPlainValue (p, "fx2Type", 6.0f);
    setPlainValue (p, "gain", -3.3f);
    p.currentPresetName = "User: DNA: Marble";
    const auto sound = snapshotParameters (p);

    const auto dna = PresetDnaSharing::copyToClipboard (p, clipboard);
    EXPECT_EQ (clipboard.text, dna);
    EXPECT_TRUE (dna.startsWith ("QUARN-VR1-A16P")) << dna;

    p.setCurrentProgram (12);
    ASSERT_NE (snapshotParameters (p), sound);
    const int generation = p.presetGeneration.load();

    ASSERT_TRUE (PresetDnaSharing::pasteFromClipboard (p, clipboard, recordAlert));
    EXPECT_TRUE (alerts.isEmpty());
    EXPECT_EQ (snapshotParameters (p), sound);
    EXPECT_EQ (p.currentPresetName.get(), juce::String ("DNA: Marble"));
    EXPECT_EQ (p.presetGeneration.load(), generation + 1);
    EXPECT_EQ (p.currentProgram.load(), 12) << "the program number stays";
    EXPECT_EQ (p.parameterTree.state.getType().toString(), juce::String ("VELORA_REVERB_PARAMETERS"));
}

TEST_F (PresetDnaSharingTest, NamelessDnaIsCalledCustomPatch)
{
    p.currentPresetName = "  ";
    ASSERT_TRUE (decodeQuarnPresetDna (p, encodeQuarnPresetDna (p.parameterTree, p.currentPresetName.get())));
    EXPECT_EQ (p.currentPresetName.get(), juce::String ("DNA: Custom Patch"));
}

TEST_F (PresetDnaSharingTest, OlderTreeIsUpgradedAndAMissingParameterKeepsItsValue)
{
    setPlainValue (p, "width", 150.0f);
    setPlainValue (p, "algoBank", 1.0f);
    ASSERT_TRUE (decodeQuarnPresetDna (p, dnaOfXml ("<VELORA_REVERB_PARAMETERS presetName=\"Old\">"
                                                    "<PARAM id=\"algo\" value=\"3\"/></VELORA_REVERB_PARAMETERS>")));
    EXPECT_EQ (value ("algo"), 3.0f);
    EXPECT_EQ (value ("algoBank"), 0.0f) << "a tree without the bank is a first-bank tree";
    EXPECT_EQ (value ("width"), 150.0f);
    EXPECT_EQ (p.currentPresetName.get(), juce::String ("DNA: Old"));
}

TEST_F (PresetDnaSharingTest, ShortFormsWriteFiveParametersAtMost)
{
    setPlainValue (p, "fxType", 4.0f);
    setPlainValue (p, "fxEnabled", 0.0f);
    auto before = snapshotParameters (p);

    ASSERT_TRUE (decodeQuarnPresetDna (p, "QUARN-VR1--220312-"));
    EXPECT_EQ (value ("algo"), 10.0f);
    EXPECT_EQ (value ("algoBank"), 1.0f);
    EXPECT_EQ (value ("preampModel"), 3.0f);
    EXPECT_EQ (value ("fxEnabled"), 1.0f);
    EXPECT_EQ (value ("fxType"), 10.0f) << "a short form stops at the eleventh type";
    EXPECT_EQ (p.currentPresetName.get(), juce::String ("DNA: Vault Preset"));

    auto after = snapshotParameters (p);
    for (const char* id : { "algo", "algoBank", "preampModel", "fxEnabled", "fxType" })
        after[id] = before[id];
    EXPECT_EQ (after, before);

    ASSERT_TRUE (decodeQuarnPresetDna (p, "quarn-vr1-Quiet-000900-"));
    EXPECT_EQ (value ("algo"), 0.0f);
    EXPECT_EQ (value ("algoBank"), 0.0f);
    EXPECT_EQ (value ("preampModel"), 5.0f);
    EXPECT_EQ (value ("fxEnabled"), 0.0f);
    EXPECT_EQ (value ("fxType"), 10.0f) << "FX off leaves the type alone";
    EXPECT_EQ (p.currentPresetName.get(), juce::String ("DNA: Quiet"));

    ASSERT_TRUE (decodeQuarnPresetDna (p, "QUARN-VR1-$(touch x) \"q\" `b`-120001-"));
    EXPECT_EQ (value ("algo"), 0.0f);
    EXPECT_EQ (value ("algoBank"), 1.0f);
    EXPECT_EQ (value ("fxType"), 0.0f);
    EXPECT_EQ (p.currentPresetName.get(), juce::String ("DNA: $(touch x) \"q\" `b`")) << "kept as plain text";
}

TEST_F (PresetDnaSharingTest, RefusedTextsChangeNothing)
{
    setPlainValue (p, "decay", 4.4f);
    setPlainValue (p, "algoBank", 1.0f);   // where an upgraded empty tree would have put the first bank back
    setPlainValue (p, "fx2Target", 1.0f);
    p.currentProgram = 33;

    const juce::String refused[] = {
        "",
        "QUARN-VR1-",
        "QUARN-VR1-A01P00F00-!!!!",
        "QUARN-VR1-" + juce::String::repeatedString ("A", 99991),
        dnaOfXml ("<!DOCTYPE x [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><VELORA_REVERB_PARAMETERS>"
                  "<PARAM id=\"gain\" value=\"&e;\"/></VELORA_REVERB_PARAMETERS>"),
        dnaOfXml ("<VELORA_REVERB_PARAMETERS><PARAM id=\"decay\" value=\"nan\"/></VELORA_REVERB_PARAMETERS>"),
        dnaOfXml ("<OTHER_ROOT><PARAM id=\"decay\" value=\"2\"/></OTHER_ROOT>"),
        // Trees that name no parameter of ours: the reader stops at an unquoted attribute, an empty root, unknown IDs.
        dnaOfXml ("<VELORA_REVERB_PARAMETERS presetName=\"Broken\"><PARAM id=decay value=2.0/></VELORA_REVERB_PARAMETERS>"),
        dnaOfXml ("<VELORA_REVERB_PARAMETERS presetName=\"Empty\"/>"),
        dnaOfXml ("<VELORA_REVERB_PARAMETERS><PARAM id=\"noSuchParameter\" value=\"1\"/><PARAM value=\"3\"/>"
                  "</VELORA_REVERB_PARAMETERS>"),
        "QUARN-VR1-$(rm -rf ~) \"x\" `y`-010203-",
    };

    for (const auto& text : refused)
    {
        const auto before = observe();
        clipboard.text = text;
        alerts.clear();
        EXPECT_FALSE (PresetDnaSharing::pasteFromClipboard (p, clipboard, recordAlert)) << text.substring (0, 60);
        EXPECT_TRUE (observe() == before) << text.substring (0, 60);
        EXPECT_EQ (alerts, juce::StringArray ("Invalid Preset DNA | Clipboard does not contain a valid "
                                              "QUARN-VR1-... Preset DNA string."));
    }
}

TEST_F (PresetDnaSharingTest, OverLongClipboardTextsShowTheWarningAndChangeNothing)
{
    setPlainValue (p, "decay", 4.4f);
    const auto dna = encodeQuarnPresetDna (p.parameterTree, "Long");

    // A DNA that decodes, made longer than any the product writes by random text in a comment inside its tree.
    juce::Random random (7);
    juce::String noise;
    for (int i = 0; i < 24000; ++i)
        noise << juce::String::charToString ((juce::juce_wchar) ('a' + random.nextInt (26)));
    std::unique_ptr<juce::XmlElement> xml (p.parameterTree.copyState().createXml());
    const auto padded = dnaOfXml (xml->toString().replace ("</VELORA_REVERB_PARAMETERS>",
                                                           "<!--" + noise + "--></VELORA_REVERB_PARAMETERS>"));
    ASSERT_GT (padded.length(), 16384);
    ASSERT_LT (padded.length(), 100000);

    struct Case { const char* what; juce::String text; };
    const Case cases[] = {
        { "a DNA padded past the limit", padded },
        { "a DNA followed by 20000 spaces", dna + juce::String::repeatedString (" ", 20000) },
        { "1 MB", juce::String::repeatedString ("A", 1 << 20) },
        { "3 MB of DNA", juce::String::repeatedString (dna + "\n", (3 << 20) / (dna.length() + 1)) },
        { "10 MB after a prefix", "QUARN-VR1-A01P00F00-" + juce::String::repeatedString ("QUJD", 10 << 18) },
    };
    for (const auto& c : cases)
    {
        p.setCurrentProgram (33);
        const auto before = observe();
        clipboard.text = c.text;
        alerts.clear();
        EXPECT_FALSE (PresetDnaSharing::pasteFromClipboard (p, clipboard, recordAlert)) << c.what;
        EXPECT_TRUE (observe() == before) << c.what;
        EXPECT_EQ (alerts.size(), 1) << c.what;
    }

    // The same DNA without the padding still pastes.
    clipboard.text = dna;
    EXPECT_TRUE (PresetDnaSharing::pasteFromClipboard (p, clipboard, recordAlert));
}

TEST_F (PresetDnaSharingTest, ShareCopiesTheDnaAndOpensOneEscapedLink)
{
    p.currentPresetName = "DNA: User: Hall $(reboot) \"x\" `y`";
    ASSERT_TRUE (PresetDnaSharing::share (p, clipboard, browser));

    ASSERT_EQ (browser.opened.size(), 1);
    const auto link = browser.opened[0];
    EXPECT_EQ (link, PresetDna::shareLink (clipboard.text, p.currentPresetName.get()));
    EXPECT_TRUE (link.contains ("&name=Hall%20%24%28reboot%29%20%22x%22%20%60y%60")) << link;
    EXPECT_FALSE (link.containsAnyOf ("$()`\"' ")) << link;

    // The paste of what was shared restores the same name.
    ASSERT_TRUE (PresetDnaSharing::pasteFromClipboard (p, clipboard, recordAlert));
    EXPECT_EQ (p.currentPresetName.get(), juce::String ("DNA: Hall $(reboot) \"x\" `y`"));
}

TEST (XdgBrowserOpenerCommand, PassesTheAddressAsOneArgumentWithoutAShell)
{
    const juce::String link = "https://vault.example/?preset=a%24b&name=%60x%60; rm -rf ~ $(id)";
    const auto args = XdgBrowserOpener::commandFor (link);
    ASSERT_EQ (args.size(), 2);
    EXPECT_EQ (args[0], juce::String ("xdg-open"));
    EXPECT_EQ (args[1], link);

    EXPECT_EQ (XdgBrowserOpener::commandFor ("-n")[1], juce::String ("./-n")) << "never read as an option";
}

TEST (XdgBrowserOpenerCommand, StartsTheHandlerWithTheLinkAsItsOnlyArgument)
{
    // A stand-in "xdg-open" first on PATH records what it was given. Were a shell involved, "$(touch ...)" would
    // create the marker file.
    auto dir = velora::test::uniqueScratchFolder ("velora-xdg");
    ASSERT_TRUE (dir.createDirectory());
    struct Cleanup { juce::File d; ~Cleanup() { d.deleteRecursively(); } } cleanup { dir };
    const auto marker = dir.getChildFile ("expanded");
    const auto record = dir.getChildFile ("args.txt");
    const auto script = dir.getChildFile ("xdg-open");
    ASSERT_TRUE (script.replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"$0.tmp\" && mv \"$0.tmp\" \""
                                         + record.getFullPathName() + "\"\n", false, false, "\n"));
    ASSERT_TRUE (script.setExecutePermission (true));

    const juce::String oldPath = juce::SystemStats::getEnvironmentVariable ("PATH", {});
    ::setenv ("PATH", (dir.getFullPathName() + ":" + oldPath).toRawUTF8(), 1);

    const juce::String link = "https://vault.example/?preset=x&name=$(touch " + marker.getFullPathName()
                            + ") `id` \"q\" ; echo";
    {
        XdgBrowserOpener opener;
        EXPECT_TRUE (opener.open (link));
        for (int i = 0; i < 500 && ! record.existsAsFile(); ++i)
            juce::Thread::sleep (10);
    }
    ::setenv ("PATH", oldPath.toRawUTF8(), 1);

    ASSERT_TRUE (record.existsAsFile()) << "the stand-in handler never ran";
    EXPECT_EQ (record.loadFileAsString(), "1\n" + link + "\n");
    EXPECT_FALSE (marker.exists());
}
