#pragma once

// The twenty LFO wave shapes of the FX slots. Pure functions: the render thread plays them and the editor draws
// them, so both always show the same shape.

namespace VeloraSmoothLFOMath
{
constexpr int kNumWaves = 20;

// Wave 17, the golden-ratio wave the free-running LFO always plays.
constexpr int kPhiWave = 17;

// Value of wave `wave` (clamped to 0..19) at `phase` (only its fractional part counts). `cycle` is the LFO's cycle
// counter (steps of 0.618034 per cycle); the random-walk and step-sequence waves use it so that successive cycles
// differ. The result lies in -1..1 (wave 13 may overshoot 1 by a few ten-thousandths).
float evaluate(int wave, float phase, float cycle);

// Four values at once, out[k] = evaluate(wave, phase[k], cycle[k]) to the bit; the smooth waves run four lanes
// together where the CPU allows.
void evaluateFour(int wave, const float* phase, const float* cycle, float* out);

// Eight values at once, the same bits as evaluateFour: eight lanes in one register where the CPU has AVX2.
void evaluateEight(int wave, const float* phase, const float* cycle, float* out);
} // namespace VeloraSmoothLFOMath
