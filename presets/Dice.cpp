// Dice rolls, memory slots and the dice menu's undo swap.
#include "presets/Dice.h"
#include "presets/FactoryPresets.h"

namespace Dice
{
namespace
{
    using P = VeloraReverbAudioProcessor;

    // The values are matched to the members of DieRanges by position, so their order must follow
    // that struct. The last two entries hold one range for each FX slot.
    constexpr DieRanges kShort {
        { 35.0f, 65.0f }, { 0, 1 }, { 0.45f, 1.8f }, { 24.0f, 40.0f },
        { 0.0f, 18.0f }, { 78.0f, 95.0f }, { 38.0f, 68.0f }, { 65.0f, 125.0f }, { 6800.0f, 14500.0f },
        { 0, 5 }, { 20.0f, 44.0f }, { 105.0f, 140.0f },
        { 4, 13 }, { { 18.0f, 36.0f }, { 18.0f, 36.0f } }, { { 32.0f, 56.0f }, { 32.0f, 56.0f } },
    };

    constexpr DieRanges kMedium {
        { 30.0f, 75.0f }, { 0, 2 }, { 2.2f, 5.85f }, { 36.0f, 50.0f },
        { 0.0f, 42.0f }, { 60.0f, 78.0f }, { 76.0f, 90.0f }, { 50.0f, 110.0f }, { 5800.0f, 15500.0f },
        { 0, 5 }, { 26.0f, 58.0f }, { 120.0f, 170.0f },
        { 6, 15 }, { { 28.0f, 56.0f }, { 28.0f, 56.0f } }, { { 36.0f, 64.0f }, { 36.0f, 64.0f } },
    };

    // Unlike the other two dice, this one gives its FX slots different ranges, for example 38 to
    // 70 for the first and 28 to 58 for the second in the next to last entry.
    constexpr DieRanges kLong {
        { 25.0f, 85.0f }, { 1, 2 }, { 7.5f, 24.0f }, { 44.0f, 68.0f },
        { 8.0f, 85.0f }, { 45.0f, 68.0f }, { 86.0f, 100.0f }, { 35.0f, 90.0f }, { 7500.0f, 18000.0f },
        { 1, 5 }, { 32.0f, 72.0f }, { 140.0f, 195.0f },
        { 8, 16 }, { { 38.0f, 70.0f }, { 28.0f, 58.0f } }, { { 40.0f, 72.0f }, { 35.0f, 65.0f } },
    };

    // Holds what one roll needs. The draws come from one sequence, so their order matters: adding,
    // moving or skipping one, as a closed padlock does, changes the values drawn after it from the
    // same seed.
    struct Roller
    {
        P& p;
        Draws draw;
        const DieRanges& ranges;

        bool locked (int padlock) const { return p.padlockFlags[padlock].load(); }
        void write (const char* id, float value) { p.setParameterValue (id, value, true); }
        void write (const juce::String& id, float value) { p.setParameterValue (id, value, true); }

        // The caller picks the type, which lets the long die keep the two slots apart. A padlocked
        // slot returns before anything is drawn or written here.
        void rollFxSlot (int slot, int type)
        {
            if (locked (slot == 0 ? P::LockFx1 : P::LockFx2))
                return;

            const auto& depthRange = ranges.fxDepth[slot];
            const auto& feedbackModRange = ranges.fxFeedbackMod[slot];

            // A first choice only: some styles below replace tune or mod, because they take a few
            // fixed steps in place of a free value.
            float tune = type == RingMod ? kMusicalRatios[draw.integer (0, 3)] : draw.real (36.0f, 64.0f);
            const float tone = type == InhaleChoir ? kVowels[draw.integer (0, 4)] : draw.real (38.0f, 68.0f);
            float mod = type == Chorus ? draw.real (12.0f, 26.0f) : draw.real (feedbackModRange);

            // The gate and expander is never drawn, so a family is one of the engine's four.
            const int family = fxStyleFamilyOf (type);
            // A type without a style family has a negative family, keeps these first values and
            // writes no style.
            int style = 0;
            if (family >= 0)
            {
                style = draw.integer (0, kFxStyleCount[family] - 1);
                const bool flanger = family == FxFamilyFlanger, chorus = family == FxFamilyChorus;
                const bool phaser = family == FxFamilyPhaser;

                // The stepped values spread over the knob: the chorus style gets 0, 33.3, 66.7 or
                // 100, the phaser style 25, 50 or 75.
                if (flanger && style == 1)
                    tune = kIntervals[draw.integer (0, 3)];
                else if (chorus && style == 2)
                    tune = (float) draw.integer (0, 3) * 100.0f / 3.0f;
                else if (phaser && style == 3)
                    tune = 25.0f * (float) draw.integer (1, 3);

                if ((flanger && style == 2) || (phaser && (style == 1 || style == 2)))
                    mod = 25.0f * (float) draw.integer (1, 3);
            }

            write (P::fxSlotKey (slot, FxSlotValues::Type), (float) type);
            write (P::fxSlotKey (slot, FxSlotValues::LfoDiv), (float) draw.integer (ranges.fxLfoDiv));
            write (P::fxSlotKey (slot, FxSlotValues::LfoWave), (float) draw.integer (0, kNumFxLfoWaves - 1));
            write (P::fxSlotKey (slot, FxSlotValues::Depth), draw.real (depthRange));
            write (P::fxSlotKey (slot, FxSlotValues::Feedback), draw.real (feedbackModRange));
            write (P::fxSlotKey (slot, FxSlotValues::Tune), tune);
            write (P::fxSlotKey (slot, FxSlotValues::Mod), mod);
            write (P::fxSlotKey (slot, FxSlotValues::Tone), tone);

            // The id table is flat, with one row of families for each slot, so slot 1 starts at
            // kNumFxStyleFamilies.
            if (family >= 0)
                write (kFxStyleIds[slot * kNumFxStyleFamilies + family], (float) style);
        }
    };
} // namespace

// Only 4 and 6 are told apart; any other number of sides rolls the long die.
Mode modeForSides (int sides) noexcept
{
    return sides == 4 ? Mode::shortSpace : (sides == 6 ? Mode::mediumSpace : Mode::longSpace);
}

juce::String rolledName (Mode mode)
{
    switch (mode)
    {
        case Mode::shortSpace:  return "Dice: Short Velora Space";
        case Mode::mediumSpace: return "Dice: Medium Velora Space";
        case Mode::longSpace:   break;
    }
    return "Dice: Long Velora Space";
}

// The tables are constants that live as long as the program, so a Roller can hold the returned
// reference.
const DieRanges& rangesFor (Mode mode) noexcept
{
    return mode == Mode::shortSpace ? kShort : (mode == Mode::mediumSpace ? kMedium : kLong);
}

// The detour through a 64-bit integer makes a large count wrap, where converting the double
// straight to 32 bits would be undefined once it no longer fits. Fractions are dropped, so two
// calls within one millisecond give the same seed.
std::uint32_t clockSeed()
{
    return (std::uint32_t) (juce::int64) juce::Time::getMillisecondCounterHiRes();
}

// Saves the undo state, notes the current settings, then draws section by section, leaving
// padlocked ones alone. With the generator passed in, the same generator state, parameters and
// padlocks give the same roll.
void roll (VeloraReverbAudioProcessor& p, int sides, std::mt19937& generator)
{
    const auto mode = modeForSides (sides);
    Roller r { p, Draws (generator), rangesFor (mode) };
    const auto& range = r.ranges;

    // The sound before the roll is what undo brings back.
    p.undoState = p.parameterTree.copyState();
    // Has to be read before the rolled name replaces it further down.
    p.undoPresetName = p.currentPresetName.get();
    p.undoAvailable = true;

    ++p.presetGeneration;
    // The sound is about to leave the stored one, so no slot counts as active. The slots keep
    // their contents.
    p.activeMemorySlot = -1;

    // Read before any parameter is written. The algorithm and position stand in when their
    // padlocks are closed, and the decay conversion needs them. The roll reads the two FX switches
    // but does not change them.
    const int g0 = uiAlgorithmIndex (p.getParameterValue (ParamId::algo), p.getParameterValue (ParamId::algoBank));
    const int p0 = charPositionIndex (p.getParameterValue (ParamId::charMode, 2.0f));
    const bool fx1On = p.getParameterValue (ParamId::fxEnabled) > 0.5f;
    const bool fx2On = p.getParameterValue (ParamId::fx2Enabled) > 0.5f;

    p.currentProgram = -1;
    p.currentPresetName = rolledName (mode);

    int g = g0;
    if (! r.locked (P::LockAlgo))
    {
        // One draw covers both banks: a result of kAlgorithmsPerBank + 2 becomes algorithm 2 in
        // the second bank.
        g = r.draw.integer (0, 2 * kAlgorithmsPerBank - 1);
        r.write (ParamId::algo, (float) (g % kAlgorithmsPerBank));
        r.write (ParamId::algoBank, g >= kAlgorithmsPerBank ? 1.0f : 0.0f);
        r.write (ParamId::algoMod1, r.draw.real (range.algoMacro));
        r.write (ParamId::algoMod2, r.draw.real (range.algoMacro));
        r.write (ParamId::algoMod3, r.draw.real (range.algoMacro));
    }

    int position = p0;
    if (! r.locked (P::LockCharMode))
    {
        // Positions count from 0 here, while the parameter counts from 1.
        position = r.draw.integer (range.position);
        r.write (ParamId::charMode, (float) (position + 1));
    }

    // Decay is drawn in seconds and turned into the knob on the curve of the algorithm, position and macros now in
    // place (the rolled ones, or the padlocked ones).
    if (! r.locked (P::LockDecay))
        r.write (ParamId::decay, decaySecondsToKnob (r.draw.real (range.decaySeconds), juce::jlimit (0, kNumAlgorithms - 1, g),
                                                     juce::jlimit (0, 2, position), p.getParameterValue (ParamId::algoMod1, 50.0f),
                                                     p.getParameterValue (ParamId::algoMod2, 50.0f),
                                                     p.getParameterValue (ParamId::algoMod3, 50.0f)));

    if (! r.locked (P::LockMix))
    {
        const float m = r.draw.real (range.mix);
        const float w = juce::jlimit (0.0f, 100.0f, m) / 100.0f;
        // Up to the middle dry stays full and reverb rises, and beyond it reverb stays full and
        // dry falls. A mix of 30 gives dry 100 and reverb 60, 75 gives dry 50 and reverb 100, and
        // 50 gives 100 for both.
        const float dry = w <= 0.5f ? 100.0f : (1.0f - 2.0f * (w - 0.5f)) * 100.0f;
        const float reverb = w <= 0.5f ? 2.0f * w * 100.0f : 100.0f;
        r.write (ParamId::mix, m);
        r.write (ParamId::dryLevel, dry);
        r.write (ParamId::reverbLevel, reverb);
    }

    if (! r.locked (P::LockPreDelay))  r.write (ParamId::preDelay, r.draw.real (range.preDelay));
    if (! r.locked (P::LockEarly))     r.write (ParamId::early, r.draw.real (range.early));
    if (! r.locked (P::LockLate))      r.write (ParamId::late, r.draw.real (range.late));
    if (! r.locked (P::LockHighPass))  r.write (ParamId::hpHz, r.draw.real (range.hpHz));
    if (! r.locked (P::LockLowPass))   r.write (ParamId::lpHz, r.draw.real (range.lpHz));

    if (! r.locked (P::LockPreampModel)) r.write (ParamId::preampModel, (float) r.draw.integer (range.preampModel));
    if (! r.locked (P::LockPreampDrive)) r.write (ParamId::preampDrive, r.draw.real (range.preampDrive));
    if (! r.locked (P::LockWidth))       r.write (ParamId::width, r.draw.real (range.width));

    constexpr int kRolledTypes = GateExpander;   // the types before the gate and expander, which is never drawn

    // The short and medium dice roll FX 1 alone and leave FX 2 and the routing as they are, even
    // when FX 2 is on.
    if (mode != Mode::longSpace)
    {
        if (fx1On)
            r.rollFxSlot (0, r.draw.integer (0, kRolledTypes - 1));
        return;
    }

    // The long die gives both slots different types; a padlocked FX 2 keeps its type, so FX 1 steps off it.
    int t1 = (int) p.getParameterValue (ParamId::fxType);
    const bool fx1Open = ! r.locked (P::LockFx1);
    const bool fx2Open = ! r.locked (P::LockFx2);

    if (fx1On && fx1Open)
    {
        t1 = r.draw.integer (0, kRolledTypes - 1);
        // A step of 1 to kRolledTypes - 1, wrapped around, cannot land on the starting type. With
        // ten types, type 7 and step 5 would give 2.
        if (fx2On && ! fx2Open && t1 == (int) p.getParameterValue (ParamId::fx2Type))
            t1 = (t1 + r.draw.integer (1, kRolledTypes - 1)) % kRolledTypes;
        r.rollFxSlot (0, t1);
    }

    // If FX 1 is padlocked, t1 still holds its current type, so FX 2 avoids that one. If FX 2 is
    // padlocked, the type is drawn but rollFxSlot discards it.
    if (fx2On)
    {
        int t2 = r.draw.integer (0, kRolledTypes - 1);
        if (fx1On && t2 == t1)
            t2 = (t2 + r.draw.integer (1, kRolledTypes - 1)) % kRolledTypes;
        r.rollFxSlot (1, t2);
    }

    if (fx1On && fx1Open)
    {
        // Drawn even when a padlocked FX 2 prevents the write, so that padlock does not affect how
        // many draws are made here.
        const int parallel = r.draw.integer (0, 1);
        if (fx2Open)
            r.write (ParamId::fxParallel, (float) parallel);
    }
}

// Also takes back a memory slot recall, which fills the same undo fields. Returns false and
// changes nothing when there is no valid snapshot.
bool undoLastRoll (VeloraReverbAudioProcessor& p)
{
    if (! p.undoAvailable || ! p.undoState.isValid())
        return false;

    // Taken before the old state is applied, because afterwards the present sound could no longer
    // be captured.
    auto currentTree = p.parameterTree.copyState();
    const auto currentName = p.currentPresetName.get();

    // A ValueTree shares its data between handles, so a separate copy is applied and the snapshot
    // stays independent of it.
    p.applyStateTree (p.undoState.createCopy());
    ++p.presetGeneration;
    // Removing an earlier prefix keeps repeated swaps from piling up as "Undo: Undo: ".
    p.currentPresetName = "Undo: " + p.undoPresetName.replace ("Undo: ", "");

    // The snapshot now holds the sound we came from, so undoing again swaps back.
    p.undoState = currentTree;
    p.undoPresetName = currentName;
    p.activeMemorySlot = -1;
    return true;
}

// Strips an old slot label before adding the new one, so "Slot II (Hall)" stored in slot 0 becomes
// "Slot I (Hall)" and not a label inside a label.
juce::String memorySlotLabelFor (int slot, const juce::String& currentName)
{
    static const char* const kRoman[3] = { "I", "II", "III" };
    const auto name = currentName.replace ("Slot I (", "")
                                 .replace ("Slot II (", "")
                                 .replace ("Slot III (", "")
                                 .replace (")", "");
    return "Slot " + juce::String (kRoman[juce::jlimit (0, 2, slot)]) + " (" + name + ")";
}

// Only the flag is cleared. The stored tree stays in memory, but recall refuses a slot whose flag
// is false.
void clearMemorySlot (VeloraReverbAudioProcessor& p, int slot)
{
    if (slot < 0 || slot > 2)
        return;
    p.memorySlotUsed[slot] = false;
    if (p.activeMemorySlot == slot)
        p.activeMemorySlot = -1;
}

void clearAllMemorySlots (VeloraReverbAudioProcessor& p)
{
    for (auto& used : p.memorySlotUsed)
        used = false;
    p.activeMemorySlot = -1;
}
} // namespace Dice

//======================================================================================================================
void VeloraReverbAudioProcessor::rollDice (int sides)
{
    // A new generator for each roll, so nothing carries over from the previous one but the sound
    // itself.
    std::mt19937 generator (Dice::clockSeed());
    Dice::roll (*this, sides, generator);
}

void VeloraReverbAudioProcessor::storeDiceMemorySlot (int slot)
{
    if (slot < 0 || slot > 2)
        return;

    // A copy of the state, so later parameter changes do not reach the slot. Whatever the slot
    // held before is replaced.
    memorySlotState[slot] = parameterTree.copyState();
    memorySlotUsed[slot] = true;
    memorySlotLabel[slot] = Dice::memorySlotLabelFor (slot, currentPresetName.get());
    activeMemorySlot = slot;
}

bool VeloraReverbAudioProcessor::recallDiceMemorySlot (int slot)
{
    if (slot < 0 || slot > 2 || ! memorySlotUsed[slot])
        return false;

    // Saved before the slot is applied, so that undo returns to the sound heard before the recall.
    // This replaces the snapshot of an earlier roll.
    undoState = parameterTree.copyState();
    undoPresetName = currentPresetName.get();
    undoAvailable = true;

    // The tree was taken from this instance, so it needs no upgrade.
    applyStateTree (memorySlotState[slot]);
    ++presetGeneration;
    activeMemorySlot = slot;
    currentPresetName = memorySlotLabel[slot];
    return true;
}
