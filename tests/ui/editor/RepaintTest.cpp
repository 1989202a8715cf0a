// What a change repaints: the refresh repaints only the areas of the canvas whose drawing changed, and nothing when
// the changed parameter is drawn by its own control alone (a level, the decay, the pan, host automation of them).
#include "tests/support/EditorFixture.h"

#include <set>

using editor_test::EditorFixture;
using Area = VeloraReverbAudioProcessorEditor::CanvasArea;

class RepaintTest : public EditorFixture
{
protected:
    void tick (int n = 1)
    {
        for (int i = 0; i < n; ++i)
            editor->timerCallback();
    }

    // A view with nothing moving: FX 1 on and active, the sparkle of switching it on faded, audio running.
    void settle (bool fxView, float fxType)
    {
        set ("fxEnabled", 1.0f);
        set ("fx2Enabled", 0.0f);
        set ("fxType", fxType);
        set ("fxLfoSync", 1.0f);
        editor->activeFxSlot = 0;
        editor->fxViewOpen = fxView;
        processor->hostBpm = 120.0f;
        tick (100);
    }

    juce::String repaintedNames() const
    {
        juce::StringArray names;
        for (auto area : editor->lastRepaintedAreas)
            names.add (VeloraReverbAudioProcessorEditor::nameOf (area));
        names.sort (false);
        return names.joinIntoString (" ");
    }


    // Every pixel that differs between the two pictures lies inside one of the areas; the first one outside is
    // reported.
    static juce::String pixelOutside (const juce::Image& a, const juce::Image& b, const std::vector<Area>& areas)
    {
        juce::RectangleList<int> allowed;
        for (auto area : areas)
            allowed.add (VeloraReverbAudioProcessorEditor::boundsOf (area));
        const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < a.getHeight(); ++y)
        {
            const auto* ra = reinterpret_cast<const juce::uint32*> (da.getLinePointer (y));
            const auto* rb = reinterpret_cast<const juce::uint32*> (db.getLinePointer (y));
            for (int x = 0; x < a.getWidth(); ++x)
                if (ra[x] != rb[x] && ! allowed.containsPoint ({ x, y }))
                    return juce::String (x) + ", " + juce::String (y);
        }
        return {};
    }
};

//======================================================================================================================
TEST_F (RepaintTest, WhichParameterRepaintsWhichAreas)
{
    struct Row
    {
        bool fxView;
        float fxType;          // FX 1's type while the row runs
        const char* parameter;
        float value;
        const char* areas;     // the names of the areas repainted by the next refresh, sorted
    };
    const Row rows[] = {
        // Reverb view: the controls draw themselves; the canvas only where it shows the value.
        { false, 8, "dryLevel", 10, "" },
        { false, 8, "reverbLevel", 10, "" },
        { false, 8, "decay", 12, "" },
        { false, 8, "preDelay", 80, "" },
        { false, 8, "gain", -6, "" },
        { false, 8, "width", 40, "" },
        { false, 8, "lpHz", 5000, "" },
        { false, 8, "panX", 60, "" },
        { false, 8, "ducking", 40, "" },
        { false, 8, "fxFeedback", 90, "" },
        { false, 8, "fx2Depth", 90, "" },        // FX 2 is not the slot shown
        { false, 8, "fxType", 3, "" },           // the type selector shows it
        { false, 8, "fxDepth", 90, "fxSummary" },
        { false, 8, "fxTarget", 1, "fxSummary" },
        { false, 8, "fxEnabled", 0, "fxSummary" },
        { false, 8, "charMode", 1, "characterBox" },
        { false, 8, "algo", 3, "algorithmBanner characterBox" },
        { false, 8, "algoBank", 1, "algorithmBanner characterBox" },
        // FX view of a synced gate: the hold labels and readout follow Tune; release and threshold are the knobs'.
        { true, 11, "fxMod", 90, "" },
        { true, 11, "fxFeedback", 90, "" },
        { true, 11, "dryLevel", 10, "" },
        { true, 11, "fx2Tune", 90, "" },
        { true, 11, "fxLfoDiv", 3, "" },
        { true, 11, "fxTune", 100, "lfoReadout tuneLabels" },
        { true, 11, "fxLfoSync", 0, "lfoReadout tuneLabels" },
        { true, 11, "fxDepth", 90, "fxSummary" },
        { true, 11, "fxType", 5, "aboutThisFx fxHeading fxKnobTitles lfoHeading lfoReadout tuneLabels" },
        { true, 11, "fxGateStyle", 2, "aboutThisFx fxKnobTitles" },
        // FX view of a chorus: the division sets the LFO's period.
        { true, 8, "fxLfoDiv", 3, "lfoReadout" },
        { true, 8, "fxTone", 90, "" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.fxView ? "FX view, " : "reverb view, ") + row.parameter);
        closeEditor();
        processor = std::make_unique<VeloraReverbAudioProcessor>();
        openEditor();
        settle (row.fxView, row.fxType);
        ASSERT_TRUE (editor->lastRepaintedAreas.empty()) << repaintedNames();

        set (row.parameter, row.value);
        tick();
        EXPECT_EQ (repaintedNames(), juce::String (row.areas));
        tick();
        EXPECT_TRUE (editor->lastRepaintedAreas.empty()) << "repainted again: " << repaintedNames();
    }
}

TEST_F (RepaintTest, ViewStateAndTempoRepaintOnlyWhereTheyAreDrawn)
{
    settle (false, 8);
    editor->padlocksShown = true;        // the "ALGO MODIFICATIONS" title moves over
    tick();
    EXPECT_EQ (repaintedNames(), "characterTitle");

    editor->algoLabOpen = true;          // the knob row's titles change
    tick();
    EXPECT_EQ (repaintedNames(), "knobTitleRow");

    processor->hostBpm = 133.0f;         // the character box shows the host tempo
    tick();
    EXPECT_EQ (repaintedNames(), "characterBox");

    editor->activeFxSlot = 1;            // the FX strip's panel names the slot by its border
    tick();
    EXPECT_EQ (repaintedNames(), "fxStripPanel fxSummary");

    editor->fxViewOpen = true;
    tick();
    EXPECT_EQ (repaintedNames(), "whole");

    editor->activeFxSlot = 0;            // the FX view draws everything in the slot's colour
    tick();
    EXPECT_EQ (repaintedNames(), "fxPanel fxStripPanel fxSummary");
}

// The areas are complete: whatever the canvas draws differently after any parameter moved lies inside the areas
// the refresh repaints for that change, in the reverb view and in FX views whose panels read the most parameters.
TEST_F (RepaintTest, ChangedPixelsLieInsideTheRepaintedAreasForEveryParameter)
{
    struct View { const char* name; bool fxView; bool lab; float fxType; const char* styleId; float style; };
    const View views[] = {
        { "reverb view, algorithm lab", false, true, 8, "fxChorusStyle", 1 },
        { "FX view, gate", true, false, 11, "fxGateStyle", 0 },
        { "FX view, Dawn filter", true, false, 4, "fxFilterStyle", 2 },
        { "FX view, choir", true, false, 6, "fxFilterStyle", 0 },
    };
    for (const auto& view : views)
    {
        SCOPED_TRACE (view.name);
        closeEditor();
        processor = std::make_unique<VeloraReverbAudioProcessor>();
        openEditor();
        set (view.styleId, view.style);
        settle (view.fxView, view.fxType);
        editor->algoLabOpen = view.lab;

        for (auto* ranged : hostParameters())
        {
            SCOPED_TRACE (ranged->getParameterID());
            const float start = ranged->getValue();
            auto stateBefore = editor->readCanvasState();
            auto before = paintCanvasOnly();
            for (float normalised : { 0.0f, 1.0f, 0.37f, start })
            {
                ranged->setValueNotifyingHost (normalised);
                const auto stateAfter = editor->readCanvasState();
                auto after = paintCanvasOnly();
                const auto areas = VeloraReverbAudioProcessorEditor::changedCanvasAreas (stateBefore, stateAfter);
                EXPECT_EQ (pixelOutside (before, after, areas), juce::String()) << "at " << normalised;
                stateBefore = stateAfter;
                before = after;
            }
        }
    }
}

// At rest (FX 1 on, nothing touched, no audio: the editor's own LFOs run) only the parts that move repaint, and only
// the strips of them that move: the LFO light, the wave button's small scope, the scope's dot, the chips' lights and
// a 3D FX's orbit on the panner (before, each of them repainted whole: about 6 % of the window per refresh).
TEST_F (RepaintTest, AtRestOnlyTheStripsThatMoveRepaint)
{
    // Records what the canvas is asked to repaint, per refresh (it paints as without an image).
    struct RepaintRecorder : juce::CachedComponentImage
    {
        explicit RepaintRecorder (juce::Component& c)
            : owner (c)
        {}
        void paint (juce::Graphics& g) override { owner.paintEntireComponent (g, true); }
        bool invalidateAll() override { return invalidate (owner.getLocalBounds()); }
        bool invalidate (const juce::Rectangle<int>& area) override
        {
            asked.add (area);
            return true;
        }
        void releaseResources() override {}
        juce::Component& owner;
        juce::RectangleList<int> asked;
    };

    struct View
    {
        const char* name;
        bool fxView;
        int fxType;
        float mostPercent;
    };
    const View views[] = {
        { "main view, chorus", false, Chorus, 0.5f },
        { "main view, Vortex orbiting the panner", false, VortexPingPong, 2.0f },
        { "FX view, chorus", true, Chorus, 1.0f },
        { "FX view, gate", true, GateExpander, 0.4f },
    };
    for (const auto& view : views)
    {
        SCOPED_TRACE (view.name);
        closeEditor();
        processor = std::make_unique<VeloraReverbAudioProcessor>();
        openEditor();
        set ("fxEnabled", 1.0f);
        set ("fxType", (float) view.fxType);
        editor->fxViewOpen = view.fxView;
        processor->lastProcessMs = juce::Time::getMillisecondCounter() - 1000; // no audio: the editor's LFOs run
        auto tickAfter33ms = [this]
        {
            editor->lastTickMs -= 33.0;
            editor->timerCallback();
        };
        for (int i = 0; i < 100; ++i) // the sparkle of switching FX 1 on fades
            tickAfter33ms();

        auto* recorder = new RepaintRecorder (editor->canvas);
        editor->canvas.setCachedComponentImage (recorder);
        double area = 0.0;
        constexpr int kTicks = 30;
        for (int i = 0; i < kTicks; ++i)
        {
            recorder->asked.clear();
            tickAfter33ms();
            for (const auto& r : recorder->asked)
                area += (double) r.getWidth() * r.getHeight();
        }
        const double percent = 100.0 * area / kTicks / (1160.0 * 652.0);
        EXPECT_LT (percent, view.mostPercent) << "of the window repainted per refresh";
    }
}
