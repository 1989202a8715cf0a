#pragma once
// The dice: a four-sided die rolls a short space, a six-sided a medium one, any other (the twenty-sided) a long
// one. A roll draws the reverb's main parameters and the switched-on FX slots within the die's ranges, skipping
// every padlocked group, after saving the current sound as the undo snapshot. Plus the three memory slots and the
// dice menu's undo, which swaps the current sound with the snapshot.
#include "core/VeloraReverb.h"
#include <random>

namespace Dice
{
    enum class Mode { shortSpace, mediumSpace, longSpace };
    Mode modeForSides (int sides) noexcept;

    // Names a roll gives the sound.
    juce::String rolledName (Mode mode);

    // Tune of the ring modulator, tone of the inhale choir and tune of the flanger's first style.
    inline constexpr float kMusicalRatios[4] = { 25.0f, 37.5f, 50.0f, 62.5f };
    inline constexpr float kVowels[5] = { 0.0f, 25.0f, 50.0f, 75.0f, 100.0f };
    inline constexpr float kIntervals[4] = { 25.0f, 37.5f, 37.5f, 62.5f };

    struct RealRange { float lo, hi; };
    struct IntRange { int lo, hi; };

    struct DieRanges
    {
        RealRange algoMacro;
        IntRange position;          // charMode - 1
        RealRange decaySeconds;
        RealRange mix;
        RealRange preDelay, early, late, hpHz, lpHz;
        IntRange preampModel;
        RealRange preampDrive, width;
        IntRange fxLfoDiv;
        RealRange fxDepth[2];       // per slot (the same for both except on the long die)
        RealRange fxFeedbackMod[2];
    };

    const DieRanges& rangesFor (Mode mode) noexcept;

    // Draws of a roll. Integers use the standard uniform distribution; a real is lo + (hi - lo) * u with u one
    // generator output / 2^32, in float.
    class Draws
    {
    public:
        explicit Draws (std::mt19937& g) : generator (g) {}
        int integer (int lo, int hi) { return std::uniform_int_distribution<int> (lo, hi) (generator); }
        int integer (IntRange r) { return integer (r.lo, r.hi); }
        float real (float lo, float hi)
        {
            const float u = (float) generator() / 4294967296.0f;
            return lo + (hi - lo) * u;
        }
        float real (RealRange r) { return real (r.lo, r.hi); }

    private:
        std::mt19937& generator;
    };

    // The seed of a real roll: the low 32 bits of the integer part of the high-resolution millisecond counter.
    std::uint32_t clockSeed();

    // rollDice with a given generator (tests seed it; rollDice seeds one from the clock).
    void roll (VeloraReverbAudioProcessor& processor, int sides, std::mt19937& generator);

    // The dice menu's undo: swaps the current sound and name with the undo snapshot, so choosing it twice returns
    // to the rolled sound. The name becomes "Undo: " + the snapshot's name without any earlier "Undo: ". False (and
    // nothing changes) without a valid snapshot.
    bool undoLastRoll (VeloraReverbAudioProcessor& processor);

    // The label a slot gets when the current sound is stored: "Slot II (name)", with any earlier slot prefix and
    // closing bracket taken out of the name first.
    juce::String memorySlotLabelFor (int slot, const juce::String& currentName);

    // The memory-slot menu's clear items: the slot is only marked empty (its tree and label stay until overwritten);
    // the active mark goes when it was on that slot, or always when all are cleared.
    void clearMemorySlot (VeloraReverbAudioProcessor& processor, int slot);
    void clearAllMemorySlots (VeloraReverbAudioProcessor& processor);
}
