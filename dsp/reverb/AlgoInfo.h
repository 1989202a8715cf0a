#pragma once

#include "dsp/reverb/AlgorithmCatalogue.h"

#include <cmath>

// One algorithm as the user sees it: the texts the editor paints and, per character position, the
// voicing index (0..4) the engine uses to pick entries of its five-entry voicing tables.
struct AlgoInfo
{
    const char* title;                    // "1. Berry Holonomy": the name with its number, as the menu shows it
    const char* groupLabel;               // "VOICING", or "TOPOLOGY" where the positions are different topologies
    const char* positionNames[3];         // character positions I, II, III
    const char* positionDescriptions[3];  // one line per position
    int voicing[3];                       // voicing index per position
    const char* longDescription;          // one line describing the algorithm's idea
};

constexpr int kAlgoInfoCount = kNumAlgorithms;
constexpr int kCharacterPositionCount = kNumCharPositions;

// Indexed by the user-facing algorithm index (0..21: 11 x bank + algo).
extern const AlgoInfo kAlgoInfo[kAlgoInfoCount];

// Decay time in seconds reached with the decay knob at its top (25), by user-facing index and
// character position. The Nova algorithms read it; the classic rows carry the same meaning.
extern const float kRealMaxDecaySeconds[kAlgoInfoCount][kCharacterPositionCount];

// The decay in seconds of a Nova algorithm for a decay knob value (0.1..25): 0.1 s at the bottom,
// kRealMaxDecaySeconds at the top, on a gentle 0.82 curve between. Uses pow, so call it per block.
inline float realDecaySeconds(int uiAlgo, int position, float decayKnob) noexcept
{
    const int u = uiAlgo < 0 ? 0 : (uiAlgo >= kAlgoInfoCount ? kAlgoInfoCount - 1 : uiAlgo);
    const int p = position < 0 ? 0 : (position >= kCharacterPositionCount ? kCharacterPositionCount - 1 : position);
    float decayNorm = (decayKnob - 0.1f) / 24.9f;
    if (! (decayNorm > 0.0f))
        decayNorm = 0.0f;
    else if (decayNorm > 1.0f)
        decayNorm = 1.0f;
    return 0.1f + (kRealMaxDecaySeconds[u][p] - 0.1f) * std::pow(decayNorm, 0.82f);
}
