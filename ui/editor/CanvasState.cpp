// What the canvas draws, and which of its areas a change repaints. Everything the background shows is read here,
// once, into a CanvasState: the painters draw from it, and the refresh compares it with the state the canvas last
// showed. A knob whose value the background does not show (a level, the decay, the pan) therefore repaints only
// itself; a change the background does show repaints only the area that shows it.
#include "ui/editor/VeloraReverbEditor.h"

#include <cmath>

#include "core/AlgorithmTables.h"
#include "core/FxTables.h"
#include "dsp/fx/FxKnobLaws.h"
#include "dsp/fx/FxLfo.h"
#include "dsp/reverb/AlgoInfo.h"
#include "presets/FxPresets.h"
#include "ui/controls/FxSharedTables.h"
#include "ui/controls/FxTexts.h"

namespace
{
using Editor = VeloraReverbAudioProcessorEditor;
using Area = Editor::CanvasArea;

// Which knob row the reverb view titles: the ducker set-up wins over the algorithm lab.
int knobRowOf (const Editor::CanvasState& s)
{
    return s.duckerRow ? 1 : (s.labRow ? 2 : 0);
}

// The stepped labels around an FX knob: which knob, which set of labels, which one is lit. The first case that
// applies is drawn.
void readSteppedLabels (Editor::CanvasState& s, float tune, float mod, float tone)
{
    const int T = s.type, S = s.style;
    struct Case { bool applies; int knob; int set; int count; float value; };
    const Case cases[] = {
        { T == RingMod, 1, 0, 9, tune },                                              // ring modulator ratios
        { T == Chorus && S == 2, 1, 1, 4, tune },                                     // Dimension modes
        { T == Phaser && S == 3, 1, 2, 5, tune },                                     // Vibe speeds
        { (T == Flanger && S > 0) || (T == Phaser && (S == 1 || S == 2)), 2, 3, 5, mod },   // Endless sweep spans
        { T >= GateExpander && s.synced, 1, 4, 9, tune },                             // gate holds in note values
        { T == SweepingFilter && S == 2 && s.synced, 3, 5, 9, tone },                 // Dawn times in note values
    };
    for (const auto& c : cases)
        if (c.applies)
        {
            s.steppedKnob = c.knob;
            s.steppedSet = c.set;
            s.steppedActive = juce::jlimit (0, c.count - 1, (int) std::lround (c.value * 0.01f * (float) (c.count - 1)));
            return;
        }
    if (T == InhaleChoir)   // choir vowels
    {
        s.steppedKnob = 3;
        s.steppedSet = 6;
        s.steppedActive = tone < 12.5f ? 0 : (tone < 37.5f ? 1 : (tone < 62.5f ? 2 : (tone < 87.5f ? 3 : 4)));
    }
}

// A position's description with the longest decay it names ("... (5.9s max).", "... 7.5s max decay.") replaced by
// `seconds`: the catalogue's figure is the top of the readout at the macros' centre, and the macros move it.
juce::String withLongestDecay (const juce::String& description, float seconds)
{
    const int marker = description.indexOf ("s max");
    if (marker < 0)
        return description;
    int start = marker;
    while (start > 0 && juce::String ("0123456789.").containsChar (description[start - 1]))
        --start;
    return description.substring (0, start) + VeloraText::shownNumber (seconds, 1) + description.substring (marker);
}

Area labelsAreaOf (int knob)
{
    return knob == 1 ? Area::tuneLabels : (knob == 2 ? Area::modLabels : Area::toneLabels);
}
} // namespace

//======================================================================================================================
VeloraReverbAudioProcessorEditor::CanvasState VeloraReverbAudioProcessorEditor::readCanvasState() const
{
    CanvasState s;
    s.fxView = fxViewOpen;
    s.duckerRow = duckerSetupOpen;
    s.labRow = algoLabOpen;
    s.padlocksShown = padlocksShown;
    s.slot = activeFxSlot == 1 ? 1 : 0;
    s.titleGlow = getActiveTitleEasterEggId() != 0;

    const auto& id = ParamId::fx[s.slot];
    s.slotOn = param (id.enabled) > 0.5f;
    s.place = clampedPlace ((int) param (id.target));
    s.levelPercent = (int) std::lround (param (id.depth));
    s.pulse = fxAttentionPulse > 0.001f ? fxAttentionPulse : 0.0f;

    s.algorithm = globalAlgorithmIndex();
    s.position = juce::jlimit (1, 3, (int) param (ParamId::charMode, 2.0f));
    s.tempoText = VeloraText::shownNumber (processor.hostBpm.load(), 1);
    const auto range = decayReadoutRange (s.algorithm, s.position - 1, param (ParamId::algoMod1, 50.0f),
                                          param (ParamId::algoMod2, 50.0f), param (ParamId::algoMod3, 50.0f));
    const auto description = kAlgoInfo[s.algorithm].positionDescriptions[s.position - 1];
    s.positionText = withLongestDecay (juce::String::fromUTF8 (description), range.longest);

    if (! fxViewOpen)
        return s;

    s.type = (int) param (id.type);
    const int t = juce::jlimit (0, kNumFxTypes - 1, s.type);
    s.family = FxTables::familyOfType (t);
    s.style = s.family >= 0 ? fxStyleOf (s.slot) : 0;
    s.synced = param (id.lfoSync, 1.0f) > 0.5f;
    const float tune = param (id.tune);
    readSteppedLabels (s, tune, param (id.mod), param (id.tone));

    // The LFO panel's readout: the gate's hold time, or the period of a synced LFO, or the free phi rate.
    float bpm = processor.hostBpm.load();
    if (! (bpm > 20.0f))
        bpm = 20.0f;
    if (s.type >= GateExpander)
    {
        const double u = juce::jlimit (0.0, 1.0, (double) tune / 100.0);
        const double h = s.synced ? FxKnobLaw::gateHoldSyncedSeconds (FxKnobLaw::gateHoldStep (u), bpm)
                                  : FxKnobLaw::gateHoldSeconds (u);
        s.readout = "hold " + timeText (h);
    }
    else if (s.synced)
    {
        const int div = juce::jlimit (0, kNumFxLfoDivs - 1, (int) param (id.lfoDiv, 11.0f));
        const double p = kFxLfoDivBeats[div] * 60.0 / bpm;
        s.readout = VeloraText::shownNumber (p, p < 10.0 ? 2 : 1) + " s";
    }
    else
    {
        s.readout = "0.31 Hz";
    }

    s.presetMatch = processor.findFxPresetMatch (s.slot);
    if (s.presetMatch >= 0)
        s.presetLine = s.presetMatch < kNumFactoryFxPresets
                           ? FxPresets::factoryName (s.presetMatch) + ": " + FxPresets::factoryDescription (s.presetMatch)
                           : FxPresets::presetName (processor, s.presetMatch) + ": Your own FX preset";
    return s;
}

//======================================================================================================================
std::vector<VeloraReverbAudioProcessorEditor::CanvasArea>
VeloraReverbAudioProcessorEditor::changedCanvasAreas (const CanvasState& a, const CanvasState& b)
{
    if (a.fxView != b.fxView)
        return { Area::whole };

    std::vector<Area> areas;
    auto add = [&areas] (Area area)
    {
        if (std::find (areas.begin(), areas.end(), area) == areas.end())
            areas.push_back (area);
    };

    // Both views: the title glow, the FX strip's panel (its border names the slot), its summary and sparkle.
    if (a.titleGlow != b.titleGlow)
        add (Area::titleGlow);
    if (a.slot != b.slot)
        add (Area::fxStripPanel);
    if (a.slot != b.slot || a.slotOn != b.slotOn || a.place != b.place || a.levelPercent != b.levelPercent)
        add (Area::fxSummary);
    if (a.pulse != b.pulse || ((a.pulse > 0.0f || b.pulse > 0.0f) && a.slot != b.slot))
        add (Area::attentionPulse);

    if (! b.fxView)
    {
        if (a.algorithm != b.algorithm)
            add (Area::algorithmBanner);
        if (a.padlocksShown != b.padlocksShown)
            add (Area::characterTitle);
        if (a.position != b.position || a.algorithm != b.algorithm || a.tempoText != b.tempoText
            || a.positionText != b.positionText)
            add (Area::characterBox);
        if (knobRowOf (a) != knobRowOf (b) || (knobRowOf (b) == 2 && a.algorithm != b.algorithm))
            add (Area::knobTitleRow);
        return areas;
    }

    // The FX view shows the active slot in its accent colour all over: another slot repaints the whole panel.
    if (a.slot != b.slot)
    {
        add (Area::fxPanel);
        return areas;
    }
    const int ta = juce::jlimit (0, kNumFxTypes - 1, a.type), tb = juce::jlimit (0, kNumFxTypes - 1, b.type);
    const bool styleChanged = ta != tb || a.type != b.type || a.family != b.family || a.style != b.style;
    if (a.slotOn != b.slotOn || ta != tb)
        add (Area::fxHeading);
    if (styleChanged)
        add (Area::fxKnobTitles);
    if (a.steppedKnob != b.steppedKnob || a.steppedSet != b.steppedSet || a.steppedActive != b.steppedActive)
    {
        if (a.steppedKnob > 0)
            add (labelsAreaOf (a.steppedKnob));
        if (b.steppedKnob > 0)
            add (labelsAreaOf (b.steppedKnob));
    }
    if ((a.type >= GateExpander) != (b.type >= GateExpander))
        add (Area::lfoHeading);
    if (a.readout != b.readout)
        add (Area::lfoReadout);
    if (a.slotOn != b.slotOn)
        add (Area::fxLevelTitle);
    if (styleChanged || a.slotOn != b.slotOn || a.presetMatch != b.presetMatch || a.presetLine != b.presetLine)
        add (Area::aboutThisFx);
    return areas;
}

//======================================================================================================================
juce::Rectangle<int> VeloraReverbAudioProcessorEditor::boundsOf (CanvasArea area)
{
    switch (area)
    {
        case Area::whole:           return { 0, 0, kDesignWidth, kDesignHeight };
        case Area::titleGlow:       return { 35, 39, 240, 48 };
        case Area::fxStripPanel:    return { 35, 425, 266, 180 };
        case Area::fxSummary:       return { 143, 545, 156, 51 };
        case Area::attentionPulse:  return { 212, 474, 88, 90 };
        case Area::algorithmBanner: return { 341, 349, 302, 80 };
        case Area::characterTitle:  return { 341, 443, 285, 32 };
        case Area::characterBox:    return { 331, 535, 322, 70 };
        case Area::knobTitleRow:    return { 660, 299, 461, 29 };
        case Area::fxPanel:         return { 331, 91, 794, 514 };
        case Area::fxHeading:       return { 345, 261, 278, 26 };
        case Area::fxKnobTitles:    return { 346, 295, 765, 23 };
        case Area::tuneLabels:      return { 559, 311, 144, 102 };
        case Area::modLabels:       return { 753, 311, 144, 102 };
        case Area::toneLabels:      return { 947, 311, 144, 102 };
        case Area::lfoHeading:      return { 349, 447, 42, 24 };
        case Area::lfoReadout:      return { 590, 447, 60, 24 };
        case Area::fxLevelTitle:    return { 975, 447, 143, 25 };
        case Area::aboutThisFx:     return { 673, 473, 288, 119 };
    }
    return {};
}

juce::String VeloraReverbAudioProcessorEditor::nameOf (CanvasArea area)
{
    switch (area)
    {
        case Area::whole:           return "whole";
        case Area::titleGlow:       return "titleGlow";
        case Area::fxStripPanel:    return "fxStripPanel";
        case Area::fxSummary:       return "fxSummary";
        case Area::attentionPulse:  return "attentionPulse";
        case Area::algorithmBanner: return "algorithmBanner";
        case Area::characterTitle:  return "characterTitle";
        case Area::characterBox:    return "characterBox";
        case Area::knobTitleRow:    return "knobTitleRow";
        case Area::fxPanel:         return "fxPanel";
        case Area::fxHeading:       return "fxHeading";
        case Area::fxKnobTitles:    return "fxKnobTitles";
        case Area::tuneLabels:      return "tuneLabels";
        case Area::modLabels:       return "modLabels";
        case Area::toneLabels:      return "toneLabels";
        case Area::lfoHeading:      return "lfoHeading";
        case Area::lfoReadout:      return "lfoReadout";
        case Area::fxLevelTitle:    return "fxLevelTitle";
        case Area::aboutThisFx:     return "aboutThisFx";
    }
    return {};
}
