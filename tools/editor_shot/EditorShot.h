#pragma once
// Renders the editor into pictures: every view (main view with its knob rows and padlocks, the FX view for every
// FX type and the styles that draw differently, both slots) at any GUI scale, headless; with a display also the
// editor's pop-up menus, alerts and the FX type callout, composed over the window as a user sees them. Used by the
// editor_shot tool and by the editor's painting tests (which write the pictures when VELORA_SCREENSHOT_DIR is set).
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include <sys/resource.h>

#include "core/FxTables.h"
#include "core/VeloraReverb.h"
#include "ui/controls/FxTexts.h"
#include "ui/editor/VeloraReverbEditor.h"

#ifndef VELORA_DISPATCH_NEXT_MESSAGE_DECLARED
#define VELORA_DISPATCH_NEXT_MESSAGE_DECLARED
namespace juce
{
// The Linux message loop's single step (the library is built without modal loops).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce
#endif

namespace editor_shot
{
struct Scene
{
    juce::String name;
    bool fxView = false;
    int slot = 0;                                                          // FX slot shown
    std::function<void (VeloraReverbAudioProcessor&)> setUp;                // parameter writes before the editor opens
    std::function<void (VeloraReverbAudioProcessorEditor&)> prepare = {};   // editor state before the first refresh
    bool refreshFirst = true;                                               // false: the picture before any refresh
    std::function<void (VeloraReverbAudioProcessorEditor&)> after = {};     // acts after the first refresh
};

inline void setParam (VeloraReverbAudioProcessor& p, const juce::String& id, float plainValue)
{
    if (auto* param = p.parameterTree.getParameter (id))
        param->setValueNotifyingHost (param->convertTo0to1 (plainValue));
}

// Runs the message loop for about `ms` milliseconds (attachments and menus answer asynchronously).
inline void pump (int ms)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) ms;
    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

// The scenes worth looking at: the main view, and the FX view with FX 1 and FX 2 on a gate, a ring modulator and
// a choir.
inline std::vector<Scene> standardScenes()
{
    return {
        { "main-view", false, 0, [] (VeloraReverbAudioProcessor& p) { setParam (p, ParamId::fxEnabled, 1.0f); } },
        { "fx1-gate", true, 0, [] (VeloraReverbAudioProcessor& p)
          {
              setParam (p, ParamId::fxEnabled, 1.0f);
              setParam (p, ParamId::fxType, (float) GateExpander);
              setParam (p, ParamId::fxLfoSync, 1.0f);
          } },
        { "fx1-ringmod", true, 0, [] (VeloraReverbAudioProcessor& p)
          {
              setParam (p, ParamId::fxEnabled, 1.0f);
              setParam (p, ParamId::fxType, (float) RingMod);
              setParam (p, ParamId::fxTune, 37.5f);
          } },
        { "fx2-choir", true, 1, [] (VeloraReverbAudioProcessor& p)
          {
              setParam (p, ParamId::fx2Enabled, 1.0f);
              setParam (p, ParamId::fx2Type, (float) InhaleChoir);
              setParam (p, ParamId::fx2Tone, 50.0f);
          } },
        { "fx2-off-phaser", true, 1, [] (VeloraReverbAudioProcessor& p)
          {
              setParam (p, ParamId::fx2Enabled, 0.0f);
              setParam (p, ParamId::fx2Type, (float) Phaser);
          } },
    };
}

// Every view: the main view (normal row, ducker set-up, algorithm lab, padlocks shown, the Nova bank, the galaxy
// banner), the FX view for each of the twelve FX types on FX 1, the styles that draw their own labels or scope, FX 2
// switched off, and frames that catch a view between two states (right after construction, right after a gear or a
// tab click, a little after the preset DNA was copied).
inline std::vector<Scene> allScenes()
{
    std::vector<Scene> scenes;
    auto fx1On = [] (VeloraReverbAudioProcessor& p) { setParam (p, ParamId::fxEnabled, 1.0f); };

    scenes.push_back ({ "main", false, 0, fx1On });
    scenes.push_back ({ "main-padlocks", false, 0, [] (VeloraReverbAudioProcessor& p)
                        {
                            setParam (p, ParamId::fxEnabled, 1.0f);
                            p.padlockFlags[VeloraReverbAudioProcessor::LockDecay] = true;
                            p.padlockFlags[VeloraReverbAudioProcessor::LockPan] = true;
                            p.padlockFlags[VeloraReverbAudioProcessor::LockFx1] = true;
                        },
                        [] (VeloraReverbAudioProcessorEditor& e) { e.padlocksShown = true; } });
    scenes.push_back ({ "main-ducker", false, 0, fx1On,
                        [] (VeloraReverbAudioProcessorEditor& e) { e.duckerSetupOpen = true; } });
    scenes.push_back ({ "main-lab", false, 0, fx1On,
                        [] (VeloraReverbAudioProcessorEditor& e) { e.algoLabOpen = true; e.padlocksShown = true; } });
    scenes.push_back ({ "main-nova-fx2", false, 1, [] (VeloraReverbAudioProcessor& p)
                        {
                            setParam (p, ParamId::algoBank, 1.0f);
                            setParam (p, ParamId::algo, 10.0f);
                            setParam (p, ParamId::charMode, 3.0f);
                            setParam (p, ParamId::fx2Enabled, 1.0f);
                            setParam (p, ParamId::syncPreDelay, 1.0f);
                            setParam (p, ParamId::preampModel, 0.0f);
                        } });
    scenes.push_back ({ "main-galaxy-fx-off", false, 0, [] (VeloraReverbAudioProcessor& p)
                        {
                            setParam (p, ParamId::algoBank, 0.0f);
                            setParam (p, ParamId::algo, 10.0f);
                            setParam (p, ParamId::fxEnabled, 0.0f);
                            setParam (p, ParamId::syncDecay, 1.0f);
                        } });

    for (int type = 0; type < kNumFxTypes; ++type)
    {
        scenes.push_back ({ "fx1-type" + juce::String (type).paddedLeft ('0', 2), true, 0,
                            [type] (VeloraReverbAudioProcessor& p)
                            {
                                setParam (p, ParamId::fxEnabled, 1.0f);
                                setParam (p, ParamId::fxType, (float) type);
                                for (auto* id : ParamId::fx[0].style)
                                    setParam (p, id, 0.0f);
                            } });
    }

    struct StyleScene { const char* name; int type; const char* styleId; int style; bool synced; };
    const StyleScene styles[] = {
        { "fx1-filter-overtone", SweepingFilter, ParamId::fxFilterStyle, 1, true },
        { "fx1-filter-dawn", SweepingFilter, ParamId::fxFilterStyle, 2, true },
        { "fx1-flanger-rise", Flanger, ParamId::fxFlangerStyle, 1, true },
        { "fx1-chorus-section", Chorus, ParamId::fxChorusStyle, 1, true },
        { "fx1-chorus-dimension", Chorus, ParamId::fxChorusStyle, 2, true },
        { "fx1-chorus-tape", Chorus, ParamId::fxChorusStyle, 3, true },
        { "fx1-phaser-fall", Phaser, ParamId::fxPhaserStyle, 2, true },
        { "fx1-phaser-vibe", Phaser, ParamId::fxPhaserStyle, 3, true },
        { "fx1-gate-reverse", GateExpander, ParamId::fxGateStyle, 1, true },
        { "fx1-gate-expander", GateExpander, ParamId::fxGateStyle, 2, true },
        { "fx1-gate-tightener", GateExpander, ParamId::fxGateStyle, 3, true },
        { "fx1-gate-free", GateExpander, ParamId::fxGateStyle, 0, false },
    };
    for (const auto& st : styles)
        scenes.push_back ({ st.name, true, 0, [st] (VeloraReverbAudioProcessor& p)
                            {
                                setParam (p, ParamId::fxEnabled, 1.0f);
                                setParam (p, ParamId::fxType, (float) st.type);
                                setParam (p, st.styleId, (float) st.style);
                                setParam (p, ParamId::fxLfoSync, st.synced ? 1.0f : 0.0f);
                            } });

    scenes.push_back ({ "fx2-off-phaser", true, 1, [] (VeloraReverbAudioProcessor& p)
                        {
                            setParam (p, ParamId::fx2Enabled, 0.0f);
                            setParam (p, ParamId::fx2Type, (float) Phaser);
                        } });
    scenes.push_back ({ "fx2-both-on-reverb-locked", true, 1, [] (VeloraReverbAudioProcessor& p)
                        {
                            setParam (p, ParamId::fxEnabled, 1.0f);
                            setParam (p, ParamId::fx2Enabled, 1.0f);
                            setParam (p, ParamId::fxTarget, 0.0f);
                            setParam (p, ParamId::fx2Target, 0.0f);
                            p.padlockFlags[VeloraReverbAudioProcessor::LockFx2] = true;
                        } });

    // Frames between two states: what the very next paint shows.
    scenes.push_back ({ "frame-after-construction", false, 0, fx1On, {}, false });
    scenes.push_back ({ "frame-after-ducker-gear", false, 0, fx1On, {}, true, [] (VeloraReverbAudioProcessorEditor& e)
                        {
                            e.duckerGear.setToggleState (true, juce::dontSendNotification);
                            e.handleDuckerGearClick (true);
                        } });
    scenes.push_back ({ "frame-after-lab-gear", false, 0, fx1On, {}, true, [] (VeloraReverbAudioProcessorEditor& e)
                        {
                            e.algoLabGear.setToggleState (true, juce::dontSendNotification);
                            e.handleAlgoLabGearClick (true);
                        } });
    scenes.push_back ({ "frame-after-fx2-tab", true, 0, [] (VeloraReverbAudioProcessor& p)
                        {
                            setParam (p, ParamId::fxEnabled, 1.0f);
                            setParam (p, ParamId::fx2Enabled, 1.0f);
                            setParam (p, ParamId::fxType, (float) RingMod);
                        },
                        {}, true, [] (VeloraReverbAudioProcessorEditor& e) { e.selectFxSlot (1); } });
    scenes.push_back ({ "frame-dna-copied-after-300ms", false, 0, fx1On, {}, true,
                        [] (VeloraReverbAudioProcessorEditor& e)
                        {
                            e.copyPresetDnaToClipboard();
                            for (int i = 0; i < 9; ++i)
                                e.timerCallback();
                        } });
    return scenes;
}

// Renders one scene at GUI scale index 0..4 (75 % .. 200 %) with a fresh editor on `processor`.
inline juce::Image render (VeloraReverbAudioProcessor& processor, const Scene& scene, int scaleIndex)
{
    setParam (processor, ParamId::guiScale, (float) scaleIndex);
    if (scene.setUp)
        scene.setUp (processor);

    VeloraReverbAudioProcessorEditor editor (processor);
    if (scene.refreshFirst)
    {
        editor.activeFxSlot = scene.slot;
        editor.fxViewOpen = scene.fxView;
        if (scene.prepare)
            scene.prepare (editor);
        editor.timerCallback();            // the first refresh sets texts, tooltips and widget state
        editor.updateViewVisibility();
        editor.timerCallback();
    }
    if (scene.after)
        scene.after (editor);
    return editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
}

inline bool writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    return out.openedOk() && png.writeImageToStream (image, out);
}

inline const char* scaleSuffix (int scaleIndex)
{
    static const char* const names[5] = { "-075", "-100", "-125", "-150", "-200" };
    return names[juce::jlimit (0, 4, scaleIndex)];
}

// Writes the scenes at the given scales as PNG files into `folder`; returns the files written.
inline juce::Array<juce::File> writeShots (const juce::File& folder, const std::vector<Scene>& scenes,
                                          const std::vector<int>& scaleIndices)
{
    juce::Array<juce::File> written;
    folder.createDirectory();
    for (const auto& scene : scenes)
        for (int scaleIndex : scaleIndices)
        {
            VeloraReverbAudioProcessor processor;
            const auto image = render (processor, scene, scaleIndex);
            auto file = folder.getChildFile (scene.name + scaleSuffix (scaleIndex) + ".png");
            if (writePng (image, file))
                written.add (file);
        }
    return written;
}

// Writes every standard scene at 100 % and 200 % as PNG files into `folder`; returns the files written.
inline juce::Array<juce::File> writeStandardShots (const juce::File& folder)
{
    return writeShots (folder, standardScenes(), { 1, 4 });
}

//======================================================================================================================
// Pop-ups on a real display: the editor goes on the desktop, a menu, alert or file dialog is opened the way a click
// opens it, and the windows are composed into one picture at their places on the screen.
namespace popups
{
inline juce::Image snapshotOnScreen (juce::Component& c)
{
    const float scale = c.getDesktopScaleFactor();
    return c.createComponentSnapshot (c.getLocalBounds(), true, scale);
}

// The editor's window and every other visible desktop window (menus, alerts, callouts) composed at their screen
// places, in physical pixels; the picture spans the editor and everything around it that is open.
inline juce::Image composeScreen()
{
    struct Piece { juce::Image image; juce::Point<int> at; };
    std::vector<Piece> pieces;
    juce::Rectangle<int> span;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
    {
        auto* c = desktop.getComponent (i);
        if (c == nullptr || ! c->isVisible() || c->getWidth() <= 0)
            continue;
        const float scale = c->getDesktopScaleFactor();
        const auto at = (c->getScreenPosition().toFloat() * scale).roundToInt();
        auto image = snapshotOnScreen (*c);
        span = span.isEmpty() ? image.getBounds() + at : span.getUnion (image.getBounds() + at);
        pieces.push_back ({ image, at });
    }
    juce::Image out (juce::Image::RGB, juce::jmax (1, span.getWidth()), juce::jmax (1, span.getHeight()), true);
    juce::Graphics g (out);
    g.fillAll (juce::Colour (0xff303030));
    for (auto& p : pieces)
        g.drawImageAt (p.image, p.at.x - span.getX(), p.at.y - span.getY());
    return out;
}

struct Popup
{
    juce::String name;
    std::function<void (VeloraReverbAudioProcessorEditor&)> open;
};

inline std::vector<Popup> allPopups()
{
    return {
        { "menu-preset", [] (auto& e) { e.showPresetMenu(); } },
        { "menu-dice", [] (auto& e) { e.showDiceContextMenu (20, e.dice[2].get()); } },
        { "menu-memory-slot", [] (auto& e) { e.showDiceMemorySlotMenu (0); } },
        { "menu-padlock", [] (auto& e) { e.showPadlockContextMenu (&e.padlockBadge); } },
        { "menu-fx-type", [] (auto& e) { e.fxTypeSelectors[0].triggerClick(); } },
        { "menu-wave", [] (auto& e) { e.waveButtons[0].showWaveMenu (&e.waveButtons[0]); } },
        { "menu-combo-preamp", [] (auto& e) { e.preampModelBox.showPopup(); } },
        { "menu-fx-preset", [] (auto& e)
          {
              e.fxViewOpen = true;
              e.timerCallback();
              e.showFxPresetMenu();
          } },
        { "menu-style", [] (auto& e)
          {
              setParam (e.processor, ParamId::fxType, (float) Chorus);
              e.fxViewOpen = true;
              e.timerCallback();
              e.fxStyleSelectors[0].triggerClick();
          } },
        { "alert-egg", [] (auto& e) { e.showEasterEggPopup (9); } },
        { "alert-invalid-dna", [] (auto& e)
          {
              juce::SystemClipboard::copyTextToClipboard ("QUARN-VR1-not a preset");
              e.pastePresetDnaFromClipboard();
          } },
        { "dialog-preset-save", [] (auto& e) { e.openPresetFileChooser (true); } },
        { "dialog-preset-load", [] (auto& e) { e.openPresetFileChooser (false); } },
        { "dialog-fx-save", [] (auto& e)
          {
              e.fxViewOpen = true;
              e.timerCallback();
              e.saveFxPresetAs();
          } },
    };
}

// Opens each pop-up over a fresh editor at GUI scale `scaleIndex` and writes the composed screen. Needs a display.
inline juce::Array<juce::File> writePopupShots (const juce::File& folder, const std::vector<int>& scaleIndices)
{
    juce::Array<juce::File> written;
    folder.createDirectory();
    for (const auto& popup : allPopups())
        for (int scaleIndex : scaleIndices)
        {
            VeloraReverbAudioProcessor processor;
            setParam (processor, ParamId::guiScale, (float) scaleIndex);
            setParam (processor, ParamId::fxEnabled, 1.0f);
            auto editor = std::make_unique<VeloraReverbAudioProcessorEditor> (processor);
            editor->setTopLeftPosition (40, 40);
            editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
            editor->setVisible (true);
            editor->toFront (true);            // menus close at once while no window of the process has the focus
            editor->timerCallback();
            pump (150);
            popup.open (*editor);
            pump (400);
            const auto image = composeScreen();
            auto file = folder.getChildFile (popup.name + scaleSuffix (scaleIndex) + ".png");
            if (writePng (image, file))
                written.add (file);
            juce::PopupMenu::dismissAllActiveMenus();
            juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
            pump (100);
            editor.reset();
            pump (50);
        }
    return written;
}

// The FX type menu's side card for one type, on its own (it opens only while the mouse rests on a row).
inline juce::Image renderCallout (int type, float scale)
{
    FxTypeMenuItemComponent::SideCalloutCard card;
    card.title = juce::String::fromUTF8 (kStereoFxNames[type]);
    card.description = juce::String::fromUTF8 (kStereoFxDescriptions[type]);
    card.note = fxLfoNoteFor (type);
    card.setSize (320, 118);
    card.setSize (320, card.layOut().height);
    return card.createComponentSnapshot (card.getLocalBounds(), true, scale);
}
} // namespace popups

//======================================================================================================================
// The cost of the editor's painting on a real display (a benchmark, not a test): the window is put on the desktop at
// one GUI scale, a knob is moved the way a mouse drag moves it, and
//   - frame: the refresh tick that follows and the paint of everything it asked to repaint, timed one by one;
//   - drag: the message loop runs in real time for a few seconds while the knob moves every 16 ms (a 60 Hz mouse), and
//     the process's CPU time over the wall time is the CPU of a continuous drag; the same run without moves is idle.
namespace bench
{
struct Knob
{
    const char* name;
    bool fxView;
    std::function<juce::Slider& (VeloraReverbAudioProcessorEditor&)> slider;
};

inline std::vector<Knob> knobs()
{
    return {
        { "dry level (main view)", false, [] (auto& e) -> juce::Slider& { return e.dryLevelKnob; } },
        { "decay (main view)", false, [] (auto& e) -> juce::Slider& { return e.decayKnob; } },
        { "FX 1 feedback (FX view)", true, [] (auto& e) -> juce::Slider& { return e.fxKnobs[0][0]; } },
    };
}

struct Result
{
    double tickMs = 0, paintMs = 0, paintMaxMs = 0;   // medians over the frames (max of the paints)
    double dragCpu = 0, idleCpu = 0;                   // percent of one core
};

inline double processCpuSeconds()
{
    rusage u {};
    getrusage (RUSAGE_SELF, &u);
    return (double) u.ru_utime.tv_sec + (double) u.ru_stime.tv_sec
         + 1.0e-6 * ((double) u.ru_utime.tv_usec + (double) u.ru_stime.tv_usec);
}

inline double median (std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::sort (v.begin(), v.end());
    return v[v.size() / 2];
}

// Moves the knob back and forth across its range, one small step per call (as a drag does).
struct Mover
{
    juce::Slider& slider;
    int step = 0;
    void move()
    {
        const auto range = slider.getRange();
        const double t = 0.5 + 0.4 * std::sin (0.05 * (double) step++);
        slider.setValue (range.getStart() + t * range.getLength(), juce::sendNotificationSync);
    }
};

// The window on the desktop at one GUI scale with FX 1 on, in the main view or the FX view, after its first picture.
inline std::unique_ptr<VeloraReverbAudioProcessorEditor> openOnDesktop (VeloraReverbAudioProcessor& processor,
                                                                        bool fxView, int scaleIndex)
{
    setParam (processor, ParamId::guiScale, (float) scaleIndex);
    setParam (processor, ParamId::fxEnabled, 1.0f);
    auto editor = std::make_unique<VeloraReverbAudioProcessorEditor> (processor);
    editor->fxViewOpen = fxView;
    editor->setTopLeftPosition (0, 0);
    editor->addToDesktop (0);
    editor->setVisible (true);
    editor->toFront (true);
    editor->timerCallback();
    pump (500);
    return editor;
}

// The process's CPU (percent of one core) while the message loop runs in real time for `seconds`, calling `each16ms`
// (when given) every 16 ms.
inline double cpuWhileRunning (double seconds, const std::function<void()>& each16ms = {})
{
    pump (300);
    const double cpu0 = processCpuSeconds(), wall0 = juce::Time::getMillisecondCounterHiRes();
    double next = wall0;
    while (juce::Time::getMillisecondCounterHiRes() - wall0 < seconds * 1000.0)
    {
        const double now = juce::Time::getMillisecondCounterHiRes();
        if (each16ms && now >= next)
        {
            each16ms();
            next += 16.0;
        }
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }
    const double wall = (juce::Time::getMillisecondCounterHiRes() - wall0) / 1000.0;
    return 100.0 * (processCpuSeconds() - cpu0) / wall;
}

// Paints everything the window was asked to repaint and returns how long that took in milliseconds (X transfer
// included). The window paints only once the X server has taken the previous picture: until then the call returns
// at once and is tried again.
inline double paintPendingNow (juce::ComponentPeer& peer)
{
    double paint = 0.0;
    for (int attempt = 0; attempt < 200 && paint < 0.02; ++attempt)
    {
        const double p0 = juce::Time::getMillisecondCounterHiRes();
        peer.performAnyPendingRepaintsNow();
        paint = juce::Time::getMillisecondCounterHiRes() - p0;
        if (paint < 0.02)
            pump (1);
    }
    return paint;
}

struct IdleResult
{
    double tickMs = 0, paintMs = 0; // medians over the frames
    double cpu = 0;                 // percent of one core
};

// Idle: the window open with FX 1 on and nothing touched, no audio running (the editor's own LFOs animate the LFO
// light, the wave button, the chips, the scope and, for a 3D FX, the panner's orbit), after the sparkle of switching
// FX 1 on has faded. The refresh tick and the paint that follows it, frame by frame, then the process's CPU in real
// time.
inline IdleResult idle (bool fxView, int scaleIndex, double seconds, int fxType)
{
    IdleResult result;
    VeloraReverbAudioProcessor processor;
    setParam (processor, ParamId::fxType, (float) fxType);
    auto editor = openOnDesktop (processor, fxView, scaleIndex);
    auto* peer = editor->getPeer();
    if (peer == nullptr)
        return result;
    pump (2500);

    std::vector<double> ticks, paints;
    for (int i = 0; i < 60; ++i)
    {
        const double t0 = juce::Time::getMillisecondCounterHiRes();
        editor->timerCallback();
        ticks.push_back (juce::Time::getMillisecondCounterHiRes() - t0);
        paints.push_back (paintPendingNow (*peer));
        pump (33);
    }
    result.tickMs = median (ticks);
    result.paintMs = median (paints);
    result.cpu = cpuWhileRunning (seconds);
    editor.reset();
    pump (50);
    return result;
}

inline Result run (const Knob& knob, int scaleIndex, double seconds)
{
    Result result;
    VeloraReverbAudioProcessor processor;
    auto editor = openOnDesktop (processor, knob.fxView, scaleIndex);
    auto* peer = editor->getPeer();
    if (peer == nullptr)
        return result;

    Mover mover { knob.slider (*editor) };

    // Frames: one knob move, the tick that follows it, the paint of what was asked.
    std::vector<double> ticks, paints;
    for (int i = 0; i < 90; ++i)
    {
        mover.move();
        const double t0 = juce::Time::getMillisecondCounterHiRes();
        editor->timerCallback();
        const double t1 = juce::Time::getMillisecondCounterHiRes();
        const double paint = paintPendingNow (*peer);
        if (i >= 10)
        {
            ticks.push_back (t1 - t0);
            paints.push_back (paint);
        }
        pump (20);
    }
    result.tickMs = median (ticks);
    result.paintMs = median (paints);
    result.paintMaxMs = *std::max_element (paints.begin(), paints.end());

    // Real time: the editor's own timer and repaints run as in a host, the knob moves every 16 ms.
    result.idleCpu = cpuWhileRunning (seconds);
    result.dragCpu = cpuWhileRunning (seconds, [&mover] { mover.move(); });

    editor.reset();
    pump (50);
    return result;
}
} // namespace bench
} // namespace editor_shot
