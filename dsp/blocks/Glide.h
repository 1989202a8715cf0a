#pragma once

// A value that glides toward its target through two one-poles in a row. Its move starts and ends gently, so a delay
// length, a tap position, a gain or a filter coefficient that follows it never steps, and even a long jump only bends
// the pitch of what passes. Knobs glide through these once per sample; at rest a glide is exactly its target.

#include <cmath>

struct TwoPoleGlide
{
    float value = 0.0f;
    float stage = 0.0f;

    // Per-sample factor of each one-pole for a time constant of `seconds`.
    static float coefficient(float seconds, float rate) { return 1.0f - std::exp(-1.0f / (seconds * rate)); }

    // Takes the target at once (a first block, a reset).
    void jumpTo(float target)
    {
        value = target;
        stage = target;
    }

    bool restsAt(float target) const { return value == target && stage == target; }

    // One sample toward `target`; within `tolerance` of it the glide lands on it exactly. Returns the new value.
    float step(float target, float coef, float tolerance)
    {
        stage += (target - stage) * coef;
        value += (stage - value) * coef;
        if (std::fabs(target - value) <= tolerance && std::fabs(target - stage) <= tolerance)
            value = stage = target;
        return value;
    }
};

// A linear fade position 0..1 through an S-curve (smoothstep): the fade starts and ends without a corner, so it adds
// far less to the spectrum than the straight line it follows. Exactly 0 at 0 and 1 at 1.
inline float fadeCurve(float x) { return x * x * (3.0f - 2.0f * x); }
