/*
 * Decides which egg the header title offers at a given moment and runs its popup from the logo
 * click to the closing button. The logo asks for the active title egg: 0 leads to the home page,
 * another id to an alert whose result returns through the editor. Two pending flags in the editor
 * tie these steps together: a found egg raises its flag and closing its popup lowers it. The
 * remaining title eggs are worked out afresh on each call from parameters and the current preset,
 * so they last exactly as long as their condition does.
 */
#include "ui/editor/EasterEggs.h"
#include "ui/editor/VeloraReverbEditor.h"
#include "presets/Platform.h"

// Rows must stay in id order without gaps, because the lookup uses id - 1 as the index: egg 9 is
// read from row 8.
const EasterEgg kEasterEggs[kNumEasterEggs] = {
    { 1, "Easter Egg #1: Rooms Preset #11 (Velora Spiral Room)",
      "You unlocked Easter Egg #1 by discovering Rooms & Ambience preset #11 (Velora Spiral Room)!",
      "https://www.quarnaudio.com/vault-m63-seedbed-11a" },
    { 2, "Easter Egg #2: Halls Preset #11 (Velora Chorus Hall)",
      "You unlocked Easter Egg #2 by discovering Halls & Churches preset #11 (Velora Chorus Hall)!",
      "https://www.quarnaudio.com/vault-bbd-dream-11b" },
    { 3, "Easter Egg #3: Cinematic Preset #11 (Velora Marble Dome)",
      "You unlocked Easter Egg #3 by discovering Cinematic & Ambient preset #11 (Velora Marble Dome)!",
      "https://www.quarnaudio.com/vault-makrana-dome-11c" },
    { 4, "Easter Egg #4: Quarn Velora Console Bus",
      "You unlocked Easter Egg #4 by engaging the #5 Preamp Slot!",
      "https://www.quarnaudio.com/vault-console-bus-511" },
    { 5, "Easter Egg #5: Algorithm #11 (M63 Sunflower Galaxy)",
      "You unlocked Easter Egg #5 by clicking the glowing blue #11 (M63 Sunflower Galaxy) description box!",
      "https://www.quarnaudio.com/vault-coriolis-eye-11" },
    { 6, "Easter Egg #6: 11x Subtle D4 Dice Master",
      "You clicked 11 times in a row on the Subtle (D4) Dice and found Easter Egg #6!",
      "https://www.quarnaudio.com/vault-tetra-roll-d4x11" },
    { 7, "Easter Egg #7: 11x Medium D6 Dice Master",
      "You clicked 11 times in a row on the Medium (D6) Dice and found Easter Egg #7!",
      "https://www.quarnaudio.com/vault-hexa-roll-d6x11" },
    { 8, "Easter Egg #8: 11x Extreme D20 Dice Master",
      "You clicked 11 times in a row on the Extreme (D20) Dice and found Easter Egg #8!",
      "https://www.quarnaudio.com/vault-icosa-roll-d20x11" },
    { 9, "Easter Egg #9: Double Golden Ratio Convergence (1.618)",
      "You unlocked Easter Egg #9 by aligning both the LFO Clock and Decay Sync to 1.618 Bars!",
      "https://www.quarnaudio.com/vault-phi-convergence-1618" },
    { 10, "Easter Egg #10: Secret Artisan Skin Reload",
      "You unlocked Easter Egg #10 by finding the hidden Skin Reload button! Visit this page to learn about all "
      "Easter eggs and how to customize your skin.",
      "https://www.quarnaudio.com/vault-artisan-skin-guide" },
    { 11, "Easter Egg #11: The 11th Glyph ('V' in Preamp Drive)",
      "You unlocked Easter Egg #11 by clicking the 11th character ('V') of PREAMP DRIVE!",
      "https://www.quarnaudio.com/vault-eleventh-glyph-v" },
};

namespace VeloraEggs
{
const EasterEgg* find (int id)
{
    // The range test guards the index, so 0, the value for no active egg, gives nullptr instead of
    // reading row -1.
    return (id >= 1 && id <= kNumEasterEggs) ? &kEasterEggs[id - 1] : nullptr;
}

juce::String popupTitle (const EasterEgg& egg)
{
    // The sign is three UTF-8 bytes, which the plain char constructor of juce::String does not
    // decode, so it goes through fromUTF8 like the title.
    return juce::String::fromUTF8 ("\xe2\x9c\xa8 ") + juce::String::fromUTF8 (egg.title);
}

juce::String popupMessage (const EasterEgg& egg)
{
    return juce::String::fromUTF8 (egg.description) + "\n\n"
         + "Would you like to log this Easter egg in your Quarn account?\n\n"
         + "(Every egg you log counts towards the Quarn Vault collection and its raffle draws.)";
}

int activeTitleEggId (const VeloraReverbAudioProcessor& processor, bool glyphEggPending, bool skinEggPending)
{
    if (glyphEggPending)
        return 11;
    if (skinEggPending)
        return 10;

    auto p = [&processor] (const char* id) { return processor.getParameterValue (id, 0.0f); };

    // The 1.618-bar alignment: decay synced to "1.618 Bars (Phi)" and an LFO on its "1.618 Bars (Phi)" division.
    // FX 1's LFO settings count on their own; FX 2 must also be switched on.
    if (p (ParamId::syncDecay) > 0.5f && (int) p (ParamId::decayDiv) == 3)
    {
        // The sync test is essential: freeing an LFO with its sync button writes division 12 as
        // well, so the division alone would let a free LFO count as aligned.
        const bool fx1Aligned = p (ParamId::fxLfoSync) > 0.5f && (int) p (ParamId::fxLfoDiv) == 12;
        const bool fx2Aligned = p (ParamId::fx2Enabled) > 0.5f && p (ParamId::fx2LfoSync) > 0.5f
                                && (int) p (ParamId::fx2LfoDiv) == 12;
        if (fx1Aligned || fx2Aligned)
            return 9;
    }

    if ((int) p (ParamId::preampModel) == 5)
        return 4;

    // Number and name must both match, so another preset name at program 110 does not trigger the
    // egg. Upper and lower case are treated alike.
    const int program = processor.currentProgram.load();
    const auto name = processor.currentPresetName.get();
    if (program == 110 && name.equalsIgnoreCase ("Velora Marble Dome"))
        return 3;
    if (program == 88 && name.equalsIgnoreCase ("Velora Chorus Hall"))
        return 2;
    if (program == 77 && name.equalsIgnoreCase ("Velora Spiral Room"))
        return 1;
    return 0;
}
} // namespace VeloraEggs

//======================================================================================================================
int VeloraReverbAudioProcessorEditor::getActiveTitleEasterEggId() const
{
    return VeloraEggs::activeTitleEggId (processor, glyphEggPending, skinEggPending);
}

std::unique_ptr<juce::AlertWindow> VeloraReverbAudioProcessorEditor::makeEasterEggWindow (int id)
{
    // An id outside the table gives no window, so callers must test the result for null.
    const auto* egg = VeloraEggs::find (id);
    if (egg == nullptr)
        return nullptr;

    auto window = makeAlert (VeloraEggs::popupTitle (*egg), VeloraEggs::popupMessage (*egg),
                             juce::MessageBoxIconType::InfoIcon);
    // Return gives the same result as the log button and Escape the same as Later.
    window->addButton ("Log in Quarn Account", VeloraEggs::kLogButtonResult, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Later", VeloraEggs::kLaterButtonResult, juce::KeyPress (juce::KeyPress::escapeKey));
    return window;
}

void VeloraReverbAudioProcessorEditor::showEasterEggPopup (int id)
{
    if (easterEggPopupPresenter)
    {
        // A presenter that is set replaces the window entirely. The result handler is then not
        // called from here, so a pending flag stays raised until something else reports the
        // result.
        easterEggPopupPresenter (id);
        return;
    }

    auto window = makeEasterEggWindow (id);
    if (window == nullptr)
        return;

    // The callback receives the editor as an argument and captures nothing but the id, so it holds
    // no pointer of its own.
    showOwnedAlert (std::move (window), [id] (VeloraReverbAudioProcessorEditor& editor, int result)
    {
        editor.handleEasterEggPopupResult (id, result);
    });
}

void VeloraReverbAudioProcessorEditor::handleEasterEggPopupResult (int id, int result)
{
    // Eggs 10 and 11 are found once: whichever button closes their popup ends them.
    if (id == 11)
        glyphEggPending = false;
    else if (id == 10)
        skinEggPending = false;

    if (result == VeloraEggs::kLogButtonResult)
        if (const auto* egg = VeloraEggs::find (id))
            getBrowserOpener().open (juce::String::fromUTF8 (egg->url));   // a failure to open is not reported

    // Runs after the flags are lowered, so the refreshed title already reflects the next matching
    // egg or none.
    showViewNow();
}

void VeloraReverbAudioProcessorEditor::handleLogoClick()
{
    const int id = getActiveTitleEasterEggId();
    if (id != 0)
        showEasterEggPopup (id);
    else
        getBrowserOpener().open (VeloraEggs::kHomePage);
}

void VeloraReverbAudioProcessorEditor::handleGlyphClick()
{
    // The click raises the flag without opening a popup; the logo opens it while the title glows.
    glyphEggPending = true;
    showViewNow();
}
