#pragma once

// Alias header: the filter primitives live in Filters.h.
#include "dsp/reverb/Filters.h"
