#pragma once

// Alias header: the 3D spatialiser lives in Spatialiser3D.h.
#include "dsp/reverb/Spatialiser3D.h"
