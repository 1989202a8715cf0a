#pragma once

// Offline renders through the reverb engine for the engine, algorithm and placement tests.

#include "dsp/reverb/VeloraReverbDSP.h"
#include "tools/measure/AudioMeasures.h"
#include "tools/measure/OnThreads.h"
#include "tools/measure/PreparedEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

struct EngineRig
{
    // In the state of a new engine after prepare(); an engine a finished rig handed back is prepared again for the
    // next one (tools/measure/PreparedEngine.h), so a test that renders through many rigs pays for one first prepare.
    PreparedEngine::Engine dsp;
    VeloraReverbDSP::BlockParams params;

    // Prepared at `baseRate` and running at baseRate x oversampling, as the processor does it.
    explicit EngineRig(double baseRate = 48000.0, int oversampling = 1) : dsp(PreparedEngine::take(baseRate))
    {
        dsp->setRunningRate(baseRate * oversampling);
    }

    // Renders the two channels in place in blocks of `blockSize`.
    void render(std::vector<float>& left, std::vector<float>& right, int blockSize = 512)
    {
        const int n = static_cast<int>(left.size());
        for (int start = 0; start < n; start += blockSize)
        {
            const int len = std::min(blockSize, n - start);
            dsp->render(left.data() + start, right.data() + start, len, params);
        }
    }

    // Renders `n` samples of silence (or of the given constant) and returns nothing.
    void renderSilence(int n, int blockSize = 512)
    {
        std::vector<float> l(static_cast<size_t>(n), 0.0f), r(static_cast<size_t>(n), 0.0f);
        render(l, r, blockSize);
    }
};

// Runs fn(0) .. fn(count - 1) on a few threads (each with its own engines): the long tails make these renders the
// bulk of the suite's time. Assertions inside fn are thread-safe; SCOPED_TRACE is per thread.
template <typename Fn>
void forEachCase(int count, Fn fn)
{
    // At most four: each worker keeps its own engines (about 130 MB a pair).
    const int workers = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 4);
    onThreads(static_cast<size_t>(count), workers, [&](size_t i) { fn(static_cast<int>(i)); });
}

// Reproducible white noise in [-amp, amp].
inline std::vector<float> noise(int n, uint32_t seed, float amp = 0.5f)
{
    std::vector<float> v(static_cast<size_t>(n));
    uint32_t s = seed;
    for (auto& x : v)
    {
        s = s * 1664525u + 1013904223u;
        x = amp * (static_cast<float>(s >> 8) / 8388608.0f - 1.0f);
    }
    return v;
}

inline double energy(const std::vector<float>& v, size_t from = 0, size_t to = SIZE_MAX)
{
    to = std::min(to, v.size());
    double e = 0.0;
    for (size_t i = from; i < to; ++i)
        e += static_cast<double>(v[i]) * v[i];
    return e;
}

// Reverberation time from the Schroeder backward integral of l^2 + r^2: the -5..-35 dB slope, extrapolated to 60 dB.
inline double t30Seconds(const std::vector<float>& l, const std::vector<float>& r, double rate)
{
    const size_t n = l.size();
    std::vector<double> edc(n + 1, 0.0);
    for (size_t i = n; i-- > 0;)
        edc[i] = edc[i + 1] + static_cast<double>(l[i]) * l[i] + static_cast<double>(r[i]) * r[i];
    if (edc[0] <= 0.0)
        return 0.0;
    size_t i5 = n, i35 = n;
    for (size_t i = 0; i < n; ++i)
    {
        const double db = 10.0 * std::log10(edc[i] / edc[0] + 1e-300);
        if (i5 == n && db <= -5.0)
            i5 = i;
        if (db <= -35.0)
        {
            i35 = i;
            break;
        }
    }
    if (i5 >= n || i35 >= n)
        return -1.0; // did not decay 35 dB within the render
    return 2.0 * static_cast<double>(i35 - i5) / rate;
}

inline double correlation(const std::vector<float>& a, const std::vector<float>& b, size_t from, size_t to)
{
    double ab = 0.0, aa = 0.0, bb = 0.0;
    for (size_t i = from; i < to; ++i)
    {
        ab += static_cast<double>(a[i]) * b[i];
        aa += static_cast<double>(a[i]) * a[i];
        bb += static_cast<double>(b[i]) * b[i];
    }
    return ab / std::sqrt(aa * bb + 1e-300);
}

// Lines of the classic storage an engine has written since they were last cleared, by name ("A3", "B0", "N7").
inline std::set<std::string> dirtyLines(const VeloraReverbDSP& d)
{
    std::set<std::string> s;
    for (int k = 0; k < 16; ++k)
    {
        if (d.allpassBankA[k].dirty)
            s.insert("A" + std::to_string(k));
        if (d.allpassBankB[k].dirty)
            s.insert("B" + std::to_string(k));
    }
    for (int k = 0; k < 8; ++k)
        if (d.fdnLines[k].dirty)
            s.insert("N" + std::to_string(k));
    return s;
}

// The names of lines from..to of one bank.
inline std::set<std::string> lineNames(const char* bank, int from, int to)
{
    std::set<std::string> s;
    for (int k = from; k <= to; ++k)
        s.insert(bank + std::to_string(k));
    return s;
}

inline std::set<std::string> unite(std::initializer_list<std::set<std::string>> parts)
{
    std::set<std::string> s;
    for (const auto& p : parts)
        s.insert(p.begin(), p.end());
    return s;
}

// A listening test for clicks: a 220 Hz sine at -12 dBFS through the engine in blocks of `blockSize`; before each block
// `move(params, seconds)` may change the settings (a knob turned by hand or by automation: a new value every block).
template <class Move>
void renderSineWithMoves(EngineRig& rig, std::vector<float>& left, std::vector<float>& right, double rate,
                         double seconds, int blockSize, Move move)
{
    const int n = static_cast<int>(seconds * rate);
    left.assign(static_cast<size_t>(n), 0.0f);
    for (int i = 0; i < n; ++i)
        left[static_cast<size_t>(i)] = 0.25f * static_cast<float>(std::sin(2.0 * 3.14159265358979 * 220.0 * i / rate));
    right = left;
    for (int start = 0; start < n; start += blockSize)
    {
        move(rig.params, start / rate);
        const int len = std::min(blockSize, n - start);
        rig.dsp->render(left.data() + start, right.data() + start, len, rig.params);
    }
}

// A render's part above 3 kHz, both channels high-passed once, for the peaks of any number of windows of it (a chain
// of changes in one render): a sine through a reverb has nothing up there, so whatever shows is a click or zipper
// noise.
struct ClickMeter
{
    static constexpr double kAboveHz = 3000.0;
    double rate;
    std::vector<double> highLeft, highRight;

    ClickMeter(const std::vector<float>& left, const std::vector<float>& right, double sampleRate)
        : rate(sampleRate),
          highLeft(AudioMeasures::highPassed(std::vector<double>(left.begin(), left.end()), kAboveHz, rate, 8)),
          highRight(AudioMeasures::highPassed(std::vector<double>(right.begin(), right.end()), kAboveHz, rate, 8))
    {
    }

    // The highest peak of either channel within [fromSeconds, toSeconds), in dBFS.
    double peakDbfs(double fromSeconds, double toSeconds) const
    {
        return std::max(AudioMeasures::peakDbfs(highLeft, rate, fromSeconds, toSeconds),
                        AudioMeasures::peakDbfs(highRight, rate, fromSeconds, toSeconds));
    }
};

// The highest peak above 3 kHz of either channel within [fromSeconds, toSeconds), in dBFS, for one window of a render.
inline double clickPeakDbfs(const std::vector<float>& left, const std::vector<float>& right, double rate,
                            double fromSeconds, double toSeconds)
{
    return ClickMeter(left, right, rate).peakDbfs(fromSeconds, toSeconds);
}
