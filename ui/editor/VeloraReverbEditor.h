#pragma once
// The plug-in's window: one canvas of 1160 x 652 design units holding every control of the reverb view and the FX
// view, scaled as a whole by the `guiScale` parameter. Controls are bound to parameters by attachments; everything
// else (texts, visibility, display state of the widgets) is polled by the 33 ms refresh timer. The canvas paints the
// background of both views through its paint callback.
//
// The editor's work is split over several files: construction, layout and attachments (VeloraReverbEditor.cpp, one
// function per panel), callbacks and view switching (EditorCallbacks.cpp), what the canvas shows and which of its
// areas a change repaints (CanvasState.cpp), painting (MainViewPaint.cpp, FxViewPaint.cpp), the refresh timer
// (EditorTimer.cpp, one function per stage), menus (EditorMenus.cpp), file and DNA dialogs (EditorDialogs.cpp), skins
// (Skins.cpp) and the Easter eggs (EasterEggs.cpp).
//
// Members are public so that those files' helpers and the tests can reach them; nothing outside the editor uses them.
#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "core/VeloraReverb.h"
#include "ui/controls/DiceControls.h"
#include "ui/controls/FileDialogWindow.h"
#include "ui/controls/FxButtons.h"
#include "ui/controls/FxSignalPathComponent.h"
#include "ui/controls/KeptPicture.h"
#include "ui/controls/LfoDisplays.h"
#include "ui/controls/MainPageControls.h"
#include "ui/controls/VeloraText.h"
#include "ui/controls/VeloraWhiteBlueLookAndFeel.h"

// A button that tells a click of the user (mouse, keyboard, triggerClick) from a toggle made by its parameter
// attachment: both run onClick, but only the user's click should reset divisions or waves.
template <typename ButtonType>
class UserClickButton : public ButtonType
{
public:
    using ButtonType::ButtonType;

    bool isUserClick() const noexcept { return userClick; }

    void mouseUp (const juce::MouseEvent& e) override
    {
        const juce::ScopedValueSetter<bool> during (userClick, true);
        ButtonType::mouseUp (e);
    }

    bool keyPressed (const juce::KeyPress& key) override
    {
        const juce::ScopedValueSetter<bool> during (userClick, true);
        return ButtonType::keyPressed (key);
    }

    void handleCommandMessage (int commandId) override
    {
        const juce::ScopedValueSetter<bool> during (userClick, true);
        ButtonType::handleCommandMessage (commandId);
    }

private:
    bool userClick = false;
};

// A knob that rests on a grid only where the user moves it (drag, wheel, keys, typed text). A value its parameter
// sends is shown as it arrives: a roll, a restore or a host writes type, style and knobs in any order, and a knob
// stepped by a type it was about to leave would show (and on its next touch play) a value the sound does not have.
class UserSteppedSlider : public juce::Slider
{
public:
    // The value a user's move lands on, given where the move would put the knob.
    std::function<double (double attempted)> stepUserValue;

    double snapValue (double attempted, DragMode) override
    {
        return stepUserValue != nullptr ? stepUserValue (attempted) : attempted;
    }
};

class VeloraReverbAudioProcessorEditor : public juce::AudioProcessorEditor,
                                         public juce::Timer
{
public:
    //==================================================================================================================
    // The editor's only child: every control lives on it, in fixed design units; the GUI scale is its transform.
    // What paintCallback draws (the background of both views) is kept as a picture at the screen's pixel scale and
    // drawn again only where repaintBackground says it changed: a control animating over it (the LFO light, the
    // scope, the orbit) then costs a copy of the pixels under it, not the panels and gradients drawn anew.
    class VeloraCanvas : public juce::Component
    {
    public:
        VeloraCanvas() = default;
        ~VeloraCanvas() override;
        void paint (juce::Graphics& g) override;

        // The background changed in `area` (design units): drawn anew there and repainted.
        void repaintBackground (juce::Rectangle<int> area);
        // The whole background changed (a skin, the view): drawn anew everywhere and repainted.
        void repaintBackground();

        std::function<void (juce::Graphics&)> paintCallback;

    private:
        KeptPicture background { true }; // the background covers the whole canvas
    };

    static constexpr int kDesignWidth = 1160;
    static constexpr int kDesignHeight = 652;
    static constexpr float kScales[5] = { 0.75f, 1.0f, 1.25f, 1.5f, 2.0f };
    static constexpr int kNumAttachments = 51;

    explicit VeloraReverbAudioProcessorEditor (VeloraReverbAudioProcessor&);
    ~VeloraReverbAudioProcessorEditor() override;

    void resized() override;          // empty: the layout never depends on the window size
    void timerCallback() override;    // the refresh loop (EditorTimer.cpp): refresh (true)

    //==================================================================================================================
    // Construction and layout, one function per panel (VeloraReverbEditor.cpp). Each configures its controls, adds
    // them to the canvas and gives them their bounds in design units.
    void setupKnob (juce::Slider& slider, const juce::String& role, const juce::String& suffix, int textBoxWidth);
    void buildHeader();
    void buildPreampAndDice();
    void buildFilters();
    void buildReverbSelection();
    void buildLevels();
    void build3dPanner();
    void buildFxStrip();
    void buildFxView();
    void setUpLfoSyncButton (UserClickButton<juce::TextButton>& button, int slot);   // strip and FX view alike
    void buildPadlocks();             // last, so every padlock lies above the control it sits beside
    void attachParameters();          // the 51 attachments in their order, then the eight ring option boxes
    void installTextConversions();    // after the attachments, which would replace them

    //==================================================================================================================
    // Window model (VeloraReverbEditor.cpp)
    void applyGuiScale();
    void layoutBaseCanvas();
    int chosenGuiScaleIndex() const; // the `guiScale` choice

    // Room for what a host puts around the editor when the editor cannot see it: the host's window frame and title
    // bar, and often a bar of its own above.
    static inline const juce::BorderSize<int> kHostFrame { 60, 20, 20, 20 };

    // Whether the window of GUI size `index` fits `userArea` (the usable area of the display the window is on) with
    // `frame` around the editor. An empty area fits every size.
    static bool scaleFits (int index, juce::Rectangle<int> userArea, juce::BorderSize<int> frame);
    // The GUI size shown: the chosen `guiScale` index, or the largest smaller one that fits (75 % at least).
    static int fittedScaleIndex (int chosenIndex, juce::Rectangle<int> userArea,
                                 juce::BorderSize<int> frame = kHostFrame);
    // The usable area of the display the editor is on (the main display while it is not on screen); empty headless.
    // displayAreaSource replaces it when set.
    juce::Rectangle<int> displayAreaForEditor() const;
    std::function<juce::Rectangle<int>()> displayAreaSource;
    // What the window adds around the editor: measured when the editor sits in a window of its own (the Standalone's:
    // its title bar, the notice above the editor, the window system's frame where it tells), kHostFrame otherwise.
    juce::BorderSize<int> frameAroundEditor() const;
    // The SIZE box names the size shown; its menu greys the sizes that do not fit and names the chosen one that does
    // not.
    void showGuiSizeChoices (juce::Rectangle<int> userArea, juce::BorderSize<int> frame);
    // A window of the editor's own that grew past the display moves back onto it (a host's window is the host's).
    void keepWindowOnDisplay (juce::Rectangle<int> userArea);

    // Invalidates the cached image of every canvas child that holds one, then repaints the whole canvas (after a
    // skin reload; everything else repaints only what changed).
    void refreshCanvas();

    //==================================================================================================================
    // Callbacks and view switching (EditorCallbacks.cpp)
    void updateViewVisibility();
    void handleDiceClick (int sides);
    void stepFxPreset (int direction);
    void setFxPlace (int slot, int place);
    void syncPanTargetButtons (int target);

    void stepProgram (int direction);                 // header < and >
    void selectFxSlot (int slot);                     // slot tab click (strip and FX view)
    void toggleFxSlotFromTab (int slot);              // slot tab right-click
    void handleFxOnOffClick (int slot);               // on/off box click (after its attachment toggled it)
    void handleLfoSyncClick (int slot, bool nowOn);   // any "BPM LFO" button of a slot
    void handlePreDelaySyncClick (bool nowOn);
    void handlePanTargetClick (int target);
    void handleGainMatchClick (bool nowOn);
    void handleDuckerGearClick (bool nowOn);
    void handleAlgoLabGearClick (bool nowOn);
    void toggleFxView();                              // FX CONTROL
    void closeFxView();                               // back pill
    void handleChipClicked (int chip);
    void handleChipLightClicked (int chip);
    void handleChipMoved (int chip, int place);
    void handleSerParToggled();
    void showActiveWaveMenuFromScope();
    void togglePadlocksShown();

    // While a slot's LFO is free both its division boxes show "1.618 Bars (Phi)" without touching the parameter;
    // while it is synced they show the parameter's own division again. Called by the refresh timer every tick.
    void updateLfoDivisionBoxes();

    // Text of the preset name button := the processor's current preset name (repaints only on change), unless a
    // confirmation note is showing (see showPresetNameNote).
    void showCurrentPresetName();
    // Shows `text` on the preset name button for about 1.5 s (or until another preset is loaded), then the name.
    void showPresetNameNote (const juce::String& text);
    static constexpr double kPresetNameNoteMs = 1500.0;

    // Parameter helpers: plain (unnormalised) value by ID, and writes through the parameter object. A missing ID
    // reads as `fallback` and skips the write.
    float param (const juce::String& id, float fallback = 0.0f) const;
    void writeParamWithGesture (const juce::String& id, float plainValue);
    void writeParamPlain (const juce::String& id, float plainValue);

    // Global algorithm index 0..21 (11 for the Nova bank + algo) and character position 0..2 from the parameters.
    int globalAlgorithmIndex() const;
    int characterPositionIndex() const;

    //==================================================================================================================
    // The refresh (EditorTimer.cpp). The timer runs every stage with its clocks (LFO mirror, sparkle, gate meters,
    // orbit trail, tempo write-back, auto level); a callback that changes the view runs the same stages without
    // them, so the next frame already shows the new view whole.
    void refresh (bool clockTick);
    void showViewNow() { refresh (false); }

    // One FX slot as the refresh reads it.
    struct SlotState
    {
        bool on = false, sync = true;
        int wave = 0, t = 0, T = 0, div = 0, style = 0;
        float alpha = 1.0f;
    };
    using SlotStates = std::array<SlotState, 2>;

    void followGuiScale();                                         // 1
    void followAutoLevel();                                        // 2
    void followAlgorithm();                                        // 4
    void writeTempoSyncBack();                                     // 5
    void dimSyncedControls();                                      // 6
    void refreshKnobReadouts();                                    // 7
    void dimPreampControls();                                      // 8
    SlotStates readFxSlots() const;                                // 9
    void updateMacroTooltips();                                    // 10
    void updateFxKnobTooltips (const SlotStates&);                 // 11
    void updateAttentionPulse (const SlotStates&, bool clockTick); // 12
    void updateSlotTabs (const SlotStates&);                       // 13
    void updateOnOffBoxes (const SlotStates&);                     // 14
    void updateSlotControls (const SlotStates&);                   // 16 to 19
    void advanceLfoMirror (const SlotStates&);                     // 20
    void updateOrbit (const SlotStates&, bool clockTick);          // 21
    void followPanTarget();                                        // 22
    void followGateMeters();                                       // 23
    void updateLfoLight (const SlotStates&);                       // 24
    void updateSignalPath (const SlotStates&);                     // 25
    void updateScope (const SlotStates&);                          // 26, 27
    void updatePlaceButtons();                                     // 28
    void updateFxPresetName();                                     // 29
    void updateBadge();                                            // 31
    void updatePadlocks();                                         // 32
    void updateMemorySlots();                                      // 33
    void repaintPannerIfMoved();                                   // 34
    void repaintChangedCanvasAreas();                              // 35

    //==================================================================================================================
    // What the canvas draws (CanvasState.cpp): read from the parameters and the editor's state in one place, drawn by
    // paintCanvas and compared by the refresh, which repaints only the areas whose drawing changed.
    struct CanvasState
    {
        // Both views
        bool fxView = false, duckerRow = false, labRow = false, padlocksShown = false;
        int slot = 0;                 // the active FX slot
        bool titleGlow = false;
        bool slotOn = false;          // the active slot's on state, place and level (FX summary)
        int place = 0;
        int levelPercent = 0;
        float pulse = 0.0f;           // the attention sparkle, 0 when not drawn
        // Reverb view
        int algorithm = 0;            // global algorithm index 0..21
        int position = 1;             // character position 1..3
        juce::String tempoText;       // the host tempo as shown in the character box
        juce::String positionText;    // the position's description, naming its longest decay at the current macros
        // FX view (the active slot)
        int type = 0;                 // raw type, truncated
        int family = -1, style = 0;   // style family and style (0 without a family)
        bool synced = true;
        int steppedKnob = -1;         // 1 Tune, 2 Mod, 3 Tone: the knob with labels around it, -1 none
        int steppedSet = -1;          // which label set it shows
        int steppedActive = -1;       // the highlighted label
        juce::String readout;         // the LFO or gate panel's readout
        int presetMatch = -1;
        juce::String presetLine;      // the matching FX preset's line, empty without a match
    };

    // The areas of the canvas a change can repaint (design units). `whole` stands for the whole canvas.
    enum class CanvasArea
    {
        whole, titleGlow, fxStripPanel, fxSummary, attentionPulse,
        algorithmBanner, characterTitle, characterBox, knobTitleRow,
        fxPanel, fxHeading, fxKnobTitles, tuneLabels, modLabels, toneLabels, lfoHeading, lfoReadout, fxLevelTitle,
        aboutThisFx
    };
    static juce::Rectangle<int> boundsOf (CanvasArea area);
    static juce::String nameOf (CanvasArea area);

    CanvasState readCanvasState() const;
    // The areas whose drawing differs between what is shown and what should be; empty when nothing changed.
    static std::vector<CanvasArea> changedCanvasAreas (const CanvasState& shown, const CanvasState& now);

    //==================================================================================================================
    // Asynchronous results: a handler made here runs only while this editor still exists, so a menu, alert or file
    // chooser that answers after the window closed does nothing.
    std::function<void (int)> makeSafeResultHandler (std::function<void (VeloraReverbAudioProcessorEditor&, int)> handler);

    // Shows an alert window owned by this editor, modally and asynchronously. onResult runs (with the button's
    // result) only while the editor exists; the window is deleted after it. The destructor closes every alert
    // still open, without running its handler.
    // A new alert window drawn in the editor's look (its panel, gold edge and buttons); add its buttons after this.
    std::unique_ptr<juce::AlertWindow> makeAlert (const juce::String& title, const juce::String& message,
                                                  juce::MessageBoxIconType icon);
    void showOwnedAlert (std::unique_ptr<juce::AlertWindow> window,
                         std::function<void (VeloraReverbAudioProcessorEditor&, int)> onResult);
    void closeOwnedAlert (juce::AlertWindow* window);

    //==================================================================================================================
    // Text conversions installed after the attachments (VeloraReverbEditor.cpp).
    // Decay knob (0.1..25) <-> the seconds one hears at the current algorithm, position and macros (NaN for a typed
    // text without a number).
    juce::String decayValueToText (double knobValue) const;
    double decayTextToValue (const juce::String& text) const;
    float decayKnobForSeconds (float seconds) const;

    // A typed frequency ("800", "800 Hz", "12.5 kHz", "12,5 kHz", "12.5k", "1e9") in Hz, within the knob's range;
    // NaN for a text without a number (the knob then keeps its value).
    static double frequencyTextToValue (const juce::String& text, double minHz, double maxHz);

    // FX knob step (0 when the knob moves freely) and typed-text parse for knob k (0 Feedback .. 3 Tone); the parse
    // gives NaN for a text that is neither a number nor one of the knob's words.
    static double fxKnobStep (int type, int style, int knob, bool synced);
    static double fxKnobParse (const juce::String& text, int type, int style, int knob, bool synced);

    // The box a knob shows its value in (nullptr for a knob without one).
    static juce::Label* valueBoxOf (const juce::Slider& knob);

    // The slot's FX type (raw, truncated), its style within the type's family (0 when it has none) and its sync.
    int fxTypeOf (int slot) const;
    int fxStyleOf (int slot) const;
    bool fxSyncedOf (int slot) const;

    //==================================================================================================================
    // Painting (MainViewPaint.cpp, FxViewPaint.cpp). Each part is drawn only where the graphics context's clip
    // reaches it, so repainting one knob does not lay out every text of the canvas.
    void paintCanvas (juce::Graphics& g);
    void paintBackground (juce::Graphics& g);
    void paintHeader (juce::Graphics& g, const CanvasState& state);
    void paintPanels (juce::Graphics& g, const CanvasState& state);
    void paintLeftColumnTitles (juce::Graphics& g);
    void paintFxSummary (juce::Graphics& g, const CanvasState& state);
    void paintAttentionSparkle (juce::Graphics& g, const CanvasState& state);
    void paintAlgorithmBanner (juce::Graphics& g, const CanvasState& state);
    void paintCharacterSection (juce::Graphics& g, const CanvasState& state);
    void paintLevelTitles (juce::Graphics& g);
    void paintKnobTitleRow (juce::Graphics& g, const CanvasState& state);
    void paintFxView (juce::Graphics& g, const CanvasState& state);
    void paintFxViewHeading (juce::Graphics& g, const CanvasState& state);
    void paintFxKnobTitlesAndSteps (juce::Graphics& g, const CanvasState& state);
    void paintFxLowerPanels (juce::Graphics& g, const CanvasState& state);
    void paintAboutThisFx (juce::Graphics& g, const CanvasState& state);
    void drawTitleOrImage (juce::Graphics& g, const juce::String& key, juce::Rectangle<int> area,
                           const juce::String& text, float fontHeight, juce::Colour colour,
                           juce::Justification justification);

    //==================================================================================================================
    // Menus (EditorMenus.cpp), dialogs and preset DNA (EditorDialogs.cpp), skins (Skins.cpp), eggs (EasterEggs.cpp)
    void showPresetMenu();
    void handlePresetMenuResult (int result);
    void showFxPresetMenu();
    void handleFxPresetMenuResult (int slot, int result);
    void showDiceContextMenu (int sides, juce::Component* die);
    void handleDiceMenuResult (int sides, int result);
    void handleMemorySlotAction (int slot, bool openMenu);
    void showDiceMemorySlotMenu (int slot);
    void handleMemorySlotMenuResult (int slot, int result);
    void showPadlockContextMenu (juce::Component* target);
    void handlePadlockMenuResult (int result);
    void unlockAllPadlocks();
    int closedPadlockCount() const;

    void openPresetFileChooser (bool save);
    void saveFxPresetAs();
    // Opens a file dialog in the editor's look over the editor; onChosen runs (only while the editor exists) with the
    // file chosen, not when it is cancelled, and the dialog closes when it returns true. It asks before saving over
    // an existing file (replaceFileQuestion). A Save dialog names the file a typed name becomes (fileForName) and
    // refuses, staying open with the name, a name with a folder separator or one no file can carry; it stays open
    // with the name as well when onChosen could not write the file (false).
    void showFileDialog (const juce::String& title, const juce::File& start, const juce::String& filePatterns, bool save,
                         std::function<bool (VeloraReverbAudioProcessorEditor&, const juce::File&)> onChosen,
                         std::function<juce::File (const juce::File&)> fileForName = nullptr);
    // Shows a warning's title and message; the editor's presenters below are of this kind.
    using WarningPresenter = std::function<void (const juce::String& title, const juce::String& message)>;
    // Tells the user why a Save wrote nothing (a name refused, a write that failed).
    void showSaveProblem (const juce::String& title, const juce::String& message);
    // A warning with an OK button in an alert window owned by the editor, or through `presenter` when one is set.
    void showWarning (const WarningPresenter& presenter, const juce::String& title, const juce::String& message);
    void copyPresetDnaToClipboard();
    void pastePresetDnaFromClipboard();
    void sharePresetOnline();

    void scanAndLoadSkinDirectory();
    static juce::Image cleanAndPrepareTitleImage (const juce::Image& source, int targetHeight);
    static juce::Image cleanOuterCornersOnly (const juce::Image& source, bool isKnob);
    void handleSkinReloadClick();

    int getActiveTitleEasterEggId() const;
    void showEasterEggPopup (int id);
    void handleLogoClick();
    void handleGlyphClick();

    //==================================================================================================================
    // Members, in declaration order (they are destroyed in reverse order).
    VeloraReverbAudioProcessor& processor;
    VeloraWhiteBlueLookAndFeel lookAndFeel;
    juce::TooltipWindow tooltipWindow { this, 300 };
    WrappedTextCache positionTextCache;
    WrappedTextCache fxDescriptionCache;
    VeloraCanvas canvas;
    juce::Image faceplateImage;
    juce::Image algoBannerImages[kNumAlgorithms];
    std::map<juce::String, juce::Image> skinTitleImages;
    std::unique_ptr<FileDialogWindow> activeFileDialog;   // the file dialog open now (Load, Save, FX Save)
    std::vector<std::unique_ptr<juce::AlertWindow>> ownedAlerts;

    // --- the controls -------------------------------------------------------------------------------------------------
    ClickableAlgoRotarySlider algoKnob;
    NovaBankToggleButton bankSwitch;
    int lastBannerOffset = -1;            // refresh loop: "algoNumberOffset" last given to the algorithm knob
    Clickable3PosSlider charSlider;
    juce::Slider dryLevelKnob, reverbLevelKnob;
    juce::Slider fxStripLevel[2];         // FX strip level, slot 1 and slot 2
    juce::Slider duckingKnob;
    juce::Slider fxViewLevel[2];          // FX view level, slot 1 and slot 2
    juce::Slider decayKnob, preDelayKnob, earlyKnob, lateKnob, lowPassKnob, highPassKnob;
    UserSteppedSlider fxKnobs[2][4];      // [slot][0 Feedback, 1 Tune, 2 Mod, 3 Tone]
    juce::Slider duckThreshKnob, duckRangeKnob, duckReleaseKnob;
    juce::Slider macroKnobs[3];
    DuckerGearButton duckerGear { DuckerGearButton::Kind::ducker };
    DuckerGearButton algoLabGear { DuckerGearButton::Kind::algorithmLab };
    Velora3DPannerWidget panner;
    juce::Slider widthKnob, gainKnob;
    GainMatchButton gainMatchButton;
    juce::Slider preampDriveSlider;
    FxSlotTabButton stripTabs[2] { { "FX 1", false }, { "FX 2", true } };
    FxSlotTabButton viewTabs[2] { { "FX 1", false }, { "FX 2", true } };
    FxToggleBoxButton fxOnOff[2] { FxToggleBoxButton (false), FxToggleBoxButton (true) };
    FxControlButton fxControlButton;
    PanTargetButton panTargets[3];        // 0 reverb only, 1 dry signal only, 2 both
    FxTypeSelectorButton fxTypeSelectors[2];
    FxStyleSelectorButton fxStyleSelectors[2];
    UserClickButton<juce::TextButton> viewSyncButtons[2];
    juce::ComboBox viewDivisionBoxes[2];
    UserClickButton<juce::TextButton> stripSyncButtons[2];
    juce::ComboBox stripDivisionBoxes[2];
    SmoothWaveShapeButton waveButtons[2];
    LfoLedOrbitalComponent lfoLed;
    FxSignalPathComponent signalPath;
    LfoScopeComponent lfoScope;
    FxPlaceButton placeButtons[3] { FxPlaceButton (1), FxPlaceButton (0), FxPlaceButton (2) };   // DRY, REVERB, BOTH
    juce::TextButton fxPresetPrevButton, fxPresetNameButton, fxPresetNextButton, fxPresetSaveButton;
    FxBackPillButton fxBackPill;
    juce::ComboBox preampModelBox, preDelayDivBox, decayDivBox, oversamplingBox, guiSizeBox;
    juce::ToggleButton dualMonoToggle;
    UserClickButton<juce::ToggleButton> preDelaySyncToggle;
    juce::ToggleButton decaySyncToggle;
    juce::TextButton presetPrevButton, presetNameButton, presetNextButton, loadButton, saveButton;
    juce::TextButton skinReloadButton, logoButton, egg5Button, glyphButton;
    HideLocksBadgeButton padlockBadge;
    DiceFxTipOverlay diceFxTip;

    // --- controls on the heap, owned here (never by the canvas) ----------------------------------------------------
    std::unique_ptr<PolyhedralDieButton> dice[3];                 // D4, D6, D20
    std::unique_ptr<DiceMemorySlotButton> memorySlotButtons[3];
    std::unique_ptr<PadlockButton> padlocks[VeloraReverbAudioProcessor::NumLockableParams];
    std::unique_ptr<PadlockButton> fxViewPadlocks[2];             // flags 16 (FX 1) and 18 (FX 2)

    // One parameter attachment: its kind ('S' slider, 'C' combo box, 'B' button), the parameter and the control.
    struct ParameterAttachment
    {
        char kind = 'S';
        juce::String parameterID;
        juce::Component* control = nullptr;
        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> slider;
        std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> comboBox;
        std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> button;
    };
    std::vector<ParameterAttachment> attachments;                  // the 51, in creation order

    juce::ComboBox ringCombos[8];                                  // FX 1 pitch, key, glide, bloom, then FX 2
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> ringAttachments[8];

    // --- view and refresh state -----------------------------------------------------------------------------------
    struct LfoMirror
    {
        float phase = 0.0f, beatPhase = 0.0f, cycle = 0.0f;
    };

    int activeFxSlot = 0;
    float gateMeterShown[2] = { 0.0f, 0.0f };
    bool padlocksShown = false;
    bool fxViewOpen = false;
    bool duckerSetupOpen = false;
    bool algoLabOpen = false;
    bool slotWasOn[2] = { false, false };
    bool anySlotWasOn = false;
    float fxAttentionPulse = 0.0f;
    juce::uint64 panHash = 0, orbitHash = 0;
    int lastTypeTooltipKey[2][2] = { { -1, -1 }, { -1, -1 } };   // (type, division) per slot
    int lastTooltipAlgo = -1;

    int lastFxTooltipKey[2] = { -1, -1 };
    int lastGuiScaleIndex = -1;           // the chosen size (the `guiScale` choice)
    int shownGuiScaleIndex = -1;          // the size shown: the chosen one, or the largest that fits the display
    juce::Rectangle<int> lastDisplayArea; // the display area and frame the size was last fitted to
    juce::BorderSize<int> lastFrame;
    double lastTickMs = 0.0;
    LfoMirror lfoMirror[2];
    float lfoTaps[2][3] = {};             // the LFO taps x, y, z of each slot at the last tick
    int mirrorWave[2] = { 0, 0 };         // the wave each slot's mirror runs
    CanvasState shownCanvas;              // what the canvas shows since its last repaint
    bool canvasShown = false;             // false until the first refresh recorded it
    juce::String presetNameNote;          // a note shown on the preset name button instead of the name ...
    juce::String presetNameUnderNote;     // ... while the preset is still this one ...
    double presetNameNoteUntilMs = 0.0;   // ... and until this time (high-resolution milliseconds)
    bool skinEggPending = false;
    bool glyphEggPending = false;
    std::pair<int, int> diceClickStreak { 0, 0 };                 // {die sides, clicks in a row}

    // --- refresh timer, menus, skins, eggs ---
    // Menus are built by these functions (so they can be inspected) and answered by the handle...Result functions.
    juce::PopupMenu buildPresetMenu();                  // also captures the user preset files it lists
    int loadedFactoryProgram() const;                   // the factory program loaded now, -1 for none (ticked)
    juce::PopupMenu buildFxPresetMenu (int slot);       // also captures the user FX preset files it lists
    juce::PopupMenu buildDiceMenu (int sides) const;
    juce::PopupMenu buildMemorySlotMenu (int slot) const;   // an empty menu for a slot outside 0..2
    juce::PopupMenu buildPadlockMenu() const;
    juce::StringArray presetMenuUserFiles;              // file of user preset item 1000 + j when the menu was built
    juce::StringArray fxPresetMenuUserFiles;            // the same for the FX preset menu

    // File dialogs' results (called by the choosers; callable directly). A save returns false when nothing was
    // written (a name refused, a write that failed; the user is told why), true when the file was written or
    // a replace question was put (its answer does the rest); a load returns true.
    bool handlePresetFileChosen (bool save, const juce::File& chosen);
    bool savePresetFileConfirmed (const juce::File& finalFile);   // writes without asking again
    bool handleFxPresetFileChosen (int slot, const juce::File& chosen);
    bool saveFxPresetFileConfirmed (int slot, const juce::File& chosen);

    // Easter egg popup: the window (title, message, buttons) and its result.
    std::unique_ptr<juce::AlertWindow> makeEasterEggWindow (int id);
    void handleEasterEggPopupResult (int id, int result);

    // Refresh loop: how many times it repainted parts of the canvas, and which areas the last time (lets tests see the
    // repaint rule).
    int viewRefreshCount = 0;
    std::vector<CanvasArea> lastRepaintedAreas;

    // Shows the "Invalid Preset DNA" warning; empty means an alert window owned by the editor (tests record it).
    WarningPresenter invalidDnaAlertPresenter;
    // Shows an Easter egg's popup; empty means the alert window of makeEasterEggWindow (tests record the id).
    std::function<void (int id)> easterEggPopupPresenter;
    // Shows why a Save wrote nothing; empty means an alert window owned by the editor (tests record it).
    WarningPresenter saveProblemPresenter;
    // Asks whether an existing file may be replaced; empty means an alert window owned by the editor.
    std::function<void (const juce::File& existing, std::function<void (bool replace)> answer)> replaceFileQuestion;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VeloraReverbAudioProcessorEditor)
};
