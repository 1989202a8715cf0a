#pragma once
// The FX slots' LFO displays: the wave button with its live mini scope and wave menu, the large LFO / gate scope of
// the FX view and the round LED. All wave pictures come from the same wave formulas the engine plays.
#include <juce_audio_processors/juce_audio_processors.h>
#include "ui/controls/VeloraText.h"
#include <functional>
#include <vector>

// One cycle of an LFO wave drawn as a curve about a middle line: its stroked outline and the area between it and the
// line, built again only when the wave, its cycle or the place changed (the LFO displays repaint many times a
// second while only their dot moves).
class WaveCurve
{
public:
    struct Shape
    {
        int wave = -1;
        float cycle = 0.0f;
        float left = 0.0f, width = 0.0f, middle = 0.0f, amplitude = 0.0f; // y = middle - amplitude * value
        int segments = 32;
        float thickness = 1.5f;
        bool clampToUnit = false; // values limited to -1..1
        float pixelScale = 1.0f;  // the screen pixels per unit
        bool operator== (const Shape&) const;
    };

    // The shape's paths, built if it differs from the last one asked for.
    const WaveCurve& of (const Shape& shape);

    juce::Path outline, area;

private:
    Shape built;
};

class SmoothWaveShapeButton : public juce::Button
{
public:
    SmoothWaveShapeButton (juce::AudioProcessorValueTreeState& state, bool isFx2);
    ~SmoothWaveShapeButton() override;
    using juce::Button::clicked;
    void clicked() override;
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    // Opens the wave menu at `target` (this button, or the scope when the editor opens it from there).
    void showWaveMenu (juce::Component* target);
    // The wave menu's result handler: writes the wave of item r (IDs start at 1); nothing once the button is gone.
    std::function<void (int)> makeMenuCallback();

    // The editor timer's live phase; returns whether the button asked for a repaint. While only the dot moved, only
    // the small scope repaints.
    bool setLivePhase (float phase, float cycle);

    // Repaints when the wave or the slot's on state differs from the ones last drawn. The editor's refresh calls it
    // on every tick, so a wave changed by anything shows within one refresh, also while the slot is off and its dot
    // stands still. Returns whether it asked for a repaint.
    bool followParameters();

    // The wave the button shows: the chosen wave while the BPM LFO is on, the free-running phi wave otherwise.
    int shownWave() const;
    bool slotEnabled() const;

    // The small scope at the left (the only part that moves with the phase).
    juce::Rectangle<float> scopeArea() const;

    juce::AudioProcessorValueTreeState& state;
    bool isFx2 = false;
    bool lastEnabled = false;
    int drawnWave = -1;
    bool drawnEnabled = false;
    float livePhase = 0.0f, liveCycle = 0.0f;
    WrappedTextCache nameCache;
    WaveCurve waveCurve;
};

class WaveShapeMenuItemComponent : public juce::PopupMenu::CustomComponent
{
public:
    WaveShapeMenuItemComponent (int waveIndex, bool isCurrent);
    ~WaveShapeMenuItemComponent() override;
    void paint (juce::Graphics&) override;
    void getIdealSize (int& idealWidth, int& idealHeight) override;

    // Waves 18 to 20 (the phi waves), recognised by their names.
    static bool isPhiWaveName (const juce::String& name);

    int waveIndex = 0;
    bool isCurrent = false;
};

class LfoScopeComponent : public juce::Component, public juce::SettableTooltipClient
{
public:
    // Room the open gate's envelope leaves above it for the labels of its stages (plot units).
    static constexpr float kEnvelopeLabelRoom = 16.0f;

    LfoScopeComponent();
    ~LfoScopeComponent() override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    // Gain in dB the expander (style 2) or tail tightener (style 3) applies to an input at inDb, as drawn.
    static float transferGainDb (float inDb, float thresholdDb, float floorDb, int style);
    // Level 0..1 of the gate's envelope at time t (Classic style 0, Reverse style 1), hold and release as drawn.
    static float envelopeLevel (int style, float t, float holdSeconds, float releaseSeconds);
    // The points of the gate view's curve for the current size and settings.
    std::vector<juce::Point<float>> gateCurvePoints() const;

    // The strip of the LFO view that the live dot and its line cover at `phase`, and the gate view's opening meter:
    // the only parts that move while the settings stay (the refresh repaints just them).
    juce::Rectangle<int> liveDotArea (float phase) const;
    juce::Rectangle<int> gateMeterArea() const;

    std::function<void()> onClick;
    bool gateMode = false;
    bool gateOn = false;
    bool gateSynced = true;
    int gateStyle = 0;
    float gateHoldSeconds = 0.25f;
    float gateReleaseSeconds = 0.08f;
    float gateThresholdDb = -30.0f;
    float gateFloorDb = -60.0f;
    float gateOpening = 0.0f;
    juce::String gateLabel;
    int wave = 17;
    int slot = 0;
    float livePhase = 0.0f;
    float liveCycle = 0.0f;
    bool slotOn = false;
    bool lfoSynced = true;
    bool mouseOver = false;

    static const char* const kStyleNames[4];

private:
    WaveCurve waveCurve;
    void paintLfo (juce::Graphics&);
    void paintGate (juce::Graphics&);
};

class LfoLedOrbitalComponent : public juce::Component
{
public:
    struct PhotoSet
    {
        juce::Image off, on, glow;
    };

    LfoLedOrbitalComponent();
    ~LfoLedOrbitalComponent() override;
    void paint (juce::Graphics&) override;

    // A size x size copy: halved by 2 x 2 averaging while at least twice as large, then rescaled.
    static juce::Image pictureAtSize (const juce::Image& source, int size);

    PhotoSet photos[2];

    struct Resized
    {
        juce::Image image;
        int size = 0;
    };
    Resized resized[2][3];

    bool gateMode = false;
    float gateOpening = 0.0f;
    bool slotOn = true;
    int slot = 0;
    float lfoX = 0.0f;

    // Kept by the editor timer for its own repaint decision; the drawing ignores them.
    float shownValue = -1.0f;
    bool shownOn = true;
    int shownWave = 0;
    float shownPhase = 0.0f, shownBeatPhase = 0.0f, shownCycle = 0.0f;

private:
    void paintPhotos (juce::Graphics&, const PhotoSet&);
    void paintVector (juce::Graphics&);
    float brightness() const;
};
