// velora_decay_fit: measures what the decay knob really does and fits the readout to it.
//
// For every algorithm and position it renders impulse responses through the engine (wet only, filters open, preamp
// off, macros at 50 %) at a range of knob values, measures the mid-band (500 Hz - 2 kHz) T30, and fits the readout's
// curve {minimum seconds, maximum seconds, exponent} so that the seconds the editor shows are the seconds one hears.
// It prints the measured table, the fit's worst error per row and the new rows in the form of kDecayReadout.
//
//   velora_decay_fit [--algos 0-21] [--threads 8]
#include "core/AlgorithmTables.h"
#include "tools/measure/EngineDecay.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace
{
constexpr float kKnobs[] = { 0.1f, 0.6f, 1.2f, 2.0f, 3.5f, 5.0f, 7.0f, 9.86f, 12.5f, 15.0f, 18.0f, 21.5f, 25.0f };
constexpr int kNumKnobs = sizeof(kKnobs) / sizeof(kKnobs[0]);

float readout(const float row[3], float knob)
{
    const float t = std::clamp((knob - kDecayKnobMin) / kDecayKnobSpan, 0.0f, 1.0f);
    return row[0] + (row[1] - row[0]) * std::pow(t, row[2]);
}

// Mid-band T30 at one setting; the render is long enough for the compensated T30 whatever today's readout says.
double measure(int ui, int position, float knob)
{
    const double seconds = std::clamp(2.4 * readout(kDecayReadout[ui][position], knob) + 1.0, 2.0, 90.0);
    return EngineDecay::midBandSeconds(ui, position, knob, seconds);
}

// Worst |log(readout / measured)| of a row over the measured knobs.
double worstLogError(const float row[3], const double measured[kNumKnobs])
{
    double worst = 0.0;
    for (int k = 0; k < kNumKnobs; ++k)
        if (measured[k] > 0.0)
            worst = std::max(worst, std::fabs(std::log(readout(row, kKnobs[k]) / measured[k])));
    return worst;
}

// Minimax fit of {min, max, exponent} in the log domain: a coarse grid around the measured end points, then
// coordinate refinement.
void fitRow(const double measured[kNumKnobs], float row[3])
{
    row[0] = static_cast<float>(measured[0]);
    row[1] = static_cast<float>(measured[kNumKnobs - 1]);
    row[2] = 1.0f;
    double best = 1e9;
    for (float c = 0.3f; c <= 2.0f; c += 0.01f)
    {
        const float candidate[3] = { row[0], row[1], c };
        const double e = worstLogError(candidate, measured);
        if (e < best)
        {
            best = e;
            row[2] = c;
        }
    }
    for (float step = 0.05f; step > 0.0005f; step *= 0.5f)
        for (bool improved = true; improved;)
        {
            improved = false;
            for (int i = 0; i < 3; ++i)
                for (const float sign : { -1.0f, 1.0f })
                {
                    float candidate[3] = { row[0], row[1], row[2] };
                    candidate[i] *= 1.0f + sign * step;
                    if (!(candidate[0] > 0.0f && candidate[1] > candidate[0] && candidate[2] > 0.1f))
                        continue;
                    const double e = worstLogError(candidate, measured);
                    if (e < best - 1e-9)
                    {
                        best = e;
                        std::copy(candidate, candidate + 3, row);
                        improved = true;
                    }
                }
        }
}
} // namespace

int main(int argc, char** argv)
{
    int first = 0, last = 21;
    int threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    for (int i = 1; i + 1 < argc; i += 2)
    {
        if (std::strcmp(argv[i], "--algos") == 0)
        {
            const int read = std::sscanf(argv[i + 1], "%d-%d", &first, &last);
            if (read < 1)
                return 2;
            if (read == 1)
                last = first;
        }
        if (std::strcmp(argv[i], "--threads") == 0)
            threads = std::max(1, std::atoi(argv[i + 1]));
    }

    struct Job
    {
        int ui, position, knob;
    };
    std::vector<Job> jobs;
    for (int u = first; u <= last; ++u)
        for (int p = 0; p < 3; ++p)
            for (int k = 0; k < kNumKnobs; ++k)
                jobs.push_back({ u, p, k });
    // Longest renders first, so the threads finish together.
    std::sort(jobs.begin(), jobs.end(), [](const Job& a, const Job& b) {
        return readout(kDecayReadout[a.ui][a.position], kKnobs[a.knob])
               > readout(kDecayReadout[b.ui][b.position], kKnobs[b.knob]);
    });
    static double measured[22][3][kNumKnobs];
    std::atomic<size_t> next { 0 };
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            for (size_t j = next++; j < jobs.size(); j = next++)
                measured[jobs[j].ui][jobs[j].position][jobs[j].knob] = measure(jobs[j].ui, jobs[j].position, kKnobs[jobs[j].knob]);
        });
    for (auto& t : pool)
        t.join();

    std::printf("measured mid-band T30 (s) at knob");
    for (const float k : kKnobs)
        std::printf(" %6.2f", static_cast<double>(k));
    std::printf("\n");
    for (int u = first; u <= last; ++u)
        for (int p = 0; p < 3; ++p)
        {
            float row[3];
            fitRow(measured[u][p], row);
            std::printf("u%-2d p%d", u, p);
            for (int k = 0; k < kNumKnobs; ++k)
                std::printf(" %6.2f", measured[u][p][k]);
            std::printf("  old worst %+5.0f %%  fit {%.2f, %.2f, %.2f} worst %+4.1f %%\n",
                        100.0 * (std::exp(worstLogError(kDecayReadout[u][p], measured[u][p])) - 1.0),
                        static_cast<double>(row[0]), static_cast<double>(row[1]), static_cast<double>(row[2]),
                        100.0 * (std::exp(worstLogError(row, measured[u][p])) - 1.0));
        }
    std::printf("\nrows:\n");
    for (int u = first; u <= last; ++u)
    {
        std::printf("    {");
        for (int p = 0; p < 3; ++p)
        {
            float row[3];
            fitRow(measured[u][p], row);
            std::printf(" { %.2ff, %5.2ff, %.2ff }%s", static_cast<double>(row[0]), static_cast<double>(row[1]),
                        static_cast<double>(row[2]), p < 2 ? "," : "");
        }
        std::printf(" },\n");
    }
    return 0;
}
