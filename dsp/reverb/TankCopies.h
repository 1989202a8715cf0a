#pragma once

// Every classic algorithm and the shared network have their per-sample body compiled twice: for baseline x86-64
// (SSE2) and for AVX2, whose three-operand instructions need fewer register copies and whose eight-lane registers hold
// a whole tank. The AVX2 copy enables no fused multiply-add, so both copies run the same float operations in the same
// order and give the same bits; the engine picks a copy per call from its `wideTanks` flag, set where the CPU runs
// AVX2 (tests clear it to hear the baseline copy on the same machine).
//
// A body is a function template `body<kWide>(VeloraReverbDSP&, ...)` marked VELORA_TANK_BODY, so it is compiled inside
// each of the two plain functions that call it: one marked VELORA_TANK_AVX2, one without. Defining VELORA_TANK_WIDE as
// 0 leaves the baseline copy only.

#include "dsp/reverb/FastMath.h"

#ifndef VELORA_TANK_WIDE
#if VELORA_HAS_SSE2 && (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
#define VELORA_TANK_WIDE 1
#else
#define VELORA_TANK_WIDE 0
#endif
#endif

#define VELORA_TANK_BODY inline __attribute__((always_inline))

#if VELORA_TANK_WIDE
#include <immintrin.h>

#define VELORA_TANK_AVX2 __attribute__((noinline, target("avx2")))

namespace VeloraTankCopies
{
namespace Detail
{
// Read once when the library loads, so the render thread only ever reads a constant.
inline const bool kAvx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2") != 0);
} // namespace Detail

// Whether this CPU (and its operating system) runs the AVX2 copies.
inline bool wideAvailable() noexcept { return Detail::kAvx2; }
} // namespace VeloraTankCopies
#else
namespace VeloraTankCopies
{
inline bool wideAvailable() noexcept { return false; }
} // namespace VeloraTankCopies
#endif

#define VELORA_TANK_BASE __attribute__((noinline))
