#pragma once
// Checks made on XML text from outside (host state blocks, preset files, preset DNA, FX presets) before the framework's
// parser sees it.
#include <juce_core/juce_core.h>

namespace UntrustedXml
{
// JUCE 7.0.5's parser never returns on a processing instruction ("<?...?>") followed by text inside an element: it
// skips the instruction, meets the text, rewinds to before the instruction and starts over, forever. Our writers only
// put the XML declaration in front of the root element, so "<?" after the root's start means the text is not ours.
inline bool processingInstructionsOnlyBeforeRoot (const juce::String& text)
{
    for (int i = text.indexOfChar ('<'); i >= 0; i = text.indexOfChar (i + 1, '<'))
    {
        const auto next = text[i + 1];
        if (next != '?' && next != '!')
            return text.indexOf (i, "<?") < 0;
    }
    return true;
}
} // namespace UntrustedXml
