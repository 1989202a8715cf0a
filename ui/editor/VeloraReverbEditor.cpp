// The editor's construction, layout, parameter attachments, text conversions, GUI scale and teardown.
#include "ui/editor/VeloraReverbEditor.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "core/AlgorithmTables.h"
#include "core/FxTables.h"
#include "dsp/fx/FxKnobLaws.h"
#include "presets/PresetLibrary.h"
#include "ui/editor/EasterEggs.h"
#include "ui/controls/FxSharedTables.h"
#include "ui/controls/FxTexts.h"

namespace
{
using Editor = VeloraReverbAudioProcessorEditor;

// These three opaque colours go into the text boxes of setupKnob and of the preamp drive slider,
// which is set up by hand. A change here keeps both kinds of value box alike.
const juce::Colour kTextBoxText { 0xffffffff };
const juce::Colour kTextBoxBackground { 0xff1e222a };
const juce::Colour kTextBoxOutline { 0xff5a6578 };

// The ring tables share one order: pitch, key, glide, bloom. buildFxView takes the prefix and the
// tip with i % 4 and the parameter with i, so box 5 gets kRingIds[5] (FX 2's key) with the prefix
// "Key: ". An option that moves in one table has to move in the others.
const char* const kRingPrefix[4] = { "", "Key: ", "Glide: ", "Bloom: " };

const char* const kRingTips[4] = {
    "Pitch Mode (Ring Mod and Overtone filter)\n"
    "Follow Notes - sits on the note you play, steady through vibrato (default)\n"
    "Major Key / Minor Key - the same, but only on notes of the chosen key\n"
    "Follow Exact - follows every bend, slide and vibrato\n"
    "Fixed Note - stays on the key note, for chords, pads and drums\n"
    "When the input is a chord or a noise, it holds the last clear note.",
    "Key\nUsed by Major Key, Minor Key and Fixed Note",
    "Glide\nHow long the pitch takes to move to a new note (Off = straight there)",
    "Bloom (Filter, Ring Mod, Flanger, Chorus and Phaser)\n"
    "Holds the effect back while you play and brings it in as you stop,\n"
    "so attacks stay clean and the tail blooms into the effect",
};

// FX 1's four ids come first, then FX 2's in the same order. ringCombos and ringAttachments use
// the same index, slot * 4 + option, so this order also decides which box drives which parameter.
const char* const kRingIds[8] = { ParamId::fxRingPitch,  ParamId::fxRingKey,  ParamId::fxRingGlide,
                                  ParamId::fxRingBloom,  ParamId::fx2RingPitch, ParamId::fx2RingKey,
                                  ParamId::fx2RingGlide, ParamId::fx2RingBloom };

// Shared by the sync buttons of both slots, in the strip and in the FX view, through
// setUpLfoSyncButton.
const char* const kSyncTip = "BPM LFO: ON locks this FX's LFO to your song's tempo (pick the note value on the right).\n"
                             "PHI lets it run free on the golden-ratio wave.";
const char* const kDivisionTip = "The note value of the LFO when BPM LFO is ON";

// The slot counts from 0 while the text counts from 1: slot 1 gives "FX 2 Level: ...". The strip
// knob and the FX view knob of a slot take their tip from here, so they read the same.
juce::String levelTip (int slot)
{
    const juce::String fx = "FX " + juce::String (slot + 1);
    return fx + " Level: how much of " + fx + " you hear (dimmed while " + fx + " is off)";
}

// The strip's division names: the full names without their descriptive words.
juce::String shortDivisionName (const juce::String& full)
{
    // Each pattern begins with its blank, so cutting the word leaves no blank behind: "1/4 Note"
    // becomes "1/4". The short name is for display; the boxes work by item position, so the
    // shortening cannot change which division is chosen.
    auto s = full;
    for (auto* word : { " Triplet", " Dotted", " Note", " (Default)", " (Phi)", " (Fib)" })
        s = s.replace (word, "");
    return s;
}

// Far beyond any value a control takes, in any unit it can be typed in, and still finite as a float: a number typed
// beyond it reads as it, so every law maps it to the same end of its range as the number typed.
constexpr double kBeyondEveryRange = 1.0e15;

// The first number of a text a user typed ("12.5 kHz", "12,5 kHz", "-3 dB", "1e9", "2.5e-3 s"): an optional sign,
// digits with a decimal point or a decimal comma, an optional exponent. With `anywhere` false only a number at the
// start (after white space) counts. NaN when there is none; a number beyond +-kBeyondEveryRange reads as that end.
double readTypedNumber (const juce::String& text, bool anywhere)
{
    // The text is scanned as UTF-8 bytes. The tests below compare with plain ASCII characters, and
    // the bytes of a longer character never equal one of those, so a foreign letter counts as
    // something that is not part of a number.
    const auto s = text.toStdString();
    const size_t n = s.size();
    // Both tests check the index against the length first, so the code below may ask about i + 1
    // or a position past the end and simply gets false.
    auto isDigit = [&s, n] (size_t i) { return i < n && s[i] >= '0' && s[i] <= '9'; };
    auto isMark = [&s, n] (size_t i) { return i < n && (s[i] == '.' || s[i] == ','); };

    size_t first = 0;
    while (! anywhere && first < n && (s[first] == ' ' || s[first] == '\t'))
        ++first;

    // Tries each position as the start of a number. With `anywhere` true a text such as "lp 800
    // Hz" moves on until the 8; with it false the first position tried must already begin a
    // number.
    for (size_t start = first; start < n; ++start)
    {
        size_t i = start;
        const bool negative = s[i] == '-';
        if (s[i] == '-' || s[i] == '+')
            ++i;
        // After the optional sign there must be a digit, or a mark followed by a digit. So "5",
        // ".5" and "-,5" begin a number, while a lone "-" or a full stop ending a word does not.
        if (! (isDigit (i) || (isMark (i) && isDigit (i + 1))))
        {
            // Leaving the loop goes to the NaN at the end, the sign for "no number" that the
            // callers test with std::isnan.
            if (! anywhere)
                break;
            continue;
        }

        // The number is rebuilt in one fixed spelling before it is converted, so that
        // std::from_chars, which knows nothing of a decimal comma and ignores the locale, can read
        // it. "12,5 kHz" is collected as "12.5" here and becomes "12.5e0" below.
        std::string number;
        while (isDigit (i))
            number += s[i++];
        // A mark counts only with a digit after it, so "5." reads as 5. The first mark is the
        // decimal mark whichever it is: "1,500" reads as 1.5, and a second mark ends the number.
        if (isMark (i) && isDigit (i + 1))
        {
            number += '.';
            for (++i; isDigit (i); ++i)
                number += s[i];
        }
        long exponent = 0;
        if (i < n && (s[i] == 'e' || s[i] == 'E'))   // without digits after it, an "e" begins a word
        {
            size_t j = i + 1;
            // The sign is remembered but has an effect only if digits follow, because the exponent
            // otherwise stays 0 and its negative is 0 too.
            const bool negativeExponent = j < n && s[j] == '-';
            if (j < n && (s[j] == '-' || s[j] == '+'))
                ++j;
            // The cap of 100000 is far outside the exponents a double can hold, so an absurdly
            // long exponent still ends in the out-of-range case below instead of wrapping round to
            // a plausible one.
            for (; isDigit (j); ++j)
                exponent = std::min (exponent * 10 + (s[j] - '0'), 100000L);   // saturates, never overflows
            exponent = negativeExponent ? -exponent : exponent;
        }
        // An exponent is appended even when none was typed, so there is one form to convert:
        // "2.5e-3 s" gives "2.5e-3" and "12" gives "12e0".
        number += "e" + std::to_string (exponent);

        double value = 0.0;
        const auto result = std::from_chars (number.data(), number.data() + number.size(), value);
        // std::from_chars leaves the value untouched when it is out of range, so the result is
        // chosen from the typed exponent: "1e400" becomes kBeyondEveryRange and "1e-400" becomes
        // 0.
        if (result.ec == std::errc::result_out_of_range)
            value = exponent > 0 ? kBeyondEveryRange : 0.0;
        // The sign was kept apart from the digits and is put back last, after the limit. "-1e20"
        // is therefore first cut to 1e15 and then returned as -1e15.
        value = juce::jlimit (-kBeyondEveryRange, kBeyondEveryRange, value);
        return negative ? -value : value;
    }
    return std::numeric_limits<double>::quiet_NaN();
}

// A percent within 0..100 (a law's NaN, from a value below its domain, is the bottom).
double clampPercent (double v)
{
    // The NaN test has to come first: jlimit works by comparisons, which are all false for NaN, so
    // it would hand the NaN straight back.
    return std::isnan (v) ? 0.0 : juce::jlimit (0.0, 100.0, v);
}

// Typed text sets the value it names within the control's range, so a number beyond the range gives the nearer end;
// text without a number (or one that `read` does not know) leaves the value where it is. `read` gives NaN for those.
void readTypedText (juce::Slider& slider, std::function<double (const juce::String&)> read)
{
    // The function is stored in the slider it refers to, so the reference lives as long as the
    // function can be called. `read` is moved in and owned by it, which lets the caller pass a
    // copy of the slider's present function and have it wrapped.
    slider.valueFromTextFunction = [read = std::move (read), &slider] (const juce::String& text)
    {
        const double v = read (text);
        // Returning the slider's own value is how a text without a number changes nothing: the
        // slider sets the value it already has. With a range of 0 to 100, "250" gives 100 and
        // "abc" keeps, say, 40.
        return std::isnan (v) ? slider.getValue() : juce::jlimit (slider.getMinimum(), slider.getMaximum(), v);
    };
}
} // namespace

//======================================================================================================================
VeloraReverbAudioProcessorEditor::VeloraCanvas::~VeloraCanvas() = default;

// The drawing itself comes from paintCallback, which layoutBaseCanvas points at the editor's
// paintCanvas. The background object stands between the two and receives the canvas and the
// callback at every paint.
void VeloraReverbAudioProcessorEditor::VeloraCanvas::paint (juce::Graphics& g)
{
    background.paint (g, *this, paintCallback);
}

// The area is forgotten before the repaint is asked for. A plain repaint would go back to the
// background object without telling it that what it has for this area is out of date.
void VeloraReverbAudioProcessorEditor::VeloraCanvas::repaintBackground (juce::Rectangle<int> area)
{
    background.forget (area);
    repaint (area);
}

// The same for the whole canvas. refreshCanvas ends with this call after it has dropped the
// children's own cached images.
void VeloraReverbAudioProcessorEditor::VeloraCanvas::repaintBackground()
{
    background.forget();
    repaint();
}

//======================================================================================================================
VeloraReverbAudioProcessorEditor::VeloraReverbAudioProcessorEditor (VeloraReverbAudioProcessor& p)
    : juce::AudioProcessorEditor (p),
      processor (p),
      panner (p.parameterTree),
      panTargets { PanTargetButton (0, "REVERB ONLY",
                                    "3D Pan Reverb Only: the panner places the reverb in 3D; the dry signal stays where it is."),
                   PanTargetButton (1, "DRY SIGNAL ONLY",
                                    "3D Pan Dry Signal Only: the panner places the dry signal in 3D; the reverb is not panned."),
                   PanTargetButton (2, "BOTH", "3D Pan Both: the panner places the dry signal and the reverb together.") },
      fxTypeSelectors { FxTypeSelectorButton (p.parameterTree, false), FxTypeSelectorButton (p.parameterTree, true) },
      fxStyleSelectors { FxStyleSelectorButton (p.parameterTree, false), FxStyleSelectorButton (p.parameterTree, true) },
      waveButtons { SmoothWaveShapeButton (p.parameterTree, false), SmoothWaveShapeButton (p.parameterTree, true) }
{
    // The look-and-feel goes on before any control is added, so every child inherits it.
    setLookAndFeel (&lookAndFeel);
    // The canvas joins the editor only near the end of this constructor, so until then it inherits
    // nothing from it. Without its own look-and-feel the controls built below would be set up with
    // JUCE's default one.
    canvas.setLookAndFeel (&lookAndFeel);

    buildHeader();
    buildPreampAndDice();
    buildFilters();
    buildReverbSelection();
    buildLevels();
    build3dPanner();
    buildFxStrip();
    buildFxView();
    buildPadlocks();

    // The attachments come after the build methods because a combo box attachment selects an item
    // by its position, so the items must already be there. The text conversions come after the
    // attachments because a slider attachment puts in text functions of its own, which would
    // replace them.
    attachParameters();
    installTextConversions();

    // Knobs rebuild their text boxes with the editor's look-and-feel.
    for (auto* s : std::initializer_list<juce::Slider*> {
             &algoKnob, &dryLevelKnob, &reverbLevelKnob, &fxStripLevel[0], &fxStripLevel[1], &duckingKnob,
             &fxViewLevel[0], &fxViewLevel[1], &decayKnob, &preDelayKnob, &earlyKnob, &lateKnob, &lowPassKnob,
             &highPassKnob, &fxKnobs[0][0], &fxKnobs[0][1], &fxKnobs[0][2], &fxKnobs[0][3], &fxKnobs[1][0],
             &fxKnobs[1][1], &fxKnobs[1][2], &fxKnobs[1][3], &duckThreshKnob, &duckRangeKnob, &duckReleaseKnob,
             &macroKnobs[0], &macroKnobs[1], &macroKnobs[2], &widthKnob, &gainKnob, &preampDriveSlider })
        s->sendLookAndFeelChange();

    // The finished canvas is added as the editor's single direct child here. Its bounds stay at
    // the design size; a different GUI size comes from the transform set in applyGuiScale.
    canvas.setVisible (true);
    addAndMakeVisible (canvas);
    canvas.setBounds (0, 0, kDesignWidth, kDesignHeight);

    scanAndLoadSkinDirectory();

    // The paint callback is set before the scale is applied, so that the first paint of the canvas
    // already has something to draw with.
    layoutBaseCanvas();
    applyGuiScale();
    lastTickMs = juce::Time::getMillisecondCounterHiRes();

    // The first frame already shows the view as every later one does: which knob row, which slot, which texts.
    showViewNow();
    // 33 ms between ticks is about 30 ticks a second. The timer starts last, when every control,
    // attachment and alert list that a tick might use exists.
    startTimer (33);
}

// Gives a rotary knob its common look and puts it on the canvas. The role is stored as a property
// of the component under "knobRole". The last line makes the knob visible, so a caller that wants
// it hidden, or without a text box, has to say so after this call, as the FX level knobs do.
void VeloraReverbAudioProcessorEditor::setupKnob (juce::Slider& slider, const juce::String& role,
                                                  const juce::String& suffix, int textBoxWidth)
{
    slider.getProperties().set ("knobRole", role);
    slider.setLookAndFeel (&lookAndFeel);
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, textBoxWidth, 17);
    slider.setColour (juce::Slider::textBoxTextColourId, kTextBoxText);
    slider.setColour (juce::Slider::textBoxBackgroundColourId, kTextBoxBackground);
    slider.setColour (juce::Slider::textBoxOutlineColourId, kTextBoxOutline);
    // A knob whose text is written by a function of its own gets no suffix here or has it removed
    // in installTextConversions, since JUCE appends the suffix to whatever the function returns.
    if (suffix.isNotEmpty())
        slider.setTextValueSuffix (suffix);
    canvas.addAndMakeVisible (slider);
}

//======================================================================================================================
// Header: the logo over the title, the preset bar, oversampling, GUI size and the hidden skin reload.
void VeloraReverbAudioProcessorEditor::buildHeader()
{
    // An alpha of 0 hides the button but leaves it taking clicks and showing its tooltip. The skin
    // reload, glyph and galaxy buttons use the same means to lie over painted artwork.
    logoButton.setAlpha (0.0f);
    logoButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    logoButton.setTooltip ("Visit " + juce::URL (VeloraEggs::kSiteAddress).getDomain());
    logoButton.onClick = [this] { handleLogoClick(); };
    canvas.addAndMakeVisible (logoButton);

    presetPrevButton.setButtonText ("<");
    presetPrevButton.onClick = [this] { stepProgram (-1); };
    presetNameButton.setButtonText (processor.currentPresetName.get());
    presetNameButton.onClick = [this] { showPresetMenu(); };
    presetNextButton.setButtonText (">");
    presetNextButton.onClick = [this] { stepProgram (+1); };
    loadButton.setButtonText ("Load");
    loadButton.setTooltip ("Load a Factory or User preset file (.vprpreset / .xml)");
    loadButton.onClick = [this] { openPresetFileChooser (false); };
    saveButton.setButtonText ("Save");
    saveButton.setTooltip ("Save preset file (.vprpreset) to your Presets folder");
    saveButton.onClick = [this] { openPresetFileChooser (true); };
    for (auto* b : { &presetPrevButton, &presetNameButton, &presetNextButton, &loadButton, &saveButton })
        canvas.addAndMakeVisible (b);

    // Item ids start at 1 because a ComboBox uses 0 for "nothing selected". The attachment works
    // with the item's position, so the order here must be the order of the parameter's choices.
    oversamplingBox.addItemList ({ "1x (Off)", "2x", "4x (Max)" }, 1);
    canvas.addAndMakeVisible (oversamplingBox);
    // Five sizes, in the order of kScales and of the names in showGuiSizeChoices, which rewrites
    // these items by position. Item i has the id i + 1.
    guiSizeBox.addItemList ({ "75%", "100%", "125%", "150%", "200%" }, 1);
    guiSizeBox.getProperties().set ("shortClosedText", true); // a size too large is named so in the menu only
    // A size chosen here or by the host shows at once: the box and the window follow within the same call.
    guiSizeBox.onChange = [this]
    {
        followGuiScale();
    };
    canvas.addAndMakeVisible (guiSizeBox);

    skinReloadButton.setAlpha (0.0f);
    skinReloadButton.setTooltip ("Hot-reload faceplate, knobs, sliders, LED and algo_desc PNGs from:\n"
                                 + VeloraConstants::getSkinFolder().getFullPathName());
    skinReloadButton.onClick = [this] { handleSkinReloadClick(); };
    canvas.addAndMakeVisible (skinReloadButton);

    // The bounds in the build methods are in design units of the canvas, not in screen pixels. The
    // canvas transform scales them, so at 150% this 232 wide area covers 348 and no control has to
    // be laid out again.
    logoButton.setBounds (42, 41, 232, 50);
    presetPrevButton.setBounds (282, 53, 24, 26);
    presetNameButton.setBounds (310, 53, 212, 26);
    presetNextButton.setBounds (526, 53, 24, 26);
    loadButton.setBounds (556, 53, 54, 26);
    saveButton.setBounds (614, 53, 54, 26);
    oversamplingBox.setBounds (748, 53, 88, 26);
    guiSizeBox.setBounds (900, 53, 68, 26);
    skinReloadButton.setBounds (1122, 53, 34, 26);
}

//======================================================================================================================
// Preamp and dice: the preamp model, drive and dual mono, the hidden glyph button, the three dice with their memory
// slots, the padlock badge and the dice FX tip.
void VeloraReverbAudioProcessorEditor::buildPreampAndDice()
{
    // The badge and the dice tip are added with addChildComponent, which leaves them hidden until
    // other code shows them.
    padlockBadge.onClick = [this] { togglePadlocksShown(); };
    padlockBadge.onRightClick = [this] (juce::Component* c) { showPadlockContextMenu (c); };
    canvas.addChildComponent (padlockBadge);
    diceFxTip.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    canvas.addChildComponent (diceFxTip);

    // The number at the front of each name is the item's position, 0 to 5, while the item ids run
    // from 1 to 6. New models belong at the end, or stored choices would point at another model.
    preampModelBox.addItemList ({ "0. No Preamp (Clean Bypass)", "1. Quarn Velora Console Bus",
                                  "2. Vintage Dual-Pentode Broadcast", "3. Olympic Lustra-Iron Class-A",
                                  "4. Discrete 2520 Iron Console", "5. 1941 Cathedral AM Tube Radio" }, 1);
    canvas.addAndMakeVisible (preampModelBox);
    glyphButton.setAlpha (0.0f);
    glyphButton.onClick = [this] { handleGlyphClick(); };
    canvas.addAndMakeVisible (glyphButton);

    // Set up by hand instead of through setupKnob because this is a horizontal slider with its
    // value on the right, and because its look is picked with "sliderRole" rather than "knobRole".
    preampDriveSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    preampDriveSlider.getProperties().set ("sliderRole", "preamp");
    preampDriveSlider.setLookAndFeel (&lookAndFeel);
    preampDriveSlider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 48, 18);
    preampDriveSlider.setTextValueSuffix (" %");
    preampDriveSlider.setColour (juce::Slider::textBoxTextColourId, kTextBoxText);
    preampDriveSlider.setColour (juce::Slider::textBoxBackgroundColourId, kTextBoxBackground);
    preampDriveSlider.setColour (juce::Slider::textBoxOutlineColourId, kTextBoxOutline);
    canvas.addAndMakeVisible (preampDriveSlider);

    dualMonoToggle.setButtonText ("Dual Mono");
    canvas.addAndMakeVisible (dualMonoToggle);

    const int sides[3] = { 4, 6, 20 };
    const char* const flavours[3] = { "Subtle", "Medium", "Extreme" };
    const char* const diceTips[3] = {
        "Left-Click: Roll D4 (Subtle Short + FX 1 if ON)  |  Right-Click: Undo / Dice Menu",
        "Left-Click: Roll D6 (Medium Space + FX 1 if ON)  |  Right-Click: Undo / Dice Menu",
        "Left-Click: Roll D20 (Extreme Long + FX 1 & FX 2 if ON) |  Right-Click: Undo / Dice Menu" };
    for (int i = 0; i < 3; ++i)
    {
        // The handlers take the number of sides by value, since the loop variable is gone when a
        // die is clicked. Dice 0, 1 and 2 therefore report 4, 6 and 20.
        const int n = sides[i];
        dice[i] = std::make_unique<PolyhedralDieButton> (n, flavours[i]);
        dice[i]->setTooltip (diceTips[i]);
        // The raw pointer is captured by a function that the die itself holds, and the die is
        // owned by the editor, so it is valid whenever the function can run. The menu uses it as
        // the component it belongs to.
        auto* die = dice[i].get();
        die->onClick = [this, n] { handleDiceClick (n); };
        die->onRightClick = [this, n, die] { showDiceContextMenu (n, die); };
        canvas.addAndMakeVisible (*die);
    }
    const char* const roman[3] = { "I", "II", "III" };
    for (int i = 0; i < 3; ++i)
    {
        // The slot number is given to the button and comes back as the first argument of its
        // callback, so the handler needs no captured index.
        memorySlotButtons[i] = std::make_unique<DiceMemorySlotButton> (i, roman[i]);
        memorySlotButtons[i]->onSlotAction = [this] (int slot, bool openMenu) { handleMemorySlotAction (slot, openMenu); };
        canvas.addAndMakeVisible (*memorySlotButtons[i]);
    }

    preampModelBox.setBounds (44, 122, 214, 25);
    glyphButton.setBounds (118, 147, 18, 22);
    preampDriveSlider.setBounds (44, 168, 224, 34);
    dualMonoToggle.setBounds (44, 208, 110, 22);
    dice[0]->setBounds (42, 235, 68, 66);
    dice[1]->setBounds (114, 235, 68, 66);
    dice[2]->setBounds (186, 235, 68, 66);
    memorySlotButtons[0]->setBounds (258, 237, 36, 19);
    memorySlotButtons[1]->setBounds (258, 258, 36, 19);
    memorySlotButtons[2]->setBounds (258, 279, 36, 19);
    padlockBadge.setBounds (186, 210, 74, 19);
    diceFxTip.setBounds (262, 233, 636, 186);
}

//======================================================================================================================
// Filters: high-pass, low-pass and stereo width below the dice.
void VeloraReverbAudioProcessorEditor::buildFilters()
{
    setupKnob (lowPassKnob, "filter", " Hz", 58);
    setupKnob (highPassKnob, "filter", " Hz", 58);
    setupKnob (widthKnob, "filter", " %", 58);

    highPassKnob.setBounds (42, 332, 74, 80);
    lowPassKnob.setBounds (126, 332, 74, 80);
    widthKnob.setBounds (210, 332, 74, 80);
}

//======================================================================================================================
// Reverb selection: the algorithm knob with its bank switch, the algorithm-lab gear, the galaxy banner's Easter-egg
// area and the character slider.
void VeloraReverbAudioProcessorEditor::buildReverbSelection()
{
    setupKnob (algoKnob, "algo", {}, 58);
    // setupKnob has just given the knob a text box below it; this removes it, which leaves the
    // whole 222 x 222 area to the dial.
    algoKnob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // JUCE measures these angles clockwise from the top. 1.25 pi is 225 degrees and 2.75 pi is
    // 495, a sweep of 270 degrees whose middle, 2 pi, points straight up. The last argument stops
    // a drag at the ends instead of letting it jump from one end to the other.
    algoKnob.setRotaryParameters (juce::MathConstants<float>::pi * 1.25f, juce::MathConstants<float>::pi * 2.75f, true);
    canvas.addAndMakeVisible (bankSwitch);
    // The click has to flip the toggle state because that state is what the attachment writes to
    // the bank parameter.
    bankSwitch.setClickingTogglesState (true);

    algoLabGear.setTooltip ("Algorithm Power-User Lab: Click to reveal 3 custom macro controls for the active reverb "
                            "algorithm!");
    algoLabGear.onClick = [this] { handleAlgoLabGearClick (algoLabGear.getToggleState()); };
    canvas.addAndMakeVisible (algoLabGear);

    charSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    charSlider.getProperties().set ("sliderRole", "3pos");
    charSlider.setLookAndFeel (&lookAndFeel);
    charSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // A press on the track does not pull the thumb to the mouse; a drag moves it from where it
    // stands. With three positions a stray click would otherwise switch the character.
    charSlider.setSliderSnapsToMousePosition (false);
    canvas.addAndMakeVisible (charSlider);

    egg5Button.setAlpha (0.0f);
    egg5Button.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    egg5Button.setTooltip ("Easter Egg #5 (Algo #11 M63 Sunflower Galaxy): Click to claim your Quarn Raffle Ticket!");
    egg5Button.onClick = [this] { showEasterEggPopup (5); };
    canvas.addAndMakeVisible (egg5Button);

    algoKnob.setBounds (381, 130, 222, 222);
    bankSwitch.setBounds (446, 318, 92, 18);
    algoLabGear.setBounds (624, 98, 20, 20);
    egg5Button.setBounds (342, 352, 300, 88);
    charSlider.setBounds (348, 480, 284, 54);
}

//======================================================================================================================
// Levels: dry and reverb level, ducking with its gear, decay with its tempo sync, and the three knob rows that share
// one place (pre-delay, early and late; the ducker set-up; the algorithm macros) with the pre-delay's tempo sync.
void VeloraReverbAudioProcessorEditor::buildLevels()
{
    setupKnob (dryLevelKnob, "main", " %", 58);
    dryLevelKnob.setTooltip ("Dry Level: Controls the dry (unprocessed) signal level from 0% to 100%");
    setupKnob (reverbLevelKnob, "main", " %", 58);
    reverbLevelKnob.setTooltip ("Reverb Level: Controls the wet reverb signal level from 0% to 100%");
    setupKnob (duckingKnob, "ducking", " %", 56);
    duckingKnob.setTooltip ("Ducking: Automatically compresses reverb level while playing, with musical sidechain recovery");
    setupKnob (decayKnob, "main", {}, 68);
    setupKnob (preDelayKnob, "main", " ms", 64);
    setupKnob (earlyKnob, "main", " %", 64);
    setupKnob (lateKnob, "main", " %", 64);

    setupKnob (duckThreshKnob, "blueGain", " dB", 64);
    duckThreshKnob.setTooltip ("Ducker Threshold: Sidechain sensitivity at 100% Ducking (-36 dB = ultra-sensitive, "
                               "-18.9 dB = default)");
    setupKnob (duckRangeKnob, "blueGain", " dB", 64);
    duckRangeKnob.setTooltip ("Ducker Range: Maximum gain reduction applied to the wet reverb tail (0 dB to 30 dB)");
    setupKnob (duckReleaseKnob, "blueGain", " ms", 64);
    duckReleaseKnob.setTooltip ("Ducker Release: Recovery speed after the dry signal stops (20 ms to 1000 ms, "
                                "115 ms = default)");
    for (auto& m : macroKnobs)
        setupKnob (m, "main", " %", 64);

    duckerGear.setTooltip ("Ducker Setup: Click to toggle Ducker Threshold, Ducker Range, and Ducker Release controls!");
    duckerGear.onClick = [this] { handleDuckerGearClick (duckerGear.getToggleState()); };
    canvas.addAndMakeVisible (duckerGear);

    // Only a click of the user resets the division: a preset or the host switching sync on keeps its own division.
    preDelaySyncToggle.setButtonText ("BPM Sync");
    // When the parameter changes, the attachment sets the toggle state with a notification, and
    // JUCE reports that through onClick like a real click. isUserClick separates the two.
    preDelaySyncToggle.onClick = [this]
    {
        if (preDelaySyncToggle.isUserClick())
            handlePreDelaySyncClick (preDelaySyncToggle.getToggleState());
    };
    canvas.addAndMakeVisible (preDelaySyncToggle);
    // This property marks a box whose closed state has less room than its list. The division boxes
    // set it because a closed box is only 62 to 82 units wide while names such as "1/64 (Default)"
    // are longer.
    preDelayDivBox.getProperties().set ("shortClosedText", true);
    preDelayDivBox.addItemList ({ "1/64 (Default)", "1/32", "1/16", "1/8T", "1/8", "1/4", "1/4.", "1/2" }, 1);
    canvas.addAndMakeVisible (preDelayDivBox);

    decaySyncToggle.setButtonText ("BPM Sync");
    canvas.addAndMakeVisible (decaySyncToggle);
    decayDivBox.getProperties().set ("shortClosedText", true);
    decayDivBox.addItemList ({ "1/4 Note", "1/2 Note", "1 Bar (Default)", "1.618 Bars (Phi)", "2 Bars",
                               "3 Bars (Fib)", "4 Bars", "5 Bars (Fib)" }, 1);
    canvas.addAndMakeVisible (decayDivBox);

    dryLevelKnob.setBounds (676, 112, 90, 90);
    reverbLevelKnob.setBounds (802, 112, 90, 90);
    duckingKnob.setBounds (752, 228, 66, 66);
    duckerGear.setBounds (822, 213, 16, 16);
    decayKnob.setBounds (962, 122, 132, 132);
    decaySyncToggle.setBounds (934, 266, 84, 18);
    decayDivBox.setBounds (1018, 266, 82, 18);
    // Nine knobs share three places: preDelayKnob, duckThreshKnob and macroKnobs[0] all lie at x
    // 676, and so on for the other columns. setupKnob has made them all visible, so what keeps
    // them apart is visibility alone, settled for the first frame by showViewNow at the end of the
    // constructor.
    const int rowX[3] = { 676, 834, 988 };
    juce::Slider* rows[3][3] = { { &preDelayKnob, &earlyKnob, &lateKnob },
                                 { &duckThreshKnob, &duckRangeKnob, &duckReleaseKnob },
                                 { &macroKnobs[0], &macroKnobs[1], &macroKnobs[2] } };
    for (auto& row : rows)
        for (int k = 0; k < 3; ++k)
            row[k]->setBounds (rowX[k], 330, 112, 112);
    preDelaySyncToggle.setBounds (656, 446, 86, 18);
    preDelayDivBox.setBounds (744, 446, 62, 18);
}

//======================================================================================================================
// 3D panner and output: the panner with its three pan targets, the output gain and gain match.
void VeloraReverbAudioProcessorEditor::build3dPanner()
{
    canvas.addAndMakeVisible (panner);
    for (int t = 0; t < 3; ++t)
    {
        panTargets[t].onClick = [this, t] { handlePanTargetClick (t); };
        canvas.addAndMakeVisible (panTargets[t]);
    }

    setupKnob (gainKnob, "redGain", " dB", 56);

    // Gain match is a flag of the processor and not one of the attached parameters, so the button
    // is given its state by hand. No notification is sent, because showing the stored state must
    // not run the click handler.
    gainMatchButton.setToggleState (processor.autoGainMatch.load(), juce::dontSendNotification);
    gainMatchButton.onClick = [this] { handleGainMatchClick (gainMatchButton.getToggleState()); };
    canvas.addAndMakeVisible (gainMatchButton);

    panner.setBounds (662, 476, 304, 128);
    panTargets[0].setBounds (720, 479, 68, 16);
    panTargets[1].setBounds (791, 479, 90, 16);
    panTargets[2].setBounds (884, 479, 50, 16);
    gainKnob.setBounds (982, 504, 74, 82);
    gainMatchButton.setBounds (1062, 516, 54, 54);
}

//======================================================================================================================
// FX strip of the reverb view: slot tabs, on/off boxes, type selectors, wave buttons, levels, tempo sync with short
// division names, FX CONTROL and the LFO light. The controls of both slots share their places.
void VeloraReverbAudioProcessorEditor::buildFxStrip()
{
    // Each level knob first gets the usual text box and then loses it, since the strip has no room
    // for a value. The FX view has its own level knobs with a text box on the same parameters.
    for (int s = 0; s < 2; ++s)
    {
        setupKnob (fxStripLevel[s], "redGain", " %", 56);
        fxStripLevel[s].setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        fxStripLevel[s].setTooltip (levelTip (s));
    }
    // setupKnob made both knobs visible, and both get the same bounds below. FX 2's is hidden so
    // that they do not lie on top of each other.
    fxStripLevel[1].setVisible (false);

    for (int s = 0; s < 2; ++s)
    {
        // The FX view's tabs call these same two functions, so a change here also changes what a
        // click there does.
        stripTabs[s].onClick = [this, s] { selectFxSlot (s); };
        stripTabs[s].onRightClick = [this, s] { toggleFxSlotFromTab (s); };
        canvas.addAndMakeVisible (stripTabs[s]);
    }
    for (int s = 0; s < 2; ++s)
    {
        fxOnOff[s].onClick = [this, s] { handleFxOnOffClick (s); };
        canvas.addAndMakeVisible (fxOnOff[s]);
    }

    fxControlButton.isOpen = false;
    fxControlButton.setTooltip ("FX CONTROL: opens the full FX view in place of the reverb controls:\n"
                                "where each FX plays, FX presets, every knob and the LFO.\n"
                                "While it is open this button reads EXIT FX CTRL: click it to go back to the reverb.");
    fxControlButton.onClick = [this] { toggleFxView(); };
    canvas.addAndMakeVisible (fxControlButton);

    for (auto& t : fxTypeSelectors)
        canvas.addAndMakeVisible (t);

    for (int s = 0; s < 2; ++s)
    {
        setUpLfoSyncButton (stripSyncButtons[s], s);
        // The names may be shorter than in the FX view, but the order must be the same: both boxes
        // of a slot are attached to one division parameter, and item d has to mean the same
        // division in each.
        for (int d = 0; d < kNumFxLfoDivs; ++d)
            stripDivisionBoxes[s].addItem (shortDivisionName (kFxLfoDivNames[d]), d + 1);
        stripDivisionBoxes[s].setTooltip (kDivisionTip);
        canvas.addChildComponent (stripDivisionBoxes[s]);
    }

    for (auto& w : waveButtons)
        canvas.addAndMakeVisible (w);
    canvas.addAndMakeVisible (lfoLed);

    stripTabs[0].setBounds (44, 432, 60, 22);
    stripTabs[1].setBounds (108, 432, 60, 22);
    // Both slots get identical bounds, so switching the slot swaps the controls without moving
    // anything. At any time the pair that is not in use has to be hidden.
    for (int s = 0; s < 2; ++s)
    {
        fxOnOff[s].setBounds (172, 432, 96, 22);
        fxTypeSelectors[s].setBounds (44, 462, 248, 26);
        waveButtons[s].setBounds (44, 496, 166, 30);
        fxStripLevel[s].setBounds (221, 489, 70, 58);
        stripSyncButtons[s].setBounds (44, 532, 80, 22);
        stripDivisionBoxes[s].setBounds (128, 532, 82, 22);
    }
    fxControlButton.setBounds (44, 569, 96, 24);
    lfoLed.setBounds (260, 562, 38, 38);
}

// Sets up a sync button for the strip or for the FX view. The reference to the button is kept by a
// function the button itself holds. Each slot has two such buttons on one parameter, so a click on
// one makes the attachment switch the other and fire its onClick as well; the user-click test
// makes the handler run for the clicked button alone.
void VeloraReverbAudioProcessorEditor::setUpLfoSyncButton (UserClickButton<juce::TextButton>& b, int slot)
{
    b.setButtonText ("BPM LFO: ON");
    b.setClickingTogglesState (true);
    b.setTooltip (kSyncTip);
    b.onClick = [this, slot, &b]
    {
        if (b.isUserClick())
            handleLfoSyncClick (slot, b.getToggleState());
    };
    canvas.addChildComponent (b);
}

//======================================================================================================================
// FX view, in place of the reverb controls: slot tabs, the FX preset bar and back pill, the signal path, style
// selectors, place buttons, the four FX knobs of each slot, tempo sync with full division names, the LFO scope,
// the ring option boxes and the levels.
void VeloraReverbAudioProcessorEditor::buildFxView()
{
    auto& state = processor.parameterTree;

    for (int s = 0; s < 2; ++s)
    {
        // Made visible by setupKnob and hidden again at once, because the editor builds the FX
        // view closed.
        setupKnob (fxViewLevel[s], "redGain", " %", 64);
        fxViewLevel[s].setTooltip (levelTip (s));
        fxViewLevel[s].setVisible (false);
    }
    for (int s = 0; s < 2; ++s)
    {
        // The slot decides the role and with it the look of the whole row. The suffixes given here
        // last until installTextConversions clears them, since the unit of these knobs depends on
        // the type and style.
        const juce::String role = s == 0 ? "blueGain" : "tealGain";
        setupKnob (fxKnobs[s][0], role, " %", 68);
        setupKnob (fxKnobs[s][1], role, {}, 64);
        setupKnob (fxKnobs[s][2], role, " %", 64);
        setupKnob (fxKnobs[s][3], role, {}, 64);
    }

    for (int s = 0; s < 2; ++s)
    {
        viewTabs[s].labelHeight = 11.0f;
        viewTabs[s].setTooltip (s == 0 ? "Show FX 1 here\nRight-click: switch FX 1 on or off"
                                       : "Show FX 2 here\nRight-click: switch FX 2 on or off");
        // The strip tab's handler is looked up when the click happens, not copied here. It must
        // have been set by then: calling an empty std::function throws. buildFxStrip, which runs
        // before this method, sets both.
        viewTabs[s].onClick = [this, s] { stripTabs[s].onClick(); };
        viewTabs[s].onRightClick = [this, s] { stripTabs[s].onRightClick(); };
        canvas.addChildComponent (viewTabs[s]);
    }

    signalPath.onChipClicked = [this] (int chip) { handleChipClicked (chip); };
    signalPath.onLightClicked = [this] (int chip) { handleChipLightClicked (chip); };
    signalPath.onChipMoved = [this] (int chip, int place) { handleChipMoved (chip, place); };
    signalPath.onSerParToggled = [this] { handleSerParToggled(); };
    canvas.addChildComponent (signalPath);

    lfoScope.onClick = [this] { showActiveWaveMenuFromScope(); };
    canvas.addChildComponent (lfoScope);

    // One set of three buttons serves both slots. The active slot is read at the click, so the
    // button acts on the FX that is open then; the place comes from the button itself.
    for (auto& b : placeButtons)
    {
        b.onClick = [this, &b] { setFxPlace (activeFxSlot, b.place); };
        canvas.addChildComponent (b);
    }

    fxPresetPrevButton.setButtonText ("<");
    fxPresetPrevButton.setTooltip ("Previous FX preset (it loads into the FX open here)");
    fxPresetPrevButton.onClick = [this] { stepFxPreset (-1); };
    fxPresetNameButton.setTooltip ("FX presets: effects with their Style, LFO, knobs and place, ready to try.\n"
                                   "They load into the FX open here and leave the reverb as it is.");
    fxPresetNameButton.onClick = [this] { showFxPresetMenu(); };
    fxPresetNextButton.setButtonText (">");
    fxPresetNextButton.setTooltip ("Next FX preset (it loads into the FX open here)");
    fxPresetNextButton.onClick = [this] { stepFxPreset (+1); };
    fxPresetSaveButton.setButtonText ("Save");
    fxPresetSaveButton.setTooltip ("Save the FX open here as your own FX preset (.vfxpreset)");
    fxPresetSaveButton.onClick = [this] { saveFxPresetAs(); };
    fxBackPill.setButtonText ("BACK TO REVERB");
    fxBackPill.setTooltip ("Close the FX view and show the reverb controls again");
    fxBackPill.onClick = [this] { closeFxView(); };
    for (auto* b : std::initializer_list<juce::Component*> { &fxPresetPrevButton, &fxPresetNameButton,
                                                             &fxPresetNextButton, &fxPresetSaveButton, &fxBackPill })
        canvas.addChildComponent (b);

    for (int s = 0; s < 2; ++s)
    {
        setUpLfoSyncButton (viewSyncButtons[s], s);
        for (int d = 0; d < kNumFxLfoDivs; ++d)
            viewDivisionBoxes[s].addItem (kFxLfoDivNames[d], d + 1);
        viewDivisionBoxes[s].setTooltip (kDivisionTip);
        canvas.addChildComponent (viewDivisionBoxes[s]);
    }

    // Ring option boxes: one item per choice of their parameter, the option's name in front.
    for (int i = 0; i < 8; ++i)
    {
        auto& box = ringCombos[i];
        // The items are taken from the parameter's own choices, so box and parameter cannot drift
        // apart. If the id belongs to no choice parameter the cast gives null and the box stays
        // empty.
        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (state.getParameter (kRingIds[i])))
            for (int j = 0; j < choice->choices.size(); ++j)
                box.addItem (kRingPrefix[i % 4] + choice->choices[j], j + 1);
        box.setTooltip (kRingTips[i % 4]);
        canvas.addChildComponent (box);
    }
    for (auto& s : fxStyleSelectors)
        canvas.addChildComponent (s);

    viewTabs[0].setBounds (486, 100, 60, 24);
    viewTabs[1].setBounds (550, 100, 60, 24);
    fxPresetPrevButton.setBounds (676, 100, 24, 24);
    fxPresetNameButton.setBounds (704, 100, 196, 24);
    fxPresetNextButton.setBounds (904, 100, 24, 24);
    fxPresetSaveButton.setBounds (932, 100, 48, 24);
    fxBackPill.setBounds (986, 100, 130, 24);
    signalPath.setBounds (340, 150, 776, 104);
    placeButtons[0].setBounds (876, 262, 76, 24);
    placeButtons[1].setBounds (954, 262, 80, 24);
    placeButtons[2].setBounds (1036, 262, 80, 24);
    const int knobX[4] = { 381, 575, 769, 963 };
    for (int s = 0; s < 2; ++s)
    {
        // The controls of both slots lie on top of each other in the view as they do in the strip.
        // Only their visibility follows the open slot.
        fxStyleSelectors[s].setBounds (628, 262, 168, 24);
        for (int k = 0; k < 4; ++k)
            fxKnobs[s][k].setBounds (knobX[k], 322, 112, 112);
        viewSyncButtons[s].setBounds (388, 448, 90, 22);
        viewDivisionBoxes[s].setBounds (482, 448, 118, 22);
        fxViewLevel[s].setBounds (986, 470, 120, 124);
        // The four option boxes form a block of two by two that does not follow the index: pitch
        // and key are above, bloom is below pitch and glide is below key. The index is still the
        // one of kRingIds.
        ringCombos[s * 4 + 0].setBounds (674, 536, 140, 22);
        ringCombos[s * 4 + 1].setBounds (820, 536, 140, 22);
        ringCombos[s * 4 + 2].setBounds (820, 564, 140, 22);
        ringCombos[s * 4 + 3].setBounds (674, 564, 140, 22);
    }
    lfoScope.setBounds (348, 476, 300, 114);
}

//======================================================================================================================
// Padlocks: the 19 parameter padlocks (index order) and the FX view's two, hidden until padlocks show. Added after
// every panel, so each lies above the control beside it and can always be seen and clicked (the pan padlock sits on
// the 3D panner's card).
void VeloraReverbAudioProcessorEditor::buildPadlocks()
{
    using P = VeloraReverbAudioProcessor;
    const juce::String fxLockTip[2] = {
        "Left-Click: Lock/Unlock FX 1 (Dice Rolls and factory presets leave it as it is)\n"
        "Right-Click: Show/Hide the other padlocks or Unlock All (the FX padlocks always show)",
        "Left-Click: Lock/Unlock FX 2 (Dice Rolls and factory presets leave it as it is)\n"
        "Right-Click: Show/Hide the other padlocks or Unlock All (the FX padlocks always show)" };

    // Shows the processor's stored flag on the padlock without a notification, so that setting up
    // a locked parameter does not count as a click. The flag belongs to the processor and outlasts
    // the editor, so a reopened editor shows the same locks.
    auto setUpPadlock = [this] (PadlockButton& lock)
    {
        const bool flag = lock.lockFlag.load();
        if (lock.getToggleState() != flag)
            lock.setToggleState (flag, juce::dontSendNotification);
        lock.onRightClick = [this] (juce::Component* c) { showPadlockContextMenu (c); };
        lock.setVisible (false);
        // addChildComponent leaves visibility alone, so the padlock stays hidden here while it
        // still takes its place above the controls added earlier.
        canvas.addChildComponent (lock);
    };

    for (int i = 0; i < P::NumLockableParams; ++i)
    {
        padlocks[i] = std::make_unique<PadlockButton> (processor.padlockFlags[i]);
        if (i == P::LockFx1)
            padlocks[i]->setTooltip (fxLockTip[0]);
        if (i == P::LockFx2)
            padlocks[i]->setTooltip (fxLockTip[1]);
        setUpPadlock (*padlocks[i]);
    }
    for (int s = 0; s < 2; ++s)
    {
        // These get the same two flags as the strip's FX padlocks, so there is one lock per FX
        // however many buttons show it.
        fxViewPadlocks[s] = std::make_unique<PadlockButton> (processor.padlockFlags[s == 0 ? P::LockFx1 : P::LockFx2]);
        fxViewPadlocks[s]->setTooltip (fxLockTip[s]);
        setUpPadlock (*fxViewPadlocks[s]);
    }

    // Indexed by the processor's padlock numbers, so the rows must stay in that order. Padlocks
    // that belong to a knob sit at its upper right corner: the one at x 788 starts where the
    // pre-delay knob ends, 676 + 112. The two equal entries at (273, 433) share one place on
    // purpose of the layout, as slot controls do.
    const juce::Rectangle<int> bounds[P::NumLockableParams] = {
        { 624, 122, 20, 20 }, { 614, 452, 20, 20 }, { 898, 97, 16, 16 },   { 1096, 122, 16, 16 },
        { 788, 330, 16, 16 }, { 946, 330, 16, 16 }, { 1100, 330, 16, 16 }, { 184, 306, 16, 16 },
        { 100, 306, 16, 16 }, { 264, 124, 20, 20 }, { 272, 175, 20, 20 },  { 158, 209, 20, 20 },
        { 810, 447, 16, 16 }, { 1102, 267, 16, 16 }, { 268, 306, 16, 16 }, {},
        { 273, 433, 19, 20 }, { 942, 479, 16, 16 }, { 273, 433, 19, 20 } };
    // The gain padlock gets no bounds and keeps an empty area, so its entry in the table is not
    // read.
    for (int i = 0; i < P::NumLockableParams; ++i)
        if (i != P::LockGain)
            padlocks[i]->setBounds (bounds[i]);
    padlocks[P::LockGain]->setVisible (false);   // the gain padlock is never shown
    fxViewPadlocks[0]->setBounds (397, 264, 18, 20);
    fxViewPadlocks[1]->setBounds (397, 264, 18, 20);
}

//======================================================================================================================
// The 51 parameter attachments in their order (each takes over its control's range, value, texts and double-click
// value), then the ring option boxes'.
void VeloraReverbAudioProcessorEditor::attachParameters()
{
    // Creating an attachment at once gives the control the parameter's range and present value.
    // The records stay in the list for the editor's life, because destroying an attachment cuts
    // the control off from its parameter.
    auto& state = processor.parameterTree;
    attachments.reserve (kNumAttachments);
    // Builds one record of the list. The letter in `kind` says which of the three attachment
    // pointers is filled: S for a slider, C for a combo box, B for a button. The other two stay
    // null, and `control` points to the component without owning it.
    auto attachSlider = [this, &state] (const char* id, juce::Slider& s)
    {
        ParameterAttachment a;
        a.kind = 'S';
        a.parameterID = id;
        a.control = &s;
        a.slider = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, id, s);
        attachments.push_back (std::move (a));
    };
    auto attachCombo = [this, &state] (const char* id, juce::ComboBox& c)
    {
        ParameterAttachment a;
        a.kind = 'C';
        a.parameterID = id;
        a.control = &c;
        a.comboBox = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (state, id, c);
        attachments.push_back (std::move (a));
    };
    // A button attachment writes the toggle state after a click, so a button passed here must flip
    // its state when clicked.
    auto attachButton = [this, &state] (const char* id, juce::Button& b)
    {
        ParameterAttachment a;
        a.kind = 'B';
        a.parameterID = id;
        a.control = &b;
        a.button = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (state, id, b);
        attachments.push_back (std::move (a));
    };

    attachSlider (ParamId::algo, algoKnob);
    attachButton (ParamId::algoBank, bankSwitch);
    attachSlider (ParamId::charMode, charSlider);
    attachSlider (ParamId::dryLevel, dryLevelKnob);
    attachSlider (ParamId::reverbLevel, reverbLevelKnob);
    // The depth parameters are attached twice, to the strip knob and to the FX view knob. Turning
    // one changes the parameter, and the other knob follows through its own attachment, so no code
    // has to keep the two equal. The sync buttons and division boxes further down work the same
    // way.
    attachSlider (ParamId::fxDepth, fxStripLevel[0]);
    attachSlider (ParamId::fx2Depth, fxStripLevel[1]);
    attachSlider (ParamId::fxDepth, fxViewLevel[0]);
    attachSlider (ParamId::fx2Depth, fxViewLevel[1]);
    attachSlider (ParamId::ducking, duckingKnob);
    attachSlider (ParamId::decay, decayKnob);
    attachSlider (ParamId::preDelay, preDelayKnob);
    attachSlider (ParamId::early, earlyKnob);
    attachSlider (ParamId::late, lateKnob);
    attachSlider (ParamId::lpHz, lowPassKnob);
    attachSlider (ParamId::hpHz, highPassKnob);
    attachCombo (ParamId::preampModel, preampModelBox);
    attachSlider (ParamId::preampDrive, preampDriveSlider);
    attachButton (ParamId::dualMono, dualMonoToggle);
    attachButton (ParamId::syncPreDelay, preDelaySyncToggle);
    attachCombo (ParamId::preDelayDiv, preDelayDivBox);
    attachButton (ParamId::syncDecay, decaySyncToggle);
    attachCombo (ParamId::decayDiv, decayDivBox);
    attachSlider (ParamId::width, widthKnob);
    attachSlider (ParamId::gain, gainKnob);
    attachButton (ParamId::fxEnabled, fxOnOff[0]);
    attachButton (ParamId::fx2Enabled, fxOnOff[1]);
    attachButton (ParamId::fxLfoSync, viewSyncButtons[0]);
    attachButton (ParamId::fx2LfoSync, viewSyncButtons[1]);
    attachCombo (ParamId::fxLfoDiv, viewDivisionBoxes[0]);
    attachCombo (ParamId::fx2LfoDiv, viewDivisionBoxes[1]);
    attachButton (ParamId::fxLfoSync, stripSyncButtons[0]);
    attachButton (ParamId::fx2LfoSync, stripSyncButtons[1]);
    attachCombo (ParamId::fxLfoDiv, stripDivisionBoxes[0]);
    attachCombo (ParamId::fx2LfoDiv, stripDivisionBoxes[1]);
    attachSlider (ParamId::fxFeedback, fxKnobs[0][0]);
    attachSlider (ParamId::fxTune, fxKnobs[0][1]);
    attachSlider (ParamId::fxMod, fxKnobs[0][2]);
    attachSlider (ParamId::fxTone, fxKnobs[0][3]);
    attachSlider (ParamId::fx2Feedback, fxKnobs[1][0]);
    attachSlider (ParamId::fx2Tune, fxKnobs[1][1]);
    attachSlider (ParamId::fx2Mod, fxKnobs[1][2]);
    attachSlider (ParamId::fx2Tone, fxKnobs[1][3]);
    attachSlider (ParamId::duckThresh, duckThreshKnob);
    attachSlider (ParamId::duckRange, duckRangeKnob);
    attachSlider (ParamId::duckRelease, duckReleaseKnob);
    attachSlider (ParamId::algoMod1, macroKnobs[0]);
    attachSlider (ParamId::algoMod2, macroKnobs[1]);
    attachSlider (ParamId::algoMod3, macroKnobs[2]);
    attachCombo (ParamId::oversampling, oversamplingBox);
    attachCombo (ParamId::guiScale, guiSizeBox);
    // Catches, in debug builds, a line added or removed above without a matching change of
    // kNumAttachments. The ring boxes below are kept in their own array and are not part of this
    // number.
    jassert ((int) attachments.size() == kNumAttachments);

    for (int i = 0; i < 8; ++i)
        ringAttachments[i] = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (state, kRingIds[i],
                                                                                                      ringCombos[i]);
}

//======================================================================================================================
// Text conversions the attachments would replace: the decay knob speaks seconds of the current algorithm, the FX
// knobs the unit of their slot's type and style; typed text that is not a number never reaches a parameter.
void VeloraReverbAudioProcessorEditor::installTextConversions()
{
    // The conversion reads the algorithm, character and macros when it is called, not now. The
    // knob's text can therefore become stale while its value stays put, and needs updateText again
    // when one of those changes.
    decayKnob.textFromValueFunction = [this] (double v) { return decayValueToText (v); };
    decayKnob.valueFromTextFunction = [this] (const juce::String& text) { return decayTextToValue (text); };
    // The attachment has already filled the text box by its own rule, so the text is written again
    // with the new function.
    decayKnob.updateText();

    // The filters read in the one frequency form of the window ("150 Hz", "16.97 kHz"); typed text may say kHz.
    for (auto* knob : { &lowPassKnob, &highPassKnob })
    {
        // frequencyText already ends with the unit, and the slider would add its suffix to that,
        // giving "150 Hz Hz".
        knob->setTextValueSuffix ({});
        knob->textFromValueFunction = [] (double hz) { return frequencyText (hz); };
        knob->valueFromTextFunction = [knob] (const juce::String& text)
        {
            return frequencyTextToValue (text, knob->getMinimum(), knob->getMaximum());
        };
        knob->updateText();
    }

    auto installFxKnobTextFunctions = [this] (UserSteppedSlider* knobs, int slot)
    {
        for (int k = 0; k < 4; ++k)
        {
            auto& knob = knobs[k];
            knob.setTextValueSuffix ({});
            knob.updateText();
            // Only what the user drags or types rests on the type's and style's steps (see UserSteppedSlider).
            knob.stepUserValue = [this, slot, k] (double v)
            {
                const double step = fxKnobStep (fxTypeOf (slot), fxStyleOf (slot), k, fxSyncedOf (slot));
                if (step <= 0.0)
                    return v;
                // With a step of 12.5 a dragged 30 gives lround (2.4) = 2 and so 25. The limit
                // keeps a rounded-up last step from passing 100.
                const double s = juce::jlimit (0.0, 100.0, (double) std::lround (v / step) * step);
                // A value within 0.05 of its step is left as it is. 33.33 on a step of a third is
                // not rewritten to 33.3333..., so rounding noise does not count as a change by the
                // user.
                return std::abs (v - s) > 0.05 ? s : v;
            };
            knob.textFromValueFunction = [this, slot, k] (double v)
            {
                return fxKnobText (fxTypeOf (slot), fxStyleOf (slot), k, v, fxSyncedOf (slot));
            };
            // Gives NaN when the text holds neither a known name nor a number. The wrapper put on
            // at the end of this method turns that into "keep the value".
            knob.valueFromTextFunction = [this, slot, k] (const juce::String& text)
            {
                return fxKnobParse (text, fxTypeOf (slot), fxStyleOf (slot), k, fxSyncedOf (slot));
            };
            knob.updateText();
        }
    };
    installFxKnobTextFunctions (fxKnobs[0], 0);
    installFxKnobTextFunctions (fxKnobs[1], 1);

    // Every control reads typed text by one rule: the knobs above in their own units, every other one as its plain
    // value (as the parameter would, but with a decimal comma, and keeping its value when no number is typed).
    auto readsOwnUnits = [this] (const juce::Slider* s)
    {
        // The FX knobs are recognised by their address. A knob that gets its own text reader above
        // must also be named in this test, or the loop below replaces its reader with the plain
        // number one.
        for (auto& slot : fxKnobs)
            for (auto& knob : slot)
                if (s == &knob)
                    return true;
        return s == &decayKnob || s == &lowPassKnob || s == &highPassKnob;
    };
    for (auto* s : std::initializer_list<juce::Slider*> {
             &algoKnob, &charSlider, &dryLevelKnob, &reverbLevelKnob, &fxStripLevel[0], &fxStripLevel[1],
             &duckingKnob, &fxViewLevel[0], &fxViewLevel[1], &decayKnob, &preDelayKnob, &earlyKnob, &lateKnob,
             &lowPassKnob, &highPassKnob, &fxKnobs[0][0], &fxKnobs[0][1], &fxKnobs[0][2], &fxKnobs[0][3],
             &fxKnobs[1][0], &fxKnobs[1][1], &fxKnobs[1][2], &fxKnobs[1][3], &duckThreshKnob, &duckRangeKnob,
             &duckReleaseKnob, &macroKnobs[0], &macroKnobs[1], &macroKnobs[2], &widthKnob, &gainKnob,
             &preampDriveSlider })
    {
        // The function is passed by value, so the wrapper holds a copy of the knob's own reader
        // and does not end up calling itself. This is why the loop has to run after the readers
        // above are in place. The knob's reader supplies the unit, the wrapper the range and the
        // "no number" rule.
        if (readsOwnUnits (s))
            readTypedText (*s, s->valueFromTextFunction);
        else
            readTypedText (*s, [] (const juce::String& text) { return readTypedNumber (text, false); });
    }
}


// The order matters: first the timer, so that no further tick uses the editor, then the alerts,
// which use the look-and-feel, and last the look-and-feel itself.
VeloraReverbAudioProcessorEditor::~VeloraReverbAudioProcessorEditor()
{
    stopTimer();

    // Alerts opened by the editor die with it; their handlers see the editor gone and do nothing.
    for (auto& alert : ownedAlerts)
        if (alert != nullptr && alert->isCurrentlyModal (false))
            alert->exitModalState (0);
    // This destroys the alert windows while the look-and-feel they were given in makeAlert still
    // exists. Their result functions hold a SafePointer to the editor and not a bare pointer.
    ownedAlerts.clear();

    // The look-and-feel is a member of the editor, and JUCE expects that no component still uses
    // one when it is destroyed, so canvas and editor let go of it here.
    canvas.setLookAndFeel (nullptr);
    setLookAndFeel (nullptr);
}

// Empty because the size follows from the scale and not the other way round: the canvas keeps its
// design bounds and applyGuiScale sets transform and editor size together.
void VeloraReverbAudioProcessorEditor::resized() {}

//======================================================================================================================
int VeloraReverbAudioProcessorEditor::chosenGuiScaleIndex() const
{
    // From the parameter itself: its listeners (the SIZE box's attachment among them) hear of a change before the
    // value the other reads go through does.
    if (auto* p = processor.parameterTree.getParameter (ParamId::guiScale))
        return juce::jlimit (0, 4, juce::roundToInt (p->convertFrom0to1 (p->getValue())));
    // Position 1 is 100%, the size used if the parameter does not exist.
    return 1;
}

// Turns the chosen size into the shown one. The choice, display area and frame are noted so that a
// later change can be told from what was applied. If 200% is chosen and 150% is the largest that
// fits, lastGuiScaleIndex is 4 and shownGuiScaleIndex is 3; the parameter keeps the 200%.
void VeloraReverbAudioProcessorEditor::applyGuiScale()
{
    const int chosen = chosenGuiScaleIndex();
    const auto area = displayAreaForEditor();
    const auto frame = frameAroundEditor();
    lastGuiScaleIndex = chosen;
    lastDisplayArea = area;
    lastFrame = frame;
    shownGuiScaleIndex = fittedScaleIndex (chosen, area, frame);
    const float s = kScales[shownGuiScaleIndex];
    canvas.setTransform (juce::AffineTransform::scale (s));
    setSize ((int) std::lround (kDesignWidth * s), (int) std::lround (kDesignHeight * s));
    // Comes after both indices are set, since it reads them from the members. The window is moved
    // last because its place depends on the size set just above.
    showGuiSizeChoices (area, frame);
    keepWindowOnDisplay (area);
}

// Tells whether the editor at this size, with the frame around it, fits the usable part of the
// display. The size is rounded just as applyGuiScale does it, and an exact fit counts. An empty
// area means that no display is known, and then nothing is ruled out.
bool VeloraReverbAudioProcessorEditor::scaleFits (int index, juce::Rectangle<int> userArea, juce::BorderSize<int> frame)
{
    if (userArea.isEmpty())
        return true;
    const auto s = kScales[juce::jlimit (0, 4, index)];
    const auto w = std::lround (kDesignWidth * s), h = std::lround (kDesignHeight * s);
    return w + frame.getLeftAndRight() <= userArea.getWidth() && h + frame.getTopAndBottom() <= userArea.getHeight();
}

// Goes down from the chosen size to the first one that fits. Index 0 is returned without a test,
// so there is a result even on a display too small for 75%. A smaller choice is never raised: with
// 1 chosen, the result is 1 or 0.
int VeloraReverbAudioProcessorEditor::fittedScaleIndex (int chosenIndex, juce::Rectangle<int> userArea,
                                                        juce::BorderSize<int> frame)
{
    int i = juce::jlimit (0, 4, chosenIndex);
    while (i > 0 && ! scaleFits (i, userArea, frame))
        --i;
    return i;
}

// A display source set from outside goes first. Otherwise it is the display the editor is on, or
// the primary one while the editor has no window yet. An empty rectangle means none was found, and
// scaleFits and keepWindowOnDisplay then impose nothing.
juce::Rectangle<int> VeloraReverbAudioProcessorEditor::displayAreaForEditor() const
{
    if (displayAreaSource)
        return displayAreaSource();
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    // Whether it has a window, not isShowing(): that asks the window system every time (the refresh calls this on
    // every tick).
    const auto* display = getPeer() != nullptr ? displays.getDisplayForRect (getScreenBounds())
                                               : displays.getPrimaryDisplay();
    return display != nullptr ? display->userArea : juce::Rectangle<int>();
}

juce::BorderSize<int> VeloraReverbAudioProcessorEditor::frameAroundEditor() const
{
    // A top-level window of JUCE's own is found when the editor sits in such a window. In a host's
    // window the cast gives null, and the size of the frame is taken from kHostFrame because it
    // cannot be measured from here.
    auto* window = dynamic_cast<juce::TopLevelWindow*> (getTopLevelComponent());
    if (window == nullptr)
        return kHostFrame;

    const auto inWindow = window->getLocalArea (this, getLocalBounds());
    if (! window->getLocalBounds().contains (inWindow))
        return kHostFrame; // the window has not been laid out around the editor yet
    // The order is top, left, bottom, right. An editor 1000 wide at x 8 in a window 1016 wide
    // leaves 8 on the left and 1016 - 1008 = 8 on the right. A title bar drawn by the system lies
    // outside the window's own bounds, so the peer's frame is added to this.
    juce::BorderSize<int> around (inWindow.getY(), inWindow.getX(), window->getHeight() - inWindow.getBottom(),
                                  window->getWidth() - inWindow.getRight());
    if (auto* peer = window->getPeer())
        if (const auto systemFrame = peer->getFrameSizeIfPresent())
            around = around.addedTo (*systemFrame);
    return around;
}

// Makes the size menu agree with the display: sizes that do not fit are disabled, and the chosen
// one, if it is among them, says so in its text. Texts and states are compared before they are
// written, so a call without a change leaves the box alone.
void VeloraReverbAudioProcessorEditor::showGuiSizeChoices (juce::Rectangle<int> userArea, juce::BorderSize<int> frame)
{
    static const char* const kSizeNames[5] = { "75%", "100%", "125%", "150%", "200%" };
    for (int i = 0; i < 5; ++i)
    {
        // 75% is enabled without a test because fittedScaleIndex falls back to it. Mind the two
        // ways of counting below: getItemText takes the position i, the other item calls the id i
        // + 1.
        const bool fits = i == 0 || scaleFits (i, userArea, frame);
        const juce::String text = juce::String (kSizeNames[i])
                                  + (i == lastGuiScaleIndex && ! fits ? " (too large for this screen)" : "");
        if (guiSizeBox.getItemText (i) != text)
            guiSizeBox.changeItemText (i + 1, text);
        if (guiSizeBox.isItemEnabled (i + 1) != fits)
            guiSizeBox.setItemEnabled (i + 1, fits);
    }
    // The box shows the size in use, not the chosen one. Without dontSendNotification the
    // attachment would write the smaller size to the parameter, and the user's choice would be
    // lost when a larger display comes along.
    if (guiSizeBox.getSelectedItemIndex() != shownGuiScaleIndex)
        guiSizeBox.setSelectedItemIndex (shownGuiScaleIndex, juce::dontSendNotification);
}

void VeloraReverbAudioProcessorEditor::keepWindowOnDisplay (juce::Rectangle<int> userArea)
{
    auto* window = dynamic_cast<juce::TopLevelWindow*> (getTopLevelComponent());
    if (window == nullptr || userArea.isEmpty())
        return;
    // The window with the system's frame, in screen coordinates.
    auto outer = window->getScreenBounds();
    if (auto* peer = window->getPeer())
        if (const auto systemFrame = peer->getFrameSizeIfPresent())
            outer = systemFrame->addedTo (outer);
    // On an area from 0 to 1920, a window 600 wide at x 1500 is moved to x 1320. constrainedWithin
    // may also shrink a rectangle larger than the area, which is why only its position is used.
    const auto inside = outer.constrainedWithin (userArea);
    // The window is shifted by the difference rather than set to the new position, since `outer`
    // includes the system's frame while the window's own position does not.
    if (inside.getPosition() != outer.getPosition())
        window->setTopLeftPosition (window->getPosition() + (inside.getPosition() - outer.getPosition()));
}

// Connects the canvas to the editor's paintCanvas. The canvas is a member of the editor, so the
// captured pointer is valid for as long as the canvas can paint.
void VeloraReverbAudioProcessorEditor::layoutBaseCanvas()
{
    canvas.paintCallback = [this] (juce::Graphics& g) { paintCanvas (g); };
}

// Used when the look of everything may have changed. A child with a cached image would go on
// showing its old pixels after a plain repaint, so those images are dropped first.
void VeloraReverbAudioProcessorEditor::refreshCanvas()
{
    for (auto* child : canvas.getChildren())
        if (child->getCachedComponentImage() != nullptr)
            child->getCachedComponentImage()->invalidateAll();
    canvas.repaintBackground();
}

//======================================================================================================================
float VeloraReverbAudioProcessorEditor::param (const juce::String& id, float fallback) const
{
    if (auto* v = processor.parameterTree.getRawParameterValue (id))
        return v->load();
    return fallback;
}

// Takes a plain value and converts it to the 0 to 1 the host works with. The gesture calls around
// it tell the host that this is one complete touch of the control, which it needs to record
// automation properly. An unknown id does nothing.
void VeloraReverbAudioProcessorEditor::writeParamWithGesture (const juce::String& id, float plainValue)
{
    if (auto* p = processor.parameterTree.getParameter (id))
    {
        p->beginChangeGesture();
        p->setValueNotifyingHost (p->convertTo0to1 (plainValue));
        p->endChangeGesture();
    }
}

// The same write without the gesture, so the host sees a new value but no beginning or end of a
// touch.
void VeloraReverbAudioProcessorEditor::writeParamPlain (const juce::String& id, float plainValue)
{
    if (auto* p = processor.parameterTree.getParameter (id))
        p->setValueNotifyingHost (p->convertTo0to1 (plainValue));
}

int VeloraReverbAudioProcessorEditor::globalAlgorithmIndex() const
{
    return uiAlgorithmIndex (param (ParamId::algo), param (ParamId::algoBank));
}

// The parameter counts from 1 to 3 and the tables from 0 to 2, so 3 becomes 2. The limit keeps the
// result a valid index even for a value outside that range.
int VeloraReverbAudioProcessorEditor::characterPositionIndex() const
{
    return juce::jlimit (0, 2, (int) param (ParamId::charMode, 2.0f) - 1);
}

// Limited to the known types because the result is used to look up families, knob texts and steps.
int VeloraReverbAudioProcessorEditor::fxTypeOf (int slot) const
{
    return juce::jlimit (0, kNumFxTypes - 1, (int) param (slot == 0 ? ParamId::fxType : ParamId::fx2Type));
}

// Each style family of a slot has its own parameter. The id table lists slot 0's families first
// and then slot 1's, so family 2 of the second slot is entry kNumFxStyleFamilies + 2. A type
// without a family has style 0. The result is limited to that family's own count, since the
// families differ in size.
int VeloraReverbAudioProcessorEditor::fxStyleOf (int slot) const
{
    const int family = FxTables::familyOfType (fxTypeOf (slot));
    if (family < 0)
        return 0;
    const float raw = param (kFxStyleIds[(slot == 0 ? 0 : 1) * kNumFxStyleFamilies + family]);
    return juce::jlimit (0, kFxStyleCount[family] - 1, (int) raw);
}

// A missing parameter counts as synced. Knob steps, texts and parsing all ask here, so they agree
// on whether a time is shown as a note value.
bool VeloraReverbAudioProcessorEditor::fxSyncedOf (int slot) const
{
    return param (slot == 0 ? ParamId::fxLfoSync : ParamId::fx2LfoSync, 1.0f) > 0.5f;
}

//======================================================================================================================
juce::String VeloraReverbAudioProcessorEditor::decayValueToText (double knobValue) const
{
    // The same knob position means different seconds for another algorithm, character or macro
    // setting, so all of them go into the readout.
    const float seconds = decayReadoutSeconds ((float) knobValue, globalAlgorithmIndex(), characterPositionIndex(),
                                               param (ParamId::algoMod1, 50.0f), param (ParamId::algoMod2, 50.0f),
                                               param (ParamId::algoMod3, 50.0f));
    return VeloraText::shownNumber (seconds, 2) + " s";
}

// The way back from decayValueToText: the typed number is taken as seconds. A NaN is passed on
// unchanged, so the wrapper from readTypedText can keep the knob where it is.
double VeloraReverbAudioProcessorEditor::decayTextToValue (const juce::String& text) const
{
    const double seconds = readTypedNumber (text, false);
    return std::isnan (seconds) ? seconds : (double) decayKnobForSeconds ((float) seconds);
}

// Must be given the same algorithm, character and macros as decayValueToText, or typing the shown
// time would move the knob to another place.
float VeloraReverbAudioProcessorEditor::decayKnobForSeconds (float seconds) const
{
    return decayReadoutKnob (seconds, globalAlgorithmIndex(), characterPositionIndex(), param (ParamId::algoMod1, 50.0f),
                             param (ParamId::algoMod2, 50.0f), param (ParamId::algoMod3, 50.0f));
}

// A "k" anywhere in the text means kilohertz: "16.97 kHz" gives 16970 and "1,5k" gives 1500. The
// number may stand anywhere in the text, and the result is kept within the limits passed in.
double VeloraReverbAudioProcessorEditor::frequencyTextToValue (const juce::String& text, double minHz, double maxHz)
{
    const auto s = text.trim().toLowerCase();
    const double G = readTypedNumber (s, true);
    if (std::isnan (G))
        return G;
    return juce::jlimit (minHz, maxHz, s.containsChar ('k') ? G * 1000.0 : G);
}

// A JUCE slider keeps its text box as a child Label. A slider set to NoTextBox has none, and the
// result is then null, so callers must test it.
juce::Label* VeloraReverbAudioProcessorEditor::valueBoxOf (const juce::Slider& knob)
{
    for (auto* child : knob.getChildren())
        if (auto* box = dynamic_cast<juce::Label*> (child))
            return box;
    return nullptr;
}

// The distance between the rest positions of a knob in percent, or 0 for a knob that moves freely.
// 12.5 gives nine positions from 0 to 100, 25 gives five and a third of 100 gives four. The user's
// drag and fxKnobParse both take the steps from here, so dragged and typed values land on the same
// places.
double VeloraReverbAudioProcessorEditor::fxKnobStep (int type, int style, int k, bool synced)
{
    if (k == 1 && type == RingMod) return 12.5;                                   // ring modulator ratio
    if (k == 1 && type == GateExpander && synced) return 12.5;                    // gate hold in note values
    if (style == 2 && type == SweepingFilter && k == 3 && synced) return 12.5;    // Dawn time in note values
    if (k == 3 && type == InhaleChoir) return 25.0;                               // choir vowel
    if (style == 2 && type == Chorus && k == 1) return 100.0 / 3.0;               // Dimension mode
    if (k == 1 && type == Phaser && style == 3) return 25.0;                      // Vibe speed
    if (k == 2 && ((type == Flanger && style > 0) || (type == Phaser && (style == 1 || style == 2))))
        return 25.0;                                                              // Endless sweep span
    return 0.0;
}

// Turns typed text into a knob position from 0 to 100, or NaN. It tries in order the shown texts
// of a stepped knob, a few words, the number in the unit of this type and style, and last a plain
// percent. The names must come before the numbers: a note value such as "1/4" would otherwise be
// read as the number 1.
double VeloraReverbAudioProcessorEditor::fxKnobParse (const juce::String& text, int type, int style, int k, bool synced)
{
    const auto s = text.trim().toLowerCase();

    const double step = fxKnobStep (type, style, k, synced);
    if (step > 0.0)
        for (int n = 0; n * step <= 100.001; ++n)
            if (fxKnobText (type, style, k, n * step, synced).toLowerCase() == s)
                return n * step;

    if (type == Phaser && style == 3 && k == 3)
    {
        if (s.startsWith ("chorus")) return 0.0;
        if (s.startsWith ("vibrato")) return 100.0;
    }

    if (type == GateExpander && k == 3 && s.startsWith ("full"))
        return 50.0;

    // The number may follow a word here, so "lp 800 Hz" gives 800; which filter is meant is
    // decided further down from the start of the text.
    const double G = readTypedNumber (s, true);
    if (std::isnan (G))
        return G;   // no number: the knob stays
    // F is the number as a frequency: "2 kHz" gives 2000, and nothing below 1 Hz goes on to the
    // frequency laws. It is worked out for every text but used only where the knob shows hertz.
    const double F = juce::jmax (s.containsChar ('k') ? G * 1000.0 : G, 1.0);
    const bool ms = s.contains ("ms");
    // Times without "ms" are taken as seconds: "250 ms" gives 0.25 and "2 s" gives 2.
    const double seconds = ms ? G / 1000.0 : G;

    // A law's NaN comes from a value below its domain (a negative time), so it is the bottom.
    auto fraction = [] (double f) { return std::isnan (f) ? 0.0 : 100.0 * juce::jlimit (0.0, 1.0, f); };

    // The laws give a position from 0 to 1, which `fraction` turns into percent. With sync on, the
    // time knob does not return here: a note value was already matched above, and another number
    // falls through to the plain percent at the end.
    if (type == SweepingFilter && style == 2)
    {
        if (k == 2) return clampPercent (100.0 * G / FxKnobLaw::kDawnRangeOctaves);
        if (k == 1) return fraction (FxKnobLaw::dawnStartPosition (F));
        if (k == 3 && ! synced) return fraction (FxKnobLaw::dawnPosition (seconds));
    }
    // The knobs are threshold, hold, release and key filter for k = 0 to 3. Hold leaves this block
    // when it is synced, and the filter does when the text begins with neither "lp" nor "hp"; both
    // are then read as a percent.
    if (type == GateExpander)
    {
        if (k == 2) return fraction (FxKnobLaw::gateReleasePosition (seconds));
        if (k == 1 && ! synced) return fraction (FxKnobLaw::gateHoldPosition (seconds));
        if (k == 3)
        {
            if (s.startsWith ("lp")) return fraction (FxKnobLaw::keyLowPassPosition (F));
            if (s.startsWith ("hp")) return fraction (FxKnobLaw::keyHighPassPosition (F));
        }
        if (k == 0) return fraction (FxKnobLaw::gateThresholdPosition (G));
    }
    // The comb takes the number as typed, while the phaser's notch below takes F and so
    // understands "k" for thousands.
    if (type == Flanger && (style == 1 || style == 2) && k == 1)
        return fraction (FxKnobLaw::endlessCombPosition (G));
    if (type == Phaser && (style == 1 || style == 2) && k == 1)
        return fraction (FxKnobLaw::endlessNotchPosition (F));
    if (type == SidechainPump && k == 1)    // the pump's crossover in Hz
        return fraction (FxKnobLaw::pumpCrossoverPosition (F));
    // Two knobs of this style have units of their own. The other two fall through to the percent
    // at the end, and so do those of the style after it.
    if (type == Chorus && style == 1)
    {
        if (k == 0) return fraction (FxKnobLaw::sectionPlayersPosition (G));
        if (k == 2) return fraction (FxKnobLaw::sectionDetunePosition (G));
    }
    if (type == Chorus && style == 3)
    {
        if (k == 0) return fraction (FxKnobLaw::tapeFlutterPosition (G));
        if (k == 2) return fraction (FxKnobLaw::tapeWowPosition (G));
    }
    // What is left is a plain percent: "50 %" gives 50 and "130" gives 100.
    return clampPercent (G);
}

//======================================================================================================================
std::function<void (int)> VeloraReverbAudioProcessorEditor::makeSafeResultHandler (
    std::function<void (VeloraReverbAudioProcessorEditor&, int)> handler)
{
    // A dialog's result can arrive after the editor has been closed. The SafePointer becomes null
    // when that happens and the result is dropped. The handler is given the editor as an argument,
    // so it has no need to capture `this`, which would bypass the test.
    juce::Component::SafePointer<VeloraReverbAudioProcessorEditor> safe (this);
    return [safe, handler = std::move (handler)] (int result)
    {
        if (auto* editor = safe.getComponent())
            if (handler)
                handler (*editor, result);
    };
}

std::unique_ptr<juce::AlertWindow> VeloraReverbAudioProcessorEditor::makeAlert (const juce::String& title,
                                                                             const juce::String& message,
                                                                             juce::MessageBoxIconType icon)
{
    // At the editor's size, as its menus are.
    const float scale = juce::Component::getApproximateScaleFactorForComponent (&canvas);
    auto window = std::make_unique<ScaledAlertWindow> (title, message, icon, scale);
    // The window uses the editor's look-and-feel and must be gone before it; this is why alerts
    // are kept in ownedAlerts and cleared in the destructor.
    window->setLookAndFeel (&lookAndFeel);
    return window;
}

void VeloraReverbAudioProcessorEditor::showOwnedAlert (std::unique_ptr<juce::AlertWindow> window,
                                                       std::function<void (VeloraReverbAudioProcessorEditor&, int)> onResult)
{
    if (window == nullptr)
        return;
    // The plain pointer is taken before the unique_ptr is moved into the list. It serves to find
    // the window again when its result arrives.
    auto* raw = window.get();
    ownedAlerts.push_back (std::move (window));
    auto handler = makeSafeResultHandler ([raw, onResult = std::move (onResult)] (Editor& e, int result)
    {
        // The result function runs before the window is closed, so it can still read what the user
        // entered there. It may also open another alert: the closing call searches the list afresh
        // by pointer, so a list that has grown does no harm.
        if (onResult)
            onResult (e, result);
        e.closeOwnedAlert (raw);
    });
    // The last argument tells JUCE not to delete the window when it is dismissed. ownedAlerts owns
    // it, and a second delete would follow otherwise.
    raw->enterModalState (true, juce::ModalCallbackFunction::create (std::move (handler)), false);
}

// Removes the alert from the list, which also destroys it. A pointer that is not in the list does
// nothing.
void VeloraReverbAudioProcessorEditor::closeOwnedAlert (juce::AlertWindow* window)
{
    for (auto it = ownedAlerts.begin(); it != ownedAlerts.end(); ++it)
        if (it->get() == window)
        {
            // The erase makes the iterator invalid, so the loop must be left at once.
            ownedAlerts.erase (it);
            return;
        }
}
