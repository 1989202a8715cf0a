#pragma once
// Setters the editor's refresh and view switching use on every tick: each touches its control only when the value
// differs from what it shows, so a control at rest is never asked to repaint.
#include <juce_gui_basics/juce_gui_basics.h>

namespace SetIfChanged
{
// Alpha through the component's setter, buffered to an image while translucent (above `bufferAbove`) so a dimmed
// control is not redrawn from scratch on every repaint. The component keeps its alpha in 8 bits: compared in that
// resolution, so an unchanged alpha is not set (and repainted) again.
inline void alphaBuffered (juce::Component& c, float alpha, float bufferAbove = 0.0f)
{
    if (juce::roundToInt (c.getAlpha() * 255.0f) != juce::roundToInt (alpha * 255.0f))
        c.setAlpha (alpha);
    const bool buffer = alpha > bufferAbove && alpha < 0.999f;
    if ((c.getCachedComponentImage() != nullptr) != buffer)
        c.setBufferedToImage (buffer);
}

inline void enabled (juce::Component& c, bool isEnabled)
{
    if (c.isEnabled() != isEnabled)
        c.setEnabled (isEnabled);
}

inline void visible (juce::Component& c, bool isVisible)
{
    if (c.isVisible() != isVisible)
        c.setVisible (isVisible);
}

inline void text (juce::Button& b, const juce::String& newText)
{
    if (b.getButtonText() != newText)
    {
        b.setButtonText (newText);
        b.repaint();
    }
}

inline void toggle (juce::Button& b, bool state)
{
    if (b.getToggleState() != state)
    {
        b.setToggleState (state, juce::dontSendNotification);
        b.repaint();
    }
}
} // namespace SetIfChanged
