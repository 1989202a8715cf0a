/*
 * Connects the DNA text to the processor, the clipboard and the browser. Pasting decodes the whole
 * text before it touches the processor, then applies the sound and last the name; sharing builds
 * on copying, so the link carries the same text the clipboard received.
 */
#include "presets/PresetDnaSharing.h"
#include "presets/PresetLibrary.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
void applyShortForm (VeloraReverbAudioProcessor& p, const PresetDna::Decoded& d)
{
    // Out-of-range numbers are clamped, never refused. A short form cannot reach the gate and expander.
    const int algorithm = d.algorithmNumber <= 0 ? 0 : juce::jmin (d.algorithmNumber, kNumAlgorithms) - 1;
    // Undoes the encoder's numbering: number kAlgorithmsPerBank + 1 becomes index
    // kAlgorithmsPerBank, which is algo 0 with the bank switch on.
    p.setParameterValue (ParamId::algo, (float) (algorithm % kAlgorithmsPerBank), true);
    p.setParameterValue (ParamId::algoBank, algorithm >= kAlgorithmsPerBank ? 1.0f : 0.0f, true);
    p.setParameterValue (ParamId::preampModel, (float) juce::jlimit (0, 5, d.preampModel), true);
    p.setParameterValue (ParamId::fxEnabled, d.fxNumber > 0 ? 1.0f : 0.0f, true);
    // Number 1 is type 0. With 0 the effect is only switched off and its type stays as it was.
    if (d.fxNumber > 0)
        p.setParameterValue (ParamId::fxType, (float) juce::jmin (d.fxNumber - 1, GateExpander - 1), true);
}
} // namespace

bool decodeQuarnPresetDna (VeloraReverbAudioProcessor& p, const juce::String& text)
{
    const auto decoded = PresetDna::decode (text);

    // A full form is applied as a preset file is loaded, and refused for the same reasons.
    if (decoded.form == PresetDna::Decoded::Form::fullForm)
    {
        if (! PresetLibrary::applyStoredTree (p, decoded.state))
            return false;
    }
    else if (decoded.form == PresetDna::Decoded::Form::shortForm)
    {
        applyShortForm (p, decoded);
        // Counted here for the short form only, since applyStoredTree() already counts a full
        // form.
        ++p.presetGeneration;
    }
    else
    {
        return false;
    }

    p.currentPresetName = decoded.displayName();
    return true;
}

namespace PresetDnaSharing
{
juce::String copyToClipboard (VeloraReverbAudioProcessor& p, ClipboardAccess& clipboard)
{
    const auto dna = encodeQuarnPresetDna (p.parameterTree, p.currentPresetName.get());
    if (dna.isNotEmpty())
        clipboard.copyText (dna);
    return dna;
}

bool pasteFromClipboard (VeloraReverbAudioProcessor& p, ClipboardAccess& clipboard, const AlertPresenter& showAlert)
{
    if (decodeQuarnPresetDna (p, clipboard.pasteText()))   // the decoder checks the length first, then trims
        return true;

    // An empty std::function would throw when called, so a caller may pass none and rely on the
    // return value.
    if (showAlert)
        showAlert (PresetDna::kInvalidAlertTitle, PresetDna::kInvalidAlertMessage);
    return false;
}

// The clipboard is written before the browser starts, so the DNA can still be pasted by hand when
// this returns false because the opener failed.
bool share (VeloraReverbAudioProcessor& p, ClipboardAccess& clipboard, BrowserOpener& browser)
{
    const auto dna = copyToClipboard (p, clipboard);
    if (dna.isEmpty())
        return false;
    return browser.open (PresetDna::shareLink (dna, p.currentPresetName.get()));
}

void showWarningAlert (const juce::String& title, const juce::String& message)
{
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message);
}
} // namespace PresetDnaSharing
