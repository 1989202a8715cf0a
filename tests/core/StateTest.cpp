// Host state block, restore rejections, applying trees, the legacy mix split and the upgrade of older trees.
#include "tests/core/ProcessorTestAccess.h"

#include <functional>

#include "presets/PresetDna.h"
#include "presets/PresetDnaSharing.h"

using coretest::get;
using coretest::restore;
using coretest::set;
using coretest::stateXml;

namespace
{
// Returns the bytes a host would store. The XML text starts at offset 8 and ends before a zero
// byte, so a test that parses the block itself has to skip the header. Two saves can be compared
// byte for byte.
juce::MemoryBlock save (VeloraReverbAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

// The text must be well-formed, since the parse result is dereferenced directly. Attributes arrive
// as strings, so a value nobody has rewritten still reads "2" and not 2.0.
juce::ValueTree treeOf (const juce::String& xml) { return juce::ValueTree::fromXml (*juce::parseXML (xml)); }

// Takes the first match only, so it cannot reveal a duplicate; countId does that. A missing id
// gives a void var, which reads as 0 when cast to double and as an empty string through toString.
juce::var valueOf (const juce::ValueTree& tree, const char* id)
{
    for (const auto& child : tree)
        if (child.getProperty ("id").toString() == id)
            return child.getProperty ("value");
    return {};
}

// Shows whether an id was added twice, or came through where it should have been dropped.
int countId (const juce::ValueTree& tree, const char* id)
{
    int n = 0;
    for (const auto& child : tree)
        n += child.getProperty ("id").toString() == id ? 1 : 0;
    return n;
}
} // namespace

// The frame is four bytes of magic, a little-endian length, the text and one zero byte. The length
// counts the text alone, so 100 bytes of text give a block of 109 bytes whose length field says
// 100.
TEST (StateBlock, SavesTheFramedSingleLineParameterTree)
{
    VeloraReverbAudioProcessor p;
    const auto block = save (p);
    const auto* bytes = static_cast<const char*> (block.getData());
    const auto size = (int) block.getSize();

    // Stops here on a short block, because the checks below read at offset 4 and at the last byte.
    ASSERT_GT (size, 9);
    EXPECT_EQ (std::string (bytes, 4), "VC2!");
    EXPECT_EQ ((int) juce::ByteOrder::littleEndianInt (bytes + 4), size - 9);
    EXPECT_EQ (bytes[size - 1], 0);

    const juce::String text = juce::String::fromUTF8 (bytes + 8, size - 9);
    // The root carries the sound's name and host program, the children one PARAM per parameter.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> "
                                  "<VELORA_REVERB_PARAMETERS presetName=\"Velora Hall\" program=\"0\"><PARAM "));
    EXPECT_FALSE (text.containsChar ('\n'));
    EXPECT_FALSE (text.containsChar ('\r'));

    auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    // Adding or removing a parameter changes this count. The last index checked below moves with
    // it, and so does the minimum in ParametersTheTreeLacksKeepTheirValues.
    EXPECT_EQ (xml->getNumChildElements(), 77);
    juce::StringArray ids;
    for (auto* child : xml->getChildIterator())
    {
        EXPECT_EQ (child->getTagName(), juce::String ("PARAM"));
        // Attributes are checked by position: id has to come first and value second, not merely be
        // present.
        EXPECT_EQ (child->getAttributeName (0), juce::String ("id"));
        EXPECT_EQ (child->getAttributeName (1), juce::String ("value"));
        ids.add (child->getStringAttribute ("id"));
    }
    // The sort is case-sensitive, so digits come before capitals and capitals before small
    // letters: fx2Enabled precedes fxEnabled. A fixed order is what lets other tests compare whole
    // blocks for equality.
    auto sorted = ids;
    sorted.sort (false);
    EXPECT_EQ (ids, sorted);
    EXPECT_EQ (ids[0], juce::String ("algo"));
    EXPECT_EQ (ids[76], juce::String ("width"));
}

// The block starts as 100000 zero bytes. Appending to them would leave the length field reading 0,
// and overwriting only the front would leave a block far larger than its length field says.
TEST (StateBlock, ReplacesWhateverTheDestinationHeld)
{
    VeloraReverbAudioProcessor p;
    juce::MemoryBlock block (100000, true);
    p.getStateInformation (block);
    EXPECT_EQ ((int) juce::ByteOrder::littleEndianInt (static_cast<const char*> (block.getData()) + 4),
               (int) block.getSize() - 9);
}

// The values set cover continuous, stepped and negative parameters, while the loop compares the
// full parameter list, including those left alone.
TEST (StateBlock, RoundTripRestoresEveryParameter)
{
    VeloraReverbAudioProcessor a;
    set (a, "decay", 3.21f);
    set (a, "algo", 4.0f);
    set (a, "algoBank", 1.0f);
    set (a, "fx2Type", 5.0f);
    set (a, "fxGateStyle", 2.0f);
    set (a, "dryLevel", 12.3f);
    set (a, "panZ", -40.0f);
    const auto block = save (a);

    VeloraReverbAudioProcessor b;
    // Read before the restore, because the test wants exactly one step: a restore that raised the
    // counter twice would fail as surely as one that did not raise it.
    const int generation = b.presetGeneration.load();
    b.setStateInformation (block.getData(), (int) block.getSize());

    EXPECT_EQ (b.presetGeneration.load(), generation + 1);
    EXPECT_TRUE (b.stateWasRestored);
    for (auto* param : a.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param);
        EXPECT_FLOAT_EQ (get (b, ranged->paramID.toRawUTF8()), get (a, ranged->paramID.toRawUTF8()))
            << ranged->paramID;
    }
    // Stricter than the loop above, as it also covers the root's attributes and the order of the
    // children.
    EXPECT_EQ (save (b), block);
}

// Each block is given to a new processor whose decay is 7. Several of them carry a decay of 3, so
// a block wrongly accepted, even in part, shows up as a changed value; the counter and the flag
// catch those that carry no decay.
TEST (StateRestore, IgnoresBlocksItCannotUse)
{
    const auto good = coretest::stateBlock (stateXml ({ { "decay", "3" } }));
    struct Case { const char* what; juce::MemoryBlock block; };
    std::vector<Case> cases;
    // Eight bytes hold the whole header but no text at all.
    cases.push_back ({ "eight bytes", juce::MemoryBlock (good.getData(), 8) });
    {
        juce::MemoryBlock b (good);
        static_cast<char*> (b.getData())[0] = 'X';
        cases.push_back ({ "wrong magic", b });
    }
    for (int length : { 0, -5 })
    {
        juce::MemoryBlock b (good);
        auto* bytes = static_cast<juce::uint8*> (b.getData());
        // Going through an unsigned value gives the two's complement pattern: -5 becomes
        // 0xfffffffb, stored as fb ff ff ff. The text behind the header stays intact, so the
        // length alone has to cause the rejection.
        const auto v = (juce::uint32) length;
        bytes[4] = (juce::uint8) v; bytes[5] = (juce::uint8) (v >> 8); bytes[6] = (juce::uint8) (v >> 16);
        bytes[7] = (juce::uint8) (v >> 24);
        cases.push_back ({ length == 0 ? "zero length" : "negative length", b });
    }
    // The closing tag is 27 characters long, so dropping 20 bytes ends inside it, while dropping
    // 45 reaches back into the PARAM before it. The header still states the full length. That
    // alone is no reason to reject, as ALengthBeyondTheDataUsesTheBytesPresent shows; the
    // incomplete XML is.
    cases.push_back ({ "cut in the closing tag", juce::MemoryBlock (good.getData(), good.getSize() - 20) });
    cases.push_back ({ "cut in a PARAM", juce::MemoryBlock (good.getData(), good.getSize() - 45) });
    cases.push_back ({ "not XML", coretest::stateBlock ("hello") });
    {
        // Well-formed XML whose attribute holds a lead byte without its continuation.
        const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <VELORA_REVERB_PARAMETERS>"
                                "<PARAM id=\"decay\" value=\"3\" note=\"\xC3\x28\"/></VELORA_REVERB_PARAMETERS>";
        juce::MemoryBlock b;
        juce::MemoryOutputStream out (b, false);
        // Written little-endian this gives the bytes 56 43 32 21, which spell "VC2!". The frame is
        // valid, so only the text can be at fault.
        out.writeInt (0x21324356);
        out.writeInt ((int) xml.size());
        out.write (xml.data(), xml.size());
        out.writeByte (0);
        // The stream allocates more than it has written and trims the block on flush. Without this
        // the copy taken on the next line, while the stream is still alive, could carry surplus
        // bytes at its end.
        out.flush();
        cases.push_back ({ "broken UTF-8", b });
    }
    cases.push_back ({ "empty text", coretest::stateBlock ("") });
    // The PARAM inside would be usable; only the root's name rules the block out.
    cases.push_back ({ "other root", coretest::stateBlock (stateXml ({ { "decay", "3" } }, "OTHER_PLUGIN")) });
    {
        // 200000 nested elements: the parser would recurse until the stack runs out.
        juce::String deep = "<VELORA_REVERB_PARAMETERS>";
        deep << juce::String::repeatedString ("<a>", 200000) << juce::String::repeatedString ("</a>", 200000)
             << "</VELORA_REVERB_PARAMETERS>";
        cases.push_back ({ "nested two hundred thousand deep", coretest::stateBlock (deep) });
    }
    // Were the entity expanded, the value would read 3 and the decay would move away from 7.
    cases.push_back ({ "document type",
                       coretest::stateBlock ("<?xml version=\"1.0\"?><!DOCTYPE VELORA_REVERB_PARAMETERS "
                                             "[<!ENTITY a \"3\">]><VELORA_REVERB_PARAMETERS><PARAM id=\"decay\" "
                                             "value=\"&a;\"/></VELORA_REVERB_PARAMETERS>") });

    for (const auto& c : cases)
    {
        VeloraReverbAudioProcessor p;
        set (p, "decay", 7.0f);
        const int generation = p.presetGeneration.load();
        p.setStateInformation (c.block.getData(), (int) c.block.getSize());
        EXPECT_FLOAT_EQ (get (p, "decay"), 7.0f) << c.what;
        EXPECT_EQ (p.presetGeneration.load(), generation) << c.what;
        EXPECT_FALSE (p.stateWasRestored) << c.what;
    }

    VeloraReverbAudioProcessor p;
    p.setStateInformation (nullptr, 0);
    EXPECT_FALSE (p.stateWasRestored);
}

// Too large a length is tolerated, unlike a zero or negative one: the text is complete, so it
// parses once the length is limited to what is there.
TEST (StateRestore, ALengthBeyondTheDataUsesTheBytesPresent)
{
    auto block = coretest::stateBlock (stateXml ({ { "decay", "3" } }));
    auto* bytes = static_cast<juce::uint8*> (block.getData());
    bytes[4] = 0xff; bytes[5] = 0xff; bytes[6] = 0; bytes[7] = 0;   // 65535, far beyond the data
    VeloraReverbAudioProcessor p;
    p.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_FLOAT_EQ (get (p, "decay"), 3.0f);
}

TEST (StateRestore, AcceptsTheRootInAnyCaseAndSavesItExactly)
{
    VeloraReverbAudioProcessor p;
    restore (p, stateXml ({ { "decay", "4" }, { "dryLevel", "60" } }, "velora_reverb_parameters"));
    EXPECT_TRUE (p.stateWasRestored);
    EXPECT_FLOAT_EQ (get (p, "decay"), 4.0f);
    // The live tree must carry the exact spelling, not the one that was read, because the save
    // writes the root under the tree's own type.
    EXPECT_EQ (p.parameterTree.state.getType().toString(), juce::String ("VELORA_REVERB_PARAMETERS"));

    // The next save must be readable again (a lower-case root would otherwise be written back).
    const auto block = save (p);
    VeloraReverbAudioProcessor q;
    q.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_FLOAT_EQ (get (q, "decay"), 4.0f);
    EXPECT_TRUE (q.stateWasRestored);
}

// A reopened session names the sound it plays, however that sound was made, and keeps its own values: the saved
// program is chosen again without being applied, so a host that sets its program parameter after the state (Ardour
// does) finds that program already chosen.
TEST (StateName, ARestoredSoundComesBackUnderItsNameAndProgramWithItsOwnValues)
{
    using P = VeloraReverbAudioProcessor;
    struct Case
    {
        const char* what;
        // Brings a fresh processor into the state that is then saved as the session.
        std::function<void (P&)> make;
        const char* name;   // nullptr: whatever the way gave, checked only to come back
        int program;        // the host program the restored instance reports
    };
    const Case cases[] = {
        { "factory program, then edits", [] (P& p) { p.setCurrentProgram (85); set (p, "decay", 3.0f); }, "Cathedral", 85 },
        { "factory program 0", [] (P& p) { p.setCurrentProgram (3); p.setCurrentProgram (0); set (p, "width", 42.0f); },
          "Velora Hall", 0 },
        { "dice roll", [] (P& p) { p.setCurrentProgram (85); p.rollDice (20); }, nullptr, 0 },
        { "preset DNA over a program", [] (P& p) {
              // The shared sound comes from program 85, but the receiver stays on 40: applying DNA
              // changes the name and the values, not the chosen program.
              p.setCurrentProgram (40);
              P other;
              other.setCurrentProgram (85);
              ASSERT_TRUE (decodeQuarnPresetDna (p, PresetDna::encodeState (other.parameterTree.copyState(), "Shared")));
          }, "DNA: Shared", 40 },
        { "a name in another script", [] (P& p) { p.setCurrentProgram (7); p.currentPresetName = juce::String::fromUTF8 ("\xe5\xa4\xa7\xe8\x81\x96\xe5\xa0\x82 & <Hall>"); },
          "\xe5\xa4\xa7\xe8\x81\x96\xe5\xa0\x82 & <Hall>", 7 },
    };

    for (const auto& c : cases)
    {
        P saved;
        c.make (saved);
        const auto savedName = saved.currentPresetName.get();
        if (c.name != nullptr)
            ASSERT_EQ (savedName, juce::String::fromUTF8 (c.name)) << c.what;
        const auto block = save (saved);

        P restored;
        // No case expects program 110, so a restore that left the program alone would be noticed.
        restored.setCurrentProgram (110);
        restored.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (restored.currentPresetName.get(), savedName) << c.what;
        EXPECT_EQ (restored.getCurrentProgram(), c.program) << c.what;
        // The raw index is compared as well as the number the host sees, since it can be -1 for a
        // sound that belongs to no program.
        EXPECT_EQ (restored.currentProgram.load(), saved.currentProgram.load()) << c.what;
        // Choosing the program again must not load it: the edits made after it, such as decay 3 on
        // Cathedral, would be overwritten by the program's own values. The comparison is exact,
        // without the tolerance of EXPECT_FLOAT_EQ.
        for (auto* param : saved.getParameters())
        {
            const auto id = dynamic_cast<juce::RangedAudioParameter*> (param)->paramID;
            EXPECT_EQ (get (restored, id.toRawUTF8()), get (saved, id.toRawUTF8())) << c.what << ": " << id;
        }
        // Byte equality also proves that the name survives the XML escaping of & and <, and the
        // UTF-8 encoding, in both directions.
        EXPECT_EQ (save (restored), block) << c.what << ": saved again, the state differs";
    }
}

TEST (StateName, AStateThatDoesNotSayWhatItIsClaimsNoPreset)
{
    // Written before the name and program were kept, or with a program that is not one (any more).
    const juce::String head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <VELORA_REVERB_PARAMETERS";
    // Begins with the bracket that closes the root's opening tag, so a case's attributes fit
    // between head and body.
    const juce::String body = "><PARAM id=\"decay\" value=\"4\"/></VELORA_REVERB_PARAMETERS>";
    struct Case { const char* what; juce::String attributes; const char* name; };
    // An unusable program costs the sound its program only; a name that is given is kept. A
    // lenient parse would take "85x" for 85 and "3.5" for 3, both of which look like real
    // programs, and 1e300 does not fit an int.
    const Case cases[] = {
        { "neither", "", "Custom Velora Patch" },
        { "a name only", " presetName=\"Cathedral\"", "Cathedral" },
        { "program beyond the list", " presetName=\"Gone\" program=\"9999\"", "Gone" },
        { "negative program", " presetName=\"A\" program=\"-3\"", "A" },
        { "fractional program", " presetName=\"B\" program=\"3.5\"", "B" },
        { "program that is no number", " presetName=\"C\" program=\"85x\"", "C" },
        { "program far beyond the integers", " presetName=\"D\" program=\"1e300\"", "D" },
    };
    for (const auto& c : cases)
    {
        VeloraReverbAudioProcessor p;
        // Starts on a real program, so that -1 afterwards shows the old choice was cleared and not
        // just never made.
        p.setCurrentProgram (85);
        restore (p, head + c.attributes + body);
        EXPECT_EQ (p.currentPresetName.get(), juce::String (c.name)) << c.what;
        EXPECT_EQ (p.currentProgram.load(), -1) << c.what;
        EXPECT_FLOAT_EQ (get (p, "decay"), 4.0f) << c.what;
    }
}

TEST (ApplyStateTree, ParametersTheTreeLacksKeepTheirValues)
{
    VeloraReverbAudioProcessor p;
    set (p, "width", 150.0f);
    set (p, "gain", -6.0f);
    // Width and gain are absent from this state. They have to keep the values set above, neither
    // falling back to their defaults nor taking anything from the tree.
    restore (p, stateXml ({ { "decay", "2.5" }, { "dryLevel", "80" } }));

    EXPECT_FLOAT_EQ (get (p, "decay"), 2.5f);
    EXPECT_FLOAT_EQ (get (p, "width"), 150.0f);
    EXPECT_FLOAT_EQ (get (p, "gain"), -6.0f);

    // And the next save carries every parameter with its value.
    auto xml = juce::parseXML (juce::String::fromUTF8 (static_cast<const char*> (save (p).getData()) + 8));
    ASSERT_NE (xml, nullptr);
    // A PARAM without a value attribute would be a parameter whose setting is lost on the next
    // load.
    int withValue = 0;
    for (auto* child : xml->getChildIterator())
        withValue += child->hasAttribute ("value") ? 1 : 0;
    EXPECT_GE (withValue, 77);
}

// A non-finite value is treated differently from a missing one: a missing parameter keeps its
// current value, while this one goes to its default. Decay is first moved to 3, so 9.86 can only
// come from the reset.
TEST (ApplyStateTree, NonFiniteValuesBecomeTheDefault)
{
    VeloraReverbAudioProcessor p;
    set (p, "decay", 3.0f);
    set (p, "preDelay", 100.0f);
    set (p, "width", 20.0f);
    restore (p, stateXml ({ { "decay", "nan" }, { "preDelay", "inf" }, { "width", "-inf" }, { "dryLevel", "50" } }));

    EXPECT_NEAR (get (p, "decay"), 9.86f, 1.0e-4f);
    EXPECT_FLOAT_EQ (get (p, "preDelay"), 11.0f);
    EXPECT_FLOAT_EQ (get (p, "width"), 111.0f);
    EXPECT_FLOAT_EQ (get (p, "dryLevel"), 50.0f);
    for (auto* param : p.getParameters())
        EXPECT_TRUE (std::isfinite (param->getValue()));
}

// Values beyond the range stop at its end, 400 at 25 and -80 at -24, instead of causing a
// rejection. An id that matches no parameter must not enter the live tree, or later saves would
// carry it along.
TEST (ApplyStateTree, OutOfRangeValuesAreClampedAndUnknownIdsLeftBehind)
{
    VeloraReverbAudioProcessor p;
    restore (p, stateXml ({ { "decay", "400" }, { "gain", "-80" }, { "notAParameter", "3" }, { "dryLevel", "1" } }));
    EXPECT_FLOAT_EQ (get (p, "decay"), 25.0f);
    EXPECT_FLOAT_EQ (get (p, "gain"), -24.0f);
    EXPECT_EQ (countId (p.parameterTree.copyState(), "notAParameter"), 0);
}

TEST (ApplyStateTree, TheCallersTreeNeverBecomesTheLiveState)
{
    VeloraReverbAudioProcessor p;
    // A ValueTree is a reference to shared data. If the processor adopted this one, the later
    // change of decay could reach the caller's "2", and entries for the other parameters could
    // appear beside it.
    auto tree = treeOf (stateXml ({ { "decay", "2" } }));
    ASSERT_TRUE (p.applyStateTree (tree));
    set (p, "decay", 5.0f);
    EXPECT_EQ (tree.getNumChildren(), 1);
    EXPECT_EQ (valueOf (tree, "decay").toString(), juce::String ("2"));
    // An invalid tree is refused with false, and the decay of 5 stays as it was.
    EXPECT_FALSE (p.applyStateTree (juce::ValueTree()));
    EXPECT_FLOAT_EQ (get (p, "decay"), 5.0f);
}

// The expected pairs follow dry = 2 * (100 - mix) and reverb = 2 * mix, each held between 0 and
// 100. Mix 44 gives 112, held at 100, and 88; mix 75 gives 50 and 150, held at 100. At 50 both are
// full, and -5 acts like 0.
TEST (LegacyMix, StatesWithoutDryLevelSplitTheirMix)
{
    struct Case { const char* mix; float dry, reverb; };
    const Case cases[] = { { "44", 100.0f, 88.0f }, { "75", 50.0f, 100.0f }, { "0", 100.0f, 0.0f },
                           { "100", 0.0f, 100.0f }, { "50", 100.0f, 100.0f }, { "-5", 100.0f, 0.0f } };
    for (const auto& c : cases)
    {
        VeloraReverbAudioProcessor p;
        restore (p, stateXml ({ { "mix", c.mix }, { "decay", "3" } }));
        EXPECT_NEAR (get (p, "dryLevel"), c.dry, 1.0e-4f) << "mix " << c.mix;
        EXPECT_NEAR (get (p, "reverbLevel"), c.reverb, 1.0e-4f) << "mix " << c.mix;
    }
}

// With neither dryLevel nor mix in the state, the split uses the mix the processor already has,
// and leaves that parameter itself unchanged.
TEST (LegacyMix, AStateWithoutMixSplitsTheCurrentMix)
{
    VeloraReverbAudioProcessor p;
    set (p, "mix", 44.0f);
    restore (p, stateXml ({ { "decay", "3" } }));
    EXPECT_FLOAT_EQ (get (p, "dryLevel"), 100.0f);
    EXPECT_FLOAT_EQ (get (p, "reverbLevel"), 88.0f);
    EXPECT_FLOAT_EQ (get (p, "mix"), 44.0f);
}

TEST (LegacyMix, AStateWithDryLevelKeepsItsLevels)
{
    VeloraReverbAudioProcessor p;
    // Splitting a mix of 75 would give 50 and 100. The presence of dryLevel prevents that, while
    // mix is still restored as an ordinary value.
    restore (p, stateXml ({ { "mix", "75" }, { "dryLevel", "20" }, { "reverbLevel", "30" } }));
    EXPECT_FLOAT_EQ (get (p, "dryLevel"), 20.0f);
    EXPECT_FLOAT_EQ (get (p, "reverbLevel"), 30.0f);
    EXPECT_FLOAT_EQ (get (p, "mix"), 75.0f);
}

TEST (Migration, RingModulatorTuneIsQuantisedAndItsSettingsAdded)
{
    struct Case { const char* type; const char* tune; const char* expected; };
    // Only type 5 is quantised. The type is rounded first, so 4.6 counts as 5, whereas 4 leaves
    // its tune of 40 alone. A tune that is not a number ends at 87.5.
    const Case cases[] = { { "5", "40", "37.5" }, { "5", "10", "25" }, { "5", "60", "62.5" }, { "5", "80", "87.5" },
                           { "5", "nan", "87.5" }, { "4.6", "49.9", "37.5" }, { "4", "40", "40" } };
    for (const auto& c : cases)
    {
        auto tree = withNovaBankDefault (treeOf (stateXml ({ { "fxType", c.type }, { "fxTune", c.tune } })));
        EXPECT_DOUBLE_EQ ((double) valueOf (tree, "fxTune"), juce::String (c.expected).getDoubleValue())
            << "type " << c.type << " tune " << c.tune;
    }

    VeloraReverbAudioProcessor p;
    // The same upgrade has to run as part of a restore, for both slots, and bring in the ring
    // settings the state lacks: pitch, glide and bloom at 0, key at 9.
    restore (p, stateXml ({ { "fxType", "5" }, { "fxTune", "40" }, { "fx2Type", "5" }, { "fx2Tune", "90" } }));
    EXPECT_FLOAT_EQ (get (p, "fxTune"), 37.5f);
    EXPECT_FLOAT_EQ (get (p, "fx2Tune"), 87.5f);
    for (const char* id : { "fxRingPitch", "fxRingGlide", "fxRingBloom", "fx2RingPitch", "fx2RingGlide", "fx2RingBloom" })
        EXPECT_FLOAT_EQ (get (p, id), 0.0f) << id;
    EXPECT_FLOAT_EQ (get (p, "fxRingKey"), 9.0f);
    EXPECT_FLOAT_EQ (get (p, "fx2RingKey"), 9.0f);
}

// The first slot has a tune without a type and the second a type without a tune, so neither can be
// quantised. The missing ring settings are added all the same.
TEST (Migration, ASlotMissingTypeOrTuneIsSkipped)
{
    auto tree = withNovaBankDefault (treeOf (stateXml ({ { "fxTune", "40" }, { "fx2Type", "5" } })));
    EXPECT_DOUBLE_EQ ((double) valueOf (tree, "fxTune"), 40.0);
    EXPECT_EQ (countId (tree, "fxRingPitch"), 1);
}

TEST (Migration, StatesFromBeforeStylesPlayClassicButKeepTheGateStyles)
{
    VeloraReverbAudioProcessor p;
    set (p, "fxGateStyle", 3.0f);
    set (p, "fx2GateStyle", 2.0f);
    // The fxRingPitch entry marks a state that already has the ring settings but no styles yet.
    restore (p, stateXml ({ { "fxRingPitch", "0" }, { "decay", "3" } }));
    // Index 4 is left out. The gate styles are checked separately below: the upgrade adds no value
    // for them, so the ones the processor held remain.
    for (int i : { 0, 1, 2, 3, 5, 6, 7, 8 })
        EXPECT_FLOAT_EQ (get (p, kFxStyleIds[i]), 0.0f) << kFxStyleIds[i];
    EXPECT_FLOAT_EQ (get (p, "fxGateStyle"), 3.0f);
    EXPECT_FLOAT_EQ (get (p, "fx2GateStyle"), 2.0f);
}

TEST (Migration, StatesFromBeforePlacesRemapTheFlangerStyleAndPlayOnTheReverb)
{
    // Old styles 0 and 1 both become 0, and the higher ones move down by one: 2 to 1 and 3 to 2.
    struct Case { const char* style; float expected; };
    for (auto c : { Case { "0", 0.0f }, Case { "1", 0.0f }, Case { "2", 1.0f }, Case { "3", 2.0f } })
    {
        VeloraReverbAudioProcessor p;
        set (p, "fxTarget", 2.0f);
        set (p, "fx2Target", 1.0f);
        // The filter style is 1 on purpose: it must come through unchanged, as the shift applies
        // to the flanger alone. Both targets were set away from 0 beforehand, so the zeros below
        // come from the upgrade.
        restore (p, stateXml ({ { "fxRingPitch", "0" }, { "fxFilterStyle", "1" }, { "fxFlangerStyle", c.style },
                                { "fx2FlangerStyle", c.style } }));
        EXPECT_FLOAT_EQ (get (p, "fxFlangerStyle"), c.expected) << c.style;
        EXPECT_FLOAT_EQ (get (p, "fx2FlangerStyle"), c.expected) << c.style;
        EXPECT_FLOAT_EQ (get (p, "fxTarget"), 0.0f);
        EXPECT_FLOAT_EQ (get (p, "fx2Target"), 0.0f);
        EXPECT_FLOAT_EQ (get (p, "fxFilterStyle"), 1.0f);
    }
}

TEST (Migration, StatesFromBeforeTheBankLandInTheFirstBank)
{
    VeloraReverbAudioProcessor p;
    // A missing parameter normally keeps its current value, which here would leave algorithm 3 in
    // the second bank. The upgrade has to add algoBank as 0 to stop that.
    set (p, "algoBank", 1.0f);
    restore (p, stateXml ({ { "fxRingPitch", "0" }, { "fxFilterStyle", "0" }, { "fxTarget", "0" }, { "algo", "3" } }));
    EXPECT_FLOAT_EQ (get (p, "algoBank"), 0.0f);
    EXPECT_FLOAT_EQ (get (p, "algo"), 3.0f);
}

// Repeating matters because the flanger remap is not stable by itself: applied twice, style 3
// would go to 2 and then to 1. A tree that has been upgraded must therefore be recognised as such.
TEST (Migration, RunningItAgainChangesNothing)
{
    auto tree = treeOf (stateXml ({ { "fxType", "5" }, { "fxTune", "40" }, { "fxFlangerStyle", "3" } }));
    withNovaBankDefault (tree);
    // A deep copy is needed. A plain copy of the handle would share its data with the tree, and
    // the comparison below would hold whatever the second run did.
    const auto once = tree.createCopy();
    withNovaBankDefault (tree);
    EXPECT_TRUE (tree.isEquivalentTo (once));
    EXPECT_EQ (countId (tree, "fxRingPitch"), 1);
    EXPECT_EQ (countId (tree, "fxTarget"), 1);

    // A current tree is left exactly as it is.
    VeloraReverbAudioProcessor p;
    auto current = p.parameterTree.copyState();
    const auto before = current.createCopy();
    withNovaBankDefault (current);
    EXPECT_TRUE (current.isEquivalentTo (before));
    EXPECT_FALSE (withNovaBankDefault (juce::ValueTree()).isValid());
}

TEST (Migration, WorksInPlaceOnTheCallersTree)
{
    auto tree = treeOf (stateXml ({ { "decay", "3" } }));
    auto result = withNovaBankDefault (tree);
    // Equality of ValueTree handles means the same underlying node, not equal content, so this
    // fails if the upgrade returns a copy.
    EXPECT_EQ (result, tree);
    EXPECT_EQ (countId (tree, "algoBank"), 1);
    // The original decay, then eight ring settings (four per slot), eight styles, two targets and
    // the bank: 20 children. An upgrade step that adds another parameter changes this sum.
    EXPECT_EQ (tree.getNumChildren(), 1 + 8 + 8 + 2 + 1);
}

// Naming the track "FX Return" closes the mix padlock. The first restore keeps it closed only for
// a fully wet state, dry 0 and reverb 100; a dry level of 20 or a reverb level of 90 opens it.
TEST (FxReturnRestore, TheFirstRestoreDecidesTheMixPadlock)
{
    struct Case { const char* dry; const char* reverb; bool locked; };
    for (auto c : { Case { "0", "100", true }, Case { "20", "100", false }, Case { "0", "90", false } })
    {
        VeloraReverbAudioProcessor p;
        juce::AudioProcessor::TrackProperties props;
        props.name = "FX Return";
        p.updateTrackProperties (props);
        // Without the lock in place beforehand, the cases that expect it open would pass without
        // testing anything.
        ASSERT_TRUE (p.padlockFlags[VeloraReverbAudioProcessor::LockMix].load());

        restore (p, stateXml ({ { "dryLevel", c.dry }, { "reverbLevel", c.reverb } }));
        EXPECT_EQ (p.padlockFlags[VeloraReverbAudioProcessor::LockMix].load(), c.locked) << c.dry << "/" << c.reverb;

        // A second restore does not touch the padlock.
        p.padlockFlags[VeloraReverbAudioProcessor::LockMix].store (true);
        // On a first restore, levels of 50 and 50 would open the padlock. That it stays closed
        // shows the decision is made once, so a later load cannot undo what the user has set.
        restore (p, stateXml ({ { "dryLevel", "50" }, { "reverbLevel", "50" } }));
        EXPECT_TRUE (p.padlockFlags[VeloraReverbAudioProcessor::LockMix].load());
    }
}
