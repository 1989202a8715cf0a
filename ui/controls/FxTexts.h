#pragma once
// The FX section's vocabulary: place names and tips, type descriptions, style short names and the readout texts
// of the four FX knobs. Pure functions and constant tables, shared by the FX widgets and the editor.
#include <juce_core/juce_core.h>

#include "core/FxTables.h"

// Indexed by FxPlace: 0 on the reverb, 1 on the dry signal, 2 before both.
extern const char* const kFxPlaceNames[kNumFxPlaces];
extern const char* const kFxPlaceTips[kNumFxPlaces];

// Two-paragraph description of each of the twelve FX types.
extern const char* const kStereoFxDescriptions[kNumFxTypes];

// Tempo-synced gate hold and Dawn time names, index 0..8.
extern const char* const kGateHoldNames[9];
extern const char* const kDawnSyncNames[9];

// Short name of an FX type and style for the signal-path chips: "Chorus", "Chorus · Section", ...
juce::String fxShortName (int type, int style);

// Readout of FX knob `knob` (0 Feedback, 1 Tune, 2 Mod, 3 Tone) at `value` percent (0..100) in the real unit of
// the given type and style; bpmSync is the slot's BPM LFO switch.
juce::String fxKnobText (int type, int style, int knob, double value, bool bpmSync);

// The readout of a time, one form for every FX knob, readout and label: "20 ms" below one second, then "1.50 s".
juce::String timeText (double seconds);

// The readout of a frequency, one form for every knob of the window: "150 Hz" below 1 kHz, then "4.50 kHz",
// "16.97 kHz".
juce::String frequencyText (double hz);

// The Sidechain Pump's crossover at a Tune knob value (0..100 percent): 260 Hz times the FX engine's tune ratio
// 2^(1.5 (p - 0.5)), from about 155 Hz to 437 Hz.
double pumpCrossoverHz (double tunePercent);

// The LFO help text of an FX type (the second argument does not change it).
juce::String fxLfoNoteFor (int type, int n = 0);

// Index helpers that never read outside a table, whatever the parameter holds.
inline int clampedPlace (int place) { return juce::jlimit (0, kNumFxPlaces - 1, place); }
