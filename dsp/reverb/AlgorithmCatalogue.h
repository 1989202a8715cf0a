#pragma once

// The algorithms as data: how many there are, how the user-facing index maps to the engine's own order, the trim
// that sets each one's wet level, and the decay law both banks share. The engine reads these tables; the processor, the
// presets and the editor read the same ones, so an algorithm is added in one place.

#include <cmath>

inline constexpr int kNumAlgorithms = 22;        // 11 classics + 11 Nova algorithms
inline constexpr int kAlgorithmsPerBank = 11;    // the `algo` choice of one bank (`algoBank` picks the bank)
inline constexpr int kNumClassicAlgorithms = 11; // engine indices 0..10; 11..21 are the Nova algorithms
inline constexpr int kNumNovaAlgorithms = kNumAlgorithms - kNumClassicAlgorithms;
inline constexpr int kNumCharPositions = 3;

// User-facing algorithm index (11 * bank + algo, 0..21) -> the engine's internal algorithm index
// (0..10 the classic algorithms in the order of the engine's switch, 11..21 the Nova algorithms).
inline constexpr int kUiAlgoToInternalDsp[kNumAlgorithms] = {
    9, 10, 1, 5, 8, 3, 0, 2, 7, 4, 6,
    11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21
};

// Linear trim on each algorithm's wet output, indexed by the internal index, so that the algorithms sit at a
// similar loudness.
inline constexpr float kInternalAlgoOutputTrim[kNumAlgorithms] = {
    1.18f, 1.08f, 0.96f, 1.10f, 1.12f, 1.78f, 1.85f, 1.12f, 0.92f, 1.14f, 1.06f,
    1.07f, 1.34f, 1.33f, 0.93f, 1.05f, 1.55f, 0.71f, 0.61f, 0.82f, 0.74f, 1.07f
};

// Decay time in seconds reached with the decay knob at its top (25), by user-facing index and character position.
// The Nova algorithms play it (realDecaySeconds below); the classic rows carry the same meaning.
inline constexpr float kRealMaxDecaySeconds[kNumAlgorithms][kNumCharPositions] = {
    { 8.8f, 11.2f, 12.45f }, // 1. Berry Holonomy
    { 18.5f, 23.6f, 25.0f }, // 2. Notre Taj of Chartres
    { 8.5f, 7.65f, 7.55f }, // 3. Indigo Pine Cone
    { 10.1f, 16.5f, 9.85f }, // 4. Mobius Cascade
    { 6.95f, 8.55f, 24.5f }, // 5. Penrose Hyperbolic
    { 9.5f, 9.8f, 16.45f }, // 6. Brutalist Modulor
    { 2.8f, 5.9f, 11.0f }, // 7. Conch Shell
    { 1.35f, 2.5f, 16.1f }, // 8. Spiral Spring
    { 9.45f, 2.6f, 16.55f }, // 9. Edfu Inner Sanctum
    { 2.85f, 9.8f, 18.5f }, // 10. Velora Studio Classics
    { 11.85f, 18.2f, 25.0f }, // 11. M63 Sunflower Galaxy
    { 6.5f, 12.0f, 22.0f }, // 12. Hat Monotile Room
    { 9.0f, 9.0f, 14.0f }, // 13. Rainbow Metamaterial
    { 5.5f, 9.5f, 12.0f }, // 14. Acoustic Black Hole
    { 10.0f, 16.0f, 24.0f }, // 15. Glymphatic Tide
    { 8.0f, 14.0f, 12.0f }, // 16. Time Reflection Hall
    { 7.0f, 9.0f, 12.0f }, // 17. MOF Crystal Sponge
    { 9.0f, 16.0f, 28.0f }, // 18. Pulsar Timing Array
    { 10.0f, 24.0f, 16.0f }, // 19. Kilonova Afterglow
    { 10.0f, 18.0f, 16.0f }, // 20. Treg Tolerance Hall
    { 8.0f, 12.0f, 14.0f }, // 21. Josephson Quantum Wells
    { 12.0f, 18.0f, 20.0f }, // 22. Dickson Fjord Seiche
};

// The decay in seconds of a Nova algorithm for a decay knob value (0.1..25): 0.1 s at the bottom,
// kRealMaxDecaySeconds at the top, on a gentle 0.82 curve between. Uses pow, so call it per block.
inline float realDecaySeconds(int uiAlgo, int position, float decayKnob) noexcept
{
    const int u = uiAlgo < 0 ? 0 : (uiAlgo >= kNumAlgorithms ? kNumAlgorithms - 1 : uiAlgo);
    const int p = position < 0 ? 0 : (position >= kNumCharPositions ? kNumCharPositions - 1 : position);
    float decayNorm = (decayKnob - 0.1f) / 24.9f;
    if (! (decayNorm > 0.0f))
        decayNorm = 0.0f;
    else if (decayNorm > 1.0f)
        decayNorm = 1.0f;
    return 0.1f + (kRealMaxDecaySeconds[u][p] - 0.1f) * std::pow(decayNorm, 0.82f);
}
