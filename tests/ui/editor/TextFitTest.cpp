// Texts of the canvas keep clear of each other and of the controls beside them, at design size (every GUI size is
// the same picture scaled).
#include "tests/support/EditorFixture.h"

using editor_test::EditorFixture;

class TextFitTest : public EditorFixture
{
protected:
    // Columns of `area` holding text ink: pixels clearly brighter than the dark panels behind them.
    static std::vector<bool> inkColumns (const juce::Image& image, juce::Rectangle<int> area)
    {
        std::vector<bool> ink ((size_t) area.getWidth(), false);
        for (int x = area.getX(); x < area.getRight(); ++x)
            for (int y = area.getY(); y < area.getBottom(); ++y)
                if (image.getPixelAt (x, y).getBrightness() > 0.35f)
                    ink[(size_t) (x - area.getX())] = true;
        return ink;
    }
};

// "OVERSAMPLE:" leaves room before the Save button on its left.
TEST_F (TextFitTest, OversampleLabelKeepsClearOfTheSaveButton)
{
    const auto image = paintCanvasOnly();
    const int saveRight = editor->saveButton.getRight();
    const auto ink = inkColumns (image, { saveRight, 56, 5, 20 });
    for (size_t i = 0; i < ink.size(); ++i)
        EXPECT_FALSE (ink[i]) << "ink at x " << saveRight + (int) i;
}

// The gate's hold readout sits right of the division box, never under it, whatever the hold.
TEST_F (TextFitTest, GateHoldReadoutKeepsClearOfTheDivisionBox)
{
    editor->fxViewOpen = true;
    set ("fxEnabled", 1.0f);
    set ("fxType", 11.0f);
    for (float sync : { 1.0f, 0.0f })
        for (float tune : { 0.0f, 37.5f, 50.0f, 62.5f, 99.0f, 100.0f })
        {
            set ("fxLfoSync", sync);
            set ("fxTune", tune);
            SCOPED_TRACE (editor->readCanvasState().readout);
            const auto box = editor->viewDivisionBoxes[0].getBounds();
            const auto ink = inkColumns (paintCanvasOnly(), { box.getRight() - 8, box.getY() + 2, 10, box.getHeight() - 4 });
            for (size_t i = 0; i < ink.size(); ++i)
                EXPECT_FALSE (ink[i]) << "ink at x " << box.getRight() - 8 + (int) i;
        }
}

// The nine note values around a synced gate's Hold knob stand apart: at least 12 units of clear panel between
// neighbours along the top of the arc ("1/8T", "1/8", "1/8.").
TEST_F (TextFitTest, SteppedLabelsAtTheTopOfTheArcStandApart)
{
    editor->fxViewOpen = true;
    set ("fxEnabled", 1.0f);
    set ("fxType", 11.0f);
    set ("fxLfoSync", 1.0f);
    const auto ink = inkColumns (paintCanvasOnly(), { 580, 312, 110, 20 });

    std::vector<std::pair<int, int>> runs;   // [first, last] ink column of each label
    for (int x = 0; x < (int) ink.size(); ++x)
        if (ink[(size_t) x])
        {
            if (runs.empty() || x > runs.back().second + 4)   // the letters of one label lie closer than that
                runs.push_back ({ x, x });
            else
                runs.back().second = x;
        }
    ASSERT_EQ (runs.size(), 3u);
    for (size_t i = 1; i < runs.size(); ++i)
        EXPECT_GE (runs[i].first - runs[i - 1].second - 1, 12) << "between labels " << i - 1 << " and " << i;
}

// A knob's value box being typed in holds the whole text (nothing scrolled out of sight), for every knob of the
// window at both ends of its range and at seeded random values; the low-pass box at "11.61 kHz" among them.
TEST_F (TextFitTest, TextTypedInAValueBoxFitsTheBox)
{
    std::vector<juce::Slider*> sliders;
    std::function<void (juce::Component&)> collect = [&] (juce::Component& c)
    {
        if (auto* s = dynamic_cast<juce::Slider*> (&c))
            sliders.push_back (s);
        for (auto* child : c.getChildren())
            collect (*child);
    };
    collect (editor->canvas);
    ASSERT_GT (sliders.size(), 30u);

    juce::Random random (33);
    set ("lpHz", 11610.0f);
    for (auto* s : sliders)
    {
        auto* box = VeloraReverbAudioProcessorEditor::valueBoxOf (*s);
        if (box == nullptr || ! box->isEditable())
            continue;
        std::vector<double> values { s->getValue(), s->getMinimum(), s->getMaximum() };
        for (int i = 0; i < 4; ++i)
            values.push_back (s->proportionOfLengthToValue (random.nextDouble()));
        for (const double v : values)
        {
            s->setValue (v, juce::dontSendNotification);
            box->showEditor();
            auto* typed = box->getCurrentTextEditor();
            ASSERT_NE (typed, nullptr);
            const auto border = typed->getBorder();
            EXPECT_LE (typed->getTextWidth(), typed->getWidth() - border.getLeftAndRight())
                << s->getName() << " " << box->getText() << " (" << typed->getText() << ")";
            box->hideEditor (true);
        }
    }
}
