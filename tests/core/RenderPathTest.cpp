// The render path: slicing, prepare, tempo, tempo sync, the safety limiter, channel handling, oversampling
// switches, and a render thread that never allocates.
#include "tests/core/ProcessorTestAccess.h"
#include "core/SafetyLimiter.h"
#include "tools/measure/AudioMeasures.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>
#include <random>
#include <string>
#include <vector>

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

using coretest::get;
using coretest::set;
using Access = VeloraProcessorTestAccess;

//======================================================================================================================
// Allocation counter for the render-thread guard: counts operator new calls made while the flag is up on this
// thread.
namespace
{
thread_local bool countAllocations = false;
std::atomic<int> allocationCount { 0 };

// A memory limit for one test: any single block larger than this cannot be had.
std::atomic<std::size_t> largestAllocation { SIZE_MAX };
} // namespace

void* operator new (std::size_t size)
{
    if (countAllocations)
        ++allocationCount;
    if (size > largestAllocation.load())
        throw std::bad_alloc();
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void* operator new[] (std::size_t size) { return operator new (size); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
// The nothrow forms too, so every block this file's delete frees came from this file's new (the sanitizers check).
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return std::malloc (size == 0 ? 1 : size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return std::malloc (size == 0 ? 1 : size); }
void operator delete (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { std::free (p); }

namespace
{
class FakePlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<double> bpm;
    bool hasPosition = true;

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! hasPosition)
            return {};
        PositionInfo info;
        info.setBpm (bpm);
        return info;
    }
};

juce::AudioBuffer<float> sine (int channels, int n, float amplitude, double rate = 48000.0)
{
    juce::AudioBuffer<float> b (channels, n);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < n; ++i)
            b.setSample (ch, i, amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * i / rate));
    return b;
}

void render (VeloraReverbAudioProcessor& p, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
}

class RenderPath : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processor.prepareToPlay (48000.0, 512);
        Access::recordRenders (processor, &record);
    }
    VeloraReverbAudioProcessor processor;
    Access::RenderRecord record;
};
} // namespace

//======================================================================================================================
TEST_F (RenderPath, LongHostBlocksAreCutIntoSlicesOfTheLargestSlice)
{
    struct Case { int n; std::vector<int> slices; };
    const Case cases[] = { { 10000, { 4096, 4096, 1808 } }, { 4096, { 4096 } }, { 4097, { 4096, 1 } }, { 1, { 1 } } };
    for (const auto& c : cases)
    {
        auto buffer = sine (2, c.n, 0.1f);
        render (processor, buffer);
        EXPECT_EQ (Access::lastSliceLengths (processor), c.slices) << c.n;
    }

    auto empty = sine (2, 0, 0.1f);
    render (processor, empty);
    EXPECT_TRUE (Access::lastSliceLengths (processor).empty());
}

TEST (RenderPrepare, FixesTheBaseRateAndTheLargestSlice)
{
    struct Case { double rate; int block; double baseRate; int maxSlice; };
    const Case cases[] = { { 44100.0, 512, 44100.0, 4096 }, { 96000.0, 2048, 96000.0, 8192 },
                           { 4000.0, 64, 8000.0, 4096 }, { 48000.0, 1025, 48000.0, 4100 },
                           { 48000.0, 1 << 30, 48000.0, 65536 }, { 0.0, -1, 8000.0, 4096 },
                           { std::nan (""), 512, 8000.0, 4096 } };
    for (const auto& c : cases)
    {
        VeloraReverbAudioProcessor p;
        p.prepareToPlay (c.rate, c.block);
        EXPECT_DOUBLE_EQ (p.baseRate, c.baseRate) << c.rate;
        EXPECT_EQ (p.maxSliceSamples, c.maxSlice) << c.block;
        EXPECT_EQ (p.scratchBuffer.getNumChannels(), 2);
        EXPECT_EQ (p.scratchBuffer.getNumSamples(), c.maxSlice);
        EXPECT_FLOAT_EQ (p.limiterGain, 1.0f);
        EXPECT_DOUBLE_EQ (p.reverbEngine.sampleRate, c.baseRate);
    }
}

TEST_F (RenderPath, HostTempoIsClampedAndAMissingOrBrokenTempoCountsAs120)
{
    FakePlayHead head;
    processor.setPlayHead (&head);

    struct Case { const char* what; bool position; juce::Optional<double> bpm; float expected; };
    const Case cases[] = {
        { "no position", false, {}, 120.0f },     { "no tempo", true, {}, 120.0f },
        { "slow", true, 10.0, 20.0f },            { "fast", true, 999.0, 400.0f },
        { "normal", true, 93.5, 93.5f },          { "nan", true, std::nan (""), 120.0f },
        { "infinite", true, HUGE_VAL, 120.0f },   { "negative", true, -50.0, 20.0f },
    };
    for (const auto& c : cases)
    {
        head.hasPosition = c.position;
        head.bpm = c.bpm;
        auto buffer = sine (2, 256, 0.1f);
        render (processor, buffer);
        EXPECT_FLOAT_EQ (processor.hostBpm.load(), c.expected) << c.what;
        EXPECT_DOUBLE_EQ (Access::lastSlice (processor).bpm, (double) c.expected) << c.what;
    }

    processor.setPlayHead (nullptr);
    auto buffer = sine (2, 256, 0.1f);
    render (processor, buffer);
    EXPECT_FLOAT_EQ (processor.hostBpm.load(), 120.0f);
}

TEST_F (RenderPath, TempoSyncedPreDelayAndDecayFollowTheBeat)
{
    set (processor, "syncPreDelay", 1.0f);
    set (processor, "syncDecay", 1.0f);
    set (processor, "algo", 1.0f);
    set (processor, "algoBank", 0.0f);
    set (processor, "charMode", 2.0f);
    for (const char* macro : { "algoMod1", "algoMod2", "algoMod3" })
        set (processor, macro, 50.0f);   // the macros at their centre: the knob lies on the measured row itself

    struct Case { float preDelayDiv; float preDelayMs; float decayDiv; float knob; };
    // The row reads 1.40 s at knob 1.2, 2.27 s at 2; 0.46 s at 0.3, 0.57 s at 0.45; 7.91 s at 7, 11.31 s at 9.86.
    const Case cases[] = { { 5.0f, 500.0f, 2.0f, 1.7517f },    // one beat; one bar = 2 s
                           { 0.0f, 31.25f, 0.0f, 0.3545f },    // 1/64; a quarter note = 0.5 s
                           { 7.0f, 1000.0f, 7.0f, 8.7580f } }; // half note; 5 bars = 10 s
    for (const auto& c : cases)
    {
        set (processor, "preDelayDiv", c.preDelayDiv);
        set (processor, "decayDiv", c.decayDiv);
        auto buffer = sine (2, 256, 0.1f);
        render (processor, buffer);
        EXPECT_NEAR (Access::lastSlice (processor).preDelayMs, c.preDelayMs, 1.0e-3f) << c.preDelayDiv;
        EXPECT_NEAR (Access::lastSlice (processor).decayKnob, c.knob, 0.01f) << c.decayDiv;
    }

    // Past the row's end: u 7 / position 1 rings 1.27 s at most and cannot reach one bar (2 s), so the knob is 25.
    set (processor, "algo", 7.0f);
    set (processor, "charMode", 1.0f);
    set (processor, "decayDiv", 2.0f);
    {
        auto buffer = sine (2, 256, 0.1f);
        render (processor, buffer);
        EXPECT_FLOAT_EQ (Access::lastSlice (processor).decayKnob, 25.0f);
    }

    // Sync off: the knobs pass as they are.
    set (processor, "syncPreDelay", 0.0f);
    set (processor, "syncDecay", 0.0f);
    set (processor, "preDelay", 42.0f);
    set (processor, "decay", 7.5f);
    auto buffer = sine (2, 256, 0.1f);
    render (processor, buffer);
    EXPECT_FLOAT_EQ (Access::lastSlice (processor).preDelayMs, 42.0f);
    EXPECT_FLOAT_EQ (Access::lastSlice (processor).decayKnob, 7.5f);
}

TEST_F (RenderPath, TheSnapshotConvertsAlgorithmPositionAndGain)
{
    set (processor, "algo", 4.0f);
    set (processor, "algoBank", 1.0f);
    set (processor, "charMode", 3.0f);
    set (processor, "gain", -6.0f);
    auto buffer = sine (2, 64, 0.1f);
    render (processor, buffer);
    EXPECT_EQ (Access::lastSlice (processor).uiAlgo, 15);
    EXPECT_EQ (Access::lastSlice (processor).position, 2);
    EXPECT_NEAR (Access::lastSlice (processor).gainLinear, 0.501187f, 1.0e-5f);
}

//======================================================================================================================
TEST (SafetyLimiter, AConstantOfTwoComesOutAt098FromTheFirstSample)
{
    std::vector<float> l (4800, 2.0f), r (4800, -2.0f);
    float gain = 1.0f;
    double outSum = 0.0;
    EXPECT_FALSE (SafetyLimiter::process (l.data(), r.data(), 4800, 48000.0, 1.0f, gain, outSum));
    for (int i = 0; i < 4800; ++i)
    {
        ASSERT_NEAR (l[(size_t) i], 0.98f, 1.0e-6f) << i;
        ASSERT_NEAR (r[(size_t) i], -0.98f, 1.0e-6f) << i;
    }
    EXPECT_FLOAT_EQ (gain, 0.49f);
    EXPECT_NEAR (outSum, 4800.0 * 4.0, 1.0e-6);   // measured before the limiter, divided by the output gain

    // When the loud part stops the gain recovers with a 50 ms time constant: after 2400 samples at 48 kHz it has
    // closed 1 - 1/e of the distance to 1.
    std::vector<float> quiet (2400, 0.1f), quietR (2400, 0.1f);
    SafetyLimiter::process (quiet.data(), quietR.data(), 2400, 48000.0, 1.0f, gain, outSum);
    EXPECT_NEAR (gain, 1.0f - 0.51f * std::exp (-1.0f), 1.0e-3f);
    EXPECT_NEAR (quiet[0], 0.1f * (0.49f + 0.51f * (1.0f - std::exp (-1.0f / 2400.0f))), 1.0e-6f);
}

TEST (SafetyLimiter, NonFiniteSamplesBecomeSilenceAndRestartTheGain)
{
    float l[3] = { 2.0f, std::nanf (""), 0.5f };
    float r[3] = { 2.0f, 0.5f, -HUGE_VALF };
    float gain = 1.0f;
    double outSum = 0.0;
    EXPECT_TRUE (SafetyLimiter::process (l, r, 3, 48000.0, 1.0f, gain, outSum));
    EXPECT_FLOAT_EQ (l[1], 0.0f);
    EXPECT_FLOAT_EQ (r[1], 0.0f);
    EXPECT_FLOAT_EQ (l[2], 0.0f);
    EXPECT_FLOAT_EQ (gain, 1.0f);
}

TEST_F (RenderPath, OutputNeverLeavesPlusMinusOneAndNaNInputBecomesSilence)
{
    auto loud = sine (2, 4096, 20.0f);
    loud.setSample (0, 100, std::nanf (""));
    loud.setSample (1, 200, HUGE_VALF);
    for (int block = 0; block < 4; ++block)
    {
        auto buffer = loud;
        render (processor, buffer);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                const float v = buffer.getSample (ch, i);
                ASSERT_TRUE (std::isfinite (v));
                ASSERT_LE (std::abs (v), 1.0f);
            }
    }
    EXPECT_GT (processor.lastProcessMs.load(), 0u);
}

TEST (RenderChannels, MonoToMonoGivesTheMeanOfTheStereoResult)
{
    VeloraReverbAudioProcessor mono, stereo;
    ASSERT_TRUE (mono.setBusesLayout ({ { juce::AudioChannelSet::mono() }, { juce::AudioChannelSet::mono() } }));
    mono.prepareToPlay (48000.0, 512);
    stereo.prepareToPlay (48000.0, 512);

    for (int block = 0; block < 8; ++block)
    {
        auto in = sine (1, 512, 0.3f);
        auto monoBuffer = in;
        juce::AudioBuffer<float> stereoBuffer (2, 512);
        stereoBuffer.copyFrom (0, 0, in, 0, 0, 512);
        stereoBuffer.copyFrom (1, 0, in, 0, 0, 512);
        render (mono, monoBuffer);
        render (stereo, stereoBuffer);
        for (int i = 0; i < 512; ++i)
            ASSERT_NEAR (monoBuffer.getSample (0, i),
                         0.5f * (stereoBuffer.getSample (0, i) + stereoBuffer.getSample (1, i)), 1.0e-6f)
                << "block " << block << " sample " << i;
    }
}

TEST (RenderChannels, AMonoInputFeedsBothSides)
{
    VeloraReverbAudioProcessor p;
    ASSERT_TRUE (p.setBusesLayout ({ { juce::AudioChannelSet::mono() }, { juce::AudioChannelSet::stereo() } }));
    p.prepareToPlay (48000.0, 512);
    set (p, "dualMono", 0.0f);
    set (p, "width", 0.0f);
    set (p, "panX", 0.0f);
    for (int block = 0; block < 4; ++block)
    {
        auto buffer = sine (2, 512, 0.3f);
        buffer.clear (1, 0, 512);   // the host leaves the second channel with anything in it
        render (p, buffer);
        float sum = 0.0f;
        for (int i = 0; i < 512; ++i)
            sum += std::abs (buffer.getSample (1, i));
        EXPECT_GT (sum, 1.0f) << block;
    }
}

TEST (RenderChannels, AOneChannelSliceBeforePreparePassesUntouched)
{
    VeloraReverbAudioProcessor p;
    ASSERT_TRUE (p.setBusesLayout ({ { juce::AudioChannelSet::mono() }, { juce::AudioChannelSet::mono() } }));
    auto buffer = sine (1, 256, 0.3f);
    const auto original = buffer;
    render (p, buffer);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ (buffer.getSample (0, i), original.getSample (0, i));
}

TEST_F (RenderPath, SwitchingOversamplingReratesTheEngines)
{
    auto buffer = sine (2, 512, 0.1f);
    render (processor, buffer);
    EXPECT_EQ (processor.oversamplingPower, 0);

    set (processor, "oversampling", 2.0f);
    for (int block = 0; block < 3; ++block)   // the output fades out first (15 ms), then the factor switches
    {
        buffer = sine (2, 512, 0.1f);
        render (processor, buffer);
    }
    EXPECT_EQ (processor.oversamplingPower, 2);
    EXPECT_DOUBLE_EQ (processor.reverbEngine.sampleRate, 192000.0);
    EXPECT_DOUBLE_EQ (processor.reverbEngine.fxEngine[0].sampleRate, 192000.0);
    EXPECT_DOUBLE_EQ (processor.reverbEngine.fxEngine[1].sampleRate, 192000.0);
    // A change made off the render thread is reported at once.
    EXPECT_EQ (processor.getLatencySamples(), 60);

    set (processor, "oversampling", 1.0f);
    for (int block = 0; block < 3; ++block)
    {
        buffer = sine (2, 512, 0.1f);
        render (processor, buffer);
    }
    EXPECT_DOUBLE_EQ (processor.reverbEngine.sampleRate, 96000.0);
    for (int i = 0; i < 512; ++i)
        ASSERT_TRUE (std::isfinite (buffer.getSample (0, i)));
}

TEST (RenderOversamplingSwitch, FadesOutSwitchesAndFadesBackInWithoutAClick)
{
    // A held 220 Hz note, dry and wet, while the factor goes 1x -> 2x -> 4x -> 1x in blocks of 480: the dry signal's
    // latency and the engine's rate change, yet nothing shows above 3 kHz but what the note itself makes.
    struct Case { float dryPercent; };
    for (const Case c : { Case { 0.0f }, Case { 100.0f } })
    {
        VeloraReverbAudioProcessor p;
        p.prepareToPlay (48000.0, 480);
        set (p, "dryLevel", c.dryPercent);
        set (p, "reverbLevel", 100.0f);
        set (p, "preampDrive", 0.0f);
        const int block = 480, blocks = 400;
        std::vector<double> left;
        for (int b = 0; b < blocks; ++b)
        {
            if (b == 100 || b == 200 || b == 300)
                set (p, "oversampling", b == 100 ? 1.0f : (b == 200 ? 2.0f : 0.0f));
            juce::AudioBuffer<float> buffer (2, block);
            for (int i = 0; i < block; ++i)
                for (int ch = 0; ch < 2; ++ch)
                    buffer.setSample (ch, i, 0.25f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 220.0
                                                                        * (b * block + i) / 48000.0));
            render (p, buffer);
            for (int i = 0; i < block; ++i)
                left.push_back (buffer.getSample (0, i));
        }
        // Below -70 dBFS (a clean 15 ms fade of this note gives about -85), or no higher than the note makes itself.
        for (const double at : { 1.0, 2.0, 3.0 })
            EXPECT_LE (AudioMeasures::peakAboveDbfs (left, 48000.0, 3000.0, at - 0.01, at + 0.25),
                       std::max (-70.0, AudioMeasures::peakAboveDbfs (left, 48000.0, 3000.0, at - 0.5, at - 0.05) + 6.0))
                << "dry " << c.dryPercent << " %, switch at " << at << " s";
    }
}

TEST (RenderOversamplingSwitch, EveryFactorPairUnderEachFxTypeAtEachPlaceSwitchesWithoutAClick)
{
    // A held 220 Hz note while the factor goes 1x -> 2x -> 1x -> 4x -> 2x -> 4x -> 1x (every ordered pair), a switch
    // every 0.6 s: on the bare dry path, and with each FX type in FX 1 or FX 2 (seeded: the slot, a style, the knobs,
    // the LFO and Bloom at random) at place Reverb with the dry signal off and at places Dry and Both with it up and the
    // reverb off. A slot on the dry path came back at full level over empty lines once the engine had cleared. Around
    // each switch nothing shows above 3 kHz beyond -70 dBFS, or 6 dB over the loudest stretch of the same render held
    // at one factor (from 250 ms after a switch to the next).
    struct Case
    {
        int type = -1; // -1: both slots off
        int slot = 0;
        int place = 0;
        float depth = 0.0f, knobs[4] = {};
        int division = 0, wave = 0, bloom = 0, styles[5] = {};

        std::string name() const
        {
            if (type < 0)
                return "the bare dry path";
            juce::String text;
            text << "FX " << (slot + 1) << " type " << type << " at place " << place << ", depth " << depth
                 << ", knobs " << knobs[0] << " " << knobs[1] << " " << knobs[2] << " " << knobs[3] << ", LFO division "
                 << division << " wave " << wave << ", Bloom " << bloom << ", styles " << styles[0] << styles[1]
                 << styles[2] << styles[3] << styles[4];
            return text.toStdString();
        }
    };
    std::vector<Case> cases { Case {} };
    std::mt19937 random (4040u);
    auto draw = [&] (float lo, float hi) { return std::uniform_real_distribution<float> (lo, hi) (random); };
    for (int type = 0; type < 12; ++type)
        for (int place = 0; place < 3; ++place)
        {
            Case c;
            c.type = type;
            c.slot = (int) (random() % 2);
            c.place = place;
            c.depth = draw (60.0f, 100.0f);
            for (float& knob : c.knobs)
                knob = draw (0.0f, 100.0f);
            c.division = (int) (random() % 17);
            c.wave = (int) (random() % 20);
            c.bloom = (int) (random() % 5);
            for (int family = 0; family < 5; ++family)
                c.styles[family] = (int) (random() % (family < 2 ? 3 : 4));
            cases.push_back (c);
        }
    // The gate on the dry path holding the note down (its key filter far above it, or its threshold far over it), in
    // each style keyed by the input, on both slots: the clearing after a switch passed the note whole, and the gate
    // came back and shut it again.
    for (int style = 0; style < 3; ++style)
        for (int slot = 0; slot < 2; ++slot)
            for (int place = 1; place < 3; ++place)
            {
                Case c;
                c.type = 11;
                c.slot = slot;
                c.place = place;
                c.depth = draw (85.0f, 100.0f);
                for (float& knob : c.knobs)
                    knob = draw (0.0f, 100.0f);
                if ((style + slot + place) % 2 == 0)
                    c.knobs[3] = draw (80.0f, 100.0f);   // the key filter
                else
                    c.knobs[0] = draw (85.0f, 100.0f);   // the threshold
                c.styles[4] = style;
                cases.push_back (c);
            }

    const int block = 480;
    const double rate = 48000.0, firstSwitch = 0.6, spacing = 0.6;
    const int factors[] = { 0, 1, 0, 2, 1, 2, 0 };
    const int switches = (int) std::size (factors) - 1;
    const int blocks = (int) std::lround ((firstSwitch + spacing * switches) * rate) / block;
    for (const Case& c : cases)
    {
        VeloraReverbAudioProcessor p;
        p.prepareToPlay (rate, block);
        set (p, "oversampling", 0.0f);
        set (p, "dryLevel", c.type >= 0 && c.place == 0 ? 0.0f : 100.0f);
        set (p, "reverbLevel", c.type >= 0 && c.place == 0 ? 100.0f : 0.0f);
        set (p, "preampDrive", 0.0f);
        for (int s = 0; s < 2; ++s)
        {
            const auto& ids = ParamId::fx[s];
            const bool on = c.type >= 0 && s == c.slot;
            set (p, ids.enabled, on ? 1.0f : 0.0f);
            if (! on)
                continue;
            set (p, ids.type, (float) c.type);
            set (p, ids.target, (float) c.place);
            set (p, ids.depth, c.depth);
            const char* knobIds[4] = { ids.feedback, ids.tune, ids.mod, ids.tone };
            for (int k = 0; k < 4; ++k)
                set (p, knobIds[k], c.knobs[k]);
            set (p, ids.lfoSync, 1.0f);
            set (p, ids.lfoDiv, (float) c.division);
            set (p, ids.lfoWave, (float) c.wave);
            set (p, ids.ringBloom, (float) c.bloom);
            for (int family = 0; family < 5; ++family)
                set (p, ids.style[family], (float) c.styles[family]);
        }
        std::vector<double> out[2];
        for (int b = 0; b < blocks; ++b)
        {
            const double t = (double) (b * block) / rate;
            for (int i = 1; i <= switches; ++i)
                if (b * block == (int) std::lround ((firstSwitch + spacing * (i - 1)) * rate))
                    set (p, "oversampling", (float) factors[i]);
            juce::AudioBuffer<float> buffer (2, block);
            for (int i = 0; i < block; ++i)
                for (int ch = 0; ch < 2; ++ch)
                    buffer.setSample (ch, i, 0.25f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 220.0
                                                                        * (t + i / rate)));
            render (p, buffer);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < block; ++i)
                    out[ch].push_back (buffer.getSample (ch, i));
        }
        auto peak = [&] (double from, double to) {
            return std::max (AudioMeasures::peakAboveDbfs (out[0], rate, 3000.0, from, to),
                             AudioMeasures::peakAboveDbfs (out[1], rate, 3000.0, from, to));
        };
        double held = peak (0.3, firstSwitch - 0.02);
        for (int i = 0; i < switches; ++i)
        {
            const double at = firstSwitch + spacing * i;
            held = std::max (held, peak (at + 0.25, at + spacing - 0.02));
        }
        for (int i = 0; i < switches; ++i)
        {
            const double at = firstSwitch + spacing * i;
            EXPECT_LE (peak (at - 0.02, at + 0.25), std::max (-70.0, held + 6.0))
                << c.name() << ": " << (1 << factors[i]) << "x -> " << (1 << factors[i + 1]) << "x (held " << held
                << " dBFS)";
        }
    }
}

TEST_F (RenderPath, GainMatchLevelsFollowTheSignalAndHoldInSilence)
{
    for (int block = 0; block < 20; ++block)
    {
        auto buffer = sine (2, 512, 0.5f);
        render (processor, buffer);
    }
    const float in = processor.gainMatchInputLevel.load();
    const float out = processor.gainMatchOutputLevel.load();
    EXPECT_NEAR (in, 0.5f / std::sqrt (2.0f), 0.02f);
    EXPECT_GT (out, 0.0f);

    juce::AudioBuffer<float> silence (2, 512);
    silence.clear();
    render (processor, silence);
    EXPECT_FLOAT_EQ (processor.gainMatchInputLevel.load(), in);
}

TEST_F (RenderPath, PublishesTheGateOpeningsAndZeroesTheEnginesPeaks)
{
    set (processor, "fxEnabled", 1.0f);
    set (processor, "fxType", 11.0f);   // gate & expander
    set (processor, "fxDepth", 100.0f);
    set (processor, "fxFeedback", 10.0f);   // a low threshold, so the gate opens on the test tone

    float largest = 0.0f;
    for (int block = 0; block < 20; ++block)
    {
        auto buffer = sine (2, 512, 0.5f);
        render (processor, buffer);
        largest = juce::jmax (largest, processor.fxGateOpening[0].load());
        // Each slice hands its peak over and starts the next one from zero.
        EXPECT_FLOAT_EQ (processor.reverbEngine.gateMeterPeak[0], 0.0f);
        EXPECT_FLOAT_EQ (processor.reverbEngine.gateMeterPeak[1], 0.0f);
    }
    EXPECT_GT (largest, 0.0f);
    EXPECT_FLOAT_EQ (processor.fxGateOpening[1].load(), 0.0f);   // FX 2 runs no gate
}

TEST_F (RenderPath, PublishesTheFxLfoStateOfBothSlots)
{
    using P = VeloraReverbAudioProcessor;
    set (processor, "fxEnabled", 1.0f);
    set (processor, "fxType", 8.0f);
    set (processor, "fx2Enabled", 1.0f);
    set (processor, "fx2Type", 9.0f);
    set (processor, "fxLfoDiv", 0.0f);    // 1/16T: several cycles a second at 120 BPM
    set (processor, "fx2LfoDiv", 0.0f);

    float previous[2] = { -1.0f, -1.0f };
    int moved[2] = { 0, 0 };
    for (int block = 0; block < 8; ++block)
    {
        auto buffer = sine (2, 512, 0.2f);
        render (processor, buffer);
        for (int slot = 0; slot < 2; ++slot)
        {
            const float phase = processor.fxLfoSnapshot[slot][P::LfoPhase].load();
            EXPECT_GE (phase, 0.0f);
            EXPECT_LT (phase, 1.0f);
            EXPECT_GE (processor.fxLfoSnapshot[slot][P::LfoBeatPhase].load(), 0.0f);
            EXPECT_LT (processor.fxLfoSnapshot[slot][P::LfoBeatPhase].load(), 1.0f);
            moved[slot] += phase != previous[slot] ? 1 : 0;
            previous[slot] = phase;
        }
    }
    EXPECT_GE (moved[0], 7);
    EXPECT_GE (moved[1], 7);
}

// A switched-off slot's LFO clock rests: its phase is published every block, its taps only while an editor shows them,
// and then exactly as a clock that worked them out every step.
TEST_F (RenderPath, AnOffSlotsLfoTapsArePublishedWhileAnEditorShowsThem)
{
    using P = VeloraReverbAudioProcessor;
    set (processor, "fxEnabled", 0.0f);
    VeloraReverbAudioProcessor hidden;
    hidden.prepareToPlay (48000.0, 512);
    set (hidden, "fxEnabled", 0.0f);
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        EXPECT_TRUE (processor.lfoTapsShown.load());
    }

    VeloraStereo3DFXEngine reference;
    reference.prepare (48000.0);
    const bool sync = get (processor, "fxLfoSync") > 0.5f;
    const int division = (int) get (processor, "fxLfoDiv");
    const int wave = (int) get (processor, "fxLfoWave");
    float previousPhase = -1.0f;
    for (int block = 0; block < 8; ++block)
    {
        auto shown = sine (2, 512, 0.2f);
        auto notShown = sine (2, 512, 0.2f);
        render (processor, shown);
        render (hidden, notShown);
        advanceFxLfoClockSteps (reference, sync, division, wave, 120.0, 512);

        EXPECT_EQ (processor.fxLfoSnapshot[0][P::LfoPhase].load(), reference.lfoState.phase) << block;
        EXPECT_EQ (processor.fxLfoSnapshot[0][P::LfoX].load(), reference.lfoState.x) << block;
        EXPECT_EQ (processor.fxLfoSnapshot[0][P::LfoY].load(), reference.lfoState.y) << block;
        EXPECT_EQ (processor.fxLfoSnapshot[0][P::LfoZ].load(), reference.lfoState.z) << block;
        EXPECT_EQ (hidden.fxLfoSnapshot[0][P::LfoPhase].load(), reference.lfoState.phase) << block;
        EXPECT_EQ (hidden.fxLfoSnapshot[0][P::LfoX].load(), 0.0f) << block;
        EXPECT_NE (reference.lfoState.phase, previousPhase);
        previousPhase = reference.lfoState.phase;
    }
}

TEST_F (RenderPath, TheRenderThreadNeverAllocates)
{
    // Warm up once (the engine's first block adopts its algorithm), then count.
    auto warm = sine (2, 512, 0.2f);
    render (processor, warm);

    set (processor, "fxEnabled", 1.0f);
    set (processor, "fxType", 8.0f);
    set (processor, "fx2Enabled", 1.0f);
    set (processor, "fx2Type", 11.0f);
    set (processor, "algoBank", 1.0f);
    set (processor, "syncDecay", 1.0f);
    set (processor, "syncPreDelay", 1.0f);

    auto big = sine (2, 10000, 0.2f);
    auto small = sine (2, 512, 0.2f);
    juce::MidiBuffer midi;

    // The counter itself works.
    allocationCount = 0;
    countAllocations = true;
    static int* volatile sink = nullptr;
    sink = new int (1);
    delete sink;
    countAllocations = false;
    ASSERT_EQ (allocationCount.load(), 1);

    allocationCount = 0;
    countAllocations = true;
    processor.processBlock (big, midi);
    for (int block = 0; block < 10; ++block)
        processor.processBlock (small, midi);
    set (processor, "oversampling", 2.0f);   // (the parameter write itself happens on this thread too)
    countAllocations = false;
    const int beforeSwitch = allocationCount.load();

    countAllocations = true;
    for (int block = 0; block < 5; ++block)
        processor.processBlock (small, midi);
    countAllocations = false;

    EXPECT_EQ (beforeSwitch, 0);
    EXPECT_EQ (allocationCount.load(), beforeSwitch);
}

TEST (RenderUnprepared, AHostThatRendersBeforePreparingGetsBoundedAudio)
{
    VeloraReverbAudioProcessor p;
    set (p, "oversampling", 2.0f);
    for (int block = 0; block < 3; ++block)
    {
        auto buffer = sine (2, 512, 0.5f);
        render (p, buffer);
        for (int i = 0; i < 512; ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (0, i)) && std::abs (buffer.getSample (0, i)) <= 1.0f);
    }
}

TEST (RenderPrepare, APrepareThatCannotGetItsMemoryPassesTheDrySignalUntilALaterOneDoes)
{
    VeloraReverbAudioProcessor p;
    set (p, "oversampling", 2.0f);
    set (p, "dryLevel", 0.0f);   // a wet-only sound, so the dry signal coming through is plain to see

    struct Case { const char* what; int inputs; };
    for (const auto& c : { Case { "stereo", 2 }, Case { "mono to stereo", 1 } })
    {
        auto layout = p.getBusesLayout();
        layout.inputBuses.getReference (0) = c.inputs == 1 ? juce::AudioChannelSet::mono()
                                                           : juce::AudioChannelSet::stereo();
        ASSERT_TRUE (p.setBusesLayout (layout)) << c.what;

        // The engine's delay lines at 192 kHz are several megabytes each.
        largestAllocation = 1u << 20;
        EXPECT_NO_THROW (p.prepareToPlay (192000.0, 512)) << c.what;
        largestAllocation = SIZE_MAX;
        EXPECT_TRUE (p.passingDry.load()) << c.what;
        EXPECT_EQ (p.getLatencySamples(), 0) << c.what;
        p.timerCallback();
        EXPECT_EQ (p.getLatencySamples(), 0) << c.what;

        auto buffer = sine (2, 512, 0.25f);
        buffer.setSample (0, 100, std::numeric_limits<float>::quiet_NaN());
        const auto input = sine (2, 512, 0.25f);
        render (p, buffer);
        for (int i = 0; i < 512; ++i)
        {
            const float dry = i == 100 ? 0.0f : input.getSample (0, i);
            ASSERT_EQ (buffer.getSample (0, i), dry) << c.what << " sample " << i;
            ASSERT_EQ (buffer.getSample (1, i), c.inputs == 1 ? dry : input.getSample (1, i)) << c.what << " " << i;
        }

        // Memory again: the next prepare brings the reverb (and its latency) back.
        p.prepareToPlay (48000.0, 512);
        EXPECT_FALSE (p.passingDry.load()) << c.what;
        EXPECT_EQ (p.getLatencySamples(), 60) << c.what;
        auto wet = sine (2, 512, 0.25f);
        render (p, wet);
        float difference = 0.0f;
        for (int i = 0; i < 512; ++i)
            difference = std::max (difference, std::abs (wet.getSample (0, i) - input.getSample (0, i)));
        EXPECT_GT (difference, 0.01f) << c.what;
    }
}
