#pragma once
// The FX section's small buttons and selectors: slot tabs, on/off boxes, place buttons, the back pill, the FX
// CONTROL button, and the type and style selectors with their menus.
#include <juce_audio_processors/juce_audio_processors.h>
#include <functional>

// A padlock 7.41 px wide and 9.5 px tall with its top-left corner at (x, y).
void drawTinyPadlock (juce::Graphics& g, float x, float y, juce::Colour colour);

// FX 1 / FX 2 tab. A right-click or a Shift/Ctrl/Alt-click calls onRightClick instead of clicking.
class FxSlotTabButton : public juce::Button
{
public:
    FxSlotTabButton (const juce::String& label, bool isFx2);
    ~FxSlotTabButton() override;
    void mouseDown (const juce::MouseEvent&) override;
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    std::function<void()> onRightClick;
    juce::String label;
    bool isFx2 = false;
    bool selected = false;
    bool isOn = false;
    bool locked = false;
    float labelHeight = 9.8f;
};

// The on/off box of a slot (attached to fxEnabled / fx2Enabled by the editor).
class FxToggleBoxButton : public juce::TextButton
{
public:
    explicit FxToggleBoxButton (bool isFx2);
    ~FxToggleBoxButton() override;
    void mouseDown (const juce::MouseEvent&) override;
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    std::function<void()> onRightClick;
    bool isFx2 = false;
};

// REVERB / DRY / BOTH.
class FxPlaceButton : public juce::Button
{
public:
    explicit FxPlaceButton (int place);
    ~FxPlaceButton() override;
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    int place = 0;
    juce::Colour accent { 0xff38bdf8 };
};

// The yellow pill that closes the FX view.
class FxBackPillButton : public juce::Button
{
public:
    FxBackPillButton();
    ~FxBackPillButton() override;
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

// Opens and closes the FX view.
class FxControlButton : public juce::Button
{
public:
    FxControlButton();
    ~FxControlButton() override;
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    bool isOpen = false;
};

// The effect-type selector: shows the slot's type, opens the type menu and writes the choice with its defaults.
class FxTypeSelectorButton : public juce::Button
{
public:
    FxTypeSelectorButton (juce::AudioProcessorValueTreeState& state, bool isFx2);
    ~FxTypeSelectorButton() override;
    using juce::Button::clicked;
    void clicked() override;
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    // The menu's result handler: does nothing for a dismissed menu or once this button is gone.
    std::function<void (int)> makeMenuCallback();

    // The type it draws: the slot's type, within the table.
    int shownType() const;
    // Repaints when the slot's type differs from the one last drawn. The editor's refresh calls it on every tick,
    // so a type changed by anything (a roll, an undo, a memory slot, preset DNA, the host) shows within one refresh.
    // Returns whether it asked for a repaint.
    bool followParameters();

    juce::AudioProcessorValueTreeState& state;
    bool isFx2 = false;
    int drawnType = -1;
};

// One row of the type menu; while highlighted it shows a callout card with the type's description beside the menu.
class FxTypeMenuItemComponent : public juce::PopupMenu::CustomComponent, private juce::Timer
{
public:
    class SideCalloutCard : public juce::Component
    {
    public:
        SideCalloutCard();
        ~SideCalloutCard() override;
        void paint (juce::Graphics&) override;

        // Where the card's three texts go at its width: the title, then the description from the top, the note at
        // the bottom; the description and the note are wrapped whole (line breaks kept, nothing cut).
        struct Layout
        {
            juce::Rectangle<float> title, description, note;
            juce::TextLayout descriptionText, noteText;
            int height = 0;    // the card's height: at least 118, more when the texts need it
        };
        Layout layOut() const;

        juce::String title, description, note;
    };

    FxTypeMenuItemComponent (int type, bool isCurrent);
    ~FxTypeMenuItemComponent() override;
    void paint (juce::Graphics&) override;
    void getIdealSize (int& idealWidth, int& idealHeight) override;
    void timerCallback() override;
    void startTicking() { startTimer (33); }

    // Where the callout goes for a row at screen bounds `item` inside a menu window at `menu`.
    static juce::Rectangle<int> calloutBoundsFor (juce::Rectangle<int> item, juce::Rectangle<int> menu, int height = 118);

    int type = 0;
    bool isCurrent = false;
    bool calloutShown = false;
    std::unique_ptr<SideCalloutCard> callout;

private:
    void updateCalloutPosition();
    void hideCallout();
};

// The style selector of a slot: "Style: ..." for types with styles, nothing for the others.
class FxStyleSelectorButton : public juce::Button
{
public:
    FxStyleSelectorButton (juce::AudioProcessorValueTreeState& state, bool isFx2);
    ~FxStyleSelectorButton() override;
    using juce::Button::clicked;
    void clicked() override;
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    // The slot's current style family (-1 when its type has no styles).
    int currentFamily() const;
    // The style it draws within that family (0 without a family).
    int currentStyle() const;
    // The menu's result handler for a menu opened for `family`: writes only while the slot still has that family.
    std::function<void (int)> makeMenuCallback (int family);

    // Repaints when the family or style differs from the ones last drawn (called by the editor's refresh on every
    // tick, like the type selector's). Returns whether it asked for a repaint.
    bool followParameters();

    juce::AudioProcessorValueTreeState& state;
    int isFx2 = 0;
    int drawnFamily = -2, drawnStyle = -1;
};
