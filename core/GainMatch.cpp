// Gain match and the effects-return set-up: two services that write parameters on the user's behalf.
#include "core/VeloraReverb.h"

#include <cmath>

namespace
{
// Entries are compared with whole lower-cased words, so each must be lower case, and a plural
// needs its own entry: "busses" does not match through "bus".
constexpr const char* kFxReturnKeywords[] = { "fx",     "aux",   "auxes", "return", "returns", "send",
                                              "sends",  "bus",   "buss",  "buses",  "busses",  "rev",
                                              "reverb", "reverbs", "effet", "effets", "velora" };

// ASCII letters only: a word of the track name is a run of letters, everything else separates words.
inline bool isAsciiUpper (juce::juce_wchar c) noexcept { return c >= 'A' && c <= 'Z'; }
inline bool isAsciiLower (juce::juce_wchar c) noexcept { return c >= 'a' && c <= 'z'; }
inline bool isAsciiLetter (juce::juce_wchar c) noexcept { return isAsciiUpper (c) || isAsciiLower (c); }
} // namespace

// Cuts the name into words and accepts it when one equals a keyword: "Bus2" matches through "Bus",
// "Business" does not, and an empty name gives false.
bool VeloraReverbAudioProcessor::trackNameLooksLikeFxReturn (const juce::String& trackName)
{
    juce::Array<juce::juce_wchar> chars;
    for (auto p = trackName.getCharPointer(); ! p.isEmpty();)
        chars.add (p.getAndAdvance());

    bool matched = false;
    juce::String word;
    auto endWord = [&] {
        if (word.isNotEmpty())
        {
            const auto lower = word.toLowerCase();
            for (auto* keyword : kFxReturnKeywords)
                if (lower == keyword)
                    matched = true;
        }
        word.clear();
    };

    for (int i = 0; i < chars.size(); ++i)
    {
        const auto c = chars[i];
        if (! isAsciiLetter (c))
        {
            endWord();
            continue;
        }

        // Camel case starts a new word: "FXReturn" -> "FX" + "Return", "AuxSend" -> "Aux" + "Send".
        const bool prevLower = i > 0 && isAsciiLower (chars[i - 1]);
        const bool nextLower = i + 1 < chars.size() && isAsciiLower (chars[i + 1]);
        // In "FXReturn" the R splits because a lower-case e follows it. Capitals with no
        // lower-case neighbour stay together, so "AUX" remains one word.
        if (word.isNotEmpty() && isAsciiUpper (c) && (prevLower || nextLower))
            endWord();

        word += juce::String::charToString (c);
    }
    // A name ending in a letter still has its last word pending here; without this call "Reverb"
    // would never be compared.
    endWord();
    return matched;
}

void VeloraReverbAudioProcessor::updateTrackProperties (const juce::AudioProcessor::TrackProperties& properties)
{
    // The set-up runs once: later renames return here, so levels the user has changed since are
    // not overwritten.
    if (isFxReturnTrack)
        return;

    if (! trackNameLooksLikeFxReturn (properties.name))
        return;

    isFxReturnTrack = true;

    if (stateWasRestored)
    {
        // The project's own levels stay; the padlock only guards them when they are already fully wet.
        if (getParameterValue (ParamId::dryLevel, 100.0f) < 0.05f
            && getParameterValue (ParamId::reverbLevel, 0.0f) > 99.95f)
            padlockFlags[LockMix].store (true);
        return;
    }

    // The lock stays open during the three writes and closes after them, so code that checks it
    // meanwhile does not find the mix locked.
    padlockFlags[LockMix].store (false);
    setParameterValue (ParamId::mix, 100.0f, true);
    setParameterValue (ParamId::dryLevel, 0.0f, true);
    setParameterValue (ParamId::reverbLevel, 100.0f, true);
    padlockFlags[LockMix].store (true);
}

// Derives one gain value, from the measured levels if there are any and otherwise from the
// settings, and keeps it within -24 to 12 dB. A locked gain is left alone.
void VeloraReverbAudioProcessor::applyGainMatchNow (bool withGesture)
{
    if (padlockFlags[LockGain].load())
        return;

    const float in = gainMatchInputLevel.load();
    const float out = gainMatchOutputLevel.load();
    float target = 0.0f;

    // Both floors keep near-silence out of the ratio and the divisor above zero. Levels of 0.5 in
    // and 0.25 out give a ratio of 2, so about +6 dB.
    if (in > 0.001f && out > 0.0005f)
    {
        const float r = in / out;
        const float d = r > 0.0f ? juce::jmax (-96.0f, 20.0f * std::log10 (r)) : -96.0f;
        target = d < -24.0f ? -24.0f : juce::jmin (12.0f, d);
    }
    else
    {
        // No signal measured: estimate the loudness of the current settings.
        const int ui = uiAlgorithmIndex (getParameterValue (ParamId::algo), getParameterValue (ParamId::algoBank));
        const float trim = kInternalAlgoOutputTrim[kUiAlgoToInternalDsp[ui]];
        const float e = getParameterValue (ParamId::early) * 0.01f;
        const float l = getParameterValue (ParamId::late) * 0.01f;
        // Early and late add as powers, not amplitudes: both at 100 give sqrt (1.4), about 1.18,
        // before the trim.
        const float tail = std::sqrt (0.55f * e * e + 0.85f * l * l) * trim;
        // Width scales the tail from 0.75 at 0 to 1.0 at 100.
        float w = (getParameterValue (ParamId::width) * 0.01f * 0.25f + 0.75f) * tail;
        if (getParameterValue (ParamId::fxEnabled) > 0.5f)
            w *= 1.0f + getParameterValue (ParamId::fxDepth) * 0.01f * 0.14f;
        if (getParameterValue (ParamId::fx2Enabled) > 0.5f)
            w *= 1.0f + getParameterValue (ParamId::fx2Depth) * 0.01f * 0.12f;
        const float wet = getParameterValue (ParamId::reverbLevel) * 0.01f * w;
        const float dry = getParameterValue (ParamId::dryLevel) * 0.01f;
        const float total = std::sqrt (dry * dry + wet * wet);
        // The 0.08 floor avoids the logarithm of zero and limits the estimate to about -21.9 dB,
        // which the next line turns into the 12 dB maximum. Dry and wet both at 1.0 give about +3
        // dB, hence a target of -3 dB.
        const float loudness = juce::jmax (-96.0f, 20.0f * std::log10 (juce::jmax (total, 0.08f)));
        target = loudness > 24.0f ? -24.0f : juce::jmin (12.0f, -loudness);
    }

    auto* gain = parameterTree.getParameter (ParamId::gain);
    if (gain == nullptr)
        return;

    // A requested match writes its target even when the change is tiny; the dead band below
    // applies to the other path alone.
    if (withGesture)
    {
        setParameterValue (ParamId::gain, target, true);
        return;
    }

    // The automatic mode has a 0.1 dB dead band so it does not chase its own rounding.
    if (std::abs (target - getParameterValue (ParamId::gain)) >= 0.1f)
        setParameterValue (ParamId::gain, target, false);
}
