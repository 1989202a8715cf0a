// Classic algorithms still to be built. Each body is silent (all four outputs stay 0) and touches no line, so
// selecting one of them plays the dry signal only. Replace a body by moving it into its own Algo<Name>.cpp.

#include "dsp/reverb/VeloraReverbDSP.h"

void VeloraReverbDSP::processPineCone(float, float, float&, float&, float&, float&) {}
void VeloraReverbDSP::processSpiralSpring(float, float, float&, float&, float&, float&) {}
void VeloraReverbDSP::processBrutalistModulor(float, float, float&, float&, float&, float&) {}
void VeloraReverbDSP::processMobiusCascade(float, float, float&, float&, float&, float&) {}
void VeloraReverbDSP::processPenroseHyperbolic(float, float, float&, float&, float&, float&) {}
void VeloraReverbDSP::processBerryHolonomy(float, float, float&, float&, float&, float&) {}
void VeloraReverbDSP::processChartres(float, float, float&, float&, float&, float&) {}
