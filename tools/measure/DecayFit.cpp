// velora_decay_fit: measures what the decay knob and the macros really do and writes the readout tables from it. It
// reads the grid the tables are measured on (core/DecayGrid.h) and never the tables it writes, so it builds and runs
// whatever they hold, also after a change of the grid and before they fit it again.
//
// --mode knob (the default): for every algorithm and position it renders impulse responses through the engine (wet
// only, filters open, preamp off, macros at 50 %) at the readout's anchor knobs and half-way between them, measures the
// mid-band (500 Hz - 2 kHz) T30 (for the gated position, the length of the burst), and prints the measured table, how
// far straight lines between the anchors miss the sound half-way (worst error per row) and the rows of kDecayReadout
// (core/AlgorithmTables.h). Dips under 5 % between neighbouring anchors are measurement noise and are held flat, so
// the readout never falls while the knob rises unless the sound does.
//
// --mode macros: at each knob value of kDecayMacroKnobs it measures the decay with the macros at their centre and at
// the 44 other settings of the grid (every combination of the three at 0, 50 and 100, each macro alone every 12.5),
// prints how far the macros move the decay (lowest and highest factor per row) and the rows of kDecayMacroFactors:
// each setting's decay over the centre's at the same knob. `--out FILE` writes the whole table file
// (core/DecayMacroFactors.h).
//
// How long each render must be comes from the sound, not from a table: each position is first measured with the
// macros at their centre up the knob from the bottom, each knob's render sized from the decay just below it; every
// measure then renders for about as long as the centre's decay at its knob asks (and longer where that proves short).
// velora_decay_check holds the readout against the sound between the fitted points.
//
//   velora_decay_fit [--mode knob|macros] [--algos 0-21] [--threads 8] [--out FILE]
#include "core/DecayGrid.h"
#include "dsp/reverb/AlgoInfo.h"
#include "tools/measure/DecayJobs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
using DecayJobs::Job;
using DecayJobs::kCentre;
using DecayJobs::positionName;
using EngineDecay::Macros;

// The anchors, then the knobs half-way between them (where the straight lines are checked).
constexpr int kNumMeasured = 2 * kNumDecayAnchors - 1;

float measuredKnob(int k)
{
    if (k < kNumDecayAnchors)
        return kDecayAnchorKnobs[k];
    const int i = k - kNumDecayAnchors;
    return 0.5f * (kDecayAnchorKnobs[i] + kDecayAnchorKnobs[i + 1]);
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
    // The knob values in rising order, for the measures up the knob that size the renders.
    std::vector<int> rising(kNumMeasured);
    for (int k = 0; k < kNumMeasured; ++k)
        rising[static_cast<size_t>(k)] = k;
    std::sort(rising.begin(), rising.end(), [](int a, int b) { return measuredKnob(a) < measuredKnob(b); });
    std::vector<float> risingKnobs;
    for (int k : rising)
        risingKnobs.push_back(measuredKnob(k));
    const auto decays = DecayJobs::decaysUpTheKnob(first, last, risingKnobs.data(), kNumMeasured, threads);
    static double rough[kNumAlgorithms][kNumCharPositions][kNumMeasured];
    for (int u = first; u <= last; ++u)
        for (int p = 0; p < kNumCharPositions; ++p)
            for (int i = 0; i < kNumMeasured; ++i)
                rough[u][p][rising[static_cast<size_t>(i)]]
                    = decays[static_cast<size_t>((u - first) * kNumCharPositions + p)][static_cast<size_t>(i)];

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
        return rough[a.ui][a.position][a.knob] > rough[b.ui][b.position][b.knob];
    });
    static double measured[kNumAlgorithms][kNumCharPositions][kNumMeasured];
    onThreads(jobs.size(), threads, [&](size_t j) {
        const KnobJob& job = jobs[j];
        // Long enough for the compensated T30 of the decay measured up the knob.
        const double seconds = std::clamp(2.4 * rough[job.ui][job.position][job.knob] + 1.0, 2.0, 90.0);
        measured[job.ui][job.position][job.knob]
            = EngineDecay::readoutMeasure(job.ui, job.position, measuredKnob(job.knob), seconds);
    });

    std::printf("measured mid-band T30 (s) at knob");
    for (int k = 0; k < kNumDecayAnchors; ++k)
        std::printf(" %6.2f", static_cast<double>(kDecayAnchorKnobs[k]));
    std::printf("   worst miss of the straight lines half-way\n");
    for (int u = first; u <= last; ++u)
        for (int p = 0; p < kNumCharPositions; ++p)
        {
            double worst = 0.0;
            for (int i = 0; i + 1 < kNumDecayAnchors; ++i)
            {
                const double line = 0.5 * (measured[u][p][i] + measured[u][p][i + 1]);
                const double sound = measured[u][p][kNumDecayAnchors + i];
                const double error = sound > 0.0 ? line / sound - 1.0 : 9.99;
                worst = std::fabs(error) > std::fabs(worst) ? error : worst;
            }
            std::printf("u%-2d p%d", u, p);
            for (int k = 0; k < kNumDecayAnchors; ++k)
                std::printf(" %6.2f", measured[u][p][k]);
            std::printf("   %+5.0f %%\n", 100.0 * worst);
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

// The head of core/DecayMacroFactors.h, as --out writes it.
constexpr const char* kMacroTableHead
    = "// How the macros scale the decay: factors on the decay readout, measured through the engine. Generated data, "
      "written\n"
      "// whole by `velora_decay_fit --mode macros --out core/DecayMacroFactors.h`: measure again rather than edit by "
      "hand. The\n"
      "// knob values and settings it was measured at are in core/DecayGrid.h.\n"
      "#pragma once\n"
      "\n"
      "#include \"core/DecayGrid.h\"\n"
      "\n"
      "inline constexpr float\n"
      "    kDecayMacroFactors[kNumAlgorithms][kNumCharPositions][kNumDecayMacroKnobs][kNumDecayMacroPoints] = {\n";

int fitMacros(int first, int last, int threads, const std::string& outPath)
{
    if (!outPath.empty() && (first != 0 || last != kNumAlgorithms - 1))
    {
        std::fprintf(stderr, "--out writes the whole table: it measures every algorithm (no --algos)\n");
        return 2;
    }
    // The centre's decay at each knob, measured up the knob: it sizes the renders of every setting at that knob.
    const auto centre = DecayJobs::decaysUpTheKnob(first, last, kDecayMacroKnobs, kNumDecayMacroKnobs, threads);
    std::vector<Job> jobs;
    for (int u = first; u <= last; ++u)
        for (int p = 0; p < kNumCharPositions; ++p)
            for (int k = 0; k < kNumDecayMacroKnobs; ++k)
                for (int point = 0; point < kNumDecayMacroPoints; ++point)
                    jobs.push_back({ u, p, kDecayMacroKnobs[k], macroPoint(point),
                                     centre[static_cast<size_t>((u - first) * kNumCharPositions + p)]
                                           [static_cast<size_t>(k)] });
    DecayJobs::measureAll(jobs, threads);

    // jobs are in the table's order: [u][p][knob][point].
    auto at = [&](int u, int p, int k, int point) -> const Job& {
        return jobs[static_cast<size_t>(((((u - first) * kNumCharPositions + p) * kNumDecayMacroKnobs + k)
                                         * kNumDecayMacroPoints)
                                        + point)];
    };
    auto factor = [&](int u, int p, int k, int point) {
        const double c = at(u, p, k, kDecayMacroNeutral).measured;
        const double m = at(u, p, k, point).measured;
        return point == kDecayMacroNeutral || !(c > 0.0) || !(m > 0.0) ? 1.0 : std::clamp(m / c, 0.001, 1000.0);
    };
    std::printf("lowest and highest factor of the macros, per knob value");
    for (const float knob : kDecayMacroKnobs)
        std::printf(" %11.2f", static_cast<double>(knob));
    std::printf("\n");
    for (int u = first; u <= last; ++u)
        for (int p = 0; p < kNumCharPositions; ++p)
        {
            std::printf("%-28s %-3s", kAlgoInfo[u].title, positionName(p));
            for (int k = 0; k < kNumDecayMacroKnobs; ++k)
            {
                double lowest = 1.0, highest = 1.0;
                for (int point = 0; point < kNumDecayMacroPoints; ++point)
                {
                    lowest = std::min(lowest, factor(u, p, k, point));
                    highest = std::max(highest, factor(u, p, k, point));
                }
                std::printf(" %5.2f-%5.2f", lowest, highest);
            }
            std::printf("\n");
        }

    std::string rows;
    auto add = [&rows](const std::string& text) { rows += text; };
    char line[96];
    for (int u = first; u <= last; ++u)
    {
        add(std::string("    { // ") + kAlgoInfo[u].title + "\n");
        for (int p = 0; p < kNumCharPositions; ++p)
        {
            add(std::string("        { // ") + positionName(p) + "\n");
            for (int k = 0; k < kNumDecayMacroKnobs; ++k)
            {
                std::snprintf(line, sizeof(line), "            { // knob %.2f\n", static_cast<double>(kDecayMacroKnobs[k]));
                add(line);
                for (int point = 0; point < kNumDecayMacroPoints; ++point)
                {
                    // Nine combinations to a line, then one line per macro alone.
                    const int inLine = point < kDecayMacroAlone ? point % 9 : (point - kDecayMacroAlone) % kDecayMacroAlonePoints;
                    const bool lineEnd = point < kDecayMacroAlone ? inLine == 8 : inLine == kDecayMacroAlonePoints - 1;
                    add(inLine == 0 ? "                " : " ");
                    add(factorText(factor(u, p, k, point)));
                    add(point + 1 < kNumDecayMacroPoints ? (lineEnd ? ",\n" : ",") : "\n");
                }
                add("            },\n");
            }
            add("        },\n");
        }
        add("    },\n");
    }
    std::printf("\nrows:\n%s", rows.c_str());
    if (outPath.empty())
        return 0;
    FILE* out = std::fopen(outPath.c_str(), "w");
    const bool written = out != nullptr && std::fputs(kMacroTableHead, out) >= 0 && std::fputs(rows.c_str(), out) >= 0
                         && std::fputs("};\n", out) >= 0;
    if (out != nullptr && std::fclose(out) != 0)
        return 1;
    if (!written)
    {
        std::fprintf(stderr, "cannot write %s\n", outPath.c_str());
        return 1;
    }
    std::fprintf(stderr, "wrote %s\n", outPath.c_str());
    return 0;
}

constexpr const char* kUsage
    = "usage: velora_decay_fit [--mode knob|macros] [--algos FIRST[-LAST]] [--threads N] [--out FILE]\n"
      "  --mode knob (default): measures the mid-band T30 of every algorithm (or those --algos names) and position at\n"
      "  the decay readout's anchor knobs and prints the measured table and the rows of kDecayReadout; --mode macros\n"
      "  measures the macros' factors and prints the rows of kDecayMacroFactors, and with --out FILE (every\n"
      "  algorithm) writes the whole table file core/DecayMacroFactors.h. One thread per core unless --threads says\n"
      "  otherwise. velora_decay_check measures the readout between the fitted points\n";

// Prints the usage on stdout for --help (status 0), on stderr for a refused command line (status 2).
int usage(bool asked = false)
{
    std::fputs(kUsage, asked ? stdout : stderr);
    return asked ? 0 : 2;
}
} // namespace

int main(int argc, char** argv)
{
    DecayJobs::CommandLine line;
    if (!line.read(argc, argv, { "--mode", "--out" }))
        return usage(line.help);
    const std::string mode = line.values[0].empty() ? "knob" : line.values[0];
    if (mode == "knob" && line.values[1].empty())
        return fitKnob(line.first, line.last, line.threads);
    if (mode == "macros")
        return fitMacros(line.first, line.last, line.threads, line.values[1]);
    return usage();
}
