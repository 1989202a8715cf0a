// Every way a whole parameter tree reaches the instance (host state, preset file, preset DNA, user program) ends with
// each named parameter exactly on the tree's value, and with nothing of the tree but its known parameters: what a
// host saves afterwards is the instance's own state, whatever the tree carried.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "core/VeloraReverb.h"
#include "presets/PresetDna.h"
#include "presets/PresetDnaSharing.h"
#include "presets/PresetLibrary.h"

namespace
{
using P = VeloraReverbAudioProcessor;

// One way of applying a tree given as an XML element; false when the way refused it.
struct Way
{
    const char* what;
    std::function<bool (P&, const juce::XmlElement&)> apply;
};

juce::MemoryBlock stateBlock (const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    return block;
}

// A folder of this process's own: the tests run in parallel processes, and two of them writing one file would read
// each other's trees.
juce::File scratchFile (const juce::String& name)
{
    static const juce::String folder = "velora-tree-apply-" + juce::Uuid().toString();
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (folder).getChildFile (name);
}

const Way kWays[] = {
    { "host state", [] (P& p, const juce::XmlElement& xml) {
          const auto block = stateBlock (xml);
          const int before = p.presetGeneration.load();
          p.setStateInformation (block.getData(), (int) block.getSize());
          return p.presetGeneration.load() == before + 1;
      } },
    { "preset file", [] (P& p, const juce::XmlElement& xml) {
          const auto file = scratchFile ("applied.vprpreset");
          file.getParentDirectory().createDirectory();
          return xml.writeTo (file) && PresetLibrary::loadPresetFromFile (p, file);
      } },
    { "preset DNA", [] (P& p, const juce::XmlElement& xml) {
          juce::MemoryOutputStream compressed;
          {
              juce::GZIPCompressorOutputStream zlib (compressed, 9, 15);
              const auto text = xml.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
              zlib.write (text.toRawUTF8(), text.getNumBytesAsUTF8() + 1);
          }
          return decodeQuarnPresetDna (p, "QUARN-VR1-A01P00F00-"
                                              + juce::Base64::toBase64 (compressed.getData(), compressed.getDataSize()));
      } },
    { "user program", [] (P& p, const juce::XmlElement& xml) {
          const auto file = scratchFile ("program.vprpreset");
          file.getParentDirectory().createDirectory();
          if (! xml.writeTo (file))
              return false;
          std::vector<UserPreset> list;
          list.push_back ({ "Applied", file.getFullPathName() });
          p.userPresets.set (std::move (list));
          const int before = p.presetGeneration.load();
          p.setCurrentProgram (kNumFactoryPrograms);
          return p.presetGeneration.load() == before + 1;
      } },
};

juce::XmlElement* addParam (juce::XmlElement& root, const juce::String& id, const juce::String& value)
{
    auto* param = root.createNewChildElement ("PARAM");
    param->setAttribute ("id", id);
    param->setAttribute ("value", value);
    return param;
}

std::unique_ptr<juce::XmlElement> savedState (P& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return P::getXmlFromBinary (block.getData(), (int) block.getSize());
}
} // namespace

TEST (TreeApply, EverySwitchAndChoiceLandsExactlyOnTheTreesValue)
{
    // A host (or a validator) may leave a raw value between a parameter's steps; the tree then says where it belongs.
    struct Case { const char* id; float raw; const char* value; float expected; };
    const Case cases[] = {
        { "algoBank", 0.72f, "1", 1.0f },        { "dualMono", 0.3f, "0", 0.0f },
        { "fxEnabled", 0.51f, "1", 1.0f },       { "fx2LfoSync", 0.49f, "0", 0.0f },
        { "panReverbOnly", 0.99f, "1", 1.0f },   { "syncDecay", 0.2f, "0", 0.0f },
        { "fxOnly", 0.72f, "1", 1.0f },          { "fxParallel", 0.72f, "0", 0.0f },
        { "oversampling", 0.3f, "1", 0.5f },     { "guiScale", 0.9f, "4", 1.0f },
        { "fxType", 0.33f, "4", 4.0f / 11.0f },  { "algo", 0.05f, "0", 0.0f },
        { "charMode", 0.8f, "3", 1.0f },         { "syncPreDelay", 0.6f, "0.5", 1.0f },
    };

    for (const auto& way : kWays)
    {
        P p;
        juce::XmlElement tree (kVeloraStateType);
        for (const auto& c : cases)
        {
            p.parameterTree.getParameter (c.id)->setValueNotifyingHost (c.raw);
            addParam (tree, c.id, c.value);
        }
        addParam (tree, "dryLevel", "100");

        ASSERT_TRUE (way.apply (p, tree)) << way.what;
        for (const auto& c : cases)
            EXPECT_EQ (p.parameterTree.getParameter (c.id)->getValue(), c.expected)
                << way.what << ": " << c.id << " was " << c.raw << ", the tree says " << c.value;
    }
}

TEST (TreeApply, ForeignDataNeverReachesTheSavedState)
{
    P reference;
    const auto freshState = savedState (reference);
    ASSERT_NE (freshState, nullptr);
    juce::MemoryBlock freshBlock;
    reference.getStateInformation (freshBlock);

    for (const auto& way : kWays)
    {
        P p;
        // The instance's own tree, plus everything a file or text from elsewhere may carry.
        auto tree = std::make_unique<juce::XmlElement> (*freshState);
        for (int i = 0; i < 2000; ++i)
            tree->setAttribute ("foreign" + juce::String (i), juce::String::repeatedString ("x", 16));
        addParam (*tree, "notAParameter", "3");
        addParam (*tree, "width", "20")->setAttribute ("colour", "red");
        addParam (*tree, "width", "150");   // the last of two wins, as the framework applies them
        addParam (*tree, "decay", "4")->createNewChildElement ("NESTED")->setAttribute ("deep", "1");
        tree->createNewChildElement ("OTHER")->setAttribute ("id", "bystander");

        ASSERT_TRUE (way.apply (p, *tree)) << way.what;
        EXPECT_FLOAT_EQ (p.getParameterValue ("width"), 150.0f) << way.what;
        EXPECT_FLOAT_EQ (p.getParameterValue ("decay"), 4.0f) << way.what;

        const auto saved = savedState (p);
        ASSERT_NE (saved, nullptr) << way.what;
        // The root holds the sound's name and host program only.
        ASSERT_EQ (saved->getNumAttributes(), 2) << way.what;
        EXPECT_EQ (saved->getAttributeName (0), juce::String ("presetName")) << way.what;
        EXPECT_EQ (saved->getAttributeName (1), juce::String ("program")) << way.what;
        std::set<juce::String> ids;
        for (auto* child : saved->getChildIterator())
        {
            EXPECT_EQ (child->getTagName(), juce::String ("PARAM")) << way.what;
            EXPECT_EQ (child->getNumAttributes(), 2) << way.what << ": " << child->getStringAttribute ("id");
            EXPECT_EQ (child->getNumChildElements(), 0) << way.what;
            EXPECT_NE (p.parameterTree.getParameter (child->getStringAttribute ("id")), nullptr) << way.what;
            ids.insert (child->getStringAttribute ("id"));
        }
        EXPECT_EQ ((int) ids.size(), saved->getNumChildElements()) << way.what;
        EXPECT_EQ (ids.size(), (size_t) p.getParameters().size()) << way.what;

        juce::MemoryBlock block;
        p.getStateInformation (block);
        EXPECT_LT (block.getSize(), freshBlock.getSize() + 256) << way.what;

        // And the instance's own preset DNA of it pastes back.
        const auto dna = PresetDna::encodeState (p.parameterTree.copyState(), "Foreign");
        P other;
        EXPECT_TRUE (decodeQuarnPresetDna (other, dna)) << way.what << ": " << dna.length() << " characters";
        EXPECT_FLOAT_EQ (other.getParameterValue ("width"), 150.0f) << way.what;
    }
    scratchFile ({}).deleteRecursively();
}

TEST (TreeApply, NumbersThatAreNotPlainDecimalsGiveTheDefault)
{
    // Text the framework's number reader would misread: an exponent that overflows its counter, trailing letters,
    // hexadecimal, and an infinity written out in digits.
    const juce::String longExponent = "1e8899999610" + juce::String::repeatedString ("9", 40);
    struct Case { const char* id; juce::String text; float expected; };
    const Case cases[] = {
        { "decay", longExponent, 9.86f },         { "width", "12abc", 111.0f },
        { "preDelay", "0x10", 11.0f },            { "early", "1" + juce::String::repeatedString ("0", 400), 71.0f },
        { "late", "-" + longExponent, 71.0f },    { "gain", " -6.5 ", -6.5f },
        { "hpHz", "2.5e2", 250.0f },              { "lpHz", "1e-999", 200.0f },
    };

    for (const auto& way : kWays)
    {
        if (juce::String (way.what) == "preset DNA")
            continue;   // the DNA decoder refuses such texts outright (below)
        P p;
        juce::XmlElement tree (kVeloraStateType);
        for (const auto& c : cases)
            addParam (tree, c.id, c.text);
        addParam (tree, "dryLevel", "100");
        ASSERT_TRUE (way.apply (p, tree)) << way.what;
        for (const auto& c : cases)
            EXPECT_NEAR (p.getParameterValue (c.id), c.expected, 1.0e-3f) << way.what << ": " << c.text.substring (0, 20);
    }

    P p;
    const auto before = p.getParameterValue ("decay");
    juce::XmlElement tree (kVeloraStateType);
    addParam (tree, "decay", longExponent);
    EXPECT_FALSE (kWays[2].apply (p, tree));
    EXPECT_EQ (p.getParameterValue ("decay"), before);
    scratchFile ({}).deleteRecursively();
}
