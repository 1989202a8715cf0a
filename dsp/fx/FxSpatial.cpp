// Spatial types 0..3: Vortex Ping-Pong, Binaural Orbit, Elevation Halo, Sidechain Pump.

#include "dsp/fx/VeloraStereo3DFXEngine.h"

void VeloraStereo3DFXEngine::processVortex(const FxFrame&, float&, float&) {}
void VeloraStereo3DFXEngine::processBinauralOrbit(const FxFrame&, float&, float&) {}
void VeloraStereo3DFXEngine::processElevationHalo(const FxFrame&, float&, float&) {}
void VeloraStereo3DFXEngine::processSidechainPump(const FxFrame&, float&, float&) {}
