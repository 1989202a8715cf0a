#pragma once

// Every classic algorithm and the shared network have their per-sample body compiled twice: for baseline x86-64
// (SSE2) and for AVX2, whose three-operand instructions need fewer register copies and whose eight-lane registers hold
// a whole tank. The AVX2 copy enables no fused multiply-add, so both copies run the same float operations in the same
// order and give the same bits; the engine picks a copy per call from its `wideTanks` flag, set where the CPU runs
// AVX2 (tests clear it to hear the baseline copy on the same machine).
//
// A body is a function template `body<kWide>(VeloraReverbDSP&, ...)` marked VELORA_TANK_BODY, run through
// VeloraTankCopies::run<body<true>, body<false>>(wide, ...), so it is compiled inside each of the two functions that
// call it: one for AVX2, one without. Defining VELORA_TANK_WIDE as 0 leaves the baseline copy only.

#include "dsp/blocks/FastMath.h"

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

namespace VeloraTankCopies
{
namespace Detail
{
#if VELORA_TANK_WIDE
template <auto kBody, class... Args> VELORA_TANK_AVX2 void runWide(Args... args) noexcept { kBody(args...); }
#endif

template <auto kBody, class... Args> VELORA_TANK_BASE void runBase(Args... args) noexcept { kBody(args...); }
} // namespace Detail

// Calls kWideBody (a body's <true> copy) on the AVX2 copy where `wide` is set and the build has one, else kBaseBody
// (its <false> copy).
template <auto kWideBody, auto kBaseBody, class... Args> inline void run(bool wide, Args&&... args) noexcept
{
#if VELORA_TANK_WIDE
    if (wide)
    {
        Detail::runWide<kWideBody, Args&&...>(args...);
        return;
    }
#endif
    Detail::runBase<kBaseBody, Args&&...>(args...);
}
} // namespace VeloraTankCopies
