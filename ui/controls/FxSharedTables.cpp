/*
 * Looks up FX names, blurbs, counts and parameter IDs for the controls. Type and wave indices are
 * clamped; a bad family or style gives an empty string or 0.
 */
#include "ui/controls/FxSharedTables.h"
#include "core/FxTables.h"

namespace FxTables
{
juce::String stereoFxName (int type)
{
    return juce::String::fromUTF8 (::kStereoFxNames[juce::jlimit (0, ::kNumFxTypes - 1, type)]);
}

juce::String lfoWaveName (int wave)
{
    return juce::String::fromUTF8 (::kFxLfoWaveNames[juce::jlimit (0, ::kNumFxLfoWaves - 1, wave)]);
}

int styleCount (int family)
{
    return family >= 0 && family < ::kNumFxStyleFamilies ? ::kFxStyleCount[family] : 0;
}

namespace
{
const FxStyleInfo* styleInfo (int family, int style)
{
    // Checked against the row width, not styleCount, so an entry with a null name is possible;
    // callers test for it.
    if (family < 0 || family >= ::kNumFxStyleFamilies || style < 0 || style >= ::kMaxFxStyles)
        return nullptr;
    return &::kFxStyles[family][style];
}
} // namespace

juce::String styleName (int family, int style)
{
    auto* s = styleInfo (family, style);
    return s != nullptr && s->name != nullptr ? juce::String::fromUTF8 (s->name) : juce::String();
}

juce::String styleBlurb (int family, int style)
{
    auto* s = styleInfo (family, style);
    return s != nullptr && s->blurb != nullptr ? juce::String::fromUTF8 (s->blurb) : juce::String();
}

juce::String styleParamId (int slot, int family)
{
    if (family < 0 || family >= ::kNumFxStyleFamilies)
        return {};
    // Slot 0's IDs come first: with five families, slot 1 and family 2 read entry 5 + 2 = 7.
    return ::kFxStyleIds[(slot != 0 ? ::kNumFxStyleFamilies : 0) + family];
}

int familyOfType (int type)
{
    return ::fxStyleFamilyOf (type);
}
} // namespace FxTables
