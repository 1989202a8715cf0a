#pragma once
// The reverb view's own widgets: the 3D panner (TOP and SIDE views with a readout column and the orbit trail of a
// 3D FX), the pan-target pills, the gain-match toggle, the gear toggles, the character slider with three click
// stops, the bank switch and the algorithm knob with a clickable numeral ring.
#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

#include "ui/controls/KeptPicture.h"

// A pan position, each axis -1..1 (x left/right, y front/back, z up/down).
struct PanPosition
{
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

class Velora3DPannerWidget : public juce::Component, public juce::SettableTooltipClient
{
public:
    explicit Velora3DPannerWidget (juce::AudioProcessorValueTreeState& state);
    ~Velora3DPannerWidget() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;

    static constexpr float kUnitRadius = 36.66f;
    static constexpr float kTopCx = 58.0f, kSideCx = 166.0f, kViewCy = 72.0f;

    struct Readout
    {
        juce::String text;
        juce::Colour colour;
    };
    // The readout of one axis value (-1..1) as the column shows it: 0 left/right, 1 front/back, 2 up/down.
    static Readout readoutFor (int axis, float value);

    // The displayed position (-1..1 per axis): the parameters plus the orbit while a 3D FX moves it.
    PanPosition displayedPosition() const;

    // What an orbit moves: in the TOP view and in the SIDE view the dot with its glow and the trail, and the values
    // of the readout column.
    std::array<juce::Rectangle<int>, 3> orbitParts() const;
    // Repaints only where the orbit moved since it was last drawn (the editor calls it while only the orbit moved;
    // after a repaint of the whole panner, with `whole` true).
    void repaintOrbit (bool whole);

    juce::AudioProcessorValueTreeState& state;
    int dragMode = 0;   // 0 none, 1 TOP, 2 SIDE, 3 height
    float lastDragY = 0.0f;
    bool orbitActive = false;
    float orbitOffset[3] = { 0.0f, 0.0f, 0.0f };
    int orbitSource = 0; // 0 none, 1 FX 1, 2 FX 2, 3 both
    float orbitTrail[28][3] = {};
    int trailHead = 0;
    int trailCount = 0;

private:
    static constexpr int kReadoutTop = 23, kReadoutStep = 29; // each readout: a label of 11, a value of 15, a gap of 3
    KeptPicture still { false };                              // the cards, views and labels (the card is translucent)
    std::array<juce::Rectangle<int>, 3> orbitPartsDrawn;      // orbitParts() when the orbit was last repainted

    void paintStill (juce::Graphics&);
    int readoutWidth() const;
    void applyTop (juce::Point<float> p);
    void applySide (juce::Point<float> p);
    void nudgeHeight (float delta);
    PanPosition basePosition() const;
    void paintTrail (juce::Graphics&, bool side, juce::Colour trailColour);
};

class PanTargetButton : public juce::Button
{
public:
    PanTargetButton (int target, const juce::String& label, const juce::String& tooltip);
    ~PanTargetButton() override;
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    int target = 0;
    juce::String label;
};

class GainMatchButton : public juce::Button
{
public:
    GainMatchButton();
    ~GainMatchButton() override;
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

class DuckerGearButton : public juce::Button
{
public:
    enum class Kind { ducker, algorithmLab };
    explicit DuckerGearButton (Kind kind = Kind::ducker);
    ~DuckerGearButton() override;
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

class NovaBankToggleButton : public juce::Button
{
public:
    NovaBankToggleButton();
    ~NovaBankToggleButton() override;
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

class Clickable3PosSlider : public juce::Slider
{
public:
    Clickable3PosSlider();
    ~Clickable3PosSlider() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    static const float kPosNormX[3];

    // The stop (1..3) nearest to x and its distance; ties keep the lower stop.
    std::pair<int, float> nearestStop (float x, float firstCap) const;

    bool dragging = false;
};

class ClickableAlgoRotarySlider : public juce::Slider
{
public:
    ClickableAlgoRotarySlider();
    ~ClickableAlgoRotarySlider() override;
    void mouseDown (const juce::MouseEvent&) override;

    // The numeral (0..10) a click at p selects, or -1 when the click is not on the ring near a numeral.
    int numeralAt (juce::Point<float> p) const;
};
