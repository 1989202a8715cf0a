// The render thread never allocates and never takes a lock: every algorithm, character position, FX type and style,
// oversampling switches, and program changes and state restores made from another thread while audio runs.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>
#include <cmath>
#include <thread>

#include "core/VeloraReverb.h"
#include "tests/support/RealtimeGuard.h"

namespace
{
using velora::test::ScopedRealtimeGuard;

// Feeds a processor audio through render(), with processBlock alone inside a guard that counts
// allocations and locks. The tests change parameters outside the guard and then render, so
// whatever a change makes the audio code do happens under it, and expectNoViolations checks the
// counters and clears them for the next combination. Those counters live outside the fixture, so
// SetUp clears them as well. One test guards reset() instead, and a last one, without the fixture,
// shows that the guard really counts.
class RenderThread : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running, so no test touches the processor
        // that was never created.
        if (! velora::test::realtimeGuardAvailable())
            GTEST_SKIP() << "allocation hooks are not compiled in under the sanitizers";
        processor = std::make_unique<VeloraReverbAudioProcessor>();
        processor->prepareToPlay (48000.0, 512);
        buffer.setSize (2, 512);
        velora::test::resetRealtimeViolations();
    }

    // Renders blocks of noise with a NaN now and then; only processBlock runs under the guard.
    void render (int blocks, int blockSize = 512)
    {
        for (int b = 0; b < blocks; ++b)
        {
            // The last argument keeps the existing storage when the new size fits in it. The call
            // stays ahead of the guard, so a buffer that had to grow would not be counted against
            // the processor.
            buffer.setSize (2, blockSize, false, false, true);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (ch, i, 0.5f * std::sin (0.37f * (float) (i + b * blockSize + ch)));
            // b restarts at 0 in each call: render (12) puts a NaN into blocks 3 and 10, render
            // (4) into its last block, and render (1) into none.
            if (b % 7 == 3)
                buffer.setSample (0, 0, std::numeric_limits<float>::quiet_NaN());
            // Made after the buffer is filled and gone at the end of the pass, so only
            // processBlock is measured.
            ScopedRealtimeGuard guard;
            processor->processBlock (buffer, midi);
        }
    }

    void set (const char* id, float plain) { processor->setParameterValue (id, plain, false); }

    // Clearing after the check ties a failure to the one combination named in the message, and
    // EXPECT lets the remaining combinations run.
    void expectNoViolations (const std::string& what)
    {
        const auto v = velora::test::realtimeViolations();
        EXPECT_EQ (v.allocations, 0) << what;
        EXPECT_EQ (v.locks, 0) << what;
        velora::test::resetRealtimeViolations();
    }

    std::unique_ptr<VeloraReverbAudioProcessor> processor;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};

TEST_F (RenderThread, EveryAlgorithmAndPositionRendersWithoutAllocatingOrLocking)
{
    set ("fxEnabled", 0.0f);
    set ("fx2Enabled", 0.0f);
    for (int ui = 0; ui < 22; ++ui)
        for (int position = 1; position <= 3; ++position)
        {
            // ui runs through both banks of 11: ui 13 becomes bank 1, algo 2, and is reported as
            // algorithm 14.
            set ("algoBank", ui >= 11 ? 1.0f : 0.0f);
            set ("algo", (float) (ui % 11));
            set ("charMode", (float) position);
            render (12);
            expectNoViolations ("algorithm " + std::to_string (ui + 1) + " position " + std::to_string (position));
        }
}

TEST_F (RenderThread, EveryFxTypeAndStyleAtEveryPlaceRendersWithoutAllocatingOrLocking)
{
    const char* styleIds[] = { "fxFilterStyle", "fxFlangerStyle", "fxChorusStyle", "fxPhaserStyle", "fxGateStyle" };
    set ("fxEnabled", 1.0f);
    set ("fx2Enabled", 1.0f);
    set ("fxDepth", 100.0f);
    set ("fx2Depth", 100.0f);
    for (int type = 0; type < 12; ++type)
        for (int style = 0; style < 4; ++style)
        {
            // All five style parameters get the same value, so the loop needs no table of which
            // type reads which style.
            for (auto* id : styleIds)
                set (id, (float) style);
            set ("fxType", (float) type);
            // The offset of 5 keeps the two slots on different types while each type still visits
            // both: type 9 pairs with (9 + 5) % 12 = 2.
            set ("fx2Type", (float) ((type + 5) % 12));
            set ("fxTarget", (float) (style % 3));
            set ("fx2Target", (float) ((style + 1) % 3));
            set ("fxParallel", (float) (style % 2));
            render (10);
            expectNoViolations ("FX type " + std::to_string (type) + " style " + std::to_string (style));
        }
}

TEST_F (RenderThread, OversamplingSwitchesAndOddBlockSizesStayAllocationFree)
{
    const int sizes[] = { 1, 17, 512, 333, 64 };
    // The second round adds the switch from setting 2 back to 0, which a single pass would not
    // make.
    for (int round = 0; round < 2; ++round)
        for (int os = 0; os < 3; ++os)
        {
            set ("oversampling", (float) os);
            // Size 1 comes first, so the first block after each switch is a single sample long.
            for (int size : sizes)
                render (4, size);
            expectNoViolations ("oversampling " + std::to_string (os));
        }
}

TEST_F (RenderThread, ProgramChangesAndStateRestoresFromAnotherThreadNeverBlockTheRenderThread)
{
    juce::MemoryBlock state;
    processor->getStateInformation (state);
    std::atomic<bool> done { false };

    std::thread host ([&]
    {
        for (int i = 0; i < 60; ++i)
        {
            // 37 and 122 share no factor, so the 60 passes pick 60 different programs: 0, 37, 74,
            // 111, 26 and so on.
            processor->setCurrentProgram ((i * 37) % 122);
            if (i % 5 == 0)
                processor->setStateInformation (state.getData(), (int) state.getSize());
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
        done = true;
    });
    // One block per call, so the flag is looked at between blocks and rendering overlaps the whole
    // run of the host thread.
    while (! done)
        render (1);
    host.join();
    expectNoViolations ("program changes and restores during rendering");
}
// A host resets on its processing thread too (a VST3 host's setProcessing): the reset allocates and locks nothing, and
// the tail that was ringing stops there.
TEST_F (RenderThread, AHostsResetStopsTheTailWithoutAllocatingOrLocking)
{
    struct Case { float bank, algo, oversampling, fxType, fx2Type; };
    const Case cases[] = { { 0.0f, 3.0f, 0.0f, 0.0f, 8.0f }, { 1.0f, 6.0f, 2.0f, 5.0f, 11.0f }, { 0.0f, 9.0f, 1.0f, 4.0f, 9.0f } };
    set ("fxEnabled", 1.0f);
    set ("fx2Enabled", 1.0f);
    // A long decay keeps the tail well above the floor once the input stops.
    set ("decay", 20.0f);
    for (const auto& c : cases)
    {
        const std::string what = "bank " + std::to_string (c.bank) + " algorithm " + std::to_string (c.algo);
        set ("algoBank", c.bank);
        set ("algo", c.algo);
        set ("oversampling", c.oversampling);
        set ("fxType", c.fxType);
        set ("fx2Type", c.fx2Type);
        render (40);
        buffer.clear();
        processor->processBlock (buffer, midi);
        const float ringing = buffer.getMagnitude (0, 0, 512);
        // The limit further down is a fraction of this level, so without a clear tail here the
        // comparison would mean nothing.
        ASSERT_GT (ringing, 0.01f) << what;
        // Drops whatever render (40) counted, so the check after the guard speaks for reset()
        // alone.
        velora::test::resetRealtimeViolations();
        {
            ScopedRealtimeGuard guard;
            processor->reset();
        }
        expectNoViolations ("reset, " + what);

        // What silence gives after a reset is what it gives a new instance: a faint floor, 60 dB and more below the
        // tail that was ringing.
        for (int block = 0; block < 8; ++block)
        {
            // processBlock writes its output into the same buffer, so without clearing it each
            // block would be fed the previous output instead of silence.
            buffer.clear();
            processor->processBlock (buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                EXPECT_LT (buffer.getMagnitude (ch, 0, 512), 0.001f * ringing) << what << ", block " << block;
        }
    }
}
} // namespace

namespace
{
// Without this the zeros above could be vacuous: the hooks must see what the render thread must not do.
TEST (RealtimeGuard, CountsAnAllocationAndALockInsideItsScopeOnly)
{
    if (! velora::test::realtimeGuardAvailable())
        GTEST_SKIP();
    velora::test::resetRealtimeViolations();
    std::mutex m;
    {
        auto outside = std::make_unique<int> (1);
        std::lock_guard<std::mutex> l (m);
    }
    EXPECT_EQ (velora::test::realtimeViolations().allocations, 0);
    {
        ScopedRealtimeGuard guard;
        // The vector object and its storage are separate allocations, hence a lower bound below
        // and not an exact count.
        auto inside = std::make_unique<std::vector<float>> (100);
        std::lock_guard<std::mutex> l (m);
    }
    EXPECT_GE (velora::test::realtimeViolations().allocations, 1);
    EXPECT_GE (velora::test::realtimeViolations().locks, 1);
    velora::test::resetRealtimeViolations();
}
} // namespace
