#pragma once

// The measuring jobs shared by velora_decay_fit (which writes the readout tables) and velora_decay_check (which holds
// the readout against the sound): decay measures through the engine, run on a few threads, and the command line both
// tools read.

#include "core/DecayGrid.h"
#include "tools/measure/EngineDecay.h"
#include "tools/measure/OnThreads.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace DecayJobs
{
using EngineDecay::Macros;

constexpr Macros kCentre {};

// One measure: the readout's measure at a setting, rendered for about as long as `guess` seconds need (and longer
// while that proves too short).
struct Job
{
    int ui, position;
    float knob;
    Macros macros;
    double guess;
    double measured = 0.0;
};

// Measures every job, the longest guesses first so the threads finish together.
inline void measureAll(std::vector<Job>& jobs, int threads)
{
    std::vector<size_t> order(jobs.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return jobs[a].guess > jobs[b].guess; });
    onThreads(order.size(), threads, [&](size_t j) {
        Job& job = jobs[order[j]];
        job.measured = EngineDecay::readoutMeasureAnyLength(job.ui, job.position, job.knob, job.macros, job.guess);
    });
}

// The decay of each position at `knobs` (rising) with the macros at their centre, measured up the knob from the
// bottom: each knob's render is sized from the decay just below it (and rendered longer where that proves too short),
// so no table has to say beforehand how long a position rings. decays[(u - first) * 3 + p][k].
inline std::vector<std::vector<double>> decaysUpTheKnob(int first, int last, const float* knobs, int numKnobs,
                                                         int threads)
{
    std::vector<std::vector<double>> decays(static_cast<size_t>((last - first + 1) * kNumCharPositions),
                                            std::vector<double>(static_cast<size_t>(numKnobs), 0.0));
    onThreads(decays.size(), threads, [&](size_t row) {
        const int u = first + static_cast<int>(row) / kNumCharPositions;
        const int p = static_cast<int>(row) % kNumCharPositions;
        double guess = 0.3;
        for (int k = 0; k < numKnobs; ++k)
        {
            const double m = EngineDecay::readoutMeasureAnyLength(u, p, knobs[k], kCentre, guess);
            decays[row][static_cast<size_t>(k)] = guess = m > 0.0 ? m : guess;
        }
    });
    return decays;
}

inline const char* positionName(int p) { return p == 0 ? "I" : (p == 1 ? "II" : "III"); }

// The options both tools take: --algos FIRST[-LAST], --threads N, and those a tool names in `more` (each with a value,
// handed back in `values`). False for --help (`help` set) or a command line to refuse.
struct CommandLine
{
    int first = 0, last = kNumAlgorithms - 1;
    int threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    std::vector<std::string> values;
    bool help = false;

    bool read(int argc, char** argv, const std::vector<std::string>& more)
    {
        values.assign(more.size(), std::string());
        for (int i = 1; i < argc; ++i)
            if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
            {
                help = true;
                return false;
            }
        for (int i = 1; i < argc; i += 2)
        {
            if (i + 1 == argc)
                return false;
            if (std::strcmp(argv[i], "--algos") == 0)
            {
                const int read = std::sscanf(argv[i + 1], "%d-%d", &first, &last);
                if (read < 1 || first < 0 || last >= kNumAlgorithms || (read == 2 && last < first))
                    return false;
                if (read == 1)
                    last = first;
                continue;
            }
            if (std::strcmp(argv[i], "--threads") == 0)
            {
                threads = std::max(1, std::atoi(argv[i + 1]));
                continue;
            }
            const auto option = std::find(more.begin(), more.end(), argv[i]);
            if (option == more.end())
                return false;
            values[static_cast<size_t>(option - more.begin())] = argv[i + 1];
        }
        return true;
    }
};
} // namespace DecayJobs
