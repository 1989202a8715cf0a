#pragma once

// The four-phase wander oscillator of the Studio Classics random hall, run as rotations instead of twelve sin and
// cos calls per sample. Its phase advances by a fixed step within a block, so every term sin(a 2 pi (phase + 1.618 k))
// turns by the same angle each sample: a rotation in double keeps each term within about 1e-13 of the exact value
// (the float polynomials it replaces are about 1e-7 from it). The rotors restart from the exact values whenever the
// step changes, the phase wraps or is reset, and every kResyncInterval samples, so rounding cannot build up.

#include <cmath>

struct VeloraHallWander
{
    static constexpr int kResyncInterval = 512;
    static constexpr int kPhases = 4;
    static constexpr double kTwoPi = 6.283185307179586;
    // Frequency ratios of the three terms: 0.381966 (sin), 0.618034 (cos), 1 (sin).
    static constexpr double kRatio[3] = { 0.381966, 0.618034, 1.0 };
    static constexpr double kPhaseOffset = 1.618;

    double phase = -1.0;   // phase the rotors stand at; negative: not started
    double step = 0.0;     // phase step the rotation factors belong to
    int untilResync = 0;   // samples left before the next restart from exact values
    double rotCos[3] = {}; // rotation by one step, per term
    double rotSin[3] = {};
    double s[3][kPhases] = {}; // sin of each term's argument, per phase
    double c[3][kPhases] = {}; // cos of each term's argument, per phase

    // Restarts every rotor at `newPhase` (and the rotation factors for `newStep`).
    void restart(double newPhase, double newStep) noexcept
    {
        if (newStep != step || phase < 0.0)
        {
            for (int t = 0; t < 3; ++t)
            {
                const double a = kRatio[t] * (kTwoPi * newStep);
                rotCos[t] = std::cos(a);
                rotSin[t] = std::sin(a);
            }
        }
        for (int k = 0; k < kPhases; ++k)
        {
            const double theta = kTwoPi * (newPhase + kPhaseOffset * k);
            for (int t = 0; t < 3; ++t)
            {
                const double a = kRatio[t] * theta;
                s[t][k] = std::sin(a);
                c[t][k] = std::cos(a);
            }
        }
        phase = newPhase;
        step = newStep;
        untilResync = kResyncInterval;
    }

    // The four wander values at `newPhase`, reached from `previousPhase` by adding `newStep` (and a wrap when the
    // phase passed its end): 0.45 sin(0.381966 theta) + 0.33 cos(0.618034 theta) + 0.22 sin(theta).
    void advance(double previousPhase, double newPhase, double newStep, float (&w)[kPhases]) noexcept
    {
        if (previousPhase == phase && newStep == step && newPhase == previousPhase + newStep && --untilResync > 0)
        {
            for (int t = 0; t < 3; ++t)
            {
                const double rc = rotCos[t];
                const double rs = rotSin[t];
                for (int k = 0; k < kPhases; ++k)
                {
                    const double sk = s[t][k];
                    const double ck = c[t][k];
                    s[t][k] = sk * rc + ck * rs;
                    c[t][k] = ck * rc - sk * rs;
                }
            }
            phase = newPhase;
        }
        else
            restart(newPhase, newStep);

        for (int k = 0; k < kPhases; ++k)
            w[k] = 0.45f * static_cast<float>(s[0][k]) + 0.33f * static_cast<float>(c[1][k])
                   + 0.22f * static_cast<float>(s[2][k]);
    }
};
