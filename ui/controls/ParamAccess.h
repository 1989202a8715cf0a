#pragma once
// How the controls that edit parameters themselves read and write them: raw values by ID, and writes wrapped in a
// change gesture so the host records one undoable user action. A missing parameter is skipped.
#include <juce_audio_processors/juce_audio_processors.h>

#include "core/ParameterIds.h"

namespace ParamAccess
{
inline float raw (juce::AudioProcessorValueTreeState& state, const juce::String& id, float fallback = 0.0f)
{
    if (auto* v = state.getRawParameterValue (id))
        return v->load();
    return fallback;
}

inline void writeWithGesture (juce::AudioProcessorValueTreeState& state, const juce::String& id, float plainValue)
{
    if (auto* p = state.getParameter (id))
    {
        p->beginChangeGesture();
        p->setValueNotifyingHost (p->convertTo0to1 (plainValue));
        p->endChangeGesture();
    }
}

// The press that asks for a control's second action: right button, or Shift, Ctrl or Alt held.
inline bool isAlternatePress (const juce::ModifierKeys& m)
{
    return m.isRightButtonDown() || m.isShiftDown() || m.isCtrlDown() || m.isAltDown();
}

// The press that opens a padlock's menu: right button or Ctrl only (Shift and Alt click it like a plain press).
inline bool isPadlockMenuPress (const juce::ModifierKeys& m)
{
    return m.isRightButtonDown() || m.isCtrlDown();
}
} // namespace ParamAccess
