/*
 * Draws the window's buttons, toggles, combo boxes, labels, sliders, knobs, tooltips, alerts and
 * file dialog rows in a dark and gold style on top of JUCE's LookAndFeel_V4. The constructor sets
 * the colours that much of the drawing code reads back through findColour. Button, combo and label
 * text is measured through measuredWidth, which keeps a shared cache, and is then shrunk to fit
 * down to a floor. Sliders and knobs use a skin picture when its slot holds a valid image and fall
 * back to drawn shapes otherwise. Tooltips take two steps: getTooltipBounds lays the text out into
 * tipLayout and tipText, and drawTooltip paints that layout.
 */
#include "ui/controls/VeloraWhiteBlueLookAndFeel.h"
#include "ui/controls/MainPageControls.h"
#include "ui/controls/VeloraText.h"

#include <cmath>

using juce::Colour;
using juce::jmax;
using juce::jmin;

namespace
{
constexpr float kPi = juce::MathConstants<float>::pi;

// Angles follow JUCE's rotary convention: 0 points straight up and they grow clockwise, since y
// grows downwards. With a = pi / 2 the result is (cx + r, cy), the three o'clock point, so the
// ticks made from this line up with the arcs of addCentredArc.
juce::Point<float> onCircle (float cx, float cy, float r, float a)
{
    return { cx + r * std::sin (a), cy - r * std::cos (a) };
}

// The fallback applies when the property is not set at all. A property that is set, even to an
// empty text, is returned as it stands.
juce::String propertyString (const juce::Component& c, const char* name, const char* fallback)
{
    const auto* v = c.getProperties().getVarPointer (name);
    return v != nullptr ? v->toString() : juce::String (fallback);
}

void drawPicture (juce::Graphics& g, const juce::Image& img, juce::Rectangle<float> dst)
{
    // drawImage blends with the opacity of the context, which an earlier translucent setColour may
    // have lowered, so it is put back to full first. The picture is then stretched to dst without
    // keeping its proportions.
    g.setOpacity (1.0f);
    g.drawImage (img, dst, juce::RectanglePlacement::stretchToFit);
}
} // namespace

VeloraWhiteBlueLookAndFeel::VeloraWhiteBlueLookAndFeel()
    : juce::LookAndFeel_V4 (juce::LookAndFeel_V4::getDarkColourScheme())
{
    using namespace juce;
    // Values are ARGB with the alpha in the top byte, so 0xf2 in front means slightly see-through.
    // These are defaults: a component that sets one of these ids itself overrides the entry here.
    const std::pair<int, uint32> settings[] = {
        { Slider::textBoxTextColourId, 0xffffffff },
        { Slider::textBoxBackgroundColourId, 0xff1e222a },
        { Slider::textBoxOutlineColourId, 0xff5a6578 },
        { Slider::textBoxHighlightColourId, 0xffd4af37 },
        { Label::textColourId, 0xffffffff },
        { Label::textWhenEditingColourId, 0xffffffff },
        { Label::backgroundWhenEditingColourId, 0xff141820 },
        { ToggleButton::textColourId, 0xfff5e6c4 },
        { ToggleButton::tickColourId, 0xffffd700 },
        { ToggleButton::tickDisabledColourId, 0xff8a99ad },
        { TextButton::buttonColourId, 0xff1e222a },
        { TextButton::buttonOnColourId, 0xff2563eb },
        { TextButton::textColourOffId, 0xffffffff },
        { TextButton::textColourOnId, 0xffffffff },
        { ComboBox::backgroundColourId, 0xff1e222a },
        { ComboBox::textColourId, 0xffffffff },
        { ComboBox::outlineColourId, 0xff5a6578 },
        { ComboBox::arrowColourId, 0xffffd700 },
        { PopupMenu::backgroundColourId, 0xff141820 },
        { PopupMenu::textColourId, 0xffffffff },
        { PopupMenu::headerTextColourId, 0xffffd700 },
        { PopupMenu::highlightedBackgroundColourId, 0xffd4af37 },
        { PopupMenu::highlightedTextColourId, 0xff0a1018 },
        { TooltipWindow::backgroundColourId, 0xf20d1117 },
        { TooltipWindow::textColourId, 0xffffffff },
        { TooltipWindow::outlineColourId, 0xffffd700 },
    };

    for (auto& c : settings)
        setColour (c.first, Colour (c.second));

    // Alerts in the window's colours: the menus' dark panel, white text, a gold edge.
    setColour (AlertWindow::backgroundColourId, Colour (0xff141820));
    setColour (AlertWindow::textColourId, Colour (0xffffffff));
    setColour (AlertWindow::outlineColourId, Colour (0xffd4af37));

    // The file dialogs: the list on the scopes' near-black with a gold selection, the boxes like the window's boxes,
    // a gold caret and focus edge.
    const std::pair<int, uint32> fileDialog[] = {
        { FileBrowserComponent::currentPathBoxBackgroundColourId, 0xff1e222a },
        { FileBrowserComponent::currentPathBoxTextColourId, 0xffffffff },
        { FileBrowserComponent::currentPathBoxArrowColourId, 0xffffd700 },
        { FileBrowserComponent::filenameBoxBackgroundColourId, 0xff12151c },
        { FileBrowserComponent::filenameBoxTextColourId, 0xffffffff },
        { DirectoryContentsDisplayComponent::highlightColourId, 0xffd4af37 },
        { DirectoryContentsDisplayComponent::textColourId, 0xffe2e8f0 },
        { DirectoryContentsDisplayComponent::highlightedTextColourId, 0xff0a1018 },
        { ListBox::backgroundColourId, 0xff0b0e14 },
        { ListBox::outlineColourId, 0x66d4af37 },
        { TextEditor::backgroundColourId, 0xff12151c },
        { TextEditor::textColourId, 0xffffffff },
        { TextEditor::highlightColourId, 0x66d4af37 },
        { TextEditor::highlightedTextColourId, 0xffffffff },
        { TextEditor::outlineColourId, 0xff5a6578 },
        { TextEditor::focusedOutlineColourId, 0xffffd700 },
        { CaretComponent::caretColourId, 0xffffd700 },
        { ScrollBar::thumbColourId, 0x99d4af37 },
        { ResizableWindow::backgroundColourId, 0xff141820 },
    };
    for (auto& c : fileDialog)
        setColour (c.first, Colour (c.second));
}

VeloraWhiteBlueLookAndFeel::~VeloraWhiteBlueLookAndFeel() = default;

//======================================================================================================================
float VeloraWhiteBlueLookAndFeel::measuredWidth (const juce::Font& font, const juce::String& text)
{
    // The key holds what changes the measured width: height, ascent, style, typeface and the text
    // itself. A font property that starts to affect widths has to join the key, or two different
    // fonts would share one cached width.
    const juce::String key = juce::String (font.getHeight()) + "|" + juce::String (font.getAscent()) + "|"
                             + juce::String::charToString ((juce::juce_wchar) ('0' + VeloraText::styleFlagsOf (font)))
                             + "|" + font.getTypefaceName() + "|" + text;

    if (auto it = textWidthCache.find (key); it != textWidthCache.end())
        return it->second;

    // The whole cache is dropped once it has grown past 600 entries, which bounds it at 601 even
    // when changing values keep producing new texts. The check runs after a miss and before the
    // insert, and widths are returned by value, so clearing leaves no dangling result.
    if (textWidthCache.size() > 600)
        textWidthCache.clear();

    const float w = VeloraText::inkWidth (font, text);
    textWidthCache.emplace (key, w);
    return w;
}

// The text a closed combo box shows for an item. With the property "shortClosedText" set, "Hall
// (large)" becomes "Hall", and a text without " (" stays whole. getComboBoxFont measures this form
// and drawLabel draws it, so both must keep going through here; the item itself is not changed.
juce::String VeloraWhiteBlueLookAndFeel::comboShownText (const juce::Component& box, const juce::String& itemText)
{
    if ((bool) box.getProperties().getWithDefault ("shortClosedText", false))
        return itemText.upToFirstOccurrenceOf (" (", false, false);

    return itemText;
}

//======================================================================================================================
juce::Font VeloraWhiteBlueLookAndFeel::getTextButtonFont (juce::TextButton& button, int buttonHeight)
{
    // The framework's font is the starting size, and the code below can make it smaller but not
    // larger.
    auto base = VeloraText::withFallback (LookAndFeel_V4::getTextButtonFont (button, buttonHeight));
    const auto text = button.getButtonText();

    // One or two characters keep the full size, and so does a text with line breaks, because the
    // measured width is that of one unwrapped line.
    if (text.length() >= 3 && ! text.containsAnyOf ("\r\n"))
    {
        const int w = button.getWidth(), h = button.getHeight();
        // Side padding grows with the smaller side of the button but is limited by the font. For
        // an 80 x 24 button and a font height of 14.4 it is min (24 / 4 + 2, round (8.64)) = 8,
        // which leaves 64 pixels for the text.
        const int pad = jmin (jmin (w, h) / 4 + 2, (int) std::lround (0.6f * base.getHeight()));
        const int available = w - 2 * pad;

        if (available > 0)
        {
            const float measured = measuredWidth (base, text);

            // Shrinks in proportion to the overflow, with 1% to spare because glyph widths do not
            // scale exactly with the height. With 64 pixels free, a height of 14.4 and a text 80
            // wide the result is 11.4. The floors are 72% of the base height and kSmallestText,
            // the latter capped at the base height so that a small font is not enlarged.
            if (measured > (float) available)
                return base.withHeight (jmax ((float) available * base.getHeight() / measured * 0.99f,
                                              0.72f * base.getHeight(),
                                              jmin (base.getHeight(), VeloraText::kSmallestText)));
        }
    }

    return base;
}

// Keeps the font the label has and adds the glyph fallback to it, so a user-given name in another
// script can be drawn. drawLabel starts from this font too, which keeps measuring and drawing on
// the same one.
juce::Font VeloraWhiteBlueLookAndFeel::getLabelFont (juce::Label& label)
{
    return VeloraText::withFallback (LookAndFeel_V4::getLabelFont (label));
}

// As in the three alert fonts below, the base class chooses size and style and withFallback adds
// the missing glyphs. A font other than the default sans-serif passes through unchanged.
juce::Font VeloraWhiteBlueLookAndFeel::getPopupMenuFont()
{
    return VeloraText::withFallback (LookAndFeel_V4::getPopupMenuFont());
}

juce::Font VeloraWhiteBlueLookAndFeel::getAlertWindowTitleFont()
{
    return VeloraText::withFallback (LookAndFeel_V4::getAlertWindowTitleFont());
}

juce::Font VeloraWhiteBlueLookAndFeel::getAlertWindowMessageFont()
{
    return VeloraText::withFallback (LookAndFeel_V4::getAlertWindowMessageFont());
}

juce::Font VeloraWhiteBlueLookAndFeel::getAlertWindowFont()
{
    return VeloraText::withFallback (LookAndFeel_V4::getAlertWindowFont());
}

void VeloraWhiteBlueLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted,
                                                   bool)
{
    const int w = button.getWidth(), h = button.getHeight();
    // The box is 15 pixels square, starts at x = 2 and is centred vertically: in a button 24 high
    // it runs from y = 4.5 to 19.5. Its right edge at 17 leaves 6 pixels before the text at 23.
    const juce::Rectangle<float> box (2.0f, (float) h / 2.0f - 7.5f, 15.0f, 15.0f);
    const bool on = button.getToggleState();

    g.setColour (Colour (on ? 0xffd4af37 : 0xff1e222a));
    g.fillRoundedRectangle (box, 3.5f);
    g.setColour (Colour (highlighted ? 0xffffe57f : 0xffd4af37));
    g.drawRoundedRectangle (box, 3.5f, 1.5f);

    if (on)
    {
        juce::Path tick;
        // The first point follows the box, but the x values 9 and 14 of the next two are absolute.
        // They fit a box that starts at x = 2, so moving the box sideways means changing them as
        // well.
        tick.startNewSubPath (box.getX() + 3.2f, box.getY() + 7.5f);
        tick.lineTo (9.0f, box.getY() + 11.5f);
        tick.lineTo (14.0f, box.getY() + 3.2f);
        g.setColour (Colour (0xff0a1420));
        g.strokePath (tick, juce::PathStrokeType (2.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    g.setFont (VeloraText::bold (12.0f));
    // The text is drawn twice, first dark and one pixel down and right as a shadow, then white on
    // top. The width is clamped at zero for a button narrower than the 23 pixels before the text.
    const int tw = jmax (w - 23, 0);
    g.setColour (Colour (0xdd000000));
    g.drawText (button.getButtonText(), 24, 1, tw, h, juce::Justification::centredLeft, false);
    g.setColour (Colour (0xffffffff));
    g.drawText (button.getButtonText(), 23, 0, tw, h, juce::Justification::centredLeft, false);
}

//======================================================================================================================
int VeloraWhiteBlueLookAndFeel::comboExtra (const juce::ComboBox& box) const
{
    // Extra text room in a low combo box. drawComboBox starts the arrow at width - 20 in a normal
    // box and at width - 15 in one below 23 pixels, and the difference is these 5 pixels. The
    // limit of 23 has to stay the same in both methods.
    return box.getHeight() < 23 ? 5 : 0;
}

void VeloraWhiteBlueLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                               juce::ComboBox& box)
{
    g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 3.0f);
    g.setColour (box.findColour (juce::ComboBox::outlineColourId));
    // The half-pixel inset puts the centre of the one-pixel line in the middle of a pixel row,
    // which keeps the edge sharp instead of smeared over two rows.
    g.drawRoundedRectangle (0.5f, 0.5f, (float) jmax (width - 1, 0), (float) jmax (height - 1, 0), 3.0f, 1.0f);

    // A low box gets a 10-pixel arrow instead of 14, with its height scaled by the same factor s.
    // A box 100 wide has its arrow from x = 80 to 94 when normal and from 85 to 95 when small.
    const bool small = height < 23;
    const float e = small ? 10.0f : 14.0f;
    const float s = e / 14.0f;
    const float x0 = (float) width + (small ? 1.0f : 0.0f) - 6.0f - e;
    const float cy = (float) (height / 2);

    juce::Path arrow;
    arrow.startNewSubPath (x0, cy - 2.0f * s);
    arrow.lineTo (x0 + e / 2.0f, cy + 3.0f * s);
    arrow.lineTo (x0 + e, cy - 2.0f * s);
    g.setColour (box.findColour (juce::ComboBox::arrowColourId).withAlpha ((juce::uint8) (box.isEnabled() ? 0xe6 : 0x33)));
    g.strokePath (arrow, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

// Chooses one size for the whole box by measuring every item, not just the selected one, so the
// text does not change size as the user steps through the list.
juce::Font VeloraWhiteBlueLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    const auto base = VeloraText::bold (11.5f);
    const int extra = comboExtra (box);
    // The room is the label width set in positionComboBoxText (box width + extra - 24) less its
    // left and right borders of 5 and 1, hence 30. The two methods have to change together.
    const float room = (float) (box.getWidth() + extra - 30);

    float widest = 0.0f;
    for (int i = 0; i < box.getNumItems(); ++i)
        widest = jmax (widest, measuredWidth (base, comboShownText (box, box.getItemText (i))));

    // An empty box keeps the base font, as widest is then 0. The second test gives up when the
    // room is below one pixel; past this line room is positive and widest is larger, so the
    // division below is sound.
    if (room >= widest || box.getWidth() + extra - 24 < 7)
        return base;

    // With 70 pixels of room and a widest item of 80 the height becomes 70 * 11.5 / 80 * 0.99,
    // about 9.96. A widest item of 100 would ask for 7.97 and gets the floor of 9.5.
    return VeloraText::bold (jmax (room * 11.5f / widest * 0.99f, 9.5f));
}

void VeloraWhiteBlueLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    const int extra = comboExtra (box);
    // The label ends 24 pixels short of the box's right edge, less in a low box, so the text stays
    // clear of the arrow. The width is clamped because a very narrow box would make it negative.
    label.setBounds (1, 1, jmax (box.getWidth() + extra - 24, 0), box.getHeight() - 2);
    label.setBorderSize (juce::BorderSize<int> (1, 5, 1, 1));

    // The fitted font is stored in the label, because drawLabel takes its font from the label and
    // does not ask getComboBoxFont.
    const auto f = getComboBoxFont (box);
    if (label.getFont() != f)
        label.setFont (f);
}

void VeloraWhiteBlueLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    if (label.isBeingEdited())
    {
        // While the label is edited its text editor shows the text, so the framework's drawing is
        // used, which paints the background and outline and leaves the text out.
        juce::LookAndFeel_V2::drawLabel (g, label);
        return;
    }

    auto text = label.getText();
    // A label inside a combo box shows the shortened form that the font was fitted to. Only this
    // local copy is cut; the label keeps its full text.
    if (auto* parentBox = dynamic_cast<juce::ComboBox*> (label.getParentComponent()))
        text = comboShownText (*parentBox, text);

    g.fillAll (label.findColour (juce::Label::backgroundColourId));
    const float alphaFactor = label.isEnabled() ? 1.0f : 0.5f;

    auto font = getLabelFont (label);
    const auto area = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());
    // The number of whole lines that fit the height: an area 30 high with a font of 12 takes two,
    // one of 20 takes a single line. Anything under two, a zero or negative height included,
    // counts as one line.
    int lines = (int) ((float) area.getHeight() / font.getHeight());
    if (lines < 2)
        lines = 1;

    // Only a single unwrapped line is shrunk here, since the measured width says nothing about
    // wrapped text. Several lines are left to the wrapping of drawFittedText. The width test also
    // keeps an empty area from producing a zero font height.
    if (lines == 1 && area.getWidth() > 0 && ! text.containsAnyOf ("\r\n"))
    {
        const float measured = measuredWidth (font, text);
        // A font of 12 in an area 60 wide with a text of 70 becomes 12 * 60 / 70 * 0.99, about
        // 10.2. It stops at 75% of the height or kSmallestText, whichever is larger; what still
        // overflows is left to the horizontal squeezing of drawFittedText below.
        if (measured > (float) area.getWidth())
            font.setHeight (jmax (font.getHeight() * (float) area.getWidth() / measured * 0.99f,
                                  0.75f * font.getHeight(), jmin (font.getHeight(), VeloraText::kSmallestText)));
    }

    auto withFactor = [alphaFactor] (Colour c)
    {
        // Scales the alpha a colour already has instead of setting it, so a fully transparent
        // outline stays invisible. For a disabled label 255 becomes 128.
        return c.withAlpha ((juce::uint8) jmin (255L, std::lround ((float) c.getAlpha() * alphaFactor)));
    };

    g.setFont (font);
    g.setColour (withFactor (label.findColour (juce::Label::textColourId)));
    g.drawFittedText (text, area, label.getJustificationType(), lines, label.getMinimumHorizontalScale());

    g.setColour (withFactor (label.findColour (juce::Label::outlineColourId)));
    g.drawRect (label.getLocalBounds(), 1);
}

juce::Label* VeloraWhiteBlueLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    // The base class makes the label and the code here restyles it. Ownership passes to the slider
    // that asked for it, as with the framework's own version.
    auto* l = LookAndFeel_V4::createSliderTextBox (slider);
    l->setFont (VeloraText::bold (11.5f));
    l->setColour (juce::Label::textColourId, Colour (0xffffffff));
    l->setColour (juce::Label::backgroundColourId, Colour (0xff1e222a));
    l->setColour (juce::Label::outlineColourId, Colour (0xff5a6578));
    l->setColour (juce::Label::textWhenEditingColourId, Colour (0xffffffff));
    l->setColour (juce::Label::backgroundWhenEditingColourId, Colour (0xff12151c));

    // Typed text fits the box as shown text does: the editor keeps a pixel of indent beside its outline, centres the
    // text, and shrinks its font with a long value ("11.61 kHz" in a filter's box), so nothing is cut off while typing.
    l->onEditorShow = [l]
    {
        // The editor exists just while the label is being edited, so it is fetched anew each time
        // it opens and this setup is repeated for it.
        auto* ed = l->getCurrentTextEditor();
        if (ed == nullptr)
            return;
        ed->setBorder (juce::BorderSize<int> (1));
        ed->setJustification (juce::Justification::centred);
        // Holds plain pointers to the label and its editor. That is sound because the function is
        // stored in the editor itself, and the editor belongs to the label, so it does not outlive
        // either of them.
        auto fit = [l, ed]
        {
            // Starts from the label's font on each change, not from the size last used in the
            // editor, so the text grows back when characters are deleted.
            auto font = l->getFont();
            // The usable width is the label less the indent on both sides, the one-pixel border on
            // both sides and room for the caret after the last character. The border here must
            // match the setBorder call above.
            const float room = (float) (l->getWidth() - 2 * kEditedTextIndent - 2 - kCaretRoom);
            const float wide = font.getStringWidthFloat (ed->getText());
            // A text 60 wide in a room of 50 turns a height of 11.5 into about 9.6. The floor is
            // 60% of the label's font, after which a longer text overflows. A room of zero or less
            // leaves the font alone.
            if (wide > room && room > 0.0f)
                font.setHeight (jmax (font.getHeight() * room / wide, 0.6f * font.getHeight()));
            ed->applyFontToAllText (font, true);
            // Centres the text vertically by hand through the top indent. A label 20 high with a
            // font of 11.5 has 20 - 2 - 12 = 6 pixels spare, so the indent is 3.
            const int spareHeight = l->getHeight() - 2 - (int) std::ceil (font.getHeight());
            ed->setIndents (kEditedTextIndent, jmax (0, spareHeight / 2));
        };
        // Fitted once now, because onTextChange fires for changes after the editor has opened and
        // a long value may already be in it.
        fit();
        ed->onTextChange = fit;
    };
    return l;
}

//======================================================================================================================
void VeloraWhiteBlueLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float,
                                                   float, float, juce::Slider::SliderStyle, juce::Slider& slider)
{
    // Draws one of two horizontal sliders, chosen by the "sliderRole" property: a three-stop
    // switch for "3pos" and otherwise the continuous one. The positions passed in by the framework
    // are ignored; the thumb is placed from the slider's value, because its travel is inset from
    // the ends.
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    const float fx = (float) x, fy = (float) y, fw = (float) width, fh = (float) height;
    const float cy = fy + fh / 2.0f;

    if (propertyString (slider, "sliderRole", "preamp") == "3pos")
    {
        const auto& track = skinSliderImages[slider3PosTrack];
        const auto& thumb = skinSliderImages[slider3PosThumb];

        if (track.isValid())
            drawPicture (g, track, { fx, fy, fw, fh });
        else
        {
            const juce::Rectangle<float> r (fx, cy - 5.0f, fw, 10.0f);
            g.setColour (Colour (0xff161c24));
            g.fillRoundedRectangle (r, 5.0f);
            g.setColour (Colour (0xffd4af37));
            g.drawRoundedRectangle (r, 5.0f, 1.2f);
        }

        const auto& k = Clickable3PosSlider::kPosNormX; // the click stops and the drawn thumb must agree
        // Maps the values 1, 2, 3 to t = 0, 1, 2 and interpolates between neighbouring stops of k.
        // A value of 2.5 gives t = 1.5, i = 1, j = 2 and a point halfway between the last two
        // stops. At 3 both i and j are 2, which gives the last stop and keeps the index inside the
        // array; values outside 1 to 3 are clamped.
        const float v = (float) slider.getValue();
        const float t = v < 1.0f ? 0.0f : jmin (v, 3.0f) - 1.0f;
        const int i = juce::jlimit (0, 2, (int) std::floor (t));
        const int j = std::floor (t) <= 0.0f ? 1 : 2;
        const float f = k[i] + (k[j] - k[i]) * (t - (float) i);
        // On the track picture the thumb sits at 78.2% of the height, while the drawn groove runs
        // through the middle. The choice therefore depends on the track image, even when the thumb
        // itself is drawn as a shape.
        const juce::Point<float> c (fx + fw * f, fy + fh * (track.isValid() ? 0.782f : 0.5f));

        if (thumb.isValid())
            drawPicture (g, thumb, { c.x - 24.0f, c.y - 13.0f, 48.0f, 26.0f });
        else
        {
            const juce::Rectangle<float> body (c.x - 20.0f, c.y - 12.0f, 40.0f, 24.0f);
            g.setColour (Colour (0x88000000));
            g.fillRoundedRectangle (body.translated (1.0f, 2.0f), 4.5f);
            g.setColour (Colour (0xffe5c158));
            g.fillRoundedRectangle (body, 4.5f);
            g.setColour (Colour (0xff121820));
            g.drawRoundedRectangle (body, 4.5f, 1.8f);
        }
        return;
    }

    const auto& track = skinSliderImages[sliderPreampTrack];
    const auto& thumb = skinSliderImages[sliderPreampThumb];
    const juce::Rectangle<float> trackRect (fx, cy - 5.25f, fw, 10.5f);

    if (track.isValid())
        drawPicture (g, track, trackRect);
    else
    {
        g.setColour (Colour (0xff141820));
        g.fillRoundedRectangle (trackRect, 4.5f);
        g.setColour (Colour (0xffc59b27));
        g.drawRoundedRectangle (trackRect, 4.5f, 1.3f);
    }

    // Asking the slider for the proportion takes its range and skew into account, so the thumb
    // matches the place a drag would give.
    const float p = (float) slider.valueToProportionOfLength (slider.getValue());
    // The thumb's centre travels between points 17 pixels from either end. In a slider 200 wide
    // the middle is 17 + 166 * 0.5 = 100. The lower limit of 1 keeps the travel from turning
    // negative in a very narrow slider.
    const float tx = fx + 17.0f + (float) jmax (width - 34, 1) * p;
    const juce::Rectangle<float> thumbRect (tx - 18.0f, cy - 11.0f, 36.0f, 22.0f);

    if (thumb.isValid())
        drawPicture (g, thumb, thumbRect);
    else
    {
        g.setColour (Colour (0x88000000));
        g.fillRoundedRectangle (thumbRect.translated (1.0f, 2.0f), 4.0f);
        g.setColour (Colour (0xff1a1e26));
        g.fillRoundedRectangle (thumbRect, 4.0f);
        g.setColour (Colour (0xffd4af37));
        g.drawRoundedRectangle (thumbRect, 4.0f, 1.3f);
        g.setFont (VeloraText::bold (14.5f));
        g.drawText (VeloraText::utf8 ("\xcf\x95"), thumbRect, juce::Justification::centred, false);
    }
}

void VeloraWhiteBlueLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                                   float sliderPos, float startAngle, float endAngle,
                                                   juce::Slider& slider)
{
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    // Two pixels are left free all round. R, the radius that the other parts are fractions of,
    // comes from the shorter side, so the dial stays round in a rectangular area.
    const juce::Rectangle<float> area ((float) x + 2.0f, (float) y + 2.0f, (float) jmax (width - 4, 0),
                                       (float) jmax (height - 4, 0));
    const float R = jmin (area.getWidth(), area.getHeight()) / 2.0f;
    const float cx = area.getCentreX(), cy = area.getCentreY();
    // sliderPos runs from 0 to 1, and the same mapping places the ticks and the value arc, so the
    // pointer and the scale agree.
    const float angle = startAngle + sliderPos * (endAngle - startAngle);
    const auto role = propertyString (slider, "knobRole", "main");
    float Rk = 0.0f;

    auto radialLine = [&] (float a, float r0, float r1, float thickness, Colour c)
    {
        g.setColour (c);
        g.drawLine (juce::Line<float> (onCircle (cx, cy, r0, a), onCircle (cx, cy, r1, a)), thickness);
    };

    // The role decides the scale around the knob: numerals for "algo", and an arc with ticks for
    // the rest. Both branches set Rk, the radius of the knob body that is painted after them.
    if (role == "algo")
    {
        // Shifts the eleven numerals: with an offset of 11 they read 12 to 22 instead of 1 to 11.
        // An offset above zero also changes the accent from gold to cyan.
        const int offset = (int) slider.getProperties().getWithDefault ("algoNumberOffset", 0);
        const Colour accent (offset > 0 ? 0xff22d3ee : 0xffffd700);
        g.setFont (VeloraText::bold (12.5f));

        for (int i = 0; i <= 10; ++i)
        {
            const float t = (float) i / 10.0f;
            const float a = startAngle + t * (endAngle - startAngle);
            // The steps are 0.1 apart, so a tolerance below 0.05 lets at most one numeral light
            // up. At sliderPos 0.3 it is the fourth; at 0.25 no numeral is lit.
            const bool near = std::abs (t - sliderPos) < 0.045f;

            radialLine (a, 0.87f * R, 0.96f * R, near ? 3.2f : 1.8f, near ? accent : Colour (0xaa8a99ad));

            const auto P = onCircle (cx, cy, 0.77f * R, a);
            const juce::String numeral (i + 1 + offset);
            g.setColour (Colour (0xee000000));
            // The dark copy lies one pixel right and down of the light one drawn next. The light
            // box, 22 x 16 from P less (11, 8), is centred on P.
            g.drawText (numeral, juce::Rectangle<int> ((int) (P.x - 10.0f), (int) (P.y - 7.0f), 22, 16),
                        juce::Justification::centred, true);
            g.setColour (near ? accent : Colour (0xffffffff));
            g.drawText (numeral, juce::Rectangle<int> ((int) (P.x - 11.0f), (int) (P.y - 8.0f), 22, 16),
                        juce::Justification::centred, true);
        }

        Rk = 0.66f * R;
    }
    else
    {
        // The arc's thickness grows with the dial but does not fall below 3.5 pixels: R = 40 would
        // give 2.72 and gets 3.5, R = 60 gives 4.08.
        const float P = jmax (0.068f * R, 3.5f);

        juce::Path track;
        track.addCentredArc (cx, cy, 0.8f * R, 0.8f * R, 0.0f, startAngle, endAngle, true);
        g.setColour (Colour (0xdd10141a));
        // The dark groove is 1.4 wider than the value arc, which leaves an edge of 0.7 on either
        // side of it.
        g.strokePath (track, juce::PathStrokeType (P + 1.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

        // Gold is the default, so "main", "filter", "ducking" and any unknown role keep it. The
        // gain roles replace all four colours together, which keeps the arc, its glow and the
        // ticks in one hue.
        Colour glow (0x44ffb300), c1 (0xffe5b822), c2 (0xffffe54c), tickColour (0xffffdf4f);
        if (role == "blueGain")      { glow = Colour (0x4438bdf8); c1 = Colour (0xff2563eb); c2 = Colour (0xff38bdf8); tickColour = Colour (0xff38bdf8); }
        else if (role == "tealGain") { glow = Colour (0x442dd4bf); c1 = Colour (0xff0f766e); c2 = Colour (0xff2dd4bf); tickColour = Colour (0xff2dd4bf); }
        else if (role == "redGain")  { glow = Colour (0x55ef4444); c1 = Colour (0xffdc2626); c2 = Colour (0xfff87171); tickColour = Colour (0xfff87171); }

        // Close to zero no value is drawn, because a tiny arc with rounded caps would show as a
        // dot at the start. The glow goes down first as a wider translucent stroke, with the solid
        // arc on top.
        if (sliderPos > 0.002f)
        {
            juce::Path value;
            value.addCentredArc (cx, cy, 0.8f * R, 0.8f * R, 0.0f, startAngle, angle, true);
            g.setColour (glow);
            g.strokePath (value, juce::PathStrokeType (P + 3.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
            g.setGradientFill (juce::ColourGradient (c1, cx - 0.8f * R, cy + 0.8f * R, c2, cx + 0.8f * R, cy - 0.8f * R, false));
            g.strokePath (value, juce::PathStrokeType (P, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }

        juce::Path ring;
        ring.addCentredArc (cx, cy, 0.91f * R, 0.91f * R, 0.0f, startAngle, endAngle, true);
        g.setColour (Colour (0x26ffffff));
        g.strokePath (ring, juce::PathStrokeType (0.8f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

        // Fifteen ticks, with longer ones at the start, middle and end of the range. A tick is lit
        // up to the current position; the 0.005 makes sure that the tick exactly at the value
        // lights despite float rounding.
        for (int i = 0; i <= 14; ++i)
        {
            const float t = (float) i / 14.0f;
            const float a = startAngle + t * (endAngle - startAngle);
            const bool major = (i == 0 || i == 7 || i == 14);
            radialLine (a, 0.88f * R, major ? 0.96f * R : 0.935f * R, major ? 2.2f : 1.4f,
                        t <= sliderPos + 0.005f ? tickColour : Colour (0x668a99ad));
        }

        Rk = 0.68f * R;
    }

    const juce::Image* picture = nullptr;
    // Returns null for a slot without a valid picture, which lets the choices below fall through
    // to the next candidate.
    auto pick = [this] (int slot) -> const juce::Image* { return skinKnobImages[slot].isValid() ? &skinKnobImages[slot] : nullptr; };

    // A missing picture falls back to a more general one: "ducking" tries its own, then the
    // filter's, then the main one. When none is loaded picture stays null and the knob is drawn
    // from shapes further down.
    if (role == "algo")          picture = pick (knobAlgo) ? pick (knobAlgo) : pick (knobMain);
    else if (role == "ducking")  picture = pick (knobDucking) ? pick (knobDucking) : (pick (knobFilter) ? pick (knobFilter) : pick (knobMain));
    else if (role == "filter")   picture = pick (knobFilter) ? pick (knobFilter) : pick (knobMain);
    else                         picture = pick (knobMain);

    if (picture != nullptr)
    {
        const auto& img = *picture;
        g.setOpacity (1.0f);

        // A picture more than twice as high as wide is taken as a vertical strip of square frames,
        // one per knob position. Any other picture is a single image that is rotated.
        if (img.getHeight() > 2 * img.getWidth())
        {
            const int frames = img.getHeight() / img.getWidth();
            // Picks the nearest frame. A strip of 100 x 6400 has 64 frames, and sliderPos 0.5
            // gives round (31.5) = 32, read from y = 3200. The clamp keeps a position outside 0 to
            // 1 from reading beyond the strip.
            const int frame = juce::jlimit (0, frames - 1, (int) std::lround ((float) (frames - 1) * sliderPos));
            g.drawImage (img, (int) std::lround (cx - Rk), (int) std::lround (cy - Rk), (int) std::lround (2.0f * Rk),
                         (int) std::lround (2.0f * Rk), 0, frame * img.getWidth(), img.getWidth(), img.getWidth());
        }
        else
        {
            // For most roles the picture is upright at angle 0 and turns with the pointer angle.
            // The "algo" picture is unrotated at position 0.045 and covers 93.5% of the range, so
            // these two factors decide how well its pointer meets the numerals.
            const float rot = role == "algo" ? (sliderPos - 0.045f) * (endAngle - startAngle) * 0.935f : angle;
            // The order matters: the image centre is moved to the origin first, so that scaling
            // and turning happen about it, and the result is moved to the dial's centre last. The
            // scale fits the whole image into a square of 2 * Rk.
            const auto t = juce::AffineTransform::translation (-(float) img.getWidth() / 2.0f, -(float) img.getHeight() / 2.0f)
                               .scaled (2.0f * Rk / (float) img.getWidth(), 2.0f * Rk / (float) img.getHeight())
                               .rotated (rot)
                               .translated (cx, cy);
            g.drawImageTransformed (img, t);
        }
        return;
    }

    // Without a picture the knob is built back to front: an offset shadow, a gold body lit from
    // the upper left, a dark rim and a pointer in the rim's colour.
    g.setColour (Colour (0x44000000));
    g.fillEllipse (cx - Rk + 2.0f, cy - Rk + 3.5f, 2.0f * Rk, 2.0f * Rk);
    g.setGradientFill (juce::ColourGradient (Colour (0xffe5c158), cx - 0.4f * Rk, cy - 0.4f * Rk,
                                             Colour (0xff7a5c14), cx + 0.6f * Rk, cy + 0.6f * Rk, false));
    g.fillEllipse (cx - Rk, cy - Rk, 2.0f * Rk, 2.0f * Rk);
    g.setColour (Colour (0xff121820));
    g.drawEllipse (cx - Rk, cy - Rk, 2.0f * Rk, 2.0f * Rk, 2.0f);

    juce::Path pointer;
    // The pointer is defined around the origin and pointing up, then turned and moved into place.
    // For Rk = 30 it reaches from 27 to 10.8 pixels from the centre.
    pointer.addRoundedRectangle (-2.2f, 3.0f - Rk, 4.4f, 0.54f * Rk, 1.5f);
    g.fillPath (pointer, juce::AffineTransform::rotation (angle).translated (cx, cy));
}

//======================================================================================================================
juce::AttributedString VeloraWhiteBlueLookAndFeel::makeTipText (const juce::String& text, float fontHeight)
{
    // Each arrow character becomes a single "M" in a marker colour, by which drawTooltip later
    // finds the places for its triangles. One character stands for one character, so positions in
    // the layout stay valid in the original text; layoutTip relies on that.
    juce::AttributedString s;
    s.setJustification (juce::Justification::topLeft);
    s.setWordWrap (juce::AttributedString::byWord);
    s.setLineSpacing (0.0f);

    const auto font = VeloraText::bold (fontHeight);
    juce::String piece;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (c == 0x25c4 || c == 0x25ba)
        {
            // The text collected so far goes in before the marker, which keeps the order and gives
            // the marker a colour run of its own.
            if (piece.isNotEmpty())
                s.append (piece, font, Colour (0xfff8fafc));
            piece.clear();
            s.append ("M", font, Colour (c == 0x25c4 ? kLeftArrowMarker : kRightArrowMarker));
        }
        else
        {
            piece += juce::String::charToString (c);
        }
    }

    // The loop flushes text when it meets an arrow, so what follows the last arrow, or the whole
    // text when there is none, is added here.
    if (piece.isNotEmpty())
        s.append (piece, font, Colour (0xfff8fafc));

    return s;
}

namespace
{
// The tooltip text with each arrow replaced by the "M" that reserves its room.
juce::String withArrowRoom (const juce::String& text)
{
    // Swaps one character for one, so line ranges taken from the layout can be applied to the
    // result as well.
    return text.replace (juce::String::charToString (0x25c4), "M").replace (juce::String::charToString (0x25ba), "M");
}
} // namespace

float VeloraWhiteBlueLookAndFeel::layoutTip (juce::TextLayout& layout, const juce::String& text, float fontHeight,
                                             float maxWidth)
{
    // Breaks each paragraph into lines of about equal width, lays the result out into layout and
    // returns the widest line. Units are glued to their numbers before anything is wrapped,
    // otherwise the balancing could part them.
    const auto t = glueNumbersToUnits (text);
    auto paragraphs = juce::StringArray::fromTokens (t, "\n", "");

    for (auto& para : paragraphs)
    {
        if (para.isEmpty())
            continue;

        const auto attributed = makeTipText (para, fontHeight);
        juce::TextLayout probe;
        // The layout at full width gives n, the number of lines the paragraph needs. Balancing may
        // not exceed it, and a paragraph of one line is left as it is.
        probe.createLayout (attributed, maxWidth);
        const int n = probe.getNumLines();

        if (n < 2)
            continue;

        // Bisects for the narrowest width that still gives at most n lines. hi is a width known to
        // work and lo moves up to widths that need more lines. Ten halvings of 0.7 * maxWidth
        // leave about a third of a pixel when maxWidth is 470.
        float lo = 0.3f * maxWidth, hi = maxWidth, w = 0.65f * maxWidth;

        for (int step = 0; step < 10; ++step)
        {
            juce::TextLayout l;
            l.createLayout (attributed, w);
            if (l.getNumLines() > n)
                lo = w;
            else
                hi = w;
            w = 0.5f * (lo + hi);
        }

        juce::TextLayout balanced;
        // Uses hi and not the last w, because w is a new midpoint that has not been tried and
        // might need one line more.
        balanced.createLayout (attributed, hi);

        juce::StringArray lines;
        for (int i = 0; i < balanced.getNumLines(); ++i)
        {
            // The range refers to the text of the attributed string, which matches para character
            // by character, arrows included. The lines can therefore be cut straight from para.
            const auto range = balanced.getLine (i).stringRange;
            auto line = para.substring (range.getStart(), range.getEnd());
            // The space at which a line was wrapped is dropped, since a fixed line break takes its
            // place. The last line is kept unchanged.
            lines.add (i + 1 < balanced.getNumLines() ? line.trimEnd() : line);
        }

        para = lines.joinIntoString ("\n");
    }

    const auto joined = paragraphs.joinIntoString ("\n");
    // The breaks are now part of the text, and the extra pixel keeps rounding from wrapping a line
    // a second time.
    layout.createLayout (makeTipText (joined, fontHeight), maxWidth + 1.0f);

    float widest = layout.getWidth();
    // Ink can reach past the width the layout reports, so each line is measured as well and the
    // larger value wins. Arrows are measured as the "M" that the layout holds in their place.
    const auto measurable = withArrowRoom (joined);
    const auto font = VeloraText::bold (fontHeight);

    for (int i = 0; i < layout.getNumLines(); ++i)
    {
        const auto range = layout.getLine (i).stringRange;
        widest = jmax (widest, VeloraText::inkWidth (font, measurable.substring (range.getStart(), range.getEnd()).trimEnd()));
    }

    return widest;
}

juce::Rectangle<int> VeloraWhiteBlueLookAndFeel::getTooltipBounds (const juce::String& text, juce::Point<int> mousePos,
                                                                  juce::Rectangle<int> parentArea)
{
    // The text is at most 470 wide and leaves 32 pixels of the parent free: 300 gives 268. Below
    // 112 a fixed 80 is used, which is also the result at 112, so there is no jump.
    const float maxWidth = parentArea.getWidth() >= 112 ? (float) jmin (470, parentArea.getWidth() - 32) : 80.0f;

    float fontHeight = 16.0f;
    float textWidth = layoutTip (tipLayout, text, fontHeight, maxWidth);

    // Steps the font from 16 down to 11 until the text with its 16 pixels of padding fits the
    // parent height less 8. Each try rebuilds tipLayout, so it holds the last size tried; at 11
    // the layout is accepted even if it is still too high.
    while (tipLayout.getHeight() + 16.0f > (float) (parentArea.getHeight() - 8) && fontHeight > 11.0f)
    {
        fontHeight -= 1.0f;
        textWidth = layoutTip (tipLayout, text, fontHeight, maxWidth);
    }

    // Marks which text tipLayout belongs to. drawTooltip compares against it and so reuses the
    // font size chosen here.
    tipText = text;

    const int w = (int) std::ceil (textWidth);
    const int h = (int) std::ceil (tipLayout.getHeight());
    // The 24 and 16 are margins of 12 at the sides and 8 at top and bottom, the same offset at
    // which drawTooltip places the layout.
    const int boxW = jmin (w + 24, parentArea.getWidth());
    const int boxH = jmin (h + 16, parentArea.getHeight());

    const bool leftHalf = (double) mousePos.x <= parentArea.getX() + parentArea.getWidth() / 2.0;
    const bool topHalf = (double) mousePos.y <= parentArea.getY() + parentArea.getHeight() / 2.0;

    // The tip opens towards the larger free side. In the left half it starts 18 pixels right of
    // the pointer; in the right half, with w = 200 and the pointer at 600, it starts at 364, is
    // 224 wide and ends 12 pixels before the pointer.
    int x = leftHalf ? mousePos.x + 18 : mousePos.x - w - 36;
    int y = topHalf ? mousePos.y + 18 : mousePos.y - h - 24;

    // Pushes the box back inside the parent. The inner limit of 0 keeps the upper bound from
    // falling below the lower one, which jlimit requires.
    x = juce::jlimit (parentArea.getX(), parentArea.getX() + jmax (parentArea.getWidth() - boxW, 0), x);
    y = juce::jlimit (parentArea.getY(), parentArea.getY() + jmax (parentArea.getHeight() - boxH, 0), y);

    return { x, y, boxW, boxH };
}

void VeloraWhiteBlueLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    // Normally the layout from getTooltipBounds is still current. If another text was laid out
    // last, it is made anew at the full 16 for the width given, less the side margins.
    if (text != tipText)
    {
        layoutTip (tipLayout, text, 16.0f, (float) jmax (width - 24, 40));
        tipText = text;
    }

    g.setColour (Colour (0xf60a0e17));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 6.0f);
    g.setColour (Colour (0xffffd700));
    g.drawRoundedRectangle (1.0f, 1.0f, (float) jmax (width - 2, 0), (float) jmax (height - 2, 0), 6.0f, 1.8f);

    tipLayout.draw (g, { 12.0f, 8.0f, tipLayout.getWidth(), tipLayout.getHeight() });

    g.setColour (Colour (0xffffd700));

    // Finds the placeholder runs by their colour and paints a gold triangle over each of their
    // glyphs. Ordinary text must not use either marker colour, or it would be covered with
    // triangles.
    for (int li = 0; li < tipLayout.getNumLines(); ++li)
    {
        const auto& line = tipLayout.getLine (li);

        for (auto* run : line.runs)
        {
            const auto argb = run->colour.getARGB();
            if (argb != kLeftArrowMarker && argb != kRightArrowMarker)
                continue;

            const float f = run->font.getHeight();

            for (auto& glyph : run->glyphs)
            {
                // The glyph's anchor is on the baseline and relative to its line, so the 12 and 8
                // of the text offset are added here too. At a font height of 16 the triangle's
                // centre lies about 5 pixels above the baseline and the shape is about 8.6 wide
                // and 9 high.
                const float cx = 12.0f + line.lineOrigin.x + glyph.anchor.x + glyph.width / 2.0f;
                const float cy = 8.0f + line.lineOrigin.y + glyph.anchor.y - 0.31f * f;
                juce::Path tri;

                if (argb == kLeftArrowMarker)
                    tri.addTriangle (cx - 0.27f * f, cy, cx + 0.27f * f, cy - 0.28f * f, cx + 0.27f * f, cy + 0.28f * f);
                else
                    tri.addTriangle (cx + 0.27f * f, cy, cx - 0.27f * f, cy - 0.28f * f, cx - 0.27f * f, cy + 0.28f * f);

                g.fillPath (tri);
            }
        }
    }
}

//======================================================================================================================
void showMenuInEditorLook (juce::PopupMenu menu, juce::Component* target, std::function<void (int)> onResult)
{
    // A menu opens in a window of its own and would not take on the look of the component it
    // belongs to, so that look is set by hand. Without a target the framework's defaults for look
    // and position apply.
    auto options = juce::PopupMenu::Options();
    if (target != nullptr)
    {
        menu.setLookAndFeel (&target->getLookAndFeel());
        options = options.withTargetComponent (target);
    }
    // Returns at once, and onResult runs later with the chosen id, or 0 when the menu is
    // dismissed. Whatever the callback captures has to be usable until then.
    menu.showMenuAsync (options, std::move (onResult));
}

//======================================================================================================================
// An alert as a panel of the window: the dark panel with its gold edge, the icon in the accent colours, and a
// sparkles sign (which no font of a stock system has) drawn as gold stars where the title starts with it.
void VeloraWhiteBlueLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert,
                                               const juce::Rectangle<int>& textArea, juce::TextLayout& textLayout)
{
    // The text area passed in is not used; the text is placed by textBounds below, which starts
    // right of the icon and ends above the buttons.
    juce::ignoreUnused (textArea);
    const auto bounds = alert.getLocalBounds().toFloat();
    g.setGradientFill (juce::ColourGradient (alert.findColour (juce::AlertWindow::backgroundColourId).brighter (0.05f),
                                             0.0f, 0.0f,
                                             alert.findColour (juce::AlertWindow::backgroundColourId).darker (0.3f),
                                             0.0f, bounds.getBottom(), false));
    g.fillRoundedRectangle (bounds, 6.0f);
    g.setColour (alert.findColour (juce::AlertWindow::outlineColourId));
    g.drawRoundedRectangle (bounds.reduced (0.75f), 6.0f, 1.5f);

    int iconSpaceUsed = 0;
    if (alert.getAlertType() != juce::MessageBoxIconType::NoIcon)
    {
        // The icon is 56 pixels at most and shrinks in a low alert. Starting at x = 16 it ends at
        // 72 or earlier, so the 80 pixels reserved below leave a gap of at least 8 before the
        // text.
        const int iconSize = jmin (56, alert.getHeight() - 20);
        const juce::Rectangle<float> icon (16.0f, 24.0f, (float) iconSize, (float) iconSize);
        const bool warning = alert.getAlertType() == juce::MessageBoxIconType::WarningIcon;
        const Colour accent (warning ? 0xfff87171 : 0xffffd700);
        if (warning)
        {
            juce::Path triangle;
            triangle.addTriangle (icon.getCentreX(), icon.getY(), icon.getRight(), icon.getBottom(), icon.getX(),
                                  icon.getBottom());
            g.setColour (accent.withAlpha (0.18f));
            g.fillPath (triangle.createPathWithRoundedCorners (5.0f));
            g.setColour (accent);
            g.strokePath (triangle.createPathWithRoundedCorners (5.0f), juce::PathStrokeType (1.5f));
        }
        else
        {
            g.setColour (accent.withAlpha (0.18f));
            g.fillEllipse (icon);
            g.setColour (accent);
            g.drawEllipse (icon.reduced (0.75f), 1.5f);
        }
        g.setFont (VeloraText::bold (0.62f * (float) iconSize));
        // The exclamation mark is moved down by 12% of the icon size, because the wide part of the
        // triangle lies below the middle of its box. Types other than warning and info show a
        // question mark.
        g.drawText (warning ? "!" : (alert.getAlertType() == juce::MessageBoxIconType::InfoIcon ? "i" : "?"),
                    icon.translated (0.0f, warning ? 0.12f * (float) iconSize : 0.0f), juce::Justification::centred,
                    false);
        iconSpaceUsed = 80;
    }

    const juce::Rectangle<float> textBounds ((float) iconSpaceUsed, 30.0f, bounds.getWidth() - (float) iconSpaceUsed,
                                             bounds.getHeight() - (float) getAlertWindowButtonHeight() - 20.0f);

    // The sparkles sign leading the title: its glyph (a box in the fonts at hand) is left out and stars are drawn in
    // its room.
    juce::TextLayout shown (textLayout);
    juce::Rectangle<float> sparkle;
    if (alert.getName().startsWithChar (0x2728) && shown.getNumLines() > 0)
    {
        auto& line = shown.getLine (0);
        // The layout must begin with the title's first character and have a glyph for it;
        // otherwise nothing is removed, sparkle stays empty and no stars are drawn.
        if (! line.runs.isEmpty() && line.runs.getFirst()->stringRange.getStart() == 0
            && ! line.runs.getFirst()->glyphs.isEmpty())
        {
            auto& run = *line.runs.getFirst();
            // A copy and not a reference, because the glyph is removed below while its width and
            // anchor are still needed.
            const auto glyph = run.glyphs.getReference (0);
            const float h = run.font.getAscent();
            const float side = 0.95f * h;
            const auto start = textBounds.getPosition() + line.lineOrigin + glyph.anchor;
            // The square's centre is 0.45 of the ascent above the baseline. With an ascent of 20
            // the side is 19 and the square runs from 18.5 above the baseline to 0.5 below it.
            sparkle = { start.x, start.y - 0.45f * h - 0.5f * side, side, side };
            // This changes the local copy of the layout. Removing the glyph from textLayout itself
            // would take away one more character at every repaint.
            run.glyphs.remove (0);
            // The stars are wider than the box glyph they replace: the rest of the title moves over.
            const float extra = juce::jmax (0.0f, side + 0.1f * h - glyph.width);
            // Moves all runs of the first line, as the title may be split into several. With an
            // ascent of 20 and a removed glyph 12 wide the shift is 19 + 2 - 12 = 9 pixels;
            // further lines stay in place.
            for (auto* r : line.runs)
                for (auto& gl : r->glyphs)
                    gl.anchor.x += extra;
        }
    }

    g.setColour (alert.findColour (juce::AlertWindow::textColourId));
    shown.draw (g, textBounds);
    if (! sparkle.isEmpty())
        drawSparkles (g, sparkle, Colour (0xffffd700));
}

void VeloraWhiteBlueLookAndFeel::drawSparkles (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour)
{
    // Three four-pointed stars: a large one low left, two small ones up right and low right.
    auto star = [] (juce::Point<float> c, float r)
    {
        // Four curves join the tips at distance r, each pulled towards the centre by a control
        // point about a tenth of r away on either axis. That makes the sides hollow and the arms
        // thin.
        juce::Path p;
        const float w = 0.28f * r;
        p.startNewSubPath (c.x, c.y - r);
        p.quadraticTo (c.x + w * 0.35f, c.y - w * 0.35f, c.x + r, c.y);
        p.quadraticTo (c.x + w * 0.35f, c.y + w * 0.35f, c.x, c.y + r);
        p.quadraticTo (c.x - w * 0.35f, c.y + w * 0.35f, c.x - r, c.y);
        p.quadraticTo (c.x - w * 0.35f, c.y - w * 0.35f, c.x, c.y - r);
        p.closeSubPath();
        return p;
    };
    // The stars are laid out in a square at the top left of the area, in fractions of its side, so
    // they scale with the title font. The centres and radii are chosen so that the tips stay
    // inside: the upper small star reaches 0.80 + 0.20 = 1.0 on the right.
    const float s = jmin (area.getWidth(), area.getHeight());
    const auto o = area.getPosition();
    g.setColour (colour);
    g.fillPath (star (o + juce::Point<float> (0.40f * s, 0.58f * s), 0.40f * s));
    g.fillPath (star (o + juce::Point<float> (0.80f * s, 0.22f * s), 0.20f * s));
    g.fillPath (star (o + juce::Point<float> (0.84f * s, 0.80f * s), 0.14f * s));
}

//======================================================================================================================
// The file dialogs' browser.
namespace
{
std::unique_ptr<juce::Drawable> makeIcon (const juce::Path& shape, juce::Colour fill, juce::Colour edge)
{
    auto icon = std::make_unique<juce::DrawablePath>();
    icon->setPath (shape);
    icon->setFill (fill);
    icon->setStrokeFill (edge);
    icon->setStrokeType (juce::PathStrokeType (1.2f));
    return icon;
}
} // namespace

// Returns one of four icons, made on first use and kept in fileIcons. The look-and-feel stays the
// owner, so callers must not delete the pointer or hold on to it longer than this object lives.
const juce::Drawable* VeloraWhiteBlueLookAndFeel::fileIcon (bool folder, bool onSelection)
{
    // Slots 0 and 1 are the file, plain and on a selected row; 2 and 3 are the folder. The
    // reference matters, because the assignment further down fills the slot through it.
    auto& icon = fileIcons[(folder ? 2 : 0) + (onSelection ? 1 : 0)];
    if (icon != nullptr)
        return icon.get();

    juce::Path shape;
    if (folder)
    {
        // A folder with its tab.
        shape.startNewSubPath (2.0f, 5.0f);
        shape.lineTo (9.0f, 5.0f);
        shape.lineTo (11.0f, 7.5f);
        shape.lineTo (22.0f, 7.5f);
        shape.lineTo (22.0f, 19.0f);
        shape.lineTo (2.0f, 19.0f);
        shape.closeSubPath();
    }
    else
    {
        // A page with a folded corner.
        shape.startNewSubPath (5.0f, 2.0f);
        shape.lineTo (15.0f, 2.0f);
        shape.lineTo (20.0f, 7.0f);
        shape.lineTo (20.0f, 22.0f);
        shape.lineTo (5.0f, 22.0f);
        shape.closeSubPath();
        // The fold is a second, open line in the same path, so it is outlined together with the
        // page.
        shape.startNewSubPath (15.0f, 2.0f);
        shape.lineTo (15.0f, 7.0f);
        shape.lineTo (20.0f, 7.0f);
    }
    // Folders in the window's gold, files in the FX slot's blue; dark on the gold of a selected row.
    if (onSelection)
        icon = makeIcon (shape, Colour (0x330a1018), Colour (0xff0a1018));
    else
        icon = folder ? makeIcon (shape, Colour (0x99d4af37), Colour (0xffffd700))
                      : makeIcon (shape, Colour (0x3338bdf8), Colour (0xff38bdf8));
    return icon.get();
}

// The plain variant, as the caller does not say whether the row is selected. drawFileBrowserRow
// asks fileIcon itself when it needs the dark one.
const juce::Drawable* VeloraWhiteBlueLookAndFeel::getDefaultFolderImage()
{
    return fileIcon (true, false);
}

const juce::Drawable* VeloraWhiteBlueLookAndFeel::getDefaultDocumentFileImage()
{
    return fileIcon (false, false);
}

juce::Button* VeloraWhiteBlueLookAndFeel::createFileBrowserGoUpButton()
{
    // Up one folder: a gold arrow on the window's button.
    auto* button = new juce::DrawableButton ("up", juce::DrawableButton::ImageOnButtonBackground);
    juce::Path arrow;
    // The arrow points from the bottom of a 100 x 100 square to its top. The numbers fix the
    // proportions only, since the button scales the image to its own size.
    arrow.addArrow ({ 50.0f, 100.0f, 50.0f, 0.0f }, 40.0f, 100.0f, 50.0f);
    juce::DrawablePath image;
    image.setFill (Colour (0xffffd700));
    image.setPath (arrow);
    // The button keeps its own copy of the drawable, so the local image may go out of scope. The
    // button itself is handed to the file browser, which owns it from then on.
    button->setImages (&image);
    button->setTooltip ("Up one folder");
    return button;
}

// As the framework lays the browser out, with the file-name box moved right far enough that its "file:" label lines up
// with the folder box above instead of reaching into the margin.
void VeloraWhiteBlueLookAndFeel::layoutFileBrowserComponent (juce::FileBrowserComponent& browser,
                                                             juce::DirectoryContentsDisplayComponent* list,
                                                             juce::FilePreviewComponent* preview,
                                                             juce::ComboBox* currentPathBox,
                                                             juce::TextEditor* filenameBox, juce::Button* goUpButton)
{
    // The base layout has to run first, since the adjustment below reads and changes the bounds it
    // sets.
    LookAndFeel_V4::layoutFileBrowserComponent (browser, list, preview, currentPathBox, filenameBox, goUpButton);
    filenameBox->applyFontToAllText (VeloraText::withFallback (filenameBox->getFont()));
    const int labelWidth = 36;
    // Leaves 36 pixels for the label, measured from the left edge of the folder box: with that box
    // at x = 8 the name box starts at 44. withLeft keeps the right edge, so the box gets narrower
    // instead of moving.
    const int left = currentPathBox->getX() + labelWidth;
    filenameBox->setBounds (filenameBox->getBounds().withLeft (left));
}

void VeloraWhiteBlueLookAndFeel::drawFileBrowserRow (juce::Graphics& g, int width, int height, const juce::File&,
                                                     const juce::String& filename, juce::Image* icon,
                                                     const juce::String& fileSizeDescription,
                                                     const juce::String& fileTimeDescription, bool isDirectory,
                                                     bool isItemSelected, int,
                                                     juce::DirectoryContentsDisplayComponent& list)
{
    // The list type is not a Component by itself, so the cast looks for the component side of the
    // object. Colours set on the list then win, and the look-and-feel's own serve when the cast
    // fails.
    auto* listComponent = dynamic_cast<juce::Component*> (&list);
    auto colourOf = [this, listComponent] (int id)
    {
        return listComponent != nullptr ? listComponent->findColour (id) : findColour (id);
    };

    if (isItemSelected)
    {
        g.setColour (colourOf (juce::DirectoryContentsDisplayComponent::highlightColourId));
        g.fillRoundedRectangle (1.0f, 1.0f, (float) jmax (width - 2, 0), (float) jmax (height - 2, 0), 3.0f);
    }

    constexpr int x = 32;
    const juce::Rectangle<float> iconArea (6.0f, 3.0f, (float) x - 10.0f, (float) height - 6.0f);
    // An icon supplied with the row is used when it is valid and is only ever made smaller.
    // Otherwise the window's own icon is drawn, in the dark variant on a selected row so that it
    // stands out from the gold.
    if (icon != nullptr && icon->isValid())
        g.drawImageWithin (*icon, (int) iconArea.getX(), (int) iconArea.getY(), (int) iconArea.getWidth(),
                           (int) iconArea.getHeight(), juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize);
    else
        fileIcon (isDirectory, isItemSelected)->drawWithin (g, iconArea, juce::RectanglePlacement::centred, 1.0f);

    const auto textColour = colourOf (isItemSelected ? juce::DirectoryContentsDisplayComponent::highlightedTextColourId
                                                     : juce::DirectoryContentsDisplayComponent::textColourId);
    // Size and date appear for files in rows wider than 450 pixels. Folders and narrow lists give
    // the whole row to the name.
    const bool columns = width > 450 && ! isDirectory;
    // In a row 600 wide the size starts at 372 and the date at 444. The name then has 340 pixels,
    // the size 64 and the date 148; without the columns the name gets 560.
    const int sizeX = juce::roundToInt ((float) width * 0.62f), dateX = juce::roundToInt ((float) width * 0.74f);

    g.setColour (textColour);
    g.setFont (VeloraText::bold (jmin (12.5f, (float) height * 0.6f)));
    g.drawFittedText (filename, x, 0, (columns ? sizeX : width - 8) - x, height, juce::Justification::centredLeft, 1, 0.85f);

    if (columns)
    {
        g.setFont (VeloraText::plain (jmin (11.0f, (float) height * 0.5f)));
        // On a selected row the quiet grey would be hard to read against the gold highlight, so
        // the columns take the dark text colour of the name.
        g.setColour (isItemSelected ? textColour : Colour (VeloraText::kQuietText));
        g.drawFittedText (fileSizeDescription, sizeX, 0, dateX - sizeX - 8, height, juce::Justification::centredRight, 1);
        g.drawFittedText (fileTimeDescription, dateX, 0, width - 8 - dateX, height, juce::Justification::centredRight, 1);
    }
}
