// Time Reflection Hall: the mirrors feed the reversed tail back into the hall, and that loop must die away on its
// own. Every tail falls below -120 dBFS and keeps falling, whatever the input level; a held note never makes the
// mirrors run away.

#include "NovaTestRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

using namespace novatest;
using namespace VeloraNova;

namespace
{
constexpr double kRate = 48000.0;

Stereo noiseBurst(double noiseSeconds, double totalSeconds, double levelDb)
{
    Stereo s((size_t) (totalSeconds * kRate));
    std::mt19937 gen(29);
    const float amp = (float) std::pow(10.0, levelDb / 20.0);
    std::uniform_real_distribution<float> dist(-amp, amp);
    for (size_t i = 0; i < (size_t) (noiseSeconds * kRate) && i < s.size(); ++i)
    {
        s.l[i] = dist(gen);
        s.r[i] = dist(gen);
    }
    return s;
}

// RMS level of both channels over [from, to) seconds, in dBFS (-400 for digital silence).
double levelDbfs(const Stereo& s, double from, double to)
{
    double acc = 0.0;
    const size_t a = (size_t) (from * kRate), b = std::min(s.size(), (size_t) (to * kRate));
    for (size_t i = a; i < b; ++i)
        acc += 0.5 * ((double) s.l[i] * s.l[i] + (double) s.r[i] * s.r[i]);
    const double ms = acc / (double) std::max<size_t>(b - a, 1);
    return ms > 0.0 ? 10.0 * std::log10(ms) : -400.0;
}

struct TailCase
{
    int position;
    float decayKnob;
    double levelDb;  // of the one-second noise burst
    double seconds;  // render length: long enough for the tail to pass -120 dBFS and show its direction after that
};

std::string tailName(const testing::TestParamInfo<TailCase>& info)
{
    const TailCase& c = info.param;
    return "Pos" + std::to_string(c.position + 1) + "Knob" + std::to_string((int) c.decayKnob) + "Level"
           + std::to_string((int) -c.levelDb) + "dBDown";
}

} // namespace

class TimeReflectionTail : public testing::TestWithParam<TailCase>
{
};

// The levels of every five seconds once the tail is below -120 dBFS: each lower than the one before. Before the mend
// the second position's tail fell to about -150..-185 dBFS and a 238 Hz tone grew back at about 0.7 dB/s.
TEST_P(TimeReflectionTail, FallsBelowMinus120dBFSAndKeepsFalling)
{
    const TailCase c = GetParam();
    Rig rig(12000.0);
    auto rq = request(TimeReflectionHall, c.position, c.decayKnob);
    const Stereo out = rig.render(rq, noiseBurst(1.0, c.seconds, c.levelDb));

    double below = -1.0;
    for (double t = 1.0; t + 5.0 <= c.seconds && below < 0.0; t += 1.0)
        if (levelDbfs(out, t, t + 1.0) < -120.0)
            below = t;
    ASSERT_GE(below, 0.0) << "the tail never fell below -120 dBFS";
    double previous = levelDbfs(out, below, below + 5.0);
    for (double t = below + 5.0; t + 5.0 <= c.seconds; t += 5.0)
    {
        const double now = levelDbfs(out, t, t + 5.0);
        EXPECT_LT(now, std::max(previous, -390.0)) << "the tail grows again at " << t << " s (" << now << " dBFS)";
        previous = now;
    }
}

INSTANTIATE_TEST_SUITE_P(LongDecays, TimeReflectionTail,
                         testing::Values(TailCase { 1, 25.0f, -8.0, 75.0 }, TailCase { 1, 25.0f, -40.0, 75.0 },
                                         TailCase { 1, 20.0f, -20.0, 75.0 }, TailCase { 0, 25.0f, -8.0, 40.0 },
                                         TailCase { 2, 25.0f, -8.0, 40.0 }),
                         tailName);

// A held note keeps the mirror gain at 1, so only the loop itself can keep the feedback from growing. With the strongest
// reflection, the tilt lifting the lows fourfold against the highs and the longest decay, the level after 25 s of a
// steady input stays where it was after 5 s (before the mend it ran up by 30 dB or more, into the soft clip).
TEST(TimeReflectionHall, HeldNoteNeverMakesTheMirrorsRunAway)
{
    for (int position = 0; position < 3; ++position)
    {
        Rig rig(12000.0);
        auto rq = request(TimeReflectionHall, position, 25.0f);
        rq.macro2 = 1.0f;  // strongest reflection
        rq.macro3 = 0.0f;  // impedance tilt at its darkest
        const Stereo out = rig.render(rq, noiseBurst(30.0, 30.0, -30.0));
        const double early = levelDbfs(out, 5.0, 10.0);
        const double late = levelDbfs(out, 25.0, 30.0);
        EXPECT_LT(late, early + 3.0) << "position " << position + 1 << ": " << early << " -> " << late << " dBFS";
    }
}
