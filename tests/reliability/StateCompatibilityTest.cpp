// Sessions and presets saved today must open as the same sound in every later version. tests/compat/data/ keeps host
// state blocks, preset files and preset DNA written by this version, each with the parameter values it held
// (<name>.expected: one "parameterID value" per line). Every one of them must keep restoring to exactly those values,
// whatever the sound was before.
//
// To add a case, write new data deliberately (never to "fix" a failing case):
//   VELORA_WRITE_COMPAT_DATA=1 test_reliability --gtest_filter='StateCompatibility.*'
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>

#include "core/VeloraReverb.h"
#include "presets/Dice.h"
#include "presets/PresetDna.h"
#include "presets/PresetDnaSharing.h"
#include "presets/PresetLibrary.h"

namespace
{
// tests/compat/data: in the checkout the test run names (VELORA_SOURCE_DIR), else found from this source file's path
// (absolute, or relative to the build folder when the compiler launcher rewrote it).
juce::File compatDataFolder()
{
    const auto tail = juce::String ("tests/compat/data");
    // The variable counts only if it is an absolute path that really holds the data folder;
    // otherwise the search goes on from the source path.
    if (const char* sourceDir = std::getenv ("VELORA_SOURCE_DIR"))
        if (juce::File::isAbsolutePath (sourceDir) && juce::File (sourceDir).getChildFile (tail).isDirectory())
            return juce::File (sourceDir).getChildFile (tail);

    const juce::String thisFile (__FILE__);
    juce::Array<juce::File> candidates;
    if (juce::File::isAbsolutePath (thisFile))
        candidates.add (juce::File (thisFile));
    else
    {
        // A relative path is tried from the executable's folder first, then from the working
        // directory.
        candidates.add (juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory()
                            .getChildFile (thisFile));
        candidates.add (juce::File::getCurrentWorkingDirectory().getChildFile (thisFile));
    }
    for (const auto& f : candidates)
    {
        // The three parents lead from the source file to reliability, then tests, then the
        // checkout root, where tail is appended. Moving this source file to another depth means
        // changing their number.
        const auto folder = f.getParentDirectory().getParentDirectory().getParentDirectory().getChildFile (tail);
        if (folder.isDirectory())
            return folder;
    }
    // An empty File is not a directory, so the assertion in SetUp reports the missing folder.
    return {};
}

// The two arrays run in parallel: values[i] belongs to ids[i], so both must grow together.
struct ExpectedValues
{
    juce::StringArray ids;
    juce::Array<double> values;
};

// Splits each line at its first space, so "decay 20" gives the id decay and the value 20. Blank
// lines are skipped, which covers the newline at the end of the file.
ExpectedValues readExpected (const juce::File& file)
{
    ExpectedValues e;
    juce::StringArray lines;
    lines.addLines (file.loadFileAsString());
    for (const auto& line : lines)
    {
        const auto t = line.trim();
        if (t.isEmpty())
            continue;
        e.ids.add (t.upToFirstOccurrenceOf (" ", false, false));
        e.values.add (t.fromFirstOccurrenceOf (" ", false, false).getDoubleValue());
    }
    return e;
}

// Writes the format that readExpected parses, and also serves as a snapshot for comparing two
// moments of one processor. Nine decimals are printed, then the zeros are trimmed before the
// point: 20.000000000 becomes "20." and then "20". The point stops the first trim, so the zero of
// 20 itself survives.
juce::String describeValues (VeloraReverbAudioProcessor& p)
{
    juce::String text;
    for (auto* param : p.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
            text << ranged->paramID << " "
                 << juce::String (p.getParameterValue (ranged->paramID), 9).trimCharactersAtEnd ("0").trimCharactersAtEnd (".")
                 << "\n";
    return text;
}

// Moves every parameter far from the golden sound, so a value the restore fails to set shows up.
void scramble (VeloraReverbAudioProcessor& p, unsigned seed)
{
    // A fixed seed gives the same scrambled start on each run, so a failure can be repeated.
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    for (auto* param : p.getParameters())
        param->setValueNotifyingHost (unit (rng));
}

void expectValues (VeloraReverbAudioProcessor& p, const ExpectedValues& e, const juce::String& what)
{
    // An empty or shortened list would otherwise pass, because the loop below checks only the ids
    // it is given.
    ASSERT_GE (e.ids.size(), 70) << what;
    for (int i = 0; i < e.ids.size(); ++i)
    {
        const double want = e.values[i];
        // NaN is near no number, so if it comes back for an id the comparison fails.
        const double got = p.getParameterValue (e.ids[i], std::numeric_limits<float>::quiet_NaN());
        // The tolerance is relative above 1 and absolute below: 0.002 for a value of 20, 0.0001
        // for 0.5.
        EXPECT_NEAR (got, want, 1.0e-4 * juce::jmax (1.0, std::abs (want))) << what << ": " << e.ids[i];
    }
}

enum class Kind { stateBlock, presetFile, presetDna };

// name appears only in messages. The base name of file selects the sound in makeSound, and kind
// selects how it is written and restored, so a new case needs a base name that makeSound knows.
struct GoldenCase
{
    const char* name;
    Kind kind;
    const char* file;
};

const GoldenCase kCases[] = {
    { "factory-000 host state",         Kind::stateBlock, "factory-000.state" },
    { "factory-057 host state",         Kind::stateBlock, "factory-057.state" },
    { "factory-121 host state",         Kind::stateBlock, "factory-121.state" },
    { "dice roll host state",           Kind::stateBlock, "dice-d20.state" },
    { "both FX, bank 2, 4x host state", Kind::stateBlock, "fx-bank2-4x.state" },
    { "factory-089 preset file",        Kind::presetFile, "factory-089.vprpreset" },
    { "both FX preset file",            Kind::presetFile, "fx-bank2-4x.vprpreset" },
    { "dice roll preset DNA",           Kind::presetDna,  "dice-d20.dna" },
    { "factory-033 preset DNA",         Kind::presetDna,  "factory-033.dna" },
};

// The sounds behind the data files.
void makeSound (VeloraReverbAudioProcessor& p, const juce::String& base)
{
    if (base.startsWith ("factory-"))
    {
        // "factory-057" leaves "057", which is read as program 57.
        p.setCurrentProgram (base.fromFirstOccurrenceOf ("-", false, false).getIntValue());
    }
    else if (base == "dice-d20")
    {
        // The roll starts from a fixed program and a fixed seed, so that neither the previous case
        // nor chance decides the sound.
        p.setCurrentProgram (0);
        std::mt19937 generator (20261217u);
        Dice::roll (p, 20, generator);
    }
    else if (base == "fx-bank2-4x")
    {
        p.setCurrentProgram (12);
        // Applied on top of program 12, so parameters not listed here keep that program's values.
        const std::pair<const char*, float> values[] = {
            { "algoBank", 1.0f }, { "algo", 6.0f }, { "charMode", 3.0f }, { "oversampling", 2.0f },
            { "fxEnabled", 1.0f }, { "fxType", 7.0f }, { "fxDepth", 63.0f }, { "fxTarget", 2.0f },
            { "fx2Enabled", 1.0f }, { "fx2Type", 10.0f }, { "fx2Depth", 41.0f }, { "fx2Target", 1.0f },
            { "fxParallel", 1.0f }, { "syncDecay", 1.0f }, { "decayDiv", 5.0f }, { "syncPreDelay", 1.0f },
            { "preDelayDiv", 3.0f }, { "panX", -35.0f }, { "panZ", 20.0f }, { "gain", -4.5f },
        };
        for (const auto& [id, v] : values)
            ASSERT_TRUE (p.setParameterValue (id, v, false)) << id;
    }
}

// Returns whether the data was applied, for all three kinds, so the caller can tell a refused file
// from one that restored wrong values.
bool restore (VeloraReverbAudioProcessor& p, const GoldenCase& c, const juce::File& file)
{
    switch (c.kind)
    {
        case Kind::stateBlock:
        {
            juce::MemoryBlock block;
            if (! file.loadFileAsData (block))
                return false;
            // setStateInformation returns nothing, so success is read from the generation counter,
            // which has to rise by exactly one.
            const int before = p.presetGeneration.load();
            p.setStateInformation (block.getData(), (int) block.getSize());
            return p.presetGeneration.load() == before + 1;
        }
        case Kind::presetFile:
            return PresetLibrary::loadPresetFromFile (p, file);
        case Kind::presetDna:
            // The trim removes the newline that writeData puts after the DNA text.
            return decodeQuarnPresetDna (p, file.loadFileAsString().trim());
    }
    return false;
}

class StateCompatibility : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = compatDataFolder();
        // The variable only has to be present, whatever its value. Writing comes before the test
        // body, so the tests then check the data just written.
        if (std::getenv ("VELORA_WRITE_COMPAT_DATA") != nullptr)
            writeData();
        ASSERT_TRUE (folder.isDirectory()) << "tests/compat/data not found";
    }

    void writeData()
    {
        ASSERT_TRUE (folder.isDirectory());
        // One processor makes all the sounds in turn, which is why each branch of makeSound begins
        // by selecting a program.
        VeloraReverbAudioProcessor p;
        for (const auto& c : kCases)
        {
            const auto file = folder.getChildFile (c.file);
            const auto base = file.getFileNameWithoutExtension();
            makeSound (p, base);
            switch (c.kind)
            {
                case Kind::stateBlock:
                {
                    juce::MemoryBlock block;
                    p.getStateInformation (block);
                    ASSERT_TRUE (file.replaceWithData (block.getData(), block.getSize()));
                    break;
                }
                case Kind::presetFile:
                    ASSERT_TRUE (PresetLibrary::writePresetFile (p.parameterTree.copyState(), file));
                    break;
                case Kind::presetDna:
                    ASSERT_TRUE (file.replaceWithText (PresetDna::encodeState (p.parameterTree.copyState(),
                                                                                 p.currentPresetName.get()) + "\n"));
                    break;
            }
            // The values are read from the processor that was just saved, so the data file and its
            // list describe the same sound.
            ASSERT_TRUE (file.withFileExtension (file.getFileExtension().substring (1) + ".expected")
                             .replaceWithText (describeValues (p)));
        }
    }

    // Keeps the original extension inside the new one: fx-bank2-4x.state gives
    // fx-bank2-4x.state.expected. Two cases that share a base name, such as the .state and the
    // .vprpreset, therefore have separate lists. The name must match the one built in writeData.
    juce::File expectedFileFor (const juce::File& file) const
    {
        return file.withFileExtension (file.getFileExtension().substring (1) + ".expected");
    }

    juce::File folder;
};

TEST_F (StateCompatibility, SavedStatesPresetFilesAndDnaRestoreToTheirRecordedValues)
{
    VeloraReverbAudioProcessor p;
    unsigned seed = 1;
    for (const auto& c : kCases)
    {
        const auto file = folder.getChildFile (c.file);
        const auto expectedFile = expectedFileFor (file);
        ASSERT_TRUE (file.existsAsFile()) << c.name;
        ASSERT_TRUE (expectedFile.existsAsFile()) << c.name;
        const auto expected = readExpected (expectedFile);

        // The seed goes up at each call, so the first case uses 1 and 2, the next 3 and 4, and no
        // two restores start from the same scrambled values.
        scramble (p, seed++);
        ASSERT_TRUE (restore (p, c, file)) << c.name;
        expectValues (p, expected, c.name);

        // Saving the restored sound and restoring it into a fresh instance changes nothing either.
        juce::MemoryBlock again;
        p.getStateInformation (again);
        // A second instance shares nothing with p, so the values it ends up with can only have
        // come through the saved block.
        VeloraReverbAudioProcessor fresh;
        scramble (fresh, seed++);
        fresh.setStateInformation (again.getData(), (int) again.getSize());
        expectValues (fresh, expected, juce::String (c.name) + " saved again");
    }
}

TEST_F (StateCompatibility, AStateBlockCutShortOrDamagedChangesNothing)
{
    juce::MemoryBlock block;
    ASSERT_TRUE (folder.getChildFile ("fx-bank2-4x.state").loadFileAsData (block));

    VeloraReverbAudioProcessor p;
    p.setCurrentProgram (40);
    // Values and generation are both recorded: the text shows whether a parameter moved, the
    // counter whether a restore was accepted even if it left the same values.
    const auto before = describeValues (p);
    const int generation = p.presetGeneration.load();

    // Every cut, including those that end right after a complete PARAM element.
    for (int length = 0; length < (int) block.getSize() - 1; ++length)
    {
        // The data stays whole in memory and only the length passed shrinks, so the processor has
        // to go by that length.
        p.setStateInformation (block.getData(), length);
        if (p.presetGeneration.load() != generation)
        {
            ADD_FAILURE() << "a block cut to " << length << " bytes was applied";
            // Stops at the first accepted cut, as one fault could otherwise report a failure for
            // thousands of lengths.
            break;
        }
    }
    EXPECT_EQ (describeValues (p), before);
    // Works on a copy at full length, so the changed byte is the only reason to refuse it.
    juce::MemoryBlock damaged (block);
    static_cast<char*> (damaged.getData())[0] ^= 0x20;   // the magic number
    p.setStateInformation (damaged.getData(), (int) damaged.getSize());
    EXPECT_EQ (describeValues (p), before);
    EXPECT_EQ (p.presetGeneration.load(), generation);
}
} // namespace
