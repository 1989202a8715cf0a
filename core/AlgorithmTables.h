#pragma once
// Per-algorithm constants shared by the processor, the reverb engine, the presets and the editor.
// Plain C++ on purpose (no JUCE): the engine library includes this header too.

#include <cmath>

inline constexpr int kNumAlgorithms = 22;     // 11 classics + 11 Nova algorithms
inline constexpr int kAlgorithmsPerBank = 11;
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

// Decay knob readout per user-facing algorithm and character position: {minimum s, maximum s, curve exponent}.
// The knob runs 0.1..25; the seconds the user reads are min + (max - min) * ((knob - 0.1) / 24.9)^curve.
inline constexpr float kDecayReadout[kNumAlgorithms][kNumCharPositions][3] = {
    { { 0.10f,  8.80f, 0.82f }, { 0.13f,  5.40f, 0.70f }, { 0.16f,  6.10f, 0.70f } },
    { { 0.33f, 14.00f, 1.01f }, { 0.37f, 23.60f, 0.98f }, { 0.38f, 25.00f, 0.97f } },
    { { 0.10f,  8.50f, 0.82f }, { 0.10f,  9.90f, 0.81f }, { 0.14f, 11.00f, 0.81f } },
    { { 0.10f,  9.60f, 0.85f }, { 0.12f, 11.00f, 0.83f }, { 0.17f,  9.85f, 0.75f } },
    { { 0.09f,  8.00f, 0.88f }, { 0.11f, 10.00f, 0.86f }, { 0.14f, 11.50f, 0.84f } },
    { { 0.10f,  8.30f, 0.90f }, { 0.13f,  9.80f, 0.90f }, { 0.29f, 14.00f, 0.94f } },
    { { 0.12f,  2.80f, 0.62f }, { 0.19f,  4.50f, 0.60f }, { 0.30f,  6.00f, 0.56f } },
    { { 0.11f,  1.15f, 0.41f }, { 0.23f,  2.05f, 0.45f }, { 0.36f,  5.20f, 0.46f } },
    { { 0.13f,  6.20f, 0.92f }, { 0.11f,  2.60f, 0.91f }, { 0.26f, 16.55f, 0.98f } },
    { { 0.23f,  0.50f, 1.05f }, { 0.13f,  5.50f, 0.68f }, { 0.19f,  4.30f, 0.59f } },
    { { 0.11f, 11.85f, 0.95f }, { 0.15f, 18.20f, 0.97f }, { 0.19f, 20.00f, 0.93f } },
    { { 0.10f,  6.50f, 0.82f }, { 0.28f, 12.00f, 0.92f }, { 0.66f, 22.00f, 0.95f } },
    { { 1.35f,  9.00f, 1.27f }, { 1.50f,  9.00f, 1.33f }, { 1.30f, 14.00f, 1.10f } },
    { { 1.90f,  4.10f, 1.13f }, { 2.35f,  5.70f, 1.05f }, { 2.05f,  6.40f, 0.89f } },
    { { 0.24f, 10.00f, 0.93f }, { 0.34f, 13.00f, 0.85f }, { 0.43f, 13.50f, 0.71f } },
    { { 1.10f,  8.00f, 1.01f }, { 2.05f, 14.00f, 1.00f }, { 0.39f, 12.00f, 0.94f } },
    { { 0.27f,  6.60f, 0.97f }, { 0.27f,  9.00f, 0.99f }, { 0.27f, 12.00f, 0.97f } },
    { { 0.10f,  9.00f, 0.82f }, { 0.30f, 16.00f, 0.88f }, { 0.43f, 28.00f, 0.88f } },
    { { 0.12f, 10.00f, 0.78f }, { 0.13f, 24.00f, 0.71f }, { 0.12f, 11.00f, 0.68f } },
    { { 0.27f,  8.00f, 0.83f }, { 0.29f, 13.50f, 0.78f }, { 0.29f, 16.00f, 0.89f } },
    { { 0.45f,  8.00f, 0.81f }, { 0.10f, 12.00f, 0.82f }, { 0.10f, 14.00f, 0.82f } },
    { { 0.66f, 16.00f, 1.01f }, { 0.54f, 18.00f, 0.87f }, { 0.30f, 20.00f, 0.85f } },
};

inline constexpr float kDecayKnobMin = 0.1f;
inline constexpr float kDecayKnobMax = 25.0f;
inline constexpr float kDecayKnobSpan = 24.9f;     // kDecayKnobMax - kDecayKnobMin
inline constexpr float kDecayReadoutMinSpan = 0.01f;

// Beats (quarter notes) of the tempo-synced pre-delay divisions, by `preDelayDiv`. The triplet eighth is the
// decimal 0.333333333, not one third, so synced values match the ones the product always produced.
inline constexpr double kPreDelaySyncBeats[8] = { 0.0625, 0.125, 0.25, 0.333333333, 0.5, 1.0, 1.5, 2.0 };

// Beats of the tempo-synced decay divisions, by `decayDiv`; entry 3 is 4 * phi = 2 + 2 * sqrt(5).
inline constexpr double kDecaySyncBeats[8] = { 1.0, 2.0, 4.0, 6.47213595499958, 8.0, 12.0, 16.0, 20.0 };

// User-facing algorithm index from the raw `algo` and `algoBank` values: 11 * bank + clamp(int(algo), 0, 10).
inline int uiAlgorithmIndex (float algoRaw, float algoBankRaw) noexcept
{
    int a = (int) algoRaw;
    a = a < 0 ? 0 : (a > 10 ? 10 : a);
    return (algoBankRaw > 0.5f ? kAlgorithmsPerBank : 0) + a;
}

// Character position 0..2 from the raw `charMode` value (1..3).
inline int charPositionIndex (float charModeRaw) noexcept
{
    const int c = (int) charModeRaw;
    return c > 0 ? (c < 3 ? c : 3) - 1 : 0;
}

namespace velora_detail
{
inline const float* decayReadoutEntry (int uiAlgo, int position) noexcept
{
    uiAlgo = uiAlgo < 0 ? 0 : (uiAlgo >= kNumAlgorithms ? kNumAlgorithms - 1 : uiAlgo);
    position = position < 0 ? 0 : (position > 2 ? 2 : position);
    return kDecayReadout[uiAlgo][position];
}
} // namespace velora_detail

// Forward readout: decay knob (0.1..25) -> the seconds the user reads, in single precision.
inline float decayReadoutSeconds (float knob, int uiAlgo, int position) noexcept
{
    const float* e = velora_detail::decayReadoutEntry (uiAlgo, position);
    float t = (knob - kDecayKnobMin) / kDecayKnobSpan;
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    return e[0] + (e[1] - e[0]) * std::pow (t, e[2]);
}

// Inverse readout: seconds -> decay knob (0.1..25). Used by tempo-synced decay, the presets, the dice and the
// editor's typed seconds, so they all land on the same knob value.
inline float decayReadoutKnob (float seconds, int uiAlgo, int position) noexcept
{
    const float* e = velora_detail::decayReadoutEntry (uiAlgo, position);
    const float mn = e[0], mx = e[1], curve = e[2];
    if (! (seconds > mn))   // also catches NaN
        return kDecayKnobMin;
    if (seconds >= mx)
        return kDecayKnobMax;
    const float span = (mx - mn) > kDecayReadoutMinSpan ? (mx - mn) : kDecayReadoutMinSpan;
    float t = (seconds - mn) / span;
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    const float k = kDecayKnobMin + kDecayKnobSpan * std::pow (t, 1.0f / curve);
    return k < kDecayKnobMin ? kDecayKnobMin : (k > kDecayKnobMax ? kDecayKnobMax : k);
}
