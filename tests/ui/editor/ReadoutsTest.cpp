// Knob readouts speak one language: one frequency form ("150 Hz", "16.97 kHz") and one percent form across a view,
// and the pump's "Crossover Hz" knob reads in Hz; every readout can be typed back.
#include "tests/support/EditorFixture.h"

using editor_test::EditorFixture;

class ReadoutsTest : public EditorFixture {};

TEST_F (ReadoutsTest, FilterKnobsReadInHertzBelowOneKilohertzAndInKilohertzAbove)
{
    struct Case { bool lowPass; double hz; const char* text; };
    const Case cases[] = {
        { true, 16970.0, "16.97 kHz" }, { true, 20000.0, "20.00 kHz" }, { true, 4500.0, "4.50 kHz" },
        { true, 999.0, "999 Hz" },      { true, 200.0, "200 Hz" },      { false, 150.0, "150 Hz" },
        { false, 2000.0, "2.00 kHz" },
    };
    for (const auto& c : cases)
    {
        auto& knob = c.lowPass ? editor->lowPassKnob : editor->highPassKnob;
        EXPECT_EQ (knob.getTextFromValue (c.hz), c.text);
        EXPECT_NEAR (knob.getValueFromText (c.text), c.hz, 5.0) << c.text;   // what it shows can be typed back
    }

    struct Typed { const char* text; double hz; };
    const Typed typed[] = { { "12.5 kHz", 12500.0 }, { "12.5k", 12500.0 }, { "800", 800.0 }, { "800 Hz", 800.0 },
                            { "50", 200.0 }, { "90 kHz", 20000.0 } };
    for (const auto& t : typed)
        EXPECT_DOUBLE_EQ (editor->lowPassKnob.getValueFromText (t.text), t.hz) << t.text;

    const double before = editor->lowPassKnob.getValue();
    EXPECT_DOUBLE_EQ (editor->lowPassKnob.getValueFromText ("nan"), before);
}

TEST_F (ReadoutsTest, FxKnobsOfOneViewShareOnePercentForm)
{
    for (int type : { 0, 1, 2, 10, 8 })
    {
        SCOPED_TRACE (type);
        set ("fxType", (float) type);
        set ("fxChorusStyle", 0.0f);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ (editor->fxKnobs[0][k].getTextFromValue (50.0), "50.0 %") << "knob " << k;
    }
}

TEST_F (ReadoutsTest, PumpCrossoverReadsInHertzAndCanBeTypedBack)
{
    set ("fx2Type", 3.0f);
    auto& tune = editor->fxKnobs[1][1];
    EXPECT_EQ (tune.getTextFromValue (50.0), "260 Hz");
    EXPECT_EQ (tune.getTextFromValue (0.0), "155 Hz");
    EXPECT_EQ (tune.getTextFromValue (100.0), "437 Hz");
    for (const char* text : { "300 Hz", "155 Hz", "437 Hz", "200" })
        EXPECT_EQ (tune.getTextFromValue (tune.getValueFromText (text)), juce::String (text).upToFirstOccurrenceOf (" ", false, false) + " Hz")
            << text;
    EXPECT_DOUBLE_EQ (tune.getValueFromText ("5 kHz"), 100.0);   // beyond the top: the knob's end
}
