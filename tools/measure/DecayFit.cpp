// velora_decay_fit: measures what the decay knob and the macros really do and writes the readout tables from it.
//
// --mode knob (the default): for every algorithm and position it renders impulse responses through the engine (wet
// only, filters open, preamp off, macros at 50 %) at the readout's anchor knobs, measures the mid-band
// (500 Hz - 2 kHz) T30, and prints the measured table (for the gated position, the length of the burst), how far
// today's readout is from it (worst error per row, also half-way between anchors) and the rows in the form of
// kDecayReadout. Dips under 5 % between neighbouring anchors are measurement noise and are held flat, so the readout
// never falls while the knob rises unless the sound does.
//
// --mode macros: at each knob value of kDecayMacroKnobs it measures the decay with the macros at their centre and at
// the 44 other settings of kDecayMacroFactors (every combination of the three at 0, 50 and 100, each macro alone every
// 12.5), prints how far today's readout is from them (worst error per row) and the rows of kDecayMacroFactors: each
// setting's decay over the centre's at the same knob.
//
// --mode check: measures the readout against the decay one hears where nothing was fitted: each macro alone at its
// ends and the macros together at theirs, at knob values between the fitted ones; each macro alone between its fitted
// points; and settings drawn at random (the same ones on every run). Prints the worst error per row and the count
// outside 20 %.
//
// --mode tail: at the top of the knob, with the macros at the 27 combinations of 0, 50 and 100, measures the time the
// output takes to fall 90 dB under its peak (whichever band rings longest) over the readout, and prints the rows of
// kTailFallFactors (core/TailFallFactors.h), rounded up; with --knob K below the top, the seconds themselves at that
// knob (the rows of kTailRingSeconds: what rings on, at high macros, however short the knob makes the mid band).
//
//   velora_decay_fit [--mode knob|macros|check|tail] [--algos 0-21] [--threads 8]
#include "core/AlgorithmTables.h"
#include "dsp/reverb/AlgoInfo.h"
#include "tools/measure/EngineDecay.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{
using EngineDecay::Macros;

constexpr Macros kCentre {};

// The anchors, then the knobs half-way between them (where the interpolation is checked).
constexpr int kNumMeasured = 2 * kNumDecayAnchors - 1;

float measuredKnob(int k)
{
    if (k < kNumDecayAnchors)
        return kDecayAnchorKnobs[k];
    const int i = k - kNumDecayAnchors;
    return 0.5f * (kDecayAnchorKnobs[i] + kDecayAnchorKnobs[i + 1]);
}

float shown(int ui, int position, float knob, Macros m = kCentre)
{
    return decayReadoutSeconds(knob, ui, position, m.m1, m.m2, m.m3);
}

// Mid-band T30 at one setting; the render is long enough for the compensated T30 even if the readout is far off.
double measure(int ui, int position, float knob)
{
    const double seconds = std::clamp(2.4 * shown(ui, position, knob) + 1.0, 2.0, 90.0);
    return EngineDecay::readoutMeasure(ui, position, knob, seconds);
}

// The setting of kDecayMacroFactors entry `point`.
Macros macroPoint(int point)
{
    if (point < kDecayMacroAlone)
        return { 50.0f * static_cast<float>(point / 9), 50.0f * static_cast<float>(point / 3 % 3),
                 50.0f * static_cast<float>(point % 3) };
    constexpr float kAloneLevels[kDecayMacroAlonePoints] = { 12.5f, 25.0f, 37.5f, 62.5f, 75.0f, 87.5f };
    Macros m;
    float* const macro[3] = { &m.m1, &m.m2, &m.m3 };
    *macro[(point - kDecayMacroAlone) / kDecayMacroAlonePoints] = kAloneLevels[(point - kDecayMacroAlone) % kDecayMacroAlonePoints];
    return m;
}

// Runs `jobs` measures on `threads` threads, the longest renders first so the threads finish together.
struct Job
{
    int ui, position;
    float knob;
    Macros macros;
    double measured = 0.0;
};

void measureAll(std::vector<Job>& jobs, int threads)
{
    std::vector<size_t> order(jobs.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // The guess is the decay at the centre of the macros, so what is measured never depends on the table being fitted.
    auto guess = [&](size_t i) { return shown(jobs[i].ui, jobs[i].position, jobs[i].knob); };
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return guess(a) > guess(b); });
    std::atomic<size_t> next { 0 };
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            for (size_t j = next++; j < order.size(); j = next++)
            {
                Job& job = jobs[order[j]];
                job.measured = EngineDecay::readoutMeasureAnyLength(job.ui, job.position, job.knob, job.macros,
                                                                    guess(order[j]));
            }
        });
    for (auto& t : pool)
        t.join();
}

const char* positionName(int p) { return p == 0 ? "I" : (p == 1 ? "II" : "III"); }

// A factor as a float literal with three significant digits: "0.253f", "1.25f", "12.5f"; within half a percent of 1,
// the measure's own scatter, "1.0f".
std::string factorText(double factor)
{
    factor = std::fabs(factor - 1.0) < 0.005 ? 1.0 : factor;
    char text[32];
    std::snprintf(text, sizeof(text), "%.3g", factor);
    std::string s = text;
    if (s.find('.') == std::string::npos && s.find('e') == std::string::npos)
        s += ".0";
    return s + "f";
}

int fitKnob(int first, int last, int threads)
{
    struct KnobJob
    {
        int ui, position, knob;
    };
    std::vector<KnobJob> jobs;
    for (int u = first; u <= last; ++u)
        for (int p = 0; p < kNumCharPositions; ++p)
            for (int k = 0; k < kNumMeasured; ++k)
                jobs.push_back({ u, p, k });
    // Longest renders first, so the threads finish together.
    std::sort(jobs.begin(), jobs.end(), [](const KnobJob& a, const KnobJob& b) {
        return shown(a.ui, a.position, measuredKnob(a.knob)) > shown(b.ui, b.position, measuredKnob(b.knob));
    });
    static double measured[kNumAlgorithms][kNumCharPositions][kNumMeasured];
    std::atomic<size_t> next { 0 };
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            for (size_t j = next++; j < jobs.size(); j = next++)
                measured[jobs[j].ui][jobs[j].position][jobs[j].knob]
                    = measure(jobs[j].ui, jobs[j].position, measuredKnob(jobs[j].knob));
        });
    for (auto& t : pool)
        t.join();

    std::printf("measured mid-band T30 (s) at knob");
    for (int k = 0; k < kNumDecayAnchors; ++k)
        std::printf(" %6.2f", static_cast<double>(kDecayAnchorKnobs[k]));
    std::printf("   readout's worst error at anchors / half-way\n");
    for (int u = first; u <= last; ++u)
        for (int p = 0; p < kNumCharPositions; ++p)
        {
            double worst[2] = { 0.0, 0.0 };
            for (int k = 0; k < kNumMeasured; ++k)
                if (measured[u][p][k] > 0.0)
                {
                    const double error = shown(u, p, measuredKnob(k)) / measured[u][p][k] - 1.0;
                    double& w = worst[k < kNumDecayAnchors ? 0 : 1];
                    w = std::fabs(error) > std::fabs(w) ? error : w;
                }
            std::printf("u%-2d p%d", u, p);
            for (int k = 0; k < kNumDecayAnchors; ++k)
                std::printf(" %6.2f", measured[u][p][k]);
            std::printf("   %+5.0f %% / %+5.0f %%\n", 100.0 * worst[0], 100.0 * worst[1]);
            std::printf("  half-way");
            for (int k = kNumDecayAnchors; k < kNumMeasured; ++k)
                std::printf(" %6.2f", measured[u][p][k]);
            std::printf("\n");
        }

    std::printf("\nrows:\n");
    for (int u = first; u <= last; ++u)
    {
        std::printf("    {\n");
        for (int p = 0; p < kNumCharPositions; ++p)
        {
            std::printf("        {");
            double previous = 0.0;
            for (int k = 0; k < kNumDecayAnchors; ++k)
            {
                double seconds = std::max(measured[u][p][k], 0.01);
                if (seconds < previous && seconds >= 0.95 * previous)
                    seconds = previous;
                previous = seconds;
                std::printf(" %5.2ff%s", seconds, k + 1 < kNumDecayAnchors ? "," : "");
            }
            std::printf(" },\n");
        }
        std::printf("    },\n");
    }
    return 0;
}

int fitMacros(int first, int last, int threads)
{
    std::vector<Job> jobs;
    for (int u = first; u <= last; ++u)
        for (int p = 0; p < kNumCharPositions; ++p)
            for (const float knob : kDecayMacroKnobs)
                for (int point = 0; point < kNumDecayMacroPoints; ++point)
                    jobs.push_back({ u, p, knob, macroPoint(point) });
    measureAll(jobs, threads);

    // jobs are in the table's order: [u][p][knob][point].
    auto at = [&](int u, int p, int k, int point) -> const Job& {
        return jobs[static_cast<size_t>(((((u - first) * kNumCharPositions + p) * kNumDecayMacroKnobs + k)
                                         * kNumDecayMacroPoints)
                                        + point)];
    };
    std::printf("readout's worst error over the measured settings, per knob value");
    for (const float knob : kDecayMacroKnobs)
        std::printf(" %6.2f", static_cast<double>(knob));
    std::printf("\n");
    for (int u = first; u <= last; ++u)
        for (int p = 0; p < kNumCharPositions; ++p)
        {
            std::printf("%-28s %-3s", kAlgoInfo[u].title, positionName(p));
            for (int k = 0; k < kNumDecayMacroKnobs; ++k)
            {
                double worst = 0.0;
                for (int point = 0; point < kNumDecayMacroPoints; ++point)
                {
                    const Job& j = at(u, p, k, point);
                    const double error = j.measured > 0.0 ? shown(u, p, j.knob, j.macros) / j.measured - 1.0 : 9.99;
                    worst = std::fabs(error) > std::fabs(worst) ? error : worst;
                }
                std::printf(" %+5.0f%%", 100.0 * worst);
            }
            std::printf("\n");
        }

    std::printf("\nrows:\n");
    for (int u = first; u <= last; ++u)
    {
        std::printf("    { // %s\n", kAlgoInfo[u].title);
        for (int p = 0; p < kNumCharPositions; ++p)
        {
            std::printf("        { // %s\n", positionName(p));
            for (int k = 0; k < kNumDecayMacroKnobs; ++k)
            {
                const double centre = at(u, p, k, kDecayMacroNeutral).measured;
                std::printf("            { // knob %.2f\n", static_cast<double>(kDecayMacroKnobs[k]));
                for (int point = 0; point < kNumDecayMacroPoints; ++point)
                {
                    const double m = at(u, p, k, point).measured;
                    const double factor = point == kDecayMacroNeutral || !(centre > 0.0) || !(m > 0.0)
                                              ? 1.0
                                              : std::clamp(m / centre, 0.001, 1000.0);
                    // Nine combinations to a line, then one line per macro alone.
                    const int inLine = point < kDecayMacroAlone ? point % 9 : (point - kDecayMacroAlone) % kDecayMacroAlonePoints;
                    const bool lineEnd = point < kDecayMacroAlone ? inLine == 8 : inLine == kDecayMacroAlonePoints - 1;
                    std::printf("%s%s%s", inLine == 0 ? "                " : " ", factorText(factor).c_str(),
                                point + 1 < kNumDecayMacroPoints ? (lineEnd ? ",\n" : ",") : "\n");
                }
                std::printf("            },\n");
            }
            std::printf("        },\n");
        }
        std::printf("    },\n");
    }
    return 0;
}

// Seconds after the impulse until the output (0.05 s windows of the mono sum) stays more than 90 dB under its peak;
// -1 when it has not by the end of the render.
double fallTo90dB(int ui, int position, float knob, Macros macros, double renderSeconds)
{
    constexpr double rate = 48000.0;
    const auto levels
        = AudioMeasures::levelsDbfs(EngineDecay::impulseResponse(ui, position, knob, renderSeconds, macros, rate), rate, 0.05);
    const double top = *std::max_element(levels.begin(), levels.end());
    size_t last = 0;
    for (size_t i = 0; i < levels.size(); ++i)
        if (levels[i] > top - 90.0)
            last = i;
    return last + 3 >= levels.size() ? -1.0 : 0.05 * static_cast<double>(last + 1);
}

// The time to fall 90 dB over the readout, at the top of the knob, with the macros at each of the 27 combinations of 0,
// 50 and 100: the rows of kTailFallFactors. Below the top of the knob (--knob), the time itself in seconds: the rows of
// kTailRingSeconds.
int fitTail(int first, int last, int threads, float knob)
{
    struct TailJob
    {
        int ui, position, point;
        double factor = 0.0;
    };
    std::vector<TailJob> jobs;
    for (int u = first; u <= last; ++u)
        for (int p = 0; p < kNumCharPositions; ++p)
            for (int point = 0; point < 27; ++point)
                jobs.push_back({ u, p, point });
    auto macrosOf = [](int point) {
        return Macros { 50.0f * static_cast<float>(point / 9), 50.0f * static_cast<float>((point / 3) % 3),
                        50.0f * static_cast<float>(point % 3) };
    };
    std::atomic<size_t> next { 0 };
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            for (size_t j = next++; j < jobs.size(); j = next++)
            {
                TailJob& job = jobs[j];
                const Macros m = macrosOf(job.point);
                const double shownSeconds = shown(job.ui, job.position, knob, m);
                double render = std::max(3.0 * shownSeconds, 4.0) + 1.0;
                double fall = -1.0;
                while ((fall = fallTo90dB(job.ui, job.position, knob, m, render)) < 0.0 && render < 400.0)
                    render *= 1.8;
                job.factor = (fall > 0.0 ? fall : render) / (knob < kDecayKnobMax ? 1.0 : shownSeconds);
            }
        });
    for (auto& t : pool)
        t.join();
    for (int u = first; u <= last; ++u)
    {
        std::printf("    { // %s\n", kAlgoInfo[u].title);
        for (int p = 0; p < kNumCharPositions; ++p)
        {
            std::printf("        { ");
            for (int point = 0; point < 27; ++point)
            {
                const double f = jobs[static_cast<size_t>(((u - first) * kNumCharPositions + p) * 27 + point)].factor;
                if (knob < kDecayKnobMax)
                    std::printf("%.1ff%s", std::ceil(f * 10.0) / 10.0, point < 26 ? ", " : "");
                else
                    std::printf("%.2ff%s", std::ceil(f * 100.0) / 100.0, point < 26 ? ", " : "");
            }
            std::printf(" }%s // %s\n", p < 2 ? "," : "", positionName(p));
        }
        std::printf("    },\n");
    }
    return 0;
}

int check(int first, int last, int threads)
{
    std::vector<Job> jobs;
    std::mt19937 random(20240611);
    std::uniform_real_distribution<float> knobDraw(0.1f, 25.0f), macroDraw(0.0f, 100.0f);
    // Knob values between the fitted ones (the readout test's 1.6 and 23 among them).
    const float between[] = { 0.3f, 0.9f, 1.6f, 2.7f, 4.2f, 7.0f, 13.0f, 23.0f };
    for (int u = first; u <= last; ++u)
        for (int p = 0; p < kNumCharPositions; ++p)
        {
            for (const float knob : between)
            {
                for (const float level : { 0.0f, 100.0f })
                {
                    jobs.push_back({ u, p, knob, { level, 50.0f, 50.0f } });
                    jobs.push_back({ u, p, knob, { 50.0f, level, 50.0f } });
                    jobs.push_back({ u, p, knob, { 50.0f, 50.0f, level } });
                    jobs.push_back({ u, p, knob, { level, level, level } });
                }
                jobs.push_back({ u, p, knob, kCentre });
            }
            for (const float knob : { 1.6f, 7.0f })
                for (const float level : { 6.25f, 31.25f, 56.25f, 81.25f, 93.75f })
                {
                    jobs.push_back({ u, p, knob, { level, 50.0f, 50.0f } });
                    jobs.push_back({ u, p, knob, { 50.0f, level, 50.0f } });
                    jobs.push_back({ u, p, knob, { 50.0f, 50.0f, level } });
                }
            for (int i = 0; i < 12; ++i)
            {
                const float knob = knobDraw(random);
                jobs.push_back({ u, p, knob, { macroDraw(random), macroDraw(random), macroDraw(random) } });
            }
        }
    measureAll(jobs, threads);

    int outside = 0;
    std::printf("%-28s %-3s %5s  %-28s %8s %8s %7s\n", "algorithm", "pos", "knob", "macros", "shown", "measured",
                "error");
    for (int u = first; u <= last; ++u)
        for (int p = 0; p < kNumCharPositions; ++p)
        {
            const Job* worst = nullptr;
            double worstError = 0.0;
            for (const Job& j : jobs)
                if (j.ui == u && j.position == p)
                {
                    const double error = j.measured > 0.0 ? shown(u, p, j.knob, j.macros) / j.measured - 1.0 : 9.99;
                    outside += std::fabs(error) > 0.2 ? 1 : 0;
                    if (worst == nullptr || std::fabs(error) > std::fabs(worstError))
                        worst = &j, worstError = error;
                }
            if (worst == nullptr)
                continue;
            char macros[64];
            std::snprintf(macros, sizeof(macros), "%.1f %.1f %.1f", static_cast<double>(worst->macros.m1),
                          static_cast<double>(worst->macros.m2), static_cast<double>(worst->macros.m3));
            std::printf("%-28s %-3s %5.2f  %-28s %8.2f %8.2f %+6.0f%%\n", kAlgoInfo[u].title, positionName(p),
                        static_cast<double>(worst->knob), macros,
                        static_cast<double>(shown(u, p, worst->knob, worst->macros)), worst->measured,
                        100.0 * worstError);
        }
    std::printf("\n%d of %zu settings outside +-20 %%\n", outside, jobs.size());
    return 0;
}

constexpr const char* kUsage
    = "usage: velora_decay_fit [--mode knob|macros|check|tail] [--algos FIRST[-LAST]] [--threads N]\n"
      "  --mode knob (default): measures the mid-band T30 of every algorithm (or those --algos names) and position at\n"
      "  the decay readout's anchor knobs and prints the measured table and the readout rows; --mode macros measures\n"
      "  the macros' factors and prints the rows of the macro table; --mode check measures the readout between the\n"
      "  fitted points; --mode tail measures the time to fall 90 dB at the top of the knob over the readout, at the\n"
      "  27 combinations of the macros at 0, 50 and 100, and prints the rows of the tail table. One thread per core\n"
      "  unless --threads says otherwise\n";

// Prints the usage on stdout for --help (status 0), on stderr for a refused command line (status 2).
int usage(bool asked = false)
{
    std::fputs(kUsage, asked ? stdout : stderr);
    return asked ? 0 : 2;
}
} // namespace

int main(int argc, char** argv)
{
    int first = 0, last = kNumAlgorithms - 1;
    int threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    std::string mode = "knob";
    float knob = kDecayKnobMax;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
            return usage(true);
    for (int i = 1; i < argc; i += 2)
    {
        if (i + 1 == argc)
            return usage();
        if (std::strcmp(argv[i], "--algos") == 0)
        {
            const int read = std::sscanf(argv[i + 1], "%d-%d", &first, &last);
            if (read < 1 || first < 0 || last >= kNumAlgorithms || (read == 2 && last < first))
                return usage();
            if (read == 1)
                last = first;
        }
        else if (std::strcmp(argv[i], "--threads") == 0)
            threads = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--mode") == 0)
            mode = argv[i + 1];
        else if (std::strcmp(argv[i], "--knob") == 0)
            knob = std::min(kDecayKnobMax, std::max(kDecayKnobMin, static_cast<float>(std::atof(argv[i + 1]))));
        else
            return usage();
    }
    if (mode == "knob")
        return fitKnob(first, last, threads);
    if (mode == "macros")
        return fitMacros(first, last, threads);
    if (mode == "check")
        return check(first, last, threads);
    if (mode == "tail")
        return fitTail(first, last, threads, knob);
    return usage();
}
