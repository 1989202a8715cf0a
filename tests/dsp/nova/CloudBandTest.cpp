// The spectral cloud band: its time-sliced transform, its clearing, and what algorithm 19 makes of DC and ultrasound.

#include "NovaTestRig.h"

#include <gtest/gtest.h>

#include <complex>
#include <random>

using namespace novatest;
using VeloraNova::CloudBand;
using VeloraNova::CloudParams;

namespace
{
constexpr double kRate = 48000.0;

// Runs exactly one stage's worth of butterflies.
void runStage(CloudBand& band, int stage)
{
    band.stage = stage;
    band.level = stage == VeloraNova::CloudForward ? band.order - 1 : 0;
    band.progress = 0;
    band.runJob(band.order * band.halfSize);
}

std::vector<float> noise(size_t n, unsigned seed, float amp = 0.5f)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> dist(-amp, amp);
    std::vector<float> v(n);
    for (auto& x : v)
        x = dist(gen);
    return v;
}

double rms(const std::vector<float>& x, size_t from)
{
    double acc = 0.0;
    for (size_t i = from; i < x.size(); ++i)
        acc += (double) x[i] * x[i];
    return std::sqrt(acc / (double) (x.size() - from));
}

// Algorithm 19's output (left, early + late) for a sine of the given frequency (0 = DC) at amplitude 0.5, faded in
// over 300 ms so that its start adds no broadband click.
std::vector<float> kilonovaResponse(double hz, double seconds)
{
    Rig rig(12000.0);
    Stereo in((size_t) (seconds * kRate));
    const double ramp = 0.3 * kRate;
    for (size_t i = 0; i < in.size(); ++i)
    {
        const double fade = (double) i < ramp ? 0.5 - 0.5 * std::cos(M_PI * (double) i / ramp) : 1.0;
        in.l[i] = in.r[i] = (float) (0.5 * fade * std::cos(2.0 * M_PI * hz * (double) i / kRate));
    }
    auto rq = request(VeloraNova::KilonovaAfterglow, 0, 3.0f, 512);
    return rig.render(rq, in).l;
}
} // namespace

TEST(CloudBand, ForwardThenInverseGivesNTimesTheInput)
{
    for (int order : { 8, 11, 13 })
    {
        CloudBand band;
        band.prepare(13, 1u);
        band.configure(order, 48000.0f);
        const int N = band.fftSize;
        const auto re = noise((size_t) N, 2), im = noise((size_t) N, 3);
        std::copy(re.begin(), re.end(), band.fftRe.begin());
        std::copy(im.begin(), im.end(), band.fftIm.begin());

        runStage(band, VeloraNova::CloudForward);
        ASSERT_EQ(band.stage, VeloraNova::CloudSpectral) << "the forward transform ends exactly on its budget";

        // Bin 5 of the forward transform (bit-reversed position) against a direct DFT.
        std::complex<double> direct = 0.0;
        for (int n = 0; n < N; ++n)
            direct += std::complex<double>(re[(size_t) n], im[(size_t) n])
                      * std::polar(1.0, -2.0 * M_PI * 5.0 * n / (double) N);
        const int p5 = band.bitReverse(5);
        EXPECT_NEAR(band.fftRe[(size_t) p5], direct.real(), 1e-3 * N);
        EXPECT_NEAR(band.fftIm[(size_t) p5], direct.imag(), 1e-3 * N);

        runStage(band, VeloraNova::CloudInverse);
        ASSERT_EQ(band.stage, VeloraNova::CloudOverlapAdd);
        for (int n = 0; n < N; ++n)
        {
            ASSERT_NEAR(band.fftRe[(size_t) n], N * re[(size_t) n], 2e-4 * N) << "order " << order << " n " << n;
            ASSERT_NEAR(band.fftIm[(size_t) n], N * im[(size_t) n], 2e-4 * N) << "order " << order << " n " << n;
        }
    }
}

TEST(CloudBand, SliceSizesDoNotChangeTheFrames)
{
    // However the work of two frames is cut into slices (odd budgets, slices ending inside a group of bins or
    // butterflies, windows and overlap-adds across the ring wraps), the bands end bit-identical to bands that ran
    // every stage at once.
    for (const float onset : { 0.0f, 0.6f })
        for (const int budget : { 1, 2, 3, 5, 7, 13, 98, 103 })
        {
            CloudBand ref, band;
            for (CloudBand* b : { &ref, &band })
            {
                b->prepare(11, 9u);
                b->configure(10, 48000.0f);
                CloudParams& P = b->pendingParams;
                for (int k = 0; k < CloudParams::kBands; ++k)
                {
                    P.fastDecay[k] = 0.8f + 0.005f * (float) k;
                    P.slowDecay[k] = 0.99f;
                    P.fastGain[k] = 0.1f;
                    P.slowGain[k] = 0.02f;
                    P.release[k] = 0.5f + 0.01f * (float) k;
                    P.outGain[k] = 1.0f + 0.1f * (float) k;
                    P.octave[k] = k < 14 ? 0.2f : 0.0f;  // octave moves below ~900 Hz only
                }
                P.scatter = 0.05f;
                P.onset = onset;
                b->inRingL = noise(b->inRingL.size(), 31);
                b->inRingR = noise(b->inRingR.size(), 32);
            }
            for (int frame = 0; frame < 2; ++frame)
            {
                for (CloudBand* b : { &ref, &band })
                {
                    b->stage = VeloraNova::CloudWindow;
                    b->progress = 0;
                    b->frameStart = 37 + 500 * frame;
                    b->olaPos = 2 * b->fftSize - 50 + 300 * frame;
                }
                ref.runJob(2147483647);
                for (int slices = 0; band.stage != VeloraNova::CloudIdle && slices < 1 << 20; ++slices)
                    band.runJob(budget);
                ASSERT_EQ(band.stage, VeloraNova::CloudIdle);
            }
            EXPECT_EQ(band.rngState, ref.rngState);
            ASSERT_EQ(band.olaL, ref.olaL) << "budget " << budget << " onset " << onset;
            ASSERT_EQ(band.olaR, ref.olaR) << "budget " << budget << " onset " << onset;
            ASSERT_EQ(band.fastL, ref.fastL);
            ASSERT_EQ(band.slowR, ref.slowR);
            ASSERT_EQ(band.accR, ref.accR);
        }
}

TEST(CloudBand, ControlBandsSpanTwentyHertzToTwentyKilohertz)
{
    EXPECT_FLOAT_EQ(CloudBand::controlHz(0), 20.0f);
    EXPECT_NEAR(CloudBand::controlHz(31), 20000.0f, 0.05f);
    CloudBand band;
    band.prepare(12, 1u);
    band.configure(12, 48000.0f);
    EXPECT_EQ(band.binBand[0], 0.0f);
    EXPECT_EQ(band.binBand[(size_t) band.halfSize], 31.0f);  // 24 kHz
    for (int i = 1; i <= band.halfSize; ++i)
        ASSERT_GE(band.binBand[(size_t) i], band.binBand[(size_t) i - 1]);
    EXPECT_EQ(band.jobsPerSample, 12 * 5 + 28);
    EXPECT_EQ(band.hopSize, 1024);
    EXPECT_FLOAT_EQ(band.hopSeconds, 1024.0f / 48000.0f);
}

TEST(CloudBand, FramesAlwaysFinishWithinTheirHop)
{
    // The per-sample job budget covers a whole frame within one hop for every order, so the forced finish (a whole
    // frame in one sample) never runs.
    for (int order = 8; order <= 18; ++order)
    {
        CloudBand band;
        band.prepare(order, 0x1234u);
        band.configure(order, 48000.0f);
        ASSERT_EQ(band.order, order);
        for (int k = 0; k < CloudParams::kBands; ++k)
        {
            band.pendingParams.fastDecay[k] = 0.9f;
            band.pendingParams.fastGain[k] = 0.1f;
            band.pendingParams.release[k] = 1.0f;
            band.pendingParams.outGain[k] = 1.0f;
            band.pendingParams.octave[k] = 0.1f;
        }
        band.pendingParams.scatter = 0.05f;
        const auto in = noise((size_t) (3 * band.hopSize + 17), (unsigned) order);
        float l, r;
        for (float x : in)
            band.processSample(x, -x, l, r);
        EXPECT_EQ(band.forcedFinishes, 0) << "order " << order;
    }
}

TEST(CloudBand, UnpreparedBandIsSilentAndHarmless)
{
    CloudBand band;
    float l = 1.0f, r = 1.0f;
    for (int i = 0; i < 100; ++i)
    {
        band.processSample(0.5f, -0.5f, l, r);
        EXPECT_EQ(l, 0.0f);
        EXPECT_EQ(r, 0.0f);
    }
    band.configure(12, 48000.0f);
    band.runJob(1000);
    int budget = 100;
    EXPECT_TRUE(band.clearSlice(budget));
    EXPECT_EQ(budget, 100);
    band.processSample(0.5f, -0.5f, l, r);
    EXPECT_EQ(l, 0.0f);
}

TEST(CloudBand, ClearSliceWorksPiecewiseAndSparesCleanBands)
{
    CloudBand band;
    band.prepare(12, 7u);
    band.configure(10, 48000.0f);
    int budget = 500;
    EXPECT_TRUE(band.clearSlice(budget));
    EXPECT_EQ(budget, 500) << "a clean band costs nothing";

    float l, r;
    for (float x : noise(5000, 8))
        band.processSample(x, x, l, r);
    ASSERT_FALSE(band.isClean);

    // Twelve buffers: four of N, two of 2N and six of N/2 + 2.
    const int N = band.fftSize;
    const int total = 4 * N + 4 * N + 6 * (N / 2 + 2);
    int used = 0;
    for (int slices = 0; slices < 1000; ++slices)
    {
        budget = 1000;
        const bool done = band.clearSlice(budget);
        used += 1000 - budget;
        if (done)
            break;
        EXPECT_EQ(budget, 0);
    }
    EXPECT_TRUE(band.isClean);
    EXPECT_EQ(used, total);
    for (float v : band.olaL)
        ASSERT_EQ(v, 0.0f);
    EXPECT_EQ(band.rngState, 7u);
    budget = 0;
    EXPECT_TRUE(band.clearSlice(budget));
}

TEST(CloudBand, SpectralStageTakesAtLeastOneBinAndZeroesTheEdgeBins)
{
    CloudBand band;
    band.prepare(10, 3u);
    band.configure(9, 48000.0f);
    for (int k = 0; k < CloudParams::kBands; ++k)
        band.pendingParams.outGain[k] = 1.0f;
    std::fill(band.fftRe.begin(), band.fftRe.end(), 1.0f);
    runStage(band, VeloraNova::CloudForward);
    ASSERT_EQ(band.progress, 1);
    band.runJob(0);
    EXPECT_EQ(band.progress, 1) << "no budget, no work";
    band.runJob(3);
    EXPECT_EQ(band.progress, 2) << "a budget below 4 still processes one bin";
    band.runJob(4 * band.halfSize);
    EXPECT_EQ(band.stage, VeloraNova::CloudInverse);
    EXPECT_EQ(band.fftRe[0], 0.0f);
    EXPECT_EQ(band.fftIm[0], 0.0f);
    EXPECT_EQ(band.fftRe[1], 0.0f);
    EXPECT_EQ(band.fftIm[1], 0.0f);
}

TEST(CloudBand, OutputAfterAClearIsBitIdentical)
{
    Rig rig(12000.0);
    Stereo in(40000);
    in.l = noise(in.size(), 21);
    in.r = noise(in.size(), 22);
    auto rq = request(VeloraNova::KilonovaAfterglow, 2, 4.0f, 256);
    const Stereo first = rig.render(rq, in);
    rig.engine->clearAll();
    const Stereo second = rig.render(rq, in);
    ASSERT_EQ(first.l, second.l);
    ASSERT_EQ(first.r, second.r);

    // The piecewise clear of a switch leaves the bands in the same state as the full clear.
    for (auto& band : rig.engine->clouds)
    {
        int budget = 1 << 30;
        ASSERT_TRUE(band.clearSlice(budget));
    }
    rig.engine->resetFilterState();
    rig.engine->switchState = VeloraNova::NovaRunning;
    const Stereo third = rig.render(rq, in, false);
    EXPECT_EQ(first.l, third.l);
}

TEST(CloudBand, KilonovaPassesNeitherDcNorUltrasound)
{
    constexpr double kSeconds = 1.6;
    const size_t settle = (size_t) (0.9 * kRate);
    const double reference = rms(kilonovaResponse(1000.0, kSeconds), settle);
    ASSERT_GT(reference, 1e-3);
    const double dc = rms(kilonovaResponse(0.0, kSeconds), settle);
    const double ultra = rms(kilonovaResponse(21000.0, kSeconds), settle);
    EXPECT_LT(20.0 * std::log10(dc / reference + 1e-30), -60.0);
    EXPECT_LT(20.0 * std::log10(ultra / reference + 1e-30), -60.0);
}

TEST(CloudBand, RunningRateChangeReconfiguresAndClearsTheBands)
{
    Rig rig(12000.0);
    VeloraNova::Engine& e = *rig.engine;
    auto rq = request(VeloraNova::KilonovaAfterglow, 0, 3.0f, 512);
    Stereo in(8192);
    in.l = noise(in.size(), 4);
    in.r = noise(in.size(), 5);
    rig.render(rq, in);
    ASSERT_FALSE(e.clouds[0].isClean);

    rq.sampleRate = 48000.25;  // within half a hertz: the bands stay as they are
    e.runControlPlane(rq);
    EXPECT_FALSE(e.clouds[0].isClean);

    rq.sampleRate = 48001.0;
    e.runControlPlane(rq);
    for (const auto& band : e.clouds)
        EXPECT_TRUE(band.isClean);
    EXPECT_FLOAT_EQ(e.kilonovaRate, 48001.0f);
    EXPECT_NEAR(e.clouds[0].hopSeconds, 1024.0 / 48001.0, 1e-9);
}
