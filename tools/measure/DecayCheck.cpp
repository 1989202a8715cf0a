// velora_decay_check: holds the decay readout (core/AlgorithmTables.h) against the decay one hears, measured through
// the engine where nothing was fitted: each macro alone at its ends and the macros together at theirs, at knob values
// between the fitted ones; each macro alone between its fitted points; and settings drawn at random (the same ones on
// every run). Prints the worst error per row and the count outside 20 %. velora_decay_fit writes the tables.
//
// --mode tail: with the decay knob at its top and at 12 and the macros at the 27 combinations of 0, 50 and 100,
// measures the time the output takes to fall 90 dB under its peak (whichever band rings longest) over the readout, and
// prints the larger of the two as the rows of kTailFallFactors (core/TailFallFactors.h), rounded up. --mode ring: the
// seconds themselves with the knob at 2.5, the rows of kTailRingSeconds (what rings on, at high macros, however short
// the knob makes the mid band).
//
//   velora_decay_check [--mode check|tail|ring] [--algos 0-21] [--threads 8]
#include "core/AlgorithmTables.h"
#include "dsp/reverb/AlgoInfo.h"
#include "tools/measure/AudioMeasures.h"
#include "tools/measure/DecayJobs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace
{
using DecayJobs::Job;
using DecayJobs::kCentre;
using DecayJobs::positionName;
using EngineDecay::Macros;

float shown(int ui, int position, float knob, Macros m = kCentre)
{
    return decayReadoutSeconds(knob, ui, position, m.m1, m.m2, m.m3);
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
int fitTail(int first, int last, int threads, bool ring)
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
    onThreads(jobs.size(), threads, [&](size_t j) {
        TailJob& job = jobs[j];
        const Macros m = macrosOf(job.point);
        for (const float knob : ring ? std::vector<float> { 2.5f } : std::vector<float> { kDecayKnobMax, 12.0f })
        {
            const double shownSeconds = shown(job.ui, job.position, knob, m);
            double render = std::max(3.0 * shownSeconds, 4.0) + 1.0;
            double fall = -1.0;
            while ((fall = fallTo90dB(job.ui, job.position, knob, m, render)) < 0.0 && render < 400.0)
                render *= 1.8;
            job.factor = std::max(job.factor, (fall > 0.0 ? fall : render) / (ring ? 1.0 : shownSeconds));
        }
    });
    for (int u = first; u <= last; ++u)
    {
        std::printf("    { // %s\n", kAlgoInfo[u].title);
        for (int p = 0; p < kNumCharPositions; ++p)
        {
            std::printf("        { ");
            for (int point = 0; point < 27; ++point)
            {
                const double f = jobs[static_cast<size_t>(((u - first) * kNumCharPositions + p) * 27 + point)].factor;
                if (ring)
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
                    jobs.push_back({ u, p, knob, { level, 50.0f, 50.0f }, shown(u, p, knob) });
                    jobs.push_back({ u, p, knob, { 50.0f, level, 50.0f }, shown(u, p, knob) });
                    jobs.push_back({ u, p, knob, { 50.0f, 50.0f, level }, shown(u, p, knob) });
                    jobs.push_back({ u, p, knob, { level, level, level }, shown(u, p, knob) });
                }
                jobs.push_back({ u, p, knob, kCentre, shown(u, p, knob) });
            }
            for (const float knob : { 1.6f, 7.0f })
                for (const float level : { 6.25f, 31.25f, 56.25f, 81.25f, 93.75f })
                {
                    jobs.push_back({ u, p, knob, { level, 50.0f, 50.0f }, shown(u, p, knob) });
                    jobs.push_back({ u, p, knob, { 50.0f, level, 50.0f }, shown(u, p, knob) });
                    jobs.push_back({ u, p, knob, { 50.0f, 50.0f, level }, shown(u, p, knob) });
                }
            for (int i = 0; i < 12; ++i)
            {
                const float knob = knobDraw(random);
                const Macros drawn { macroDraw(random), macroDraw(random), macroDraw(random) };
                jobs.push_back({ u, p, knob, drawn, shown(u, p, knob) });
            }
        }
    DecayJobs::measureAll(jobs, threads);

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
    = "usage: velora_decay_check [--mode check|tail|ring] [--algos FIRST[-LAST]] [--threads N]\n"
      "  --mode check (default): measures the decay readout of every algorithm (or those --algos names) and position\n"
      "  against the sound where nothing was fitted and prints the worst error per row and the count outside 20 %;\n"
      "  --mode tail measures the time to fall 90 dB over the readout with the knob at its top and at 12, at the 27\n"
      "  combinations of the macros at 0, 50 and 100, and prints the rows of kTailFallFactors; --mode ring prints the\n"
      "  seconds themselves with the knob at 2.5, the rows of kTailRingSeconds. One thread per core unless --threads\n"
      "  says otherwise\n";
} // namespace

int main(int argc, char** argv)
{
    DecayJobs::CommandLine line;
    if (!line.read(argc, argv, { "--mode" }))
    {
        std::fputs(kUsage, line.help ? stdout : stderr);
        return line.help ? 0 : 2;
    }
    const std::string mode = line.values[0].empty() ? "check" : line.values[0];
    if (mode == "check")
        return check(line.first, line.last, line.threads);
    if (mode == "tail" || mode == "ring")
        return fitTail(line.first, line.last, line.threads, mode == "ring");
    std::fputs(kUsage, stderr);
    return 2;
}
