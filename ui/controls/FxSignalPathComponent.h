#pragma once
// The strip at the top of the FX view: three boxes (DRY, REVERB, BOTH) holding the FX 1 and FX 2 chips. Drag a chip
// to move its slot, click it to edit the slot, click its light to switch it on or off, click SER/PAR between two
// chips sharing a box. It never writes parameters: the editor reacts to its callbacks.
#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

struct FxChipState
{
    bool on = false;
    int place = 0;      // FxPlace: 0 reverb, 1 dry, 2 both
    int fxType = 0;
    int style = 0;
    float lfoLevel = 0.0f;
    bool locked = false;
};

class FxSignalPathComponent : public juce::Component, public juce::SettableTooltipClient
{
public:
    FxSignalPathComponent();
    ~FxSignalPathComponent() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    juce::String getTooltip() override;

    std::function<void (int chip)> onChipClicked;
    std::function<void (int chip)> onLightClicked;
    std::function<void (int chip, int newPlace)> onChipMoved;
    std::function<void()> onSerParToggled;

    FxChipState chips[2];
    bool parallel = false;
    int activeSlot = 0;

    int hoverChip = -1;
    int hoverBox = -1;
    bool hoverLight = false;
    bool hoverSwitch = false;

    int dragChip = -1;
    bool dragging = false;
    bool pressOnLight = false;
    juce::Point<float> dragPoint, grabOffset, pressPoint;

    // Column of each place (REVERB in the middle, DRY left, BOTH right); it is its own inverse.
    static constexpr int placeAt[3] = { 1, 0, 2 };

    // Geometry, all derived from the component's size.
    float boxWidth() const;
    juce::Rectangle<float> boxRect (int column) const;
    float boxCentreX (int column) const;
    float chipTop() const;
    bool chipsShareBox() const;
    juce::Rectangle<float> chipRect (int chip) const;
    juce::Point<float> lightCentre (int chip) const;
    juce::Rectangle<float> switchRect() const;
    juce::Rectangle<float> switchHitRect() const;
    int columnAt (float x) const;
    bool overStrip (juce::Point<float> p) const;
    int chipAt (juce::Point<float> p) const;

private:
    void updateHover (juce::Point<float> p);
    void drawChip (juce::Graphics&, int chip, juce::Point<float> topLeft, bool floating);
};
