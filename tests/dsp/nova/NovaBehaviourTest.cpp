// Running behaviour the algorithms promise: regulators that tame or sustain, a tide that rests while music plays,
// mirrors that back off, and a cloud that keeps its bands apart.

#include "NovaTestRig.h"

#include <gtest/gtest.h>

#include <random>

using namespace novatest;
using namespace VeloraNova;

namespace
{
constexpr double kRate = 48000.0;

Stereo noiseThenSilence(double noiseSeconds, double totalSeconds, float amp = 0.4f)
{
    Stereo s((size_t) (totalSeconds * kRate));
    std::mt19937 gen(17);
    std::uniform_real_distribution<float> dist(-amp, amp);
    for (size_t i = 0; i < (size_t) (noiseSeconds * kRate); ++i)
    {
        s.l[i] = dist(gen);
        s.r[i] = dist(gen);
    }
    return s;
}
} // namespace

TEST(TregToleranceHall, RegulatorsTameTheTailAndSustainTheMusicInTheChoir)
{
    for (int pos = 0; pos < 3; ++pos)
    {
        Rig rig(12000.0);
        const Engine& e = *rig.engine;
        // Music that uses only the low bands: a 200 Hz tone under the tail.
        Stereo in((size_t) (1.5 * kRate));
        for (size_t i = 0; i < in.size(); ++i)
            in.l[i] = in.r[i] = (float) (0.3 * std::sin(2.0 * M_PI * 200.0 * (double) i / kRate));
        rig.render(request(TregToleranceHall, pos, 8.0f), in);
        float lowest = 1.0f, highest = -1.0f;
        for (float r : e.treg.regulation)
        {
            lowest = std::min(lowest, r);
            highest = std::max(highest, r);
        }
        if (pos < 2)
        {
            EXPECT_GE(lowest, 0.0f) << "position " << pos << ": a tolerant hall only removes";
            EXPECT_LE(highest, 0.9f);
            EXPECT_GT(highest, 0.0f) << "position " << pos << ": some band is tamed";
        }
        else
        {
            EXPECT_LT(lowest, 0.0f) << "the choir sustains the bands the music uses";
        }
    }
}

TEST(GlymphaticTide, TideRestsWhileTheMusicPlaysAndReturnsAfterIt)
{
    Rig rig(12000.0);
    const Engine& e = *rig.engine;
    auto rq = request(GlymphaticTide, 1, 6.0f);
    rig.render(rq, noiseThenSilence(1.0, 1.0));
    EXPECT_LT(e.scratch[3], 0.05f) << "the tide stops within about 0.25 s of playing";
    rig.render(rq, Stereo((size_t) (4.0 * kRate)), false);
    EXPECT_GT(e.scratch[3], 0.8f) << "and rises back over about 1.6 s of silence";
}

TEST(TimeReflectionHall, MirrorGainStaysWithinUnityAndBacksOffWhenTheTailLingers)
{
    Rig rig(12000.0);
    Engine& e = *rig.engine;
    auto rq = request(TimeReflectionHall, 1, 25.0f);
    rq.macro2 = 1.0f;  // strongest reflection
    rig.render(rq, noiseThenSilence(0.5, 3.0));
    const float gain = e.scratch[2];
    EXPECT_GT(gain, 0.0f);
    EXPECT_LE(gain, 1.0f);
    // A decay set far shorter than the tail rings: every 0.1 s tick of silence cuts the mirror gain by 0.8.
    rq.decayKnob = 0.1f;
    const Stereo silence((size_t) (0.1 * kRate) + 64);
    rig.render(rq, silence, false);
    EXPECT_LT(e.scratch[2], gain);
}

TEST(KilonovaAfterglow, KeepsGlowingAfterTheNoteAndDiesAway)
{
    Rig rig(12000.0);
    const auto out = rig.render(request(KilonovaAfterglow, 1, 3.0f), noiseThenSilence(0.3, 2.5));
    auto energy = [&](double from, double to) {
        double acc = 0.0;
        for (size_t i = (size_t) (from * kRate); i < (size_t) (to * kRate); ++i)
            acc += (double) out.l[i] * out.l[i] + (double) out.r[i] * out.r[i];
        return acc;
    };
    EXPECT_GT(energy(0.5, 0.8), 0.0) << "the cloud glows after the note";
    EXPECT_LT(energy(2.2, 2.5), energy(0.5, 0.8)) << "and fades";
}
