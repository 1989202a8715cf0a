#include "dsp/fx/VeloraSmoothLFOMath.h"
#include "dsp/fx/FxLfoWaveLanes.h"
#include "dsp/fx/FxSimdMath.h"
#include "dsp/fx/FxSimdMath8.h"
#include "dsp/blocks/FastMath.h"

#include <algorithm>
#include <array>
#include <utility>
#include <cmath>

namespace VeloraSmoothLFOMath
{
namespace
{
constexpr float kTwoPi = 6.28318548f;
constexpr float kPi = 3.14159274f;
constexpr float kPhiInv = 0.618034f;      // cycle counter step, 1 / phi
constexpr float kPhiInvSq = 0.381966f;    // 1 / phi^2
constexpr float kPhi = 1.618034f;
constexpr float kPhiSq = 2.618034f;

// Pyramid staircase: up in four uneven steps, down in four.
constexpr float kPyr[8] = { -1.0f, -0.42f, 0.18f, 0.85f, 1.0f, 0.42f, -0.18f, -0.75f };

// Sample-and-hold values of the 16-step sequence; a scrambled order so no two neighbours are close.
constexpr float kLfsr16[16] = { 0.68f, -0.82f, 0.92f, -0.35f, 0.48f, -0.95f, 0.15f, 0.84f,
                                -0.62f, 0.32f, -0.88f, 0.76f, -0.18f, -0.72f, 0.96f, -0.45f };

// exp(3.4) - 1: normalises the exponential ramps to -1..1.
constexpr float kExpRampNorm = 28.9641037f;

inline float clamp1(float v) { return std::min(1.0f, std::max(-1.0f, v)); }

// The saw waves glide back to their start over the last 3 % of the cycle instead of jumping (no click).
inline float sawReturnWeight(float p) { return p <= 0.97f ? 1.0f : (1.0f - p) / 0.03f; }

constexpr double twoPi = 6.283185307179586;

// Waves 15 and 16 run on a continuous time u = p + k in cycles, so their incommensurate partials never repeat from
// one cycle to the next. Only they pay for the rounding call.
inline double continuousTime(float p, float cycle)
{
    return static_cast<double>(p) + static_cast<double>(std::lround(cycle / kPhiInv));
}

using FxLfoWaveLanes::runsInLanes;

#if VELORA_FX_EIGHT
VELORA_FX_AVX2 void evaluateEightLanes(int wave, const float* phase, float* out)
{
    _mm256_storeu_ps(out, FxLfoWaveLanes::eight(wave, _mm256_loadu_ps(phase)));
}
#endif
} // namespace

namespace
{
// evaluate() for a wave already clamped to 0..19. Inlined where the wave is a constant, so a run of values of one
// wave asks which wave it is once (valuesOf) instead of once a value.
VELORA_FX_INLINE float valueOf(int wave, float phase, float cycle)
{
    float p = phase - veloraFloor(phase);
    // A phase a hair below an integer rounds to exactly 1.0 here; that is the start of the next cycle.
    if (!(p >= 0.0f && p < 1.0f))
        p = 0.0f;
    if (!std::isfinite(cycle))
        cycle = 0.0f;

    switch (wave)
    {
        case 0: return veloraSin(kTwoPi * p);
        case 1: return 1.0f - 4.0f * std::fabs(p - 0.5f);
        case 2:
        {
            const float w = sawReturnWeight(p);
            return (2.0f * p - 1.0f) * w - (1.0f - w);
        }
        case 3:
        {
            const float w = sawReturnWeight(p);
            return (1.0f - 2.0f * p) * w + (1.0f - w);
        }
        case 4: return veloraTanh(18.0f * veloraSin(kTwoPi * p));
        case 5: return veloraTanh(18.0f * (veloraCos(kTwoPi * (p - 0.125f)) - 0.70710677f));
        case 6: return 2.0f * (std::exp(3.4f * p) - 1.0f) / kExpRampNorm - 1.0f;
        case 7: return 2.0f * (std::exp(3.4f * (1.0f - p)) - 1.0f) / kExpRampNorm - 1.0f;
        case 8: return veloraTanh(2.35f * veloraSin(kTwoPi * p)) / 0.98198f;
        case 9: return std::floor(4.0f * p) / 1.5f - 1.0f;
        case 10: return std::floor(8.0f * p) / 3.5f - 1.0f;
        case 11:
        {
            const int step = std::min(7, std::max(0, static_cast<int>(std::floor(8.0f * p))));
            return kPyr[step];
        }
        case 12:
            return clamp1((veloraSin(kTwoPi * p) + 0.42f * veloraSin(2.0f * kTwoPi * p + 0.785398f)) * 1.12f * 0.705f);
        case 13:
        {
            const float s = veloraSin(kPi * p);
            return (std::sqrt(s * s + 0.0324f) - 0.18f) / 0.418f - 1.0f;
        }
        case 14:
        {
            // Sixteen held steps per cycle; each cycle starts at another entry (offset floor(7 x cycle)).
            const long step = static_cast<long>(std::floor(16.0f * p)) + static_cast<long>(std::floor(7.0f * cycle));
            return kLfsr16[static_cast<unsigned long>(step) & 15u];
        }
        default: break;
    }

    switch (wave)
    {
        case 15:
        {
            const double u = continuousTime(p, cycle);
            const float v = 0.48f * veloraSinOfDouble(twoPi * u) + 0.31f * veloraSinOfDouble(twoPi * (double(kPhi) * u + 0.23))
                             + 0.21f * veloraCosOfDouble(twoPi * (double(kPhiSq) * u + 0.71));
            return clamp1(1.18f * static_cast<float>(v));
        }
        case 16:
        {
            const double u = continuousTime(p, cycle);
            const float v = 0.42f * veloraSinOfDouble(twoPi * (double(kPhiInv) * u + 0.13))
                             + 0.31f * veloraSinOfDouble(twoPi * (double(kPhiInvSq) * u + 0.47))
                             + 0.17f * veloraCosOfDouble(twoPi * (1.27201962 * u + 0.83))
                             + 0.1f * veloraSinOfDouble(twoPi * (2.05817103 * u + 0.29));
            const float r = 0.5f * veloraTanh(1.35f * static_cast<float>(v));
            return std::min(0.5f, std::max(-0.5f, r));
        }
        case 17:
        {
            const float q = p - 0.145f * veloraSin(kTwoPi * p);
            const float r = 0.89f * (veloraSin(kTwoPi * q) + 0.236068f * veloraSin(2.0f * kTwoPi * q - kPhiInv));
            return std::min(kPhiInvSq, std::max(-kPhiInvSq, kPhiInvSq * r));
        }
        case 18: return clamp1(1.05f * veloraSin(2.0f * kTwoPi * p) * (kPhiInv + kPhiInvSq * veloraCos(kTwoPi * p)));
        default: return clamp1(1.08f * (0.68f * veloraSin(kTwoPi * p) + 0.32f * veloraSin(3.0f * kTwoPi * p)));
    }
}

// out[k] = evaluate(W, phase[k], cycle[k]) for k < n.
template <int W>
void valuesOf(const float* phase, const float* cycle, float* out, int n)
{
    for (int k = 0; k < n; ++k)
        out[k] = valueOf(W, phase[k], cycle[k]);
}

using ValuesOf = void (*)(const float*, const float*, float*, int);

template <int... W>
constexpr std::array<ValuesOf, sizeof...(W)> valuesOfTable(std::integer_sequence<int, W...>)
{
    return { &valuesOf<W>... };
}

constexpr std::array<ValuesOf, kNumWaves> kValuesOf = valuesOfTable(std::make_integer_sequence<int, kNumWaves> {});
} // namespace

float evaluate(int wave, float phase, float cycle)
{
    return valueOf(std::min(kNumWaves - 1, std::max(0, wave)), phase, cycle);
}

void evaluateFour(int wave, const float* phase, const float* cycle, float* out)
{
    wave = std::min(kNumWaves - 1, std::max(0, wave));
#if VELORA_FX_SIMD
    if (runsInLanes(wave))
    {
        _mm_storeu_ps(out, FxLfoWaveLanes::four(wave, _mm_loadu_ps(phase)));
        return;
    }
#endif
    kValuesOf[static_cast<size_t>(wave)](phase, cycle, out, 4);
}
} // namespace VeloraSmoothLFOMath

namespace VeloraSmoothLFOMath
{
void evaluateEight(int wave, const float* phase, const float* cycle, float* out)
{
    wave = std::min(kNumWaves - 1, std::max(0, wave));
#if VELORA_FX_EIGHT
    if (runsInLanes(wave) && FxSimd8::available())
    {
        evaluateEightLanes(wave, phase, out);
        return;
    }
#endif
#if VELORA_FX_SIMD
    if (runsInLanes(wave))
    {
        evaluateFour(wave, phase, cycle, out);
        evaluateFour(wave, phase + 4, cycle + 4, out + 4);
        return;
    }
#endif
    kValuesOf[static_cast<size_t>(wave)](phase, cycle, out, 8);
}
} // namespace VeloraSmoothLFOMath
