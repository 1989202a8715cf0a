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
    // Everything but this answer is a plain bool: the parameter keeps its ID, its host position
    // and its saved value.
    bool isAutomatable() const override { return false; }
};

// Every parameter gets its ID here, with version hint 1. Audio Unit hosts order parameters by that
// hint first, so changing it for an existing ID would move that parameter there.
juce::ParameterID pid (const char* id) { return juce::ParameterID { id, 1 }; }

// The caller must pass the true length as count, because the pointer carries none. The explicit
// fromUTF8 matters: juce::String's plain char constructor expects ASCII and would garble other
// characters.
juce::StringArray utf8List (const char* const* texts, int count)
{
    juce::StringArray list;
    for (int i = 0; i < count; ++i)
        list.add (juce::String::fromUTF8 (texts[i]));
    return list;
}

// A skew of 1 is linear; below 1 the low end gets more knob travel, as value = start + (end -
// start) * position^(1 / skew). For Decay (0.1 to 25, skew 0.45), half travel gives 0.1 + 24.9 *
// 0.214, about 5.44 instead of 12.55. Changing a range or skew therefore changes what recorded
// automation means.
void addFloat (Layout& layout, const char* id, const char* name, float start, float end, float step, float skew,
               float defaultValue)
{
    layout.add (std::make_unique<juce::AudioParameterFloat> (pid (id), name,
                                                             juce::NormalisableRange<float> (start, end, step, skew),
                                                             defaultValue));
}

// The parameter's value is the index, but hosts automate index / (count - 1): entry 2 of 8 is
// stored as 2/7. Even a text appended at the end shifts existing automation.
void addChoice (Layout& layout, const char* id, const juce::String& name, const juce::StringArray& choices,
                int defaultIndex)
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
    // The fallback is returned unchecked, so it must itself be a valid index of the list.
    int found = fallback;
    for (int i = 0; i < list.size(); ++i)
        if (list[i].containsIgnoreCase (needle))
            found = i;
    return found;
}

// Indexed by style family, in step with kFxStyles, kFxStyleCount and kFxStyleDefault; a different
// order here would put names on the wrong style lists.
constexpr const char* kStyleParamNames[kNumFxStyleFamilies] = {
    "Filter Style", "Flanger Style", "Chorus Style", "Phaser Style", "Gate Style"
};
} // namespace

// The order of the add calls is the host order: 33 main parameters, 11 for FX 1, 10 for FX 2, 3
// for routing, oversampling and GUI size, 8 ring settings, 10 styles and 2 targets, 77 in all.
// Ring, style and target parameters thus sit apart from the rest of their slot.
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
    // processSlice hands the chosen index, not the text, to preDelaySyncMs, so the order must
    // match that function. The decay divisions below depend on decaySyncSeconds in the same way.
    const juce::StringArray preDelayDivNames { "1/64 (Default)", "1/32", "1/16", "1/8T", "1/8", "1/4", "1/4.", "1/2" };
    const juce::StringArray decayDivNames { "1/4 Note", "1/2 Note", "1 Bar (Default)", "1.618 Bars (Phi)",
                                            "2 Bars", "3 Bars (Fib)", "4 Bars", "5 Bars (Fib)" };
    const auto fxTypeNames = utf8List (kStereoFxNames, kNumFxTypes);
    const auto lfoDivNames = utf8List (kFxLfoDivNames, kNumFxLfoDivs);
    const auto lfoWaveNames = utf8List (kFxLfoWaveNames, kNumFxLfoWaves);
    // Finding the default by its text lets it follow the entry if the table shifts; 11 applies
    // only when no text matches.
    const int lfoDivDefault = lastIndexContaining (lfoDivNames, "Default", 11);
    const int lfoWaveDefault = lastIndexContaining (lfoWaveNames, "1.618", 17);

    // Indices start at 0 while these texts count from 1, so default 1 is "2. Notre Taj of
    // Chartres". The preamp texts count from 0 and match their index.
    addChoice (layout, ParamId::algo, "Algorithm", algoNames, 1);
    // processSlice combines this switch with the algorithm choice into one index through
    // uiAlgorithmIndex.
    addBool (layout, ParamId::algoBank, "Algorithm Bank (Nova 12-22)", false);
    layout.add (std::make_unique<juce::AudioParameterInt> (pid (ParamId::charMode), "Character Position", 1, 3, 2));
    addFloat (layout, ParamId::mix, "Mix (Legacy)", 0.0f, 100.0f, 0.1f, 1.0f, 44.0f);
    // Percent parameters are scaled by 0.01 when the render path reads them: a reverb level of 88
    // becomes 0.88.
    addFloat (layout, ParamId::dryLevel, "Dry Level", 0.0f, 100.0f, 0.1f, 1.0f, 100.0f);
    addFloat (layout, ParamId::reverbLevel, "Reverb Level", 0.0f, 100.0f, 0.1f, 1.0f, 88.0f);
    addFloat (layout, ParamId::algoMod1, "Algo Macro 1", 0.0f, 100.0f, 0.1f, 1.0f, 50.0f);
    addFloat (layout, ParamId::algoMod2, "Algo Macro 2", 0.0f, 100.0f, 0.1f, 1.0f, 50.0f);
    addFloat (layout, ParamId::algoMod3, "Algo Macro 3", 0.0f, 100.0f, 0.1f, 1.0f, 50.0f);
    addFloat (layout, ParamId::ducking, "Ducking", 0.0f, 100.0f, 0.1f, 1.0f, 0.0f);
    addFloat (layout, ParamId::duckThresh, "Ducker Threshold", -36.0f, 0.0f, 0.1f, 1.0f, -18.9f);
    addFloat (layout, ParamId::duckRange, "Ducker Range", 0.0f, 30.0f, 0.1f, 1.0f, 18.0f);
    addFloat (layout, ParamId::duckRelease, "Ducker Release", 20.0f, 1000.0f, 1.0f, 0.45f, 115.0f);
    // With Sync Decay on, processSlice replaces this value by the knob position that
    // decayReadoutKnob finds for the synced length.
    addFloat (layout, ParamId::decay, "Decay", 0.1f, 25.0f, 0.01f, 0.45f, 9.86f);
    // The 250 ms limit binds the knob only; a synced pre-delay replaces the value and may exceed
    // it.
    addFloat (layout, ParamId::preDelay, "Pre-Delay", 0.0f, 250.0f, 0.1f, 0.5f, 11.0f);
    addFloat (layout, ParamId::early, "Early Reflections", 0.0f, 100.0f, 0.1f, 1.0f, 71.0f);
    addFloat (layout, ParamId::late, "Late Reflections", 0.0f, 100.0f, 0.1f, 1.0f, 71.0f);
    addFloat (layout, ParamId::lpHz, "LowPass 6dB", 200.0f, 20000.0f, 1.0f, 0.32f, 11111.0f);
    addFloat (layout, ParamId::hpHz, "HighPass 6dB", 20.0f, 2000.0f, 1.0f, 0.35f, 111.0f);
    addFloat (layout, ParamId::panX, "3D Pan Left/Right", -100.0f, 100.0f, 0.1f, 1.0f, 0.0f);
    addFloat (layout, ParamId::panY, "3D Pan Front/Back", -100.0f, 100.0f, 0.1f, 1.0f, 0.0f);
    addFloat (layout, ParamId::panZ, "3D Pan Up/Down", -100.0f, 100.0f, 0.1f, 1.0f, 0.0f);
    addBool (layout, ParamId::panReverbOnly, "3D Pan Reverb Only", false);
    addBool (layout, ParamId::panDryOnly, "Pan Dry Only", false);
    addChoice (layout, ParamId::preampModel, "Stereo Preamp", preampNames, 1);
    addFloat (layout, ParamId::preampDrive, "Preamp Drive", 0.0f, 100.0f, 0.1f, 1.0f, 33.0f);
    addBool (layout, ParamId::dualMono, "Dual Mono", false);
    addBool (layout, ParamId::syncPreDelay, "Sync Pre-Delay", false);
    addChoice (layout, ParamId::preDelayDiv, "Pre-Delay Division", preDelayDivNames, 0);
    addBool (layout, ParamId::syncDecay, "Sync Decay", false);
    addChoice (layout, ParamId::decayDiv, "Decay Division", decayDivNames, 2);
    addFloat (layout, ParamId::width, "Stereo Width", 0.0f, 200.0f, 0.1f, 1.0f, 111.0f);
    // In decibels, converted by 10^(dB / 20): -24 gives about 0.063 and 12 about 3.98.
    addFloat (layout, ParamId::gain, "Output Gain", -24.0f, 12.0f, 0.1f, 1.0f, 0.0f);

    addBool (layout, ParamId::fxEnabled, "FX 1 On/Off", false);
    // The enum value serves as the list index, so the effect enum and kStereoFxNames must keep the
    // same order.
    addChoice (layout, ParamId::fxType, "FX 1 Effect", fxTypeNames, VortexPingPong);
    addBool (layout, ParamId::fxLfoSync, "FX 1 BPM LFO Sync", true);
    addChoice (layout, ParamId::fxLfoDiv, "FX 1 LFO Clock Div", lfoDivNames, lfoDivDefault);
    addChoice (layout, ParamId::fxLfoWave, "FX 1 LFO Wave Shape", lfoWaveNames, lfoWaveDefault);
    addFloat (layout, ParamId::fxDepth, "FX 1 Level / Depth", 0.0f, 100.0f, 0.1f, 1.0f, 38.2f);
    // Holds its place in the host order; removing it would move every later parameter up by one.
    // FX 2 has no counterpart.
    layout.add (std::make_unique<RetiredBoolParameter> (pid (ParamId::fxOnly), "Retired (was FX Only)", false));
    addFloat (layout, ParamId::fxFeedback, "FX 1 Feedback / Resonance", 0.0f, 100.0f, 0.1f, 1.0f, 50.0f);
    addFloat (layout, ParamId::fxTune, "FX 1 Time / Tune", 0.0f, 100.0f, 0.1f, 1.0f, 50.0f);
    addFloat (layout, ParamId::fxMod, "FX 1 Mod / Stereo", 0.0f, 100.0f, 0.1f, 1.0f, 16.0f);
    addFloat (layout, ParamId::fxTone, "FX 1 Tone / Warmth", 0.0f, 100.0f, 0.1f, 1.0f, 50.0f);

    addBool (layout, ParamId::fx2Enabled, "FX 2 On/Off", false);
    addChoice (layout, ParamId::fx2Type, "FX 2 Effect", fxTypeNames, Chorus);
    addBool (layout, ParamId::fx2LfoSync, "FX 2 BPM LFO Sync", true);
    // A fixed index, unlike FX 1's, so it does not follow changes in the division table.
    addChoice (layout, ParamId::fx2LfoDiv, "FX 2 LFO Clock Div", lfoDivNames, 12);
    addChoice (layout, ParamId::fx2LfoWave, "FX 2 LFO Wave Shape", lfoWaveNames, lfoWaveDefault);
    addFloat (layout, ParamId::fx2Depth, "FX 2 Level / Depth", 0.0f, 100.0f, 0.1f, 1.0f, 38.2f);
    addFloat (layout, ParamId::fx2Feedback, "FX 2 Feedback / Resonance", 0.0f, 100.0f, 0.1f, 1.0f, 50.0f);
    addFloat (layout, ParamId::fx2Tune, "FX 2 Time / Tune", 0.0f, 100.0f, 0.1f, 1.0f, 50.0f);
    addFloat (layout, ParamId::fx2Mod, "FX 2 Mod / Stereo", 0.0f, 100.0f, 0.1f, 1.0f, 16.0f);
    addFloat (layout, ParamId::fx2Tone, "FX 2 Tone / Warmth", 0.0f, 100.0f, 0.1f, 1.0f, 50.0f);

    addBool (layout, ParamId::fxParallel, "FX Routing (Parallel)", false);
    // The index is the power of two of the factor: processSlice computes 1 << index, giving 1, 2
    // and 4.
    addChoice (layout, ParamId::oversampling, "Oversampling", { "1x (Off)", "2x", "4x (Max)" }, 0);
    addChoice (layout, ParamId::guiScale, "GUI Size", { "75%", "100%", "125%", "150%", "200%" }, 1);

    // Ring modulator settings, FX 1 then FX 2.
    const juce::StringArray pitchModes { "Follow Notes", "Major Key", "Minor Key", "Follow Exact", "Fixed Note" };
    // Twelve entries, matching the clamp to 0..11 in processSlice; default 9 is "A".
    const juce::StringArray keys { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    const juce::StringArray glides { "Off", "30 ms", "80 ms", "200 ms", "500 ms" };
    // processSlice multiplies the index by 0.25, so entry 3 is 0.75 and the texts must stay in
    // quarter steps.
    const juce::StringArray blooms { "Off", "25%", "50%", "75%", "100%" };
    for (int slot = 0; slot < 2; ++slot)
    {
        const auto& ids = ParamId::fx[slot];
        const juce::String namePrefix = slot == 0 ? "FX 1 " : "FX 2 ";
        addChoice (layout, ids.ringPitch, namePrefix + "Pitch Mode", pitchModes, 0);
        addChoice (layout, ids.ringKey, namePrefix + "Pitch Key", keys, 9);
        addChoice (layout, ids.ringGlide, namePrefix + "Pitch Glide", glides, 0);
        addChoice (layout, ids.ringBloom, namePrefix + "Bloom", blooms, 0);
    }

    // Styles: FX 1's five families, then FX 2's.
    for (int slot = 0; slot < 2; ++slot)
    {
        for (int family = 0; family < kNumFxStyleFamilies; ++family)
        {
            juce::StringArray styleNames;
            // Families may differ in length, so each list takes its own count, the same one
            // processSlice uses to clamp the chosen style.
            for (int s = 0; s < kFxStyleCount[family]; ++s)
                styleNames.add (juce::String::fromUTF8 (kFxStyles[family][s].name));

            // The juce::String wrapper is required, since two plain char pointers cannot be added.
            addChoice (layout, ParamId::fx[slot].style[family],
                       juce::String (slot == 0 ? "FX 1 " : "FX 2 ") + kStyleParamNames[family], styleNames,
                       kFxStyleDefault[family]);
        }
    }

    // The index goes to the engine as the effect's place, clamped to kNumFxPlaces - 1, so order
    // and count must agree with it.
    const juce::StringArray places { "Reverb", "Dry", "Both" };
    addChoice (layout, ParamId::fxTarget, "FX 1 Apply To", places, 0);
    addChoice (layout, ParamId::fx2Target, "FX 2 Apply To", places, 0);

    return layout;
}
