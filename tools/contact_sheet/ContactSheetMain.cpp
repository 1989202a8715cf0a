// Writes the contact sheet of every control to the PNG file named on the command line.
#include "tools/contact_sheet/ContactSheet.h"
#include <juce_events/juce_events.h>
#include <iostream>

// Returns 0 on success or help, 1 when the picture can't be written and 2 for wrong arguments.
int main (int argc, char** argv)
{
    constexpr const char* usage = "usage: velora_contact_sheet <output.png>\n"
                                  "  writes the contact sheet of every control in its states to the PNG file\n";
    if (argc == 2 && (juce::String (argv[1]) == "--help" || juce::String (argv[1]) == "-h"))
    {
        std::cout << usage;
        return 0;
    }
    // A leading dash counts as an unknown option, so a file named -a.png has to be given as
    // ./-a.png.
    if (argc != 2 || argv[1][0] == '-')
    {
        std::cerr << usage;
        return 2;
    }

    // Must exist before any control is created and stay alive until main returns.
    juce::ScopedJuceInitialiser_GUI juceInit;
    const auto image = contact_sheet::renderAllControls();
    juce::File out (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    // FileOutputStream appends to an existing file, so an old picture has to go first.
    out.deleteFile();
    juce::FileOutputStream stream (out);
    if (! stream.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, stream))
    {
        std::cerr << "could not write " << argv[1] << "\n";
        return 1;
    }
    std::cout << "wrote " << out.getFullPathName() << " (" << image.getWidth() << " x " << image.getHeight() << ")\n";
    return 0;
}
