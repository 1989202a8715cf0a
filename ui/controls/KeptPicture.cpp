#include "ui/controls/KeptPicture.h"

#include <cmath>

juce::Rectangle<int> KeptPicture::pixelsOf (juce::Rectangle<float> area) const
{
    return (area * scale + offset).getSmallestIntegerContainer();
}

void KeptPicture::paint (juce::Graphics& g, const juce::Component& owner,
                         const std::function<void (juce::Graphics&)>& draw)
{
    if (! draw)
        return;

    // Where the owner's origin falls on the screen's pixel grid: from its place in its window (or in the component a
    // picture of it is taken from) and the pixels per unit there.
    const float pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto* top = owner.getTopLevelComponent();
    const float unitInTop = top->getLocalArea (&owner, juce::Rectangle<float> (0.0f, 0.0f, 1.0f, 1.0f)).getWidth();
    const auto origin = top->getLocalPoint (&owner, juce::Point<float>()) * (pixelScale / unitInTop);
    const juce::Point<float> gridOffset (origin.x - std::floor (origin.x), origin.y - std::floor (origin.y));

    if (pixelScale != scale || gridOffset != offset)
    {
        scale = pixelScale;
        offset = gridOffset;
        picture = {};
    }
    const auto pixels = pixelsOf (owner.getLocalBounds().toFloat()).withZeroOrigin();
    if (pixels.isEmpty())
        return;
    if (picture.getBounds() != pixels)
    {
        picture = juce::Image (opaque ? juce::Image::RGB : juce::Image::ARGB, pixels.getWidth(), pixels.getHeight(),
                               true);
        drawnPixels.clear();
    }

    // Draw what the clip needs and the picture does not hold yet, in whole pixels of the picture (a clip in the
    // owner's units would leave seams at fractional scales).
    juce::RectangleList<int> missing (pixelsOf (g.getClipBounds().expanded (1).toFloat()).getIntersection (pixels));
    missing.subtract (drawnPixels);
    if (! missing.isEmpty())
    {
        for (const auto& r : missing)
            picture.clear (r, opaque ? juce::Colours::black : juce::Colours::transparentBlack);
        juce::Graphics pictureContext (picture);
        pictureContext.reduceClipRegion (missing);
        pictureContext.addTransform (juce::AffineTransform::scale (scale).translated (offset));
        draw (pictureContext);
        drawnPixels.add (missing);
        drawnPixels.consolidate();
    }
    // Pixel for pixel onto the screen's grid: no resampling.
    g.drawImageTransformed (picture, juce::AffineTransform::translation (-offset).scaled (1.0f / scale));
}

void KeptPicture::forget (juce::Rectangle<int> area)
{
    // A margin of two pixels for the anti-aliased edges of what lies at the border of the area.
    drawnPixels.subtract (pixelsOf (area.toFloat()).expanded (2));
}

void KeptPicture::forget() { drawnPixels.clear(); }
