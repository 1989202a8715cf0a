#pragma once
// For the few editor tests that need a real X display (alert windows, pop-up menus): skip without one, survive a
// bare X server, and save what they render when VELORA_SHOT_DIR names a folder.
#include <juce_gui_basics/juce_gui_basics.h>
#include <dlfcn.h>

namespace display_test
{
inline bool haveDisplay() { return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty(); }

// A bare X server (Xvfb without a window manager) lacks the window-manager atoms, and the framework's default X error
// handler ends the process on the resulting BadAtom. Open the display through the framework first (which installs
// its handlers), then put a handler in place that ignores protocol errors.
inline void tolerateMissingWindowManager()
{
    juce::Desktop::getInstance().getDisplays();
    using Handler = int (*) (void*, void*);
    if (auto* x11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_GLOBAL))
        if (auto* setHandler = reinterpret_cast<Handler (*) (Handler)> (dlsym (x11, "XSetErrorHandler")))
            setHandler ([] (void*, void*) { return 0; });
}

inline void saveShot (const juce::Image& image, const juce::String& fileName)
{
    const auto folder = juce::SystemStats::getEnvironmentVariable ("VELORA_SHOT_DIR", {});
    if (folder.isEmpty() || ! image.isValid())
        return;
    const auto file = juce::File (folder).getChildFile (fileName);
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
}
} // namespace display_test
