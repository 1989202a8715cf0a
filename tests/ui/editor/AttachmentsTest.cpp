// The 51 parameter attachments (count, order, parameter, control), the knobs' text conversions installed after them,
// and the typed-text guard.
#include "tests/support/EditorFixture.h"

#include <cmath>
#include <functional>
#include <vector>

#include "core/AlgorithmTables.h"
#include "core/FxTables.h"
#include "ui/controls/FxSharedTables.h"

using editor_test::EditorFixture;

// Checks the editor from the outside: a test sets parameters through the fixture's helpers, moves
// or types into a control, then reads the parameter back or asks the control what text or value it
// would give. Control changes are sent synchronously, so a result can be read on the next line.
// Knob texts depend on other parameters as well as on the knob's value, so the order of the set
// calls and readings inside a test matters. The later tests also call the editor's static parse
// and step functions directly, which pins the formulas apart from the controls that use them.
class AttachmentsTest : public EditorFixture
{
protected:
    // Types into a slider's text box as a user would (the box's label reports the edit to the slider).
    static void typeInto (juce::Slider& slider, const juce::String& text)
    {
        // Only direct children are searched, and the first label found is taken to be the text
        // box.
        for (auto* child : slider.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
            {
                // The synchronous notification makes the slider parse and apply the text before
                // this call returns, so callers can check the parameter straight away.
                label->setText (text, juce::sendNotificationSync);
                return;
            }
        // This marks the test as failed but does not stop it, so the caller carries on with the
        // slider untouched.
        ADD_FAILURE() << "slider has no text box";
    }
};

// The comparison goes index by index, so an attachment added in the middle of the editor's list
// needs its row at the same place here, and both sizes change together.
TEST_F (AttachmentsTest, FiftyOneAttachmentsInOrderEachOnItsControl)
{
    auto& e = *editor;
    struct Expected
    {
        // 'S' stands for a slider, 'C' for a combo box and 'B' for a button.
        char kind;
        const char* id;
        juce::Component* control;
    };
    // Six parameters appear twice because the strip and the view each have a control for them: the
    // two FX depths, LFO syncs and LFO divisions. A parameter ID is therefore not a unique key
    // into this list; the pair of ID and control is.
    const Expected expected[] = {
        { 'S', "algo", &e.algoKnob },              { 'B', "algoBank", &e.bankSwitch },
        { 'S', "charMode", &e.charSlider },        { 'S', "dryLevel", &e.dryLevelKnob },
        { 'S', "reverbLevel", &e.reverbLevelKnob }, { 'S', "fxDepth", &e.fxStripLevel[0] },
        { 'S', "fx2Depth", &e.fxStripLevel[1] },   { 'S', "fxDepth", &e.fxViewLevel[0] },
        { 'S', "fx2Depth", &e.fxViewLevel[1] },    { 'S', "ducking", &e.duckingKnob },
        { 'S', "decay", &e.decayKnob },            { 'S', "preDelay", &e.preDelayKnob },
        { 'S', "early", &e.earlyKnob },            { 'S', "late", &e.lateKnob },
        { 'S', "lpHz", &e.lowPassKnob },           { 'S', "hpHz", &e.highPassKnob },
        { 'C', "preampModel", &e.preampModelBox }, { 'S', "preampDrive", &e.preampDriveSlider },
        { 'B', "dualMono", &e.dualMonoToggle },    { 'B', "syncPreDelay", &e.preDelaySyncToggle },
        { 'C', "preDelayDiv", &e.preDelayDivBox }, { 'B', "syncDecay", &e.decaySyncToggle },
        { 'C', "decayDiv", &e.decayDivBox },       { 'S', "width", &e.widthKnob },
        { 'S', "gain", &e.gainKnob },              { 'B', "fxEnabled", &e.fxOnOff[0] },
        { 'B', "fx2Enabled", &e.fxOnOff[1] },      { 'B', "fxLfoSync", &e.viewSyncButtons[0] },
        { 'B', "fx2LfoSync", &e.viewSyncButtons[1] }, { 'C', "fxLfoDiv", &e.viewDivisionBoxes[0] },
        { 'C', "fx2LfoDiv", &e.viewDivisionBoxes[1] }, { 'B', "fxLfoSync", &e.stripSyncButtons[0] },
        { 'B', "fx2LfoSync", &e.stripSyncButtons[1] }, { 'C', "fxLfoDiv", &e.stripDivisionBoxes[0] },
        { 'C', "fx2LfoDiv", &e.stripDivisionBoxes[1] }, { 'S', "fxFeedback", &e.fxKnobs[0][0] },
        { 'S', "fxTune", &e.fxKnobs[0][1] },       { 'S', "fxMod", &e.fxKnobs[0][2] },
        { 'S', "fxTone", &e.fxKnobs[0][3] },       { 'S', "fx2Feedback", &e.fxKnobs[1][0] },
        { 'S', "fx2Tune", &e.fxKnobs[1][1] },      { 'S', "fx2Mod", &e.fxKnobs[1][2] },
        { 'S', "fx2Tone", &e.fxKnobs[1][3] },      { 'S', "duckThresh", &e.duckThreshKnob },
        { 'S', "duckRange", &e.duckRangeKnob },    { 'S', "duckRelease", &e.duckReleaseKnob },
        { 'S', "algoMod1", &e.macroKnobs[0] },     { 'S', "algoMod2", &e.macroKnobs[1] },
        { 'S', "algoMod3", &e.macroKnobs[2] },     { 'C', "oversampling", &e.oversamplingBox },
        { 'C', "guiScale", &e.guiSizeBox },
    };
    static_assert (std::size (expected) == 51, "the table lists every attachment");
    // A fatal check, because the loop below indexes the editor's list by the table's size and
    // would read past the end of a shorter one.
    ASSERT_EQ (e.attachments.size(), std::size (expected));
    for (size_t i = 0; i < std::size (expected); ++i)
    {
        // The trace counts from one, so a failure at "1" is the first row of the table.
        SCOPED_TRACE (i + 1);
        const auto& a = e.attachments[i];
        EXPECT_EQ (a.kind, expected[i].kind);
        EXPECT_EQ (a.parameterID, juce::String (expected[i].id));
        EXPECT_EQ (a.control, expected[i].control);
        // Together these three checks demand that exactly one attachment object exists per entry
        // and that it is the one its kind announces.
        EXPECT_EQ (a.slider != nullptr, a.kind == 'S');
        EXPECT_EQ (a.comboBox != nullptr, a.kind == 'C');
        EXPECT_EQ (a.button != nullptr, a.kind == 'B');
    }
}

// Values are left where each step puts them, which matters for parameters with two controls: the
// first control sends the value to one end, and the second finds it there and has to bring it back
// to the other.
TEST_F (AttachmentsTest, EveryAttachedControlEditsItsOwnParameter)
{
    for (auto& a : editor->attachments)
    {
        SCOPED_TRACE (a.parameterID);
        auto* p = processor->parameterTree.getParameter (a.parameterID);
        ASSERT_NE (p, nullptr);
        const auto range = processor->parameterTree.getParameterRange (a.parameterID);
        if (a.kind == 'S')
        {
            auto& s = *static_cast<juce::Slider*> (a.control);
            // The target is the end farther from the present value, so the move is a real change
            // and a dead attachment cannot pass. In a range of 0 to 100, a value of 70 goes to 0,
            // while 50 is not above the middle and goes to 100.
            const double target = raw (a.parameterID) > range.start + 0.5f * (range.end - range.start) ? range.start : range.end;
            s.setValue (target, juce::sendNotificationSync);
            // The tolerance is a thousandth of the range, so it suits a range in hertz as well as
            // one in percent: 0.1 for a range of 0 to 100.
            EXPECT_NEAR (raw (a.parameterID), target, 1e-3 * (range.end - range.start));
        }
        else if (a.kind == 'C')
        {
            auto& c = *static_cast<juce::ComboBox*> (a.control);
            const int last = c.getNumItems() - 1;
            // The last item is chosen unless it is already selected, in which case the first is.
            // This needs at least two items to be a change, and it relies on item indices matching
            // the parameter's choice indices.
            const int target = (int) raw (a.parameterID) == last ? 0 : last;
            c.setSelectedItemIndex (target, juce::sendNotificationSync);
            EXPECT_EQ ((int) raw (a.parameterID), target);
        }
        else
        {
            auto& b = *static_cast<juce::Button*> (a.control);
            const bool wasOn = raw (a.parameterID) > 0.5f;
            b.setToggleState (! wasOn, juce::sendNotificationSync);
            EXPECT_EQ (raw (a.parameterID) > 0.5f, ! wasOn);
        }
        // The one parameter that is put back, so the size picked by the check above does not stay
        // in force.
        if (a.parameterID == "guiScale")
            set ("guiScale", 1.0f);
    }
}

TEST_F (AttachmentsTest, DoubleClickReturnsEveryKnobToItsDefault)
{
    for (auto& a : editor->attachments)
    {
        if (a.kind != 'S')
            continue;
        SCOPED_TRACE (a.parameterID);
        auto& s = *static_cast<juce::Slider*> (a.control);
        auto* p = processor->parameterTree.getParameter (a.parameterID);
        EXPECT_TRUE (s.isDoubleClickReturnEnabled());
        // The parameter stores its default normalised to 0..1, while the slider works in the
        // parameter's own units, so the default has to be converted before the two can be
        // compared.
        EXPECT_NEAR (s.getDoubleClickReturnValue(), p->convertFrom0to1 (p->getDefaultValue()), 1e-4);
    }
    // The loop only proves that knob and parameter agree. This literal pins the default itself, so
    // changing it in both places still fails here.
    EXPECT_NEAR (editor->duckThreshKnob.getDoubleClickReturnValue(), -18.9, 1e-4);
}

TEST_F (AttachmentsTest, DecayTextReadsSecondsOfTheActiveAlgorithmRow)
{
    // The readout also depends on the macros. At 50 the seconds come out as the table has them,
    // which the two comparisons below rely on.
    for (const char* macro : { "algoMod1", "algoMod2", "algoMod3" })
        set (macro, 50.0f);
    set ("algoBank", 0.0f);
    set ("algo", 0.0f);
    set ("charMode", 1.0f);
    // The position parameter counts from 1 and the table from 0, so position 1 is index 0. The
    // knob's lower end, 0.1, must read as the first entry of that row.
    EXPECT_EQ (editor->decayKnob.getTextFromValue (0.1), juce::String (kDecayReadout[0][0][0], 2) + " s");
    EXPECT_EQ (editor->decayKnob.getTextFromValue (25.0), juce::String (decayReadoutMaxSeconds (0, 0), 2) + " s");

    // The same knob value reads differently in position 3 and in the Nova bank (rows 11..21).
    const auto pos1 = editor->decayKnob.getTextFromValue (12.0);
    // The earlier text was stored before this change, because the conversion looks at the
    // parameters in force when it is called: the same 12.0 gives another text from here on.
    set ("charMode", 3.0f);
    const auto pos3 = editor->decayKnob.getTextFromValue (12.0);
    EXPECT_NE (pos1, pos3);
    set ("algoBank", 1.0f);
    const auto nova = editor->decayKnob.getTextFromValue (12.0);
    EXPECT_NE (nova, pos3);
    // Row 11 is the second bank's first algorithm, since the first bank fills rows 0 to 10, and
    // index 2 is position 3.
    EXPECT_EQ (nova, juce::String (decayReadoutSeconds (12.0f, 11, 2, 50.0f, 50.0f, 50.0f), 2) + " s");
}

TEST_F (AttachmentsTest, DecayTextAndTypedSecondsFollowTheMacros)
{
    // Conch Shell's first macro sizes the shell: at 0 the same knob rings far shorter, and the knob says so.
    set ("algoBank", 0.0f);
    set ("algo", 6.0f);
    set ("charMode", 2.0f);
    for (const char* macro : { "algoMod1", "algoMod2", "algoMod3" })
        set (macro, 50.0f);
    // Taken while all three macros are at 50, as the reference for the reading after the first one
    // drops to 0.
    const auto neutral = editor->decayKnob.getTextFromValue (12.0);
    set ("algoMod1", 0.0f);
    const auto small = editor->decayKnob.getTextFromValue (12.0);
    EXPECT_NE (small, neutral);
    EXPECT_EQ (small, juce::String (decayReadoutSeconds (12.0f, 6, 1, 0.0f, 50.0f, 50.0f), 2) + " s");

    // Typed seconds land on the knob that reads them at these macros: a small shell needs far more of the knob.
    const double knob = editor->decayKnob.getValueFromText ("1 s");
    // A round trip: the knob value found for one second is fed to the forward formula with the
    // same macros and must give one second again.
    EXPECT_NEAR (decayReadoutSeconds ((float) knob, 6, 1, 0.0f, 50.0f, 50.0f), 1.0f, 1e-3f);
    set ("algoMod1", 50.0f);
    // `knob` was worked out with the macro at 0. Back at 50, the same typed second must land more
    // than one whole knob unit lower, so the parser has to use the current macros and not
    // remembered ones.
    EXPECT_LT (editor->decayKnob.getValueFromText ("1 s"), knob - 1.0);
}

TEST_F (AttachmentsTest, DecayTypedSecondsParseWithOrWithoutUnitAndClampToTheRow)
{
    for (const char* macro : { "algoMod1", "algoMod2", "algoMod3" })
        set (macro, 50.0f);
    set ("algoBank", 0.0f);
    set ("algo", 0.0f);
    set ("charMode", 2.0f);
    const double twoSeconds = editor->decayKnob.getValueFromText ("2 s");
    EXPECT_DOUBLE_EQ (editor->decayKnob.getValueFromText ("2s"), twoSeconds);
    EXPECT_DOUBLE_EQ (editor->decayKnob.getValueFromText ("2"), twoSeconds);
    EXPECT_NEAR (decayReadoutSeconds ((float) twoSeconds, 0, 1, 50.0f, 50.0f, 50.0f), 2.0f, 1e-3f);
    // One second more than this row can reach has to give the knob's upper end, 25.
    EXPECT_DOUBLE_EQ (editor->decayKnob.getValueFromText (juce::String (decayReadoutMaxSeconds (0, 1) + 1.0f) + " s"), 25.0);
    // Half of the row's shortest time has to give the lower end, 0.1.
    EXPECT_NEAR (editor->decayKnob.getValueFromText (juce::String (kDecayReadout[0][1][0] * 0.5f)), 0.1, 1e-6);
    // Seven lies inside the range, so a parser that fell back to either end would not pass for one
    // that keeps the value.
    set ("decay", 7.0f);
    EXPECT_DOUBLE_EQ (editor->decayKnob.getValueFromText ("long"), editor->decayKnob.getValue());   // no number: it stays
}

// JUCE's number reader turns these words into real NaN and infinity values, and clamping does not
// remove a NaN because comparisons with it are false. They must be caught before they reach the
// parameter.
TEST_F (AttachmentsTest, TypedNanOrInfKeepsTheCurrentValue)
{
    struct Case
    {
        juce::Slider* knob;
        const char* id;
    };
    const Case cases[] = { { &editor->dryLevelKnob, "dryLevel" }, { &editor->decayKnob, "decay" },
                           { &editor->fxKnobs[0][0], "fxFeedback" }, { &editor->gainKnob, "gain" },
                           { &editor->preampDriveSlider, "preampDrive" } };
    for (const auto& c : cases)
        for (auto* text : { "nan", "NaN", "inf", "-inf" })
        {
            SCOPED_TRACE (juce::String (c.id) + " <- " + text);
            const float before = raw (c.id);
            typeInto (*c.knob, text);
            EXPECT_TRUE (std::isfinite (raw (c.id)));
            EXPECT_FLOAT_EQ (raw (c.id), before);
            // The slider holds its own copy of the value, so it is checked as well as the
            // parameter.
            EXPECT_TRUE (std::isfinite (c.knob->getValue()));
        }

    // An ordinary typed number still goes through.
    typeInto (editor->dryLevelKnob, "42");
    EXPECT_NEAR (raw ("dryLevel"), 42.0f, 1e-3f);
}

// Typed text follows one rule in every value box, in the box's own units: a decimal comma reads as a point, a
// number beyond the range gives the nearer end, and text without a number leaves the value where it is. Every FX knob
// is tried under every type, style and sync its texts depend on, in both slots.
TEST_F (AttachmentsTest, EveryValueBoxReadsADecimalCommaTakesFarNumbersToTheNearerEndAndKeepsItsValueForText)
{
    std::vector<juce::Slider*> boxes;
    // A std::function because the lambda calls itself for the children, which a plain auto
    // variable does not allow inside its own initialiser.
    std::function<void (juce::Component&)> collect = [&] (juce::Component& c)
    {
        for (auto* child : c.getChildren())
        {
            // Sliders without a text box, or with one that only displays, take no typed text and
            // are left out.
            if (auto* s = dynamic_cast<juce::Slider*> (child);
                s != nullptr && s->getTextBoxPosition() != juce::Slider::NoTextBox && s->isTextBoxEditable())
                boxes.push_back (s);
            collect (*child);
        }
    };
    collect (*editor);
    ASSERT_EQ (boxes.size(), 28u);   // every knob and slider but the algorithm, the position and the strip levels

    // Which way the box's number runs: +1 when a larger number in its own text (same units) gives a larger value,
    // -1 when a smaller one (a comb's delay shortens as its knob turns up), 0 when its text holds no number.
    auto directionAt = [] (juce::Slider& box, double proportion)
    {
        // The position is a share of the slider's travel, so a skewed range is sampled where its
        // handle would stand.
        const auto text = box.getTextFromValue (box.proportionOfLengthToValue (proportion));
        const int start = text.indexOfAnyOf ("0123456789");
        if (start < 0)
            return 0;
        int end = start;
        while (end < text.length() && (juce::CharacterFunctions::isDigit (text[end]) || text[end] == '.'))
            ++end;
        // Only the first figure in the text is changed, by a quarter or at least 1, and the words
        // around it stay. "10 ms" becomes "12.5 ms"; if that gives a lower value, the box runs
        // backwards and the result is -1.
        const double n = text.substring (start, end).getDoubleValue();
        const auto larger = text.substring (0, start) + juce::String (n + std::max (std::abs (n) * 0.25, 1.0))
                            + text.substring (end);
        const double there = box.getValueFromText (text), moved = box.getValueFromText (larger);
        const bool negative = start > 0 && text[start - 1] == '-';   // "-30 dB": the larger figure is further down
        // With a minus sign the test is turned round: "-30 dB" becomes "-37.5 dB", the value
        // drops, and the box still counts as running upwards. Equal values give 0, as when the
        // text has no number that matters.
        return moved == there ? 0 : ((moved > there) != negative ? 1 : -1);
    };
    auto directionOf = [&directionAt] (juce::Slider& box)
    {
        // The first position that gives an answer decides; the others are only tried when a text
        // there has no usable number.
        for (double proportion : { 0.5, 0.3, 0.7 })   // the gate's key filter reads "Full" in the middle
            if (const int d = directionAt (box, proportion); d != 0)
                return d;
        return 0;
    };

    // `labelled`: a knob whose texts are the names of its steps ("1/8.", "1.618 Bars"), where only the names read back.
    auto checkBox = [&directionOf] (juce::Slider& box, bool labelled, const juce::String& where)
    {
        SCOPED_TRACE (where);
        const double lo = box.getMinimum(), hi = box.getMaximum();
        const int direction = labelled ? 1 : directionOf (box);
        // A fatal check inside a lambda leaves only the lambda, so the remaining boxes are still
        // tested.
        ASSERT_NE (direction, 0);
        // A box that runs backwards has its ends swapped: a huge delay must give the lowest knob
        // value.
        const double top = direction > 0 ? hi : lo, bottom = direction > 0 ? lo : hi;
        // These include a number too long for 64-bit integers and one too large for a double. Both
        // count as far numbers and go to an end, unlike the word "inf" further down, which must
        // leave the value alone.
        for (const char* far : { "1e9", "99999999999999999999", "1e999", "+1E12" })
            EXPECT_EQ (box.getValueFromText (far), top) << far;
        for (const char* far : { "-1e9", "-99999999999999999999", "-1e999" })
            EXPECT_EQ (box.getValueFromText (far), bottom) << far;

        if (! labelled)
            for (double proportion : { 0.23, 0.61, 0.87 })
            {
                const auto text = box.getTextFromValue (box.proportionOfLengthToValue (proportion));
                // Texts without a point have nothing to swap and would compare with themselves.
                if (text.containsChar ('.'))
                    EXPECT_EQ (box.getValueFromText (text.replaceCharacter ('.', ',')), box.getValueFromText (text)) << text;
            }

        // Asking for a value from text does not move the slider, so the present value still holds
        // after all the parsing above.
        const double now = box.getValue();
        for (const char* text : { "abc", "", "-", "e", "nan", "inf", "--", ",", "." })
            EXPECT_EQ (box.getValueFromText (text), now) << '"' << text << '"';
    };

    for (auto* box : boxes)
    {
        // Away from both ends, so that keeping the value can be told from jumping to an end.
        box->setValue (box->proportionOfLengthToValue (0.4), juce::sendNotificationSync);
        checkBox (*box, false, box->getName() + " " + box->getProperties()["knobRole"].toString());
    }

    using E = VeloraReverbAudioProcessorEditor;
    for (int slot = 0; slot < 2; ++slot)
        for (int type = 0; type < kNumFxTypes; ++type)
        {
            const int family = FxTables::familyOfType (type);
            // A type without a style family still needs one pass, hence at least 1; the style is
            // then not set, because there is no parameter for it.
            for (int style = 0; style < juce::jmax (1, FxTables::styleCount (family)); ++style)
                for (const bool synced : { false, true })
                {
                    set (slot == 0 ? "fxType" : "fx2Type", (float) type);
                    if (family >= 0)
                        set (FxTables::styleParamId (slot, family), (float) style);
                    set (slot == 0 ? "fxLfoSync" : "fx2LfoSync", synced ? 1.0f : 0.0f);
                    for (int k = 0; k < 4; ++k)
                    {
                        auto& knob = editor->fxKnobs[slot][k];
                        knob.setValue (37.0, juce::sendNotificationSync);
                        // A knob with a step shows the names of its resting places rather than
                        // numbers, so the step decides whether the box is checked as labelled.
                        checkBox (knob, E::fxKnobStep (type, style, k, synced) > 0.0,
                                  "FX " + juce::String (slot + 1) + " type " + juce::String (type) + " style "
                                      + juce::String (style) + (synced ? " synced" : " free") + " knob " + juce::String (k));
                    }
                }
        }

    // The cases people typed, through the value box as a user types them.
    struct Typed { juce::Slider* box; const char* id; const char* text; float value; };
    // The rows run in order and build on each other: "-1e9" leaves the gain at -24, and that is
    // the value "loud" must keep in the last row. Moving or adding a gain row changes what the
    // last one should expect.
    const Typed typed[] = {
        { &editor->lowPassKnob, "lpHz", "12,5 kHz", 12500.0f },   { &editor->lowPassKnob, "lpHz", "1e9", 20000.0f },
        { &editor->lowPassKnob, "lpHz", "-1e9", 200.0f },         { &editor->lowPassKnob, "lpHz", "99999999999999999999", 20000.0f },
        { &editor->dryLevelKnob, "dryLevel", "12,5", 12.5f },     { &editor->gainKnob, "gain", "-2,5 dB", -2.5f },
        { &editor->gainKnob, "gain", "-1e9", -24.0f },            { &editor->preDelayKnob, "preDelay", "1e9 ms", 250.0f },
        { &editor->duckThreshKnob, "duckThresh", "-12,5", -12.5f }, { &editor->gainKnob, "gain", "loud", -24.0f },
    };
    for (const auto& t : typed)
    {
        typeInto (*t.box, t.text);
        EXPECT_NEAR (raw (t.id), t.value, 1e-3f) << t.id << " <- " << t.text;
    }
}

TEST_F (AttachmentsTest, DivisionBoxesShowShortNamesInTheStripAndFullNamesInTheView)
{
    auto& strip = editor->stripDivisionBoxes[0];
    auto& view = editor->viewDivisionBoxes[0];
    ASSERT_EQ (strip.getNumItems(), 17);
    ASSERT_EQ (view.getNumItems(), 17);
    const char* shortNames[17] = { "1/16T", "1/16", "1/8T", "1/8", "1/8.", "1/4T", "1/4", "1/4.", "1/2T",
                                   "1/2", "1/2.", "1 Bar", "1.618 Bars", "2 Bars", "3 Bars", "4 Bars", "8 Bars" };
    for (int i = 0; i < 17; ++i)
    {
        EXPECT_EQ (strip.getItemText (i), juce::String (shortNames[i]));
        // Item IDs start at 1 because a JUCE combo box uses 0 for "nothing selected".
        EXPECT_EQ (strip.getItemId (i), i + 1);
        EXPECT_EQ (view.getItemText (i), juce::String (kFxLfoDivNames[i]));
    }
    EXPECT_EQ (editor->preDelayDivBox.getItemText (0), "1/64 (Default)");
    // The open list keeps the long text, while this property marks the boxes that show a shorter
    // one when closed. The shortening is checked below: "1/64 (Default)" is shown as "1/64".
    EXPECT_TRUE ((bool) editor->preDelayDivBox.getProperties()["shortClosedText"]);
    EXPECT_TRUE ((bool) editor->decayDivBox.getProperties()["shortClosedText"]);
    EXPECT_EQ (VeloraWhiteBlueLookAndFeel::comboShownText (editor->preDelayDivBox, "1/64 (Default)"), "1/64");
    EXPECT_EQ (VeloraWhiteBlueLookAndFeel::comboShownText (editor->decayDivBox, "1 Bar (Default)"), "1 Bar");
}

TEST_F (AttachmentsTest, RingBoxesListTheirChoicesWithPrefixesAndFollowTheParameter)
{
    auto* key = dynamic_cast<juce::AudioParameterChoice*> (processor->parameterTree.getParameter ("fxRingKey"));
    ASSERT_NE (key, nullptr);
    auto& box = editor->ringCombos[1];
    // The box is compared with the parameter's own choice list, so both may grow together without
    // a change here.
    ASSERT_EQ (box.getNumItems(), key->choices.size());
    set ("fxRingKey", 4.0f);
    pump();
    // The prefix belongs to the box's item texts only; the parameter's choice is the bare name.
    EXPECT_EQ (box.getText(), "Key: " + key->choices[4]);
    EXPECT_EQ (editor->ringCombos[0].getItemText (0), "Follow Notes");
    EXPECT_TRUE (editor->ringCombos[6].getItemText (0).startsWith ("Glide: "));
    EXPECT_TRUE (editor->ringCombos[7].getItemText (0).startsWith ("Bloom: "));
    // These boxes have their own attachment array and are not part of the list of 51.
    ASSERT_NE (editor->ringAttachments[7], nullptr);
}

//======================================================================================================================
// FX knobs: the texts, steps and parses installed after the attachments. A user's move goes through the knob's snap
// (as a drag, the wheel or typed text do).
namespace
{
// Calling setValue alone would skip snapValue, and a stepped knob would then rest between its
// steps.
void moveAsUser (juce::Slider& knob, double to)
{
    knob.setValue (knob.snapValue (to, juce::Slider::notDragging), juce::sendNotificationSync);
}
} // namespace

TEST_F (AttachmentsTest, RingModTuneRestsOnlyOnEighthSteps)
{
    set ("fxType", 5.0f);
    auto& tune = editor->fxKnobs[0][1];
    // 40 / 12.5 is 3.2, which rounds to 3 steps, or 37.5. Likewise 99 is 7.92 steps and goes up to
    // 100.
    moveAsUser (tune, 40.0);
    EXPECT_DOUBLE_EQ (tune.getValue(), 37.5);
    EXPECT_NEAR (raw ("fxTune"), 37.5f, 1e-4f);
    moveAsUser (tune, 99.0);
    EXPECT_DOUBLE_EQ (tune.getValue(), 100.0);

    // The same knob moves freely again under another type, so the snap has to follow the type in
    // force at the time of the move.
    set ("fxType", 0.0f);
    moveAsUser (tune, 40.0);
    EXPECT_DOUBLE_EQ (tune.getValue(), 40.0);
}

TEST_F (AttachmentsTest, DimensionChorusTuneRestsOnThirds)
{
    set ("fxType", 8.0f);
    set ("fxChorusStyle", 2.0f);
    auto& tune = editor->fxKnobs[0][1];
    // 60 is 1.8 thirds and goes to the second, 66.67; 20 is 0.6 of a third and goes up to the
    // first, 33.33.
    moveAsUser (tune, 60.0);
    EXPECT_NEAR (tune.getValue(), 200.0 / 3.0, 0.05);   // the parameter's own grid may round the third
    moveAsUser (tune, 20.0);
    EXPECT_NEAR (tune.getValue(), 100.0 / 3.0, 0.05);
}

TEST_F (AttachmentsTest, FxKnobTextFollowsTypeAndParsesBack)
{
    set ("fx2Type", 5.0f);
    EXPECT_EQ (editor->fxKnobs[1][1].getTextFromValue (100.0), "Phi Bell");
    EXPECT_DOUBLE_EQ (editor->fxKnobs[1][1].getValueFromText ("phi bell"), 100.0);
    // The digit here is part of a name. Read as a number it would give 5, so names have to be
    // matched before numbers.
    EXPECT_DOUBLE_EQ (editor->fxKnobs[1][1].getValueFromText ("+5th"), 50.0);
    // JUCE appends the suffix to whatever the text function returns, so a leftover unit would show
    // up behind the name.
    EXPECT_EQ (editor->fxKnobs[1][1].getTextValueSuffix(), juce::String());
}

TEST_F (AttachmentsTest, FxKnobParseInvertsTheReadoutFormulas)
{
    using E = VeloraReverbAudioProcessorEditor;
    struct Case
    {
        const char* text;
        int type, style, knob;
        bool synced;
        double expected;
    };
    // Worked through: "1280 Hz" gives 0.5 * 1 + 0.5 = 1, so 100, and "2.5k" lies beyond that and
    // is held at 100. "120 ms" is 0.12 s, and 0.5 * log10 (0.6) + 0.5 is about 0.389, so 38.9. A
    // bare "250" on a percent knob also stops at 100.
    const Case cases[] = {
        { "vibrato", 9, 3, 3, true, 100.0 },
        { "chorus", 9, 3, 3, true, 0.0 },
        { "2.5k", 9, 1, 1, true, 100.0 },
        { "1280 Hz", 9, 1, 1, true, 100.0 * (0.5 * std::log2 (2.0) + 0.5) },
        { "120 ms", 11, 0, 1, false, 100.0 * (0.5 * std::log10 (0.12 / 0.2) + 0.5) },
        { "lp 50", 11, 0, 3, true, 0.0 },
        { "hp 6k", 11, 0, 3, true, 100.0 },
        { "full", 11, 0, 3, true, 50.0 },
        { "-30 dB", 11, 0, 0, true, 50.0 },
        { "3.5 oct", 4, 2, 2, true, 50.0 },
        { "60 Hz", 4, 2, 1, true, 0.0 },
        { "0", 4, 2, 1, true, 0.0 },           // 0 Hz reads as the lowest Dawn start
        { "42", 0, 0, 0, true, 42.0 },
        { "250", 0, 0, 0, true, 100.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        // The parser is static and gets type, style, knob and sync as arguments, so nothing here
        // depends on the editor's state, and the result is not snapped to a step.
        EXPECT_NEAR (E::fxKnobParse (c.text, c.type, c.style, c.knob, c.synced), c.expected, 1e-6);
    }
    // No number and none of the knob's words: no value at all (the knob keeps the one it has).
    for (const char* text : { "inf", "nan", "wide", "" })
        EXPECT_TRUE (std::isnan (E::fxKnobParse (text, 0, 0, 0, true))) << text;
}

TEST_F (AttachmentsTest, FxKnobStepTable)
{
    using E = VeloraReverbAudioProcessorEditor;
    struct Case
    {
        int type, style, knob;
        bool synced;
        double step;
    };
    // A step of 0 means the knob moves freely; 12.5 gives nine resting places and 25 gives five.
    // Pairs that differ in one field show what the step depends on: sync for type 11 knob 1, style
    // for type 7 knob 2.
    const Case cases[] = {
        { 5, 0, 1, false, 12.5 }, { 11, 0, 1, true, 12.5 },  { 11, 0, 1, false, 0.0 }, { 4, 2, 3, true, 12.5 },
        { 4, 2, 3, false, 0.0 },  { 6, 0, 3, false, 25.0 },  { 8, 2, 1, true, 100.0 / 3.0 },
        { 9, 3, 1, true, 25.0 },  { 7, 1, 2, true, 25.0 },   { 7, 0, 2, true, 0.0 }, { 9, 2, 2, true, 25.0 },
        { 9, 3, 2, true, 0.0 },   { 0, 0, 1, true, 0.0 },
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (E::fxKnobStep (c.type, c.style, c.knob, c.synced), c.step)
            << c.type << "/" << c.style << "/" << c.knob;
}
