// The Studio Classics hall's wander rotors against the direct formula they replace.

#include "dsp/blocks/FastMath.h"
#include "dsp/classic/VeloraWander.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

TEST(VeloraHallWander, FollowsTheDirectFormulaAcrossStepChangesWrapsAndResets)
{
    constexpr double kWrap = 618.0;
    VeloraHallWander wander;
    double phase = kWrap - 0.01; // wraps within the first steps
    double worst = 0.0;
    for (int n = 0; n < 20000; ++n)
    {
        // The step changes every 700 samples (a new block's macro), once jumps far, and the phase is reset once.
        const double step = (n < 9000 ? 2.0e-6 : 0.0003) * (1.0 + static_cast<double>(n / 700));
        double previous = phase;
        if (n == 15000)
            previous = 0.0;
        double next = previous + step;
        if (next >= kWrap)
            next -= kWrap;
        phase = next;

        float w[4];
        wander.advance(previous, next, step, w);
        for (int k = 0; k < 4; ++k)
        {
            const double theta = 6.283185307179586 * (next + 1.618 * k);
            const float direct = 0.45f * veloraSinOfDouble(0.381966 * theta)
                                 + 0.33f * veloraCosOfDouble(0.618034 * theta) + 0.22f * veloraSinOfDouble(theta);
            worst = std::max(worst, static_cast<double>(std::fabs(w[k] - direct)));
        }
    }
    // The float polynomials of the direct formula are within about 2e-7 of the exact values.
    EXPECT_LT(worst, 1.0e-6);
}
