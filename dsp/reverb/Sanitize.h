#pragma once

#include <cfloat>
#include <cmath>

// The one rule that keeps every stored and emitted sample usable: a non-finite value becomes 0,
// anything else is clamped to [-8, 8]. Applied to every delay-line write, every filter input and
// state, and every sample an engine emits, so a single bad sample can never poison a tank.
constexpr float kSanitizeLimit = 8.0f;

inline float sanitize(float x) noexcept
{
    // |NaN| <= FLT_MAX is false, so NaN and both infinities take the 0 branch without a library call.
    if (! (std::fabs(x) <= FLT_MAX))
        return 0.0f;
    return x > kSanitizeLimit ? kSanitizeLimit : (x < -kSanitizeLimit ? -kSanitizeLimit : x);
}
