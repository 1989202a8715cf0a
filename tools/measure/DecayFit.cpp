// velora_decay_fit: measures what the decay knob really does and writes the readout table from it.
//
// For every algorithm and position it renders impulse responses through the engine (wet only, filters open, preamp
// off, macros at 50 %) at the readout's anchor knobs, measures the mid-band (500 Hz - 2 kHz) T30, and prints the
// measured table (for the gated position, the length of the burst), how far today's readout is from it (worst error per row, also half-way between anchors) and the
// rows in the form of kDecayReadout. Dips under 5 % between neighbouring anchors are measurement noise and are held
// flat, so the readout never falls while the knob rises unless the sound does.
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
// The anchors, then the knobs half-way between them (where the interpolation is checked).
constexpr int kNumMeasured = 2 * kNumDecayAnchors - 1;

float measuredKnob(int k)
{
    if (k < kNumDecayAnchors)
        return kDecayAnchorKnobs[k];
    const int i = k - kNumDecayAnchors;
    return 0.5f * (kDecayAnchorKnobs[i] + kDecayAnchorKnobs[i + 1]);
}

// Mid-band T30 at one setting; the render is long enough for the compensated T30 even if the readout is far off.
double measure(int ui, int position, float knob)
{
    const double seconds = std::clamp(2.4 * decayReadoutSeconds(knob, ui, position) + 1.0, 2.0, 90.0);
    return EngineDecay::readoutMeasure(ui, position, knob, seconds);
}

constexpr const char* kUsage = "usage: velora_decay_fit [--algos FIRST[-LAST]] [--threads N]\n"
                                "  measures the mid-band T30 of every algorithm (or those --algos names) and position at\n"
                                "  the decay readout's anchor knobs, one thread per core unless --threads says\n"
                                "  otherwise, and prints the measured table and the readout rows\n";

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
        else
            return usage();
    }

    struct Job
    {
        int ui, position, knob;
    };
    std::vector<Job> jobs;
    for (int u = first; u <= last; ++u)
        for (int p = 0; p < kNumCharPositions; ++p)
            for (int k = 0; k < kNumMeasured; ++k)
                jobs.push_back({ u, p, k });
    // Longest renders first, so the threads finish together.
    std::sort(jobs.begin(), jobs.end(), [](const Job& a, const Job& b) {
        return decayReadoutSeconds(measuredKnob(a.knob), a.ui, a.position)
               > decayReadoutSeconds(measuredKnob(b.knob), b.ui, b.position);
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
                    const double shown = decayReadoutSeconds(measuredKnob(k), u, p);
                    const double error = shown / measured[u][p][k] - 1.0;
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
