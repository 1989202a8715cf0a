// Dickson Fjord Seiche, the tuned drone: macro 1 ("Fjord Length") picks a pitch from A1 to A4 in semitones, and the
// basins ring its odd partials f0, 3 f0, 5 f0 in tune at every running rate, with or without oversampling.

#include "NovaTestRig.h"

#include "tools/measure/AudioMeasures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

using namespace novatest;
using namespace VeloraNova;

namespace
{
struct DroneCase
{
    int semitones;      // above A1 (55 Hz): macro 1 = semitones / 36
    double baseRate;    // the host rate the engine is prepared for
    int oversampling;   // the engine runs at baseRate x oversampling
};

std::string droneName(const testing::TestParamInfo<DroneCase>& info)
{
    const DroneCase& c = info.param;
    return "Semitones" + std::to_string(c.semitones) + "At" + std::to_string((int) c.baseRate) + "x"
           + std::to_string(c.oversampling);
}

// A spectral peak near an expected frequency, and how far it stands above the median of its band (dB).
struct SpectralLine
{
    double hz = 0.0;
    double prominenceDb = 0.0;
};

// The largest of `db` (one value per bin of binHz) within +-15 % of `hz`, refined by parabolic interpolation.
SpectralLine peakNear(const std::vector<double>& db, double binHz, double hz)
{
    SpectralLine line;
    const size_t lo = std::max<size_t>(1, (size_t) (0.85 * hz / binHz));
    const size_t hi = std::min(db.size() - 2, (size_t) (1.15 * hz / binHz));
    size_t best = lo;
    std::vector<double> band;
    for (size_t k = lo; k <= hi; ++k)
    {
        band.push_back(db[k]);
        if (db[k] > db[best])
            best = k;
    }
    const double a = db[best - 1], b = db[best], c = db[best + 1];
    const double den = a - 2.0 * b + c;
    line.hz = ((double) best + (den != 0.0 ? 0.5 * (a - c) / den : 0.0)) * binHz;
    std::nth_element(band.begin(), band.begin() + (long) band.size() / 2, band.end());
    line.prominenceDb = b - band[band.size() / 2];
    return line;
}

// The strongest line of a signal within +-15 % of `hz`.
SpectralLine strongestNear(const std::vector<double>& x, double rate, double hz, double from, double to, int fftSize)
{
    const auto power = AudioMeasures::powerSpectrum(x, (size_t) (from * rate), (size_t) (to * rate), fftSize);
    std::vector<double> db(power.size());
    for (size_t k = 0; k < power.size(); ++k)
        db[k] = 10.0 * std::log10(std::max(power[k], 1e-300));
    return peakNear(db, rate / fftSize, hz);
}
} // namespace

class SeicheDrone : public testing::TestWithParam<DroneCase>
{
};

// The basin's response to what feeds it (the hall's condensation), as a ratio of spectra: every resonance of the
// basin's loop shows as a peak, whatever the hall's own modes do. Before the mend the basin diffuser's 85-108 samples
// inside the loop pulled A4 down to partials near 184/205/771/818 Hz and A1 up to 344/448/552 Hz.
TEST_P(SeicheDrone, PartialsLandOnOddMultiplesOfThePitchWithinOnePercent)
{
    const DroneCase c = GetParam();
    const double rate = c.baseRate * c.oversampling;
    Rig rig(c.baseRate);
    Engine& e = *rig.engine;
    // The shortest decay: the basins ring for their shortest 0.5 s, short against the analysis segments, so the ratio
    // of the spectra is the basin's response itself.
    auto rq = request(DicksonFjordSeiche, 2, 0.1f, 512, rate);
    rq.macro1 = (float) c.semitones / 36.0f;
    rq.firstBlock = true;

    // The basin's line takes (open mouth) -gain x its damped loop sample + the hall's feed; the damping's state is
    // the damped loop sample, so the feed is what remains.
    const size_t n = (size_t) (6.5 * rate);
    std::vector<double> feed(n), ring(n);
    std::mt19937 gen(3);
    std::uniform_real_distribution<float> dist(-0.3f, 0.3f);
    for (size_t i = 0; i < n; ++i)
    {
        if (i % 512 == 0)
        {
            e.runControlPlane(rq);
            rq.firstBlock = false;
        }
        const float x = dist(gen);
        float o[4];
        e.processSample(x, x, o[0], o[1], o[2], o[3]);
        ring[i] = e.onePoles[8].state;
        feed[i] = (double) e.lines[8].tap(0) + (double) e.gains[8] * ring[i];
    }

    // Segments of at least 1 s (bins of 1 Hz at most; the 1 % of A1 is 0.55 Hz, and the interpolated peak is good to a
    // small part of a bin), about ten of them averaged.
    int fftSize = 1024;
    while (fftSize < rate)
        fftSize *= 2;
    const auto out = AudioMeasures::powerSpectrum(ring, (size_t) (0.5 * rate), n, fftSize);
    const auto in = AudioMeasures::powerSpectrum(feed, (size_t) (0.5 * rate), n, fftSize);
    std::vector<double> responseDb(out.size());
    for (size_t k = 0; k < out.size(); ++k)
        responseDb[k] = 10.0 * std::log10(std::max(out[k], 1e-300) / std::max(in[k], 1e-300));

    const double f0 = 55.0 * std::exp2(c.semitones / 12.0);
    for (int k : { 1, 3, 5 })
    {
        const SpectralLine line = peakNear(responseDb, rate / fftSize, k * f0);
        // An open mouth has its minima on the even multiples of the pitch.
        const double valleyDb = responseDb[(size_t) std::lround((k + 1) * f0 * fftSize / rate)];
        EXPECT_NEAR(line.hz, k * f0, 0.01 * k * f0) << "partial " << k << " of " << f0 << " Hz";
        EXPECT_GT(line.hz > 0.0 ? responseDb[(size_t) std::lround(line.hz * fftSize / rate)] - valleyDb : 0.0, 10.0)
            << "partial " << k << " of " << f0 << " Hz stands above the minimum after it";
    }
}

// What the drone sounds like once the hall has died down: the strongest line of the output near the pitch is the
// pitch.
TEST(SeicheDrone, OutputRingsAtThePitchAfterTheHallDiesDown)
{
    for (int semitones : { 0, 12, 24, 36 })
    {
        Rig rig(48000.0);
        auto rq = request(DicksonFjordSeiche, 2, 3.0f, 512, 48000.0);
        rq.macro1 = (float) semitones / 36.0f;
        rq.macro2 = 1.0f;  // the longest basin ring ("Seiche Q")
        Stereo in((size_t) (3.5 * 48000.0));
        std::mt19937 gen(5);
        std::uniform_real_distribution<float> dist(-0.3f, 0.3f);
        for (size_t i = 0; i < (size_t) (0.3 * 48000.0); ++i)
            in.l[i] = in.r[i] = dist(gen);
        const Stereo out = rig.render(rq, in);
        const double f0 = 55.0 * std::exp2(semitones / 12.0);
        const SpectralLine line = strongestNear(AudioMeasures::monoSum(out.l, out.r), 48000.0, f0, 1.5, 3.5, 65536);
        EXPECT_NEAR(line.hz, f0, 0.01 * f0) << semitones << " semitones above A1";
        EXPECT_GT(line.prominenceDb, 20.0) << semitones << " semitones above A1";
    }
}

INSTANTIATE_TEST_SUITE_P(PitchesAndRates, SeicheDrone,
                         testing::Values(DroneCase { 0, 48000.0, 1 }, DroneCase { 12, 48000.0, 1 },
                                         DroneCase { 24, 48000.0, 1 }, DroneCase { 36, 48000.0, 1 },
                                         DroneCase { 0, 44100.0, 1 }, DroneCase { 36, 44100.0, 1 },
                                         DroneCase { 7, 44100.0, 1 }, DroneCase { 0, 96000.0, 1 },
                                         DroneCase { 36, 96000.0, 1 }, DroneCase { 0, 48000.0, 2 },
                                         DroneCase { 36, 48000.0, 2 }, DroneCase { 0, 48000.0, 4 },
                                         DroneCase { 24, 48000.0, 4 }, DroneCase { 36, 48000.0, 4 }),
                         droneName);
