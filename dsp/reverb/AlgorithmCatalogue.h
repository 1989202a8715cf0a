#pragma once

// The algorithms as data: how many there are, how the user-facing index maps to the engine's own order, and the trim
// that sets each one's wet level. The engine reads these tables; the processor, the presets and the editor read the
// same ones, so an algorithm is added in one place.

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
