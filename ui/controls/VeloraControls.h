#pragma once
// Every control of the editor, its look-and-feel and the text machinery, in one include.
#include "ui/controls/DiceControls.h"
#include "ui/controls/FxButtons.h"
#include "ui/controls/FxSharedTables.h"
#include "ui/controls/FxSignalPathComponent.h"
#include "ui/controls/FxTexts.h"
#include "ui/controls/LfoDisplays.h"
#include "ui/controls/MainPageControls.h"
#include "ui/controls/VeloraText.h"
#include "ui/controls/VeloraWhiteBlueLookAndFeel.h"
