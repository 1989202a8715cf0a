// Every Nova algorithm in every position: the decay follows the knob, the tail dies away, the outputs stay bounded,
// left and right differ, and silence stays silence.

#include "NovaTestRig.h"

#include "core/AlgorithmTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

using namespace novatest;
using VeloraNova::Engine;

namespace
{
constexpr double kRate = 48000.0;
// Runs at 48 kHz as four-times oversampling of 12 kHz: the lines are sized for 48 kHz, which keeps each test's
// preparation small.
constexpr double kBaseRate = 12000.0;

// The seconds the decay knob's readout shows for a Nova algorithm at a knob value.
double readoutSeconds(int novaIndex, int position, float knob)
{
    return decayReadoutSeconds(knob, 11 + novaIndex, position, 50.0f, 50.0f, 50.0f);
}

std::vector<float> mono(const Stereo& s)
{
    std::vector<float> m(s.size());
    for (size_t i = 0; i < s.size(); ++i)
        m[i] = 0.5f * (s.l[i] + s.r[i]);
    return m;
}

double rmsDb(const std::vector<float>& x, size_t from, size_t to)
{
    double acc = 0.0;
    for (size_t i = from; i < to; ++i)
        acc += (double) x[i] * x[i];
    return 10.0 * std::log10(std::max(acc / (double) std::max<size_t>(to - from, 1), 1e-300));
}

struct AlgoCase
{
    int nova;
    int position;
};

std::string caseName(const testing::TestParamInfo<AlgoCase>& info)
{
    return "Algo" + std::to_string(12 + info.param.nova) + "Pos" + std::to_string(info.param.position + 1);
}

std::vector<AlgoCase> allCases()
{
    std::vector<AlgoCase> v;
    for (int a = 0; a < VeloraNova::kNovaAlgoCount; ++a)
        for (int p = 0; p < 3; ++p)
            v.push_back({ a, p });
    return v;
}

class NovaAlgorithm : public testing::TestWithParam<AlgoCase>
{
protected:
    // One engine for the whole table (preparing is the expensive part); every use starts from a full clear and the
    // state that outlives a clear (the pulsar clock, the burst generator) is put back to its construction values.
    static Rig& freshRig()
    {
        static Rig rig(kBaseRate);
        Engine& e = *rig.engine;
        e.clearAll();
        e.pulsar.clock = e.pulsar.phase = 0.0;
        e.pulsar.countdown = 0;
        e.rngState = 0x9e3779b9u;
        return rig;
    }

    Stereo impulseResponse(float knob, double seconds)
    {
        return freshRig().render(request(GetParam().nova, GetParam().position, knob),
                                 impulse((size_t) (seconds * kRate)));
    }
};
} // namespace

TEST_P(NovaAlgorithm, DecayRisesWithKnobAndTailDiesWithinThreeReadouts)
{
    const auto [nova, pos] = GetParam();
    constexpr float kShortKnob = 0.8f, kLongKnob = 6.0f;

    // Short setting: the whole tail must be gone (below -90 dB of the response's peak) within 3 x the readout.
    const double window = std::max(3.0 * readoutSeconds(nova, pos, kShortKnob), 1.4);
    const auto shortIr = mono(impulseResponse(kShortKnob, window));
    float peak = 0.0f;
    for (float v : shortIr)
        peak = std::max(peak, std::fabs(v));
    ASSERT_GT(peak, 1e-4f) << "no response at all";
    const size_t n = shortIr.size();
    const double tailDb = rmsDb(shortIr, n - (size_t) (0.05 * kRate), n) - 20.0 * std::log10(peak);
    EXPECT_LT(tailDb, -90.0) << "window " << window << " s";

    // Long setting: the tail falls more slowly. The slope is taken between two windows of the tail (0.3-0.5 s and
    // 1.1-1.3 s), which keeps the renders short even where the decay is long.
    const auto longIr = mono(impulseResponse(kLongKnob, 1.4));
    auto decaySlope = [](const std::vector<float>& x) {
        const auto at = [](double s) { return (size_t) (s * kRate); };
        const double early = rmsDb(x, at(0.3), at(0.5));
        const double late = rmsDb(x, at(1.1), at(1.3));
        return (early - late) / 0.8;  // dB per second
    };
    const double slopeShort = decaySlope(shortIr);
    const double slopeLong = decaySlope(longIr);
    EXPECT_GT(slopeLong, 0.0) << "the long tail must still decay";
    // In "II. Sunrise Rainbow" the trapped high bands and in "II. Dark Event Horizon" the tip reflection set a floor
    // under the decay at short settings (their readouts start at 1.5 s and 2.35 s), so the knob moves them less.
    const bool macroFloor = (nova == VeloraNova::RainbowMetamaterial || nova == VeloraNova::AcousticBlackHole)
                            && pos == 1;
    const double minRatio = macroFloor ? 1.02 : 1.25;
    EXPECT_LT(minRatio * slopeLong, slopeShort) << "dB/s short " << slopeShort << ", long " << slopeLong;
}

TEST_P(NovaAlgorithm, LoudNoiseStaysBoundedAndFinite)
{
    // Full-scale noise at the longest decay with every macro at the top: the networks must neither run away (outputs
    // pinned near the +-8 clamp) nor drop out (a non-finite value silencing them).
    const auto [nova, pos] = GetParam();
    Rig& rig = freshRig();
    auto rq = request(nova, pos, 25.0f);
    rq.macro1 = rq.macro2 = rq.macro3 = 1.0f;
    Stereo in((size_t) (0.4 * kRate));
    std::mt19937 gen(7);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    for (size_t i = 0; i < in.size(); ++i)
    {
        in.l[i] = dist(gen);
        in.r[i] = dist(gen);
    }
    const Stereo out = rig.render(rq, in);
    float peak = 0.0f;
    double lateEnergy = 0.0;
    for (size_t i = 0; i < out.size(); ++i)
    {
        ASSERT_TRUE(std::isfinite(out.l[i]) && std::isfinite(out.r[i]));
        peak = std::max({ peak, std::fabs(out.l[i]), std::fabs(out.r[i]) });
        if (i >= out.size() - 4800)
            lateEnergy += (double) out.l[i] * out.l[i] + (double) out.r[i] * out.r[i];
    }
    EXPECT_LT(peak, 5.0f);
    EXPECT_GT(lateEnergy, 0.0) << "the algorithm fell silent under loud input";
    for (const auto& line : rig.engine->lines)
        for (float v : line.buffer)
            ASSERT_TRUE(std::isfinite(v) && std::fabs(v) <= 8.0f);
}

TEST_P(NovaAlgorithm, LeftAndRightAreDecorrelated)
{
    const auto [nova, pos] = GetParam();
    Rig& rig = freshRig();
    // A mono input: any difference between the channels comes from the algorithm.
    Stereo in((size_t) (0.5 * kRate));
    std::mt19937 gen(11);
    std::uniform_real_distribution<float> dist(-0.5f, 0.5f);
    for (size_t i = 0; i < in.size() / 4; ++i)
        in.l[i] = in.r[i] = dist(gen);
    const auto out = rig.render(request(nova, pos, 4.0f), in);
    double lr = 0.0, ll = 0.0, rr = 0.0;
    for (size_t i = (size_t) (0.05 * kRate); i < out.size(); ++i)
    {
        lr += (double) out.l[i] * out.r[i];
        ll += (double) out.l[i] * out.l[i];
        rr += (double) out.r[i] * out.r[i];
    }
    ASSERT_GT(ll, 0.0);
    ASSERT_GT(rr, 0.0);
    const double rho = lr / std::sqrt(ll * rr);
    EXPECT_LT(std::fabs(rho), 0.9) << "correlation " << rho;
}

TEST_P(NovaAlgorithm, SilenceInGivesSilenceOut)
{
    const auto [nova, pos] = GetParam();
    Rig& rig = freshRig();
    const auto out = rig.render(request(nova, pos, 25.0f), Stereo((size_t) (0.2 * kRate)));
    for (size_t i = 0; i < out.size(); ++i)
    {
        ASSERT_EQ(out.l[i], 0.0f) << i;
        ASSERT_EQ(out.r[i], 0.0f) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(AllNovaAlgorithms, NovaAlgorithm, testing::ValuesIn(allCases()), caseName);
