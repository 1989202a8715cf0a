// Type 8, the chorus: Classic, Golden Section, Dimension and Tape.

#include "dsp/fx/VeloraStereo3DFXEngine.h"

void VeloraStereo3DFXEngine::processChorus(const FxFrame&, float&, float&) {}
void VeloraStereo3DFXEngine::processGoldenSection(const FxFrame&, float&, float&) {}
void VeloraStereo3DFXEngine::processDimension(const FxFrame&, float&, float&) {}
void VeloraStereo3DFXEngine::processTape(const FxFrame&, float&, float&) {}
