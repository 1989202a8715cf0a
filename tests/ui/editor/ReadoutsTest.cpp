// Knob readouts speak one language: one frequency form ("150 Hz", "16.97 kHz") and one percent form across a view,
// and the pump's "Crossover Hz" knob reads in Hz; every readout can be typed back.
#include "tests/support/EditorFixture.h"
#include "presets/PresetLibrary.h"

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

//======================================================================================================================
// Readouts follow every parameter they read, however it moved.
namespace
{
void collectSliders (juce::Component& c, std::vector<juce::Slider*>& out)
{
    if (auto* s = dynamic_cast<juce::Slider*> (&c))
        out.push_back (s);
    for (auto* child : c.getChildren())
        collectSliders (*child, out);
}
} // namespace

// Velora Hall: the macros dragged, automated, pasted with a DNA and loaded with a preset that differs only in them.
TEST_F (ReadoutsTest, DecayBoxFollowsTheMacrosHoweverTheyMove)
{
    set ("algoBank", 0.0f);
    set ("algo", 0.0f);
    editor->timerCallback();
    auto* box = VeloraReverbAudioProcessorEditor::valueBoxOf (editor->decayKnob);
    ASSERT_NE (box, nullptr);
    auto expectedText = [this]
    {
        return juce::String (decayReadoutSeconds ((float) editor->decayKnob.getValue(), editor->globalAlgorithmIndex(),
                                                  editor->characterPositionIndex(), raw ("algoMod1"), raw ("algoMod2"),
                                                  raw ("algoMod3")),
                             2)
               + " s";
    };
    const auto neutral = box->getText();
    ASSERT_EQ (neutral, expectedText());

    // The user drags the three macros to 0 / 0 / 100.
    editor->macroKnobs[0].setValue (0.0, juce::sendNotificationSync);
    editor->macroKnobs[1].setValue (0.0, juce::sendNotificationSync);
    editor->macroKnobs[2].setValue (100.0, juce::sendNotificationSync);
    editor->timerCallback();
    EXPECT_NE (box->getText(), neutral);
    EXPECT_EQ (box->getText(), expectedText()) << "after dragging the macros";

    // A preset file that differs only in the macros.
    const auto file = juce::File::createTempFile (".vprpreset");
    ASSERT_TRUE (PresetLibrary::writePresetFile (processor->parameterTree.copyState(), file));
    for (const char* macro : { "algoMod1", "algoMod2", "algoMod3" })
        set (macro, 50.0f);
    editor->timerCallback();
    EXPECT_EQ (box->getText(), expectedText()) << "after host automation";
    editor->handlePresetFileChosen (false, file);
    editor->timerCallback();
    EXPECT_EQ (box->getText(), expectedText()) << "after the preset file";
    file.deleteFile();

    // A DNA that differs only in the macros.
    editor_test::TestClipboard clipboard;
    setClipboardAccessForTesting (&clipboard);
    editor->copyPresetDnaToClipboard();
    set ("algoMod1", 90.0f);
    set ("algoMod3", 10.0f);
    editor->timerCallback();
    EXPECT_EQ (box->getText(), expectedText()) << "after host automation";
    editor->pastePresetDnaFromClipboard();
    editor->timerCallback();
    EXPECT_EQ (box->getText(), expectedText()) << "after the DNA paste";
    setClipboardAccessForTesting (nullptr);
}

// A position's "(5.9s max)" names the longest decay the decay box reaches at the macros set now, for every algorithm
// and position, the macros at their centre, at corners and in between (Velora Hall at 0 / 0 / 100 among them).
TEST_F (ReadoutsTest, PositionTextNamesTheLongestDecayTheBoxReachesAtTheCurrentMacros)
{
    struct Macros { float m1, m2, m3; };
    const Macros settings[] = { { 50.0f, 50.0f, 50.0f }, { 0.0f, 0.0f, 100.0f }, { 100.0f, 100.0f, 0.0f },
                                { 0.0f, 0.0f, 0.0f }, { 12.5f, 87.5f, 33.0f } };
    int named = 0;
    for (int algo = 0; algo < 22; ++algo)
        for (int position = 1; position <= 3; ++position)
            for (const auto& m : settings)
            {
                set ("algoBank", algo >= 11 ? 1.0f : 0.0f);
                set ("algo", (float) (algo % 11));
                set ("charMode", (float) position);
                set ("algoMod1", m.m1);
                set ("algoMod2", m.m2);
                set ("algoMod3", m.m3);
                paintCanvasOnly();
                const auto text = editor->positionTextCache.key.upToFirstOccurrenceOf ("|", false, false);
                const int marker = text.indexOf ("s max");
                if (marker < 0)
                    continue;
                int start = marker;
                while (start > 0 && juce::String ("0123456789.").containsChar (text[start - 1]))
                    --start;
                const double stated = text.substring (start, marker).getDoubleValue();

                double longest = 0.0;
                for (int hundredths = 10; hundredths <= 2500; ++hundredths)   // the knob's range in its steps
                {
                    const auto shown = editor->decayKnob.getTextFromValue (hundredths / 100.0);
                    longest = std::max (longest, shown.getDoubleValue());
                }
                EXPECT_NEAR (stated, longest, 0.05 + 1e-9)
                    << text << " (algorithm " << algo + 1 << ", position " << position << ", macros " << m.m1 << " / "
                    << m.m2 << " / " << m.m3 << ")";
                ++named;
            }
    EXPECT_GE (named, 40 * 5);
}

// A figure the window shows with fewer places than it has rounds a half away from zero, and the FX strip's whole
// percent agrees with the FX view's figure: a depth of 54.5 % reads LEVEL 55 %, on both slots and every step of the
// knob; a host tempo of 120.25 reads 120.3 BPM.
TEST_F (ReadoutsTest, FiguresShownShorterRoundHalvesAwayFromZero)
{
    for (int slot = 0; slot < 2; ++slot)
    {
        editor->selectFxSlot (slot);
        const auto* depth = slot == 0 ? "fxDepth" : "fx2Depth";
        for (int tenths = 0; tenths <= 1000; ++tenths)
        {
            set (depth, (float) tenths / 10.0f);
            const double fxView = editor->fxViewLevel[slot].getTextFromValue (raw (depth)).getDoubleValue();
            ASSERT_NEAR (fxView, tenths / 10.0, 1e-9);
            EXPECT_EQ (editor->readCanvasState().levelPercent, (int) std::floor (fxView + 0.5))
                << "slot " << slot + 1 << " at " << fxView << " %";
        }
    }

    struct Tempo { float bpm; const char* shown; };
    for (const auto& t : { Tempo { 120.25f, "120.3" }, Tempo { 97.75f, "97.8" }, Tempo { 120.0f, "120.0" },
                           Tempo { 89.5f, "89.5" } })
    {
        processor->hostBpm = t.bpm;
        EXPECT_EQ (editor->readCanvasState().tempoText, juce::String (t.shown));
    }
}

// Seeded random host automation of every parameter, a few at a time: one refresh later every knob's box shows the
// text of the value it holds under the settings now (the decay's macros and algorithm, an FX knob's type, style and
// sync, a synced time's tempo division).
TEST_F (ReadoutsTest, EveryKnobBoxFollowsHostAutomationOfAnyParameter)
{
    std::vector<juce::Slider*> sliders;
    collectSliders (editor->canvas, sliders);
    ASSERT_GT (sliders.size(), 30u);
    const auto parameters = hostParameters();
    juce::Random random (33);
    for (int batch = 0; batch < 300; ++batch)
    {
        for (int w = 1 + random.nextInt (4); --w >= 0;)
            parameters[(size_t) random.nextInt ((int) parameters.size())]->setValueNotifyingHost (random.nextFloat());
        editor->timerCallback();
        for (auto* s : sliders)
            if (auto* box = VeloraReverbAudioProcessorEditor::valueBoxOf (*s))
                ASSERT_EQ (box->getText(), s->getTextFromValue (s->getValue()))
                    << s->getName() << " after batch " << batch;
    }
}
