// The 77 host parameters: IDs, order, names, ranges, steps, skews, defaults and choice texts are what saved
// projects, preset files and host automation depend on.
#include "tests/core/ProcessorTestAccess.h"

namespace
{
// The concrete JUCE parameter class a row must have. Retired marks a parameter that is still an
// AudioParameterBool and still fills its host slot, but must not be automatable.
enum class Kind { Float, Int, Bool, Choice, Retired };

// One expected parameter, written in plain units rather than the host's 0..1 values, so a row can
// be compared directly with the parameter's NormalisableRange.
struct ParamCase
{
    // Position in processor.getParameters(), which is how the test finds the parameter. The id is
    // then compared with what sits there, so swapping two parameters fails even if both still
    // exist.
    int index;
    const char* id;
    const char* name;
    Kind kind;
    // A skew of 1 is linear. Otherwise JUCE maps a proportion p to start + (end - start) *
    // p^(1/skew), so values below 1 give the low end more of the control's travel. For Choice rows
    // the default is a zero-based index: algo's 1 is the second entry, "2. Notre Taj of Chartres".
    float start, end, step, skew, defaultValue;
};

// Host order. Bools have the range 0..1; choices and ints their index range.
const ParamCase kParams[] = {
    { 0, "algo", "Algorithm", Kind::Choice, 0.0f, 10.0f, 1.0f, 1.0f, 1.0f },
    { 1, "algoBank", "Algorithm Bank (Nova 12-22)", Kind::Bool, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f },
    { 2, "charMode", "Character Position", Kind::Int, 1.0f, 3.0f, 1.0f, 1.0f, 2.0f },
    { 3, "mix", "Mix (Legacy)", Kind::Float, 0.0f, 100.0f, 0.1f, 1.0f, 44.0f },
    { 4, "dryLevel", "Dry Level", Kind::Float, 0.0f, 100.0f, 0.1f, 1.0f, 100.0f },
    { 5, "reverbLevel", "Reverb Level", Kind::Float, 0.0f, 100.0f, 0.1f, 1.0f, 88.0f },
    { 6, "algoMod1", "Algo Macro 1", Kind::Float, 0.0f, 100.0f, 0.1f, 1.0f, 50.0f },
    { 7, "algoMod2", "Algo Macro 2", Kind::Float, 0.0f, 100.0f, 0.1f, 1.0f, 50.0f },
    { 8, "algoMod3", "Algo Macro 3", Kind::Float, 0.0f, 100.0f, 0.1f, 1.0f, 50.0f },
    { 9, "ducking", "Ducking", Kind::Float, 0.0f, 100.0f, 0.1f, 1.0f, 0.0f },
    { 10, "duckThresh", "Ducker Threshold", Kind::Float, -36.0f, 0.0f, 0.1f, 1.0f, -18.9f },
    { 11, "duckRange", "Ducker Range", Kind::Float, 0.0f, 30.0f, 0.1f, 1.0f, 18.0f },
    { 12, "duckRelease", "Ducker Release", Kind::Float, 20.0f, 1000.0f, 1.0f, 0.45f, 115.0f },
    { 13, "decay", "Decay", Kind::Float, 0.1f, 25.0f, 0.01f, 0.45f, 9.86f },
    { 14, "preDelay", "Pre-Delay", Kind::Float, 0.0f, 250.0f, 0.1f, 0.5f, 11.0f },
    { 15, "early", "Early Reflections", Kind::Float, 0.0f, 100.0f, 0.1f, 1.0f, 71.0f },
    { 16, "late", "Late Reflections", Kind::Float, 0.0f, 100.0f, 0.1f, 1.0f, 71.0f },
    { 17, "lpHz", "LowPass 6dB", Kind::Float, 200.0f, 20000.0f, 1.0f, 0.32f, 11111.0f },
    { 18, "hpHz", "HighPass 6dB", Kind::Float, 20.0f, 2000.0f, 1.0f, 0.35f, 111.0f },
    { 19, "panX", "3D Pan Left/Right", Kind::Float, -100.0f, 100.0f, 0.1f, 1.0f, 0.0f },
    { 20, "panY", "3D Pan Front/Back", Kind::Float, -100.0f, 100.0f, 0.1f, 1.0f, 0.0f },
    { 21, "panZ", "3D Pan Up/Down", Kind::Float, -100.0f, 100.0f, 0.1f, 1.0f, 0.0f },
    { 22, "panReverbOnly", "3D Pan Reverb Only", Kind::Bool, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f },
    { 23, "panDryOnly", "Pan Dry Only", Kind::Bool, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f },
    { 24, "preampModel", "Stereo Preamp", Kind::Choice, 0.0f, 5.0f, 1.0f, 1.0f, 1.0f },
    { 25, "preampDrive", "Preamp Drive", Kind::Float, 0.0f, 100.0f, 0.1f, 1.0f, 33.0f },
    { 26, "dualMono", "Dual Mono", Kind::Bool, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f },
    { 27, "syncPreDelay", "Sync Pre-Delay", Kind::Bool, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f },
    { 28, "preDelayDiv", "Pre-Delay Division", Kind::Choice, 0.0f, 7.0f, 1.0f, 1.0f, 0.0f },
    { 29, "syncDecay", "Sync Decay", Kind::Bool, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f },
    { 30, "decayDiv", "Decay Division", Kind::Choice, 0.0f, 7.0f, 1.0f, 1.0f, 2.0f },
    { 31, "width", "Stereo Width", Kind::Float, 0.0f, 200.0f, 0.1f, 1.0f, 111.0f },
    { 32, "gain", "Output Gain", Kind::Float, -24.0f, 12.0f, 0.1f, 1.0f, 0.0f },
    { 33, "fxEnabled", "FX 1 On/Off", Kind::Bool, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f },
    { 34, "fxType", "FX 1 Effect", Kind::Choice, 0.0f, 11.0f, 1.0f, 1.0f, 0.0f },
    { 35, "fxLfoSync", "FX 1 BPM LFO Sync", Kind::Bool, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f },
    { 36, "fxLfoDiv", "FX 1 LFO Clock Div", Kind::Choice, 0.0f, 16.0f, 1.0f, 1.0f, 11.0f },
    { 37, "fxLfoWave", "FX 1 LFO Wave Shape", Kind::Choice, 0.0f, 19.0f, 1.0f, 1.0f, 17.0f },
    { 38, "fxDepth", "FX 1 Level / Depth", Kind::Float, 0.0f, 100.0f, 0.1f, 1.0f, 38.2f },
    { 39, "fxOnly", "Retired (was FX Only)", Kind::Retired, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f },
    { 40, "fxFeedback", "FX 1 Feedback / Resonance", Kind::Float, 0.0f, 100.0f, 0.1f, 1.0f, 50.0f },
    { 41, "fxTune", "FX 1 Time / Tune", Kind::Float, 0.0f, 100.0f, 0.1f, 1.0f, 50.0f },
    { 42, "fxMod", "FX 1 Mod / Stereo", Kind::Float, 0.0f, 100.0f, 0.1f, 1.0f, 16.0f },
    { 43, "fxTone", "FX 1 Tone / Warmth", Kind::Float, 0.0f, 100.0f, 0.1f, 1.0f, 50.0f },
    { 44, "fx2Enabled", "FX 2 On/Off", Kind::Bool, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f },
    { 45, "fx2Type", "FX 2 Effect", Kind::Choice, 0.0f, 11.0f, 1.0f, 1.0f, 8.0f },
    { 46, "fx2LfoSync", "FX 2 BPM LFO Sync", Kind::Bool, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f },
    { 47, "fx2LfoDiv", "FX 2 LFO Clock Div", Kind::Choice, 0.0f, 16.0f, 1.0f, 1.0f, 12.0f },
    { 48, "fx2LfoWave", "FX 2 LFO Wave Shape", Kind::Choice, 0.0f, 19.0f, 1.0f, 1.0f, 17.0f },
    { 49, "fx2Depth", "FX 2 Level / Depth", Kind::Float, 0.0f, 100.0f, 0.1f, 1.0f, 38.2f },
    { 50, "fx2Feedback", "FX 2 Feedback / Resonance", Kind::Float, 0.0f, 100.0f, 0.1f, 1.0f, 50.0f },
    { 51, "fx2Tune", "FX 2 Time / Tune", Kind::Float, 0.0f, 100.0f, 0.1f, 1.0f, 50.0f },
    { 52, "fx2Mod", "FX 2 Mod / Stereo", Kind::Float, 0.0f, 100.0f, 0.1f, 1.0f, 16.0f },
    { 53, "fx2Tone", "FX 2 Tone / Warmth", Kind::Float, 0.0f, 100.0f, 0.1f, 1.0f, 50.0f },
    { 54, "fxParallel", "FX Routing (Parallel)", Kind::Bool, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f },
    { 55, "oversampling", "Oversampling", Kind::Choice, 0.0f, 2.0f, 1.0f, 1.0f, 0.0f },
    { 56, "guiScale", "GUI Size", Kind::Choice, 0.0f, 4.0f, 1.0f, 1.0f, 1.0f },
    { 57, "fxRingPitch", "FX 1 Pitch Mode", Kind::Choice, 0.0f, 4.0f, 1.0f, 1.0f, 0.0f },
    { 58, "fxRingKey", "FX 1 Pitch Key", Kind::Choice, 0.0f, 11.0f, 1.0f, 1.0f, 9.0f },
    { 59, "fxRingGlide", "FX 1 Pitch Glide", Kind::Choice, 0.0f, 4.0f, 1.0f, 1.0f, 0.0f },
    { 60, "fxRingBloom", "FX 1 Bloom", Kind::Choice, 0.0f, 4.0f, 1.0f, 1.0f, 0.0f },
    { 61, "fx2RingPitch", "FX 2 Pitch Mode", Kind::Choice, 0.0f, 4.0f, 1.0f, 1.0f, 0.0f },
    { 62, "fx2RingKey", "FX 2 Pitch Key", Kind::Choice, 0.0f, 11.0f, 1.0f, 1.0f, 9.0f },
    { 63, "fx2RingGlide", "FX 2 Pitch Glide", Kind::Choice, 0.0f, 4.0f, 1.0f, 1.0f, 0.0f },
    { 64, "fx2RingBloom", "FX 2 Bloom", Kind::Choice, 0.0f, 4.0f, 1.0f, 1.0f, 0.0f },
    { 65, "fxFilterStyle", "FX 1 Filter Style", Kind::Choice, 0.0f, 2.0f, 1.0f, 1.0f, 2.0f },
    { 66, "fxFlangerStyle", "FX 1 Flanger Style", Kind::Choice, 0.0f, 2.0f, 1.0f, 1.0f, 1.0f },
    { 67, "fxChorusStyle", "FX 1 Chorus Style", Kind::Choice, 0.0f, 3.0f, 1.0f, 1.0f, 1.0f },
    { 68, "fxPhaserStyle", "FX 1 Phaser Style", Kind::Choice, 0.0f, 3.0f, 1.0f, 1.0f, 3.0f },
    { 69, "fxGateStyle", "FX 1 Gate Style", Kind::Choice, 0.0f, 3.0f, 1.0f, 1.0f, 0.0f },
    { 70, "fx2FilterStyle", "FX 2 Filter Style", Kind::Choice, 0.0f, 2.0f, 1.0f, 1.0f, 2.0f },
    { 71, "fx2FlangerStyle", "FX 2 Flanger Style", Kind::Choice, 0.0f, 2.0f, 1.0f, 1.0f, 1.0f },
    { 72, "fx2ChorusStyle", "FX 2 Chorus Style", Kind::Choice, 0.0f, 3.0f, 1.0f, 1.0f, 1.0f },
    { 73, "fx2PhaserStyle", "FX 2 Phaser Style", Kind::Choice, 0.0f, 3.0f, 1.0f, 1.0f, 3.0f },
    { 74, "fx2GateStyle", "FX 2 Gate Style", Kind::Choice, 0.0f, 3.0f, 1.0f, 1.0f, 0.0f },
    { 75, "fxTarget", "FX 1 Apply To", Kind::Choice, 0.0f, 2.0f, 1.0f, 1.0f, 0.0f },
    { 76, "fx2Target", "FX 2 Apply To", Kind::Choice, 0.0f, 2.0f, 1.0f, 1.0f, 0.0f },
};

// GoogleTest builds a new fixture for each test, so each one starts from a freshly constructed
// processor and values set in one test can't reach another.
class ParameterLayout : public ::testing::Test
{
protected:
    VeloraReverbAudioProcessor processor;
    const juce::Array<juce::AudioProcessorParameter*>& params() { return processor.getParameters(); }
    // Gives null when the index is out of bounds, because juce::Array then returns a null pointer,
    // and also when the parameter isn't a RangedAudioParameter. Callers must check before using
    // the result.
    juce::RangedAudioParameter* ranged (int i) { return dynamic_cast<juce::RangedAudioParameter*> (params()[i]); }
};
} // namespace

// Walks kParams and compares each row with the live parameter at the same index. Adding a
// parameter means a new row here, plus new totals in both size checks and in the automatable count
// below.
TEST_F (ParameterLayout, ListsEveryParameterInHostOrderWithItsRangeAndDefault)
{
    // Both sizes are checked because the loop visits table rows only: an extra parameter in the
    // processor, or a row dropped from the table, would otherwise go unnoticed.
    ASSERT_EQ (params().size(), 77);
    ASSERT_EQ ((int) std::size (kParams), 77);

    for (const auto& c : kParams)
    {
        // Adds the id to the message of any failure in this pass, since the expectations below
        // look the same for all rows.
        SCOPED_TRACE (c.id);
        auto* p = ranged (c.index);
        // Must be an ASSERT: the lines below dereference p. A null ends the whole test here, so
        // later rows are not checked in that run.
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->paramID, juce::String (c.id));
        // 100 is the maximum length passed to getName; it exceeds every name in the table, so the
        // full text is compared and not a shortened one.
        EXPECT_EQ (p->getName (100), juce::String (c.name));
        // The version hint is part of the layout too: JUCE uses it when ordering parameters for
        // Audio Unit hosts.
        EXPECT_EQ (p->getVersionHint(), 1);

        const auto& range = p->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, c.start);
        EXPECT_FLOAT_EQ (range.end, c.end);
        EXPECT_FLOAT_EQ (range.interval, c.step);
        EXPECT_FLOAT_EQ (range.skew, c.skew);
        // With symmetric skew the curve would run outwards from the middle of the range, so the
        // same start, end and skew would give different values for the same automation position.
        EXPECT_FALSE (range.symmetricSkew);
        // getDefaultValue() is normalised, so it is converted back to plain units first. For
        // duckThresh, -18.9 in -36..0 is stored as 0.475 and comes back as -18.9; the tolerance
        // absorbs float rounding on the way, notably through skewed ranges.
        EXPECT_NEAR (p->convertFrom0to1 (p->getDefaultValue()), c.defaultValue, 1.0e-4f);

        // Equal ranges don't prove equal types: a Bool and a two-entry Choice both run 0..1 in
        // steps of 1. The cast tells them apart.
        switch (c.kind)
        {
            case Kind::Float:   EXPECT_NE (dynamic_cast<juce::AudioParameterFloat*> (p), nullptr); break;
            case Kind::Int:     EXPECT_NE (dynamic_cast<juce::AudioParameterInt*> (p), nullptr); break;
            case Kind::Choice:  EXPECT_NE (dynamic_cast<juce::AudioParameterChoice*> (p), nullptr); break;
            case Kind::Bool:
            case Kind::Retired: EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (p), nullptr); break;
        }
        EXPECT_EQ (p->isAutomatable(), c.kind != Kind::Retired);
    }
}

// Counts over the processor's own list, without using kParams. The total alone would still pass if
// another parameter had lost automation in place of index 39, so that slot is checked by itself.
TEST_F (ParameterLayout, SeventySixAreAutomatableAndOnlyTheRetiredFxOnlyIsNot)
{
    int automatable = 0;
    for (auto* p : params())
        automatable += p->isAutomatable() ? 1 : 0;
    EXPECT_EQ (automatable, 76);
    EXPECT_FALSE (params()[39]->isAutomatable());
}

// Texts are looked up by index because the stored value of a choice is its position: inserting or
// reordering entries would change what an existing value selects.
TEST_F (ParameterLayout, ChoiceTextsAreTheProductTexts)
{
    // Returns a copy of the list. Indexing a juce::StringArray past its end yields an empty
    // string, so a list that has become too short shows up as a text mismatch.
    auto choices = [this] (const char* id) {
        return dynamic_cast<juce::AudioParameterChoice*> (processor.parameterTree.getParameter (id))->choices;
    };

    EXPECT_EQ (choices ("algo")[1], juce::String ("2. Notre Taj of Chartres"));
    EXPECT_EQ (choices ("algo")[10], juce::String ("11. M63 Sunflower Galaxy"));
    EXPECT_EQ (choices ("preampModel")[1], juce::String ("1. Quarn Velora Console Bus"));
    // Joining the list fixes its texts, order and length in one comparison; the single-index
    // checks fix only one position each. Eight entries here agree with the 0..7 range in kParams.
    EXPECT_EQ (choices ("preDelayDiv").joinIntoString ("|"), juce::String ("1/64 (Default)|1/32|1/16|1/8T|1/8|1/4|1/4.|1/2"));
    EXPECT_EQ (choices ("decayDiv")[3], juce::String ("1.618 Bars (Phi)"));
    EXPECT_EQ (choices ("oversampling").joinIntoString ("|"), juce::String ("1x (Off)|2x|4x (Max)"));
    EXPECT_EQ (choices ("guiScale").joinIntoString ("|"), juce::String ("75%|100%|125%|150%|200%"));
    EXPECT_EQ (choices ("fxRingPitch")[4], juce::String ("Fixed Note"));
    EXPECT_EQ (choices ("fx2RingKey")[9], juce::String ("A"));
    EXPECT_EQ (choices ("fxRingGlide")[4], juce::String ("500 ms"));
    EXPECT_EQ (choices ("fx2RingBloom")[1], juce::String ("25%"));
    EXPECT_EQ (choices ("fxTarget").joinIntoString ("|"), juce::String ("Reverb|Dry|Both"));

    // The FX type choices are exactly the FX names, and the LFO lists the shared tables.
    for (const char* id : { "fxType", "fx2Type" })
        for (int i = 0; i < kNumFxTypes; ++i)
            EXPECT_EQ (choices (id)[i], juce::String::fromUTF8 (kStereoFxNames[i]));
    // These three indices are the table's defaults: 11 for fxLfoDiv, 12 for fx2LfoDiv and 17 for
    // the wave shape, whose text starts with 18 because its numbering begins at 1.
    EXPECT_EQ (choices ("fxLfoDiv")[11], juce::String ("1 Bar (Default)"));
    EXPECT_EQ (choices ("fx2LfoDiv")[12], juce::String ("1.618 Bars (Phi)"));
    EXPECT_EQ (choices ("fx2LfoWave")[17], juce::String ("18. PHI Rounded Golden Ratio (1.618)"));
    EXPECT_EQ (choices ("fxLfoWave").size(), 20);
}

// Covers both FX slots with one set of expectations, so the two slots must offer the same styles
// and defaults and differ only in their name prefix.
TEST_F (ParameterLayout, StyleChoicesListExactlyTheFamilysStyles)
{
    // Both arrays, kFxStyleDefault and each slot's half of kFxStyleIds must keep the same family
    // order: filter, flanger, chorus, phaser, gate.
    const char* expected[5] = { "Classic|Overtone|Dawn", "Classic|Endless Rise|Endless Fall",
                                "Classic|Golden Section|Dimension|Tape", "Classic|Endless Rise|Endless Fall|Vibe",
                                "Classic|Reverse|Expander|Tail Tightener" };
    const char* names[5] = { "Filter Style", "Flanger Style", "Chorus Style", "Phaser Style", "Gate Style" };
    for (int slot = 0; slot < 2; ++slot)
        for (int f = 0; f < 5; ++f)
        {
            // The ids lie in one flat array, five per slot. Slot 1 with f = 2 reads entry 7, which
            // must be the parameter named "FX 2 Chorus Style".
            auto* p = dynamic_cast<juce::AudioParameterChoice*> (
                processor.parameterTree.getParameter (kFxStyleIds[slot * 5 + f]));
            ASSERT_NE (p, nullptr);
            EXPECT_EQ (p->choices.joinIntoString ("|"), juce::String (expected[f]));
            EXPECT_EQ (p->getName (100), juce::String (slot == 0 ? "FX 1 " : "FX 2 ") + names[f]);
            // Nothing has been set on this processor yet, so the current index is still the
            // default, for example 3 ("Vibe") for both phasers.
            EXPECT_EQ (p->getIndex(), kFxStyleDefault[f]);
        }
}

TEST_F (ParameterLayout, SkewedRangesPlaceTheirValuesWhereTheControlsExpectThem)
{
    auto* decay = processor.parameterTree.getParameter ("decay");
    // (9.86 - 0.1) / 24.9 = 0.392, and 0.392^0.45 = 0.6561.
    EXPECT_NEAR (decay->convertTo0to1 (9.86f), 0.6561f, 1.0e-4f);
    // The way back uses the inverse exponent: 0.5^(1/0.45) = 0.2143, times 24.9 plus 0.1 gives
    // 5.436, which snaps to the 0.01 step at 5.44. Half travel thus lands far below the linear
    // midpoint of 12.55.
    EXPECT_NEAR (decay->convertFrom0to1 (0.5f), 5.44f, 0.005f);
    // Skew 0.5 squares the proportion: 0.25 * 250 = 62.5.
    EXPECT_NEAR (processor.parameterTree.getParameter ("preDelay")->convertFrom0to1 (0.5f), 62.5f, 1.0e-3f);
    // (11111 - 200) / 19800 = 0.551, and 0.551^0.32 = 0.8264.
    EXPECT_NEAR (processor.parameterTree.getParameter ("lpHz")->convertTo0to1 (11111.0f), 0.8264f, 1.0e-4f);
}

TEST_F (ParameterLayout, ValuesBetweenStepsSnapToTheNearestStep)
{
    struct Case { const char* id; float in, expected; };
    // Steps are counted from the range start, not from zero. For hpHz, 150.6 is 130.6 steps above
    // 20, which rounds to 131 and gives 151; for gain, 6.0206 is 300.206 steps above -24, which
    // rounds to 300 and gives 6.0.
    const Case cases[] = { { "decay", 2.343f, 2.34f }, { "lpHz", 1234.4f, 1234.0f }, { "hpHz", 150.6f, 151.0f },
                           { "dryLevel", 33.33f, 33.3f }, { "gain", 6.0206f, 6.0f } };
    for (const auto& c : cases)
    {
        coretest::set (processor, c.id, c.in);
        // The tolerance is far smaller than the distance from each input to its step, so a value
        // left unsnapped fails: 2.343 is 0.003 away from 2.34.
        EXPECT_NEAR (coretest::get (processor, c.id), c.expected, 1.0e-4f) << c.id;
    }
}
