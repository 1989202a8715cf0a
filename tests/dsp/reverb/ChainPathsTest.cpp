// The output chain's combined paths (four filters or four saturations in one step, both preamp channels together,
// an off slot's LFO clock run as one batch after the block, a spatialiser resting at the centre over a run) against the one-at-a-time paths they replace: every
// value must be the same, bit for bit, including hostile inputs.

#include "dsp/fx/FxLfoClockAhead.h"
#include "dsp/fx/VeloraStereo3DFXEngine.h"
#include "dsp/blocks/FastMath.h"
#include "dsp/blocks/Filters.h"
#include "dsp/reverb/Spatialiser3D.h"
#include "dsp/reverb/VeloraReverbDSP.h"
#include "dsp/reverb/VeloraStereoPreampChannel.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Same bits (NaN included), so a sign of zero or a NaN payload counts too.
bool sameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof(float)) == 0;
}

// A test signal with loud passages and hostile samples sprinkled in.
float testSample(int i, int channel)
{
    if (i % 97 == 13)
    {
        const float hostile[6] = { kNaN, kInf, -kInf, 1.0e30f, -1.0e30f, 1.0e-40f };
        return hostile[(i / 97 + channel) % 6];
    }
    const float t = static_cast<float>(i);
    return (0.3f + 3.0f * static_cast<float>((i / 700) % 3)) * std::sin(0.0371f * t * (1.0f + 0.3f * channel))
           + 0.2f * std::sin(0.41f * t);
}
} // namespace

TEST(ChainPaths, FourLaneTanhEqualsTheScalarTanh)
{
    std::vector<float> xs { 0.0f, -0.0f, 3.9e-4f, 4.0e-4f, -4.0e-4f, 1.0e-40f, 7.9053111f, -7.9053111f, 7.91f, -8.5f,
                            1.0e30f, -1.0e30f, kInf, -kInf, kNaN };
    for (int i = -4000; i <= 4000; ++i)
        xs.push_back(static_cast<float>(i) * 0.00271f);
    while (xs.size() % 4 != 0)
        xs.push_back(0.5f);
    for (size_t i = 0; i < xs.size(); i += 4)
    {
        float out[4];
        veloraTanh4(&xs[i], out);
        for (size_t k = 0; k < 4; ++k)
            EXPECT_TRUE(sameBits(out[k], veloraTanh(xs[i + k])) || (std::isnan(out[k]) && std::isnan(xs[i + k])))
                << "x = " << xs[i + k];
    }
}

TEST(ChainPaths, FourLaneSinCosEqualsTheScalarSinCos)
{
    std::vector<float> xs { 0.0f, -0.0f, 1.0e-40f, 0.78539816f, -0.78539816f, 3.14159274f, 6.28318548f, -6.28318548f,
                            8191.9f, -8192.0f, 8192.5f, 1.0e30f, kInf, -kInf, kNaN };
    for (int i = -6000; i <= 6000; ++i)
        xs.push_back(static_cast<float>(i) * 0.00419f + 0.0001f * static_cast<float>(i % 7));
    while (xs.size() % 4 != 0)
        xs.push_back(0.5f);
    const bool laneSets[3][4] = { { false, true, false, false }, { true, true, true, true }, { false, true, true, false } };
    for (const auto& lanes : laneSets)
        for (size_t i = 0; i < xs.size(); ++i)
        {
            // Every value in every lane position, next to neighbours that may force the scalar path.
            float in[4];
            for (size_t k = 0; k < 4; ++k)
                in[k] = xs[(i + k * 977) % xs.size()];
            float out[4];
            veloraSinCos4(in, lanes, out);
            for (size_t k = 0; k < 4; ++k)
            {
                const float expect = lanes[k] ? veloraCos(in[k]) : veloraSin(in[k]);
                ASSERT_TRUE(sameBits(out[k], expect) || (std::isnan(out[k]) && std::isnan(expect)))
                    << "x = " << in[k] << " cos " << lanes[k];
            }
        }
}

#if VELORA_HAS_SSE2
TEST(ChainPaths, LaneSanitizeEqualsScalarSanitize)
{
    // The limits, their neighbours, both zeros, denormals, huge and non-finite values, then a sweep.
    std::vector<float> values = { 0.0f, -0.0f, 1.0e-40f, -1.0e-40f, kSanitizeLimit, -kSanitizeLimit,
                                  std::nextafter(kSanitizeLimit, 100.0f), std::nextafter(-kSanitizeLimit, -100.0f),
                                  std::nextafter(kSanitizeLimit, 0.0f), FLT_MAX, -FLT_MAX, 1.0e30f, -1.0e30f,
                                  kInf, -kInf, kNaN, -kNaN };
    for (int i = 0; i < 4000; ++i)
        values.push_back(testSample(i, i & 1));
    while (values.size() % 4 != 0)
        values.push_back(0.5f);
    for (std::size_t i = 0; i < values.size(); i += 4)
    {
        float out[4], finite[4];
        const __m128 x = _mm_loadu_ps(&values[i]);
        _mm_storeu_ps(out, sanitizeLanes(x));
        _mm_storeu_ps(finite, _mm_and_ps(x, finiteLanes(x)));
        for (int k = 0; k < 4; ++k)
        {
            const float v = values[i + static_cast<std::size_t>(k)];
            ASSERT_TRUE(sameBits(out[k], sanitize(v))) << "value " << v;
            ASSERT_TRUE(sameBits(finite[k], std::fabs(v) <= FLT_MAX ? v : 0.0f)) << "value " << v;
        }
    }
}
#endif

TEST(ChainPaths, FourFilterStepEqualsFourSingleSteps)
{
    struct Setting
    {
        float hz, q, rate;
    };
    // Different coefficients in every lane, the floor and the rate limit included.
    const Setting settings[4] = { { 145.0f, 1.15f, 48000.0f }, { 8200.0f, 1.1f, 48000.0f }, { 10.0f, 0.3f, 96000.0f },
                                  { 90000.0f, 2.4f, 192000.0f } };
    StateVariableMorphFilter four[4], single[4];
    for (int k = 0; k < 4; ++k)
    {
        four[k].updateCoefficients(settings[k].hz, settings[k].q, settings[k].rate);
        single[k].updateCoefficients(settings[k].hz, settings[k].q, settings[k].rate);
    }
    StateVariableMorphFilter* const lanes[4] = { &four[0], &four[1], &four[2], &four[3] };
    for (int i = 0; i < 6000; ++i)
    {
        float x[4];
        for (int k = 0; k < 4; ++k)
            x[k] = testSample(i + 31 * k, k & 1);
        float low[4], band[4], high[4];
        StateVariableMorphFilter::stepFour(lanes, x, low, band, high);
        for (int k = 0; k < 4; ++k)
        {
            float l, b, h;
            single[k].step(x[k], l, b, h);
            ASSERT_TRUE(sameBits(low[k], l) && sameBits(band[k], b) && sameBits(high[k], h))
                << "sample " << i << " lane " << k;
            ASSERT_TRUE(sameBits(four[k].ic1, single[k].ic1) && sameBits(four[k].ic2, single[k].ic2));
        }
    }
}

TEST(ChainPaths, StereoPreampEqualsTwoChannels)
{
    const double rates[2] = { 48000.0, 192000.0 };
    const float drives[4] = { 0.0005f, 0.15f, 0.7f, 1.3f };
    for (int model = 1; model <= 6; ++model)
        for (double rate : rates)
            for (float drive : drives)
                for (bool dualMono : { false, true })
                {
                    VeloraStereoPreampChannel pairL, pairR, soloL, soloR;
                    pairR.channelIndex = soloR.channelIndex = 1;
                    for (VeloraStereoPreampChannel* c : { &pairL, &pairR, &soloL, &soloR })
                    {
                        c->sampleRate = rate;
                        c->setVoicing(dualMono);
                    }
                    for (int i = 0; i < 3000; ++i)
                    {
                        float l = testSample(i, 0), r = testSample(i, 1);
                        const float expectL = soloL.processSample(l, model, drive);
                        const float expectR = soloR.processSample(r, model, drive);
                        VeloraStereoPreampChannel::processStereo(pairL, pairR, l, r, model, drive);
                        ASSERT_TRUE(sameBits(l, expectL) && sameBits(r, expectR))
                            << "model " << model << " rate " << rate << " drive " << drive << " dual mono "
                            << dualMono << " sample " << i;
                    }
                }
}

TEST(ChainPaths, StereoPreampRunsEqualTwoChannels)
{
    // Runs of every awkward length (odd ones split the shaper's sample pairs, longer ones cross its inner runs),
    // in place and out of place, against each channel one sample at a time.
    const int runs[] = { 1, 2, 3, 5, 63, 64, 65, 127, 128, 129, 300, 517 };
    for (int model = 1; model <= 6; ++model)
        for (double rate : { 48000.0, 192000.0 })
            for (float drive : { 0.0005f, 0.7f, 1.3f })
                for (bool inPlace : { false, true })
                {
                    VeloraStereoPreampChannel pairL, pairR, soloL, soloR;
                    pairR.channelIndex = soloR.channelIndex = 1;
                    for (VeloraStereoPreampChannel* c : { &pairL, &pairR, &soloL, &soloR })
                    {
                        c->sampleRate = rate;
                        c->setVoicing(model == 3);
                    }
                    int i = 0;
                    for (int n : runs)
                    {
                        std::vector<float> inL(n), inR(n), outL(n), outR(n);
                        for (int j = 0; j < n; ++j)
                        {
                            inL[j] = testSample(i + j, 0);
                            inR[j] = testSample(i + j, 1);
                        }
                        float* const dstL = inPlace ? inL.data() : outL.data();
                        float* const dstR = inPlace ? inR.data() : outR.data();
                        std::vector<float> expectL(n), expectR(n);
                        for (int j = 0; j < n; ++j)
                        {
                            expectL[j] = soloL.processSample(inL[j], model, drive);
                            expectR[j] = soloR.processSample(inR[j], model, drive);
                        }
                        VeloraStereoPreampChannel::processStereoBlock(pairL, pairR, inL.data(), inR.data(), dstL, dstR,
                                                                      n, model, drive);
                        for (int j = 0; j < n; ++j)
                            ASSERT_TRUE(sameBits(dstL[j], expectL[j]) && sameBits(dstR[j], expectR[j]))
                                << "model " << model << " rate " << rate << " drive " << drive << " run " << n
                                << " sample " << j;
                        i += n;
                    }
                    ASSERT_TRUE(sameBits(pairL.postAir.ic1, soloL.postAir.ic1)
                                && sameBits(pairR.postBody.ic2, soloR.postBody.ic2)
                                && sameBits(pairL.envelope, soloL.envelope) && sameBits(pairR.dcState, soloR.dcState));
                }
}

// Clock settings: waves that run in lanes and waves that do not, odd rates, a tempo that is not a number, choices
// out of range.
namespace
{
struct Clock
{
    bool sync;
    int division, wave;
    double bpm, rate;
};
const Clock kClocks[] = { { true, 11, 0, 120.0, 48000.0 },   { true, 0, 19, 97.0, 48000.0 },
                          { true, 16, 7, 300.0, 192000.0 }, { false, 3, 4, 120.0, 44100.0 },
                          { true, 5, 25, kNaN, 96000.0 },   { true, -3, -1, 10.0, 48000.0 },
                          { true, 2, 17, 174.0, 48000.0 } };
} // namespace

TEST(ChainPaths, BatchedLfoClockEqualsOneStepPerSample)
{
    for (const Clock& c : kClocks)
    {
        VeloraStereo3DFXEngine batched, stepped;
        batched.prepare(c.rate);
        stepped.prepare(c.rate);
        for (int block = 0; block < 40; ++block)
        {
            const int n = 1 + (block * 389) % 700;
            if (block == 17)
            {
                // Someone else publishes new phases between blocks: both clocks continue from them.
                batched.lfoState.phase = stepped.lfoState.phase = 0.77f;
                batched.lfoState.beatPhase = stepped.lfoState.beatPhase = 0.125f;
            }
            advanceFxLfoClockSteps(batched, c.sync, c.division, c.wave, c.bpm, n);
            for (int i = 0; i < n; ++i)
                stepped.advanceLfoClock(c.sync, c.division, c.wave, c.bpm);
            const FxLfoState& a = batched.lfoState;
            const FxLfoState& b = stepped.lfoState;
            ASSERT_EQ(a.phaseAccum, b.phaseAccum) << "block " << block;
            ASSERT_EQ(a.beatPhaseAccum, b.beatPhaseAccum);
            ASSERT_TRUE(sameBits(a.phase, b.phase) && sameBits(a.beatPhase, b.beatPhase) && sameBits(a.cycle, b.cycle));
            ASSERT_TRUE(sameBits(a.x, b.x) && sameBits(a.y, b.y) && sameBits(a.z, b.z)) << "block " << block;
            ASSERT_EQ(batched.lfoRateHz, stepped.lfoRateHz);
            ASSERT_EQ(batched.lfoSync, stepped.lfoSync);
        }
    }
}

// A switched-off slot's clock at rest against the full clock it stands for: the phases, cycle and settings the same
// bits after every block; the taps, once caught up, the same bits after a rest shorter than the smoother's 100 ms
// (whatever the blocks and however often the settings change), within -100 dB after a longer one.
namespace
{
struct Rest
{
    const char* name;
    int blocks;
    bool settingsChangeEveryBlock;
    bool exact;
    int blockSize; // 0: 1 to 97 samples
};

void expectSamePhases(const VeloraStereo3DFXEngine& a, const VeloraStereo3DFXEngine& b, int block)
{
    ASSERT_EQ(a.lfoState.phaseAccum, b.lfoState.phaseAccum) << "block " << block;
    ASSERT_EQ(a.lfoState.beatPhaseAccum, b.lfoState.beatPhaseAccum) << "block " << block;
    ASSERT_TRUE(sameBits(a.lfoState.phase, b.lfoState.phase) && sameBits(a.lfoState.beatPhase, b.lfoState.beatPhase)
                && sameBits(a.lfoState.cycle, b.lfoState.cycle))
        << "block " << block;
    ASSERT_EQ(a.lfoRateHz, b.lfoRateHz);
    ASSERT_EQ(a.lfoSync, b.lfoSync);
}
} // namespace

TEST(ChainPaths, RestingLfoClockKeepsThePhasesAndCatchesUpItsTaps)
{
    // Blocks of 1 to 97 samples: 40 of them stay well inside 100 ms at every rate below, 400 go far past it; settings
    // changing every block fill the rest's stretches and make it catch up on its own; single blocks longer than the
    // smoother remembers keep only their last 100 ms.
    const Rest rests[] = { { "short rest", 40, false, true, 0 },
                           { "short rest, settings moving every block", 40, true, true, 0 },
                           { "long rest", 400, false, false, 0 },
                           { "long rest, settings moving every block", 400, true, false, 0 },
                           { "long blocks", 3, true, false, 65536 } };
    for (const Rest& r : rests)
        for (const Clock& c : kClocks)
        {
            VeloraStereo3DFXEngine resting, full;
            resting.prepare(c.rate);
            full.prepare(c.rate);
            // Both start from taps that moved, as a slot's do while it plays.
            advanceFxLfoClockSteps(resting, c.sync, c.division, c.wave, c.bpm, 3001);
            advanceFxLfoClockSteps(full, c.sync, c.division, c.wave, c.bpm, 3001);
            FxLfoRest rest;
            for (int block = 0; block < r.blocks; ++block)
            {
                const int n = r.blockSize > 0 ? r.blockSize : 1 + (block * 389) % 97;
                const double bpm = r.settingsChangeEveryBlock ? c.bpm + block % 7 : c.bpm;
                const int division = r.settingsChangeEveryBlock ? c.division + block % 3 : c.division;
                restFxLfoClock(resting, rest, c.sync, division, c.wave, bpm, n);
                advanceFxLfoClockSteps(full, c.sync, division, c.wave, bpm, n);
                expectSamePhases(resting, full, block);
            }
            catchUpFxLfoTaps(resting, rest);
            expectSamePhases(resting, full, r.blocks);
            const FxLfoState& a = resting.lfoState;
            const FxLfoState& b = full.lfoState;
            if (r.exact)
            {
                EXPECT_TRUE(sameBits(a.x, b.x) && sameBits(a.y, b.y) && sameBits(a.z, b.z))
                    << r.name << ", " << c.rate << " Hz: " << a.x << " " << b.x;
            }
            else
            {
                const float bound = 1.0e-5f; // -100 dB of a full swing
                EXPECT_NEAR(a.x, b.x, bound) << r.name << ", " << c.rate << " Hz";
                EXPECT_NEAR(a.y, b.y, bound) << r.name << ", " << c.rate << " Hz";
                EXPECT_NEAR(a.z, b.z, bound) << r.name << ", " << c.rate << " Hz";
            }
            // Caught up, the clock plays on as the full one does.
            resting.advanceLfoClock(c.sync, c.division, c.wave, c.bpm);
            full.advanceLfoClock(c.sync, c.division, c.wave, c.bpm);
            expectSamePhases(resting, full, r.blocks + 1);
        }
}

// A clock moved by someone else during a rest (the engine's clear, or a whole clock set from outside) keeps what it
// was given: the rest starts again from there.
TEST(ChainPaths, RestingLfoClockStartsAgainFromAClockMovedDuringTheRest)
{
    const Clock& c = kClocks[1];
    VeloraStereo3DFXEngine resting, full;
    resting.prepare(c.rate);
    full.prepare(c.rate);
    FxLfoRest rest;
    for (int block = 0; block < 30; ++block)
    {
        if (block == 11)
            resting.lfoState = full.lfoState = FxLfoState {};
        if (block == 20)
        {
            resting.lfoState.phase = full.lfoState.phase = 0.77f;
            resting.lfoState.x = full.lfoState.x = 0.5f;
            resting.lfoState.y = full.lfoState.y = -0.25f;
            resting.lfoState.z = full.lfoState.z = 0.125f;
        }
        restFxLfoClock(resting, rest, c.sync, c.division, c.wave, c.bpm, 64);
        advanceFxLfoClockSteps(full, c.sync, c.division, c.wave, c.bpm, 64);
        expectSamePhases(resting, full, block);
    }
    catchUpFxLfoTaps(resting, rest);
    EXPECT_TRUE(sameBits(resting.lfoState.x, full.lfoState.x) && sameBits(resting.lfoState.y, full.lfoState.y)
                && sameBits(resting.lfoState.z, full.lfoState.z));
}

// A spatialiser resting at the centre runs a whole run of samples at once: the same outputs and the same state as one
// sample at a time, at any run length, before it is sized, and not at all while it is away from the centre or still
// gliding back to it.
TEST(ChainPaths, CentreRunEqualsOneSampleAtATime)
{
    struct Case
    {
        const char* name;
        double rate;
        bool prepared;
        float startX; // where the spatialiser is asked to sit before the runs (0: the centre)
    };
    const Case cases[] = { { "resting at the centre", 48000.0, true, 0.0f },
                           { "returning from the left", 44100.0, true, -0.7f },
                           { "four times the rate, from above", 192000.0, true, 0.4f },
                           { "never sized", 48000.0, false, 0.0f } };
    for (const Case& c : cases)
    {
        VeloraReverb3DSpatializer run, single;
        if (c.prepared)
        {
            run.prepare(c.rate);
            single.prepare(c.rate);
        }
        int i = 0;
        for (int n = 0; n < 300; ++n, ++i)
        {
            float l = testSample(i, 0), r = testSample(i, 1);
            run.processSample(l, r, c.startX, 0.0f, c.startX);
            l = testSample(i, 0);
            r = testSample(i, 1);
            single.processSample(l, r, c.startX, 0.0f, c.startX);
        }
        int runsTaken = 0;
        for (int block = 0; block < 200; ++block)
        {
            const int n = 1 + (block * 389) % 700;
            std::vector<float> runL(n), runR(n), expectL(n), expectR(n);
            for (int j = 0; j < n; ++j)
            {
                runL[j] = expectL[j] = testSample(i + j, 0);
                runR[j] = expectR[j] = testSample(i + j, 1);
            }
            const bool taken = run.processCentreRun(runL.data(), runR.data(), n);
            for (int j = 0; j < n; ++j)
            {
                if (!taken)
                    run.processSample(runL[j], runR[j], 0.0f, 0.0f, 0.0f);
                single.processSample(expectL[j], expectR[j], 0.0f, 0.0f, 0.0f);
                ASSERT_TRUE(sameBits(runL[j], expectL[j]) && sameBits(runR[j], expectR[j]))
                    << c.name << ": block " << block << " sample " << j;
            }
            runsTaken += taken ? 1 : 0;
            i += n;
        }
        // Away from the centre the run declines until the glide has landed; then it takes over.
        EXPECT_GT(runsTaken, 50) << c.name;
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(run.smoothedPosition[k], single.smoothedPosition[k]) << c.name;
        EXPECT_EQ(run.filtersResting, single.filtersResting) << c.name;
        EXPECT_EQ(run.delayLeft.writeIndex, single.delayLeft.writeIndex) << c.name;
        EXPECT_EQ(run.delayRight.writeIndex, single.delayRight.writeIndex) << c.name;
    }
}

// Away from the centre the run is refused and nothing moves.
TEST(ChainPaths, CentreRunRefusedAwayFromTheCentre)
{
    VeloraReverb3DSpatializer s;
    s.prepare(48000.0);
    float l = 0.5f, r = -0.25f;
    s.processSample(l, r, 0.3f, -0.2f, 0.0f);
    const double x = s.smoothedPosition[0];
    const int w = s.delayLeft.writeIndex;
    float runL[5] = { 0.1f, 0.2f, 0.3f, 0.4f, 0.5f }, runR[5] = { 0.1f, 0.2f, 0.3f, 0.4f, 0.5f };
    EXPECT_FALSE(s.processCentreRun(runL, runR, 5));
    EXPECT_EQ(s.smoothedPosition[0], x);
    EXPECT_EQ(s.delayLeft.writeIndex, w);
    EXPECT_EQ(runL[4], 0.5f);
}

// A playing slot's clock worked out eight steps ahead hands out the same state as one step per sample, also when
// someone else moves the clock between two steps (a reset of the slot, newly published phases, a tap overwritten).
TEST(ChainPaths, ClockWorkedOutAheadEqualsOneStepPerSample)
{
    for (const Clock& c : kClocks)
    {
        VeloraStereo3DFXEngine ahead, stepped;
        ahead.prepare(c.rate);
        stepped.prepare(c.rate);
        int step = 0;
        for (int block = 0; block < 30; ++block)
        {
            FxLfoClockAhead clock; // one per block, as the loop keeps it
            const int n = 1 + (block * 389) % 700;
            for (int i = 0; i < n; ++i, ++step)
            {
                if (step % 1013 == 500)
                {
                    ahead.clearSmallState();
                    stepped.clearSmallState();
                }
                if (step % 777 == 300)
                    ahead.lfoState.phase = stepped.lfoState.phase = 0.77f;
                if (step % 555 == 111)
                    ahead.lfoState.x = stepped.lfoState.x = -0.0f;
                advanceFxLfoClockAhead(ahead, clock, c.sync, c.division, c.wave, c.bpm);
                stepped.advanceLfoClock(c.sync, c.division, c.wave, c.bpm);
                const FxLfoState& a = ahead.lfoState;
                const FxLfoState& b = stepped.lfoState;
                ASSERT_EQ(a.phaseAccum, b.phaseAccum) << "step " << step;
                ASSERT_EQ(a.beatPhaseAccum, b.beatPhaseAccum) << "step " << step;
                ASSERT_TRUE(sameBits(a.phase, b.phase) && sameBits(a.beatPhase, b.beatPhase)
                            && sameBits(a.cycle, b.cycle))
                    << "step " << step;
                ASSERT_TRUE(sameBits(a.x, b.x) && sameBits(a.y, b.y) && sameBits(a.z, b.z)) << "step " << step;
                ASSERT_EQ(a.active, b.active);
            }
            ASSERT_EQ(ahead.lfoRateHz, stepped.lfoRateHz);
            ASSERT_EQ(ahead.lfoSync, stepped.lfoSync);
        }
    }
}
