#pragma once
// The processor's FX vocabulary as the controls read it: FX type names, LFO wave names, style names, blurbs and
// counts, style parameter IDs. One small adapter so the controls never depend on how the processor stores them.
#include <juce_core/juce_core.h>

namespace FxTables
{
juce::String stereoFxName (int type);          // "1. Velora Vortex Ping-Pong" .. (type clamped to 0..11)
juce::String lfoWaveName (int wave);           // "01. Sine (Pure Smooth)" .. (wave clamped to 0..19)
int styleCount (int family);                   // {3, 3, 4, 4, 4}; 0 for no family
juce::String styleName (int family, int style);
juce::String styleBlurb (int family, int style);
juce::String styleParamId (int slot, int family); // "fxFilterStyle" .. "fx2GateStyle"

// The style family of an FX type (fxStyleFamilyOf): Filter, Flanger, Chorus, Phaser, Gate; -1 for types without
// styles.
int familyOfType (int type);
} // namespace FxTables
