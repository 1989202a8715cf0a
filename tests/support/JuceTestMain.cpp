// Test entry point for everything that touches JUCE: the parameter tree starts timers and the editor needs a
// MessageManager, so the whole run holds the GUI initialiser.
//
// Every test process gets a home folder of its own below the one it was given: the processor writes its preset library
// there, several tests empty the preset folders, and CTest runs test processes in parallel.
//
// A first start writes the 122 factory presets, each file synced to disk, and hundreds of test processes start. So the
// first process of a test executable lets the processor write its library once into a seed home, and every process
// starts from a copy of that: the library exactly as a first start leaves it.
//
// A processor's first prepare zeroes about 65 MB (its engine sized for four times the rate): fresh memory, whose first
// touch costs far more than the zeroing. The C library hands memory that large back to the system when it is freed, so
// a test that builds processor after processor would pay that first touch for each. Here the freed memory stays with
// the process and the next processor's prepare zeroes memory already touched.
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "core/VeloraReverb.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace
{
void pointHomeAt (const juce::File& home)
{
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    ::setenv ("XDG_DOCUMENTS_DIR", home.getChildFile ("Documents").getFullPathName().toRawUTF8(), 1);
}

// The seed belongs to this build of this executable (a rebuilt one may write a different library): its name carries
// the executable's name, size and modification time. Older seeds of the same executable go.
juce::File seedHomeFor (const juce::File& seeds)
{
    struct stat exe {};
    if (::stat ("/proc/self/exe", &exe) != 0)
        return {};
    const auto exeName = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFileName();
    const auto seed = seeds.getChildFile (exeName + "-" + juce::String ((juce::int64) exe.st_size) + "-"
                                          + juce::String ((juce::int64) exe.st_mtim.tv_sec) + "."
                                          + juce::String ((juce::int64) exe.st_mtim.tv_nsec));
    if (seed.isDirectory())
        return seed;

    // Written aside and renamed into place, so a process never copies a half-written seed; when several processes
    // write one at once, the first rename wins and the others drop theirs.
    const auto scratch = seeds.getChildFile (seed.getFileName() + ".writing-" + juce::String ((int) ::getpid()));
    if (! scratch.createDirectory().wasOk())
        return {};
    pointHomeAt (scratch);
    {
        VeloraReverbAudioProcessor firstStart;
    }
    if (std::rename (scratch.getFullPathName().toRawUTF8(), seed.getFullPathName().toRawUTF8()) != 0)
        scratch.deleteRecursively();

    for (const auto& old : seeds.findChildFiles (juce::File::findDirectories, false, exeName + "-*"))
        if (old != seed && ! old.getFileName().contains (".writing-"))
            old.deleteRecursively();

    return seed.isDirectory() ? seed : juce::File();
}
} // namespace

int main (int argc, char** argv)
{
#if defined(__GLIBC__)
    // Blocks up to the largest size the C library allows come from the heap instead of their own mappings, and the
    // heap's top is never trimmed: freed engine buffers are reused in place.
    mallopt (M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt (M_TRIM_THRESHOLD, 1 << 30);
#endif
    const char* given = std::getenv ("HOME");
    const juce::File givenHome (juce::String (given != nullptr && *given != 0 ? given : "/tmp"));
    const auto home = givenHome.getChildFile ("run-" + juce::String ((int) ::getpid()));

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juceInit;
        const auto seed = seedHomeFor (givenHome.getChildFile ("library-seeds"));
        if (! seed.isDirectory() || ! seed.copyDirectoryTo (home))
        {
            home.deleteRecursively();   // never half a library: the processor writes it itself
            home.createDirectory();
        }
        pointHomeAt (home);

        ::testing::InitGoogleTest (&argc, argv);
        result = RUN_ALL_TESTS();
        home.deleteRecursively();
    }
    return result;
}
