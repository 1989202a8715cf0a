// Presets and tempo-synced decay store seconds: through the processor they must sound that long, whatever the macros
// in force. For one factory preset of every algorithm (macros at 50 %, no FX, no ducking, no decay sync), for a preset
// applied over a padlocked algorithm whose macros stretch or shrink its decay, and for the synced decay at 120 BPM on
// a few algorithms and macro settings, the mid-band (500 Hz - 2 kHz) reverberation time of the wet signal is within
// 20 % of the seconds stored.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/AlgorithmTables.h"
#include "presets/FactoryPresets.h"
#include "tests/presets/PresetLibraryTestSupport.h"
#include "tools/measure/AudioMeasures.h"

namespace
{
constexpr double kRate = 48000.0;

// The wet signal's mid-band T30 after a small impulse, rendered for `seconds`.
double wetMidBandDecay (VeloraReverbAudioProcessor& p, double seconds)
{
    setPlainValue (p, "dryLevel", 0.0f);
    p.prepareToPlay (kRate, 512);
    std::vector<float> left, right;
    juce::MidiBuffer midi;
    const int blocks = (int) (seconds * kRate / 512);
    for (int b = 0; b < blocks; ++b)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        buffer.clear();
        if (b == 0)
            buffer.setSample (0, 0, 0.1f), buffer.setSample (1, 0, 0.1f);
        p.processBlock (buffer, midi);
        for (int i = 0; i < 512; ++i)
        {
            left.push_back (buffer.getSample (0, i));
            right.push_back (buffer.getSample (1, i));
        }
    }
    const auto band = AudioMeasures::bandPassed (AudioMeasures::monoSum (left, right), 500.0, 2000.0, kRate);
    return AudioMeasures::decayTimes (band, kRate).best();
}

bool plainPreset (const FactoryPreset& row)
{
    return row.algoMod1 == 50.0f && row.algoMod2 == 50.0f && row.algoMod3 == 50.0f && ! row.fx1.enabled
           && ! row.fx2.enabled && row.ducking == 0.0f && row.decayDiv < 0;
}
} // namespace

TEST (DecaySeconds, AFactoryPresetOfEveryAlgorithmSoundsAsLongAsItsStoredSeconds)
{
    ScratchHome home;
    int tested = 0;
    for (int algo = 0; algo < kNumAlgorithms; ++algo)
    {
        const auto* end = kFactoryPresets + kNumFactoryPrograms;
        const auto* row = std::find_if (kFactoryPresets, end, [algo] (const FactoryPreset& r) {
            return r.algo == algo && plainPreset (r) && r.decay >= 0.8f;
        });
        if (row == end)
            continue;
        VeloraReverbAudioProcessor p;
        p.setCurrentProgram ((int) (row - kFactoryPresets));
        const double measured = wetMidBandDecay (p, std::min (0.8 * row->decay + 1.0, 30.0));
        EXPECT_NEAR (measured / row->decay, 1.0, 0.2) << row->name << ": stores " << row->decay << " s, measured "
                                                       << measured << " s";
        ++tested;
    }
    EXPECT_GE (tested, 15);
}

TEST (DecaySeconds, APresetOverAPadlockedAlgorithmSoundsAsLongAsItsStoredSecondsAtThatAlgorithmsMacros)
{
    // "Vocal Plate" stores 1.9 s. The padlocks keep the algorithm with its macros and the position: a small Conch
    // Shell, a large one, and Spiral Spring III with its drive down, each ringing far from its neutral curve.
    ScratchHome home;
    const auto& row = kFactoryPresets[1];
    struct Case { float algo, charMode, macro1, macro3; };
    const Case cases[] = { { 6.0f, 2.0f, 5.0f, 50.0f }, { 6.0f, 2.0f, 95.0f, 50.0f }, { 7.0f, 3.0f, 50.0f, 35.0f } };
    for (const Case& c : cases)
    {
        VeloraReverbAudioProcessor p;
        setPlainValue (p, "algoBank", 0.0f);
        setPlainValue (p, "algo", c.algo);
        setPlainValue (p, "charMode", c.charMode);
        setPlainValue (p, "algoMod1", c.macro1);
        setPlainValue (p, "algoMod2", 50.0f);
        setPlainValue (p, "algoMod3", c.macro3);
        p.padlockFlags[VeloraReverbAudioProcessor::LockAlgo].store (true);
        p.padlockFlags[VeloraReverbAudioProcessor::LockCharMode].store (true);
        p.applyFactoryPreset (row);
        // Only the reverb itself: filters open, no preamp, no FX, no ducking.
        setPlainValue (p, "lpHz", 20000.0f);
        setPlainValue (p, "hpHz", 20.0f);
        setPlainValue (p, "preampModel", 0.0f);
        setPlainValue (p, "fxEnabled", 0.0f);
        setPlainValue (p, "fx2Enabled", 0.0f);
        setPlainValue (p, "ducking", 0.0f);
        const double measured = wetMidBandDecay (p, 0.8 * row.decay + 1.0);
        EXPECT_NEAR (measured / row.decay, 1.0, 0.2) << "algorithm " << c.algo + 1 << " macros " << c.macro1 << " "
                                                      << c.macro3 << ": stores " << row.decay << " s, measured "
                                                      << measured << " s";
    }
}

TEST (DecaySeconds, TempoSyncedDecayLastsItsBeatsAtAnyMacros)
{
    // At 120 BPM "1/2 Note" is 1 s, "1 Bar (Default)" 2 s, "2 Bars" 4 s and "4 Bars" 8 s (the render path has no play
    // head here: 120 BPM). The macros change what a knob value rings; the synced length does not move with them.
    ScratchHome home;
    struct Case { int ui, position, division; double seconds; float macro1, macro2, macro3; };
    const Case cases[] = {
        { 9, 2, 2, 2.0, 50, 50, 50 },  { 6, 1, 2, 2.0, 50, 50, 50 },    { 2, 2, 4, 4.0, 50, 50, 50 },
        { 11, 1, 2, 2.0, 50, 50, 50 }, { 17, 2, 4, 4.0, 50, 50, 50 },   { 6, 1, 1, 1.0, 0, 50, 50 },
        { 1, 2, 4, 4.0, 50, 50, 100 }, { 8, 2, 2, 2.0, 100, 0, 0 },     { 7, 0, 6, 8.0, 100, 100, 100 },
    };
    for (const Case& c : cases)
    {
        VeloraReverbAudioProcessor p;
        setPlainValue (p, "algoBank", c.ui >= 11 ? 1.0f : 0.0f);
        setPlainValue (p, "algo", (float) (c.ui % 11));
        setPlainValue (p, "charMode", (float) (c.position + 1));
        setPlainValue (p, "algoMod1", c.macro1);
        setPlainValue (p, "algoMod2", c.macro2);
        setPlainValue (p, "algoMod3", c.macro3);
        setPlainValue (p, "syncDecay", 1.0f);
        setPlainValue (p, "decayDiv", (float) c.division);
        const double measured = wetMidBandDecay (p, 0.8 * c.seconds + 1.0);
        EXPECT_NEAR (measured / c.seconds, 1.0, 0.2) << "algorithm " << c.ui + 1 << " position " << c.position + 1
                                                      << " macros " << c.macro1 << " " << c.macro2 << " " << c.macro3
                                                      << ": measured " << measured << " s";
    }
}
