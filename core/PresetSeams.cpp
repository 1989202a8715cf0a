// TEMPORARY: a weak stand-in for the one preset member whose real definition has not landed in presets/ yet.
// The real definition overrides it; delete this file once it exists.
#include "core/VeloraReverb.h"

__attribute__ ((weak)) juce::File VeloraReverbAudioProcessor::getFxPresetsFolder() { return {}; }
