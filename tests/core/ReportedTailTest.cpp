// The tail the processor reports to the host: a host that stops processing, or ends an offline render, once the
// reported tail has passed must not cut anything one can hear. It covers the time the current settings take to fall
// 90 dB, never less than 25 s, and follows the parameters as they change.
#include "tests/core/ProcessorTestAccess.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "tools/measure/AudioMeasures.h"

using coretest::set;

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 2048;

// Only the reverb: dry off, filters open, no preamp, no FX, no ducking, no pre-delay.
void wetOnly (VeloraReverbAudioProcessor& p)
{
    set (p, "dryLevel", 0.0f);
    set (p, "reverbLevel", 100.0f);
    set (p, "lpHz", 20000.0f);
    set (p, "hpHz", 20.0f);
    set (p, "preampModel", 0.0f);
    set (p, "preDelay", 0.0f);
    set (p, "ducking", 0.0f);
    set (p, "fxEnabled", 0.0f);
    set (p, "fx2Enabled", 0.0f);
}

void setAlgorithm (VeloraReverbAudioProcessor& p, int ui, int position)
{
    set (p, "algoBank", ui >= 11 ? 1.0f : 0.0f);
    set (p, "algo", (float) (ui % 11));
    set (p, "charMode", (float) (position + 1));
}

// Seconds after a full-scale impulse until the output (0.05 s windows) stays more than 90 dB under its peak, in a
// render `seconds` long (its length when the output never got there).
double timeToFall90dB (VeloraReverbAudioProcessor& p, double seconds)
{
    p.prepareToPlay (kRate, kBlock);
    std::vector<float> left, right;
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> buffer (2, kBlock);
    const int blocks = (int) std::ceil (seconds * kRate / kBlock);
    left.reserve ((size_t) blocks * kBlock);
    right.reserve ((size_t) blocks * kBlock);
    for (int b = 0; b < blocks; ++b)
    {
        buffer.clear();
        if (b == 0)
            buffer.setSample (0, 0, 1.0f), buffer.setSample (1, 0, 1.0f);
        p.processBlock (buffer, midi);
        left.insert (left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + kBlock);
        right.insert (right.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + kBlock);
    }
    const auto levels = AudioMeasures::levelsDbfs (AudioMeasures::monoSum (left, right), kRate, 0.05);
    const double top = *std::max_element (levels.begin(), levels.end());
    size_t last = 0;
    for (size_t i = 0; i < levels.size(); ++i)
        if (levels[i] > top - 90.0)
            last = i;
    return 0.05 * (double) (last + 1);
}

void setMacros (VeloraReverbAudioProcessor& p, float m1, float m2, float m3)
{
    set (p, "algoMod1", m1);
    set (p, "algoMod2", m2);
    set (p, "algoMod3", m3);
}

// Renders an impulse just past the tail reported for the processor's settings and checks that its fall of 90 dB
// has ended by then; returns { reported, fall } in seconds (both also recorded as test properties).
std::pair<double, double> expectFallWithinTheReportedTail (VeloraReverbAudioProcessor& p)
{
    const double reported = p.getTailLengthSeconds();
    const double fall = timeToFall90dB (p, reported + 0.5);
    ::testing::Test::RecordProperty ("fall_seconds", std::to_string (fall));
    ::testing::Test::RecordProperty ("reported_seconds", std::to_string (reported));
    EXPECT_LE (fall, reported);
    return { reported, fall };
}
} // namespace

// The longest positions at the top of the decay knob, with the macros at their centre and where they stretch the
// decay most.
struct LongSetting
{
    int ui, position;
    float macros;
};

void PrintTo (const LongSetting& s, std::ostream* os)
{
    *os << "algorithm " << s.ui + 1 << " position " << s.position + 1 << " macros " << s.macros;
}

class ReportedTail : public ::testing::TestWithParam<LongSetting>
{
};

TEST_P (ReportedTail, CoversTheFallOf90dBOnTheLongestSettings)
{
    // Rendered just past the reported tail: a fall that has not ended by then fails, and one that has is measured to
    // check the host is not asked to run minutes longer than needed.
    const LongSetting& c = GetParam();
    VeloraReverbAudioProcessor p;
    wetOnly (p);
    setAlgorithm (p, c.ui, c.position);
    setMacros (p, c.macros, c.macros, c.macros);
    set (p, "decay", 25.0f);
    const auto [reported, fall] = expectFallWithinTheReportedTail (p);
    EXPECT_LE (reported, 1.6 * fall + 5.0);
}

INSTANTIATE_TEST_SUITE_P (LongestSettings, ReportedTail,
                          ::testing::Values (LongSetting { 1, 2, 50.0f }, LongSetting { 1, 2, 100.0f },
                                             LongSetting { 17, 2, 50.0f }, LongSetting { 10, 2, 100.0f }),
                          [] (const ::testing::TestParamInfo<LongSetting>& info) {
                              return "Algorithm" + std::to_string (info.param.ui + 1) + "Position"
                                     + std::to_string (info.param.position + 1) + "Macros"
                                     + std::to_string ((int) info.param.macros);
                          });

// The corners of the macros, where the low band (and on some algorithms the 2-8 kHz band) rings far longer than the
// mid band the readout shows, at the top of the knob and low on it, and the FX at their longest: both slots on the
// Vortex at full feedback and depth, the preamp driven hard, 250 ms of pre-delay, at 4x oversampling.
struct CornerSetting
{
    const char* name;
    int ui, position;
    float m1, m2, m3, knob;
    bool fxAtTheirLongest;
};

void PrintTo (const CornerSetting& s, std::ostream* os) { *os << s.name; }

class ReportedTailAtTheCorners : public ::testing::TestWithParam<CornerSetting>
{
};

TEST_P (ReportedTailAtTheCorners, CoversTheFallOf90dB)
{
    const CornerSetting& c = GetParam();
    VeloraReverbAudioProcessor p;
    wetOnly (p);
    setAlgorithm (p, c.ui, c.position);
    setMacros (p, c.m1, c.m2, c.m3);
    set (p, "decay", c.knob);
    if (c.fxAtTheirLongest)
    {
        for (const char* slot : { "fx", "fx2" })
        {
            const std::string id (slot);
            set (p, (id + "Enabled").c_str(), 1.0f);
            set (p, (id + "Type").c_str(), 0.0f);
            set (p, (id + "Depth").c_str(), 100.0f);
            set (p, (id + "Feedback").c_str(), 100.0f);
            set (p, (id + "Tune").c_str(), 100.0f);
        }
        set (p, "preampModel", 1.0f);
        set (p, "preampDrive", 100.0f);
        set (p, "preDelay", 250.0f);
        set (p, "oversampling", 2.0f);
    }
    expectFallWithinTheReportedTail (p);
}

INSTANTIATE_TEST_SUITE_P (
    MacroCornersAndFx, ReportedTailAtTheCorners,
    ::testing::Values (CornerSetting { "SpiralSpringIIIMacros100", 7, 2, 100.0f, 100.0f, 100.0f, 25.0f, false },
                       CornerSetting { "SpiralSpringIIMacros100", 7, 1, 100.0f, 100.0f, 100.0f, 25.0f, false },
                       CornerSetting { "SpiralSpringIIIMacros0And100", 7, 2, 0.0f, 100.0f, 100.0f, 25.0f, false },
                       CornerSetting { "SpiralSpringIIIMacros37And49And85", 7, 2, 37.0f, 49.0f, 85.0f, 25.0f, false },
                       CornerSetting { "SpiralSpringIIIMacros100AtKnob1", 7, 2, 100.0f, 100.0f, 100.0f, 1.0f, false },
                       CornerSetting { "SpiralSpringIIIMacros100AtKnob12", 7, 2, 100.0f, 100.0f, 100.0f, 12.0f, false },
                       CornerSetting { "KilonovaIIIMacros100", 18, 2, 100.0f, 100.0f, 100.0f, 25.0f, false },
                       CornerSetting { "KilonovaIIIMacros90And62And22", 18, 2, 90.0f, 62.0f, 22.0f, 25.0f, false },
                       CornerSetting { "ChartresIIIMacros0", 1, 2, 0.0f, 0.0f, 0.0f, 25.0f, false },
                       CornerSetting { "SpiralSpringIIIMacros100FxAtTheirLongest", 7, 2, 100.0f, 100.0f, 100.0f, 25.0f,
                                       true }),
    [] (const ::testing::TestParamInfo<CornerSetting>& info) { return std::string (info.param.name); });

TEST (ReportedTailLength, FollowsTheSettingsAndNeverFallsUnder25Seconds)
{
    VeloraReverbAudioProcessor p;
    EXPECT_DOUBLE_EQ (p.getTailLengthSeconds(), 25.0);   // a fresh instance

    setAlgorithm (p, 1, 2);
    set (p, "preDelay", 0.0f);
    set (p, "decay", 25.0f);
    const double longest = p.getTailLengthSeconds();
    EXPECT_GT (longest, 40.0);

    // Asked again after a change, the host gets the new figure: pre-delay adds its time, a short decay gives 25 s.
    set (p, "preDelay", 250.0f);
    EXPECT_NEAR (p.getTailLengthSeconds(), longest + 0.25, 0.01);
    set (p, "decay", 0.1f);
    EXPECT_DOUBLE_EQ (p.getTailLengthSeconds(), 25.0);

    // Tempo-synced decay: the synced length counts, not the knob left behind (5 bars at 120 BPM: 10 s).
    set (p, "decay", 25.0f);
    set (p, "syncDecay", 1.0f);
    set (p, "decayDiv", 7.0f);
    EXPECT_DOUBLE_EQ (p.getTailLengthSeconds(), 25.0);
}
