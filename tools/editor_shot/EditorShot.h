#pragma once
// Renders the editor headless into pictures: the main view and the FX view in a few set-ups, at any GUI scale.
// Used by the editor_shot tool and by the editor's painting tests (which write the pictures when
// VELORA_SCREENSHOT_DIR is set).
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

#include "core/VeloraReverb.h"
#include "ui/editor/VeloraReverbEditor.h"

namespace editor_shot
{
struct Scene
{
    juce::String name;
    bool fxView = false;
    int slot = 0;                                                    // FX slot shown in the FX view
    std::function<void (VeloraReverbAudioProcessor&)> setUp;          // parameter writes before rendering
};

inline void setParam (VeloraReverbAudioProcessor& p, const juce::String& id, float plainValue)
{
    if (auto* param = p.parameterTree.getParameter (id))
        param->setValueNotifyingHost (param->convertTo0to1 (plainValue));
}

// The scenes worth looking at: the main view, and the FX view with FX 1 and FX 2 on a gate, a ring modulator and
// a choir.
inline std::vector<Scene> standardScenes()
{
    return {
        { "main-view", false, 0, [] (VeloraReverbAudioProcessor& p) { setParam (p, "fxEnabled", 1.0f); } },
        { "fx1-gate", true, 0, [] (VeloraReverbAudioProcessor& p)
          {
              setParam (p, "fxEnabled", 1.0f);
              setParam (p, "fxType", 11.0f);
              setParam (p, "fxLfoSync", 1.0f);
          } },
        { "fx1-ringmod", true, 0, [] (VeloraReverbAudioProcessor& p)
          {
              setParam (p, "fxEnabled", 1.0f);
              setParam (p, "fxType", 5.0f);
              setParam (p, "fxTune", 37.5f);
          } },
        { "fx2-choir", true, 1, [] (VeloraReverbAudioProcessor& p)
          {
              setParam (p, "fx2Enabled", 1.0f);
              setParam (p, "fx2Type", 6.0f);
              setParam (p, "fx2Tone", 50.0f);
          } },
        { "fx2-off-phaser", true, 1, [] (VeloraReverbAudioProcessor& p)
          {
              setParam (p, "fx2Enabled", 0.0f);
              setParam (p, "fx2Type", 9.0f);
          } },
    };
}

// Renders one scene at GUI scale index 0..4 (75 % .. 200 %) with a fresh editor on `processor`.
inline juce::Image render (VeloraReverbAudioProcessor& processor, const Scene& scene, int scaleIndex)
{
    setParam (processor, "guiScale", (float) scaleIndex);
    if (scene.setUp)
        scene.setUp (processor);

    VeloraReverbAudioProcessorEditor editor (processor);
    editor.activeFxSlot = scene.slot;
    editor.fxViewOpen = scene.fxView;
    editor.timerCallback();            // the first refresh sets texts, tooltips and widget state
    editor.updateViewVisibility();
    return editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
}

// Writes every standard scene at 100 % and 200 % as PNG files into `folder`; returns the files written.
inline juce::Array<juce::File> writeStandardShots (const juce::File& folder)
{
    juce::Array<juce::File> written;
    folder.createDirectory();
    for (const auto& scene : standardScenes())
        for (int scaleIndex : { 1, 4 })
        {
            VeloraReverbAudioProcessor processor;
            const auto image = render (processor, scene, scaleIndex);
            auto file = folder.getChildFile (scene.name + (scaleIndex == 1 ? "-100.png" : "-200.png"));
            file.deleteFile();
            juce::FileOutputStream out (file);
            juce::PNGImageFormat png;
            if (out.openedOk() && png.writeImageToStream (image, out))
                written.add (file);
        }
    return written;
}
} // namespace editor_shot
