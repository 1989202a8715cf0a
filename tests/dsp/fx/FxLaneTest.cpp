// The lane paths of the FX voices must give the same bits as their scalar forms: the LFO waves (evaluateFour and
// evaluateEight against evaluate), the panner (processFour and processEight against processSample), the unguarded delay taps (against
// VeloraDelayLine::read), exp2 and the Vortex voices (eight lanes against four), including out-of-range, wrapping
// and non-finite inputs and partly filled lane groups.

#include "dsp/fx/FxSimdMath.h"
#include "dsp/fx/FxSimdMath8.h"
#include "dsp/fx/FxTapRead.h"
#include "dsp/fx/VeloraAnalog3DPanner.h"
#include "dsp/fx/VeloraSmoothLFOMath.h"
#include "dsp/fx/VeloraStereo3DFXEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace
{
uint32_t bitsOf(float v)
{
    uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

struct Lcg
{
    uint32_t s;
    float next(float lo, float hi)
    {
        s = 1664525u * s + 1013904223u;
        return lo + (hi - lo) * static_cast<float>(s >> 8) * (1.0f / 16777216.0f);
    }
};

// FxTap::readEight where the CPU has AVX2 (false otherwise).
#if VELORA_FX_EIGHT
VELORA_FX_AVX2 void readEightOn(const VeloraDelayLine& line, const float* delays, float* out)
{
    _mm256_storeu_ps(out, FxTap::readEight(line, _mm256_loadu_ps(delays)));
}

VELORA_FX_AVX2 void readEightLinesOn(const VeloraDelayLine* const* lines, const float* delays, float* out)
{
    _mm256_storeu_ps(out, FxTap::readEightLines(lines, _mm256_loadu_ps(delays)));
}

bool readEight(const VeloraDelayLine& line, const float* delays, float* out)
{
    if (!FxSimd8::available())
        return false;
    readEightOn(line, delays, out);
    return true;
}

bool readEightLines(const VeloraDelayLine* const* lines, const float* delays, float* out)
{
    if (!FxSimd8::available())
        return false;
    readEightLinesOn(lines, delays, out);
    return true;
}
#else
bool readEight(const VeloraDelayLine&, const float*, float*) { return false; }
bool readEightLines(const VeloraDelayLine* const*, const float*, float*) { return false; }
#endif
} // namespace

// Four and eight lanes (eight run in one AVX2 register where the CPU has it).
TEST(FxLanes, EvaluateLanesMatchEvaluateForEveryWave)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> phases = { 0.0f, -1e-9f, 0.25f, 0.5f, 0.9999999f, 1.0f, -0.618f, 2.3f, -3.75f, 1.0e7f,
                                  -1.0e9f, nan, inf, -inf, 0.1f, 0.2f };
    Lcg rng { 7u };
    for (int i = 0; i < 4000; ++i)
        phases.push_back(rng.next(-2.0f, 2.0f));
    const float cycles[] = { 0.0f, 0.618034f, 617.9f, nan };
    for (int width : { 4, 8 })
        for (int wave = -1; wave <= VeloraSmoothLFOMath::kNumWaves; ++wave)
            for (float c : cycles)
                for (size_t i = 0; i + 8 <= phases.size(); i += 8)
                {
                    const float cycle[8] = { c, c + 0.618034f, c, 1.2f, c, 3.0f, c + 1.236068f, c };
                    float out[8];
                    if (width == 4)
                    {
                        VeloraSmoothLFOMath::evaluateFour(wave, &phases[i], cycle, out);
                        VeloraSmoothLFOMath::evaluateFour(wave, &phases[i + 4], cycle + 4, out + 4);
                    }
                    else
                    {
                        VeloraSmoothLFOMath::evaluateEight(wave, &phases[i], cycle, out);
                    }
                    for (int k = 0; k < 8; ++k)
                        ASSERT_EQ(bitsOf(out[k]), bitsOf(VeloraSmoothLFOMath::evaluate(wave, phases[i + k], cycle[k])))
                            << width << " lanes, wave " << wave << " phase " << phases[i + k] << " cycle " << cycle[k];
                }
}

// Four and eight lanes, and eight with the state held in lanes between samples (width 9 here); every group partly
// or wholly filled.
TEST(FxLanes, PannerLanesMatchProcessSample)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr int kHeld = 9;
    for (int width : { 4, 8, kHeld })
        for (double rate : { 44100.0, 192000.0 })
            for (int count = 1; count <= (width == kHeld ? 8 : width); ++count)
            {
                VeloraAnalog3DPanner lanes[8], scalar[8];
                VeloraAnalog3DPanner* voices[8];
                for (int k = 0; k < 8; ++k)
                {
                    lanes[k].prepare(rate);
                    scalar[k].prepare(rate);
                    voices[k] = &lanes[k];
                }
                VeloraAnalog3DPanner::Lanes held;
                if (width == kHeld && !VeloraAnalog3DPanner::holdLanes(voices, count, held))
                    continue; // no AVX2 here
                Lcg rng { static_cast<uint32_t>(count) };
                for (int n = 0; n < 3000; ++n)
                {
                    float inL[8], inR[8], x[8], y[8], d[8], outL[8] = {}, outR[8] = {};
                    for (int k = 0; k < 8; ++k)
                    {
                        inL[k] = rng.next(-1.5f, 1.5f);
                        inR[k] = rng.next(-1.5f, 1.5f);
                        // Slow circles with jumps now and then, and positions outside the accepted range.
                        x[k] = 1.3f * std::sin(0.003f * static_cast<float>(n + 400 * k)) + (n % 500 == 0 ? 0.9f : 0.0f);
                        y[k] = 1.2f * std::cos(0.002f * static_cast<float>(n + 300 * k));
                        d[k] = rng.next(-1.0f, 9.0f);
                    }
                    if (n % 701 == 3)
                    {
                        inL[0] = nan;
                        x[count - 1] = nan;
                        y[0] = nan;
                        d[count - 1] = nan;
                    }
                    if (n % 997 == 5)
                        inR[count - 1] = 1.0e30f;
                    if (width == 4)
                        VeloraAnalog3DPanner::processFour(voices, count, inL, inR, x, y, d, outL, outR);
                    else if (width == 8)
                        VeloraAnalog3DPanner::processEight(voices, count, inL, inR, x, y, d, outL, outR);
                    else
                        VeloraAnalog3DPanner::processHeld(voices, count, held, inL, inR, x, y, d, outL, outR);
                    // The held state reaches the voices every 600 samples (and runs on from there).
                    if (width == kHeld && n % 600 == 599)
                        VeloraAnalog3DPanner::releaseLanes(voices, count, held);
                    const bool stateInVoices = width != kHeld || n % 600 == 599;
                    for (int k = 0; k < count; ++k)
                    {
                        float sL, sR;
                        scalar[k].processSample(inL[k], inR[k], x[k], y[k], d[k], sL, sR);
                        ASSERT_EQ(bitsOf(outL[k]), bitsOf(sL)) << width << " lanes, rate " << rate << " count " << count
                                                               << " n " << n;
                        ASSERT_EQ(bitsOf(outR[k]), bitsOf(sR)) << width << " lanes, rate " << rate << " count " << count
                                                               << " n " << n;
                        if (stateInVoices)
                        {
                            ASSERT_EQ(bitsOf(lanes[k].smoothX), bitsOf(scalar[k].smoothX));
                            ASSERT_EQ(bitsOf(lanes[k].pinnaR.ic2), bitsOf(scalar[k].pinnaR.ic2));
                            ASSERT_EQ(bitsOf(lanes[k].shadowL.state), bitsOf(scalar[k].shadowL.state));
                        }
                    }
                    // Lanes beyond `count` are left alone.
                    for (int k = count; k < 8; ++k)
                        ASSERT_EQ(lanes[k].smoothY, 0.3f);
                }
            }
}

// Every ring position (the taps wrapping at either end), whole and fractional delays from 2 samples to the longest,
// and the clamps: a NaN delay reads 2 samples back, an over-long one the longest delay, as read() does.
TEST(FxLanes, UnguardedTapsMatchDelayLineRead)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int size : { 16, 37 })
    {
        VeloraDelayLine a, b, c;
        a.setSize(size);
        b.setSize(size);
        c.setSize(size + 5);
        for (int n = 0; n < 7; ++n)
            c.write(static_cast<float>(n));
        const float longest = static_cast<float>(size - 4);
        const float delays[] = { 2.0f, 2.5f, 3.0f, 3.999f, 7.25f, longest - 0.5f, longest, 0.3f * longest + 1.7f };
        constexpr int kDelays = sizeof(delays) / sizeof(delays[0]);
        Lcg rng { static_cast<uint32_t>(size) };
        for (int n = 0; n < 3 * size; ++n)
        {
            a.write(rng.next(-1.0f, 1.0f));
            b.write(rng.next(-1.0f, 1.0f));
            c.write(rng.next(-1.0f, 1.0f));
            for (int i = 0; i < kDelays; ++i)
            {
                ASSERT_EQ(bitsOf(FxTap::read(a, delays[i])), bitsOf(a.read(delays[i]))) << "size " << size << " n " << n;
                const VeloraDelayLine* lines[4] = { &a, &b, &b, &a };
                const float at[4] = { delays[i], delays[(i + 1) % kDelays], delays[(i + 5) % kDelays],
                                      delays[(i + 3) % kDelays] };
                float got[4];
                FxTap::readFour(lines, at, got);
                for (int k = 0; k < 4; ++k)
                    ASSERT_EQ(bitsOf(got[k]), bitsOf(lines[k]->read(at[k]))) << "size " << size << " n " << n << " lane " << k;
            }
            // Eight taps on one line: every delay of the table in turn on every lane.
            for (int i = 0; i < kDelays; ++i)
            {
                float at[8], got[8];
                for (int k = 0; k < 8; ++k)
                    at[k] = delays[(i + k) % kDelays];
                if (readEight(a, at, got))
                    for (int k = 0; k < 8; ++k)
                        ASSERT_EQ(bitsOf(got[k]), bitsOf(a.read(at[k]))) << "size " << size << " n " << n << " lane " << k;
                // The same on lines that differ per lane (and are written at other positions).
                const VeloraDelayLine* lines[8] = { &a, &b, &b, &a, &c, &a, &c, &b };
                if (readEightLines(lines, at, got))
                    for (int k = 0; k < 8; ++k)
                        ASSERT_EQ(bitsOf(got[k]), bitsOf(lines[k]->read(at[k]))) << "size " << size << " n " << n << " lane " << k;
            }
            ASSERT_EQ(bitsOf(FxTap::read(a, nan)), bitsOf(a.read(2.0f)));
            ASSERT_EQ(bitsOf(FxTap::read(b, 1.0e30f)), bitsOf(b.read(1.0e30f)));
            const VeloraDelayLine* lines[4] = { &a, &b, &a, &b };
            const float at[4] = { nan, 1.0e30f, -5.0f, longest + 3.0f };
            float got[4];
            FxTap::readFour(lines, at, got);
            ASSERT_EQ(bitsOf(got[0]), bitsOf(a.read(2.0f)));
            ASSERT_EQ(bitsOf(got[1]), bitsOf(b.read(longest)));
            ASSERT_EQ(bitsOf(got[2]), bitsOf(a.read(2.0f)));
            ASSERT_EQ(bitsOf(got[3]), bitsOf(b.read(longest)));
            const float wild[8] = { nan, 1.0e30f, -5.0f, longest + 3.0f, -nan, 0.0f, -1.0e30f, 1.999f };
            float got8[8];
            if (readEight(b, wild, got8))
                for (int k = 0; k < 8; ++k)
                    ASSERT_EQ(bitsOf(got8[k]), bitsOf(b.read(k == 1 || k == 3 ? longest : 2.0f))) << "lane " << k;
        }
    }
}

// The polynomial exp2 stays within 2.5e-7 of the true value, and its lanes give the scalar bits.
TEST(FxLanes, FastExp2IsCloseAndItsLanesMatch)
{
    for (int n = 0; n <= 40000; ++n)
    {
        const float x = -130.0f + 260.0f * static_cast<float>(n) / 40000.0f;
        const float v = FxSimd::fastExp2(x);
        if (std::fabs(x) <= 125.0f)
        {
            ASSERT_LE(std::fabs(static_cast<double>(v) / std::exp2(static_cast<double>(x)) - 1.0), 2.5e-7) << "x " << x;
        }
#if VELORA_FX_SIMD
        alignas(16) float lanes[4];
        _mm_store_ps(lanes, FxSimd::exp2_4(_mm_setr_ps(x, -x, 0.5f * x, x - 1.0f)));
        ASSERT_EQ(bitsOf(lanes[0]), bitsOf(v)) << "x " << x;
        ASSERT_EQ(bitsOf(lanes[1]), bitsOf(FxSimd::fastExp2(-x))) << "x " << x;
        ASSERT_EQ(bitsOf(lanes[2]), bitsOf(FxSimd::fastExp2(0.5f * x))) << "x " << x;
        ASSERT_EQ(bitsOf(lanes[3]), bitsOf(FxSimd::fastExp2(x - 1.0f))) << "x " << x;
#endif
    }
    EXPECT_EQ(FxSimd::fastExp2(0.0f), 1.0f);
    EXPECT_EQ(FxSimd::fastExp2(-3.0f), 0.125f);
    EXPECT_EQ(FxSimd::fastExp2(std::numeric_limits<float>::quiet_NaN()), FxSimd::fastExp2(-126.0f));
}

// The Vortex voices on eight lanes against the four-lane path: slow and fast LFOs on lane waves and on the waves
// evaluated one by one, the free-running wave, hot and non-finite input and knobs that move, over long enough for the
// ping-pong feedback to come round several times, with a stretch of Binaural Orbit (which plays the first voice)
// in between and a clear near the end.
TEST(FxLanes, VortexEightLaneVoicesMatchTheFourLanePath)
{
    struct Case
    {
        double rate;
        bool sync;
        int division, wave;
    };
    const Case cases[] = { { 44100.0, false, 0, 0 },  { 48000.0, true, 0, 17 }, { 48000.0, true, 3, 0 },
                           { 96000.0, true, 1, 4 },   { 48000.0, true, 0, 2 },  { 44100.0, true, 2, 15 },
                           { 192000.0, true, 0, 19 }, { 48000.0, true, 0, 8 },  { 48000.0, true, 0, 13 },
                           { 48000.0, true, 1, 1 },   { 96000.0, true, 2, 18 } };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const Case& c : cases)
    {
        auto wide = std::make_unique<VeloraStereo3DFXEngine>();
        auto four = std::make_unique<VeloraStereo3DFXEngine>();
        wide->prepare(c.rate);
        four->prepare(c.rate);
        four->eightLaneVoices = false;
        Lcg rng { static_cast<uint32_t>(c.wave + 11) };
        const int samples = static_cast<int>(0.4 * c.rate);
        for (int n = 0; n < samples; ++n)
        {
            const float t = static_cast<float>(n) / static_cast<float>(samples);
            float inL = rng.next(-1.0f, 1.0f) * (n % 9000 < 4000 ? 1.0f : 0.0f);
            float inR = rng.next(-1.0f, 1.0f);
            if (n % 3001 == 17)
                inL = nan;
            if (n % 4999 == 7)
                inR = 1.0e30f;
            const float feedback = 0.6f + 0.4f * t, tune = 0.5f + 0.45f * std::sin(9.0f * t), mod = 1.0f - 0.5f * t,
                        tone = t;
            const int type = t > 0.45f && t < 0.6f ? BinauralOrbit : VortexPingPong;
            float out[2][2];
            VeloraStereo3DFXEngine* engines[2] = { wide.get(), four.get() };
            for (int k = 0; k < 2; ++k)
            {
                VeloraStereo3DFXEngine& e = *engines[k];
                if (n == samples - samples / 8)
                    e.clearSmallState();
                e.advanceLfoClock(c.sync, c.division, c.wave, 140.0);
                e.monoKey = 0.5f * (inL + inR);
                e.processSample(inL, inR, type, e.lfoSync, c.wave, 1.0f, feedback, tune, mod, tone, out[k][0], out[k][1]);
            }
            ASSERT_EQ(bitsOf(out[0][0]), bitsOf(out[1][0])) << "rate " << c.rate << " wave " << c.wave << " n " << n;
            ASSERT_EQ(bitsOf(out[0][1]), bitsOf(out[1][1])) << "rate " << c.rate << " wave " << c.wave << " n " << n;
        }
        wide->releaseVortexLanes();
        for (int v = 0; v < VeloraStereo3DFXEngine::kNumPanners; ++v)
            ASSERT_EQ(bitsOf(wide->panners[v].pinnaL.ic1), bitsOf(four->panners[v].pinnaL.ic1)) << "voice " << v;
        ASSERT_EQ(bitsOf(wide->pingTapL), bitsOf(four->pingTapL));
    }
}
