// editor_shot: renders the editor's views to PNG files.
// usage: editor_shot <output folder> [--all] [--scales 0,1,2,3,4] [--popups] [--bench [--seconds S]]
//   (default)   the standard scenes at 100 % and 200 %, headless
//   --all       every view and FX type (editor_shot::allScenes) at the chosen scales (default all five)
//   --popups    also every menu and alert opened over the window (needs a display), and the FX type callouts
//   --bench     the painting benchmark at the chosen scales (needs a display; no pictures): the tick and paint after
//               one knob move, and the CPU of a continuous knob drag above idle
#include <cstdlib>
#include <dlfcn.h>
#include <iostream>

#include "tools/editor_shot/EditorShot.h"

// A bare X server lacks the window manager's atoms, and X's default error handler ends the process on the first
// BadAtom: ignore X errors for the windows the tool opens.
static void ignoreXErrors()
{
    if (std::getenv ("DISPLAY") == nullptr)
        return;
    using Handler = int (*) (void*, void*);
    if (auto* x11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_GLOBAL))
        if (auto* setHandler = reinterpret_cast<Handler (*) (Handler)> (dlsym (x11, "XSetErrorHandler")))
            setHandler ([] (void*, void*) { return 0; });
}

namespace
{
constexpr const char* kUsage =
    "usage: editor_shot <output folder> [--all] [--scales 0,1,2,3,4] [--popups] [--bench [--seconds S]]\n"
    "  (default)   the standard scenes at 100 % and 200 %, headless\n"
    "  --all       every view and FX type at the chosen scales (default all five)\n"
    "  --popups    also every menu and alert opened over the window (needs a display), and the FX type callouts\n"
    "  --bench     the painting benchmark at the chosen scales (needs a display; no pictures)\n";

// Prints the usage on stdout for --help (status 0), on stderr for a refused command line (status 2).
int usage (bool asked = false)
{
    (asked ? std::cout : std::cerr) << kUsage;
    return asked ? 0 : 2;
}
} // namespace

int main (int argc, char** argv)
{
    // The arguments first: --help and a refused option open nothing and write nothing.
    for (int i = 1; i < argc; ++i)
        if (juce::String (argv[i]) == "--help" || juce::String (argv[i]) == "-h")
            return usage (true);
    if (argc < 2 || argv[1][0] == '-')
        return usage();
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);

    bool all = false, popups = false, bench = false;
    double benchSeconds = 6.0;
    std::vector<int> scales { 0, 1, 2, 3, 4 };
    for (int i = 2; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        if (arg == "--all")
            all = true;
        else if (arg == "--popups")
            popups = true;
        else if (arg == "--bench")
            bench = true;
        else if (arg == "--seconds" && i + 1 < argc)
            benchSeconds = juce::String (argv[++i]).getDoubleValue();
        else if (arg == "--scales" && i + 1 < argc)
        {
            scales.clear();
            for (auto& s : juce::StringArray::fromTokens (juce::String (argv[++i]), ",", ""))
                scales.push_back (juce::jlimit (0, 4, s.getIntValue()));
        }
        else
        {
            std::cerr << "unknown option " << arg << "\n";
            return usage();
        }
    }

    juce::ScopedJuceInitialiser_GUI gui;
    ignoreXErrors();

    if (bench)
    {
        std::cout << "| knob | scale | tick ms | paint ms (median) | paint ms (max) | idle CPU % | drag CPU % | above idle % |\n"
                     "|---|---|---|---|---|---|---|---|\n";
        for (const auto& knob : editor_shot::bench::knobs())
            for (int scaleIndex : scales)
            {
                const auto r = editor_shot::bench::run (knob, scaleIndex, benchSeconds);
                std::cout << "| " << knob.name << " | " << juce::roundToInt (100.0f * VeloraReverbAudioProcessorEditor::kScales[scaleIndex])
                          << " % | " << juce::String (r.tickMs, 2) << " | " << juce::String (r.paintMs, 2) << " | "
                          << juce::String (r.paintMaxMs, 2) << " | " << juce::String (r.idleCpu, 1) << " | "
                          << juce::String (r.dragCpu, 1) << " | " << juce::String (r.dragCpu - r.idleCpu, 1) << " |"
                          << std::endl;
            }
        return 0;
    }

    juce::Array<juce::File> files;
    if (all)
        files.addArray (editor_shot::writeShots (folder, editor_shot::allScenes(), scales));
    else if (! popups)
        files.addArray (editor_shot::writeStandardShots (folder));

    if (popups)
    {
        files.addArray (editor_shot::popups::writePopupShots (folder, scales));
        for (int type = 0; type < kNumFxTypes; ++type)
            for (int scaleIndex : scales)
            {
                const auto image = editor_shot::popups::renderCallout (type, VeloraReverbAudioProcessorEditor::kScales[scaleIndex]);
                auto file = folder.getChildFile ("callout-type" + juce::String (type).paddedLeft ('0', 2)
                                                 + editor_shot::scaleSuffix (scaleIndex) + ".png");
                if (editor_shot::writePng (image, file))
                    files.add (file);
            }
    }

    for (const auto& f : files)
        std::cout << f.getFullPathName() << "\n";
    return files.isEmpty() ? 1 : 0;
}
