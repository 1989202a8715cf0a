// XML from outside that would hang the framework's parser (a processing instruction followed by text inside the root
// element loops forever in JUCE 7.0.5) or make it read outside its buffer (a malformed character reference) is refused
// promptly by every reader: host state blocks, preset files, preset DNA and FX presets. A hang here would freeze the
// host while it opens a project; an overread runs in every new instance that scans a folder holding such a file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <future>
#include <iostream>
#include <thread>

#include "core/UntrustedXml.h"
#include "core/VeloraReverb.h"
#include "presets/FxPresets.h"
#include "presets/PresetDna.h"
#include "presets/PresetDnaSharing.h"
#include "presets/PresetLibrary.h"
#include "tests/presets/PresetLibraryTestSupport.h"

namespace
{
// Runs fn on a worker and gives it a generous deadline; a reader that never returns cannot be recovered from, so the
// whole run stops with a clear message instead of timing out silently.
template <typename Fn>
bool returnsPromptly (const char* what, Fn&& fn)
{
    std::packaged_task<bool()> task (std::forward<Fn> (fn));
    auto result = task.get_future();
    std::thread worker (std::move (task));
    if (result.wait_for (std::chrono::seconds (60)) != std::future_status::ready)
    {
        std::cerr << "HANG: " << what << " never returned\n";
        std::abort();
    }
    worker.join();
    return result.get();
}

juce::String withInstructionInsideRoot (const juce::String& xml)
{
    const int rootStart = xml.indexOf ("<VELORA_");
    const int rootEnd = xml.indexOfChar (rootStart, '>') + 1;
    return xml.substring (0, rootEnd) + "<?x?>y" + xml.substring (rootEnd);
}

// A host state block around any text, framed the way the processor writes its own.
juce::MemoryBlock stateBlockOf (const juce::String& text)
{
    const auto utf8 = text.toStdString();
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) utf8.size() + 1);
    out.write (utf8.data(), utf8.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

// A preset DNA text around any XML text, framed the way the encoder frames its own.
juce::String dnaOf (const juce::String& xml)
{
    juce::MemoryOutputStream zipped;
    {
        juce::GZIPCompressorOutputStream z (zipped, 9);   // zlib framing
        z.writeText (xml, false, false, nullptr);
    }
    return "QUARN-VR1-A10P01F00-" + juce::Base64::toBase64 (zipped.getData(), zipped.getDataSize());
}

// Twelve bytes that made the framework's parser read past the end of a string: the unknown name "<0>&#x" is parsed
// again as markup, and there the reference "&#x" runs into the end of that string.
constexpr const char* kOverreadingFile = "<6>&<0>&#x;>";

class HostileXml : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processor = std::make_unique<VeloraReverbAudioProcessor>();
        processor->setCurrentProgram (5);
        std::unique_ptr<juce::XmlElement> xml (processor->parameterTree.copyState().createXml());
        ASSERT_NE (xml, nullptr);
        stateXml = xml->toString();
        hostile = withInstructionInsideRoot (stateXml);
        ASSERT_NE (hostile, stateXml);
        generation = processor->presetGeneration.load();
    }

    std::unique_ptr<VeloraReverbAudioProcessor> processor;
    juce::String stateXml, hostile;
    int generation = 0;
};

TEST_F (HostileXml, OnlyInstructionsBeforeTheRootAreAccepted)
{
    const struct { const char* text; bool ok; } cases[] = {
        { "<?xml version=\"1.0\"?><A><B x=\"1\"/></A>", true },
        { "  <!-- c --><?xml version=\"1.0\"?>\n<A/>", true },
        { "<A>text</A>", true },
        { "<A><?x?>y</A>", false },
        { "<?xml version=\"1.0\"?><A><B/><?pi data?></A>", false },
        { "<A/><?x?>", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (UntrustedXml::processingInstructionsOnlyBeforeRoot (c.text), c.ok) << c.text;
}

TEST_F (HostileXml, HostStateWithAnInstructionInsideTheRootIsRefusedPromptly)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (stateXml), block);
    const auto out = stateBlockOf (hostile);

    auto& p = *processor;
    EXPECT_TRUE (returnsPromptly ("setStateInformation", [&] {
        p.setStateInformation (out.getData(), (int) out.getSize());
        return true;
    }));
    EXPECT_EQ (p.presetGeneration.load(), generation);

    // The same block without the instruction applies.
    p.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (p.presetGeneration.load(), generation + 1);
}

TEST_F (HostileXml, PresetFileDnaAndFxPresetWithAnInstructionInsideTheRootAreRefusedPromptly)
{
    auto& p = *processor;
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("velora-hostile-" + juce::String (juce::Random::getSystemRandom().nextInt())
                                         + ".vprpreset");
    ASSERT_TRUE (file.replaceWithText (hostile));
    EXPECT_FALSE (returnsPromptly ("loadPresetFromFile", [&] { return PresetLibrary::loadPresetFromFile (p, file); }));
    file.deleteFile();

    const auto dna = PresetDna::encodeState (p.parameterTree.copyState(), "Hostile");
    ASSERT_TRUE (dna.isNotEmpty());
    // Re-encode a text the way the encoder frames it; the clean text decodes, so only the instruction is refused.
    auto framed = [&dna] (const juce::String& xml) {
        juce::MemoryOutputStream zipped;
        {
            juce::GZIPCompressorOutputStream z (zipped, 9);   // zlib framing
            z.writeText (xml, false, false, nullptr);
        }
        return dna.upToLastOccurrenceOf ("-", true, false) + juce::Base64::toBase64 (zipped.getData(), zipped.getDataSize());
    };
    EXPECT_TRUE (PresetDna::decode (framed (stateXml)).isValid());
    EXPECT_FALSE (returnsPromptly ("decodeQuarnPresetDna", [&] { return decodeQuarnPresetDna (p, framed (hostile)); }));

    FxSlotValues values;
    const juce::String fx = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<VELORA_FX_PRESET version=\"1\" Enabled=\"1\" Type=\"8\"><?x?>y</VELORA_FX_PRESET>";
    EXPECT_FALSE (returnsPromptly ("FxPresets::parseText", [&] { return FxPresets::parseText (fx, values); }));

    EXPECT_EQ (p.presetGeneration.load(), generation);
}
TEST_F (HostileXml, OverlongOrBrokenUtf8IsRefusedBeforeAnyStringFunctionRuns)
{
    const struct { const char* bytes; bool ok; } cases[] = {
        { "plain", true }, { "\xc3\xa9t\xc3\xa9", true }, { "\xe2\x86\x92 \xf0\x9f\x8e\xb5", true },
        { "\xc0\xb1", false }, { "\xe0\x80\xaf", false }, { "\xed\xa0\x80", false }, { "\xf4\x90\x80\x80", false },
        { "\xc3", false }, { "\xff", false }, { "a\x80", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (UntrustedXml::isStrictUtf8 (c.bytes, std::strlen (c.bytes)), c.ok) << c.bytes;

    // An overlong '1' inside preset DNA, a host state and a preset file: refused, nothing applied.
    auto& p = *processor;
    const auto dna = PresetDna::encodeState (p.parameterTree.copyState(), "Overlong");
    juce::MemoryBlock raw;
    raw.append (dna.toRawUTF8(), 60);
    raw.append ("\xc0\xb1", 2);
    raw.append (dna.toRawUTF8() + 60, dna.getNumBytesAsUTF8() - 60);
    raw.append ("", 1);
    EXPECT_FALSE (decodeQuarnPresetDna (p, juce::String (juce::CharPointer_UTF8 (static_cast<const char*> (raw.getData())))));

    const auto xml = stateXml.toStdString();
    const auto cut = xml.find ("value=\"") + 7;
    const std::string bad = xml.substr (0, cut) + "\xc0\xb1" + xml.substr (cut);
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) bad.size() + 1);
    out.write (bad.data(), bad.size());
    out.writeByte (0);
    p.setStateInformation (out.getData(), (int) out.getDataSize());

    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("velora-overlong-" + juce::String (juce::Random::getSystemRandom().nextInt())
                                         + ".vprpreset");
    ASSERT_TRUE (file.replaceWithData (bad.data(), bad.size()));
    EXPECT_FALSE (PresetLibrary::loadPresetFromFile (p, file));
    file.deleteFile();

    EXPECT_EQ (p.presetGeneration.load(), generation);
}

TEST (HostileXmlReferences, OnlyWellFormedReferencesReachTheParser)
{
    const struct { const char* text; bool ok; } cases[] = {
        { "<a/>", true },
        { "<a b=\"&amp;&lt;&gt;&quot;&apos;\"/>", true },
        { "<a>&#65;&#x41;&#x4a;&#x4A;&#1;&#x10FFFF;&#000000000065;&#x00000041;</a>", true },
        { "<a>&#233;&#x1F3B5;</a>", true },
        { kOverreadingFile, false },
        { "<a>&#x</a>", false },        // no digits, no ';': the parser steps over the '<' of the closing tag
        { "<a>&#x;</a>", false },       // no digits
        { "<a>&#;</a>", false },
        { "<a>&#</a>", false },
        { "<a>&#x41</a>", false },      // no ';'
        { "<a>&#65</a>", false },
        { "<a>&#X41;</a>", false },     // the 'x' is lower case
        { "<a>&#x000000041;</a>", false },   // more hex digits than the parser reads
        { "<a>&#0000000000065;</a>", false },   // more decimal digits than the parser reads
        { "<a>&#0;</a>", false },
        { "<a>&#x110000;</a>", false },
        { "<a>&#xD800;</a>", false },
        { "<a>&#xFFFFFFFF;</a>", false },
        { "<a>&#-1;</a>", false },
        { "<a>&AMP;</a>", false },
        { "<a>&nbsp;</a>", false },
        { "<a>& amp;</a>", false },
        { "<a>AT&T</a>", false },
        { "<a b=\"&#x\"/>", false },
        // Inside a comment or a CDATA section an '&' is text the parser skips whole.
        { "<a><!-- Tom & Jerry --></a>", true },
        { "<!-- Drums & Bass --><a/>", true },
        { "<a><![CDATA[Drums & Bass &#x]]></a>", true },
        { "<a b=\"1\"><!-- & --><c d=\"&amp;\"/>&#65;<![CDATA[&]]></a>", true },
        { "<a><!--&--><!---&---></a>", true },
        // Only where the parser skips them: a quoted value is read whole, an unended section is text.
        { "<a b=\"<!-- & -->\"/>", false },
        { "<a b='<![CDATA[ & ]]>'/>", false },
        { "<a><!-- & </a>", false },
        { "<a><![CDATA[ & </a>", false },
        { "<a><!-- --> & <!-- --></a>", false },
        { "<a><!-->&<!-- --></a>", true },   // "<!-->" opens a comment that the next "-->" ends
        { "<a>]]>&</a>", false },
        { "<a><![CDATA[x]]>&#x<!-- --></a>", false },
        { "<a>&</a>", false },
        { "<a>&", false },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (UntrustedXml::referencesWellFormed (c.text), c.ok) << c.text;
        if (! c.ok)
        {
            EXPECT_EQ (UntrustedXml::parse (c.text), nullptr) << c.text;
        }
    }

    // The well-formed ones still read as what they name.
    const auto xml = UntrustedXml::parse ("<a b=\"&amp;&lt;&gt;&quot;&apos;\">&#65;&#x42;&#233;</a>");
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("b"), "&<>\"'");
    EXPECT_EQ (xml->getAllSubText(), juce::String::fromUTF8 ("AB\xc3\xa9"));
}

TEST_F (HostileXml, MalformedReferencesAreRefusedByEveryReaderAndNothingChanges)
{
    auto& p = *processor;
    const auto before = snapshotParameters (p);
    const auto scratch = velora::test::uniqueScratchFolder ("velora-hostile-references");
    ASSERT_TRUE (scratch.createDirectory());

    // Besides the overreading file: our own documents with "&#x;" after the root's start tag, which the framework's
    // parser reads as nothing at all and would have let through.
    auto withEmptyReference = [] (const juce::String& xml) {
        const int rootEnd = xml.indexOfChar (xml.indexOf ("<VELORA_"), '>') + 1;
        return xml.substring (0, rootEnd) + "&#x;" + xml.substring (rootEnd);
    };
    const juce::String fxXml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                               "<VELORA_FX_PRESET version=\"1\" Enabled=\"1\" Type=\"8\">"
                               "</VELORA_FX_PRESET>";
    FxSlotValues values;
    ASSERT_TRUE (FxPresets::parseText (fxXml, values));
    ASSERT_TRUE (decodeQuarnPresetDna (p, dnaOf (stateXml)));
    generation = p.presetGeneration.load();

    for (const auto& text : { juce::String (kOverreadingFile), withEmptyReference (stateXml) })
    {
        const auto block = stateBlockOf (text);
        p.setStateInformation (block.getData(), (int) block.getSize());

        const auto presetFile = scratch.getChildFile ("hostile.vprpreset");
        ASSERT_TRUE (presetFile.replaceWithText (text));
        EXPECT_EQ (PresetLibrary::readPresetXml (presetFile), nullptr) << text;
        EXPECT_FALSE (PresetLibrary::loadPresetFromFile (p, presetFile)) << text;

        EXPECT_FALSE (decodeQuarnPresetDna (p, dnaOf (text))) << text;
    }
    for (const auto& text : { juce::String (kOverreadingFile), withEmptyReference (fxXml) })
    {
        const auto fxFile = scratch.getChildFile ("hostile.vfxpreset");
        ASSERT_TRUE (fxFile.replaceWithText (text));
        EXPECT_FALSE (FxPresets::readFile (fxFile, values)) << text;
        EXPECT_FALSE (FxPresets::parseText (text, values)) << text;
    }

    EXPECT_EQ (p.presetGeneration.load(), generation);
    EXPECT_EQ (snapshotParameters (p), before);
    scratch.deleteRecursively();
}

// "<!-- Drums & Bass -->" is well-formed: every reader takes a document that holds such a comment or CDATA section.
TEST_F (HostileXml, AnAmpersandInACommentOrCdataSectionIsAcceptedByEveryReader)
{
    auto& p = *processor;
    VeloraReverbAudioProcessor source;
    source.setCurrentProgram (40);
    const auto expected = snapshotParameters (source);
    ASSERT_NE (expected, snapshotParameters (p));
    std::unique_ptr<juce::XmlElement> sourceXml (source.parameterTree.copyState().createXml());
    const auto other = sourceXml->toString();
    const auto scratch = velora::test::uniqueScratchFolder ("velora-comment-ampersand");
    ASSERT_TRUE (scratch.createDirectory());

    auto afterRootStart = [] (const juce::String& xml, const juce::String& insert) {
        const int rootEnd = xml.indexOfChar (xml.indexOf ("<VELORA_"), '>') + 1;
        return xml.substring (0, rootEnd) + insert + xml.substring (rootEnd);
    };
    for (const juce::String insert : { "<!-- Drums & Bass -->", "<![CDATA[Drums & Bass]]>" })
    {
        const auto text = afterRootStart (other, insert);
        p.setCurrentProgram (5);
        const auto block = stateBlockOf (text);
        p.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (snapshotParameters (p), expected) << "host state: " << insert;

        p.setCurrentProgram (5);
        const auto presetFile = scratch.getChildFile ("Drums.vprpreset");
        ASSERT_TRUE (presetFile.replaceWithText (text));
        EXPECT_TRUE (PresetLibrary::loadPresetFromFile (p, presetFile)) << insert;
        EXPECT_EQ (snapshotParameters (p), expected) << "preset file: " << insert;

        p.setCurrentProgram (5);
        EXPECT_TRUE (decodeQuarnPresetDna (p, dnaOf (text))) << insert;
        EXPECT_EQ (snapshotParameters (p), expected) << "preset DNA: " << insert;

        const auto fxText = afterRootStart ("<VELORA_FX_PRESET version=\"1\" Type=\"8\" Depth=\"33\">"
                                            "</VELORA_FX_PRESET>", insert);
        FxSlotValues values;
        EXPECT_TRUE (FxPresets::parseText (fxText, values)) << insert;
        const auto fxFile = scratch.getChildFile ("Drums.vfxpreset");
        ASSERT_TRUE (fxFile.replaceWithText (fxText));
        ASSERT_TRUE (FxPresets::readFile (fxFile, values)) << insert;
        EXPECT_EQ (values[FxSlotValues::Depth], 33.0f);
    }
    scratch.deleteRecursively();
}

// The framework's reader stops at an unquoted attribute of the root and drops the rest of the document without an
// error: such a text yields no parameter. Whichever way it arrives (a preset file loaded, a user program chosen, a
// preset DNA pasted) it is refused (no new name, no generation step, no value changed: the upgrade every stored tree
// goes through would otherwise reset the bank, the FX places and styles); so is a root that holds no parameter of ours.
TEST_F (HostileXml, ATreeThatYieldsNoParameterIsRefusedByLoadProgramAndPasteAndNothingChanges)
{
    auto& p = *processor;
    VeloraReverbAudioProcessor source;
    source.setCurrentProgram (40);
    std::unique_ptr<juce::XmlElement> sourceXml (source.parameterTree.copyState().createXml());
    const auto other = sourceXml->toString();
    const auto rootStart = other.indexOf ("<VELORA_REVERB_PARAMETERS") + (int) std::strlen ("<VELORA_REVERB_PARAMETERS");

    const juce::String texts[] = {
        other.substring (0, rootStart) + " n=1" + other.substring (rootStart),
        other.substring (0, rootStart) + " presetName=Drums" + other.substring (rootStart),
        "<VELORA_REVERB_PARAMETERS presetName=\"Broken\"><PARAM id=decay value=2.0/></VELORA_REVERB_PARAMETERS>",
        "<VELORA_REVERB_PARAMETERS presetName=\"Empty\"/>",
        "<VELORA_REVERB_PARAMETERS><PARAM id=\"noSuchParameter\" value=\"1\"/></VELORA_REVERB_PARAMETERS>",
    };
    p.setParameterValue ("algoBank", 1.0f, false);   // what the upgrade of such a tree would have put back
    p.setParameterValue ("fxTarget", 2.0f, false);
    const auto before = snapshotParameters (p);
    const auto name = p.currentPresetName.get();
    const auto program = p.getCurrentProgram();
    auto expectNothingChanged = [&] (const juce::String& how)
    {
        EXPECT_EQ (p.currentPresetName.get(), name) << how;
        EXPECT_EQ (p.presetGeneration.load(), generation) << how;
        EXPECT_EQ (p.getCurrentProgram(), program) << how;
        EXPECT_EQ (snapshotParameters (p), before) << how;
    };

    const auto user = VeloraConstants::getRootPresetsFolder().getChildFile (PresetLibrary::kUserFolderName);
    int k = 0;
    for (const auto& text : texts)
    {
        const auto file = user.getChildFile ("Nothing " + juce::String (++k) + ".vprpreset");
        ASSERT_TRUE (file.replaceWithText (text));
        EXPECT_FALSE (PresetLibrary::loadPresetFromFile (p, file)) << text;
        expectNothingChanged ("loaded: " + text);
        EXPECT_FALSE (decodeQuarnPresetDna (p, dnaOf (text))) << text;
        expectNothingChanged ("pasted: " + text);
    }

    // The user presets list files by name; one that yields nothing is refused when its program is chosen.
    p.refreshUserPresetsFromDisk();
    const auto listed = p.userPresets.get();
    int chosen = 0;
    for (size_t j = 0; j < listed.size(); ++j)
    {
        if (! listed[j].name.startsWith ("Nothing "))
            continue;
        p.setCurrentProgram (kNumFactoryPrograms + (int) j);
        expectNothingChanged ("chosen: " + listed[j].name);
        ++chosen;
    }
    EXPECT_EQ (chosen, k);
    for (int i = 1; i <= k; ++i)
        user.getChildFile ("Nothing " + juce::String (i) + ".vprpreset").deleteFile();
}

TEST (HostileXmlInTheLibrary, ANewInstanceSkipsTheOverreadingFileInTheFxFolderAndRefusesItAsAProgram)
{
    ScratchHome home;
    {
        VeloraReverbAudioProcessor first;   // writes the library
    }
    const auto user = home.presetsRoot().getChildFile (PresetLibrary::kUserFolderName);
    const auto fx = VeloraReverbAudioProcessor::getFxPresetsFolder();
    ASSERT_TRUE (fx.createDirectory());
    ASSERT_TRUE (user.getChildFile ("hostile.vprpreset").replaceWithText (kOverreadingFile));
    ASSERT_TRUE (fx.getChildFile ("hostile.vfxpreset").replaceWithText (kOverreadingFile));

    VeloraReverbAudioProcessor p;   // lists the user presets by name and reads the FX presets
    EXPECT_TRUE (p.userFxPresets.empty());
    ASSERT_EQ (p.userPresets.get().size(), 1u);
    const auto name = p.currentPresetName.get();
    const int generation = p.presetGeneration.load();
    p.setCurrentProgram (kNumFactoryPrograms);   // the file is read, and refused, only now
    EXPECT_EQ (p.currentPresetName.get(), name);
    EXPECT_EQ (p.presetGeneration.load(), generation);
}
} // namespace
