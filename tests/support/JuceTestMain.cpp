// Test entry point for everything that touches JUCE: the parameter tree starts timers and the editor needs a
// MessageManager, so the whole run holds the GUI initialiser.
//
// Every test process gets a home folder of its own below the one it was given: the processor writes its preset library
// there, several tests empty the preset folders, and CTest runs test processes in parallel.
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

int main (int argc, char** argv)
{
    const char* given = std::getenv ("HOME");
    const std::string home = std::string (given != nullptr && *given != 0 ? given : "/tmp") + "/run-"
                             + std::to_string ((long) ::getpid());
    ::setenv ("HOME", home.c_str(), 1);
    ::setenv ("XDG_DOCUMENTS_DIR", (home + "/Documents").c_str(), 1);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juceInit;
        juce::File (home).createDirectory();
        ::testing::InitGoogleTest (&argc, argv);
        result = RUN_ALL_TESTS();
        juce::File (home).deleteRecursively();
    }
    return result;
}
