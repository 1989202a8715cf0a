#pragma once
// A drawing kept as a picture at the screen's pixel scale, on the screen's pixel grid. paint() copies it into the
// graphics context and draws anew only the parts the clip needs that were marked changed since (all of it after the
// scale, the size or the place on the pixel grid changed), so a control animating over a still drawing costs a copy
// of the pixels under it, not the drawing made again.
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class KeptPicture
{
public:
    // A picture that covers all of its area (what it leaves uncovered shows black, as it would in a window) copies
    // faster than one with transparent parts.
    explicit KeptPicture (bool coversItsArea)
        : opaque (coversItsArea)
    {}

    // Copies the drawing of `owner` (its local bounds, painted into g by its paint()) into g; `draw` makes the parts
    // that are missing.
    void paint (juce::Graphics& g, const juce::Component& owner, const std::function<void (juce::Graphics&)>& draw);

    // The drawing changed in `area` (the owner's units), or everywhere.
    void forget (juce::Rectangle<int> area);
    void forget();

private:
    const bool opaque;
    juce::Image picture;
    float scale = 0.0f;                   // pixels per unit
    juce::Point<float> offset;            // where the owner's origin falls within its first pixel
    juce::RectangleList<int> drawnPixels; // the pixels of `picture` that hold the current drawing

    juce::Rectangle<int> pixelsOf (juce::Rectangle<float> area) const;
};
