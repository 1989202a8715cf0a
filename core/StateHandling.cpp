// Host state save/restore, the one function that applies a parameter tree, and the upgrade of older trees.
#include "core/VeloraReverb.h"
#include "core/NumberText.h"
#include "core/UntrustedXml.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <vector>

namespace
{
constexpr juce::uint32 kStateMagic = 0x21324356;   // the bytes "VC2!"
const juce::Identifier kIdProperty ("id");
const juce::Identifier kValueProperty ("value");
const juce::Identifier kParamType ("PARAM");
// The sound's name and host program, kept with a saved state (states written before them have neither).
const juce::Identifier kPresetNameAttribute ("presetName");
const juce::Identifier kProgramAttribute ("program");
// The name shown for a restored state that does not say what it is: it claims no preset.
constexpr const char* kUnnamedStateName = "Custom Velora Patch";

bool treeHasId (const juce::ValueTree& tree, const char* id)
{
    for (const auto& child : tree)
        if (child.hasProperty (kIdProperty) && child.getProperty (kIdProperty).toString() == id)
            return true;
    return false;
}

// The number a PARAM's "value" holds, or NaN when it holds none (missing, not a number).
double paramValue (const juce::ValueTree& child)
{
    return NumberText::fromVar (child.getProperty (kValueProperty)).value_or (std::numeric_limits<double>::quiet_NaN());
}

void appendParam (juce::ValueTree& tree, const char* id, double value)
{
    juce::ValueTree param (kParamType);
    param.setProperty (kIdProperty, juce::String (id), nullptr);
    param.setProperty (kValueProperty, value, nullptr);
    tree.appendChild (param, nullptr);
}

} // namespace

//======================================================================================================================
void migrateRingModSettings (juce::ValueTree& tree)
{
    static constexpr const char* kIds[8] = { ParamId::fxRingPitch,  ParamId::fxRingKey,  ParamId::fxRingGlide,
                                             ParamId::fxRingBloom,  ParamId::fx2RingPitch, ParamId::fx2RingKey,
                                             ParamId::fx2RingGlide, ParamId::fx2RingBloom };
    static constexpr float kDefaults[8] = { 0.0f, 9.0f, 0.0f, 0.0f, 0.0f, 9.0f, 0.0f, 0.0f };

    auto find = [&tree] (const char* id) -> juce::ValueTree {
        for (const auto& child : tree)
            if (child.hasProperty (kIdProperty) && child.getProperty (kIdProperty).toString() == id)
                return child;
        return {};
    };

    // Older ring modulators tuned continuously; the current one steps through four musical ratios.
    const char* slots[2][2] = { { ParamId::fxType, ParamId::fxTune }, { ParamId::fx2Type, ParamId::fx2Tune } };
    for (auto& slot : slots)
    {
        auto type = find (slot[0]);
        auto tune = find (slot[1]);
        if (! type.isValid() || ! tune.isValid())
            continue;

        if (std::round (paramValue (type)) != (double) RingMod)
            continue;

        const double t = paramValue (tune);
        double q = 87.5;
        if (t < 25.0)
            q = 25.0;
        else if (t < 50.0)
            q = 37.5;
        else if (t < 75.0)
            q = 62.5;
        tune.setProperty (kValueProperty, q, nullptr);
    }

    for (int i = 0; i < 8; ++i)
        appendParam (tree, kIds[i], (double) kDefaults[i]);
}

juce::ValueTree withNovaBankDefault (juce::ValueTree tree)
{
    if (! tree.isValid())
        return tree;

    if (! treeHasId (tree, ParamId::fxRingPitch))
        migrateRingModSettings (tree);

    // States from before the FX styles played the Classic style of every family (the gate style is left out on
    // purpose: it keeps whatever the instance had).
    if (! treeHasId (tree, ParamId::fxFilterStyle))
        for (int i : { 0, 1, 2, 3, 5, 6, 7, 8 })
            appendParam (tree, kFxStyleIds[i], 0.0);

    // Before the FX places the flanger had one more style; 0/1 -> Classic, 2 -> Endless Rise, 3+ -> Endless Fall.
    if (! treeHasId (tree, ParamId::fxTarget))
    {
        for (auto child : tree)
        {
            const auto id = child.getProperty (kIdProperty).toString();
            if (id == ParamId::fxFlangerStyle || id == ParamId::fx2FlangerStyle)
            {
                const double v = paramValue (child);
                const double m = std::isfinite (v) ? std::round (v) : 0.0;
                child.setProperty (kValueProperty, m < 2.0 ? 0.0 : (m == 2.0 ? 1.0 : 2.0), nullptr);
            }
        }
        appendParam (tree, ParamId::fxTarget, 0.0);
        appendParam (tree, ParamId::fx2Target, 0.0);
    }

    if (! treeHasId (tree, ParamId::algoBank))
        appendParam (tree, ParamId::algoBank, 0.0);

    return tree;
}

//======================================================================================================================
bool VeloraReverbAudioProcessor::applyStateTree (const juce::ValueTree& tree)
{
    if (! tree.isValid())
        return false;

    // Only what drives a parameter is taken over: one PARAM per known ID (the last one wins, as the framework would
    // apply it) holding its value as a number. Foreign children, attributes and IDs are left behind, so a loaded file
    // or pasted text never makes the saved state grow, and what is saved is always read back whole.
    struct Taken
    {
        int firstPosition = -1;
        double value = 0.0;
    };
    std::map<juce::String, Taken> taken;
    int position = 0;
    for (const auto& child : tree)
    {
        const auto id = child.getProperty (kIdProperty).toString();
        auto* param = parameterTree.getParameter (id);
        if (param == nullptr)
            continue;

        // A value that is missing, not a number or not finite gives the parameter its default.
        double value = paramValue (child);
        if (! std::isfinite (value))
            value = (double) param->convertFrom0to1 (param->getDefaultValue());

        auto& entry = taken[id];
        if (entry.firstPosition < 0)
            entry.firstPosition = position++;
        entry.value = value;
    }

    std::vector<std::pair<int, juce::String>> order;
    for (const auto& [id, entry] : taken)
        order.emplace_back (entry.firstPosition, id);
    std::sort (order.begin(), order.end());

    // A fresh tree of the exact type: the caller's tree never becomes the live state, and a root spelt in another
    // case is saved correctly afterwards.
    juce::ValueTree state { juce::Identifier (kVeloraStateType) };
    auto addParam = [&state] (const juce::String& id, double value) {
        juce::ValueTree param (kParamType);
        param.setProperty (kIdProperty, id, nullptr);
        param.setProperty (kValueProperty, value, nullptr);
        state.appendChild (param, nullptr);
    };
    for (const auto& [unused, id] : order)
        addParam (id, taken[id].value);

    // The framework resets a parameter that has no PARAM to its default; give each one its current value so it stays
    // where it is.
    juce::StringArray missing;
    for (auto* p : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            if (taken.count (ranged->paramID) == 0)
                missing.add (ranged->paramID);
    missing.sort (false);
    for (const auto& id : missing)
        addParam (id, (double) parameterTree.getRawParameterValue (id)->load());

    parameterTree.replaceState (state);

    // The framework skips a parameter whose value, rounded to its steps, already equals the tree's, so a switch the
    // host had left at a raw 0.72 would stay there after a state that says 1. Put every named parameter exactly on
    // the tree's value.
    for (const auto& [id, entry] : taken)
    {
        auto* param = parameterTree.getParameter (id);
        const float onGrid = param->convertTo0to1 (param->convertFrom0to1 (param->convertTo0to1 ((float) entry.value)));
        if (param->getValue() != onGrid)
            param->setValueNotifyingHost (onGrid);
    }
    return true;
}

// The name and host program saved with a state come back as they were, without applying the program: the restored
// values stand. A program number that no longer exists, or a state saved without one, leaves no program chosen.
void VeloraReverbAudioProcessor::restoreNameAndProgram (const juce::ValueTree& tree)
{
    const auto name = tree.getProperty (kPresetNameAttribute);
    currentPresetName = name.isString() ? name.toString() : juce::String (kUnnamedStateName);

    const auto program = NumberText::fromVar (tree.getProperty (kProgramAttribute));
    const bool known = program.has_value() && *program == std::floor (*program) && *program >= 0.0
                       && *program < (double) getNumPrograms();
    currentProgram = known ? (int) *program : -1;
}

//======================================================================================================================
void VeloraReverbAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // The name and the host program go with the values, so a reopened session names what it plays, and a host that
    // sets its program parameter again after the state finds that program already chosen instead of applying it.
    auto state = parameterTree.copyState();
    state.setProperty (kPresetNameAttribute, currentPresetName.get(), nullptr);
    state.setProperty (kProgramAttribute, currentProgram.load(), nullptr);
    std::unique_ptr<juce::XmlElement> xml (state.createXml());
    destData.reset();
    if (xml == nullptr)
        return;

    // "VC2!", the length, the single-line XML with its header, and a closing zero byte.
    copyXmlToBinary (*xml, destData);
}

void VeloraReverbAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes < 9)
        return;

    const auto* bytes = static_cast<const juce::uint8*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != kStateMagic)
        return;

    const auto declaredLength = (juce::int32) juce::ByteOrder::littleEndianInt (bytes + 4);
    if (declaredLength <= 0)
        return;

    // Only the bytes present are used, and a zero byte ends the text early.
    const int available = juce::jmin ((int) declaredLength, sizeInBytes - 8);
    const char* text = reinterpret_cast<const char*> (bytes + 8);
    int length = 0;
    while (length < available && text[length] != 0)
        ++length;

    // Broken UTF-8 means a damaged block, not a state of ours.
    if (! UntrustedXml::isStrictUtf8 (text, (size_t) length))   // overlong forms overrun the framework's strings
        return;

    // A text cut short (a length field beyond the data) does not end with a closed element and is refused there.
    auto xml = UntrustedXml::parse (juce::String::fromUTF8 (text, length));
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (kVeloraStateType))
        return;

    auto tree = juce::ValueTree::fromXml (*xml);
    if (! tree.isValid())
        return;

    const bool hadDryLevel = treeHasId (tree, ParamId::dryLevel);

    applyStateTree (withNovaBankDefault (tree));
    restoreNameAndProgram (tree);
    ++presetGeneration;

    // States from before the separate dry and reverb levels carry one mix: split it so the sound stays the same.
    if (! hadDryLevel)
    {
        const float m = getParameterValue (ParamId::mix, 44.0f);
        const float x = m < 0.0f ? 0.0f : juce::jmin (m, 100.0f) * 0.01f;
        const float dry = x <= 0.5f ? 100.0f : (1.0f - (x - 0.5f) * 2.0f) * 100.0f;
        const float wet = x <= 0.5f ? x * 2.0f * 100.0f : 100.0f;
        setParameterValue (ParamId::dryLevel, dry, false);
        setParameterValue (ParamId::reverbLevel, wet, false);
    }

    // On a track already recognised as an effects return, the first restore decides the mix padlock: it stays
    // only when the restored sound is fully wet.
    if (isFxReturnTrack && ! stateWasRestored)
    {
        const float dry = getParameterValue (ParamId::dryLevel, 100.0f);
        const float wet = getParameterValue (ParamId::reverbLevel, 0.0f);
        if (! (dry < 0.05f && wet > 99.95f))
            padlockFlags[LockMix].store (false);
    }

    stateWasRestored = true;
}
