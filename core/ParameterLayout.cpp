// The 77 host parameters, in host order. IDs, ranges, defaults and choice texts are what saved projects, preset
// files and automation depend on: never reorder or rename them.
#include "core/VeloraReverb.h"

namespace
{
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;

// A bool that hosts must not automate: kept only so that older states still load.
class RetiredBoolParameter : public juce::AudioParameterBool
{
public:
    using juce::AudioParameterBool::AudioParameterBool;
    bool isAutomatable() const override { return false; }
};

juce::ParameterID pid (const char* id) { return juce::ParameterID { id, 1 }; }

juce::StringArray utf8List (const char* const* texts, int count)
{
    juce::StringArray list;
    for (int i = 0; i < count; ++i)
        list.add (juce::String::fromUTF8 (texts[i]));
    return list;
}

void addFloat (Layout& layout, const char* id, const char* name, float start, float end, float step, float skew,
               float defaultValue)
{
    layout.add (std::make_unique<juce::AudioParameterFloat> (pid (id), name,
                                                             juce::NormalisableRange<float> (start, end, step, skew),
                                                             defaultValue));
}

void addChoice (Layout& layout, const char* id, const char* name, const juce::StringArray& choices, int defaultIndex)
{
    layout.add (std::make_unique<juce::AudioParameterChoice> (pid (id), name, choices, defaultIndex));
}

void addBool (Layout& layout, const char* id, const char* name, bool defaultValue)
{
    layout.add (std::make_unique<juce::AudioParameterBool> (pid (id), name, defaultValue));
}

// Index of the last text containing the needle (ignoring case), or fallback.
int lastIndexContaining (const juce::StringArray& list, const char* needle, int fallback)
{
    int found = fallback;
    for (int i = 0; i < list.size(); ++i)
        if (list[i].containsIgnoreCase (needle))
            found = i;
    return found;
}

constexpr const char* kStyleParamNames[kNumFxStyleFamilies] = {
    "Filter Style", "Flanger Style", "Chorus Style", "Phaser Style", "Gate Style"
};
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout VeloraReverbAudioProcessor::createParameterLayout()
{
    Layout layout;

    const juce::StringArray algoNames { "1. Berry Holonomy", "2. Notre Taj of Chartres", "3. Indigo Pine Cone",
                                        "4. Mobius Cascade", "5. Penrose Hyperbolic", "6. Brutalist Modulor",
                                        "7. Conch Shell", "8. Spiral Spring", "9. Edfu Inner Sanctum",
                                        "10. Velora Studio Classics", "11. M63 Sunflower Galaxy" };
    const juce::StringArray preampNames { "0. No Preamp (Clean Bypass)", "1. Quarn Velora Console Bus",
                                          "2. Vintage Dual-Pentode Broadcast", "3. Olympic Lustra-Iron Class-A",
                                          "4. Discrete 2520 Iron Console", "5. 1941 Cathedral AM Tube Radio" };
    const juce::StringArray preDelayDivNames { "1/64 (Default)", "1/32", "1/16", "1/8T", "1/8", "1/4", "1/4.", "1/2" };
    const juce::StringArray decayDivNames { "1/4 Note", "1/2 Note", "1 Bar (Default)", "1.618 Bars (Phi)",
                                            "2 Bars", "3 Bars (Fib)", "4 Bars", "5 Bars (Fib)" };
    const auto fxTypeNames = utf8List (kStereoFxNames, kNumFxTypes);
    const auto lfoDivNames = utf8List (kFxLfoDivNames, kNumFxLfoDivs);
    const auto lfoWaveNames = utf8List (kFxLfoWaveNames, kNumFxLfoWaves);
    const int lfoDivDefault = lastIndexContaining (lfoDivNames, "Default", 11);
    const int lfoWaveDefault = lastIndexContaining (lfoWaveNames, "1.618", 17);

    addChoice (layout, "algo", "Algorithm", algoNames, 1);
    addBool (layout, "algoBank", "Algorithm Bank (Nova 12-22)", false);
    layout.add (std::make_unique<juce::AudioParameterInt> (pid ("charMode"), "Character Position", 1, 3, 2));
    addFloat (layout, "mix", "Mix (Legacy)", 0.0f, 100.0f, 0.1f, 1.0f, 44.0f);
    addFloat (layout, "dryLevel", "Dry Level", 0.0f, 100.0f, 0.1f, 1.0f, 100.0f);
    addFloat (layout, "reverbLevel", "Reverb Level", 0.0f, 100.0f, 0.1f, 1.0f, 88.0f);
    addFloat (layout, "algoMod1", "Algo Macro 1", 0.0f, 100.0f, 0.1f, 1.0f, 50.0f);
    addFloat (layout, "algoMod2", "Algo Macro 2", 0.0f, 100.0f, 0.1f, 1.0f, 50.0f);
    addFloat (layout, "algoMod3", "Algo Macro 3", 0.0f, 100.0f, 0.1f, 1.0f, 50.0f);
    addFloat (layout, "ducking", "Ducking", 0.0f, 100.0f, 0.1f, 1.0f, 0.0f);
    addFloat (layout, "duckThresh", "Ducker Threshold", -36.0f, 0.0f, 0.1f, 1.0f, -18.9f);
    addFloat (layout, "duckRange", "Ducker Range", 0.0f, 30.0f, 0.1f, 1.0f, 18.0f);
    addFloat (layout, "duckRelease", "Ducker Release", 20.0f, 1000.0f, 1.0f, 0.45f, 115.0f);
    addFloat (layout, "decay", "Decay", 0.1f, 25.0f, 0.01f, 0.45f, 9.86f);
    addFloat (layout, "preDelay", "Pre-Delay", 0.0f, 250.0f, 0.1f, 0.5f, 11.0f);
    addFloat (layout, "early", "Early Reflections", 0.0f, 100.0f, 0.1f, 1.0f, 71.0f);
    addFloat (layout, "late", "Late Reflections", 0.0f, 100.0f, 0.1f, 1.0f, 71.0f);
    addFloat (layout, "lpHz", "LowPass 6dB", 200.0f, 20000.0f, 1.0f, 0.32f, 11111.0f);
    addFloat (layout, "hpHz", "HighPass 6dB", 20.0f, 2000.0f, 1.0f, 0.35f, 111.0f);
    addFloat (layout, "panX", "3D Pan Left/Right", -100.0f, 100.0f, 0.1f, 1.0f, 0.0f);
    addFloat (layout, "panY", "3D Pan Front/Back", -100.0f, 100.0f, 0.1f, 1.0f, 0.0f);
    addFloat (layout, "panZ", "3D Pan Up/Down", -100.0f, 100.0f, 0.1f, 1.0f, 0.0f);
    addBool (layout, "panReverbOnly", "3D Pan Reverb Only", false);
    addBool (layout, "panDryOnly", "Pan Dry Only", false);
    addChoice (layout, "preampModel", "Stereo Preamp", preampNames, 1);
    addFloat (layout, "preampDrive", "Preamp Drive", 0.0f, 100.0f, 0.1f, 1.0f, 33.0f);
    addBool (layout, "dualMono", "Dual Mono", false);
    addBool (layout, "syncPreDelay", "Sync Pre-Delay", false);
    addChoice (layout, "preDelayDiv", "Pre-Delay Division", preDelayDivNames, 0);
    addBool (layout, "syncDecay", "Sync Decay", false);
    addChoice (layout, "decayDiv", "Decay Division", decayDivNames, 2);
    addFloat (layout, "width", "Stereo Width", 0.0f, 200.0f, 0.1f, 1.0f, 111.0f);
    addFloat (layout, "gain", "Output Gain", -24.0f, 12.0f, 0.1f, 1.0f, 0.0f);

    addBool (layout, "fxEnabled", "FX 1 On/Off", false);
    addChoice (layout, "fxType", "FX 1 Effect", fxTypeNames, 0);
    addBool (layout, "fxLfoSync", "FX 1 BPM LFO Sync", true);
    addChoice (layout, "fxLfoDiv", "FX 1 LFO Clock Div", lfoDivNames, lfoDivDefault);
    addChoice (layout, "fxLfoWave", "FX 1 LFO Wave Shape", lfoWaveNames, lfoWaveDefault);
    addFloat (layout, "fxDepth", "FX 1 Level / Depth", 0.0f, 100.0f, 0.1f, 1.0f, 38.2f);
    layout.add (std::make_unique<RetiredBoolParameter> (pid ("fxOnly"), "Retired (was FX Only)", false));
    addFloat (layout, "fxFeedback", "FX 1 Feedback / Resonance", 0.0f, 100.0f, 0.1f, 1.0f, 50.0f);
    addFloat (layout, "fxTune", "FX 1 Time / Tune", 0.0f, 100.0f, 0.1f, 1.0f, 50.0f);
    addFloat (layout, "fxMod", "FX 1 Mod / Stereo", 0.0f, 100.0f, 0.1f, 1.0f, 16.0f);
    addFloat (layout, "fxTone", "FX 1 Tone / Warmth", 0.0f, 100.0f, 0.1f, 1.0f, 50.0f);

    addBool (layout, "fx2Enabled", "FX 2 On/Off", false);
    addChoice (layout, "fx2Type", "FX 2 Effect", fxTypeNames, 8);
    addBool (layout, "fx2LfoSync", "FX 2 BPM LFO Sync", true);
    addChoice (layout, "fx2LfoDiv", "FX 2 LFO Clock Div", lfoDivNames, 12);
    addChoice (layout, "fx2LfoWave", "FX 2 LFO Wave Shape", lfoWaveNames, lfoWaveDefault);
    addFloat (layout, "fx2Depth", "FX 2 Level / Depth", 0.0f, 100.0f, 0.1f, 1.0f, 38.2f);
    addFloat (layout, "fx2Feedback", "FX 2 Feedback / Resonance", 0.0f, 100.0f, 0.1f, 1.0f, 50.0f);
    addFloat (layout, "fx2Tune", "FX 2 Time / Tune", 0.0f, 100.0f, 0.1f, 1.0f, 50.0f);
    addFloat (layout, "fx2Mod", "FX 2 Mod / Stereo", 0.0f, 100.0f, 0.1f, 1.0f, 16.0f);
    addFloat (layout, "fx2Tone", "FX 2 Tone / Warmth", 0.0f, 100.0f, 0.1f, 1.0f, 50.0f);

    addBool (layout, "fxParallel", "FX Routing (Parallel)", false);
    addChoice (layout, "oversampling", "Oversampling", { "1x (Off)", "2x", "4x (Max)" }, 0);
    addChoice (layout, "guiScale", "GUI Size", { "75%", "100%", "125%", "150%", "200%" }, 1);

    // Ring modulator settings, FX 1 then FX 2.
    const juce::StringArray pitchModes { "Follow Notes", "Major Key", "Minor Key", "Follow Exact", "Fixed Note" };
    const juce::StringArray keys { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    const juce::StringArray glides { "Off", "30 ms", "80 ms", "200 ms", "500 ms" };
    const juce::StringArray blooms { "Off", "25%", "50%", "75%", "100%" };
    for (int slot = 0; slot < 2; ++slot)
    {
        const juce::String idPrefix = slot == 0 ? "fx" : "fx2";
        const juce::String namePrefix = slot == 0 ? "FX 1 " : "FX 2 ";
        layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { idPrefix + "RingPitch", 1 },
                                                                  namePrefix + "Pitch Mode", pitchModes, 0));
        layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { idPrefix + "RingKey", 1 },
                                                                  namePrefix + "Pitch Key", keys, 9));
        layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { idPrefix + "RingGlide", 1 },
                                                                  namePrefix + "Pitch Glide", glides, 0));
        layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { idPrefix + "RingBloom", 1 },
                                                                  namePrefix + "Bloom", blooms, 0));
    }

    // Styles: FX 1's five families, then FX 2's.
    for (int slot = 0; slot < 2; ++slot)
    {
        for (int family = 0; family < kNumFxStyleFamilies; ++family)
        {
            juce::StringArray styleNames;
            for (int s = 0; s < kFxStyleCount[family]; ++s)
                styleNames.add (juce::String::fromUTF8 (kFxStyles[family][s].name));

            layout.add (std::make_unique<juce::AudioParameterChoice> (
                juce::ParameterID { kFxStyleIds[slot * kNumFxStyleFamilies + family], 1 },
                juce::String (slot == 0 ? "FX 1 " : "FX 2 ") + kStyleParamNames[family], styleNames,
                kFxStyleDefault[family]));
        }
    }

    const juce::StringArray places { "Reverb", "Dry", "Both" };
    addChoice (layout, "fxTarget", "FX 1 Apply To", places, 0);
    addChoice (layout, "fx2Target", "FX 2 Apply To", places, 0);

    return layout;
}
