// Exact values of the Nova engine: sizes, rate classes, construction values, the image-source taps of algorithm 12,
// the pulsar weights and modulator of algorithm 18, and set-up values the algorithms document.

#include "NovaTestRig.h"

#include "dsp/nova/NovaCommon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

using namespace novatest;
using namespace VeloraNova;

namespace
{
constexpr double kRate = 48000.0;

// Sets the setup block by hand (as the control plane would) and runs the algorithm's set-up.
void setUp(Engine& e, int algo, int pos, float m1, float m2, float m3, float decay = 2.0f, float rate = 48000.0f,
           double bpm = 120.0)
{
    SetupBlock& s = e.setup;
    s.algoIndex = algo;
    s.position = pos;
    s.macro1 = m1;
    s.macro2 = m2;
    s.macro3 = m3;
    s.scaledMacro1 = 0.25f + 1.5f * m1;
    s.scaledMacro2 = 0.25f + 1.5f * m2;
    s.scaledMacro3 = 0.25f + 1.5f * m3;
    s.decaySeconds = decay;
    s.decayNorm = 0.3f;
    s.sampleRate = rate;
    s.rateRatio = rate / 48000.0f;
    s.bpm = bpm;
    e.setupAlgo();
}
} // namespace

TEST(NovaLine, DefaultWriteReadAndSanitise)
{
    Line line;
    EXPECT_EQ(line.buffer.size(), 16u);
    EXPECT_EQ(line.mask, 15);
    EXPECT_EQ(line.guard, 10.0f);

    // Every write is sanitised: not-a-number becomes 0, runaway values are clamped to +-8.
    line.write(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(line.tap(0), 0.0f);
    line.write(std::numeric_limits<float>::infinity());
    EXPECT_EQ(line.tap(0), 0.0f);
    line.write(100.0f);
    EXPECT_EQ(line.tap(0), 8.0f);
    line.write(-9.0f);
    EXPECT_EQ(line.tap(0), -8.0f);

    // Catmull-Rom between the samples one and two behind the newest; integer delays read exact samples.
    Line l;
    for (float v : { 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f })
        l.write(v);
    EXPECT_FLOAT_EQ(l.read(1.0f), 0.0f);
    EXPECT_FLOAT_EQ(l.read(2.0f), 1.0f);
    EXPECT_FLOAT_EQ(l.read(1.5f), 0.5625f);
    EXPECT_FLOAT_EQ(l.readClamped(std::numeric_limits<float>::quiet_NaN()), l.read(1.0f));
    EXPECT_FLOAT_EQ(l.readClamped(1e9f), l.read(10.0f));
}

TEST(NovaLine, BanksMatchOneLineAtATime)
{
    // The four-line reads and writes against Line::readClamped and Line::write, bit for bit: every write position
    // (taps straddling the wrap of the buffer included), fractional, clamped and non-finite delays, values the
    // sanitiser must zero or clamp, and counts that leave lines for the one-at-a-time tail.
    // The denormal value must reach both paths as itself, whatever flush mode an earlier test left on this thread
    // (with denormals read as zero, a vector min/max turns it into +0 while a scalar compare may pass it through).
#if defined(__SSE__) || defined(__x86_64__)
    struct KeepDenormals
    {
        unsigned saved = _mm_getcsr();
        KeepDenormals() { _mm_setcsr(saved & ~0x8040u); }
        ~KeepDenormals() { _mm_setcsr(saved); }
    } keepDenormals;
#endif
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const float values[] = { nan, inf, -inf, 9.0f, -9.0f, 8.0f, -8.0f, -0.0f, 1e-40f, 3.5f, 3.4e38f, -2.25f, 0.1f };
    const float delays[] = { 1.0f, 2.5f, 0.2f, 7.75f, 10.0f, 40.0f, nan, -3.0f, 3.999f, 1.5f, 6.125f, 9.5f, 2.0f };
    constexpr int kLines = 13;
    for (int n : { 1, 4, 5, 8, 11, 13 })
        for (int start = 0; start < 16; ++start)
        {
            auto bank = std::make_unique<Engine>(), single = std::make_unique<Engine>();
            for (Engine* e : { bank.get(), single.get() })
                for (int k = 0; k < kLines; ++k)
                {
                    Line& line = e->lines[(size_t) k];
                    for (int i = 0; i < 16; ++i)
                        line.buffer[(size_t) i] = 0.25f * (float) ((i * 7 + k * 3) % 11) - 1.0f;
                    line.writeIndex = (start + k) & line.mask;
                }
            float read[kLines], expected[kLines];
            common::readClampedBank(bank->lines, 0, delays, read, n);
            for (int k = 0; k < n; ++k)
                expected[k] = single->lines[(size_t) k].readClamped(delays[k]);
            ASSERT_EQ(0, std::memcmp(read, expected, sizeof(float) * (size_t) n)) << "n " << n << " start " << start;

            common::writeBank(bank->lines, 0, values, n);
            for (int k = 0; k < n; ++k)
                single->lines[(size_t) k].write(values[k]);
            for (int k = 0; k < kLines; ++k)
            {
                const Line& a = bank->lines[(size_t) k];
                const Line& b = single->lines[(size_t) k];
                ASSERT_EQ(a.writeIndex, b.writeIndex) << "line " << k;
                ASSERT_EQ(0, std::memcmp(a.buffer.data(), b.buffer.data(), 16 * sizeof(float))) << "line " << k;
            }
        }
}

TEST(NovaEngine, ConstructionValues)
{
    auto e = std::make_unique<Engine>();
    EXPECT_EQ(e->requestedIndex, -1);
    EXPECT_EQ(e->switchState, NovaRunning);
    EXPECT_EQ(e->fadeStep, 0.001f);
    EXPECT_EQ(e->clearLine, -1);
    EXPECT_EQ(e->rngState, 0x9e3779b9u);
    EXPECT_EQ(e->mirror.length, 24000.0f);
    EXPECT_EQ(e->kilonovaShift, -1);
    EXPECT_EQ(e->kilonovaMix, 1.0f);
    EXPECT_EQ(e->kilonovaKey[0], -1.0f);
    EXPECT_EQ(e->pulsar.normL, 1.0f);
    EXPECT_EQ(e->pulsar.normR, 1.0f);
    EXPECT_EQ(e->onePoles[47].coefficient, 0.5f);
    EXPECT_EQ(e->svfSlots[47].gain, 1.0f);
    EXPECT_EQ(e->setup.decaySeconds, 4.0f);
    EXPECT_EQ(e->setup.scaledMacro2, 1.0f);
    EXPECT_EQ(e->tapKey.position, -1);
    for (const auto& line : e->lines)
        EXPECT_EQ(line.size(), 16);
}

struct LineSizes
{
    double baseRate;
    int longLine, shortLine, tapLine;
};

class NovaLineSizes : public testing::TestWithParam<LineSizes>
{
};

TEST_P(NovaLineSizes, ArePowersOfTwoForTheLargestRate)
{
    const LineSizes c = GetParam();
    auto e = std::make_unique<Engine>();
    e->prepare(c.baseRate);
    for (int k = 0; k < Engine::kLineCount; ++k)
    {
        const Line& line = e->lines[(size_t) k];
        const int expected = k < 16 ? c.longLine : (k < 32 ? c.shortLine : c.tapLine);
        ASSERT_EQ(line.size(), expected) << "line " << k;
        ASSERT_EQ(line.mask, expected - 1);
        ASSERT_EQ(line.guard, (float) (expected - 6));
        ASSERT_EQ(line.writeIndex, 0);
    }
    EXPECT_EQ(e->rateClass, Engine::rateClassFor(c.baseRate));
    EXPECT_EQ(e->kilonovaShift, -1);
}

INSTANTIATE_TEST_SUITE_P(BaseRates, NovaLineSizes,
                         testing::Values(LineSizes { 8000.0, 65536, 8192, 131072 },
                                         LineSizes { 44100.0, 262144, 32768, 524288 },
                                         LineSizes { 48000.0, 262144, 32768, 524288 }));

TEST(NovaEngine, RateClassOfBaseRates)
{
    const std::pair<double, int> table[] = { { 8000.0, 0 },  { 22050.0, 1 }, { 44100.0, 2 },
                                             { 48000.0, 2 }, { 96000.0, 3 }, { 192000.0, 3 } };
    for (const auto& [rate, cls] : table)
        EXPECT_EQ(Engine::rateClassFor(rate), cls) << rate;
}

TEST(NovaEngine, CloudFramesFollowTheRunningRate)
{
    auto e = std::make_unique<Engine>();
    e->prepare(24000.0);  // largest rate 96 kHz: rate class 1
    ASSERT_EQ(e->rateClass, 1);
    setUp(*e, KilonovaAfterglow, 0, 0.5f, 0.5f, 0.5f, 2.0f, 48000.0f);
    EXPECT_EQ(e->clouds[0].fftSize, 4096);
    EXPECT_EQ(e->clouds[1].fftSize, 16384);
    EXPECT_EQ(e->clouds[2].fftSize, 32768);
    setUp(*e, KilonovaAfterglow, 0, 0.5f, 0.5f, 0.5f, 2.0f, 96000.0f);
    EXPECT_EQ(e->clouds[0].fftSize, 8192);
    EXPECT_EQ(e->clouds[2].fftSize, 65536);
    EXPECT_NEAR(e->clouds[2].hopSeconds, 16384.0 / 96000.0, 1e-7);

    // The afterglow blends from band 1 alone (below 0.5 s) to the long bands alone (from 1.5 s).
    setUp(*e, KilonovaAfterglow, 0, 0.5f, 0.5f, 0.5f, 0.4f, 96000.0f);
    EXPECT_EQ(e->kilonovaMix, 0.0f);
    EXPECT_EQ(e->clouds[0].pendingParams.onset, 0.0f);
    setUp(*e, KilonovaAfterglow, 0, 0.5f, 0.5f, 0.5f, 1.5f, 96000.0f);
    EXPECT_EQ(e->kilonovaMix, 1.0f);
    EXPECT_EQ(e->clouds[0].pendingParams.onset, 1.0f);
    EXPECT_EQ(e->clouds[1].pendingParams.outGain[0], 0.0f);
    EXPECT_EQ(e->clouds[2].pendingParams.outGain[31], 0.0f);
}

struct TapCase
{
    int position;
    float macro3;
    int secondOrderLimit;
};

class MonotileTaps : public testing::TestWithParam<TapCase>
{
};

TEST_P(MonotileTaps, StayWithinTheirLimitsAndAreNormalised)
{
    const TapCase c = GetParam();
    Rig rig(12000.0);
    Engine& e = *rig.engine;
    setUp(e, HatMonotileRoom, c.position, 0.5f, 0.5f, c.macro3);
    const int maxDelay = (int) (2.3f * 48000.0f);
    for (int ear = 0; ear < 2; ++ear)
    {
        const int count = ear == 0 ? e.tapCountL : e.tapCountR;
        const int second = ear == 0 ? e.tapSecondOrderL : e.tapSecondOrderR;
        const int32_t* delay = ear == 0 ? e.tapDelayL : e.tapDelayR;
        const float* gain = ear == 0 ? e.tapGainL : e.tapGainR;
        EXPECT_GT(count, 0);
        EXPECT_LE(count, Engine::kMaxTaps);
        EXPECT_LE(second, c.secondOrderLimit);
        double energy = 0.0;
        for (int i = 0; i < count; ++i)
        {
            EXPECT_GE(delay[i], 1);
            EXPECT_LE(delay[i], maxDelay);
            energy += (double) gain[i] * gain[i];
        }
        EXPECT_NEAR(std::sqrt(energy), 0.55, 1e-5) << "ear " << ear;
    }
}

INSTANTIATE_TEST_SUITE_P(PositionsAndDensity, MonotileTaps,
                         testing::Values(TapCase { 0, 0.0f, 10 }, TapCase { 0, 1.0f, 20 }, TapCase { 1, 0.0f, 10 },
                                         TapCase { 1, 1.0f, 20 }, TapCase { 2, 0.0f, 26 },
                                         TapCase { 2, 1.0f, 26 }));

TEST(MonotileTaps, SecondOrderSearchEndsWhenThePlanOffersFewerCandidatesThanTheLimit)
{
    // The spectre hall offers fewer second-order paths than its density allows. The search is one pass over the wall
    // pairs, so it returns with what it found instead of waiting for the limit on the render thread.
    Rig rig(12000.0);
    Engine& e = *rig.engine;
    int shortfalls = 0;
    for (int pos = 0; pos < 3; ++pos)
        for (float m3 : { 0.0f, 0.5f, 1.0f })
        {
            setUp(e, HatMonotileRoom, pos, 0.5f, 0.5f, m3);
            const int limit = pos == 2 ? 26 : (int) (10.0f + 10.0f * m3);
            shortfalls += (e.tapSecondOrderL < limit) + (e.tapSecondOrderR < limit);
        }
    EXPECT_GT(shortfalls, 0) << "no configuration exercises the short plan";
}

TEST(MonotileTaps, KeyComparesEveryTermNotTheirSum)
{
    Rig rig(12000.0);
    Engine& e = *rig.engine;
    // Scale 1007 and reflectivity 90 give the same weighted sum as scale 1000 and reflectivity 100
    // (10 x 1007 + 7 x 90 = 10 x 1000 + 7 x 100), yet they are different rooms.
    auto configure = [&](float M1, float M2) {
        e.setup.scaledMacro1 = M1;
        e.setup.scaledMacro2 = M2;
        e.setupAlgo();
    };
    setUp(e, HatMonotileRoom, 0, 0.5f, 0.5f, 0.5f);
    configure(1.0005f, 1.005f);
    ASSERT_EQ(e.tapKey.scale, 1000);
    ASSERT_EQ(e.tapKey.reflect, 100);
    const float firstGain = e.tapGainL[e.tapCountL - 1];
    const int firstDelay = e.tapDelayL[0];
    configure(1.0075f, 0.905f);
    ASSERT_EQ(e.tapKey.scale, 1007);
    ASSERT_EQ(e.tapKey.reflect, 90);
    EXPECT_TRUE(e.tapGainL[e.tapCountL - 1] != firstGain || e.tapDelayL[0] != firstDelay)
        << "the taps were not recomputed";

    // Unchanged settings keep the cached taps.
    e.tapGainL[0] = 123.0f;
    configure(1.0075f, 0.905f);
    EXPECT_EQ(e.tapGainL[0], 123.0f);
}

TEST(PulsarTimingArray, WeightsAreTheCholeskyFactorOfTheHellingsDownsCurve)
{
    Rig rig(12000.0);
    const Engine& e = *rig.engine;
    auto unit = [](int i) {
        const double l = kPulsars[i].longitudeDeg * M_PI / 180.0, b = kPulsars[i].latitudeDeg * M_PI / 180.0;
        return std::array<double, 3> { std::cos(b) * std::cos(l), std::cos(b) * std::sin(l), std::sin(b) };
    };
    EXPECT_FLOAT_EQ(e.pulsar.weights[0], 1.0f);
    const auto n0 = unit(0);
    for (int i = 1; i < 12; ++i)
    {
        const auto ni = unit(i);
        const double c = n0[0] * ni[0] + n0[1] * ni[1] + n0[2] * ni[2];
        const double x = std::max((1.0 - std::min(1.0, c)) / 2.0, 1e-9);
        EXPECT_NEAR(e.pulsar.weights[i * 12], 1.5 * x * std::log(x) - 0.25 * x + 0.5, 1e-6) << i;
        for (int j = i + 1; j < 12; ++j)
            EXPECT_EQ(e.pulsar.weights[i * 12 + j], 0.0f);
    }
    double p2 = 0.0, q2 = 0.0;
    for (int i = 0; i < 12; ++i)
    {
        p2 += e.pulsar.panP[i] * e.pulsar.panP[i];
        q2 += e.pulsar.panQ[i] * e.pulsar.panQ[i];
    }
    EXPECT_NEAR(e.pulsar.normL, std::sqrt(6.0 / p2), 1e-5);
    EXPECT_NEAR(e.pulsar.normR, std::sqrt(6.0 / q2), 1e-5);
}

TEST(PulsarTimingArray, DriftPhaseIsContinuousWhenTheDriftRateMoves)
{
    Rig rig(12000.0);
    Engine& e = *rig.engine;
    auto rq = request(PulsarTimingArray, 1, 3.0f, 512);
    rq.macro2 = 0.0f;
    rq.firstBlock = true;
    const Stereo silence(512);
    for (int b = 0; b < 190; ++b)  // about 2 s
    {
        rig.block(rq, silence.l.data(), silence.r.data(), nullptr, nullptr);
        rq.firstBlock = false;
    }
    // While the rate is constant the accumulated phase is the rate times the clock.
    EXPECT_NEAR(e.pulsar.phase, 0.08 * e.pulsar.clock, 1e-12 * std::max(1.0, e.pulsar.clock));
    ASSERT_GT(e.pulsar.clock, 1.9);

    // Move the drift rate to the top and watch the targets across the next updates: they bend, never jump (with the
    // phase taken as rate x clock they would leap to an unrelated point of the wave).
    rq.macro2 = 1.0f;
    float previous[12];
    std::copy(std::begin(e.pulsar.target), std::end(e.pulsar.target), previous);
    float largestStep = 0.0f;
    for (int b = 0; b < 4; ++b)
    {
        e.runControlPlane(rq);
        for (int i = 0; i < 512; ++i)
        {
            float o[4];
            e.processSample(0.0f, 0.0f, o[0], o[1], o[2], o[3]);
            if (e.pulsar.countdown == 32)
            {
                for (int k = 0; k < 12; ++k)
                    largestStep = std::max(largestStep, std::fabs(e.pulsar.target[k] - previous[k]));
                std::copy(std::begin(e.pulsar.target), std::end(e.pulsar.target), previous);
            }
        }
    }
    EXPECT_LT(largestStep, 0.05f);
    EXPECT_GT(e.pulsar.phase, 0.08 * 1.9);
    EXPECT_LT(e.pulsar.phase, 0.58 * e.pulsar.clock - 0.4);
}

TEST(PulsarTimingArray, DecayAtOneKilohertzMatchesTheKnob)
{
    for (int pos = 0; pos < 3; ++pos)
    {
        Rig rig(12000.0);
        auto rq = request(PulsarTimingArray, pos, 2.0f, 512);
        const double t60 = Engine::novaDecaySeconds(PulsarTimingArray, pos, 2.0f);
        const Stereo out = rig.render(rq, impulse((size_t) ((0.9 * t60 + 0.3) * kRate)));

        // Band-pass around 1 kHz (two cascaded RBJ band-passes, Q 3), then the decay of the band's energy.
        std::vector<float> band(out.size());
        const double w0 = 2.0 * M_PI * 1000.0 / kRate, alpha = std::sin(w0) / (2.0 * 3.0);
        const double b0 = alpha, b2 = -alpha, a0 = 1.0 + alpha, a1 = -2.0 * std::cos(w0), a2 = 1.0 - alpha;
        for (size_t i = 0; i < out.size(); ++i)
            band[i] = 0.5f * (out.l[i] + out.r[i]);
        for (int stage = 0; stage < 2; ++stage)
        {
            double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
            for (auto& v : band)
            {
                const double x = v;
                const double y = (b0 * x + b2 * x2 - a1 * y1 - a2 * y2) / a0;
                x2 = x1;
                x1 = x;
                y2 = y1;
                y1 = y;
                v = (float) y;
            }
        }
        const double measured = decayTimeSeconds(band, -5.0, -25.0, kRate);
        EXPECT_NEAR(measured, t60, 0.15 * t60) << "position " << pos;
    }
}

TEST(NovaSetUp, DocumentedValues)
{
    Rig rig(12000.0);
    Engine& e = *rig.engine;

    // 14: the sections lengthen by 1.0625 at macro 1 = 0 and by 1.4375 at 100 % (position I).
    setUp(e, AcousticBlackHole, 0, 0.0f, 0.5f, 0.5f);
    EXPECT_NEAR(e.lengths[1] / e.lengths[0], 1.0625, 1e-4);
    setUp(e, AcousticBlackHole, 0, 1.0f, 0.5f, 0.5f);
    EXPECT_NEAR(e.lengths[1] / e.lengths[0], 1.4375, 1e-4);
    EXPECT_NEAR(e.lengths[0], 34.0 * 48.0, 1e-2);

    // 16: the mirror never exceeds 1.15 s nor falls below 30 ms.
    setUp(e, TimeReflectionHall, 1, 1.0f, 0.5f, 0.5f, 2.0f, 48000.0f, 20.0);
    EXPECT_FLOAT_EQ(e.mirror.length, 1.15f * 48000.0f);
    setUp(e, TimeReflectionHall, 2, 0.0f, 0.5f, 0.5f, 2.0f, 48000.0f, 400.0);
    EXPECT_FLOAT_EQ(e.mirror.length, 0.03f * 48000.0f);
    setUp(e, TimeReflectionHall, 0, 0.5f, 0.5f, 0.5f, 2.0f, 48000.0f, 120.0);
    EXPECT_FLOAT_EQ(e.mirror.length, 0.5f * 48000.0f);  // one beat

    // 17: the first cavity's 0.6 ms floor in position I, sqrt(3) x 1.45 x 0.25 ms in position II.
    setUp(e, MofCrystalSponge, 0, 0.0f, 0.5f, 0.5f);
    EXPECT_NEAR(e.lengths[0], 0.6 * 48.0, 1e-3);
    setUp(e, MofCrystalSponge, 1, 0.0f, 0.5f, 0.5f);
    EXPECT_NEAR(e.lengths[0], std::sqrt(3.0) * 1.45 * 0.25 * 48.0, 1e-3);

    // 18: base line lengths (29 + 6.1 x period) ms at array scale 1 (position II, macro 3 at 50 %).
    setUp(e, PulsarTimingArray, 1, 0.5f, 0.5f, 0.5f);
    EXPECT_NEAR(e.lengths[0], 64.1177 * 48.0, 1e-2);
    EXPECT_NEAR(e.lengths[8], 126.9172 * 48.0, 2e-2);

    // 20: headroom from the largest hall gain; 16 bands from 100 Hz to 8 kHz.
    setUp(e, TregToleranceHall, 0, 0.5f, 0.5f, 0.5f);
    float largest = 0.0f;
    for (int k = 0; k < 8; ++k)
        largest = std::max(largest, e.gains[k]);
    EXPECT_NEAR(e.params[0], 0.85f * (1.0f / std::max(0.5f, largest) - 1.0f), 1e-6);
    EXPECT_FLOAT_EQ(e.svfSlots[16].gain, 1.0f / 3.0f);

    // 22: the tuned basin spans A1 (55 Hz) to A4 (440 Hz) over macro 1.
    setUp(e, DicksonFjordSeiche, 2, 0.0f, 0.5f, 0.5f);
    EXPECT_NEAR(e.lengths[8], 48000.0 / 110.0, 1e-2);
    setUp(e, DicksonFjordSeiche, 2, 1.0f, 0.5f, 0.5f);
    EXPECT_NEAR(e.lengths[8], 48000.0 / 880.0, 1e-2);

    // 21: the right well is 1.031 x the left outside position II.
    setUp(e, JosephsonQuantumWells, 0, 0.5f, 0.5f, 0.5f);
    EXPECT_NEAR(e.lengths[5] / e.lengths[1], 1.031, 1e-5);
}

TEST(NovaSetUp, QuantumStepsFallOnTheBeatWhileTheInputRests)
{
    // Position I, macro 1 at 50 % (2/3 beat), 120 bpm, T60 3 s, macro 2 at 50 %: 4.44 dB every 0.333 s.
    Rig rig(12000.0);
    Engine& e = *rig.engine;
    auto rq = request(JosephsonQuantumWells, 0, 3.0f, 480);
    rq.firstBlock = true;
    e.runControlPlane(rq);
    e.setup.decaySeconds = 3.0f;
    const int stepSamples = (int) std::ceil(0.5 * 0.666667 * 48000.0);
    for (int i = 0; i < 3 * stepSamples + 10; ++i)
    {
        float o[4];
        e.processSample(0.0f, 0.0f, o[0], o[1], o[2], o[3]);
    }
    EXPECT_NEAR(e.quantum.stepDb, -3.0 * 60.0 * 0.3333335 / 3.0 * 2.0 / 3.0, 1e-3);

    // Any input resets the staircase to 0 dB at once.
    float o[4];
    for (int i = 0; i < 10; ++i)
        e.processSample(0.5f, 0.5f, o[0], o[1], o[2], o[3]);
    EXPECT_EQ(e.quantum.stepDb, 0.0f);
}
