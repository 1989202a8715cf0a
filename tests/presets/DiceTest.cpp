// Dice rolls under padlocks, their ranges (checked over many seeded rolls), the long die's FX types, the undo swap
// and the memory slots.
#include <gtest/gtest.h>

#include <set>

#include "presets/Dice.h"
#include "presets/FactoryPresets.h"
#include "tests/presets/PresetLibraryTestSupport.h"

namespace
{
using P = VeloraReverbAudioProcessor;

// Each test runs on a fresh processor and a generator started from the same seed, so a test's
// rolls do not depend on which tests ran before it. Tests set parameters or padlocks, call roll
// with a die's side count, then read the processor back through value or a whole-parameter
// snapshot. Only the scratch home is shared between them.
class DiceTest : public ::testing::Test
{
protected:
    // One scratch home per suite: the first processor writes the factory library, the others find its stamp.
    static void SetUpTestSuite() { home = std::make_unique<ScratchHome>(); }
    // This runs after the last test's processor is gone, so the scratch home outlives every
    // processor that was created in it.
    static void TearDownTestSuite() { home.reset(); }
    static inline std::unique_ptr<ScratchHome> home;

    std::unique_ptr<P> processor = std::make_unique<P>();
    // Members are initialised in declaration order, so this reference has to stay below the
    // pointer it dereferences.
    P& p = *processor;
    std::mt19937 generator { 20240611u };

    void roll (int sides) { Dice::roll (p, sides, generator); }
    float value (const char* id) { return plainValue (p, id); }
};

// What no roll may ever change.
const char* const kNeverRolled[] = {
    "ducking", "duckThresh", "duckRange", "duckRelease", "syncPreDelay", "preDelayDiv", "syncDecay", "decayDiv",
    "dualMono", "gain", "panX", "panY", "panZ", "panReverbOnly", "panDryOnly", "fxEnabled", "fx2Enabled",
    "fxLfoSync", "fx2LfoSync", "fxTarget", "fx2Target", "fxRingPitch", "fxRingKey", "fxRingGlide", "fxRingBloom",
    "fx2RingPitch", "fx2RingKey", "fx2RingGlide", "fx2RingBloom", "fxGateStyle", "fx2GateStyle", "oversampling",
    "guiScale",
};

// The seconds a decay knob reads back at the rolled macros must lie in the die's range, cut to what the curve can
// show: a curve that ends below the range gives its maximum. The knob's 0.01 step blurs the read-back a little.
void expectDecayInRange (float knob, int g, int position, const float (&macros)[3], Dice::RealRange range)
{
    const DecayRange curve = decayReadoutRange (g, position, macros[0], macros[1], macros[2]);
    // Both ends are clamped to the curve. With a curve of 0.5 to 3 s and a die range of 4 to 8 s,
    // lo and hi both become 3, so the knob must read back about 3 s, between 2.89 and 3.11 with
    // the margins below.
    const float lo = juce::jlimit (curve.shortest, curve.longest, range.lo);
    const float hi = juce::jlimit (curve.shortest, curve.longest, range.hi);
    const float seconds = decayReadoutSeconds (knob, g, position, macros[0], macros[1], macros[2]);
    // The margin is relative plus absolute: 3 % covers long decays, and the fixed 0.02 s keeps
    // very short ones from failing on the knob's step alone. A low end of 1 s accepts 0.95 s.
    EXPECT_GE (seconds, lo * 0.97f - 0.02f) << "algorithm " << g << " position " << position;
    EXPECT_LE (seconds, hi * 1.03f + 0.02f) << "algorithm " << g << " position " << position;
}

// Tracks the smallest and largest value seen. It starts inverted so that the first add sets both
// ends. An id that was never added keeps the inverted ends and fails the "never near" checks
// instead of passing unnoticed.
struct Spread
{
    // lowest() is needed for the upper end: min() of a float type is the smallest positive normal
    // number, not the most negative one.
    float lo = std::numeric_limits<float>::max(), hi = std::numeric_limits<float>::lowest();
    void add (float v) { lo = std::min (lo, v); hi = std::max (hi, v); }
};
} // namespace

// Repeats one roll per die with everything padlocked and compares the whole processor state with
// copies taken just before that roll. The parameters must match exactly, while the bookkeeping
// around them must still move as for any other roll.
TEST_F (DiceTest, WithEveryPadlockSetOnlyNameProgramGenerationAndUndoChange)
{
    setAllPadlocks (p, true);
    // Slots that are off are not rolled anyway, so both are switched on to make the padlocks the
    // reason their values hold.
    setPlainValue (p, "fxEnabled", 1.0f);
    setPlainValue (p, "fx2Enabled", 1.0f);

    for (int sides : { 4, 6, 20 })
    {
        // Taken anew for each die, because the undo snapshot must hold the state just before this
        // roll. In the second pass, for instance, the name saved for undo is the one the D4 gave.
        const auto before = snapshotParameters (p);
        const auto treeBefore = p.parameterTree.copyState();
        const auto nameBefore = p.currentPresetName.get();
        const int generation = p.presetGeneration.load();
        // Set again in every pass, so that the -1 expected below must come from this roll and not
        // from the one before.
        p.activeMemorySlot = 1;

        roll (sides);

        EXPECT_EQ (snapshotParameters (p), before) << sides;
        EXPECT_EQ (p.currentPresetName.get(), Dice::rolledName (Dice::modeForSides (sides)));
        EXPECT_EQ (p.currentProgram.load(), -1);
        // The stored program is -1 after a roll, but the getter that hosts call must still return
        // a usable index, so it reports 0.
        EXPECT_EQ (p.getCurrentProgram(), 0);
        EXPECT_EQ (p.activeMemorySlot, -1);
        EXPECT_EQ (p.presetGeneration.load(), generation + 1);
        EXPECT_TRUE (p.undoAvailable);
        EXPECT_TRUE (p.undoState.isEquivalentTo (treeBefore));
        EXPECT_EQ (p.undoPresetName, nameBefore);
    }

    EXPECT_EQ (Dice::rolledName (Dice::modeForSides (4)), juce::String ("Dice: Short Velora Space"));
    EXPECT_EQ (Dice::rolledName (Dice::modeForSides (6)), juce::String ("Dice: Medium Velora Space"));
    // Twelve sides select the long mode too; the other tests reach the same name with 20.
    EXPECT_EQ (Dice::rolledName (Dice::modeForSides (12)), juce::String ("Dice: Long Velora Space"));
}

// Rolls each die 400 times, checking the decay and the untouched parameters after every roll and
// gathering the extremes and the distinct choices of the rest. The extremes are then held against
// the die's table from both sides: nothing outside the range, and something close to each end.
TEST_F (DiceTest, RollsStayInsideTheirDieRangesAndCoverThem)
{
    setPlainValue (p, "fxEnabled", 1.0f);
    setPlainValue (p, "fx2Enabled", 1.0f);

    for (int sides : { 4, 6, 20 })
    {
        const auto& r = Dice::rangesFor (Dice::modeForSides (sides));
        const auto untouched = snapshotParameters (p);
        // Declared inside the die loop, so that one die's extremes cannot stand in for the
        // coverage of the next.
        std::map<juce::String, Spread> spread;
        std::set<int> positions, preamps, fxTypes, algorithms;

        for (int i = 0; i < 400; ++i)
        {
            roll (sides);

            for (const char* id : { "algoMod1", "algoMod2", "algoMod3", "mix", "preDelay", "early", "late", "hpHz",
                                    "lpHz", "preampDrive", "width", "fxLfoDiv", "fxDepth", "fxFeedback" })
                spread[id].add (value (id));

            const int g = uiAlgorithmIndex (value ("algo"), value ("algoBank"));
            const int pos = charPositionIndex (value ("charMode"));
            algorithms.insert (g);
            positions.insert (pos);
            preamps.insert ((int) value ("preampModel"));
            fxTypes.insert ((int) value ("fxType"));
            // The decay cannot go through spread like the others: what a knob value means in
            // seconds depends on the algorithm, position and macros of this very roll.
            expectDecayInRange (value ("decay"), g, pos, { value ("algoMod1"), value ("algoMod2"), value ("algoMod3") },
                                r.decaySeconds);

            // An assert, not an expect, so a parameter that does change ends the test at once
            // instead of being reported again for the rolls that follow.
            for (const char* id : kNeverRolled)
                ASSERT_EQ (value (id), untouched.at (id)) << id << " changed by the D" << sides;
        }

        // Values snap to the parameters' steps (0.1, or 1 Hz for the filters), hence the small margins.
        auto expectSpread = [&] (const char* id, Dice::RealRange range, float step) {
            const auto& s = spread[id];
            EXPECT_GE (s.lo, range.lo - step) << id << " D" << sides;
            EXPECT_LE (s.hi, range.hi + step) << id << " D" << sides;
            // For a range of 20 to 60 with a margin of 0.05, the lowest value must lie from 19.95
            // to just under 24, and the highest from just over 56 to 60.05.
            const float span = range.hi - range.lo;
            EXPECT_LT (s.lo, range.lo + 0.1f * span) << id << " D" << sides << " never near its low end";
            EXPECT_GT (s.hi, range.hi - 0.1f * span) << id << " D" << sides << " never near its high end";
        };

        for (const char* id : { "algoMod1", "algoMod2", "algoMod3" })
            expectSpread (id, r.algoMacro, 0.05f);
        expectSpread ("mix", r.mix, 0.05f);
        expectSpread ("preDelay", r.preDelay, 0.05f);
        expectSpread ("early", r.early, 0.05f);
        expectSpread ("late", r.late, 0.05f);
        expectSpread ("hpHz", r.hpHz, 0.5f);
        expectSpread ("lpHz", r.lpHz, 0.5f);
        expectSpread ("preampDrive", r.preampDrive, 0.05f);
        expectSpread ("width", r.width, 0.05f);
        expectSpread ("fxDepth", r.fxDepth[0], 0.05f);
        expectSpread ("fxFeedback", r.fxFeedbackMod[0], 0.05f);

        // The division is a whole-number choice, so both ends must be hit exactly and no margin
        // applies.
        EXPECT_EQ (spread["fxLfoDiv"].lo, (float) r.fxLfoDiv.lo);
        EXPECT_EQ (spread["fxLfoDiv"].hi, (float) r.fxLfoDiv.hi);

        std::set<int> wantPositions, wantPreamps;
        // Both ends of these ranges are included. Comparing whole sets catches a value outside the
        // range as well as one that was never drawn.
        for (int v = r.position.lo; v <= r.position.hi; ++v) wantPositions.insert (v);
        for (int v = r.preampModel.lo; v <= r.preampModel.hi; ++v) wantPreamps.insert (v);
        EXPECT_EQ (positions, wantPositions) << sides;
        EXPECT_EQ (preamps, wantPreamps) << sides;
        EXPECT_EQ (algorithms.size(), 22u) << sides;
        EXPECT_EQ (fxTypes.size(), 11u) << sides;
        EXPECT_EQ (fxTypes.count (11), 0u) << "the gate is never drawn";
    }
}

// In this die the mix is expressed by the reverb level alone: a mix of 30 gives dry 100 and reverb
// 60. The bounds of 48 to 80 for the reverb therefore correspond to a mix of 24 to 40.
TEST_F (DiceTest, ShortDieKeepsDryAtFullAndSetsReverbToTwiceTheMix)
{
    for (int i = 0; i < 200; ++i)
    {
        roll (4);
        const float mix = value ("mix");
        EXPECT_FLOAT_EQ (value ("dryLevel"), 100.0f);
        // The tolerance leaves room for one 0.1 step, since rounding the mix and the reverb level
        // separately can pair a mix of 30.0 with a reverb of 60.1.
        EXPECT_NEAR (value ("reverbLevel"), 2.0f * mix, 0.11f);
        EXPECT_GE (value ("reverbLevel"), 47.95f);
        EXPECT_LE (value ("reverbLevel"), 80.05f);
    }
}

// Past the halfway point the reverb can go no higher, so the dry level drops instead: a mix of 70
// gives reverb 100 and dry 200 - 140 = 60.
TEST_F (DiceTest, LongDieAboveHalfMixKeepsReverbFullAndLowersDry)
{
    int above = 0;
    for (int i = 0; i < 200; ++i)
    {
        roll (20);
        const float mix = value ("mix");
        // A mix that reads 50.0 may have been rounded from either side, so the narrow band around
        // it is left out of both branches.
        if (mix > 50.05f)
        {
            ++above;
            EXPECT_FLOAT_EQ (value ("reverbLevel"), 100.0f);
            EXPECT_NEAR (value ("dryLevel"), 200.0f - 2.0f * mix, 0.11f);
        }
        else if (mix < 49.95f)
        {
            EXPECT_FLOAT_EQ (value ("dryLevel"), 100.0f);
        }
    }
    // Makes sure that the branch above half mix really ran often enough to mean something.
    EXPECT_GT (above, 50);
}

TEST_F (DiceTest, LongDieGivesBothOpenSlotsDifferentTypes)
{
    setPlainValue (p, "fxEnabled", 1.0f);
    setPlainValue (p, "fx2Enabled", 1.0f);
    std::set<float> parallel;

    for (int i = 0; i < 300; ++i)
    {
        roll (20);
        ASSERT_NE ((int) value ("fxType"), (int) value ("fx2Type"));
        ASSERT_LE ((int) value ("fx2Type"), 10);
        parallel.insert (value ("fxParallel"));
    }
    EXPECT_EQ (parallel.size(), 2u) << "the routing is rolled too";
}

// With FX 2 padlocked only FX 1 can give way when both would get the same type. The locked types
// are the two ends and the middle of the 0 to 10 range, so a step at either edge is exercised as
// well.
TEST_F (DiceTest, LongDieStepsFx1OffTheTypeOfAPadlockedFx2)
{
    setPlainValue (p, "fxEnabled", 1.0f);
    setPlainValue (p, "fx2Enabled", 1.0f);
    p.padlockFlags[P::LockFx2].store (true);
    std::set<int> fx1Types;

    for (int lockedType : { 0, 5, 10 })
    {
        setPlainValue (p, "fx2Type", (float) lockedType);
        setPlainValue (p, "fxParallel", 0.0f);
        // Read after the type and routing are set, otherwise the test's own writes would show up
        // as changes.
        const auto fx2Before = p.fxSlotValuesNow (1);

        for (int i = 0; i < 150; ++i)
        {
            roll (20);
            const int t1 = (int) value ("fxType");
            ASSERT_NE (t1, lockedType);
            fx1Types.insert (t1);
        }

        const auto fx2After = p.fxSlotValuesNow (1);
        for (int k = 0; k < kNumFxSlotKeys; ++k)
            EXPECT_EQ (fx2After[k], fx2Before[k]) << kFxSlotKeyNames[k];
        EXPECT_EQ (value ("fxParallel"), 0.0f) << "routing stays while FX 2 is padlocked";
    }
    // One pass can show ten types at most, as its locked type is excluded. The set is gathered
    // over all three passes, where each type is allowed in at least two.
    EXPECT_EQ (fx1Types.size(), 11u);
}

// FX 1 is off and FX 2 on throughout. The short and medium dice must leave both alone; the long
// die may roll FX 2 only, and the routing stays put because it is rolled only with both slots
// open.
TEST_F (DiceTest, FxSlotsThatAreOffAreNotRolled)
{
    setPlainValue (p, "fxEnabled", 0.0f);
    setPlainValue (p, "fx2Enabled", 1.0f);
    setPlainValue (p, "fxParallel", 1.0f);

    const auto fx1Before = p.fxSlotValuesNow (0);
    const auto fx2Before = p.fxSlotValuesNow (1);

    for (int i = 0; i < 20; ++i)
    {
        roll (6);
        roll (4);
    }
    for (int k = 0; k < kNumFxSlotKeys; ++k)
    {
        EXPECT_EQ (p.fxSlotValuesNow (0)[k], fx1Before[k]) << kFxSlotKeyNames[k];
        EXPECT_EQ (p.fxSlotValuesNow (1)[k], fx2Before[k]) << "short/medium dice never roll FX 2";
    }

    bool fx2Changed = false;
    for (int i = 0; i < 20; ++i)
    {
        roll (20);
        // A single roll may happen to draw the old depth again, so one change within the 20 rolls
        // is enough.
        fx2Changed = fx2Changed || p.fxSlotValuesNow (1)[FxSlotValues::Depth] != fx2Before[FxSlotValues::Depth];
        for (int k = 0; k < kNumFxSlotKeys; ++k)
            EXPECT_EQ (p.fxSlotValuesNow (0)[k], fx1Before[k]) << kFxSlotKeyNames[k];
        EXPECT_EQ (value ("fxParallel"), 1.0f);
    }
    EXPECT_TRUE (fx2Changed);
}

// Some FX types restrict what a knob may be rolled to, so each check applies only when the roll
// drew that type, and for types 9 and 7 only with one particular style.
TEST_F (DiceTest, RolledFxValuesFollowTheTypeTables)
{
    setPlainValue (p, "fxEnabled", 1.0f);
    int ringRolls = 0, choirRolls = 0;

    for (int i = 0; i < 600; ++i)
    {
        roll (6);
        const int type = (int) value ("fxType");
        const float tune = value ("fxTune"), tone = value ("fxTone"), mod = value ("fxMod");

        if (type == 5)
        {
            ++ringRolls;
            // The lookup is an exact float match, so the table's entries must pass through the
            // parameter's own step unchanged. The same holds for the vowels below.
            EXPECT_TRUE (std::set<float> (std::begin (Dice::kMusicalRatios), std::end (Dice::kMusicalRatios)).count (tune))
                << tune;
        }
        if (type == 6)
        {
            ++choirRolls;
            EXPECT_TRUE (std::set<float> (std::begin (Dice::kVowels), std::end (Dice::kVowels)).count (tone)) << tone;
        }
        if (type == 8)
        {
            EXPECT_GE (mod, 11.95f);
            EXPECT_LE (mod, 26.05f);
        }
        if (type == 9 && (int) value ("fxPhaserStyle") == 3)
        {
            EXPECT_TRUE (tune == 25.0f || tune == 50.0f || tune == 75.0f) << tune;
        }
        if (type == 7 && (int) value ("fxFlangerStyle") == 2)
        {
            EXPECT_TRUE (mod == 25.0f || mod == 50.0f || mod == 75.0f) << mod;
        }
    }
    // Without these counts the checks above would pass even if the types concerned were never
    // drawn.
    EXPECT_GT (ringRolls, 10);
    EXPECT_GT (choirRolls, 10);
}

TEST_F (DiceTest, PadlockedAlgorithmKeepsItsDecayCurve)
{
    setPlainValue (p, "algoBank", 1.0f);
    // The second bank starts at index 11, so algo 6 there gives 11 + 6 = 17 counted from zero, the
    // value asserted below.
    setPlainValue (p, "algo", 6.0f);   // algorithm 18
    p.padlockFlags[P::LockAlgo].store (true);
    const auto range = Dice::rangesFor (Dice::Mode::mediumSpace).decaySeconds;

    for (int i = 0; i < 100; ++i)
    {
        roll (6);
        ASSERT_EQ (uiAlgorithmIndex (value ("algo"), value ("algoBank")), 17);
        expectDecayInRange (value ("decay"), 17, charPositionIndex (value ("charMode")),
                            { value ("algoMod1"), value ("algoMod2"), value ("algoMod3") }, range);
    }
}

// Undo swaps the current state with the saved one, so a second undo brings the roll back and a
// third returns to the original. Each swap also trades the names, which is where a prefix could
// pile up.
TEST_F (DiceTest, UndoTwiceReturnsToTheRollWithASinglePrefix)
{
    EXPECT_FALSE (Dice::undoLastRoll (p)) << "no snapshot yet";

    const auto original = snapshotParameters (p);
    const auto originalName = p.currentPresetName.get();
    roll (20);
    const auto rolled = snapshotParameters (p);
    ASSERT_NE (rolled, original);

    int generation = p.presetGeneration.load();
    p.activeMemorySlot = 2;
    ASSERT_TRUE (Dice::undoLastRoll (p));
    EXPECT_EQ (snapshotParameters (p), original);
    EXPECT_EQ (p.currentPresetName.get(), "Undo: " + originalName);
    // The pre-increment moves the expected count along: an undo changes the sound, so it must
    // raise the generation by exactly one.
    EXPECT_EQ (p.presetGeneration.load(), ++generation);
    EXPECT_EQ (p.activeMemorySlot, -1);

    ASSERT_TRUE (Dice::undoLastRoll (p));
    EXPECT_EQ (snapshotParameters (p), rolled);
    EXPECT_EQ (p.currentPresetName.get(), juce::String ("Undo: Dice: Long Velora Space"));

    ASSERT_TRUE (Dice::undoLastRoll (p));
    EXPECT_EQ (snapshotParameters (p), original);
    EXPECT_EQ (p.currentPresetName.get(), "Undo: " + originalName) << "never \"Undo: Undo: \"";
    EXPECT_TRUE (p.undoAvailable);
}

TEST_F (DiceTest, MemorySlotLabelsDropAnEarlierSlotPrefix)
{
    roll (20);
    p.storeDiceMemorySlot (0);
    EXPECT_EQ (p.memorySlotLabel[0], juce::String ("Slot I (Dice: Long Velora Space)"));
    EXPECT_TRUE (p.memorySlotUsed[0]);
    EXPECT_EQ (p.activeMemorySlot, 0);

    // Recalling makes the slot's label the current name, so the next store starts from a name that
    // already carries a slot prefix.
    ASSERT_TRUE (p.recallDiceMemorySlot (0));
    EXPECT_EQ (p.currentPresetName.get(), juce::String ("Slot I (Dice: Long Velora Space)"));

    p.storeDiceMemorySlot (1);
    EXPECT_EQ (p.memorySlotLabel[1], juce::String ("Slot II (Dice: Long Velora Space)"));
    // Two nested prefixes: both must go, leaving "Hall" to be wrapped once for the new slot.
    p.currentPresetName = "Slot II (Slot III (Hall))";
    p.storeDiceMemorySlot (2);
    EXPECT_EQ (p.memorySlotLabel[2], juce::String ("Slot III (Hall)"));

    const int generation = p.presetGeneration.load();
    // Slots run from 0 to 2. Storing to 3 or -1 must be ignored, leaving slot 2 active.
    p.storeDiceMemorySlot (3);
    p.storeDiceMemorySlot (-1);
    EXPECT_EQ (p.activeMemorySlot, 2);
    EXPECT_EQ (p.presetGeneration.load(), generation) << "storing is not a sound change";
}

TEST_F (DiceTest, RecallRestoresTheSoundAndTakesAnUndoSnapshot)
{
    p.currentPresetName = "Stored Sound";
    p.storeDiceMemorySlot (1);
    const auto stored = snapshotParameters (p);
    // copyState returns a separate copy of the tree, so the gain edit at the end cannot alter this
    // reference.
    const auto storedTree = p.parameterTree.copyState();

    roll (4);
    const auto rolled = snapshotParameters (p);
    // An arbitrary program number, set to show that a recall leaves it alone, whereas a roll
    // resets it to -1.
    p.currentProgram = 57;
    const int generation = p.presetGeneration.load();

    ASSERT_TRUE (p.recallDiceMemorySlot (1));
    EXPECT_EQ (snapshotParameters (p), stored);
    EXPECT_EQ (p.currentPresetName.get(), juce::String ("Slot II (Stored Sound)"));
    EXPECT_EQ (p.presetGeneration.load(), generation + 1);
    EXPECT_EQ (p.activeMemorySlot, 1);
    EXPECT_EQ (p.currentProgram.load(), 57);
    EXPECT_EQ (p.undoPresetName, juce::String ("Dice: Short Velora Space"));

    // The recall saved the rolled sound first, so this undo leads back to the roll and not to the
    // state before it.
    ASSERT_TRUE (Dice::undoLastRoll (p));
    EXPECT_EQ (snapshotParameters (p), rolled);

    // The slot keeps its own copy: later edits do not reach it.
    setPlainValue (p, "gain", -7.0f);
    EXPECT_TRUE (p.memorySlotState[1].isEquivalentTo (storedTree));
}

TEST_F (DiceTest, RecallingAnEmptyOrUnknownSlotChangesNothing)
{
    // The roll provides an undo snapshot and a name of its own, so a failed recall that overwrote
    // either would be noticed.
    roll (6);
    const auto before = snapshotParameters (p);
    // A ValueTree is a handle to shared data, so plain assignment would follow later changes;
    // createCopy makes the comparison meaningful.
    const auto undoTree = p.undoState.createCopy();
    const auto undoName = p.undoPresetName;
    const auto name = p.currentPresetName.get();
    const int generation = p.presetGeneration.load();

    // Slots 0 to 2 exist but are empty, while 3 and -1 lie outside the range; all five must be
    // refused alike.
    for (int slot : { 0, 1, 2, 3, -1 })
        EXPECT_FALSE (p.recallDiceMemorySlot (slot)) << slot;

    EXPECT_EQ (snapshotParameters (p), before);
    EXPECT_TRUE (p.undoState.isEquivalentTo (undoTree));
    EXPECT_EQ (p.undoPresetName, undoName);
    EXPECT_EQ (p.currentPresetName.get(), name);
    EXPECT_EQ (p.presetGeneration.load(), generation);
    EXPECT_EQ (p.activeMemorySlot, -1);
}

TEST_F (DiceTest, ClearingSlotsMarksThemEmptyAndDropsTheActiveMarkOnlyWhenItWasThere)
{
    p.storeDiceMemorySlot (0);
    p.storeDiceMemorySlot (1);
    ASSERT_EQ (p.activeMemorySlot, 1);

    Dice::clearMemorySlot (p, 0);
    EXPECT_FALSE (p.memorySlotUsed[0]);
    EXPECT_EQ (p.activeMemorySlot, 1);
    EXPECT_FALSE (p.recallDiceMemorySlot (0));

    Dice::clearMemorySlot (p, 1);
    EXPECT_EQ (p.activeMemorySlot, -1);

    p.storeDiceMemorySlot (2);
    Dice::clearAllMemorySlots (p);
    EXPECT_FALSE (p.memorySlotUsed[2]);
    EXPECT_EQ (p.activeMemorySlot, -1);
    // The used flag, not the label, tells whether a slot holds a sound, so leftover text here does
    // not make it recallable.
    EXPECT_EQ (p.memorySlotLabel[2], juce::String ("Slot III (Velora Hall)")) << "the label stays until overwritten";
}
