// The factory preset "Drone in A" through the processor: after a burst of noise the drone rings on A (110 Hz and its
// odd partials), in tune within 1 %.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "presets/FactoryPresets.h"
#include "tests/presets/PresetLibraryTestSupport.h"

namespace
{
constexpr double kRate = 48000.0;

// Power (dB) of x (already windowed) at `hz`: one DFT bin at any frequency, the phasor turned by a rotation.
double powerDbAt (const std::vector<double>& x, double hz)
{
    const double w = 2.0 * juce::MathConstants<double>::pi * hz / kRate;
    const double c = std::cos (w), s = std::sin (w);
    double re = 0.0, im = 0.0, pr = 1.0, pi = 0.0;
    for (double v : x)
    {
        re += v * pr;
        im -= v * pi;
        const double t = pr * c - pi * s;
        pi = pr * s + pi * c;
        pr = t;
    }
    return 10.0 * std::log10 (re * re + im * im + 1e-300);
}

struct Peak
{
    double hz = 0.0;
    double prominenceDb = 0.0;  // above the median of the searched band
};

// The strongest frequency within +-15 % of `hz`, on a 0.1 Hz grid.
Peak strongestNear (const std::vector<double>& x, double hz)
{
    Peak peak;
    double best = -1e300;
    std::vector<double> band;
    for (double f = 0.85 * hz; f <= 1.15 * hz; f += 0.1)
    {
        const double db = powerDbAt (x, f);
        band.push_back (db);
        if (db > best)
        {
            best = db;
            peak.hz = f;
        }
    }
    std::nth_element (band.begin(), band.begin() + (long) band.size() / 2, band.end());
    peak.prominenceDb = best - band[band.size() / 2];
    return peak;
}
} // namespace

TEST (DroneInAPreset, RingsOnAAndItsOddPartials)
{
    ScratchHome home;
    VeloraReverbAudioProcessor p;
    int program = -1;
    for (int i = 0; i < p.getNumPrograms(); ++i)
        if (p.getProgramName (i) == "Drone in A")
            program = i;
    ASSERT_GE (program, 0);
    p.setCurrentProgram (program);
    p.prepareToPlay (kRate, 512);

    // 0.3 s of noise, then 3.2 s of the ring; the last 2 s are analysed.
    std::mt19937 gen (11);
    std::uniform_real_distribution<float> dist (-0.3f, 0.3f);
    std::vector<float> mono;
    juce::MidiBuffer midi;
    const int blocks = (int) (3.5 * kRate / 512);
    for (int b = 0; b < blocks; ++b)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        for (int i = 0; i < 512; ++i)
        {
            const float x = b * 512 + i < (int) (0.3 * kRate) ? dist (gen) : 0.0f;
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, x);
        }
        p.processBlock (buffer, midi);
        for (int i = 0; i < 512; ++i)
            mono.push_back (buffer.getSample (0, i) + buffer.getSample (1, i));
    }
    std::vector<double> tail (mono.end() - (long) (2.0 * kRate), mono.end());
    for (size_t i = 0; i < tail.size(); ++i)
        tail[i] *= 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * (double) i / (double) tail.size());

    for (int k : { 1, 3 })
    {
        const Peak peak = strongestNear (tail, 110.0 * k);
        EXPECT_NEAR (peak.hz, 110.0 * k, 1.1 * k) << "partial " << k;
        EXPECT_GT (peak.prominenceDb, 20.0) << "partial " << k;
    }
}
