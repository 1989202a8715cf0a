#pragma once
// Per-algorithm constants shared by the processor, the presets and the editor; the algorithm counts and the engine's
// own tables come from the engine's catalogue. Plain C++ (no JUCE).

#include "core/DecayGrid.h"
#include "core/DecayMacroFactors.h"
#include "dsp/reverb/AlgorithmCatalogue.h"

#include <cmath>

inline constexpr float kDecayKnobMin = 0.1f;
inline constexpr float kDecayKnobMax = 25.0f;

// The decay readout is the decay one hears. Each algorithm and position was measured at the anchor knob values of
// core/DecayGrid.h (the mid-band, 500 Hz - 2 kHz, T30 of an impulse response on a neutral chain with the macros at
// 50), and the seconds shown between two of them are interpolated in a straight line. The loops' real lengths,
// diffusers and damping all shape the decay, so no one curve fits every algorithm; the measured table keeps each
// algorithm's own feel of the knob.

// The macros reshape each algorithm (a room's size, a spring's drive, a damping ...) and with it the decay, each
// algorithm in its own way. The readout follows them through factors on the seconds above (kDecayMacroFactors),
// measured per algorithm and position at the knob values of core/DecayGrid.h: each macro alone every 12.5 of its
// range, and every combination of the three at 0, 50 and 100. Between the measured points the factors are
// interpolated in straight lines: along each macro through its nine points, between combinations through their ratio
// to the product of the macros alone, and along the knob between the knob values measured.

// Seconds at each anchor knob, per user-facing algorithm and character position. A few rows are not monotonic: in
// Time Reflection Hall I and II the mirrors hold the tail up at the bottom of the knob, and the readout says so.
inline constexpr float kDecayReadout[kNumAlgorithms][kNumCharPositions][kNumDecayAnchors] = {
    {
        {  0.12f,  0.15f,  0.24f,  0.35f,  0.43f,  0.63f,  0.84f,  1.27f,  2.14f,  2.79f,  3.80f,  5.15f,  6.29f,  7.49f,  8.90f, 11.05f, 12.61f },
        {  0.13f,  0.20f,  0.29f,  0.40f,  0.50f,  0.67f,  0.81f,  1.12f,  1.58f,  1.90f,  2.26f,  2.75f,  3.30f,  3.73f,  4.43f,  5.35f,  6.31f },
        {  0.15f,  0.23f,  0.34f,  0.48f,  0.58f,  0.77f,  0.95f,  1.32f,  1.80f,  2.21f,  2.70f,  3.35f,  3.98f,  4.39f,  5.38f,  6.32f,  7.58f },
    },
    {
        {  0.40f,  0.40f,  0.40f,  0.45f,  0.51f,  0.72f,  0.95f,  1.60f,  2.76f,  4.05f,  5.49f,  7.93f, 10.05f, 11.93f, 14.46f, 17.35f, 20.07f },
        {  0.41f,  0.44f,  0.46f,  0.57f,  0.73f,  1.04f,  1.40f,  2.27f,  4.05f,  5.66f,  7.91f, 11.31f, 14.44f, 17.55f, 21.23f, 25.08f, 29.09f },
        {  0.40f,  0.43f,  0.47f,  0.58f,  0.77f,  1.13f,  1.52f,  2.48f,  4.25f,  5.99f,  8.42f, 12.06f, 15.62f, 18.83f, 22.44f, 26.92f, 31.02f },
    },
    {
        {  0.09f,  0.15f,  0.22f,  0.33f,  0.44f,  0.63f,  0.81f,  1.27f,  2.05f,  2.77f,  3.63f,  4.80f,  5.95f,  6.97f,  8.05f,  9.64f, 11.19f },
        {  0.14f,  0.25f,  0.37f,  0.53f,  0.69f,  0.98f,  1.26f,  1.95f,  3.14f,  4.27f,  5.63f,  7.36f,  8.93f, 10.55f, 12.47f, 14.72f, 17.28f },
        {  0.19f,  0.31f,  0.46f,  0.66f,  0.86f,  1.22f,  1.57f,  2.41f,  3.86f,  5.13f,  6.57f,  8.75f, 10.62f, 12.43f, 14.65f, 17.70f, 20.47f },
    },
    {
        {  0.11f,  0.17f,  0.22f,  0.31f,  0.40f,  0.60f,  0.78f,  1.23f,  2.07f,  2.95f,  3.64f,  4.78f,  5.50f,  6.76f,  7.93f,  9.41f, 11.07f },
        {  0.15f,  0.21f,  0.29f,  0.41f,  0.53f,  0.79f,  1.07f,  1.65f,  2.44f,  3.40f,  4.49f,  5.98f,  7.30f,  8.47f, 10.01f, 12.09f, 14.04f },
        {  0.18f,  0.26f,  0.35f,  0.50f,  0.69f,  0.99f,  1.20f,  1.76f,  2.91f,  3.96f,  4.94f,  6.66f,  8.18f,  9.56f, 11.02f, 13.36f, 15.75f },
    },
    {
        {  0.08f,  0.12f,  0.19f,  0.28f,  0.37f,  0.54f,  0.71f,  1.09f,  1.82f,  2.42f,  3.21f,  4.34f,  5.25f,  6.10f,  7.30f,  8.55f, 10.11f },
        {  0.11f,  0.15f,  0.23f,  0.35f,  0.47f,  0.70f,  0.89f,  1.41f,  2.29f,  3.06f,  3.93f,  5.32f,  6.55f,  7.61f,  9.00f, 10.81f, 12.45f },
        {  0.13f,  0.21f,  0.33f,  0.48f,  0.61f,  0.90f,  1.18f,  1.75f,  2.79f,  3.47f,  4.78f,  6.17f,  7.52f,  8.68f, 10.40f, 12.54f, 14.47f },
    },
    {
        {  0.10f,  0.13f,  0.16f,  0.25f,  0.34f,  0.50f,  0.67f,  1.07f,  1.76f,  2.33f,  3.17f,  4.08f,  5.24f,  6.08f,  7.22f,  8.45f, 10.02f },
        {  0.12f,  0.14f,  0.19f,  0.28f,  0.38f,  0.57f,  0.78f,  1.25f,  2.10f,  2.84f,  3.87f,  5.13f,  6.30f,  7.40f,  8.78f, 10.63f, 12.39f },
        {  0.19f,  0.19f,  0.23f,  0.32f,  0.42f,  0.64f,  0.86f,  1.40f,  2.27f,  3.27f,  4.27f,  5.67f,  6.97f,  8.14f,  9.76f, 11.73f, 13.80f },
    },
    {
        {  0.13f,  0.15f,  0.18f,  0.25f,  0.33f,  0.46f,  0.58f,  0.87f,  1.30f,  1.67f,  2.07f,  2.37f,  2.69f,  3.01f,  3.26f,  3.56f,  3.70f },
        {  0.20f,  0.23f,  0.29f,  0.43f,  0.56f,  0.79f,  0.99f,  1.51f,  2.24f,  2.80f,  3.37f,  3.91f,  4.34f,  4.75f,  5.06f,  5.39f,  5.79f },
        {  0.30f,  0.37f,  0.48f,  0.69f,  0.91f,  1.29f,  1.62f,  2.37f,  3.42f,  4.18f,  4.92f,  5.73f,  6.26f,  6.68f,  7.20f,  7.88f,  8.35f },
    },
    {
        {  0.14f,  0.20f,  0.26f,  0.30f,  0.34f,  0.40f,  0.44f,  0.49f,  0.56f,  0.62f,  0.66f,  0.72f,  0.78f,  0.86f,  0.98f,  1.09f,  1.27f },
        {  0.27f,  0.41f,  0.49f,  0.60f,  0.67f,  0.76f,  0.83f,  0.93f,  1.09f,  1.15f,  1.17f,  1.33f,  1.40f,  1.58f,  1.79f,  1.96f,  2.27f },
        {  0.40f,  0.59f,  0.78f,  0.98f,  1.20f,  1.52f,  1.74f,  2.23f,  2.81f,  3.25f,  3.59f,  4.08f,  4.62f,  5.05f,  5.81f,  6.60f,  7.45f },
    },
    {
        {  0.18f,  0.18f,  0.20f,  0.22f,  0.29f,  0.43f,  0.59f,  0.96f,  1.54f,  2.09f,  2.81f,  3.77f,  4.59f,  5.46f,  6.38f,  7.62f,  8.80f },
        {  0.11f,  0.12f,  0.12f,  0.12f,  0.13f,  0.17f,  0.19f,  0.29f,  0.46f,  0.60f,  0.75f,  0.97f,  1.12f,  1.36f,  1.64f,  1.98f,  2.23f },
        {  0.33f,  0.33f,  0.37f,  0.46f,  0.60f,  0.89f,  1.18f,  1.96f,  3.21f,  4.54f,  6.00f,  8.00f,  9.97f, 11.69f, 14.01f, 16.67f, 19.57f },
    },
    {
        {  0.23f,  0.23f,  0.23f,  0.23f,  0.23f,  0.24f,  0.24f,  0.25f,  0.26f,  0.27f,  0.29f,  0.32f,  0.35f,  0.38f,  0.41f,  0.46f,  0.50f },
        {  0.15f,  0.20f,  0.26f,  0.37f,  0.47f,  0.68f,  0.86f,  1.31f,  2.02f,  2.54f,  3.10f,  3.74f,  4.08f,  4.37f,  4.71f,  5.13f,  5.52f },
        {  0.19f,  0.28f,  0.39f,  0.52f,  0.62f,  0.79f,  0.94f,  1.23f,  1.59f,  1.90f,  2.29f,  2.70f,  3.10f,  3.44f,  4.09f,  4.88f,  5.88f },
    },
    {
        {  0.14f,  0.18f,  0.23f,  0.34f,  0.45f,  0.66f,  0.85f,  1.35f,  2.22f,  2.95f,  3.95f,  5.38f,  6.68f,  7.83f,  9.35f, 11.26f, 13.33f },
        {  0.20f,  0.23f,  0.33f,  0.48f,  0.63f,  0.95f,  1.24f,  1.90f,  3.24f,  4.48f,  6.06f,  8.23f, 10.58f, 12.37f, 15.33f, 17.98f, 21.13f },
        {  0.23f,  0.29f,  0.40f,  0.61f,  0.83f,  1.17f,  1.51f,  2.46f,  4.10f,  5.89f,  8.08f, 11.49f, 15.03f, 17.63f, 21.16f, 25.26f, 29.46f },
    },
    {
        {  0.21f,  0.23f,  0.27f,  0.31f,  0.37f,  0.47f,  0.58f,  0.85f,  1.30f,  1.71f,  2.22f,  2.94f,  3.58f,  4.18f,  4.89f,  5.73f,  6.59f },
        {  0.25f,  0.28f,  0.35f,  0.48f,  0.59f,  0.81f,  0.99f,  1.49f,  2.31f,  3.08f,  4.07f,  5.47f,  6.81f,  8.13f,  9.75f, 11.76f, 13.89f },
        {  0.69f,  0.70f,  0.75f,  0.88f,  1.05f,  1.39f,  1.75f,  2.64f,  4.31f,  5.95f,  8.21f, 11.68f, 15.22f, 19.13f, 23.56f, 28.93f, 34.36f },
    },
    {
        {  1.56f,  1.56f,  1.56f,  1.56f,  1.56f,  1.56f,  1.57f,  1.61f,  1.85f,  2.25f,  3.02f,  3.90f,  4.92f,  5.63f,  6.48f,  7.40f,  8.66f },
        {  1.76f,  1.76f,  1.76f,  1.76f,  1.76f,  1.76f,  1.76f,  1.76f,  1.95f,  2.29f,  2.98f,  3.83f,  4.74f,  5.51f,  6.45f,  7.48f,  8.48f },
        {  1.54f,  1.54f,  1.54f,  1.55f,  1.55f,  1.56f,  1.61f,  1.95f,  2.78f,  3.63f,  4.77f,  6.27f,  7.66f,  8.84f, 10.22f, 11.90f, 13.58f },
    },
    {
        {  1.91f,  1.91f,  1.91f,  1.91f,  1.91f,  1.91f,  1.91f,  1.97f,  2.13f,  2.31f,  2.58f,  2.97f,  3.34f,  3.69f,  4.06f,  4.47f,  4.88f },
        {  2.59f,  2.59f,  2.59f,  2.59f,  2.60f,  2.63f,  2.66f,  2.76f,  2.99f,  3.24f,  3.57f,  4.05f,  4.49f,  4.88f,  5.34f,  5.84f,  6.33f },
        {  2.16f,  2.16f,  2.16f,  2.17f,  2.19f,  2.24f,  2.30f,  2.47f,  2.82f,  3.18f,  3.65f,  4.26f,  4.77f,  5.22f,  5.75f,  6.34f,  6.80f },
    },
    {
        {  0.22f,  0.26f,  0.31f,  0.39f,  0.49f,  0.67f,  0.84f,  1.24f,  1.91f,  2.51f,  3.26f,  4.38f,  5.46f,  6.41f,  7.42f,  8.45f,  9.56f },
        {  0.31f,  0.34f,  0.44f,  0.58f,  0.72f,  1.01f,  1.28f,  1.92f,  2.91f,  3.66f,  4.65f,  6.41f,  8.33f, 10.03f, 11.71f, 13.21f, 14.48f },
        {  0.38f,  0.44f,  0.59f,  0.81f,  1.02f,  1.47f,  1.88f,  2.84f,  4.14f,  5.09f,  6.16f,  7.90f, 10.23f, 12.91f, 15.95f, 18.85f, 21.06f },
    },
    {
        {  3.89f,  3.90f,  3.91f,  3.91f,  3.92f,  3.92f,  3.92f,  2.63f,  2.67f,  2.85f,  3.23f,  3.90f,  4.54f,  5.16f,  5.95f,  6.83f,  7.69f },
        {  6.39f,  6.45f,  6.57f,  6.73f,  6.89f,  7.12f,  7.28f,  5.10f,  5.46f,  5.46f,  5.90f,  6.86f,  7.97f,  9.17f, 10.77f, 12.59f, 14.57f },
        {  0.40f,  0.42f,  0.46f,  0.53f,  0.62f,  0.83f,  1.02f,  1.50f,  2.35f,  3.13f,  4.08f,  5.37f,  6.53f,  7.56f,  8.80f, 10.22f, 11.61f },
    },
    {
        {  0.27f,  0.28f,  0.30f,  0.35f,  0.41f,  0.52f,  0.60f,  0.90f,  1.34f,  1.80f,  2.37f,  3.16f,  3.86f,  4.41f,  5.22f,  5.92f,  6.81f },
        {  0.26f,  0.28f,  0.32f,  0.36f,  0.42f,  0.59f,  0.74f,  1.11f,  1.76f,  2.30f,  2.99f,  3.99f,  4.89f,  5.64f,  6.66f,  7.55f,  8.70f },
        {  0.28f,  0.31f,  0.36f,  0.45f,  0.56f,  0.78f,  0.94f,  1.45f,  2.32f,  3.09f,  4.08f,  5.31f,  6.57f,  7.65f,  8.74f, 10.24f, 11.57f },
    },
    {
        {  0.17f,  0.20f,  0.27f,  0.37f,  0.47f,  0.64f,  0.80f,  1.18f,  1.77f,  2.32f,  3.08f,  4.13f,  5.01f,  5.84f,  6.82f,  7.94f,  9.02f },
        {  0.27f,  0.28f,  0.42f,  0.60f,  0.77f,  1.06f,  1.34f,  1.99f,  3.12f,  4.16f,  5.50f,  7.30f,  8.93f, 10.40f, 12.16f, 14.24f, 16.25f },
        {  0.46f,  0.43f,  0.67f,  0.97f,  1.25f,  1.76f,  2.25f,  3.45f,  5.48f,  7.42f, 10.02f, 13.65f, 16.97f, 20.38f, 24.61f, 29.72f, 35.18f },
    },
    {
        {  0.13f,  0.21f,  0.30f,  0.41f,  0.50f,  0.91f,  1.36f,  1.56f,  2.44f,  3.22f,  4.24f,  5.62f,  6.81f,  7.89f,  9.15f, 10.57f, 11.93f },
        {  0.13f,  0.36f,  0.54f,  2.07f,  2.07f,  2.27f,  2.74f,  4.17f,  6.65f,  8.94f, 11.75f, 15.43f, 18.68f, 21.63f, 25.12f, 26.38f, 26.65f },
        {  0.12f,  0.28f,  0.42f,  0.58f,  0.99f,  1.44f,  1.53f,  2.22f,  3.29f,  4.25f,  5.36f,  6.72f,  7.75f,  8.63f,  9.61f, 10.59f, 11.47f },
    },
    {
        {  0.25f,  0.28f,  0.32f,  0.40f,  0.49f,  0.66f,  0.83f,  1.27f,  1.98f,  2.63f,  3.41f,  4.45f,  5.33f,  6.10f,  6.98f,  7.93f,  8.79f },
        {  0.29f,  0.34f,  0.46f,  0.64f,  0.80f,  1.13f,  1.45f,  2.21f,  3.46f,  4.60f,  6.05f,  7.92f,  9.50f, 10.84f, 12.32f, 13.90f, 15.35f },
        {  0.26f,  0.30f,  0.40f,  0.56f,  0.73f,  1.02f,  1.30f,  1.98f,  3.09f,  4.10f,  5.38f,  7.10f,  8.63f, 10.01f, 11.65f, 13.53f, 15.41f },
    },
    {
        {  0.30f,  0.56f,  0.72f,  0.82f,  0.90f,  1.01f,  0.84f,  1.13f,  1.59f,  2.07f,  2.74f,  3.62f,  4.34f,  5.03f,  5.85f,  6.76f,  7.69f },
        {  0.19f,  0.24f,  0.32f,  0.45f,  0.59f,  0.80f,  1.01f,  1.51f,  2.36f,  3.12f,  4.04f,  5.37f,  6.54f,  7.61f,  8.85f, 10.26f, 11.62f },
        {  0.19f,  0.27f,  0.36f,  0.52f,  0.67f,  0.91f,  1.15f,  1.74f,  2.67f,  3.57f,  4.72f,  6.25f,  7.59f,  8.84f, 10.33f, 12.03f, 13.72f },
    },
    {
        {  0.88f,  0.88f,  0.88f,  0.88f,  1.02f,  1.24f,  1.54f,  2.23f,  3.51f,  4.70f,  6.12f,  7.91f,  9.50f, 11.09f, 13.00f, 15.02f, 16.75f },
        {  0.63f,  0.63f,  0.75f,  0.95f,  1.18f,  1.61f,  2.03f,  3.11f,  4.77f,  6.24f,  8.65f, 11.30f, 13.73f, 16.70f, 19.34f, 23.13f, 26.53f },
        {  0.32f,  0.44f,  0.67f,  1.00f,  1.27f,  1.74f,  2.11f,  2.70f,  3.45f,  5.22f,  7.26f,  9.82f, 12.51f, 14.80f, 17.90f, 21.45f, 25.21f },
    },
};

// Beats (quarter notes) of the tempo-synced pre-delay divisions, by `preDelayDiv`. The triplet eighth is the
// decimal 0.333333333, not one third, so synced values match the ones the product always produced.
inline constexpr double kPreDelaySyncBeats[8] = { 0.0625, 0.125, 0.25, 0.333333333, 0.5, 1.0, 1.5, 2.0 };

// Beats of the tempo-synced decay divisions, by `decayDiv`; entry 3 is 4 * phi = 2 + 2 * sqrt(5).
inline constexpr double kDecaySyncBeats[8] = { 1.0, 2.0, 4.0, 6.47213595499958, 8.0, 12.0, 16.0, 20.0 };

// Tempo-synced lengths of a division (clamped to 0..7) at `bpm`: the pre-delay in ms (not clamped to the knob's range)
// and the decay in seconds.
inline double preDelaySyncMs (double bpm, int division) noexcept
{
    return (60000.0 / bpm) * kPreDelaySyncBeats[division < 0 ? 0 : (division > 7 ? 7 : division)];
}

inline double decaySyncSeconds (double bpm, int division) noexcept
{
    return (60.0 / bpm) * kDecaySyncBeats[division < 0 ? 0 : (division > 7 ? 7 : division)];
}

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

// The knob values the readout is drawn through: the anchors of kDecayReadout and the knob values the macros' factors
// were measured at, in order.
struct DecayRowKnobs
{
    float knob[kNumDecayAnchors + kNumDecayMacroKnobs] = {};
    int count = 0;
};

constexpr DecayRowKnobs mergedDecayKnobs() noexcept
{
    DecayRowKnobs r;
    int a = 0, m = 0;
    while (a < kNumDecayAnchors || m < kNumDecayMacroKnobs)
    {
        const bool anchor = m == kNumDecayMacroKnobs
                            || (a < kNumDecayAnchors && kDecayAnchorKnobs[a] <= kDecayMacroKnobs[m]);
        const float knob = anchor ? kDecayAnchorKnobs[a++] : kDecayMacroKnobs[m++];
        if (r.count == 0 || knob > r.knob[r.count - 1])
            r.knob[r.count++] = knob;
    }
    return r;
}

inline constexpr DecayRowKnobs kDecayRowKnobs = mergedDecayKnobs();
inline constexpr int kNumDecayRowKnobs = kDecayRowKnobs.count;

namespace velora_detail
{
inline const float* decayReadoutEntry (int uiAlgo, int position) noexcept
{
    uiAlgo = uiAlgo < 0 ? 0 : (uiAlgo >= kNumAlgorithms ? kNumAlgorithms - 1 : uiAlgo);
    position = position < 0 ? 0 : (position > 2 ? 2 : position);
    return kDecayReadout[uiAlgo][position];
}

// The straight lines through (xs[i], ys[i]) at x, held at the ends; exactly ys[i] at xs[i].
inline float lineThrough (const float* xs, const float* ys, int n, float x) noexcept
{
    if (! (x > xs[0]))   // also catches NaN
        return ys[0];
    int i = 0;
    while (i < n - 2 && x > xs[i + 1])
        ++i;
    if (x >= xs[i + 1])
        return ys[i + 1];
    return ys[i] + (ys[i + 1] - ys[i]) * ((x - xs[i]) / (xs[i + 1] - xs[i]));
}

// Knob value inside row segment i where the readout reaches `seconds` (which lies between the two ends' seconds).
inline float decayKnobInSegment (const float* e, int i, float seconds) noexcept
{
    const float a = e[i], b = e[i + 1];
    const float f = a == b ? 1.0f : (seconds - a) / (b - a);
    const float k0 = kDecayRowKnobs.knob[i], k1 = kDecayRowKnobs.knob[i + 1];
    return k0 + (k1 - k0) * (f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f));
}

constexpr bool everyDecayRowPeaksAtTheTop() noexcept
{
    for (const auto& algorithm : kDecayReadout)
        for (const auto& row : algorithm)
            for (const float seconds : row)
                if (! (seconds > 0.0f && seconds <= row[kNumDecayAnchors - 1]))
                    return false;
    return true;
}
static_assert (everyDecayRowPeaksAtTheTop(), "the top of the decay knob is each position's longest decay");

constexpr bool everyMacroFactorIsPositive() noexcept
{
    for (const auto& algorithm : kDecayMacroFactors)
        for (const auto& position : algorithm)
            for (const auto& knob : position)
                for (const float factor : knob)
                    if (! (factor > 0.0f))
                        return false;
    return true;
}
static_assert (everyMacroFactorIsPositive(), "a macro factor divides the combinations' factors");

// A macro in the parameters' units, 0..100; anything else is held to the range, and a NaN reads as the neutral 50.
inline float decayMacroInRange (float macro) noexcept
{
    return macro >= 0.0f ? (macro <= 100.0f ? macro : 100.0f) : (macro < 0.0f ? 0.0f : 50.0f);
}

// Factor of macro `index` (0..2) alone, at grid level 0, 1 or 2 (macro 0, 50, 100), in the measurements `f` of one knob.
inline float decayMacroLevelFactor (const float* f, int index, int level) noexcept
{
    const int stride = index == 0 ? 9 : (index == 1 ? 3 : 1);
    return f[kDecayMacroNeutral + (level - 1) * stride];
}

// Factor of macro `index` alone at `macro` (0..100), through its nine measured points (every 12.5).
inline float decayMacroAloneFactor (const float* f, int index, float macro) noexcept
{
    constexpr float kMeasuredAt[9] = { 0.0f, 12.5f, 25.0f, 37.5f, 50.0f, 62.5f, 75.0f, 87.5f, 100.0f };
    const float* e = f + kDecayMacroAlone + kDecayMacroAlonePoints * index;
    const float factors[9] = { decayMacroLevelFactor (f, index, 0), e[0], e[1], e[2], 1.0f, e[3], e[4], e[5],
                               decayMacroLevelFactor (f, index, 2) };
    return lineThrough (kMeasuredAt, factors, 9, macro);
}

// The factor the macros give at one measured knob value: the product of each macro's own factor, times how much the
// measured combinations around the setting differ from that product (1 where at most one macro is off its centre).
inline float decayMacroFactor (const float* f, const float macro[3]) noexcept
{
    float alone = 1.0f;
    int below[3];
    float above[3];
    for (int i = 0; i < 3; ++i)
    {
        alone *= decayMacroAloneFactor (f, i, macro[i]);
        below[i] = macro[i] < 50.0f ? 0 : 1;
        above[i] = (macro[i] - 50.0f * (float) below[i]) * 0.02f;
    }
    float together = 0.0f;
    for (int corner = 0; corner < 8; ++corner)
    {
        float weight = 1.0f, product = 1.0f;
        int index = 0;
        for (int i = 0; i < 3; ++i)
        {
            const int up = (corner >> i) & 1;
            const int level = below[i] + up;
            weight *= up != 0 ? above[i] : 1.0f - above[i];
            product *= decayMacroLevelFactor (f, i, level);
            index = 3 * index + level;
        }
        if (weight > 0.0f)
            together += weight * f[index] / product;
    }
    return alone * together;
}

// The seconds at every knob value of the row at these macros: the neutral row times the macros' factor, each drawn in
// straight lines between the knob values it was measured at.
inline void decayReadoutRow (int uiAlgo, int position, float macro1, float macro2, float macro3,
                             float (&row)[kNumDecayRowKnobs]) noexcept
{
    uiAlgo = uiAlgo < 0 ? 0 : (uiAlgo >= kNumAlgorithms ? kNumAlgorithms - 1 : uiAlgo);
    position = position < 0 ? 0 : (position > 2 ? 2 : position);
    const float macro[3] = { decayMacroInRange (macro1), decayMacroInRange (macro2), decayMacroInRange (macro3) };
    float factor[kNumDecayMacroKnobs];
    for (int k = 0; k < kNumDecayMacroKnobs; ++k)
        factor[k] = decayMacroFactor (kDecayMacroFactors[uiAlgo][position][k], macro);
    for (int i = 0; i < kNumDecayRowKnobs; ++i)
    {
        const float knob = kDecayRowKnobs.knob[i];
        row[i] = lineThrough (kDecayAnchorKnobs, kDecayReadout[uiAlgo][position], kNumDecayAnchors, knob)
                 * lineThrough (kDecayMacroKnobs, factor, kNumDecayMacroKnobs, knob);
    }
}
} // namespace velora_detail

// Forward readout: decay knob (0.1..25) -> the seconds the user reads, at the current algorithm, position and macros
// (0..100), in single precision. Between the row's knob values the seconds are interpolated in a straight line.
inline float decayReadoutSeconds (float knob, int uiAlgo, int position, float macro1, float macro2,
                                  float macro3) noexcept
{
    float e[kNumDecayRowKnobs];
    velora_detail::decayReadoutRow (uiAlgo, position, macro1, macro2, macro3, e);
    return velora_detail::lineThrough (kDecayRowKnobs.knob, e, kNumDecayRowKnobs, knob);
}

// Longest decay the position offers with the macros at their centre: the readout at the top of the knob (the
// position texts name it).
inline float decayReadoutMaxSeconds (int uiAlgo, int position) noexcept
{
    return velora_detail::decayReadoutEntry (uiAlgo, position)[kNumDecayAnchors - 1];
}

// Shortest and longest decay the position offers at these macros: the seconds an inverse readout can land on.
struct DecayRange
{
    float shortest = 0.0f, longest = 0.0f;
};

inline DecayRange decayReadoutRange (int uiAlgo, int position, float macro1, float macro2, float macro3) noexcept
{
    float e[kNumDecayRowKnobs];
    velora_detail::decayReadoutRow (uiAlgo, position, macro1, macro2, macro3, e);
    DecayRange r { e[0], e[0] };
    for (const float seconds : e)
    {
        r.shortest = seconds < r.shortest ? seconds : r.shortest;
        r.longest = seconds > r.longest ? seconds : r.longest;
    }
    return r;
}

// Inverse readout: seconds -> decay knob (0.1..25) at the current algorithm, position and macros. Used by tempo-synced
// decay, the presets, the dice and the editor's typed seconds, so they all land on the knob value whose readout is
// those seconds. Where two knob values give the same seconds, the higher one wins (the rising part of the knob);
// seconds beyond the position's range give the knob of its longest or its shortest decay.
inline float decayReadoutKnob (float seconds, int uiAlgo, int position, float macro1, float macro2,
                               float macro3) noexcept
{
    float e[kNumDecayRowKnobs];
    velora_detail::decayReadoutRow (uiAlgo, position, macro1, macro2, macro3, e);
    if (seconds != seconds)   // NaN
        return kDecayKnobMin;
    for (int i = kNumDecayRowKnobs - 2; i >= 0; --i)
    {
        const float lo = e[i] < e[i + 1] ? e[i] : e[i + 1];
        const float hi = e[i] < e[i + 1] ? e[i + 1] : e[i];
        if (seconds >= lo && seconds <= hi)
            return velora_detail::decayKnobInSegment (e, i, seconds);
    }
    int shortest = 0, longest = 0;
    for (int i = 1; i < kNumDecayRowKnobs; ++i)
    {
        shortest = e[i] < e[shortest] ? i : shortest;
        longest = e[i] >= e[longest] ? i : longest;
    }
    return kDecayRowKnobs.knob[seconds > e[longest] ? longest : shortest];
}
