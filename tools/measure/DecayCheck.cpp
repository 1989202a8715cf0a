// velora_decay_check: holds the decay readout (core/AlgorithmTables.h) against the decay one hears, measured through
// the engine where nothing was fitted: each macro alone at its ends and the macros together at theirs, at knob values
// between the fitted ones; each macro alone between its fitted points; and settings drawn at random (the same ones on
// every run). Prints the worst error per row and the count outside 20 %. velora_decay_fit writes the tables.
//
//   velora_decay_check [--algos 0-21] [--threads 8]
#include "core/AlgorithmTables.h"
#include "dsp/reverb/AlgoInfo.h"
#include "tools/measure/DecayJobs.h"

#include <cmath>
#include <cstdio>
#include <random>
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
    = "usage: velora_decay_check [--algos FIRST[-LAST]] [--threads N]\n"
      "  measures the decay readout of every algorithm (or those --algos names) and position against the sound where\n"
      "  nothing was fitted and prints the worst error per row and the count outside 20 %. One thread per core unless\n"
      "  --threads says otherwise\n";
} // namespace

int main(int argc, char** argv)
{
    DecayJobs::CommandLine line;
    if (!line.read(argc, argv, {}))
    {
        std::fputs(kUsage, line.help ? stdout : stderr);
        return line.help ? 0 : 2;
    }
    return check(line.first, line.last, line.threads);
}
