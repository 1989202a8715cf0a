/*
 * Turns sampled signals into level, decay and spectrum figures, and reads WAV files into the float
 * channels such signals start from. Two building blocks carry most of the work: windowed mean
 * squares for levels over time, and an averaged FFT power spectrum for pitch content. The decay
 * and tonality measures both start from the envelope, and the tonality measure then passes a
 * flattened stretch of the tail to the spectrum. No state outlives a call: the filter functions
 * build their sections afresh, so each run starts from zero memory. Results that cannot be
 * measured keep their -1 defaults, and silence reads as -300 dB.
 */
#include "tools/measure/AudioMeasures.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <fstream>

namespace AudioMeasures
{
namespace
{
constexpr double kPi = 3.14159265358979323846;

// In-place radix-2 FFT; size a power of two.
void fft(std::vector<std::complex<double>>& a)
{
    const std::size_t n = a.size();
    // Bit-reversal permutation: j counts upwards with its bits mirrored, so for n = 8 it runs 0,
    // 4, 2, 6, 1, 5, 3, 7. The butterflies below need this input order to leave the output in
    // natural order.
    for (std::size_t i = 1, j = 0; i < n; ++i)
    {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        // Each pair is met twice, once from either side; swapping only when i < j keeps the second
        // visit from undoing the first.
        if (i < j)
            std::swap(a[i], a[j]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1)
    {
        // The negative angle makes this the forward transform. Nothing is divided by n, so
        // magnitudes grow with the FFT size.
        const double angle = -2.0 * kPi / static_cast<double>(len);
        const std::complex<double> step(std::cos(angle), std::sin(angle));
        for (std::size_t i = 0; i < n; i += len)
        {
            std::complex<double> w(1.0, 0.0);
            for (std::size_t k = 0; k < len / 2; ++k)
            {
                const std::complex<double> u = a[i + k];
                const std::complex<double> v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= step;
            }
        }
    }
}

// The sections come in by value, so their memory is a private copy. Each section filters the whole
// signal in place before the next one starts, which gives the same result as running all of them
// sample by sample.
std::vector<double> runCascade(const std::vector<double>& x, std::vector<Biquad> sections)
{
    std::vector<double> y(x);
    for (Biquad& s : sections)
        for (double& v : y)
            v = s.process(v);
    return y;
}

// Q of each section of an `order`-pole Butterworth cascade.
std::vector<double> butterworthQs(int order)
{
    std::vector<double> qs;
    // One Q per pole pair: order 4 gives 0.541 and 1.307. An odd order would lose its single real
    // pole to the integer division, hence the even orders the header asks for.
    for (int k = 0; k < order / 2; ++k)
        qs.push_back(1.0 / (2.0 * std::cos(kPi * (2.0 * k + 1.0) / (2.0 * order))));
    return qs;
}

// Takes power, not amplitude, hence the factor 10. The -300 stands in for zero power and is not a
// floor: a power of 1e-40 still returns -400.
double dbOf(double power) { return power > 0.0 ? 10.0 * std::log10(power) : -300.0; }

// Least-squares slope of y over x.
double slopeOf(const std::vector<double>& x, const std::vector<double>& y)
{
    const double n = static_cast<double>(x.size());
    if (x.size() < 2)
        return 0.0;
    double sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i)
    {
        sx += x[i];
        sy += y[i];
        sxx += x[i] * x[i];
        sxy += x[i] * y[i];
    }
    // The denominator is zero when all x are equal. The slope of 0 returned then, as for fewer
    // than two points, is read by the callers as no decay.
    const double d = n * sxx - sx * sx;
    return d != 0.0 ? (n * sxy - sx * sy) / d : 0.0;
}

// Time for 60 dB from the fitted slope of `curveDb` (sampled every `step` samples) between `fromDb` and `toDb`.
double timeFromCurve(const std::vector<double>& curveDb, double secondsPerPoint, double fromDb, double toDb)
{
    // The curve's size serves as "not found" for both indices. The decay curve passed in never
    // rises, so the first crossing of each level is the only one.
    std::size_t first = curveDb.size(), last = curveDb.size();
    for (std::size_t i = 0; i < curveDb.size(); ++i)
    {
        if (first == curveDb.size() && curveDb[i] <= fromDb)
            first = i;
        if (curveDb[i] <= toDb)
        {
            last = i;
            break;
        }
    }
    // Also refuses a curve that drops past both levels within one point, since a line cannot be
    // fitted to a single point.
    if (first >= curveDb.size() || last >= curveDb.size() || last <= first)
        return -1.0;
    std::vector<double> t, db;
    for (std::size_t i = first; i <= last; ++i)
    {
        t.push_back(static_cast<double>(i) * secondsPerPoint);
        db.push_back(curveDb[i]);
    }
    const double slope = slopeOf(t, db);
    // A slope of -30 dB per second gives 2 s. A flat or rising fit has no decay time and returns
    // -1.
    return slope < 0.0 ? -60.0 / slope : -1.0;
}
} // namespace

// All coefficients are divided by a0 here, which is why process() has no a0 term. The gain is 1 at
// 0 Hz. The frequency must lie below half the rate: above it sin(w) turns negative, a2 exceeds 1
// and the recursion grows without limit.
Biquad Biquad::lowPass(double hz, double q, double rate)
{
    const double w = 2.0 * kPi * hz / rate, c = std::cos(w), alpha = std::sin(w) / (2.0 * q), a0 = 1.0 + alpha;
    Biquad b;
    b.b0 = (1.0 - c) / 2.0 / a0;
    b.b1 = (1.0 - c) / a0;
    b.b2 = b.b0;
    b.a1 = -2.0 * c / a0;
    b.a2 = (1.0 - alpha) / a0;
    return b;
}

// The numerator coefficients sum to zero, so a constant offset is removed entirely, while the gain
// at half the rate is 1.
Biquad Biquad::highPass(double hz, double q, double rate)
{
    const double w = 2.0 * kPi * hz / rate, c = std::cos(w), alpha = std::sin(w) / (2.0 * q), a0 = 1.0 + alpha;
    Biquad b;
    b.b0 = (1.0 + c) / 2.0 / a0;
    b.b1 = -(1.0 + c) / a0;
    b.b2 = b.b0;
    b.a1 = -2.0 * c / a0;
    b.a2 = (1.0 - alpha) / a0;
    return b;
}

double Biquad::process(double x)
{
    const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    // The older value must move before the newer one overwrites it, for inputs and outputs alike.
    // The memory carries over between calls, so one section serves one continuous signal.
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
}

std::vector<double> highPassed(const std::vector<double>& x, double hz, double rate, int order)
{
    std::vector<Biquad> s;
    for (double q : butterworthQs(order))
        s.push_back(Biquad::highPass(hz, q, rate));
    return runCascade(x, s);
}

std::vector<double> lowPassed(const std::vector<double>& x, double hz, double rate, int order)
{
    std::vector<Biquad> s;
    for (double q : butterworthQs(order))
        s.push_back(Biquad::lowPass(hz, q, rate));
    return runCascade(x, s);
}

std::vector<double> bandPassed(const std::vector<double>& x, double lowHz, double highHz, double rate)
{
    return lowPassed(highPassed(x, lowHz, rate, 4), highHz, rate, 4);
}

std::vector<double> monoSum(const std::vector<float>& left, const std::vector<float>& right)
{
    // The shorter channel sets the length. The sum is not halved, so two identical channels read 6
    // dB above either one.
    std::vector<double> m(std::min(left.size(), right.size()));
    for (std::size_t i = 0; i < m.size(); ++i)
        m[i] = static_cast<double>(left[i]) + static_cast<double>(right[i]);
    return m;
}

std::vector<double> envelopeDb(const std::vector<double>& x, double rate, double windowSeconds)
{
    // The window is cut to whole samples, 480 for 10 ms at 48 kHz, and is at least one so that the
    // loop advances. Samples after the last full window are left out.
    const std::size_t w = std::max<std::size_t>(1, static_cast<std::size_t>(windowSeconds * rate));
    std::vector<double> ms;
    for (std::size_t start = 0; start + w <= x.size(); start += w)
    {
        double e = 0.0;
        for (std::size_t i = start; i < start + w; ++i)
            e += x[i] * x[i];
        ms.push_back(e / static_cast<double>(w));
    }
    // The strongest window becomes 0 dB. A silent signal has no reference to divide by, so all its
    // windows read -300.
    const double top = ms.empty() ? 0.0 : *std::max_element(ms.begin(), ms.end());
    std::vector<double> db;
    for (double e : ms)
        db.push_back(top > 0.0 ? dbOf(e / top) : -300.0);
    return db;
}

// Unlike envelopeDb, this is relative to a mean square of 1, so signals can be compared with each
// other. A full-scale sine reads about -3 dB.
std::vector<double> levelsDbfs(const std::vector<double>& x, double rate, double windowSeconds)
{
    const std::size_t w = std::max<std::size_t>(1, static_cast<std::size_t>(windowSeconds * rate));
    std::vector<double> out;
    for (std::size_t start = 0; start + w <= x.size(); start += w)
    {
        double e = 0.0;
        for (std::size_t i = start; i < start + w; ++i)
            e += x[i] * x[i];
        out.push_back(dbOf(e / static_cast<double>(w)));
    }
    return out;
}

Decay decayTimes(const std::vector<double>& ir, double rate)
{
    Decay d;
    const std::size_t n = ir.size();
    if (n < 16)
        return d;

    // Energy after the end of the render: the decay rate of the last third of the envelope (10 ms windows), continued.
    const double window = 0.01;
    const std::vector<double> env = envelopeDb(ir, rate, window);
    double tailEnergy = 0.0;
    {
        std::vector<double> t, db;
        // Windows of digital silence are skipped, because their -300 dB would drag the fitted
        // slope far below the real decay rate. Times are taken at the window centres, hence the
        // 0.5.
        for (std::size_t i = env.size() * 2 / 3; i < env.size(); ++i)
            if (env[i] > -250.0)
            {
                t.push_back((static_cast<double>(i) + 0.5) * window);
                db.push_back(env[i]);
            }
        const double slope = slopeOf(t, db); // dB per second
        // With fewer than four points or hardly any fall, no extrapolation is made and the tail
        // energy stays zero.
        if (t.size() >= 4 && slope < -0.01)
        {
            // The envelope is in dB relative to its strongest window, so that window's mean square
            // is found again here to turn the extrapolated level back into energy.
            double top = 0.0; // the envelope's reference, as a mean square per sample
            const std::size_t w = static_cast<std::size_t>(window * rate);
            for (std::size_t start = 0; start + w <= n; start += w)
            {
                double e = 0.0;
                for (std::size_t i = start; i < start + w; ++i)
                    e += ir[i] * ir[i];
                top = std::max(top, e / static_cast<double>(w));
            }
            // A least-squares line passes through the mean of its points, so the mean and the
            // slope are enough to read the level at the end of the render.
            double mt = 0.0, mdb = 0.0;
            for (std::size_t i = 0; i < t.size(); ++i)
            {
                mt += t[i];
                mdb += db[i];
            }
            mt /= static_cast<double>(t.size());
            mdb /= static_cast<double>(t.size());
            const double endSeconds = static_cast<double>(n) / rate;
            const double endDb = mdb + slope * (endSeconds - mt);
            // Converts dB per second to the exponent of a power decay: -60 dB per second becomes
            // -13.8. The integral of that decay from the end to infinity is the end power divided
            // by 13.8, and the factor `rate` turns seconds into samples, here about 3474 samples'
            // worth at 48 kHz.
            const double k = slope * std::log(10.0) / 10.0; // per second, negative
            tailEnergy = top * std::pow(10.0, endDb / 10.0) * rate / (-k);
        }
    }

    // Backward integral, one point a millisecond.
    const std::size_t step = std::max<std::size_t>(1, static_cast<std::size_t>(rate / 1000.0));
    // One element more than the response, so that the sum can start from the extrapolated tail
    // energy. Starting from zero would bend the curve down towards the end of a short render and
    // shorten the measured times.
    std::vector<double> edc(n + 1, 0.0);
    edc[n] = tailEnergy;
    for (std::size_t i = n; i-- > 0;)
        edc[i] = edc[i + 1] + ir[i] * ir[i];
    // Written as a negation so that NaN is refused along with zero energy.
    if (!(edc[0] > 0.0))
        return d;
    std::vector<double> curve;
    for (std::size_t i = 0; i < n; i += step)
        curve.push_back(dbOf(edc[i] / edc[0]));
    // Taken from the whole-sample step rather than assumed to be 1 ms: at 44.1 kHz the step is 44
    // samples, or 0.998 ms.
    const double secondsPerPoint = static_cast<double>(step) / rate;
    d.edt = timeFromCurve(curve, secondsPerPoint, 0.0, -10.0);
    d.t20 = timeFromCurve(curve, secondsPerPoint, -5.0, -25.0);
    d.t30 = timeFromCurve(curve, secondsPerPoint, -5.0, -35.0);
    return d;
}

std::vector<double> powerSpectrum(const std::vector<double>& x, std::size_t from, std::size_t to, int fftSize)
{
    const std::size_t size = static_cast<std::size_t>(fftSize);
    std::vector<double> power(size / 2 + 1, 0.0);
    to = std::min(to, x.size());
    if (to <= from)
        return power;
    std::vector<double> hann(size);
    // Dividing by the size, not by size - 1, makes half-overlapped windows add up to exactly 1 at
    // each sample.
    for (std::size_t i = 0; i < size; ++i)
        hann[i] = 0.5 - 0.5 * std::cos(2.0 * kPi * static_cast<double>(i) / static_cast<double>(size));
    const std::size_t length = to - from;
    const std::size_t hop = size / 2;
    int frames = 0;
    std::vector<std::complex<double>> buf(size);
    // The first frame runs even when the range is shorter than the FFT; it is then padded with
    // zeros and stays the only one. Otherwise only whole frames count: 40000 samples at size 16384
    // give starts 0, 8192 and 16384, and the last 7232 samples go unused.
    for (std::size_t start = from; frames == 0 || start + size <= to; start += hop)
    {
        for (std::size_t i = 0; i < size; ++i)
        {
            const std::size_t j = start + i;
            buf[i] = (j < to && (length >= size || i < length)) ? x[j] * hann[i] : 0.0;
        }
        fft(buf);
        for (std::size_t k = 0; k <= size / 2; ++k)
            power[k] += std::norm(buf[k]);
        ++frames;
        if (length < size)
            break;
    }
    // The average makes the result independent of the number of frames, but not of the FFT size or
    // window, so levels compare only between spectra of one size.
    for (double& p : power)
        p /= frames;
    return power;
}

Tonality lateTailTonality(const std::vector<double>& ir, double rate, double t60, int fftSize)
{
    Tonality out;
    const double window = 0.02;
    const std::vector<double> env = envelopeDb(ir, rate, window);
    const std::size_t top = static_cast<std::size_t>(std::max_element(env.begin(), env.end()) - env.begin());
    // Both searches start at the strongest window, so a quiet lead-in before it is not taken for
    // the tail.
    std::size_t i50 = env.size(), i80 = env.size();
    for (std::size_t i = top; i < env.size(); ++i)
    {
        if (i50 == env.size() && env[i] <= -50.0)
            i50 = i;
        if (i50 != env.size() && env[i] <= -80.0)
        {
            i80 = i;
            break;
        }
    }
    if (i80 >= env.size() || !(t60 > 0.0))
        return out;
    const std::size_t from = static_cast<std::size_t>(static_cast<double>(i50) * window * rate);
    const std::size_t to = std::min(ir.size(), static_cast<std::size_t>(static_cast<double>(i80) * window * rate));
    std::vector<double> flat(ir.begin() + static_cast<std::ptrdiff_t>(from), ir.begin() + static_cast<std::ptrdiff_t>(to));
    // The amplitude gain reaches 1000, or 60 dB, after t60 seconds. It starts from 1 at the
    // segment's beginning, because the share is a ratio and overall level cancels out.
    for (std::size_t i = 0; i < flat.size(); ++i)
        flat[i] *= std::exp(std::log(1000.0) * (static_cast<double>(i) / rate) / t60);
    const std::vector<double> power = powerSpectrum(flat, 0, flat.size(), fftSize);
    const double binHz = rate / fftSize;
    // At 48 kHz with 16384 points a bin is 2.93 Hz wide, so the band covers bins 18 to 4096 and
    // the reach below is 2 bins either side of the strongest.
    const std::size_t lo = static_cast<std::size_t>(std::ceil(50.0 / binHz));
    const std::size_t hi = std::min(power.size() - 1, static_cast<std::size_t>(std::floor(12000.0 / binHz)));
    double total = 0.0;
    std::size_t best = lo;
    for (std::size_t k = lo; k <= hi; ++k)
    {
        total += power[k];
        if (power[k] > power[best])
            best = k;
    }
    const std::size_t reach = static_cast<std::size_t>(std::floor(6.0 / binHz));
    double line = 0.0;
    // The inner min keeps the unsigned subtraction from wrapping below zero. Clamping to the band
    // keeps the line's power part of the total, so the share cannot exceed 1.
    for (std::size_t k = std::max(lo, best - std::min(best, reach)); k <= std::min(hi, best + reach); ++k)
        line += power[k];
    out.share = total > 0.0 ? line / total : 0.0;
    out.lineHz = static_cast<double>(best) * binHz;
    out.fromSeconds = static_cast<double>(from) / rate;
    out.toSeconds = static_cast<double>(to) / rate;
    return out;
}

double peakDbfs(const std::vector<double>& x, double rate, double fromSeconds, double toSeconds)
{
    const std::size_t from = static_cast<std::size_t>(std::max(0.0, fromSeconds * rate));
    const std::size_t to = std::min(x.size(), static_cast<std::size_t>(std::max(0.0, toSeconds * rate)));
    double peak = 0.0;
    for (std::size_t i = from; i < to; ++i)
        peak = std::max(peak, std::fabs(x[i]));
    // The factor is 20 because the peak is an amplitude. A range that is empty or lies past the
    // end of the signal leaves the peak at zero and reads -300.
    return peak > 0.0 ? 20.0 * std::log10(peak) : -300.0;
}

double peakAboveDbfs(const std::vector<double>& x, double rate, double hz, double fromSeconds, double toSeconds)
{
    return peakDbfs(highPassed(x, hz, rate, 8), rate, fromSeconds, toSeconds);
}

std::vector<Peak> spectralPeaks(const std::vector<double>& x, double rate, double fromSeconds, double toSeconds,
                                int count, double minHz, double maxHz, int fftSize)
{
    const std::size_t from = static_cast<std::size_t>(std::max(0.0, fromSeconds * rate));
    const std::size_t to = std::min(x.size(), static_cast<std::size_t>(std::max(0.0, toSeconds * rate)));
    const std::vector<double> power = powerSpectrum(x, from, to, fftSize);
    const double binHz = rate / fftSize;
    std::vector<Peak> peaks;
    for (std::size_t k = 2; k + 2 < power.size(); ++k)
    {
        const double hz = static_cast<double>(k) * binHz;
        // Strict on the left but not on the right, so two equal neighbouring bins at a summit
        // count as one peak.
        if (hz < minHz || hz > maxHz || !(power[k] > power[k - 1] && power[k] >= power[k + 1]))
            continue;
        // Fits a parabola through the three dB levels. With -10, -6 and -8 the shift is +0.17 bins
        // towards the louder neighbour, and the height comes out at -5.92 dB.
        const double a = dbOf(power[k - 1]), b = dbOf(power[k]), c = dbOf(power[k + 1]);
        const double den = a - 2.0 * b + c;
        const double shift = den != 0.0 ? 0.5 * (a - c) / den : 0.0;
        peaks.push_back({ (static_cast<double>(k) + shift) * binHz, b - 0.25 * (a - c) * shift });
    }
    std::sort(peaks.begin(), peaks.end(), [](const Peak& p, const Peak& q) { return p.db > q.db; });
    if (peaks.size() > static_cast<std::size_t>(count))
        peaks.resize(static_cast<std::size_t>(count));
    return peaks;
}

bool readWav(const std::string& path, std::vector<std::vector<float>>& channels, double& rate, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        error = "cannot open " + path;
        return false;
    }
    std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // WAV fields are little-endian. These readers do no range check, so the code around them must
    // make sure the bytes exist.
    auto u16 = [&](std::size_t at) { return static_cast<uint32_t>(data[at] | (data[at + 1] << 8)); };
    auto u32 = [&](std::size_t at) { return u16(at) | (u16(at + 2) << 16); };
    if (data.size() < 12 || std::memcmp(data.data(), "RIFF", 4) != 0 || std::memcmp(data.data() + 8, "WAVE", 4) != 0)
    {
        error = path + " is not a WAV file";
        return false;
    }
    uint32_t format = 0, numChannels = 0, bits = 0;
    std::size_t dataAt = 0, dataBytes = 0;
    for (std::size_t at = 12; at + 8 <= data.size();)
    {
        const uint32_t size = u32(at + 4);
        const std::size_t body = at + 8;
        if (std::memcmp(data.data() + at, "fmt ", 4) == 0 && body + 16 <= data.size())
        {
            format = u16(body);
            numChannels = u16(body + 2);
            rate = static_cast<double>(u32(body + 4));
            bits = u16(body + 14);
            // 0xFFFE marks the extensible header, where the actual format code is in the first two
            // bytes of the sub-format field, 24 bytes into the chunk.
            if (format == 0xFFFE && body + 26 <= data.size())
                format = u16(body + 24);
        }
        else if (std::memcmp(data.data() + at, "data", 4) == 0)
        {
            dataAt = body;
            // Limited to the bytes present, so a file cut short, or one whose header states too
            // large a size, still yields the samples it has.
            dataBytes = std::min<std::size_t>(size, data.size() - body);
        }
        // Chunks are padded to an even length and the size field leaves the pad byte out: a size
        // of 5 advances by 8 + 5 + 1 bytes.
        at = body + size + (size & 1u);
    }
    const bool pcm = format == 1 && (bits == 16 || bits == 24 || bits == 32);
    const bool floats = format == 3 && bits == 32;
    if (numChannels == 0 || dataAt == 0 || !(pcm || floats))
    {
        error = path + ": unsupported WAV format";
        return false;
    }
    // Only whole frames are counted, so a partial frame at the end is dropped.
    const std::size_t bytes = bits / 8, frames = dataBytes / (bytes * numChannels);
    channels.assign(numChannels, std::vector<float>(frames));
    for (std::size_t f = 0; f < frames; ++f)
        for (std::size_t c = 0; c < numChannels; ++c)
        {
            const std::size_t at = dataAt + (f * numChannels + c) * bytes;
            float v = 0.0f;
            // Integers are divided by their negative full scale, so -32768 becomes -1.0 and 32767
            // just under 1. The 24-bit case places its three bytes at the top of an int32 and
            // shifts back down to carry the sign: bytes 00 00 80 give -8388608, or -1.0.
            if (floats)
            {
                const uint32_t raw = u32(at);
                std::memcpy(&v, &raw, 4);
            }
            else if (bits == 16)
                v = static_cast<float>(static_cast<int16_t>(u16(at))) / 32768.0f;
            else if (bits == 24)
                v = static_cast<float>(static_cast<int32_t>((data[at] << 8) | (data[at + 1] << 16) | (data[at + 2] << 24)) >> 8)
                    / 8388608.0f;
            else
                v = static_cast<float>(static_cast<int32_t>(u32(at))) / 2147483648.0f;
            channels[c][f] = v;
        }
    return true;
}
} // namespace AudioMeasures
