#pragma once
// The dice row and the padlocks: shaded dice, memory slots I-III, padlocks bound to the processor's padlock flags,
// the hide-locks badge and the tip card that explains which die rolls which FX slot.
#include <juce_gui_basics/juce_gui_basics.h>
#include <atomic>
#include <functional>

// Draws a die of `sides` (4, 6, anything else as 20) centred at `centre` with radius R, in the tip card's style.
void drawDie (juce::Graphics& g, int sides, juce::Point<float> centre, float R);

class PolyhedralDieButton : public juce::Button
{
public:
    PolyhedralDieButton (int sides, const juce::String& flavour);
    ~PolyhedralDieButton() override;
    void mouseDown (const juce::MouseEvent&) override;
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    std::function<void()> onRightClick;
    int sides = 6;
    juce::String flavour;
};

class DiceMemorySlotButton : public juce::Button
{
public:
    DiceMemorySlotButton (int slot, const juce::String& label);
    ~DiceMemorySlotButton() override;
    void mouseDown (const juce::MouseEvent&) override;
    using juce::Button::clicked;
    void clicked (const juce::ModifierKeys&) override;
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    std::function<void (int slot, bool openMenu)> onSlotAction;
    int slot = 0;
    juce::String label;
    bool hasContent = false;
    bool isActive = false;
};

class PadlockButton : public juce::Button
{
public:
    explicit PadlockButton (std::atomic<bool>& lockFlag);
    ~PadlockButton() override;
    void mouseDown (const juce::MouseEvent&) override;
    using juce::Button::clicked;
    void clicked() override;
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    std::function<void (juce::Component*)> onRightClick;
    std::atomic<bool>& lockFlag;
};

class HideLocksBadgeButton : public juce::Button
{
public:
    HideLocksBadgeButton();
    ~HideLocksBadgeButton() override;
    void mouseDown (const juce::MouseEvent&) override;
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    // The caption the badge shows ("HIDE LOCKS", "HIDE (3)", "3 LOCKED", or nothing).
    juce::String caption() const;

    std::function<void (juce::Component*)> onRightClick;
    bool padlocksShown = false;
    int lockedCount = 0;
};

class DiceFxTipOverlay : public juce::Component, public juce::Timer
{
public:
    DiceFxTipOverlay();
    ~DiceFxTipOverlay() override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void timerCallback() override;

    // Fades the card in for a roll made while the given FX slots were on.
    void showTip (bool fx1WasOn, bool fx2WasOn);

    int phase = 0; // 0 hidden, 1 fading in, 2 holding, 3 fading out
    bool fx1On = false, fx2On = false;
};
