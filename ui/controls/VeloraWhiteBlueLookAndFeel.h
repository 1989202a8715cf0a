#pragma once
#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <map>

// The one look-and-feel of the editor: dark panels, yellow accents, coloured value arcs, a numbered algorithm knob,
// font-fitting buttons, combo boxes and labels, and tooltips with balanced line breaks and arrow glyphs.
// The editor steers it per control through the component properties "knobRole", "sliderRole",
// "algoNumberOffset" and "shortClosedText".
class VeloraWhiteBlueLookAndFeel : public juce::LookAndFeel_V4
{
public:
    VeloraWhiteBlueLookAndFeel();
    ~VeloraWhiteBlueLookAndFeel() override;

    // Every font the framework's own components ask for (buttons, labels, menus, alerts, the file-name box) draws
    // what the default font cannot from an installed font that can (see VeloraText::font).
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    juce::Font getLabelFont (juce::Label&) override;
    juce::Font getPopupMenuFont() override;
    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) override;
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minPos,
                           float maxPos, juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float startAngle, float endAngle, juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;
    juce::Rectangle<int> getTooltipBounds (const juce::String& text, juce::Point<int> mousePos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;
    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                       juce::TextLayout&) override;

    // The file dialogs' browser: its rows, icons and up button.
    const juce::Drawable* getDefaultFolderImage() override;
    const juce::Drawable* getDefaultDocumentFileImage() override;
    juce::Button* createFileBrowserGoUpButton() override;
    void layoutFileBrowserComponent (juce::FileBrowserComponent&, juce::DirectoryContentsDisplayComponent*,
                                     juce::FilePreviewComponent*, juce::ComboBox* currentPathBox,
                                     juce::TextEditor* filenameBox, juce::Button* goUpButton) override;
    void drawFileBrowserRow (juce::Graphics&, int width, int height, const juce::File&, const juce::String& filename,
                             juce::Image* icon, const juce::String& fileSizeDescription,
                             const juce::String& fileTimeDescription, bool isDirectory, bool isItemSelected,
                             int itemIndex, juce::DirectoryContentsDisplayComponent&) override;

    // The sparkles sign as three gold stars inside `area` (no font at hand has its glyph).
    static void drawSparkles (juce::Graphics&, juce::Rectangle<float> area, juce::Colour colour);

    // A knob's value box while it is typed in: the text's distance from the outline, and the room kept for the caret.
    static constexpr int kEditedTextIndent = 1, kCaretRoom = 2;

    // Ink width of `text` in `font`, remembered; the memory is cleared as a whole once it holds over 600 texts.
    float measuredWidth (const juce::Font& font, const juce::String& text);
    size_t widthCacheSize() const noexcept { return textWidthCache.size(); }

    // What a closed combo box shows for an item: with "shortClosedText" only the text before the first " (".
    static juce::String comboShownText (const juce::Component& box, const juce::String& itemText);

    // Tooltip text: bold, the arrows ◄ ► replaced by an invisible "M" in a marker colour.
    static juce::AttributedString makeTipText (const juce::String& text, float fontHeight);
    // Lays out a tooltip text with balanced paragraphs; returns the width of its widest line.
    static float layoutTip (juce::TextLayout& layout, const juce::String& text, float fontHeight, float maxWidth);

    static constexpr juce::uint32 kLeftArrowMarker = 0x00ff0001;
    static constexpr juce::uint32 kRightArrowMarker = 0x00ff0002;

    juce::String tipText;
    juce::TextLayout tipLayout;

    // Skin pictures; an empty slot is drawn in code. Knobs: main, filter, ducking, algo.
    // Sliders: preamp thumb, preamp track, 3-position thumb, 3-position track.
    enum { knobMain, knobFilter, knobDucking, knobAlgo };
    enum { sliderPreampThumb, sliderPreampTrack, slider3PosThumb, slider3PosTrack };
    juce::Image skinKnobImages[4];
    juce::Image skinSliderImages[4];

private:
    int comboExtra (const juce::ComboBox& box) const;

    // The file dialogs' icons: a file or a folder, on a plain row or on the selection.
    const juce::Drawable* fileIcon (bool folder, bool onSelection);
    std::unique_ptr<juce::Drawable> fileIcons[4];

    std::map<juce::String, float> textWidthCache;
};

// Shows `menu` anchored at `target`, drawn by the target's look-and-feel (the editor's) like every other menu of the
// window: without it a menu shown from a control falls back to the framework's own grey look. Its sub-menus and
// custom rows take the same look. The result (0 when dismissed) goes to `onResult`.
void showMenuInEditorLook (juce::PopupMenu menu, juce::Component* target, std::function<void (int)> onResult);
