// The render thread runs processBlock in a loop (with a host's reset now and then) while the message thread does
// everything a session does to the sound: factory and user programs, host state save and restore, preset files, dice
// rolls and undo, memory slots, preset DNA pastes, oversampling switches with the latency timer, and the reads the
// editor's timer makes. Built under
// ThreadSanitizer this proves there is no data race; in the plain build it also proves that none of this makes the
// render thread allocate or lock, that the output stays finite, and that no preset change is lost.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "core/VeloraReverb.h"
#include "presets/Dice.h"
#include "presets/PresetDna.h"
#include "presets/PresetDnaSharing.h"
#include "presets/PresetLibrary.h"
#include "tests/support/RealtimeGuard.h"

namespace
{
// Under ThreadSanitizer everything runs several times slower; the interleavings matter, not the count.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr int kRounds = 24;
#else
constexpr int kRounds = 60;
#endif
#else
constexpr int kRounds = 60;
#endif

// Renders blocks of varying length on its own thread until stopped; counts blocks and samples that are not finite
// or leave +-1 (the output limiter's promise).
class RenderThread
{
public:
    explicit RenderThread (VeloraReverbAudioProcessor& p) : processor (p)
    {
        worker = std::thread ([this] { run(); });
        // The session starts only once audio is running.
        while (blocks.load() < 4)
            std::this_thread::yield();
    }

    ~RenderThread() { stop(); }

    void stop()
    {
        running = false;
        if (worker.joinable())
            worker.join();
    }

    std::atomic<int> blocks { 0 };
    std::atomic<int> badSamples { 0 };

private:
    void run()
    {
        const int sizes[] = { 256, 1, 97, 512, 33, 256 };
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        float phase = 0.0f;
        int b = 0;
        while (running.load())
        {
            const int n = sizes[b % 6];
            buffer.setSize (2, n, false, false, true);
            for (int i = 0; i < n; ++i)
            {
                phase += 0.0371f;
                buffer.setSample (0, i, 0.4f * std::sin (phase));
                buffer.setSample (1, i, 0.4f * std::sin (1.31f * phase));
            }
            if (b % 11 == 5)
                buffer.setSample (1, 0, std::numeric_limits<float>::infinity());

            {
                velora::test::ScopedRealtimeGuard guard;
                // A batch host resets between files on the thread it renders on, while the editor reads on.
                if (b % 40 == 39)
                    processor.reset();
                processor.processBlock (buffer, midi);
            }

            int bad = 0;
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                {
                    const float v = buffer.getSample (ch, i);
                    if (! std::isfinite (v) || std::abs (v) > 1.0f)
                        ++bad;
                }
            badSamples += bad;
            ++blocks;
            ++b;
        }
    }

    VeloraReverbAudioProcessor& processor;
    std::atomic<bool> running { true };
    std::thread worker;
};

class ThreadSafety : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processor = std::make_unique<VeloraReverbAudioProcessor>();
        processor->prepareToPlay (48000.0, 512);
        velora::test::resetRealtimeViolations();
    }

    // What the editor's timer reads every frame; the values only have to be readable, not particular.
    float pollLikeTheEditor()
    {
        auto& p = *processor;
        float sum = p.hostBpm.load() + p.gainMatchInputLevel.load() + p.gainMatchOutputLevel.load();
        for (int s = 0; s < 2; ++s)
        {
            sum += p.fxGateOpening[s].load();
            for (auto& v : p.fxLfoSnapshot[s])
                sum += v.load();
        }
        sum += (float) p.lastProcessMs.load() * 0.0f;
        sum += (float) p.presetGeneration.load() * 0.0f;
        sum += (float) p.currentPresetName.get().length() * 0.0f;
        sum += (float) p.getCurrentProgram() * 0.0f;
        sum += (float) p.getProgramName (p.getCurrentProgram()).length() * 0.0f;
        sum += (float) p.getFxPresetDisplayName (0).length() * 0.0f;
        sum += p.fxSlotValuesNow (1)[FxSlotValues::Depth] * 0.0f;
        return sum;
    }

    void expectRealtimeAndFinite (RenderThread& render)
    {
        render.stop();
        EXPECT_GT (render.blocks.load(), 0);
        EXPECT_EQ (render.badSamples.load(), 0);
        if (velora::test::realtimeGuardAvailable())
        {
            const auto v = velora::test::realtimeViolations();
            EXPECT_EQ (v.allocations, 0);
            EXPECT_EQ (v.locks, 0);
        }
    }

    std::unique_ptr<VeloraReverbAudioProcessor> processor;
};

TEST_F (ThreadSafety, MessageThreadSessionRacesNothingWithTheRenderThreadAndLosesNoPresetChange)
{
    auto& p = *processor;

    // Three user presets on disk, so host programs 122.. exist.
    const auto userFolder = VeloraConstants::getUserPresetsFolder();
    for (int k = 0; k < 3; ++k)
    {
        p.setCurrentProgram (10 + 17 * k);
        ASSERT_TRUE (PresetLibrary::savePresetToFile (p, userFolder.getChildFile ("Race " + juce::String (k)
                                                                                   + ".vprpreset")));
    }
    p.refreshUserPresetsFromDisk();
    const int numUser = p.getNumPrograms() - kNumFactoryPrograms;
    ASSERT_GE (numUser, 3);
    const auto presetFile = userFolder.getChildFile ("Race 1.vprpreset");

    juce::MemoryBlock hostState;
    p.getStateInformation (hostState);
    const auto dna = PresetDna::encodeState (p.parameterTree.copyState(), "Racing DNA");
    ASSERT_TRUE (dna.isNotEmpty());

    const int generationBefore = p.presetGeneration.load();
    int expectedBumps = 0;
    float polled = 0.0f;

    {
        RenderThread render (p);
        for (int round = 0; round < kRounds; ++round)
        {
            switch (round % 8)
            {
                case 0: p.setCurrentProgram ((round * 37) % kNumFactoryPrograms); ++expectedBumps; break;
                case 1: p.setCurrentProgram (kNumFactoryPrograms + round % numUser); ++expectedBumps; break;
                case 2: p.setStateInformation (hostState.getData(), (int) hostState.getSize()); ++expectedBumps; break;
                case 3: p.rollDice (round % 3 == 0 ? 4 : (round % 3 == 1 ? 6 : 8)); ++expectedBumps; break;
                case 4:
                    p.storeDiceMemorySlot (round % 3);
                    ASSERT_TRUE (p.recallDiceMemorySlot (round % 3));
                    ++expectedBumps;
                    break;
                case 5: ASSERT_TRUE (decodeQuarnPresetDna (p, dna)); ++expectedBumps; break;
                case 6: ASSERT_TRUE (PresetLibrary::loadPresetFromFile (p, presetFile)); ++expectedBumps; break;
                case 7:
                {
                    juce::MemoryBlock saved;
                    p.getStateInformation (saved);
                    EXPECT_GT (saved.getSize(), 100u);
                    ASSERT_TRUE (Dice::undoLastRoll (p));
                    ++expectedBumps;
                    break;
                }
            }
            // Oversampling switches change the engine's rate on the render thread and the latency on this one.
            p.setParameterValue ("oversampling", (float) (round % 3), false);
            p.timerCallback();
            polled += pollLikeTheEditor();
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
        expectRealtimeAndFinite (render);
    }

    EXPECT_TRUE (std::isfinite (polled));
    EXPECT_EQ (p.presetGeneration.load() - generationBefore, expectedBumps);

    // After the session the state still round-trips exactly.
    juce::MemoryBlock a, b;
    p.getStateInformation (a);
    p.setStateInformation (a.getData(), (int) a.getSize());
    p.getStateInformation (b);
    EXPECT_EQ (a, b);

    for (int k = 0; k < 3; ++k)
        userFolder.getChildFile ("Race " + juce::String (k) + ".vprpreset").deleteFile();
}

// Hosts may call program changes and state restores from a thread of their own while the message thread rebuilds the
// user preset list and the editor reads names: the shared holders keep every reader consistent.
TEST_F (ThreadSafety, HostProgramCallsRaceNothingWithUserListRefreshesAndNameReads)
{
    auto& p = *processor;
    const auto userFolder = VeloraConstants::getUserPresetsFolder();
    for (int k = 0; k < 2; ++k)
        ASSERT_TRUE (PresetLibrary::writePresetFile (p.parameterTree.copyState(),
                                                     userFolder.getChildFile ("Host " + juce::String (k) + ".vprpreset")));
    p.refreshUserPresetsFromDisk();

    std::atomic<bool> done { false };
    RenderThread render (p);
    std::thread host ([&]
    {
        for (int i = 0; i < kRounds; ++i)
        {
            const int count = p.getNumPrograms();
            p.setCurrentProgram (i % 2 == 0 ? (i * 13) % kNumFactoryPrograms : count - 1);
            (void) p.getProgramName (count - 1);
            (void) p.getCurrentProgram();
        }
        done = true;
    });

    int names = 0;
    while (! done.load())
    {
        p.refreshUserPresetsFromDisk();
        names += p.currentPresetName.get().isNotEmpty() ? 1 : 0;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    host.join();
    expectRealtimeAndFinite (render);
    EXPECT_GT (names, 0);

    for (int k = 0; k < 2; ++k)
        userFolder.getChildFile ("Host " + juce::String (k) + ".vprpreset").deleteFile();
}
} // namespace
