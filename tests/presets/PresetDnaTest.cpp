// The preset DNA text on its own: encoder format, short forms, and refusal of hostile texts.
#include <gtest/gtest.h>
#include "presets/PresetDna.h"
#include "core/UntrustedXml.h"

namespace
{
juce::ValueTree makeState (std::initializer_list<std::pair<const char*, double>> params)
{
    juce::ValueTree state ("VELORA_REVERB_PARAMETERS");
    for (const auto& [id, value] : params)
    {
        juce::ValueTree p ("PARAM");
        p.setProperty ("id", id, nullptr);
        p.setProperty ("value", value, nullptr);
        state.appendChild (p, nullptr);
    }
    return state;
}

juce::MemoryBlock zlibOf (const void* data, size_t size, int level = 9)
{
    juce::MemoryOutputStream out;
    {
        juce::GZIPCompressorOutputStream z (out, level, 15);
        z.write (data, size);
        z.flush();
    }
    return out.getMemoryBlock();
}

// A full-form text whose payload inflates to exactly these bytes.
juce::String dnaOfBytes (const juce::MemoryBlock& bytes, const juce::String& header = "A01P00F00")
{
    const auto z = zlibOf (bytes.getData(), bytes.getSize());
    return juce::String (PresetDna::kPrefix) + header + "-" + juce::Base64::toBase64 (z.getData(), z.getSize());
}

juce::String dnaOfText (const juce::String& xml, bool zeroTerminated = true)
{
    juce::MemoryBlock bytes (xml.toRawUTF8(), xml.getNumBytesAsUTF8());
    if (zeroTerminated)
        bytes.append ("", 1);
    return dnaOfBytes (bytes);
}

const juce::String kSmallXml = "<VELORA_REVERB_PARAMETERS presetName=\"Tiny\"><PARAM id=\"algo\" value=\"3\"/>"
                               "</VELORA_REVERB_PARAMETERS>";

// XML of exactly `bytes` bytes including the terminating zero, padded with a comment.
juce::String xmlOfInflatedSize (size_t bytes)
{
    const juce::String head = "<VELORA_REVERB_PARAMETERS><PARAM id=\"algo\" value=\"3\"/><!--";
    const juce::String tail = "--></VELORA_REVERB_PARAMETERS>";
    const auto fixed = (size_t) head.length() + (size_t) tail.length() + 1;
    return head + juce::String::repeatedString ("x", (int) (bytes - fixed)) + tail;
}
} // namespace

TEST (PresetDnaEncoder, WritesPrefixHeaderAndLevel9ZlibOfTheTreeWithTheCleanedName)
{
    const auto state = makeState ({ { "algo", 3 }, { "algoBank", 1 }, { "preampModel", 2 },
                                    { "fxEnabled", 1 }, { "fxType", 4 } });
    const auto dna = PresetDna::encodeState (state, "  User: DNA: Night Hall ");

    ASSERT_TRUE (dna.startsWith ("QUARN-VR1-A15P02F05-")) << dna;

    juce::MemoryBlock compressed;
    ASSERT_TRUE (PresetDna::decodeBase64Strict (dna.fromLastOccurrenceOf ("-", false, false), compressed));
    ASSERT_GE (compressed.getSize(), 2u);
    EXPECT_EQ ((juce::uint8) compressed[0], 0x78);
    EXPECT_EQ ((juce::uint8) compressed[1], 0xDA);

    juce::MemoryBlock inflated;
    ASSERT_TRUE (PresetDna::inflateBounded (compressed.getData(), compressed.getSize(), 1 << 20, inflated));
    ASSERT_GT (inflated.getSize(), 0u);
    EXPECT_EQ (inflated[inflated.getSize() - 1], 0) << "the XML is followed by one zero byte";

    const auto xml = juce::String::fromUTF8 ((const char*) inflated.getData(), (int) inflated.getSize() - 1);
    EXPECT_TRUE (xml.startsWith ("<VELORA_REVERB_PARAMETERS presetName=\"Night Hall\"")) << xml;
    EXPECT_FALSE (xml.containsAnyOf ("\r\n"));
    EXPECT_FALSE (xml.contains ("<?xml"));
}

TEST (PresetDnaEncoder, HeaderReportsFxOffAsZeroAndOmitsAnEmptyName)
{
    const auto dna = PresetDna::encodeState (makeState ({ { "algo", 10 }, { "algoBank", 0 }, { "preampModel", 0 },
                                                          { "fxEnabled", 0 }, { "fxType", 7 } }),
                                             "   ");
    EXPECT_TRUE (dna.startsWith ("QUARN-VR1-A11P00F00-")) << dna;

    const auto decoded = PresetDna::decode (dna);
    ASSERT_TRUE (decoded.isValid());
    EXPECT_EQ (decoded.name, juce::String());
    EXPECT_EQ (decoded.displayName(), juce::String ("DNA: Custom Patch"));
    EXPECT_FALSE (decoded.state.hasProperty ("presetName"));
}

TEST (PresetDnaEncoder, InvalidTreeGivesEmptyText)
{
    EXPECT_TRUE (PresetDna::encodeState (juce::ValueTree(), "x").isEmpty());
}

TEST (PresetDnaEncoder, PayloadInflatesWithPythonZlibToTheParameterXml)
{
    const auto python = juce::File ("/usr/bin/python3");
    if (! python.existsAsFile())
        GTEST_SKIP() << "python3 not installed";

    const auto dna = PresetDna::encodeState (makeState ({ { "algo", 5 }, { "decay", 2.5 } }), "Outside View");
    const auto payload = dna.fromLastOccurrenceOf ("-", false, false);

    // The payload travels as one argument; python checks the zlib header and the zero byte itself.
    juce::ChildProcess child;
    ASSERT_TRUE (child.start (juce::StringArray {
        python.getFullPathName(), "-c",
        "import sys, zlib, base64\n"
        "raw = base64.b64decode(sys.argv[1], validate=True)\n"
        "assert raw[:2] == b'\\x78\\xda', raw[:2]\n"
        "text = zlib.decompress(raw)\n"
        "assert text.endswith(b'\\x00')\n"
        "sys.stdout.write(text[:-1].decode('utf-8'))\n",
        payload }));
    const auto output = child.readAllProcessOutput();
    child.waitForProcessToFinish (10000);
    ASSERT_EQ (child.getExitCode(), 0u) << output;

    auto xml = juce::parseXML (output);
    ASSERT_NE (xml, nullptr) << output;
    EXPECT_EQ (xml->getTagName(), juce::String ("VELORA_REVERB_PARAMETERS"));
    EXPECT_EQ (xml->getStringAttribute ("presetName"), juce::String ("Outside View"));
    ASSERT_NE (xml->getChildByAttribute ("id", "decay"), nullptr);
    EXPECT_DOUBLE_EQ (xml->getChildByAttribute ("id", "decay")->getDoubleAttribute ("value"), 2.5);
}

TEST (PresetDnaDecoder, FullFormRoundTripsTheTreeAndName)
{
    const auto state = makeState ({ { "algo", 7 }, { "decay", 3.25 }, { "gain", -1.5 } });
    const auto decoded = PresetDna::decode ("  " + PresetDna::encodeState (state, "Glass Room") + "\n");

    ASSERT_EQ (decoded.form, PresetDna::Decoded::Form::fullForm);
    EXPECT_EQ (decoded.displayName(), juce::String ("DNA: Glass Room"));
    EXPECT_TRUE (decoded.state.isEquivalentTo (state));
}

TEST (PresetDnaDecoder, RootInOtherLetterCaseIsAcceptedAndGetsTheExactType)
{
    const auto decoded = PresetDna::decode (dnaOfText ("<velora_reverb_parameters><PARAM id=\"algo\" value=\"2\"/>"
                                                      "</velora_reverb_parameters>"));
    ASSERT_TRUE (decoded.isValid());
    EXPECT_EQ (decoded.state.getType().toString(), juce::String ("VELORA_REVERB_PARAMETERS"));
}

TEST (PresetDnaDecoder, ShortForms)
{
    struct Case { const char* text; int aa, pp, ff; const char* display; };
    const Case cases[] = {
        { "QUARN-VR1--220312-", 22, 3, 12, "DNA: Vault Preset" },
        { "quarn-vr1-Soft Room-000900-", 0, 9, 0, "DNA: Soft Room" },
        { "QUARN-VR1-Far Away-990099-anything after the dash", 99, 0, 99, "DNA: Far Away" },
        { "Quarn-Vr1-$(id) \"q\" `b`-010203-", 1, 2, 3, "DNA: $(id) \"q\" `b`" },
    };

    for (const auto& c : cases)
    {
        const auto d = PresetDna::decode (c.text);
        ASSERT_EQ (d.form, PresetDna::Decoded::Form::shortForm) << c.text;
        EXPECT_EQ (d.algorithmNumber, c.aa) << c.text;
        EXPECT_EQ (d.preampModel, c.pp) << c.text;
        EXPECT_EQ (d.fxNumber, c.ff) << c.text;
        EXPECT_EQ (d.displayName(), juce::String (c.display)) << c.text;
    }
}

TEST (PresetDnaDecoder, HostileAndMalformedTextsAreRefused)
{
    const juce::String over = xmlOfInflatedSize (PresetDna::kMaxInflatedBytes + 1);

    struct Case { const char* what; juce::String text; };
    const Case cases[] = {
        { "wrong prefix", "QUARN-VR2-A01P00F00-eNo=" },
        { "just the prefix", "QUARN-VR1-" },
        { "no third dash", "QUARN-VR1-A01P00F00" },
        { "six characters not all digits", "QUARN-VR1-Name-22a312-" },
        { "empty payload", "QUARN-VR1-A01P00F00-" },
        { "bad Base64 character", "QUARN-VR1-A01P00F00-eNo*AAAA" },
        { "Base64 length not a multiple of 4", "QUARN-VR1-A01P00F00-eNoBAA" },
        { "padding in the middle", "QUARN-VR1-A01P00F00-eN==eNoB" },
        { "Base64 but not zlib", "QUARN-VR1-A01P00F00-" + juce::Base64::toBase64 ("<VELORA_REVERB_PARAMETERS/>", 27) },
        { "inflated size just over the limit", dnaOfText (over) },
        { "DOCTYPE", dnaOfText ("<!DOCTYPE VELORA_REVERB_PARAMETERS SYSTEM \"/etc/passwd\">"
                                "<VELORA_REVERB_PARAMETERS/>") },
        { "entity declaration", dnaOfText ("<!doctype r [<!ENTITY a \"aaaa\">]><VELORA_REVERB_PARAMETERS>"
                                           "<PARAM id=\"algo\" value=\"&a;\"/></VELORA_REVERB_PARAMETERS>") },
        { "nan value", dnaOfText ("<VELORA_REVERB_PARAMETERS><PARAM id=\"decay\" value=\"nan\"/>"
                                  "</VELORA_REVERB_PARAMETERS>") },
        { "inf value", dnaOfText ("<VELORA_REVERB_PARAMETERS><PARAM id=\"gain\" value=\"-inf\"/>"
                                  "</VELORA_REVERB_PARAMETERS>") },
        { "overflowing value", dnaOfText ("<VELORA_REVERB_PARAMETERS><PARAM id=\"gain\" value=\"1e999\"/>"
                                          "</VELORA_REVERB_PARAMETERS>") },
        { "foreign root", dnaOfText ("<VELORA_FX_PRESET Type=\"3\"/>") },
        { "not XML", dnaOfText ("hello") },
        { "truncated XML", dnaOfText ("<VELORA_REVERB_PARAMETERS><PARAM id=\"algo\"") },
        { "elements nested 60000 deep", dnaOfText ("<VELORA_REVERB_PARAMETERS>" + juce::String::repeatedString ("<a>", 60000)
                                                   + juce::String::repeatedString ("</a>", 60000)
                                                   + "</VELORA_REVERB_PARAMETERS>") },
        { "name with $(...), quotes and backticks in a short form broken by its dashes",
          "QUARN-VR1-$(rm -rf ~) \"x\" `y`-010203-" },
    };

    for (const auto& c : cases)
        EXPECT_FALSE (PresetDna::decode (c.text).isValid()) << c.what;
}

TEST (PresetDnaDecoder, InvalidUtf8IsRefused)
{
    juce::MemoryBlock bytes;
    const char head[] = "<VELORA_REVERB_PARAMETERS presetName=\"";
    const unsigned char bad[] = { 0xC3, 0x28, 0xFF };
    const char tail[] = "\"/>";
    bytes.append (head, sizeof (head) - 1);
    bytes.append (bad, sizeof (bad));
    bytes.append (tail, sizeof (tail));   // with its zero byte
    EXPECT_FALSE (PresetDna::decode (dnaOfBytes (bytes)).isValid());

    juce::MemoryBlock good;
    const auto name = juce::String::fromUTF8 ("<VELORA_REVERB_PARAMETERS presetName=\"Caf\xc3\xa9\"/>");
    good.append (name.toRawUTF8(), name.getNumBytesAsUTF8() + 1);
    const auto decoded = PresetDna::decode (dnaOfBytes (good));
    ASSERT_TRUE (decoded.isValid());
    EXPECT_EQ (decoded.name, juce::String::fromUTF8 ("Caf\xc3\xa9"));
}

TEST (PresetDnaDecoder, InflatedSizeLimitIsInclusive)
{
    EXPECT_TRUE (PresetDna::decode (dnaOfText (xmlOfInflatedSize (PresetDna::kMaxInflatedBytes))).isValid());
    EXPECT_FALSE (PresetDna::decode (dnaOfText (xmlOfInflatedSize (PresetDna::kMaxInflatedBytes + 1))).isValid());
}

TEST (PresetDnaDecoder, TextLengthLimitIs16384Bytes)
{
    // A stored (level 0) stream grows byte for byte with its padding, so the text can be sized exactly:
    // 20 characters of prefix and header, then 16364 Base64 characters = 12273 bytes.
    const juce::String prefixAndHeader = "QUARN-VR1-A01P00F00-";
    const size_t wantedBytes = (PresetDna::kMaxTextBytes - (size_t) prefixAndHeader.length()) / 4 * 3;

    juce::MemoryBlock z;
    for (size_t pad = wantedBytes - 200; pad < wantedBytes; ++pad)
    {
        const auto xml = xmlOfInflatedSize (pad);
        z = zlibOf (xml.toRawUTF8(), xml.getNumBytesAsUTF8() + 1, 0);
        if (z.getSize() == wantedBytes)
            break;
    }
    ASSERT_EQ (z.getSize(), wantedBytes);

    const auto payload = juce::Base64::toBase64 (z.getData(), z.getSize());
    const auto atLimit = prefixAndHeader + payload;
    const auto overLimit = "QUARN-VR1-A001P00F00-" + payload;   // one more header character

    ASSERT_EQ (atLimit.length(), 16384);
    ASSERT_EQ (overLimit.length(), 16385);
    EXPECT_TRUE (PresetDna::decode (atLimit).isValid());
    EXPECT_FALSE (PresetDna::decode (overLimit).isValid());
}

TEST (PresetDnaShare, NameIsCleanedAndDefaulted)
{
    EXPECT_EQ (PresetDna::shareName ("DNA: User: Cathedral"), juce::String ("Cathedral"));
    EXPECT_EQ (PresetDna::shareName ("  user: dna: X  "), juce::String ("X"));
    EXPECT_EQ (PresetDna::shareName (""), juce::String ("Custom Velora Patch"));
    EXPECT_EQ (PresetDna::shareName ("   "), juce::String ("Custom Velora Patch"));
}

TEST (PresetDnaShare, LinkEscapesDnaAndNameAsQueryParameters)
{
    const juce::String dna = "QUARN-VR1-A01P00F00-eNo+/a==";
    const juce::String name = "Room $(touch /tmp/x) \"q\" 'a' `b` & c=d";
    const auto link = PresetDna::shareLink (dna, name);

    ASSERT_TRUE (link.startsWith (juce::String (PresetDna::kShareSiteAddress) + "/?preset=")) << link;
    const auto query = link.fromFirstOccurrenceOf ("?", false, false);

    // Only letters, digits, "_-.~", "%" escapes and the query's own "=" and "&" remain.
    EXPECT_TRUE (query.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-.~%=&")) << query;

    const auto presetPart = query.upToFirstOccurrenceOf ("&", false, false);
    const auto namePart = query.fromFirstOccurrenceOf ("&", false, false);
    ASSERT_TRUE (presetPart.startsWith ("preset="));
    ASSERT_TRUE (namePart.startsWith ("name="));
    EXPECT_EQ (juce::URL::removeEscapeChars (presetPart.substring (7)), dna);
    EXPECT_EQ (juce::URL::removeEscapeChars (namePart.substring (5)), name);
}

TEST (PresetDnaStrictBase64, AcceptsStandardPaddingOnly)
{
    juce::MemoryBlock out;
    EXPECT_TRUE (PresetDna::decodeBase64Strict ("TWFu", out));
    EXPECT_EQ (out.toString(), juce::String ("Man"));
    EXPECT_TRUE (PresetDna::decodeBase64Strict ("TWE=", out));
    EXPECT_EQ (out.toString(), juce::String ("Ma"));
    EXPECT_TRUE (PresetDna::decodeBase64Strict ("TQ==", out));
    EXPECT_EQ (out.toString(), juce::String ("M"));

    for (auto bad : { "", "TQ=", "T===", "TQ==TWFu", "TW Fu", "TWF-", "TWF_" })
        EXPECT_FALSE (PresetDna::decodeBase64Strict (bad, out)) << bad;
}

TEST (UntrustedXml, NestingDepthIsCountedOutsideQuotesCommentsAndSections)
{
    auto nested = [] (int levels, const juce::String& inner) {
        return juce::String::repeatedString ("<e a=\"/>\">", levels) + inner
             + juce::String::repeatedString ("</e>", levels);
    };

    EXPECT_TRUE (UntrustedXml::nestingWithin (nested (32, "<leaf/>"), 32)) << "a self-closed element adds no level";
    EXPECT_FALSE (UntrustedXml::nestingWithin (nested (33, ""), 32)) << "\"/>\" inside a value closes nothing";
    EXPECT_TRUE (UntrustedXml::nestingWithin (nested (30, "<!-- <a><a><a><a> --><![CDATA[<b><b><b>]]>"), 32));
    EXPECT_TRUE (UntrustedXml::nestingWithin (juce::String::repeatedString ("<a></a>", 1000), 1));

    EXPECT_NE (UntrustedXml::parse ("<r>" + nested (31, "") + "</r>"), nullptr);
    EXPECT_EQ (UntrustedXml::parse ("<r>" + nested (32, "") + "</r>"), nullptr);
}
