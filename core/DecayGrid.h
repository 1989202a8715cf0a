#pragma once
// Where the decay readout is measured: the knob values of its tables and the settings of the macros. The readout
// tables (kDecayReadout in core/AlgorithmTables.h, kDecayMacroFactors in core/DecayMacroFactors.h) are generated from
// measurements at these points by velora_decay_fit, which reads this grid and never the tables it writes, so a new
// grid builds and is measured before the tables fit it. Plain C++ (no JUCE).

#include "dsp/reverb/AlgorithmCatalogue.h"

// The knob values the neutral readout (kDecayReadout) was measured at: each algorithm and position's mid-band
// (500 Hz - 2 kHz) T30 of an impulse response on a neutral chain with the macros at 50.
inline constexpr int kNumDecayAnchors = 17;
inline constexpr float kDecayAnchorKnobs[kNumDecayAnchors] = {
    0.1f, 0.2f, 0.3f, 0.45f, 0.6f, 0.9f, 1.2f, 2.0f, 3.5f, 5.0f, 7.0f, 9.86f, 12.5f, 15.0f, 18.0f, 21.5f, 25.0f
};

// Studio Classics I is a gate: the burst holds, then is cut, so its T30 says little. Its readout is the length of the
// burst, the time until it has fallen 60 dB.
constexpr bool isGatedDecay (int uiAlgo, int position) noexcept { return uiAlgo == 9 && position == 0; }

// The knob values the factors were measured at: closer together low on the knob, where the macros move the decay
// most from one knob value to the next.
inline constexpr int kNumDecayMacroKnobs = 16;
inline constexpr float kDecayMacroKnobs[kNumDecayMacroKnobs] = {
    0.1f, 0.2f, 0.3f, 0.45f, 0.6f, 0.9f, 1.2f, 1.6f, 2.0f, 3.5f, 5.0f, 7.0f, 9.86f, 12.5f, 18.0f, 25.0f
};

// Per knob value, 45 factors, each the decay with those macros over the decay with all three at 50: first the 27
// combinations of the macros at 0, 50 and 100 (index 9 a + 3 b + c for macro 1 at level a, macro 2 at level b and
// macro 3 at level c, levels 0, 1, 2 for 0, 50, 100; the neutral entry 13 is 1), then each macro alone at 12.5, 25,
// 37.5, 62.5, 75 and 87.5 (entries 27 + 6 i .. 32 + 6 i for macro i + 1).
inline constexpr int kNumDecayMacroPoints = 45;
inline constexpr int kDecayMacroNeutral = 13;
inline constexpr int kDecayMacroAlone = 27;
inline constexpr int kDecayMacroAlonePoints = 6;
