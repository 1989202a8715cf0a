// Applying a factory row under padlocks: which parameters a row writes, which groups each padlock keeps, and how the
// decay seconds land on the decay curve in force.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "presets/FactoryPresets.h"
#include "tests/presets/PresetLibraryTestSupport.h"

namespace
{
using L = VeloraReverbAudioProcessor::LockableParam;

// Builds the parameter ids of one FX slot by putting the prefix in front of 20 fixed keys, so
// "fx2" gives "fx2Enabled" through "fx2Target". The returned reference stays valid when the other
// prefix is added later, because inserting into a std::map does not move existing entries.
const std::vector<juce::String>& fxSlotIds (const juce::String& prefix)
{
    static std::map<juce::String, std::vector<juce::String>> cache;
    auto& ids = cache[prefix];
    // Looking up a new prefix creates an empty list, so an empty list means "not built yet".
    // Without this check a second call would append the same ids again.
    if (ids.empty())
        for (const char* key : { "Enabled", "Type", "LfoSync", "LfoDiv", "LfoWave", "Depth", "Feedback", "Tune", "Mod",
                                 "Tone", "RingPitch", "RingKey", "RingGlide", "RingBloom", "FilterStyle",
                                 "FlangerStyle", "ChorusStyle", "PhaserStyle", "GateStyle", "Target" })
            ids.push_back (prefix + key);
    return ids;
}

// The parameters each padlock keeps out of a factory preset.
std::vector<juce::String> padlockGroup (int lock)
{
    // A padlock without a case here gets an empty group, and the padlock test then demands that
    // the row writes every parameter as if nothing were locked. A new padlock therefore needs its
    // ids listed here.
    switch (lock)
    {
        // The three macros go with the algorithm, so locking it also fixes the macro values at
        // which the row's decay seconds are converted.
        case L::LockAlgo:          return { "algo", "algoBank", "algoMod1", "algoMod2", "algoMod3" };
        case L::LockCharMode:      return { "charMode" };
        case L::LockMix:           return { "mix", "dryLevel", "reverbLevel" };
        case L::LockDecay:         return { "decay" };
        case L::LockPreDelay:      return { "preDelay" };
        case L::LockEarly:         return { "early" };
        case L::LockLate:          return { "late" };
        case L::LockLowPass:       return { "lpHz" };
        case L::LockHighPass:      return { "hpHz" };
        case L::LockPreampModel:   return { "preampModel" };
        case L::LockPreampDrive:   return { "preampDrive" };
        case L::LockDualMono:      return { "dualMono" };
        // The sync switch and its note division are kept together, here and in the decay sync
        // group below.
        case L::LockSyncPreDelay:  return { "syncPreDelay", "preDelayDiv" };
        case L::LockSyncDecay:     return { "syncDecay", "decayDiv" };
        case L::LockWidth:         return { "width" };
        case L::LockGain:          return { "gain" };
        case L::LockPan:           return { "panX", "panY", "panZ", "panReverbOnly", "panDryOnly" };
        case L::LockFx1:
        case L::LockFx2:
        {
            // Plain auto makes a copy here, so adding "fxParallel" below does not end up in the
            // cached list.
            auto ids = fxSlotIds (lock == L::LockFx1 ? "fx" : "fx2");
            ids.push_back ("fxParallel");   // the routing switch belongs to both FX groups
            return ids;
        }
        default: return {};
    }
}

// These four ids appear in no group of padlockGroup, so a factory row changes them even when every
// padlock is set.
const std::set<juce::String> kDuckerIds = { "ducking", "duckThresh", "duckRange", "duckRelease" };

// Runs every test on one shared processor. SetUp resets the padlocks but not the parameters, so
// values left by one test are still there in the next, and a test has to set whatever starting
// values it relies on.
class FactoryPresetApply : public ::testing::Test
{
protected:
    // One instance for the suite (its construction writes the whole library); every test starts unlocked.
    static void SetUpTestSuite()
    {
        // The home must exist before the processor, because constructing the processor writes the
        // preset library. TearDownTestSuite releases them in the opposite order for the same
        // reason.
        home = std::make_unique<ScratchHome>();
        shared = std::make_unique<VeloraReverbAudioProcessor>();
    }

    static void TearDownTestSuite()
    {
        shared.reset();
        home.reset();
    }

    void SetUp() override { setAllPadlocks (*processor, false); }

    void restore (const ParameterSnapshot& s)
    {
        for (const auto& [id, value] : s)
            setPlainValue (*processor, id, value);
    }

    // A state that differs from `reference` in every parameter: each one pushed to the far end of its range.
    ParameterSnapshot oppositeOf (const ParameterSnapshot& reference)
    {
        // A value in the lower half of its range goes to the top, any other goes to the bottom:
        // normalised 0.3 becomes 1.0 and 0.5 becomes 0.0. The move is at least half the range, so
        // a later write or a missing write cannot go unnoticed through a small difference. The
        // result is read back from the processor, so it holds the values as the parameters report
        // them.
        for (const auto& [id, value] : reference)
        {
            auto* param = processor->parameterTree.getParameter (id);
            param->setValueNotifyingHost (param->convertTo0to1 (value) < 0.5f ? 1.0f : 0.0f);
        }
        return snapshotParameters (*processor);
    }

    static inline std::unique_ptr<ScratchHome> home;
    static inline std::unique_ptr<VeloraReverbAudioProcessor> shared;
    // googletest creates a new fixture object for each test after SetUpTestSuite has run, so the
    // shared processor already exists when this pointer is initialised.
    VeloraReverbAudioProcessor* const processor = shared.get();
};
} // namespace

TEST_F (FactoryPresetApply, DefaultRowWritesTheDocumentedValues)
{
    // These four start values differ from what the row stands for: both divisions must survive the
    // apply, while the decay sync and the parallel switch must be cleared by it.
    setPlainValue (*processor, "preDelayDiv", 5.0f);
    setPlainValue (*processor, "decayDiv", 6.0f);
    setPlainValue (*processor, "syncDecay", 1.0f);
    setPlainValue (*processor, "fxParallel", 1.0f);
    const int generation = processor->presetGeneration.load();

    processor->applyFactoryPreset (kFactoryPresets[0]);

    auto& p = *processor;
    EXPECT_EQ (p.presetGeneration.load(), generation + 1);
    EXPECT_EQ (plainValue (p, "algo"), 9.0f);
    EXPECT_EQ (plainValue (p, "algoBank"), 0.0f);
    EXPECT_EQ (plainValue (p, "charMode"), 3.0f);
    // The exact result 55.05 lies half-way between two 0.1 steps, so the tolerance of 0.051
    // accepts both 55.0 and 55.1.
    EXPECT_NEAR (plainValue (p, "mix"), 55.05f, 0.051f);   // 100 - 89.9 / 2 on a 0.1 step
    EXPECT_NEAR (plainValue (p, "dryLevel"), 89.9f, 1.0e-4f);
    EXPECT_EQ (plainValue (p, "reverbLevel"), 100.0f);
    // The curve position counts from 0 while charMode counts from 1, so charMode 3 is position 2.
    // The last three arguments are the row's own macros 50, 50 and 55.
    EXPECT_NEAR (plainValue (p, "decay"), decaySecondsToKnob (2.4f, 9, 2, 50.0f, 50.0f, 55.0f), 0.006f);
    EXPECT_EQ (plainValue (p, "panReverbOnly"), 1.0f);
    EXPECT_EQ (plainValue (p, "panDryOnly"), 0.0f);
    EXPECT_EQ (plainValue (p, "syncDecay"), 0.0f);
    EXPECT_EQ (plainValue (p, "syncPreDelay"), 0.0f);
    EXPECT_EQ (plainValue (p, "preDelayDiv"), 5.0f);   // a row without sync leaves the divisions alone
    EXPECT_EQ (plainValue (p, "decayDiv"), 6.0f);
    EXPECT_EQ (plainValue (p, "fxParallel"), 0.0f);
    EXPECT_NEAR (plainValue (p, "width"), 85.3f, 1.0e-4f);
    EXPECT_NEAR (plainValue (p, "gain"), 0.9f, 1.0e-4f);
    EXPECT_EQ (plainValue (p, "preampModel"), 1.0f);
    // Both slots are off in this row and are still written in full. The row stores style 0 for
    // them, yet the style parameters get the defaults 2, 1, 1, 3 and 0, so a slot that is off does
    // not pass its stored style on.
    for (const char* prefix : { "fx", "fx2" })
    {
        const juce::String s (prefix);
        EXPECT_EQ (plainValue (p, s + "Enabled"), 0.0f);
        EXPECT_EQ (plainValue (p, s + "Type"), 8.0f);
        EXPECT_EQ (plainValue (p, s + "LfoDiv"), 12.0f);
        EXPECT_NEAR (plainValue (p, s + "Depth"), 38.2f, 1.0e-4f);
        EXPECT_EQ (plainValue (p, s + "RingKey"), 9.0f);
        EXPECT_EQ (plainValue (p, s + "FilterStyle"), 2.0f);
        EXPECT_EQ (plainValue (p, s + "FlangerStyle"), 1.0f);
        EXPECT_EQ (plainValue (p, s + "ChorusStyle"), 1.0f);
        EXPECT_EQ (plainValue (p, s + "PhaserStyle"), 3.0f);
        EXPECT_EQ (plainValue (p, s + "GateStyle"), 0.0f);
    }
}

TEST_F (FactoryPresetApply, EnabledSlotGetsItsOwnStyleAndTheOtherFamiliesTheirDefaults)
{
    // Clearing the styles of both slots first proves that the non-zero defaults expected below
    // were written by the row and are not left over from an earlier test.
    for (int i = 0; i < 2 * kNumFxStyleFamilies; ++i)
        setPlainValue (*processor, kFxStyleIds[i], 0.0f);

    processor->applyFactoryPreset (kFactoryPresets[7]);   // FX 1: Overtone filter, ring glide 30 ms, bloom 50 %

    auto& p = *processor;
    EXPECT_EQ (plainValue (p, "fxEnabled"), 1.0f);
    EXPECT_EQ (plainValue (p, "fxType"), 4.0f);
    EXPECT_EQ (plainValue (p, "fxFilterStyle"), 1.0f);
    EXPECT_EQ (plainValue (p, "fxFlangerStyle"), 1.0f);
    EXPECT_EQ (plainValue (p, "fxChorusStyle"), 1.0f);
    EXPECT_EQ (plainValue (p, "fxPhaserStyle"), 3.0f);
    EXPECT_EQ (plainValue (p, "fxGateStyle"), 0.0f);
    EXPECT_EQ (plainValue (p, "fxRingGlide"), 1.0f);
    EXPECT_EQ (plainValue (p, "fxRingBloom"), 2.0f);
    EXPECT_NEAR (plainValue (p, "fxTone"), 75.0f, 1.0e-4f);
    EXPECT_EQ (plainValue (p, "fx2FilterStyle"), 2.0f);   // the slot that is off takes the defaults
    EXPECT_EQ (plainValue (p, "algo"), 3.0f);             // algorithm 15 lives in the Nova bank
    EXPECT_EQ (plainValue (p, "algoBank"), 1.0f);
    EXPECT_NEAR (plainValue (p, "ducking"), 35.0f, 1.0e-4f);

    // Row 7 has just left the pre-delay sync off, so the 1 read below must come from this row. Its
    // pre-delay division is 2, which turns sync on, while its decay division is negative, which
    // turns sync off.
    processor->applyFactoryPreset (kFactoryPresets[59]);   // the one row with a synced pre-delay
    EXPECT_EQ (plainValue (p, "syncPreDelay"), 1.0f);
    EXPECT_EQ (plainValue (p, "preDelayDiv"), 2.0f);
    EXPECT_EQ (plainValue (p, "syncDecay"), 0.0f);
}

TEST_F (FactoryPresetApply, AlgorithmNumbersOutsideTheBankAreClamped)
{
    struct Case { int algo; float expectedAlgo, expectedBank; };
    // The number is first limited to 0..21 and then split into banks of 11. For example 11 becomes
    // algorithm 0 of bank 1, and 40 is limited to 21 and becomes algorithm 10 of bank 1.
    const Case table[] = { { -3, 0.0f, 0.0f }, { 0, 0.0f, 0.0f }, { 10, 10.0f, 0.0f }, { 11, 0.0f, 1.0f },
                           { 21, 10.0f, 1.0f }, { 40, 10.0f, 1.0f } };
    for (const auto& c : table)
    {
        FactoryPreset row = kFactoryPresets[0];
        row.algo = c.algo;
        row.charMode = 7;   // clamped to 3
        processor->applyFactoryPreset (row);
        EXPECT_EQ (plainValue (*processor, "algo"), c.expectedAlgo) << c.algo;
        EXPECT_EQ (plainValue (*processor, "algoBank"), c.expectedBank) << c.algo;
        EXPECT_EQ (plainValue (*processor, "charMode"), 3.0f);
    }
}

TEST_F (FactoryPresetApply, EveryPadlockKeepsExactlyItsGroup)
{
    const auto& row = kFactoryPresets[7];

    processor->applyFactoryPreset (row);
    // The first apply sets the row's values, and the opposite state is taken from them. Every
    // parameter then starts far from what the row writes, which makes "kept" and "written"
    // distinguishable.
    const auto before = oppositeOf (snapshotParameters (*processor));

    processor->applyFactoryPreset (row);
    // The reference result also starts from the opposite state. Parameters the row leaves alone,
    // such as the note divisions, therefore hold the same value here and in the locked runs below.
    const auto unlocked = snapshotParameters (*processor);

    for (int lock = 0; lock < L::NumLockableParams; ++lock)
    {
        SCOPED_TRACE ("padlock " + std::to_string (lock));
        // Going back to the same start state before each padlock keeps the result of one run from
        // passing as a kept value in the next.
        restore (before);
        setAllPadlocks (*processor, false);
        processor->padlockFlags[lock].store (true);

        processor->applyFactoryPreset (row);
        const auto after = snapshotParameters (*processor);

        const auto group = padlockGroup (lock);
        const std::set<juce::String> kept (group.begin(), group.end());
        for (const auto& [id, value] : after)
        {
            if (kept.count (id) != 0)
            {
                EXPECT_EQ (value, before.at (id)) << id << " is padlocked";
            }
            else if (id == "decay" && (lock == L::LockAlgo || lock == L::LockCharMode))
                continue;   // converted on the curve in force, checked below
            else
                EXPECT_EQ (value, unlocked.at (id)) << id << " is not padlocked";
        }
    }
}

TEST_F (FactoryPresetApply, LockedAlgorithmConvertsTheDecayOnItsOwnCurve)
{
    auto& p = *processor;
    const auto& row = kFactoryPresets[1];   // "Vocal Plate": 1.9 s on Studio Classics, position II

    // The macros belong to the algorithm's padlock: a locked algorithm keeps its own, and the decay is converted at
    // them.
    struct Case { int lock; float algo, bank, charMode, macro1; int curveAlgo, curvePosition; };
    // The curve algorithm is the kept number plus 11 per bank, so algo 3 in bank 1 is 14. The
    // curve position is charMode minus 1, taken from the row (2, so 1) when the algorithm is
    // locked and from the kept value (3, so 2) when the character mode is locked.
    const Case table[] = {
        { L::LockAlgo, 6.0f, 0.0f, 3.0f, 50.0f, 6, 1 },     // Conch Shell kept, position II from the row
        { L::LockAlgo, 6.0f, 0.0f, 3.0f, 10.0f, 6, 1 },     // ... with a small shell (its first macro)
        { L::LockAlgo, 3.0f, 1.0f, 1.0f, 50.0f, 14, 1 },    // Glymphatic Tide kept
        { L::LockCharMode, 4.0f, 0.0f, 3.0f, 50.0f, 9, 2 }, // position III kept, Studio Classics from the row
    };
    for (const auto& c : table)
    {
        setAllPadlocks (p, false);
        setPlainValue (p, "algo", c.algo);
        setPlainValue (p, "algoBank", c.bank);
        setPlainValue (p, "charMode", c.charMode);
        setPlainValue (p, "algoMod1", c.macro1);
        p.padlockFlags[c.lock].store (true);

        p.applyFactoryPreset (row);

        // The macros are read back after the apply because their source depends on the padlock:
        // kept with LockAlgo, taken from the row with LockCharMode. The expected knob must use the
        // same three values.
        const float m1 = plainValue (p, "algoMod1"), m2 = plainValue (p, "algoMod2"), m3 = plainValue (p, "algoMod3");
        EXPECT_EQ (m1, c.lock == L::LockAlgo ? c.macro1 : row.algoMod1);
        const float knob = plainValue (p, "decay");
        EXPECT_NEAR (knob, decaySecondsToKnob (row.decay, c.curveAlgo, c.curvePosition, m1, m2, m3), 0.006f);
        // Guards the check above: the knob must be clearly away from where the row's own algorithm
        // and position would put it, so a conversion on the wrong curve cannot pass.
        EXPECT_GT (std::abs (knob - decaySecondsToKnob (row.decay, row.algo, row.charMode - 1, m1, m2, m3)), 0.1f);
        // What the user reads on the decay knob is the preset's decay time.
        EXPECT_NEAR (decayReadoutSeconds (knob, c.curveAlgo, c.curvePosition, m1, m2, m3), row.decay, 0.02f);
    }
}

TEST_F (FactoryPresetApply, ParallelRoutingIsWrittenOnlyWithBothFxSlotsOpen)
{
    struct Case { bool fx1Locked, fx2Locked; float expected; };
    const Case table[] = { { false, false, 0.0f }, { true, false, 1.0f }, { false, true, 1.0f }, { true, true, 1.0f } };
    for (const auto& c : table)
    {
        setAllPadlocks (*processor, false);
        // The switch starts at 1 and the row writes 0, so a 1 afterwards means the row left it
        // alone. One locked slot is enough for that, because the routing affects both.
        setPlainValue (*processor, "fxParallel", 1.0f);
        processor->padlockFlags[L::LockFx1].store (c.fx1Locked);
        processor->padlockFlags[L::LockFx2].store (c.fx2Locked);

        processor->applyFactoryPreset (kFactoryPresets[0]);
        EXPECT_EQ (plainValue (*processor, "fxParallel"), c.expected) << c.fx1Locked << c.fx2Locked;
    }
}

TEST_F (FactoryPresetApply, WithEveryPadlockSetOnlyTheDuckerChanges)
{
    processor->applyFactoryPreset (kFactoryPresets[121]);
    const auto before = snapshotParameters (*processor);
    setAllPadlocks (*processor, true);

    for (int row = 0; row < kNumFactoryPrograms; ++row)
    {
        // Ducker values written by the previous row are undone, so each row is compared with the
        // same start state.
        restore (before);
        const int generation = processor->presetGeneration.load();
        processor->applyFactoryPreset (kFactoryPresets[row]);

        // The generation rises by one even though the padlocks hold back everything except the
        // ducker.
        EXPECT_EQ (processor->presetGeneration.load(), generation + 1);
        for (const auto& [id, value] : snapshotParameters (*processor))
        {
            if (kDuckerIds.count (id) == 0)
            {
                EXPECT_EQ (value, before.at (id)) << kFactoryPresets[row].name << ": " << id;
            }
        }
        // Shows that the apply really ran: without this check, a call that wrote nothing would
        // satisfy the loop above.
        EXPECT_NEAR (plainValue (*processor, "duckRelease"), kFactoryPresets[row].duckRelease, 0.5f);
    }
}
