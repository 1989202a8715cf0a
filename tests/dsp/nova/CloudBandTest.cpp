// The spectral cloud band: its time-sliced transform, its clearing, and what algorithm 19 makes of DC and ultrasound.

#include "NovaTestRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <cstdint>
#include <random>
#include <string>

using namespace novatest;
using VeloraNova::CloudBand;
using VeloraNova::CloudParams;

namespace
{
constexpr double kRate = 48000.0;

// Runs exactly one stage's worth of butterflies.
void runStage(CloudBand& band, int stage)
{
    // Setting the three fields by hand puts the band at the start of the stage. The forward
    // transform works from the top level down, the inverse from level 0 up. There are order levels
    // of halfSize butterflies, one budget unit each: order 8 needs 8 x 128 = 1024.
    band.stage = stage;
    band.level = stage == VeloraNova::CloudForward ? band.order - 1 : 0;
    band.progress = 0;
    band.runJob(band.order * band.halfSize);
}

// The fixed seed makes repeated calls return the same vector. Standard libraries may map the
// generator to floats differently, so tests should compare runs with one another and not with
// stored numbers.
std::vector<float> noise(size_t n, unsigned seed, float amp = 0.5f)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> dist(-amp, amp);
    std::vector<float> v(n);
    for (auto& x : v)
        x = dist(gen);
    return v;
}

// from must be smaller than the size of x, since the sum is divided by the number of samples left.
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
        // A raised-cosine fade over 14400 samples, reaching one half at sample 7200. With hz = 0
        // the cosine below stays 1, so the same code yields a faded-in DC level.
        const double fade = (double) i < ramp ? 0.5 - 0.5 * std::cos(M_PI * (double) i / ramp) : 1.0;
        in.l[i] = in.r[i] = (float) (0.5 * fade * std::cos(2.0 * M_PI * hz * (double) i / kRate));
    }
    auto rq = request(VeloraNova::KilonovaAfterglow, 0, 3.0f, 512);
    return rig.render(rq, in).l;
}

// The spectral stage one bin at a time, straight from the control-band tables, on a copy of a band that has just
// finished its forward transform: what CloudBand's spectral stage must reproduce bit for bit whatever it caches or runs
// side by side. Leaves the copy at the start of its inverse transform.
void referenceSpectral(CloudBand& band, const CloudParams& P)
{
    // Only another name for the same band: writes through st change the object passed in.
    CloudBand& st = band;
    const int N = band.fftSize, half = band.halfSize;
    auto interp = [](const float* t, int b, float u) { return t[b] + (t[b + 1] - t[b]) * u; };
    // Values under 1e-30 become zero, which keeps decaying energies out of the slow denormal
    // range. Small negative remainders of a subtraction vanish too.
    auto flush = [](float v) { return v < 1e-30f ? 0.0f : v; };
    // Bins must be visited upwards. Octave moves write into higher bins and scattering reads
    // neighbours, so both depend on which bins are already done in this frame.
    for (int k = 1; k < half; ++k)
    {
        // The forward transform leaves its result in bit-reversed order, so bin k and its mirror N
        // - k are found through bitReverse.
        const int pk = band.bitReverse(k), qk = band.bitReverse(N - k);
        // Two generator steps are used per bin. a1 is one step from s, and a2 is two steps written
        // as one, as 389569705 is 1664525 squared modulo 2^32. The state therefore moves on by two
        // for each bin, with or without scatter.
        const uint32_t s = st.rngState;
        const uint32_t a1 = s * 1664525u + 1013904223u;
        const uint32_t a2 = s * 389569705u + 1196435762u;
        const uint32_t h = a1 * 0x9e3779b1u;
        int iL = k, iR = k;
        if (P.scatter > 0.0f)
        {
            // The random fraction turns a fractional radius into a whole one with the right
            // average. Bin 10 with scatter 0.05 asks for 0.5, so z is 1 for half of the draws and
            // 0 for the others.
            const int z = (int) ((float) k * P.scatter + (float) (h >> 24) / 256.0f);
            if (z > 0)
            {
                // The 12-bit draw picks one of 2z + 1 offsets, so the bin read lies between k - z
                // and k + z. With z = 1 the largest draw gives 3 x 4095 >> 12 = 2. A wide scatter
                // on a large band would overflow 32 bits here.
                const int64_t span = 2 * (int64_t) z + 1;
                const int64_t offL = (span * (int64_t) ((h >> 8) & 0xfffu)) >> 12;
                const int64_t offR = (span * (int64_t) (((a2 * 772715u) >> 8) & 0xfffu)) >> 12;
                // The clamp keeps scattered reads off bin 0 and inside the half spectrum.
                iL = (int) std::min<int64_t>(std::max<int64_t>(k - z + offL, 1), half - 1);
                iR = (int) std::min<int64_t>(std::max<int64_t>(k - z + offR, 1), half - 1);
            }
        }
        const float xr = st.fftRe[(size_t) pk], xi = st.fftIm[(size_t) pk], yr = st.fftRe[(size_t) qk], yi = st.fftIm[(size_t) qk];
        // Left and right went through one complex transform as real and imaginary part. The sum
        // and difference with the mirror bin separate them: lr and li are the left spectrum, rr
        // and ri the right.
        const float lr = 0.5f * (xr + yr), li = 0.5f * (xi - yi), rr = 0.5f * (xi + yi), ri = 0.5f * (yr - xr);
        const float powL = lr * lr + li * li, powR = rr * rr + ri * ri;
        // binBand can reach 31, and interp reads entry b + 1. Capping b at 30 keeps that read at
        // entry 31, with u then equal to 1.
        const int b = std::min((int) band.binBand[(size_t) k], 30);
        const float u = band.binBand[(size_t) k] - (float) b;
        const float fastDecay = interp(P.fastDecay, b, u), slowDecay = interp(P.slowDecay, b, u);
        const float fastGain = interp(P.fastGain, b, u), slowGain = interp(P.slowGain, b, u);
        const float release = interp(P.release, b, u), outGain = interp(P.outGain, b, u);
        const float octave = interp(P.octave, b, u);
        auto channel = [&](float e, std::vector<float>& acc, std::vector<float>& fast, std::vector<float>& slow) {
            const size_t i = (size_t) k;
            float B;
            if (P.onset > 0.0f)
            {
                // In onset mode acc holds the energy of the previous frame, so only rises are
                // boosted. With onset 0.6 and a rise from 1 to 3 the result is 0.4 x 3 + 1.05 x 2
                // = 3.3.
                B = (1.0f - P.onset) * e + 1.75f * P.onset * std::max(e - acc[i], 0.0f);
                acc[i] = e;
            }
            else
            {
                // Otherwise acc is a store that releases a share per frame. With release 0.5, a
                // single energy of 1 comes out as 0.5, then 0.25, and so on.
                acc[i] += e;
                B = release * acc[i];
                acc[i] = flush(acc[i] - B);
            }
            // The released energy feeds two leaky stores with their own decay and gain; their sum
            // sets the output magnitude below.
            slow[i] = slow[i] * slowDecay + B * slowGain;
            fast[i] = fast[i] * fastDecay + B * fastGain;
            // Part of the energy moves to twice the bin, and to three times the bin where that
            // fits. Bin 1 is left out because its spread would reach back to itself, and the upper
            // limit keeps o + 1 inside the half spectrum.
            if (octave > 0.0f && k >= 2 && 2 * k + 1 < half)
            {
                const float mf = octave * fast[i], ms = octave * slow[i];
                const bool third = 3 * k + 1 < half;
                // When the third harmonic does not fit, the octave takes the whole amount. The
                // weights 0.25, 0.5 and 0.25 add up to 1, so apart from rounding the targets gain
                // what bin i loses below.
                const float share = third ? 1.0f - P.thirdShare : 1.0f;
                for (const size_t o : { i * 2 })
                {
                    fast[o - 1] += 0.25f * share * mf;
                    fast[o] += 0.5f * share * mf;
                    fast[o + 1] += 0.25f * share * mf;
                    slow[o - 1] += 0.25f * share * ms;
                    slow[o] += 0.5f * share * ms;
                    slow[o + 1] += 0.25f * share * ms;
                }
                if (third)
                {
                    const size_t t = 3 * i;
                    fast[t - 1] += 0.25f * P.thirdShare * mf;
                    fast[t] += 0.5f * P.thirdShare * mf;
                    fast[t + 1] += 0.25f * P.thirdShare * mf;
                    slow[t - 1] += 0.25f * P.thirdShare * ms;
                    slow[t] += 0.5f * P.thirdShare * ms;
                    slow[t + 1] += 0.25f * P.thirdShare * ms;
                }
                fast[i] -= mf;
                slow[i] -= ms;
            }
            fast[i] = flush(fast[i]);
            slow[i] = flush(slow[i]);
        };
        // The blend is done on power: crossFeed 0 keeps each channel's own energy and 1 swaps the
        // two.
        channel(((powR - powL) * P.crossFeed + powL) * P.inputGain, st.accL, st.fastL, st.slowL);
        channel(((powL - powR) * P.crossFeed + powR) * P.inputGain, st.accR, st.fastR, st.slowR);
        // With scatter, a bin below k already holds this frame's energy, while one above k still
        // holds last frame's plus any octave moves. A version that runs bins side by side has to
        // reproduce that. The stores hold energy, so the root gives the magnitude.
        const float mL = std::sqrt(std::max((st.fastL[(size_t) iL] + st.slowL[(size_t) iL]) * outGain, 0.0f));
        const float mR = std::sqrt(std::max((st.fastR[(size_t) iR] + st.slowR[(size_t) iR]) * outGain, 0.0f));
        // The top 10 bits of each draw select one of 1024 phases, so left and right get their own
        // random phase.
        const uint32_t phL = a1 >> 22, phR = a2 >> 22;
        const float Lr = mL * band.phaseCos[phL], Li = mL * band.phaseSin[phL];
        const float Rr = mR * band.phaseCos[phR], Ri = mR * band.phaseSin[phR];
        // Packs both channels back into one complex spectrum as L + iR. The mirror bin takes the
        // conjugates of L and R, which makes the inverse transform return left as the real part
        // and right as the imaginary part.
        st.fftRe[(size_t) pk] = Lr - Ri;
        st.fftIm[(size_t) pk] = Li + Rr;
        st.fftRe[(size_t) qk] = Lr + Ri;
        st.fftIm[(size_t) qk] = -Li + Rr;
        st.rngState = a2;
    }
    // Position 1 is the Nyquist bin, since N/2 bit-reversed is 1. The loop above skips it and bin
    // 0, so both are silenced here.
    st.fftRe[0] = st.fftIm[0] = st.fftRe[1] = st.fftIm[1] = 0.0f;
    st.stage = VeloraNova::CloudInverse;
    st.level = 0;
    st.progress = 0;
}
} // namespace

TEST(CloudBand, ForwardThenInverseGivesNTimesTheInput)
{
    for (int order : { 8, 11, 13 })
    {
        CloudBand band;
        band.prepare(13, 1u);
        // The band was prepared for order 13, so the two smaller orders also show that a band
        // works below its prepared size.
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
        // At order 8, bin 5 is 00000101 in binary, so its value sits at 10100000, position 160.
        const int p5 = band.bitReverse(5);
        EXPECT_NEAR(band.fftRe[(size_t) p5], direct.real(), 1e-3 * N);
        EXPECT_NEAR(band.fftIm[(size_t) p5], direct.imag(), 1e-3 * N);

        // The inverse starts straight from the forward result, with the spectral stage skipped. It
        // takes bit-reversed input and returns natural order, so no reordering step is needed
        // between them.
        runStage(band, VeloraNova::CloudInverse);
        ASSERT_EQ(band.stage, VeloraNova::CloudOverlapAdd);
        for (int n = 0; n < N; ++n)
        {
            // Neither transform divides by N, so the round trip scales by it, and the tolerance
            // grows with N in the same way.
            ASSERT_NEAR(band.fftRe[(size_t) n], N * re[(size_t) n], 2e-4 * N) << "order " << order << " n " << n;
            ASSERT_NEAR(band.fftIm[(size_t) n], N * im[(size_t) n], 2e-4 * N) << "order " << order << " n " << n;
        }
    }
}

TEST(CloudBand, BorrowedTwiddlesAreTheComputedOnes)
{
    // The smaller bands of an engine take their twiddles from the largest one instead of computing them: the tables
    // must be the same bits, for every size a band can have under a larger one.
    CloudBand largest;
    largest.prepare(18, 1u);
    for (int order = 9; order <= 18; ++order)
    {
        CloudBand own, borrowing;
        own.prepare(order, 2u);
        borrowing.prepare(order, 2u, &largest);
        // Whole tables are compared for equality and not within a tolerance, because bands with
        // and without a lender must give bit-identical audio.
        ASSERT_EQ(own.twiddleCos, borrowing.twiddleCos) << "order " << order;
        ASSERT_EQ(own.twiddleSin, borrowing.twiddleSin) << "order " << order;
        ASSERT_EQ(own.levelCos, borrowing.levelCos) << "order " << order;
        ASSERT_EQ(own.hannWindow, borrowing.hannWindow) << "order " << order;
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
                // Prepared for order 11 but run at order 10, so the buffers may be larger than the
                // frame in use.
                b->prepare(11, 9u);
                b->configure(10, 48000.0f);
                CloudParams& P = b->pendingParams;
                for (int k = 0; k < CloudParams::kBands; ++k)
                {
                    // The values differ from band to band, so a bin that picked up its neighbour's
                    // parameters would change the result.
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
                    // Placing the stage by hand starts a frame without feeding samples. With N =
                    // 1024 the overlap-add begins at 1998 and then at 2298, around the 2N point,
                    // so the frames run across the ring's end.
                    b->stage = VeloraNova::CloudWindow;
                    b->progress = 0;
                    b->frameStart = 37 + 500 * frame;
                    b->olaPos = 2 * b->fftSize - 50 + 300 * frame;
                }
                ref.runJob(2147483647);
                // The slice limit only stops the loop if the band gets stuck; the assertion after
                // it then fails.
                for (int slices = 0; band.stage != VeloraNova::CloudIdle && slices < 1 << 20; ++slices)
                    band.runJob(budget);
                ASSERT_EQ(band.stage, VeloraNova::CloudIdle);
            }
            // The generator moves per bin, so equal states show that no slice border skipped or
            // repeated a bin.
            EXPECT_EQ(band.rngState, ref.rngState);
            ASSERT_EQ(band.olaL, ref.olaL) << "budget " << budget << " onset " << onset;
            ASSERT_EQ(band.olaR, ref.olaR) << "budget " << budget << " onset " << onset;
            ASSERT_EQ(band.fastL, ref.fastL);
            ASSERT_EQ(band.slowR, ref.slowR);
            ASSERT_EQ(band.accR, ref.accR);
        }
}

TEST(CloudBand, SpectralStageMatchesOneBinAtATime)
{
    // Cached per-bin parameters, four bins side by side and the jumped-ahead generator against the plain one-bin
    // loop: frames with new parameters (the cache refreshes, whatever the slice sizes), then a frame with the same ones
    // (the cache is reused); scatter off, in lanes and too wide for the lanes; onset; octave moves. The groups run on
    // the SSE2 path and, where the CPU has AVX2, on the AVX2 path.
    struct Case
    {
        int order;
        float scatter, onset, octave;
        int budget;
    };
    // The order 16 row with scatter 5 asks for a radius of 5000 at bin 1000, so many reads end at
    // the clamp.
    const Case cases[] = { { 10, 0.0f, 0.0f, 0.0f, 7 },    { 10, 0.05f, 0.0f, 0.0f, 13 }, { 11, 0.03f, 0.0f, 0.2f, 98 },
                           { 10, 0.05f, 0.6f, 0.1f, 5 },   { 9, 0.0f, 0.0f, 0.3f, 4 },    { 16, 5.0f, 0.0f, 0.0f, 1 << 20 },
                           { 12, 0.02f, 0.0f, 0.0f, 103 } };
    for (const bool wide : { false, true })
        for (const Case& c : cases)
        {
            CloudBand band;
            band.prepare(c.order, 0x51u + (uint32_t) c.order);
            // After prepare, wideLanes tells whether the CPU can take the wide path. It may be
            // switched off freely but must not be switched on where prepare left it off.
            if (wide && ! band.wideLanes)
                continue;  // this CPU has no AVX2
            band.wideLanes = wide;
            band.configure(c.order, 48000.0f);
            for (int frame = 0; frame < 3; ++frame)
            {
                CloudParams& P = band.pendingParams;
                const float g = frame == 0 ? 1.0f : 1.3f;  // frame 2 keeps frame 1's parameters
                for (int k = 0; k < CloudParams::kBands; ++k)
                {
                    // The cap is needed because 0.8 x 1.3 is 1.04, and a decay above 1 would make
                    // the stored energy grow from frame to frame.
                    P.fastDecay[k] = std::min(0.8f * g + 0.004f * (float) k, 0.999f);
                    P.slowDecay[k] = 0.99f;
                    P.fastGain[k] = 0.1f * g;
                    P.slowGain[k] = 0.02f;
                    P.release[k] = 0.5f + 0.01f * (float) k;
                    P.outGain[k] = (1.0f + 0.1f * (float) k) * g;
                    P.octave[k] = k < 14 ? c.octave : 0.0f;
                }
                P.scatter = c.scatter;
                P.onset = c.onset;
                const auto re = noise(band.fftRe.size(), 40u + (unsigned) frame), im = noise(band.fftIm.size(), 50u);
                std::copy(re.begin(), re.end(), band.fftRe.begin());
                std::copy(im.begin(), im.end(), band.fftIm.begin());
                runStage(band, VeloraNova::CloudForward);
                ASSERT_EQ(band.stage, VeloraNova::CloudSpectral);

                // The copy is taken after the forward transform, so both sides start from the same
                // spectrum, energies and generator state.
                CloudBand expected = band;
                referenceSpectral(expected, P);
                // The reference covers only the spectral stage. The copy then finishes its inverse
                // and overlap-add through runJob, so the two can be compared at the end of the
                // frame.
                expected.runJob(2147483647);
                for (int slices = 0; band.stage != VeloraNova::CloudIdle && slices < 1 << 20; ++slices)
                    band.runJob(c.budget);
                ASSERT_EQ(band.stage, VeloraNova::CloudIdle);
                const std::string where = std::string(wide ? "AVX2" : "SSE2") + " order " + std::to_string(c.order)
                                          + " scatter " + std::to_string(c.scatter)
                                          + " onset " + std::to_string(c.onset) + " frame " + std::to_string(frame);
                EXPECT_EQ(band.rngState, expected.rngState) << where;
                ASSERT_EQ(band.olaL, expected.olaL) << where;
                ASSERT_EQ(band.olaR, expected.olaR) << where;
                ASSERT_EQ(band.accL, expected.accL) << where;
                ASSERT_EQ(band.accR, expected.accR) << where;
                ASSERT_EQ(band.fastL, expected.fastL) << where;
                ASSERT_EQ(band.fastR, expected.fastR) << where;
                ASSERT_EQ(band.slowL, expected.slowL) << where;
                ASSERT_EQ(band.slowR, expected.slowR) << where;
            }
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
    // Bins above 20 kHz stay at the last control band, as bin 0 stays at the first.
    EXPECT_EQ(band.binBand[(size_t) band.halfSize], 31.0f);  // 24 kHz
    for (int i = 1; i <= band.halfSize; ++i)
        ASSERT_GE(band.binBand[(size_t) i], band.binBand[(size_t) i - 1]);
    // 88 units per sample over a hop of 1024 give 90112. The two transforms take 2 x 12 x 2048 =
    // 49152 of them, and the rest is left for the other stages.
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
        // Scatter and octave are on, so the spectral stage has its extra work to do while the
        // budget is tested.
        for (int k = 0; k < CloudParams::kBands; ++k)
        {
            band.pendingParams.fastDecay[k] = 0.9f;
            band.pendingParams.fastGain[k] = 0.1f;
            band.pendingParams.release[k] = 1.0f;
            band.pendingParams.outGain[k] = 1.0f;
            band.pendingParams.octave[k] = 0.1f;
        }
        band.pendingParams.scatter = 0.05f;
        // Three hops and a few samples more, so frames begun on one hop run into the start of the
        // next, where a late one would have to be forced.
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
    // Starting at 1 shows that processSample really writes zeros and does not just leave the
    // outputs alone.
    float l = 1.0f, r = 1.0f;
    for (int i = 0; i < 100; ++i)
    {
        band.processSample(0.5f, -0.5f, l, r);
        EXPECT_EQ(l, 0.0f);
        EXPECT_EQ(r, 0.0f);
    }
    // configure and runJob must also cope with a band that has no buffers. clearSlice then reports
    // that it is done and leaves the budget untouched.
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
    // The cost follows the configured order 10, not the prepared 12: 8192 + 6 x 514 = 11276
    // values. Slices of 1000 therefore need twelve calls, the last one using 276.
    const int total = 4 * N + 4 * N + 6 * (N / 2 + 2);
    int used = 0;
    for (int slices = 0; slices < 1000; ++slices)
    {
        budget = 1000;
        const bool done = band.clearSlice(budget);
        used += 1000 - budget;
        if (done)
            break;
        // A slice that has not finished must have spent its whole budget; otherwise the sum of
        // used would not show the true cost.
        EXPECT_EQ(budget, 0);
    }
    EXPECT_TRUE(band.isClean);
    EXPECT_EQ(used, total);
    for (float v : band.olaL)
        ASSERT_EQ(v, 0.0f);
    // The generator returns to the seed given to prepare. Without that, a cleared band would draw
    // other phases and scatter than a fresh one.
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
    // Constant input puts its energy into bin 0, 512 at order 9, so the zero expected there later
    // is the work of the spectral stage.
    std::fill(band.fftRe.begin(), band.fftRe.end(), 1.0f);
    runStage(band, VeloraNova::CloudForward);
    // The spectral stage starts at bin 1, because bin 0 is only zeroed at its end.
    ASSERT_EQ(band.progress, 1);
    band.runJob(0);
    EXPECT_EQ(band.progress, 1) << "no budget, no work";
    band.runJob(3);
    EXPECT_EQ(band.progress, 2) << "a budget below 4 still processes one bin";
    // Bins 2 to 255 are left. At 4 units each they need 1016, and the budget is 1024.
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
        // Large enough for each band to finish in a single call.
        int budget = 1 << 30;
        ASSERT_TRUE(band.clearSlice(budget));
    }
    // Clearing the bands does not cover the rest of the engine, so the filters are reset and the
    // switch state is set back to running by hand before the third render.
    rig.engine->resetFilterState();
    rig.engine->switchState = VeloraNova::NovaRunning;
    const Stereo third = rig.render(rq, in, false);
    EXPECT_EQ(first.l, third.l);
}

TEST(CloudBand, KilonovaPassesNeitherDcNorUltrasound)
{
    constexpr double kSeconds = 1.6;
    // Skips the 0.3 s fade and a further 0.6 s of settling, leaving 0.7 s to measure.
    const size_t settle = (size_t) (0.9 * kRate);
    const double reference = rms(kilonovaResponse(1000.0, kSeconds), settle);
    // The other two levels are judged relative to this one, so an output that is silent at 1 kHz
    // must fail here first.
    ASSERT_GT(reference, 1e-3);
    const double dc = rms(kilonovaResponse(0.0, kSeconds), settle);
    const double ultra = rms(kilonovaResponse(21000.0, kSeconds), settle);
    // -60 dB means less than a thousandth of the 1 kHz level. The added 1e-30 keeps the logarithm
    // finite when the output is exactly zero.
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
    // The bands must hold audio at this point, or finding them clean after the rate change would
    // prove nothing.
    ASSERT_FALSE(e.clouds[0].isClean);

    rq.sampleRate = 48000.25;  // within half a hertz: the bands stay as they are
    // Only the control plane runs, with no audio after it, so a clear seen below can come only
    // from the rate check.
    e.runControlPlane(rq);
    EXPECT_FALSE(e.clouds[0].isClean);

    rq.sampleRate = 48001.0;
    e.runControlPlane(rq);
    for (const auto& band : e.clouds)
        EXPECT_TRUE(band.isClean);
    EXPECT_FLOAT_EQ(e.kilonovaRate, 48001.0f);
    // The hop keeps its 1024 samples and only its length in seconds follows the new rate.
    EXPECT_NEAR(e.clouds[0].hopSeconds, 1024.0 / 48001.0, 1e-9);
}
