// Type 6, the inhale choir.

#include "dsp/fx/VeloraStereo3DFXEngine.h"

void VeloraStereo3DFXEngine::processInhaleChoir(const FxFrame&, float&, float&) {}
