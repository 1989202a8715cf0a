// What the host asks the processor: programs, buses, MIDI, tail and latency.
#include "tests/core/ProcessorTestAccess.h"

#include <functional>
#include <map>
#include <thread>


using coretest::get;
using coretest::set;

namespace
{
// A user preset holding the given PARAMs, its file written into this test's Documents folder (the list holds names
// and paths; a program reads its file when it is chosen).
UserPreset userPreset (const char* name, std::initializer_list<std::pair<const char*, const char*>> params)
{
    // The file is named after the preset, so two presets with the same name share one file and the
    // later call replaces the earlier contents.
    const auto file = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
                          .getChildFile ("host program files")
                          .getChildFile (juce::String (name) + ".vprpreset");
    // The folder has to exist before the write below, which does not create it.
    file.getParentDirectory().createDirectory();
    // EXPECT rather than ASSERT: gtest's fatal assertions return without a value, which a function
    // returning a preset cannot do.
    EXPECT_TRUE (file.replaceWithText (coretest::stateXml (params)));
    UserPreset u;
    u.name = name;
    u.file = file.getFullPathName();
    return u;
}

// Normalised values keyed by parameter ID, so that two snapshots of a whole processor can be
// compared with a single EXPECT_EQ. Parameters that are not ranged are left out.
std::map<juce::String, float> parameterValues (VeloraReverbAudioProcessor& p)
{
    std::map<juce::String, float> values;
    for (auto* param : p.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
            values[ranged->paramID] = ranged->getValue();
    return values;
}
} // namespace

TEST (HostPrograms, AFreshInstanceReportsTheFactoryBankAndProgramZero)
{
    VeloraReverbAudioProcessor p;
    // User presets may already be in the list when an instance is made, so their number is read
    // from the processor instead of being taken as zero.
    EXPECT_EQ (p.getNumPrograms(), 122 + (int) p.userPresets.get().size());
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), juce::String ("Velora Hall"));
    EXPECT_EQ (p.currentPresetName.get(), juce::String ("Velora Hall"));
    EXPECT_GE (p.presetGeneration.load(), 1);
    EXPECT_EQ (p.getProgramName (121), juce::String ("Lo-Fi Radio"));
    // Valid indices run from 0 to the count less one, so the third value is the first one past the
    // end: 122 when the user list is empty.
    for (int outside : { -1, -100, 122 + (int) p.userPresets.get().size(), 100000 })
        EXPECT_TRUE (p.getProgramName (outside).isEmpty()) << outside;
}

// Writes the stored index directly and reads it back through the host's call: -1 comes out as 0,
// while 7 passes through unchanged.
TEST (HostPrograms, CurrentProgramIsNeverReportedNegative)
{
    VeloraReverbAudioProcessor p;
    p.currentProgram = -1;   // what a dice roll leaves
    EXPECT_EQ (p.getCurrentProgram(), 0);
    p.currentProgram = 7;
    EXPECT_EQ (p.getCurrentProgram(), 7);
}

TEST (HostPrograms, OutOfRangeProgramsChangeNothing)
{
    VeloraReverbAudioProcessor p;
    // With the user list emptied, 122 is the first index past the factory bank. Any preset left in
    // the list would make it a valid program and the loop below would load it.
    p.userPresets.set ({});
    set (p, "decay", 3.0f);
    // Read after the list and the decay are set, so that only the program calls in the loop can
    // account for a difference.
    const int generation = p.presetGeneration.load();

    for (int index : { -1, 122, 5000 })
    {
        p.setCurrentProgram (index);
        EXPECT_EQ (p.getCurrentProgram(), 0) << index;
        EXPECT_EQ (p.presetGeneration.load(), generation) << index;
        EXPECT_FLOAT_EQ (get (p, "decay"), 3.0f) << index;
        EXPECT_EQ (p.currentPresetName.get(), juce::String ("Velora Hall")) << index;
    }
}

TEST (HostPrograms, UserProgramsFollowTheFactoryBank)
{
    VeloraReverbAudioProcessor p;
    // The list order gives the program numbers: the first entry becomes 122, right after factory
    // programs 0 to 121, and the second 123.
    p.userPresets.set ({ userPreset ("Big Room", { { "decay", "4.5" }, { "dryLevel", "70" } }),
                         userPreset ("Tiny", { { "decay", "0.5" } }) });
    set (p, "width", 150.0f);

    EXPECT_EQ (p.getNumPrograms(), 124);
    EXPECT_EQ (p.getProgramName (122), juce::String ("Big Room"));
    EXPECT_EQ (p.getProgramName (123), juce::String ("Tiny"));

    // One selection must raise the generation by exactly one, so a load that ran twice would fail
    // as well as one that did not run.
    const int generation = p.presetGeneration.load();
    p.setCurrentProgram (122);
    EXPECT_EQ (p.getCurrentProgram(), 122);
    EXPECT_EQ (p.presetGeneration.load(), generation + 1);
    // The current sound's name carries the "User: " prefix, while getProgramName gives the host
    // the bare name for the same entry.
    EXPECT_EQ (p.currentPresetName.get(), juce::String ("User: Big Room"));
    EXPECT_FLOAT_EQ (get (p, "decay"), 4.5f);
    EXPECT_FLOAT_EQ (get (p, "dryLevel"), 70.0f);
    // A parameter the preset does not name keeps its value (the framework alone would reset it).
    EXPECT_FLOAT_EQ (get (p, "width"), 150.0f);
    // The preset came through the upgrade: an old tree without a bank lands in the first bank.
    EXPECT_FLOAT_EQ (get (p, "algoBank"), 0.0f);
}

TEST (HostPrograms, SelectingAUserProgramLeavesItsFileUntouched)
{
    VeloraReverbAudioProcessor p;
    p.userPresets.set ({ userPreset ("Keep", { { "decay", "4.5" } }) });
    const juce::File file (p.userPresets.get()[0].file);
    // Text of the file before any selection, compared at the end to show that neither choosing the
    // program nor editing the sound wrote to it.
    const auto bytes = file.loadFileAsString();
    p.setCurrentProgram (122);
    set (p, "decay", 12.0f);
    // Chooses the program that is already current. It has to load again and bring decay from 12
    // back to 4.5; skipping the load because the index is unchanged would fail the last check.
    p.setCurrentProgram (122);

    EXPECT_EQ (file.loadFileAsString(), bytes);
    EXPECT_FLOAT_EQ (get (p, "decay"), 4.5f);
}

// A user program's file is read when the program is chosen: one that no longer reads as a preset (gone, emptied,
// foreign, naming no parameter of ours) changes nothing at all, as a refused preset file Load does.
TEST (HostPrograms, AUserProgramWhoseFileNoLongerReadsChangesNothing)
{
    VeloraReverbAudioProcessor p;
    // All five start as readable presets and are spoilt only after they are in the list, as
    // happens when files change behind a running instance.
    p.userPresets.set ({ userPreset ("Gone", { { "decay", "4.5" } }), userPreset ("Emptied", { { "decay", "4.5" } }),
                         userPreset ("Foreign", { { "decay", "4.5" } }), userPreset ("Unknown", { { "decay", "4.5" } }),
                         userPreset ("Unquoted", { { "decay", "4.5" } }) });
    const auto list = p.userPresets.get();
    // ASSERT on each of these steps, because a file that stayed readable would load normally and
    // the checks below would fail for the wrong reason.
    ASSERT_TRUE (juce::File (list[0].file).deleteFile());
    ASSERT_TRUE (juce::File (list[1].file).replaceWithText (""));
    ASSERT_TRUE (juce::File (list[2].file).replaceWithText (coretest::stateXml ({ { "decay", "4.5" } }, "SOMETHING_ELSE")));
    ASSERT_TRUE (juce::File (list[3].file).replaceWithText (coretest::stateXml ({ { "noSuchParameter", "1" } })));
    // The attributes lack quotes, so this is not well-formed XML, yet it names a real parameter. A
    // lenient reader would set decay to 2 and be caught by the comparison below.
    ASSERT_TRUE (juce::File (list[4].file).replaceWithText (
        "<VELORA_REVERB_PARAMETERS><PARAM id=decay value=2.0/></VELORA_REVERB_PARAMETERS>"));

    // Starting from program 7 with a hand-set width makes a fall back to program 0, or a reload of
    // program 7 that resets the width, visible.
    p.setCurrentProgram (7);
    set (p, "width", 150.0f);
    // Taken after the program and the width are set; every refused selection below is compared
    // with this same snapshot, so a change made by one entry also shows at the following ones.
    const auto before = parameterValues (p);
    const auto name = p.currentPresetName.get();
    const int generation = p.presetGeneration.load();
    for (int k = 0; k < (int) list.size(); ++k)
    {
        SCOPED_TRACE (list[(size_t) k].name);
        p.setCurrentProgram (122 + k);
        EXPECT_EQ (p.getCurrentProgram(), 7);
        EXPECT_EQ (p.currentPresetName.get(), name);
        EXPECT_EQ (p.presetGeneration.load(), generation);
        EXPECT_EQ (parameterValues (p), before);
        EXPECT_EQ (p.getProgramName (122 + k), list[(size_t) k].name);   // the host's list stays as it was
    }
}

TEST (HostInterface, AcceptsStereoAndMonoInputsButNoMonoOutputFromStereo)
{
    VeloraReverbAudioProcessor p;
    using CS = juce::AudioChannelSet;
    struct Case { CS in, out; bool supported; };
    const Case cases[] = {
        { CS::stereo(), CS::stereo(), true },   { CS::mono(), CS::stereo(), true },
        { CS::mono(), CS::mono(), true },       { CS::stereo(), CS::mono(), false },
        { CS::disabled(), CS::stereo(), false }, { CS::createLCR(), CS::stereo(), false },
        { CS::stereo(), CS::quadraphonic(), false },
    };
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (p.isBusesLayoutSupported (layout), c.supported)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }

    // Here the layout has no input bus entry at all, unlike the disabled() case above, which has
    // an entry without channels. Both must be refused.
    juce::AudioProcessor::BusesLayout noInput;
    noInput.outputBuses.add (CS::stereo());
    EXPECT_FALSE (p.isBusesLayoutSupported (noInput));
}

TEST (HostInterface, IsAnAudioEffectWithoutMidiAndA25SecondTail)
{
    VeloraReverbAudioProcessor p;
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_DOUBLE_EQ (p.getTailLengthSeconds(), 25.0);
    EXPECT_EQ (p.getName(), juce::String ("Velora Reverb"));
}

// Neither prepareToPlay nor processBlock is called here, so the latency must follow from the
// parameter alone.
TEST (HostInterface, TimerReportsTheOversamplersLatencyWithoutRendering)
{
    VeloraReverbAudioProcessor p;
    EXPECT_EQ (p.getLatencySamples(), 0);

    struct Case { float choice; int latency; };
    // The order covers a step from one oversampler to the other (49 to 60), a return to none (60
    // to 0) and a start from none straight to the larger one (0 to 60).
    for (auto c : { Case { 1.0f, 49 }, Case { 2.0f, 60 }, Case { 0.0f, 0 }, Case { 2.0f, 60 } })
    {
        set (p, "oversampling", c.choice);
        // Called by hand, so the test needs no message loop to deliver the tick.
        p.timerCallback();
        EXPECT_EQ (p.getLatencySamples(), c.latency) << c.choice;
    }
}

TEST (HostInterface, LatencyIsReportedTheMomentOversamplingChangesOffTheRenderThread)
{
    // How a host changes the oversampling between two questions about the latency, with no timer tick in between.
    struct Way
    {
        const char* what;
        std::function<void (VeloraReverbAudioProcessor&, int choice)> change;
    };
    const Way ways[] = {
        { "host parameter change", [] (VeloraReverbAudioProcessor& p, int choice) {
              set (p, "oversampling", (float) choice); } },
        { "state restore", [] (VeloraReverbAudioProcessor& p, int choice) {
              coretest::restore (p, coretest::stateXml ({ { "oversampling", choice == 2 ? "2" : (choice == 1 ? "1" : "0") },
                                                          { "dryLevel", "100" } })); } },
        { "user program", [] (VeloraReverbAudioProcessor& p, int choice) {
              std::vector<UserPreset> list;
              // The name is the same for every choice, so each call rewrites one file and selects
              // program 122 again. The new choice arrives only if the file is read at each
              // selection.
              list.push_back (userPreset ("Oversampled", { { "oversampling", choice == 2 ? "2" : (choice == 1 ? "1" : "0") } }));
              p.userPresets.set (std::move (list));
              p.setCurrentProgram (122); } },
    };
    struct Case { int choice; int latency; };
    for (const auto& way : ways)
    {
        // A new processor for each way, so that no latency reported through the previous way can
        // satisfy the checks.
        VeloraReverbAudioProcessor p;
        p.stopTimer();   // only the change itself may report
        for (auto c : { Case { 1, 49 }, Case { 2, 60 }, Case { 0, 0 }, Case { 2, 60 } })
        {
            way.change (p, c.choice);
            EXPECT_EQ (p.getLatencySamples(), c.latency) << way.what << ", choice " << c.choice;
        }
    }

    // A change the render thread makes (a host automating oversampling during playback) is left to the timer.
    VeloraReverbAudioProcessor p;
    p.stopTimer();
    VeloraProcessorTestAccess::whileRendering (p, [&] { set (p, "oversampling", 2.0f); });
    // Still the old value: the change has been made but not yet reported. The timer call that
    // follows brings it to 60.
    EXPECT_EQ (p.getLatencySamples(), 0);
    p.timerCallback();
    EXPECT_EQ (p.getLatencySamples(), 60);
}

TEST (HostInterface, TheLatencyTimerRunsEvery100Ms)
{
    VeloraReverbAudioProcessor p;
    // Nothing has prepared the processor yet, so the timer must already run from construction.
    EXPECT_TRUE (p.isTimerRunning());
    EXPECT_EQ (p.getTimerInterval(), 100);
}

TEST (HostInterface, PrepareReportsTheLatencyOfTheActiveOversampler)
{
    VeloraReverbAudioProcessor p;
    set (p, "oversampling", 2.0f);
    p.prepareToPlay (48000.0, 512);
    EXPECT_EQ (p.getLatencySamples(), 60);
}

TEST (HostPrograms, ProgramCallsAndPresetListRebuildsMayOverlap)
{
    // The host asks for programs on its own thread while the message thread rebuilds the user list and renames
    // the sound; neither side may see a half-built list or a torn name.
    VeloraReverbAudioProcessor p;
    std::atomic<bool> stop { false };
    std::thread host ([&] {
        while (! stop.load())
        {
            const int count = p.getNumPrograms();
            // Covers the last two factory names, the user names and two indices past the end: with
            // three user presets, 120 to 126. The list can shrink after the count was read, so an
            // index below the count may also be out of range by the time it is asked for.
            for (int i = 120; i < count + 2; ++i)
                juce::ignoreUnused (p.getProgramName (i));
            // Depending on the round, 122 is the first user program or past the end, so both the
            // loading and the refusing path run against the rebuilds.
            p.setCurrentProgram (122);
            juce::ignoreUnused (p.currentPresetName.get().length(), p.getCurrentProgram());
        }
    });

    // Written once, since every list entry below is a copy pointing to this one file.
    const auto preset = userPreset ("Preset", { { "decay", "2" } });
    for (int round = 0; round < 300; ++round)
    {
        std::vector<UserPreset> list;
        // Lists of 0 to 6 entries in turn, so the list both grows and becomes empty under the host
        // thread.
        for (int k = 0; k < round % 7; ++k)
            list.push_back (preset);
        p.userPresets.set (std::move (list));
        // Competes with the name that a successful setCurrentProgram writes on the other thread.
        p.currentPresetName = juce::String ("Name ") + juce::String (round);
    }
    // Must come before the join, as the host loop ends only on this flag and the join would
    // otherwise wait for ever.
    stop = true;
    host.join();
    // The last round is 299, and 299 % 7 = 5, so 127 programs remain.
    EXPECT_EQ (p.getNumPrograms(), 122 + 299 % 7);
}
