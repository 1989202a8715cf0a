// editor_shot: renders the editor's main view and FX view set-ups to PNG files, headless.
// usage: editor_shot <output folder>
#include <iostream>

#include "tools/editor_shot/EditorShot.h"

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: editor_shot <output folder>\n";
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI gui;
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    const auto files = editor_shot::writeStandardShots (folder);
    for (const auto& f : files)
        std::cout << f.getFullPathName() << "\n";
    return files.isEmpty() ? 1 : 0;
}
