// Every FX knob of both slots sits at its parameter's value and shows that value's text, whatever changed the sound
// and in whatever order its values arrived: dice rolls, the dice menu's undo, a memory slot, a DNA paste, preset
// files and programs, a host's state restore and host automation. Only what the user drags or types rests on the
// steps of the slot's type and style.
#include "tests/support/EditorFixture.h"

#include "presets/PresetLibrary.h"

using editor_test::EditorFixture;
using editor_test::TestClipboard;
using E = VeloraReverbAudioProcessorEditor;

namespace
{
const char* knobId (int slot, int k)
{
    const auto& id = ParamId::fx[slot];
    const char* ids[] = { id.feedback, id.tune, id.mod, id.tone };
    return ids[k];
}

// The ids a change to a slot's sound touches: type, styles, sync and the four knobs.
std::vector<const char*> slotIds (int slot)
{
    const auto& id = ParamId::fx[slot];
    std::vector<const char*> ids { id.type, id.lfoSync, id.feedback, id.tune, id.mod, id.tone };
    for (auto* style : id.style)
        ids.push_back (style);
    return ids;
}
} // namespace

class FxKnobsHoldTheirParametersTest : public EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        setClipboardAccessForTesting (&clipboard);
    }

    void TearDown() override
    {
        setClipboardAccessForTesting (nullptr);
        EditorFixture::TearDown();
    }

    // After one refresh: every FX knob whose value or text is not its parameter's, with the slot's type and style.
    juce::String knobsAwayFromTheirParameters()
    {
        editor->timerCallback();
        juce::StringArray wrong;
        for (int s = 0; s < 2; ++s)
            for (int k = 0; k < 4; ++k)
            {
                auto& knob = editor->fxKnobs[s][k];
                const double value = raw (knobId (s, k));
                const auto where = juce::String (knobId (s, k)) + " (type " + juce::String (editor->fxTypeOf (s))
                                   + ", style " + juce::String (editor->fxStyleOf (s)) + ")";
                auto* box = E::valueBoxOf (knob);
                if (std::abs (knob.getValue() - value) > 1.0e-3)
                    wrong.add (where + ": knob " + juce::String (knob.getValue()) + ", parameter "
                               + juce::String (value));
                else if (box == nullptr || box->getText() != knob.getTextFromValue (value))
                    wrong.add (where + ": shows \"" + (box != nullptr ? box->getText() : juce::String ("nothing"))
                               + "\", parameter reads \"" + knob.getTextFromValue (value) + "\"");
            }
        return wrong.joinIntoString ("; ");
    }

    TestClipboard clipboard;
};

TEST_F (FxKnobsHoldTheirParametersTest, AfterRollsUndoMemorySlotsAndDnaPastes)
{
    set ("fxEnabled", 1.0f);
    set ("fx2Enabled", 1.0f);
    const int sides[] = { 4, 6, 20 };
    for (int roll = 0; roll < 60; ++roll)
    {
        editor->handleDiceClick (sides[roll % 3]);
        ASSERT_EQ (knobsAwayFromTheirParameters(), juce::String()) << "after roll " << roll;

        if (roll % 5 == 1)
        {
            editor->handleMemorySlotAction (roll % 4, false); // stores the rolled sound
            editor->handleDiceClick (sides[(roll + 1) % 3]);
            editor->handleDiceMenuResult (6, 1); // undo the last roll
            ASSERT_EQ (knobsAwayFromTheirParameters(), juce::String()) << "after the undo of roll " << roll;
            editor->handleDiceClick (sides[(roll + 2) % 3]);
            editor->handleMemorySlotAction (roll % 4, false); // recalls the stored sound
            ASSERT_EQ (knobsAwayFromTheirParameters(), juce::String()) << "after recalling roll " << roll;
        }
        if (roll % 5 == 3)
        {
            editor->copyPresetDnaToClipboard();
            editor->handleDiceClick (sides[(roll + 1) % 3]);
            editor->pastePresetDnaFromClipboard();
            ASSERT_EQ (knobsAwayFromTheirParameters(), juce::String()) << "after pasting the DNA of roll " << roll;
        }
    }
}

TEST_F (FxKnobsHoldTheirParametersTest, AfterEveryFactoryPresetFileAndProgram)
{
    processor->ensureFactoryPresetsOnDisk();
    auto files = VeloraConstants::getRootPresetsFolder().findChildFiles (juce::File::findFiles, true, "*.vprpreset");
    files.sort();
    ASSERT_GE (files.size(), 122);
    for (const auto& file : files)
    {
        editor->handlePresetFileChosen (false, file);
        EXPECT_EQ (knobsAwayFromTheirParameters(), juce::String()) << file.getFileName();
    }
    for (int program = 0; program < 122; ++program)
    {
        processor->setCurrentProgram (program);
        EXPECT_EQ (knobsAwayFromTheirParameters(), juce::String()) << "program " << program;
    }
}

// States saved by another instance whose FX slots were set to seeded random types, styles, syncs and knob values.
TEST_F (FxKnobsHoldTheirParametersTest, AfterHostStateRestores)
{
    juce::Random random (33);
    VeloraReverbAudioProcessor other;
    for (int restore = 0; restore < 60; ++restore)
    {
        for (int s = 0; s < 2; ++s)
            for (auto* id : slotIds (s))
                other.parameterTree.getParameter (id)->setValueNotifyingHost (random.nextFloat());
        juce::MemoryBlock state;
        other.getStateInformation (state);
        processor->setStateInformation (state.getData(), (int) state.getSize());
        ASSERT_EQ (knobsAwayFromTheirParameters(), juce::String()) << "after restore " << restore;
    }
}

// A host writes types, styles, syncs and knobs of both slots in seeded random orders, several values per refresh.
TEST_F (FxKnobsHoldTheirParametersTest, AfterHostAutomationInAnyOrder)
{
    juce::Random random (3333);
    std::vector<const char*> ids = slotIds (0);
    for (auto* id : slotIds (1))
        ids.push_back (id);
    for (int batch = 0; batch < 400; ++batch)
    {
        const int writes = 1 + random.nextInt (6);
        for (int w = 0; w < writes; ++w)
            processor->parameterTree.getParameter (ids[(size_t) random.nextInt ((int) ids.size())])
                ->setValueNotifyingHost (random.nextFloat());
        ASSERT_EQ (knobsAwayFromTheirParameters(), juce::String()) << "after batch " << batch;
    }
}

// What the user types still rests on the steps of the slot's type and style; a value from the parameter does not.
TEST_F (FxKnobsHoldTheirParametersTest, OnlyTypedAndDraggedValuesRestOnSteps)
{
    set ("fx2Type", 5.0f); // ring modulator: the ratio rests on eighths
    auto& tune = editor->fxKnobs[1][1];
    auto* box = E::valueBoxOf (tune);
    ASSERT_NE (box, nullptr);

    box->setText ("40", juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ (tune.getValue(), 37.5);
    EXPECT_NEAR (raw ("fx2Tune"), 37.5f, 1.0e-4f);

    set ("fx2Tune", 40.0f);
    EXPECT_NEAR (tune.getValue(), 40.0, 1.0e-4);
    EXPECT_NEAR (raw ("fx2Tune"), 40.0f, 1.0e-4f);

    // A drag lands on the grid too.
    EXPECT_DOUBLE_EQ (tune.snapValue (61.0, juce::Slider::absoluteDrag), 62.5);
    set ("fx2Type", 0.0f);
    EXPECT_DOUBLE_EQ (tune.snapValue (61.0, juce::Slider::absoluteDrag), 61.0);
}
