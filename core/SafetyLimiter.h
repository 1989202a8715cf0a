#pragma once
// The output safety limiter: instant attack, 50 ms release, ceiling 0.98, then a hard clip at +-1.
// Plain C++ so it can be checked on its own; the processor runs it on every slice at the base rate.
#include <algorithm>
#include <cmath>

struct SafetyLimiter
{
    static constexpr float kCeiling = 0.98f;

    // Runs over n stereo samples in place. gainState carries the limiter gain from slice to slice. outSum receives
    // the sum of 0.5 * (L^2 + R^2) of the samples divided by the output gain (the level gain match compares with
    // the input). Returns true when a non-finite sample was met (it is output as 0 and the gain restarts from 1).
    static bool process (float* left, float* right, int n, double rate, float outputGain, float& gainState,
                         double& outSum) noexcept
    {
        const float release = 1.0f - std::exp (-1.0f / (0.05f * (float) rate));
        const float inverseGain = 1.0f / std::max (outputGain, 0.001f);
        bool bad = false;
        float g = gainState;
        outSum = 0.0;

        for (int i = 0; i < n; ++i)
        {
            float l = left[i], r = right[i];
            float previous = g;
            if (! std::isfinite (l) || ! std::isfinite (r))
            {
                l = r = 0.0f;
                previous = 1.0f;
                bad = true;
            }

            const float lu = l * inverseGain, ru = r * inverseGain;
            outSum += 0.5 * ((double) lu * lu + (double) ru * ru);

            const float peak = std::max (std::abs (l), std::abs (r));
            const float target = peak > kCeiling ? kCeiling / peak : 1.0f;
            g = target < previous ? target : previous + (target - previous) * release;

            left[i] = std::clamp (l * g, -1.0f, 1.0f);
            right[i] = std::clamp (r * g, -1.0f, 1.0f);
        }

        gainState = g;
        return bad;
    }
};
