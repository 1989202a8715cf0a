/*
 * Gives control tests a parameter set they can drive and read back by ID in plain units.
 * makeLayout builds the parameters, the value tree state registers them with the processor, and a
 * GestureLog listening to that processor turns its parameter callbacks into lines of text, so a
 * test can compare the order of writes and gestures as strings. The mouse helpers build events
 * that go straight to a component's own handlers, with no window or hit test in between.
 */
#pragma once
// A small processor with just the parameters the controls read and write, a recorder of parameter writes and change
// gestures in the order the host sees them, and synthetic mouse events.
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include "core/ParameterOnlyProcessor.h"
#include <gtest/gtest.h>

namespace controls_test
{
class ParamsProcessor : public ParameterOnlyProcessor
{
public:
    // makeLayout is static because it runs while the members are still being initialised. The null
    // argument leaves the state without an undo manager.
    ParamsProcessor() : ParameterOnlyProcessor ("test"), state (*this, nullptr, "TEST_PARAMETERS", makeLayout()) {}

    static juce::AudioProcessorValueTreeState::ParameterLayout makeLayout()
    {
        using namespace juce;
        AudioProcessorValueTreeState::ParameterLayout layout;
        StringArray types, waves;
        for (int i = 1; i <= 12; ++i) types.add ("Type " + String (i));
        for (int i = 1; i <= 20; ++i) waves.add ("Wave " + String (i));

        auto addFloat = [&] (const char* id, float lo, float hi, float def)
        { layout.add (std::make_unique<AudioParameterFloat> (ParameterID { id, 1 }, id, NormalisableRange<float> (lo, hi), def)); };
        auto addChoice = [&] (const char* id, const StringArray& choices, int def)
        { layout.add (std::make_unique<AudioParameterChoice> (ParameterID { id, 1 }, id, choices, def)); };
        auto addBool = [&] (const char* id, bool def)
        { layout.add (std::make_unique<AudioParameterBool> (ParameterID { id, 1 }, id, def)); };

        // The slot name is the prefix of each ID, so one suffix gives both "fxType" and "fx2Type".
        // The default types differ: index 0 is "Type 1" for the first slot, index 8 is "Type 9"
        // for the second.
        for (auto* slot : { "fx", "fx2" })
        {
            const String s (slot);
            // The raw pointer belongs to a temporary string that lives until the end of this
            // statement; the parameter keeps its own copy of the ID.
            addChoice ((s + "Type").toRawUTF8(), types, s == "fx" ? 0 : 8);
            for (auto* k : { "Mod", "Tune", "Feedback", "Tone", "Depth" })
                addFloat ((s + k).toRawUTF8(), 0.0f, 100.0f, 50.0f);
            addChoice ((s + "LfoWave").toRawUTF8(), waves, 17);
            addBool ((s + "Enabled").toRawUTF8(), false);
            addBool ((s + "LfoSync").toRawUTF8(), true);
            const char* families[5] = { "FilterStyle", "FlangerStyle", "ChorusStyle", "PhaserStyle", "GateStyle" };
            const int counts[5] = { 3, 3, 4, 4, 4 };
            // families and counts are read with the same index, so their order and length must
            // match: f = 2 gives "fxChorusStyle" with four choices.
            for (int f = 0; f < 5; ++f)
            {
                StringArray styles;
                for (int i = 0; i < counts[f]; ++i) styles.add ("Style " + String (i));
                addChoice ((s + families[f]).toRawUTF8(), styles, 0);
            }
        }
        for (auto* id : { "panX", "panY", "panZ" })
            addFloat (id, -100.0f, 100.0f, 0.0f);
        return layout;
    }

    float raw (const char* id) { return state.getRawParameterValue (id)->load(); }
    void set (const char* id, float plain)
    {
        auto* p = state.getParameter (id);
        // For panX a plain 50 becomes (50 + 100) / 200 = 0.75. No gesture is opened around the
        // write, so a GestureLog shows a "set" without "begin" or "end".
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
    }


    juce::AudioProcessorValueTreeState state;
};

// Records "begin id", "set id=value" and "end id" in the order the host would see them.
class GestureLog : public juce::AudioProcessorListener
{
public:
    // The log registers itself here and leaves in the destructor, so the processor must outlive
    // it.
    explicit GestureLog (ParamsProcessor& p) : proc (p) { proc.addListener (this); }
    ~GestureLog() override { proc.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
    {
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (proc.getParameters()[index]);
        // The callback's own value is normalised, so the plain one is read back from the
        // parameter, which is already updated by now: 0.75 on panX is logged as "set panX=50.00".
        events.add ("set " + p->getParameterID() + "=" + juce::String (p->convertFrom0to1 (p->getValue()), 2));
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        events.add ("begin " + idOf (index));
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        events.add ("end " + idOf (index));
    }

    juce::String idOf (int index)
    {
        return dynamic_cast<juce::RangedAudioParameter*> (proc.getParameters()[index])->getParameterID();
    }

    juce::StringArray events;
    ParamsProcessor& proc;
};

inline juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> pos, juce::ModifierKeys mods = {},
                                 juce::Point<float> downPos = { -1.0e6f, -1.0e6f }, bool dragged = false, int clicks = 1)
{
    // The default of -1,000,000 lies below this limit of -100,000 and stands for "not given": the
    // press then started where the event is. Only x is tested.
    if (downPos.x < -1.0e5f)
        downPos = pos;
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), pos, mods,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &c, &c, now, downPos, now, clicks, dragged);
}

inline juce::ModifierKeys leftButton() { return juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier); }
inline juce::ModifierKeys rightButton() { return juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier); }
inline juce::ModifierKeys leftWith (int flags) { return juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | flags); }

// A press and release on a component, through its own handlers (a plain press and release clicks a button).
inline void pressAndRelease (juce::Component& c, juce::Point<float> p, juce::ModifierKeys mods)
{
    c.setVisible (true); // buttons ignore presses while hidden
    c.mouseDown (mouseAt (c, p, mods));
    // The release keeps the keyboard modifiers but drops the button flags, so Shift plus left
    // arrives as Shift alone.
    c.mouseUp (mouseAt (c, p, mods.withoutMouseButtons()));
}
} // namespace controls_test
