// velora_measure: the numbers behind listening, from renders of the built plug-in (velora_render --bits 32 ...).
//
//   velora_measure decay ir.wav [--band 500:2000]        EDT, T20 and T30 of an impulse response (left + right)
//   velora_measure tonality ir.wav                        power share of the strongest line in the -50..-80 dB tail
//   velora_measure click moved.wav --at 1.0 [--ref still.wav] [--window 0.25] [--hz 3000] [--order 8]
//                                                         peak above 3 kHz after a parameter move, and against a
//                                                         render without the move
//   velora_measure peaks drone.wav --from 2 --to 6 [--count 8] [--min 20] [--max 5000]
//   velora_measure levels tail.wav [--window 1]           RMS level of each window, dBFS
#include "tools/measure/AudioMeasures.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace
{
struct Args
{
    std::string command, file, ref;
    double at = 0.0, window = 0.25, hz = 3000.0, from = 0.0, to = 1.0e9, minHz = 20.0, maxHz = 20000.0;
    double bandLow = 0.0, bandHigh = 0.0, levelWindow = 1.0;
    int count = 8;
    int order = 8; // of the click measure's high-pass
};

// Prints the usage on stdout for --help (status 0), on stderr for a refused command line (status 2).
int usage(bool asked = false)
{
    std::fprintf(asked ? stdout : stderr, "usage: velora_measure decay|tonality|click|peaks|levels FILE.wav [options]\n"
                                          "  decay     [--band LO:HI]\n"
                                          "  tonality\n"
                                          "  click     --at S [--ref FILE.wav] [--window S] [--hz HZ] [--order 2|4|6|8]\n"
                                          "  peaks     [--from S] [--to S] [--count N] [--min HZ] [--max HZ]\n"
                                          "  levels    [--window S]\n");
    return asked ? 0 : 2;
}

bool load(const std::string& path, std::vector<std::vector<float>>& ch, double& rate)
{
    std::string error;
    if (!AudioMeasures::readWav(path, ch, rate, error))
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    if (ch.size() == 1)
        ch.push_back(ch[0]);
    return true;
}

// The highest peak above `hz` (a Butterworth high-pass of `order` poles) of either channel, from 5 ms before the move
// to `window` after it.
double clickPeak(const std::vector<std::vector<float>>& ch, double rate, const Args& a)
{
    double worst = -300.0;
    for (const auto& c : ch)
    {
        const std::vector<double> x(c.begin(), c.end());
        worst = std::max(worst, AudioMeasures::peakDbfs(AudioMeasures::highPassed(x, a.hz, rate, a.order), rate,
                                                        a.at - 0.005, a.at + a.window));
    }
    return worst;
}
} // namespace

int main(int argc, char** argv)
{
    Args a;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
            return usage(true);
    if (argc < 3)
        return usage();
    a.command = argv[1];
    const char* const commands[] = { "decay", "tonality", "click", "peaks", "levels" };
    if (std::none_of(std::begin(commands), std::end(commands), [&](const char* c) { return a.command == c; }))
        return usage();
    a.file = argv[2];
    for (int i = 3; i < argc; ++i)
    {
        const std::string o = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        if (v == nullptr)
            return usage();
        ++i;
        if (o == "--band")
        {
            if (std::sscanf(v, "%lf:%lf", &a.bandLow, &a.bandHigh) != 2)
                return usage();
        }
        else if (o == "--at") a.at = std::atof(v);
        else if (o == "--ref") a.ref = v;
        else if (o == "--window") a.window = a.levelWindow = std::atof(v);
        else if (o == "--hz") a.hz = std::atof(v);
        else if (o == "--from") a.from = std::atof(v);
        else if (o == "--to") a.to = std::atof(v);
        else if (o == "--count") a.count = std::atoi(v);
        else if (o == "--order")
        {
            a.order = std::atoi(v);
            if (a.order < 2 || a.order > 8 || a.order % 2 != 0)
                return usage();
        }
        else if (o == "--min") a.minHz = std::atof(v);
        else if (o == "--max") a.maxHz = std::atof(v);
        else
            return usage();
    }

    std::vector<std::vector<float>> ch;
    double rate = 0.0;
    if (!load(a.file, ch, rate))
        return 1;
    std::vector<double> mono = AudioMeasures::monoSum(ch[0], ch[1]);

    if (a.command == "decay")
    {
        if (a.bandHigh > a.bandLow && a.bandLow > 0.0)
            mono = AudioMeasures::bandPassed(mono, a.bandLow, a.bandHigh, rate);
        const AudioMeasures::Decay d = AudioMeasures::decayTimes(mono, rate);
        std::printf("edt=%.3f t20=%.3f t30=%.3f\n", d.edt, d.t20, d.t30);
        return 0;
    }
    if (a.command == "tonality")
    {
        const AudioMeasures::Decay d = AudioMeasures::decayTimes(mono, rate);
        const AudioMeasures::Tonality t = AudioMeasures::lateTailTonality(mono, rate, d.best());
        std::printf("tonality=%.3f line_hz=%.1f from_s=%.2f to_s=%.2f t30=%.3f\n", t.share, t.lineHz, t.fromSeconds,
                    t.toSeconds, d.best());
        return t.share >= 0.0 ? 0 : 1;
    }
    if (a.command == "click")
    {
        const double moved = clickPeak(ch, rate, a);
        if (a.ref.empty())
        {
            std::printf("peak_above_hz_dbfs=%.1f\n", moved);
            return 0;
        }
        std::vector<std::vector<float>> refCh;
        double refRate = 0.0;
        if (!load(a.ref, refCh, refRate))
            return 1;
        const double still = clickPeak(refCh, refRate, a);
        std::printf("peak_above_hz_dbfs=%.1f reference_dbfs=%.1f rise_db=%.1f\n", moved, still, moved - still);
        return 0;
    }
    if (a.command == "peaks")
    {
        for (const auto& p : AudioMeasures::spectralPeaks(mono, rate, a.from, a.to, a.count, a.minHz, a.maxHz))
            std::printf("%.2f Hz %.1f dB\n", p.hz, p.db);
        return 0;
    }
    if (a.command == "levels")
    {
        const std::vector<double> levels = AudioMeasures::levelsDbfs(mono, rate, a.levelWindow);
        for (std::size_t i = 0; i < levels.size(); ++i)
            std::printf("%.2f s %.1f dBFS\n", static_cast<double>(i) * a.levelWindow, levels[i]);
        return 0;
    }
    return usage();
}
