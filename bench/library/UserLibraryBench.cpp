// velora_library_bench: what a library of user presets costs every instance of the plug-in. In a scratch home it
// writes the factory library and N user preset files, then creates K instances one after another and holds them, as
// a host does with a session: the time each construction takes and the resident memory each one adds. With the
// instances held it times what a host and the editor do with the library: the host's program list (every program's
// name), choosing a user program, and opening the editor's preset menu (M times).
//
// Prints one tab-separated line: presets, instances, then start ms (median, min, max), MB per instance (median, min,
// max), program list ms, user program ms, preset menu ms (median, min, max). bench/user_library.sh runs it for
// several library sizes and builds, alternating, and prints the table.
#include "core/VeloraReverb.h"
#include "presets/PresetLibrary.h"
#include "ui/editor/VeloraReverbEditor.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <vector>

#include <unistd.h>

namespace
{
constexpr const char* kUsage =
    "usage: velora_library_bench [--presets N] [--instances K] [--menus M]\n"
    "  In a scratch home: writes N user presets (default 1000), creates K instances (default 4) one after another and\n"
    "  holds them, then opens the preset menu M times (default 5). Prints one tab-separated line: presets, instances,\n"
    "  start ms (median, min, max), MB per instance (median, min, max), program list ms, user program ms, preset menu\n"
    "  ms (median, min, max).\n";

int usage (bool asked = false)
{
    (asked ? std::cout : std::cerr) << kUsage;
    return asked ? 0 : 2;
}

double residentMegabytes()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen ("/proc/self/statm", "r"))
    {
        if (std::fscanf (f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose (f);
    }
    return (double) resident * (double) ::sysconf (_SC_PAGESIZE) / (1024.0 * 1024.0);
}

double nowMs() { return juce::Time::getMillisecondCounterHiRes(); }

struct Spread
{
    double median, low, high;
};

Spread spreadOf (std::vector<double> v)
{
    std::sort (v.begin(), v.end());
    const size_t n = v.size();
    return { n % 2 == 1 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]), v.front(), v.back() };
}
} // namespace

int main (int argc, char** argv)
{
    int presets = 1000, instances = 4, menus = 5;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String a (argv[i]);
        auto count = [&] (int& into, int least)
        {
            if (i + 1 >= argc || ! juce::String (argv[i + 1]).containsOnly ("0123456789")
                || juce::String (argv[i + 1]).isEmpty())
                return false;
            into = juce::String (argv[++i]).getIntValue();
            return into >= least;
        };
        if (a == "--help" || a == "-h")
            return usage (true);
        if (! ((a == "--presets" && count (presets, 0)) || (a == "--instances" && count (instances, 1))
               || (a == "--menus" && count (menus, 1))))
            return usage();
    }

    // A home of its own, so nothing touches the user's library (the processor writes its library under HOME).
    char scratch[] = "/tmp/velora-library-bench-XXXXXX";
    if (::mkdtemp (scratch) == nullptr)
        return 1;
    ::setenv ("HOME", scratch, 1);
    const juce::File home (scratch);

    int status = 0;
    {
        juce::ScopedJuceInitialiser_GUI gui;
        {
            VeloraReverbAudioProcessor first;   // writes the factory library; not measured
        }

        // N copies of a real preset under names of their own: reading one costs what reading a user's does.
        const auto source = PresetLibrary::getFactoryFolder().getChildFile (PresetLibrary::defaultPresetFileName());
        juce::MemoryBlock bytes;
        const auto user = VeloraConstants::getUserPresetsFolder();
        if (! source.loadFileAsData (bytes) || ! user.isDirectory())
        {
            std::cerr << "could not write the library in " << scratch << "\n";
            status = 1;
        }
        for (int k = 0; status == 0 && k < presets; ++k)
            if (! user.getChildFile ("User Preset " + juce::String (k + 1).paddedLeft ('0', 5) + ".vprpreset")
                      .replaceWithData (bytes.getData(), bytes.getSize()))
                status = 1;

        if (status == 0)
        {
            std::vector<std::unique_ptr<VeloraReverbAudioProcessor>> held;
            std::vector<double> startMs, megabytes;
            for (int k = 0; k < instances; ++k)
            {
                const double before = residentMegabytes(), t0 = nowMs();
                held.push_back (std::make_unique<VeloraReverbAudioProcessor>());
                startMs.push_back (nowMs() - t0);
                megabytes.push_back (residentMegabytes() - before);
            }

            // What a host reads to show its program list, and one user program chosen.
            auto& p = *held.front();
            double t0 = nowMs();
            juce::int64 names = 0;
            const int programs = p.getNumPrograms();
            for (int i = 0; i < programs; ++i)
                names += p.getProgramName (i).length();
            const double programListMs = nowMs() - t0;
            t0 = nowMs();
            p.setCurrentProgram (kNumFactoryPrograms + presets / 2);
            const double userProgramMs = nowMs() - t0;
            if (programs != kNumFactoryPrograms + presets || names == 0
                || (presets > 0 && ! p.currentPresetName.get().startsWith ("User: ")))
            {
                std::cerr << "the instance does not list the library: " << programs << " programs\n";
                status = 1;
            }

            std::vector<double> menuMs;
            {
                VeloraReverbAudioProcessorEditor editor (p);
                for (int m = 0; m < menus; ++m)
                {
                    t0 = nowMs();
                    const auto menu = editor.buildPresetMenu();
                    menuMs.push_back (nowMs() - t0);
                    juce::ignoreUnused (menu);
                }
            }

            const auto start = spreadOf (startMs), memory = spreadOf (megabytes), menu = spreadOf (menuMs);
            std::printf ("%d\t%d\t%.1f\t%.1f\t%.1f\t%.1f\t%.1f\t%.1f\t%.2f\t%.2f\t%.1f\t%.1f\t%.1f\n", presets, instances,
                         start.median, start.low, start.high, memory.median, memory.low, memory.high, programListMs,
                         userProgramMs, menu.median, menu.low, menu.high);
        }
    }
    home.deleteRecursively();
    return status;
}
