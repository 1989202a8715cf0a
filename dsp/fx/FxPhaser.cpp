// Type 9, the ripple phaser: Classic, Endless Rise, Endless Fall and Vibe.

#include "dsp/fx/VeloraStereo3DFXEngine.h"

void VeloraStereo3DFXEngine::processPhaser(const FxFrame&, float&, float&) {}
void VeloraStereo3DFXEngine::processPhaserEndless(const FxFrame&, bool, float&, float&) {}
void VeloraStereo3DFXEngine::processVibe(const FxFrame&, float&, float&) {}
