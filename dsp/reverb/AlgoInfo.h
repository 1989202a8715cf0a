#pragma once

#include "dsp/reverb/AlgorithmCatalogue.h"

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
