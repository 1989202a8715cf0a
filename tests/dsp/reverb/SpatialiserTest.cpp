#include "dsp/reverb/Spatialiser3D.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <vector>

namespace
{
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

struct Position { float x, y, z; };

// A spatialiser prepared at `rate` whose smoothed position already sits at `pos`.
class SettledSpatialiser
{
public:
    SettledSpatialiser(double rate, Position p) : pos(p)
    {
        s.prepare(rate);
        const int settle = static_cast<int>(rate * 0.5); // the 12 Hz glide lands well within this
        for (int n = 0; n < settle; ++n)
            process(0.0f, 0.0f);
    }

    void process(float& l, float& r) { s.processSample(l, r, pos.x, pos.y, pos.z); }
    void process(float&& l, float&& r) { s.processSample(l, r, pos.x, pos.y, pos.z); }

    // Steady-state linear gain from one input channel to one output channel for a small DC input,
    // undoing the output tanh.
    float dcGain(int inChannel, int outChannel)
    {
        const float in = 0.05f;
        float out = 0.0f;
        for (int n = 0; n < 20000; ++n)
        {
            float l = inChannel == 0 ? in : 0.0f, r = inChannel == 1 ? in : 0.0f;
            process(l, r);
            out = outChannel == 0 ? l : r;
        }
        return std::atanh(out / 1.052f) / (0.95f * in);
    }

    VeloraReverb3DSpatializer s;
    Position pos;
};

int firstNonZero(const std::vector<float>& v)
{
    for (size_t n = 0; n < v.size(); ++n)
        if (v[n] != 0.0f)
            return static_cast<int>(n);
    return -1;
}
} // namespace

TEST(Spatialiser, PrepareSizesTheInterauralLinesAndNeverShrinksThem)
{
    struct Case { double rate; int size; size_t storage; };
    const Case steps[] = { { 44100.0, 512, 512 }, { 192000.0, 1616, 1616 }, { 48000.0, 512, 1616 }, { 1000.0, 512, 1616 } };
    VeloraReverb3DSpatializer s;
    for (const auto& c : steps)
    {
        s.prepare(c.rate);
        EXPECT_EQ(s.delayLeft.size, c.size) << c.rate;
        EXPECT_EQ(s.delayRight.size, c.size) << c.rate;
        EXPECT_EQ(s.delayLeft.buffer.size(), c.storage) << c.rate;
        EXPECT_EQ(s.sampleRate, std::max(c.rate, 8000.0));
        EXPECT_FLOAT_EQ(s.positionSmoothing, 1.0f - std::exp(-75.398224f / static_cast<float>(std::max(c.rate, 8000.0))));
    }
}

TEST(Spatialiser, UnpreparedSpatialiserIsSilent)
{
    VeloraReverb3DSpatializer s;
    for (int n = 0; n < 256; ++n)
    {
        float l = 0.8f, r = -0.6f;
        s.processSample(l, r, 0.7f, -0.4f, 0.3f);
        ASSERT_EQ(l, 0.0f);
        ASSERT_EQ(r, 0.0f);
    }
    EXPECT_TRUE(s.delayLeft.buffer.empty());
}

TEST(Spatialiser, CentreDelaysEachChannelByTwoSamplesWithoutCrossFeed)
{
    SettledSpatialiser c(48000.0, { 0.0f, 0.0f, 0.0f });
    std::vector<float> in(200), outL, outR;
    for (size_t n = 0; n < in.size(); ++n)
        in[n] = 0.9f * std::sin(0.37f * static_cast<float>(n)) * std::cos(0.011f * static_cast<float>(n));
    for (float x : in)
    {
        float l = x, r = 0.0f;
        c.process(l, r);
        outL.push_back(l);
        outR.push_back(r);
    }
    for (size_t n = 0; n < in.size(); ++n)
    {
        const float expected = n < 2 ? 0.0f : std::tanh(0.95f * in[n - 2]) * 1.052f;
        ASSERT_NEAR(outL[n], expected, 2.0e-6f) << "sample " << n;
        ASSERT_EQ(outR[n], 0.0f) << "sample " << n;
    }
}

TEST(Spatialiser, HardRightGainsFollowTheEqualPowerPanAndCrossFeed)
{
    // x = +1, y = 0: azimuth atan2(1, 0.0225); the near (right) ear gets the pan gain, the far (left) ear
    // almost nothing, and the right ear also hears 0.16 of the processed left ear.
    const float theta = std::atan2(1.0f, 0.0225f);
    ASSERT_NEAR(theta, 1.5483f, 1.0e-4f);
    const float s = std::sin(theta);
    const float pan = theta / 2.0f + 0.78539816f;
    const float nearGain = 1.0f - s + s * 1.41421354f * std::sin(pan);
    const float farGain = 1.0f - s + s * 1.41421354f * std::cos(pan);

    struct Case { int in, out; float gain; };
    const Case cases[] = { { 1, 1, nearGain }, { 0, 0, farGain }, { 0, 1, 0.16f }, { 1, 0, 0.0f } };
    for (const auto& c : cases)
    {
        SettledSpatialiser right(48000.0, { 1.0f, 0.0f, 0.0f });
        EXPECT_NEAR(right.dcGain(c.in, c.out), c.gain, 2.0e-4f) << "from channel " << c.in << " to " << c.out;
    }
    EXPECT_NEAR(nearGain, 1.41403f, 1.0e-4f);
    EXPECT_NEAR(farGain, 0.01616f, 1.0e-4f);
}

TEST(Spatialiser, HardRightDelaysTheFarEarByAboutSixHundredFiftyMicroseconds)
{
    // Itd = (theta + sin theta) x 0.255102 ms = 0.650 ms. The cubic read of a delay d first touches an
    // impulse floor(d) - 1 samples later, so the onset pins the delay to one sample at each rate.
    struct Case { double rate; int nearOnset, farOnset; };
    const Case cases[] = { { 48000.0, 2, 32 }, { 96000.0, 2, 63 }, { 192000.0, 2, 125 } };
    for (const auto& c : cases)
    {
        for (int ear = 0; ear < 2; ++ear)
        {
            SettledSpatialiser right(c.rate, { 1.0f, 0.0f, 0.0f });
            std::vector<float> heard;
            for (int n = 0; n < 400; ++n)
            {
                float l = (ear == 0 && n == 0) ? 0.1f : 0.0f;
                float r = (ear == 1 && n == 0) ? 0.1f : 0.0f;
                right.process(l, r);
                heard.push_back(r); // the right output carries the near ear and the cross-fed far ear
            }
            EXPECT_EQ(firstNonZero(heard), ear == 0 ? c.farOnset : c.nearOnset) << "rate " << c.rate << " ear " << ear;
        }
        const double itdSamples = (1.5483 + std::sin(1.5483)) * 0.255102e-3 * c.rate;
        EXPECT_EQ(static_cast<int>(itdSamples + 2.0) - 1, c.farOnset);
    }
}

TEST(Spatialiser, HardRightShadowsTheFarEarsHighs)
{
    // At a high rate a tone at a quarter of the rate sits far above the 2 kHz shadow corner:
    // the far ear keeps about (1 - 0.68 s) / (1 + 0.68 s) = 0.19 of it relative to its low end.
    const double rate = 192000.0;
    SettledSpatialiser right(rate, { 1.0f, 0.0f, 0.0f });
    const float low = right.dcGain(0, 0);
    float peak = 0.0f;
    for (int n = 0; n < 20000; ++n)
    {
        const float pattern[4] = { 0.0f, 0.05f, 0.0f, -0.05f };
        float l = pattern[n % 4], r = 0.0f;
        right.process(l, r);
        if (n > 10000)
            peak = std::max(peak, std::fabs(l));
    }
    const float high = std::atanh(peak / 1.052f) / (0.95f * 0.05f);
    EXPECT_NEAR(high / low, 0.19f, 0.03f);
}

TEST(Spatialiser, ElevationBandFollowsHeight)
{
    struct Case { float z, leftHz, rightHz; };
    const Case cases[] = { { 1.0f, 4987.5f, 5162.0625f }, { -1.0f, 1628.571f, 1685.571f }, { 0.5f, 3770.1957f, 3902.1525f } };
    for (const auto& c : cases)
    {
        SettledSpatialiser up(48000.0, { 0.0f, 0.0f, c.z });
        EXPECT_EQ(up.s.smoothedPosition[2], static_cast<double>(c.z));
        EXPECT_NEAR(up.s.elevationBand[0].cachedHz, c.leftHz, 0.01f) << "z " << c.z;
        EXPECT_NEAR(up.s.elevationBand[1].cachedHz, c.rightHz, 0.01f) << "z " << c.z;
    }
}

TEST(Spatialiser, PositionGlidesAndLandsExactlyEvenAtFourTimesOversampledRates)
{
    // At 768 kHz the 12 Hz smoothing step is about 1e-4 of the distance: a float position would stall
    // about 3e-4 short of the target and never return exactly to the centre.
    for (double rate : { 48000.0, 768000.0 })
    {
        VeloraReverb3DSpatializer s;
        s.prepare(rate);
        float l = 0.0f, r = 0.0f;
        s.processSample(l, r, 1.0f, 0.0f, 0.0f);
        EXPECT_NEAR(s.smoothedPosition[0], s.positionSmoothing, 1.0e-7) << "a jump starts as a glide";

        const int halfSecond = static_cast<int>(rate / 2);
        for (int n = 0; n < halfSecond; ++n)
            s.processSample(l, r, 1.0f, -0.3f, 0.0f);
        EXPECT_EQ(s.smoothedPosition[0], 1.0) << rate;
        EXPECT_EQ(s.smoothedPosition[1], static_cast<double>(-0.3f)) << rate;
        for (int n = 0; n < halfSecond; ++n)
            s.processSample(l, r, 0.0f, 0.0f, 0.0f);
        EXPECT_EQ(s.smoothedPosition[0], 0.0) << rate;
        EXPECT_EQ(s.smoothedPosition[1], 0.0) << rate;
    }
}

TEST(Spatialiser, PositionsOutsideTheCubeAreClamped)
{
    SettledSpatialiser far(48000.0, { 7.0f, -3.0f, kInf });
    EXPECT_EQ(far.s.smoothedPosition[0], 1.0);
    EXPECT_EQ(far.s.smoothedPosition[1], -1.0);
    EXPECT_EQ(far.s.smoothedPosition[2], 1.0);
    SettledSpatialiser lost(48000.0, { kNaN, kNaN, -kInf });
    EXPECT_EQ(lost.s.smoothedPosition[0], 0.0);
    EXPECT_EQ(lost.s.smoothedPosition[1], 0.0);
    EXPECT_EQ(lost.s.smoothedPosition[2], -1.0);
}

TEST(Spatialiser, StaysFiniteAndBoundedOnHostileInput)
{
    const float hostile[] = { kNaN, kInf, -kInf, 1.0e30f, -1.0e30f, 1.0e-40f, -1.0e-40f, 0.7f, kNaN, -0.9f };
    const Position positions[] = { { 0, 0, 0 }, { 1, 0, 0 }, { -1, -1, -1 }, { 0.3f, 1, 1 }, { kNaN, kInf, -kInf } };
    for (const auto& p : positions)
    {
        VeloraReverb3DSpatializer s;
        s.prepare(48000.0);
        for (int rep = 0; rep < 400; ++rep)
            for (size_t i = 0; i < std::size(hostile); ++i)
            {
                float l = hostile[i], r = hostile[(i + 3) % std::size(hostile)];
                s.processSample(l, r, p.x, p.y, p.z);
                ASSERT_TRUE(std::isfinite(l) && std::isfinite(r));
                ASSERT_LE(std::fabs(l), 1.052f);
                ASSERT_LE(std::fabs(r), 1.052f);
            }
    }
}

TEST(Spatialiser, ClearStateReturnsToTheCentreInSilence)
{
    SettledSpatialiser s(48000.0, { -1.0f, 0.5f, 0.5f });
    for (int n = 0; n < 100; ++n)
        s.process(0.5f, -0.5f);
    s.s.clearState();
    EXPECT_EQ(s.s.smoothedPosition[0], 0.0);
    EXPECT_FALSE(s.s.delayLeft.dirty);
    EXPECT_EQ(s.s.rearBody[1].ic1, 0.0f);
    float l = 0.0f, r = 0.0f;
    s.s.processSample(l, r, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(l, 0.0f);
    EXPECT_EQ(r, 0.0f);
}
