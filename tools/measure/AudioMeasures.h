#pragma once

// Measures a musician hears, in numbers: reverberation time by Schroeder's backward integral, the tonality of a late
// tail, the level of clicks above 3 kHz, spectral peaks and levels over time. Plain C++ (no framework), shared by the
// tests, which render through the engine, and by velora_measure, which reads renders of the built plug-in.

#include <cstddef>
#include <string>
#include <vector>

namespace AudioMeasures
{
// One second-order section (Direct Form I, double precision).
struct Biquad
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;

    static Biquad lowPass(double hz, double q, double rate);
    static Biquad highPass(double hz, double q, double rate);
    double process(double x);
};

// Butterworth cascades of `order` (even) poles, run forward over the signal.
std::vector<double> highPassed(const std::vector<double>& x, double hz, double rate, int order = 8);
std::vector<double> lowPassed(const std::vector<double>& x, double hz, double rate, int order = 8);
// The band between `lowHz` and `highHz`, fourth-order skirts on both sides.
std::vector<double> bandPassed(const std::vector<double>& x, double lowHz, double highHz, double rate);

// Left + right of a stereo pair, in double.
std::vector<double> monoSum(const std::vector<float>& left, const std::vector<float>& right);

struct Decay
{
    double edt = -1.0; // early decay time: 0..-10 dB, extrapolated to 60 dB (seconds)
    double t20 = -1.0; // -5..-25 dB, extrapolated to 60 dB
    double t30 = -1.0; // -5..-35 dB, extrapolated to 60 dB
    // The best of the three the render allows: T30, else T20 (seconds; -1 when the render never fell 25 dB).
    double best() const { return t30 > 0.0 ? t30 : t20; }
};

// Reverberation times of an impulse response from its Schroeder backward integral. Slopes are least-squares fits of the
// decay curve in dB. A render that stops before the tail has died is compensated: the energy after its end is
// extrapolated from the decay rate of its last stretch, so a render only a little longer than the T20 or T30 range
// still measures true times.
Decay decayTimes(const std::vector<double>& ir, double rate);

// Level in dB relative to the strongest window of the smoothed envelope (mean square over `windowSeconds`), one value
// per window.
std::vector<double> envelopeDb(const std::vector<double>& x, double rate, double windowSeconds);

// Level in dBFS (RMS) of each window of `windowSeconds`.
std::vector<double> levelsDbfs(const std::vector<double>& x, double rate, double windowSeconds);

// Tonality of a late tail: where the smoothed envelope falls from -50 to -80 dB below its maximum, the decay is undone
// (a gain of exp(ln(1000) t / t60)), the power spectrum is taken (Welch, Hann windows of `fftSize` points, half overlap)
// between 50 Hz and 12 kHz, and the power within +-6 Hz of the strongest bin is divided by the total. 1 is one pure
// tone; diffuse noise gives a few hundredths. Returns -1 when the response never falls 80 dB.
struct Tonality
{
    double share = -1.0;     // power share of the strongest line
    double lineHz = 0.0;     // its frequency
    double fromSeconds = 0.0, toSeconds = 0.0;
};
Tonality lateTailTonality(const std::vector<double>& ir, double rate, double t60, int fftSize = 16384);

// Peak within [fromSeconds, toSeconds), in dBFS (-300 for silence).
double peakDbfs(const std::vector<double>& x, double rate, double fromSeconds, double toSeconds);

// Peak above `hz` (eighth-order high-pass) within [fromSeconds, toSeconds), in dBFS (-300 for silence). The filter
// runs forward from the start of x: for many windows of one signal, high-pass it once and take peakDbfs of each.
double peakAboveDbfs(const std::vector<double>& x, double rate, double hz, double fromSeconds, double toSeconds);

// Power spectrum (Welch, Hann, half overlap) of x[from, to): power per bin, bin width rate / fftSize.
std::vector<double> powerSpectrum(const std::vector<double>& x, std::size_t from, std::size_t to, int fftSize);

// The `count` strongest spectral peaks (local maxima, refined by parabolic interpolation), strongest first, in Hz.
struct Peak
{
    double hz = 0.0;
    double db = 0.0;
};
std::vector<Peak> spectralPeaks(const std::vector<double>& x, double rate, double fromSeconds, double toSeconds,
                                int count, double minHz = 20.0, double maxHz = 20000.0, int fftSize = 65536);

// A WAV file (PCM 16/24/32 or 32-bit float) as float channels; false with `error` set when it cannot be read.
bool readWav(const std::string& path, std::vector<std::vector<float>>& channels, double& rate, std::string& error);
} // namespace AudioMeasures
