// The factory bank and its padlocked apply.
#include "presets/FactoryPresets.h"

#include <cmath>

// Holds the factory bank as a constant table of rows and writes one chosen row into the plugin's
// parameters. The second field of a row is its position in this list of category names, so 7 on
// the first row means "Halls & Churches"; reordering the names would move presets to other
// categories. applyFactoryPreset raises the preset counter and calls writeFactoryRow, which sends
// the row group by group through a FactoryWriter that checks the padlocks. Order matters there:
// algorithm, position and macros go out before the decay, because the decay in seconds is turned
// into a knob value on the settings read back at that point.
const char* const kPresetCategoryNames[kNumPresetCategories] = {
    "Vocals", "Drums", "Guitars & Bass", "Keys & Piano", "Strings & Choir", "Synths & Pads",
    "Rooms & Ambience", "Halls & Churches", "Plates & Springs", "Cinematic & Ambient", "Creative FX",
};

namespace
{
// Every slot that is off carries the same neutral values, so switching such a slot on starts from a known sound.
constexpr FactoryFxSlot kSlotOff { false, Chorus, true, 12, 17, 38.2f, 50.0f, 50.0f, 16.0f, 50.0f, 0, 9, 0, 0, 0, 0 };
} // namespace

// Row layout (one row per preset, the row index in the comment):
//   name, category, algo (number - 1), charMode,  dry, reverb, decay s, pre-delay ms,  early, late, lpHz, hpHz,
//   algoMod1..3,
//   preampModel, preampDrive, width, gain dB, dualMono,  ducking, duckThresh, duckRange, duckRelease,
//   panX, panY, panZ, panTarget, preDelayDiv, decayDiv,
//   fx1 { enabled, type, lfoSync, lfoDiv, lfoWave, depth, feedback, tune, mod, tone,
//         ringPitch, ringKey, ringGlide, ringBloom, style, target }, fx2, fxParallel
const FactoryPreset kFactoryPresets[kNumFactoryPrograms] = {
    { "Velora Hall", 7, 9, 3,  89.9f, 100.0f, 2.4f, 18.0f,  60.0f, 80.0f, 9000.0f, 150.0f,  50.0f, 50.0f, 55.0f,   // 0
      1, 15.0f, 85.3f, 0.9f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Vocal Plate", 0, 9, 2,  88.0f, 100.0f, 1.9f, 30.0f,  40.0f, 85.0f, 10000.0f, 200.0f,  50.0f, 50.0f, 50.0f,   // 1
      1, 10.0f, 100.0f, 0.8f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Lead Vocal Hall", 0, 19, 1,  86.0f, 100.0f, 2.6f, 45.0f,  35.0f, 80.0f, 8500.0f, 220.0f,  50.0f, 50.0f, 50.0f,   // 2
      0, 0.0f, 100.0f, 0.9f, 0,  40.0f, -24.0f, 9.0f, 260.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Ballad Vocal Hall", 0, 1, 1,  84.0f, 100.0f, 3.4f, 60.0f,  30.0f, 85.0f, 7500.0f, 180.0f,  50.0f, 50.0f, 50.0f,   // 3
      0, 0.0f, 100.0f, 1.0f, 0,  30.0f, -26.0f, 8.0f, 350.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Pop Vocal Room", 0, 4, 1,  90.0f, 100.0f, 0.9f, 12.0f,  60.0f, 65.0f, 11000.0f, 250.0f,  50.0f, 50.0f, 50.0f,   // 4
      0, 0.0f, 100.0f, 0.5f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Close Vocal Ambience", 0, 6, 1,  93.0f, 100.0f, 0.5f, 3.0f,  70.0f, 45.0f, 12000.0f, 300.0f,  50.0f, 50.0f, 50.0f,   // 5
      0, 0.0f, 100.0f, 0.3f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Bright Vocal Chamber", 0, 5, 2,  87.0f, 100.0f, 1.5f, 18.0f,  55.0f, 75.0f, 14000.0f, 260.0f,  50.0f, 50.0f, 50.0f,   // 6
      0, 0.0f, 100.0f, 0.7f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Overtone Vocal Hall", 0, 14, 1,  84.8f, 100.0f, 3.5f, 30.0f,  35.0f, 85.0f, 8000.0f, 220.0f,  50.0f, 50.0f, 50.0f,   // 7
      0, 0.0f, 100.0f, 1.4f, 0,  35.0f, -26.0f, 10.0f, 300.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      { true, SweepingFilter, true, 11, 0, 45.0f, 65.0f, 55.0f, 60.0f, 75.0f, 0, 9, 1, 2, 1, 0 },
      kSlotOff, false },
    { "Rap Vocal Room", 0, 11, 1,  94.0f, 100.0f, 0.6f, 8.0f,  55.0f, 50.0f, 9000.0f, 350.0f,  50.0f, 50.0f, 50.0f,   // 8
      0, 0.0f, 100.0f, 0.2f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Backing Vocal Wash", 0, 2, 1,  80.0f, 100.0f, 3.8f, 35.0f,  30.0f, 90.0f, 7000.0f, 250.0f,  50.0f, 50.0f, 50.0f,   // 9
      0, 0.0f, 130.0f, 1.2f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "60s Vocal Spring", 0, 7, 2,  88.0f, 100.0f, 1.6f, 10.0f,  30.0f, 80.0f, 5500.0f, 200.0f,  50.0f, 50.0f, 50.0f,   // 10
      2, 25.0f, 100.0f, 0.6f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Reverse Vocal Swell", 0, 15, 1,  85.0f, 100.0f, 4.0f, 20.0f,  20.0f, 95.0f, 8000.0f, 250.0f,  50.0f, 50.0f, 50.0f,   // 11
      0, 0.0f, 120.0f, 1.1f, 0,  45.0f, -28.0f, 12.0f, 400.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Drum Room", 1, 6, 2,  90.0f, 100.0f, 1.1f, 5.0f,  70.0f, 60.0f, 10000.0f, 120.0f,  50.0f, 50.0f, 50.0f,   // 12
      4, 20.0f, 100.0f, 0.4f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Big Drum Room", 1, 6, 3,  88.0f, 100.0f, 1.8f, 8.0f,  65.0f, 75.0f, 9000.0f, 100.0f,  50.0f, 50.0f, 50.0f,   // 13
      3, 25.0f, 115.0f, 0.6f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Snare Plate", 1, 9, 2,  90.0f, 100.0f, 1.4f, 10.0f,  45.0f, 80.0f, 11000.0f, 300.0f,  50.0f, 50.0f, 50.0f,   // 14
      0, 0.0f, 100.0f, 0.5f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "80s Gated Snare", 1, 9, 1,  85.0f, 100.0f, 0.45f, 2.0f,  80.0f, 90.0f, 9000.0f, 200.0f,  50.0f, 50.0f, 50.0f,   // 15
      4, 30.0f, 120.0f, 1.0f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Tight Drum Ambience", 1, 4, 1,  94.0f, 100.0f, 0.5f, 2.0f,  75.0f, 40.0f, 12000.0f, 150.0f,  50.0f, 50.0f, 50.0f,   // 16
      0, 0.0f, 100.0f, 0.2f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Concrete Drum Slap", 1, 5, 1,  90.0f, 100.0f, 0.7f, 6.0f,  80.0f, 45.0f, 9500.0f, 150.0f,  50.0f, 50.0f, 50.0f,   // 17
      0, 0.0f, 100.0f, 0.4f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Punchy Drum Space", 1, 11, 1,  92.0f, 100.0f, 0.8f, 12.0f,  65.0f, 55.0f, 10500.0f, 180.0f,  50.0f, 50.0f, 50.0f,   // 18
      1, 25.0f, 100.0f, 0.3f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Warm Tom Room", 1, 8, 1,  90.0f, 100.0f, 1.3f, 6.0f,  60.0f, 70.0f, 6500.0f, 80.0f,  50.0f, 50.0f, 50.0f,   // 19
      0, 0.0f, 100.0f, 0.5f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Percussion Stage", 1, 4, 2,  88.0f, 100.0f, 1.6f, 15.0f,  55.0f, 70.0f, 12000.0f, 160.0f,  50.0f, 50.0f, 50.0f,   // 20
      0, 0.0f, 120.0f, 0.6f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Lo-Fi Drum Room", 1, 6, 1,  90.0f, 100.0f, 0.7f, 4.0f,  70.0f, 55.0f, 4500.0f, 250.0f,  50.0f, 50.0f, 50.0f,   // 21
      5, 45.0f, 90.0f, -0.5f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Arena Drum Hall", 1, 10, 2,  86.0f, 100.0f, 3.2f, 35.0f,  45.0f, 80.0f, 8000.0f, 120.0f,  50.0f, 50.0f, 50.0f,   // 22
      0, 0.0f, 130.0f, 0.9f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Clean Guitar Spring", 2, 7, 2,  92.0f, 100.0f, 1.5f, 0.0f,  30.0f, 80.0f, 6500.0f, 150.0f,  50.0f, 50.0f, 50.0f,   // 23
      0, 0.0f, 100.0f, 0.4f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Surf Spring", 2, 7, 1,  82.0f, 100.0f, 1.1f, 0.0f,  35.0f, 95.0f, 9000.0f, 200.0f,  50.0f, 50.0f, 50.0f,   // 24
      2, 30.0f, 100.0f, 0.8f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Acoustic Guitar Room", 2, 6, 2,  91.0f, 100.0f, 1.0f, 8.0f,  60.0f, 60.0f, 12000.0f, 120.0f,  50.0f, 50.0f, 50.0f,   // 25
      0, 0.0f, 100.0f, 0.4f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Fingerstyle Hall", 2, 19, 1,  88.0f, 100.0f, 2.4f, 25.0f,  40.0f, 75.0f, 9000.0f, 140.0f,  50.0f, 50.0f, 50.0f,   // 26
      0, 0.0f, 100.0f, 0.7f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Electric Guitar Plate", 2, 9, 2,  89.0f, 100.0f, 1.8f, 15.0f,  45.0f, 80.0f, 8500.0f, 180.0f,  50.0f, 50.0f, 50.0f,   // 27
      0, 0.0f, 100.0f, 0.6f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Ambient Guitar Wash", 2, 10, 3,  78.0f, 100.0f, 7.5f, 40.0f,  25.0f, 95.0f, 6500.0f, 200.0f,  50.0f, 50.0f, 50.0f,   // 28
      0, 0.0f, 140.0f, 1.3f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Ducked Solo Hall", 2, 5, 3,  90.0f, 100.0f, 3.0f, 35.0f,  35.0f, 85.0f, 8000.0f, 180.0f,  50.0f, 50.0f, 50.0f,   // 29
      0, 0.0f, 100.0f, 0.8f, 0,  60.0f, -22.0f, 14.0f, 300.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Vibe Guitar Hall", 2, 3, 1,  88.0f, 100.0f, 2.5f, 20.0f,  40.0f, 80.0f, 8000.0f, 150.0f,  50.0f, 50.0f, 50.0f,   // 30
      0, 0.0f, 100.0f, 0.8f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      { true, Phaser, true, 6, 0, 50.0f, 55.0f, 50.0f, 55.0f, 35.0f, 0, 9, 0, 0, 3, 2 },
      kSlotOff, false },
    { "Dreamy Guitar Swirl", 2, 0, 3,  84.0f, 100.0f, 4.2f, 30.0f,  30.0f, 90.0f, 7500.0f, 180.0f,  50.0f, 50.0f, 50.0f,   // 31
      0, 0.0f, 130.0f, 1.0f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      { true, BinauralOrbit, true, 13, 17, 45.0f, 40.0f, 50.0f, 60.0f, 55.0f, 0, 9, 0, 0, 0, 0 },
      kSlotOff, false },
    { "Bass Ambience", 2, 8, 1,  96.0f, 100.0f, 0.8f, 5.0f,  60.0f, 40.0f, 5000.0f, 200.0f,  50.0f, 50.0f, 50.0f,   // 32
      0, 0.0f, 80.0f, 0.1f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Dub Spring", 2, 7, 3,  80.0f, 100.0f, 3.5f, 60.0f,  25.0f, 95.0f, 3800.0f, 250.0f,  50.0f, 50.0f, 50.0f,   // 33
      2, 40.0f, 120.0f, 1.0f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Grand Piano Hall", 3, 1, 1,  88.0f, 100.0f, 2.8f, 30.0f,  45.0f, 80.0f, 9000.0f, 90.0f,  50.0f, 50.0f, 50.0f,   // 34
      0, 0.0f, 100.0f, 0.7f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Piano Room", 3, 6, 2,  91.0f, 100.0f, 1.2f, 10.0f,  60.0f, 60.0f, 10000.0f, 100.0f,  50.0f, 50.0f, 50.0f,   // 35
      0, 0.0f, 100.0f, 0.4f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Felt Piano Chamber", 3, 6, 3,  89.0f, 100.0f, 2.0f, 15.0f,  50.0f, 75.0f, 5500.0f, 120.0f,  50.0f, 50.0f, 50.0f,   // 36
      0, 0.0f, 100.0f, 0.6f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Ballad Piano Plate", 3, 9, 2,  87.0f, 100.0f, 2.6f, 25.0f,  40.0f, 85.0f, 8000.0f, 140.0f,  50.0f, 50.0f, 50.0f,   // 37
      0, 0.0f, 100.0f, 0.8f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Chorus EP Plate", 3, 9, 2,  88.0f, 100.0f, 1.9f, 20.0f,  40.0f, 80.0f, 8500.0f, 160.0f,  50.0f, 50.0f, 50.0f,   // 38
      0, 0.0f, 100.0f, 0.7f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      { true, Chorus, true, 9, 0, 40.0f, 35.0f, 45.0f, 30.0f, 60.0f, 0, 9, 0, 0, 0, 2 },
      kSlotOff, false },
    { "Organ Church", 3, 1, 3,  82.0f, 100.0f, 6.5f, 40.0f,  35.0f, 90.0f, 6500.0f, 60.0f,  50.0f, 50.0f, 50.0f,   // 39
      0, 0.0f, 120.0f, 1.2f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Soft Keys Ambience", 3, 2, 1,  92.0f, 100.0f, 1.6f, 18.0f,  45.0f, 65.0f, 7500.0f, 150.0f,  50.0f, 50.0f, 50.0f,   // 40
      0, 0.0f, 100.0f, 0.4f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Piano Sparkle", 3, 16, 1,  89.0f, 100.0f, 2.5f, 20.0f,  40.0f, 80.0f, 13000.0f, 200.0f,  50.0f, 50.0f, 50.0f,   // 41
      0, 0.0f, 100.0f, 0.6f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Vintage Keys Spring", 3, 7, 2,  88.0f, 100.0f, 1.8f, 5.0f,  30.0f, 80.0f, 6000.0f, 180.0f,  50.0f, 50.0f, 50.0f,   // 42
      3, 25.0f, 100.0f, 0.6f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Cinematic Piano Hall", 3, 11, 2,  84.0f, 100.0f, 5.0f, 45.0f,  30.0f, 90.0f, 8000.0f, 100.0f,  50.0f, 50.0f, 50.0f,   // 43
      0, 0.0f, 130.0f, 1.1f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      { true, ElevationHalo, true, 14, 17, 40.0f, 45.0f, 55.0f, 50.0f, 60.0f, 0, 9, 0, 0, 0, 0 },
      kSlotOff, false },
    { "Bell Keys", 3, 12, 1,  86.0f, 100.0f, 3.5f, 20.0f,  35.0f, 85.0f, 11000.0f, 180.0f,  50.0f, 50.0f, 50.0f,   // 44
      0, 0.0f, 100.0f, 0.9f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      { true, RingMod, true, 11, 17, 35.0f, 40.0f, 62.5f, 30.0f, 65.0f, 1, 0, 0, 2, 0, 0 },
      kSlotOff, false },
    { "Scoring Stage", 4, 4, 2,  88.0f, 100.0f, 2.2f, 25.0f,  55.0f, 75.0f, 10000.0f, 80.0f,  50.0f, 50.0f, 50.0f,   // 45
      0, 0.0f, 120.0f, 0.7f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Concert Hall", 4, 17, 2,  86.0f, 100.0f, 3.0f, 30.0f,  45.0f, 85.0f, 8000.0f, 70.0f,  50.0f, 50.0f, 50.0f,   // 46
      0, 0.0f, 115.0f, 0.8f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "String Section Hall", 4, 19, 2,  85.0f, 100.0f, 3.6f, 35.0f,  40.0f, 85.0f, 8500.0f, 90.0f,  50.0f, 50.0f, 50.0f,   // 47
      0, 0.0f, 120.0f, 0.9f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Solo Strings Chamber", 4, 6, 3,  89.0f, 100.0f, 2.2f, 18.0f,  50.0f, 75.0f, 8000.0f, 110.0f,  50.0f, 50.0f, 50.0f,   // 48
      0, 0.0f, 100.0f, 0.6f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Choir Cathedral", 4, 1, 2,  80.0f, 100.0f, 7.0f, 50.0f,  30.0f, 95.0f, 7000.0f, 100.0f,  50.0f, 50.0f, 50.0f,   // 49
      0, 0.0f, 125.0f, 1.3f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Ensemble Strings", 4, 2, 2,  86.0f, 100.0f, 2.8f, 30.0f,  40.0f, 85.0f, 8500.0f, 100.0f,  50.0f, 50.0f, 50.0f,   // 50
      0, 0.0f, 120.0f, 0.8f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      { true, Chorus, true, 13, 15, 35.0f, 60.0f, 50.0f, 20.0f, 45.0f, 0, 9, 0, 0, 1, 0 },
      kSlotOff, false },
    { "Brass Stage", 4, 5, 2,  90.0f, 100.0f, 1.8f, 20.0f,  60.0f, 70.0f, 11000.0f, 110.0f,  50.0f, 50.0f, 50.0f,   // 51
      0, 0.0f, 100.0f, 0.5f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Woodwind Room", 4, 11, 1,  91.0f, 100.0f, 1.2f, 12.0f,  55.0f, 65.0f, 10500.0f, 130.0f,  50.0f, 50.0f, 50.0f,   // 52
      0, 0.0f, 100.0f, 0.4f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Epic Film Hall", 4, 10, 3,  82.0f, 100.0f, 6.0f, 45.0f,  35.0f, 95.0f, 7500.0f, 60.0f,  50.0f, 50.0f, 50.0f,   // 53
      0, 0.0f, 140.0f, 1.2f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Harp & Pizzicato", 4, 16, 2,  88.0f, 100.0f, 2.4f, 22.0f,  45.0f, 80.0f, 13000.0f, 150.0f,  50.0f, 50.0f, 50.0f,   // 54
      0, 0.0f, 115.0f, 0.6f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Choir Bloom", 4, 19, 3,  82.0f, 100.0f, 5.5f, 35.0f,  30.0f, 95.0f, 7500.0f, 120.0f,  50.0f, 50.0f, 50.0f,   // 55
      0, 0.0f, 125.0f, 1.1f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Lush Pad Hall", 5, 2, 3,  80.0f, 100.0f, 6.0f, 40.0f,  30.0f, 95.0f, 7000.0f, 150.0f,  50.0f, 50.0f, 50.0f,   // 56
      0, 0.0f, 140.0f, 1.2f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Synth Lead Plate", 5, 9, 2,  88.0f, 100.0f, 2.0f, 35.0f,  40.0f, 85.0f, 9000.0f, 200.0f,  50.0f, 50.0f, 50.0f,   // 57
      0, 0.0f, 100.0f, 0.7f, 0,  50.0f, -20.0f, 12.0f, 220.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "80s Chorus Hall", 5, 3, 2,  86.0f, 100.0f, 3.0f, 30.0f,  40.0f, 85.0f, 8500.0f, 150.0f,  50.0f, 50.0f, 50.0f,   // 58
      0, 0.0f, 120.0f, 0.9f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      { true, Chorus, true, 15, 0, 45.0f, 55.0f, 60.0f, 25.0f, 55.0f, 0, 9, 0, 0, 2, 2 },
      kSlotOff, false },
    { "Arp Space", 5, 4, 2,  90.7f, 100.0f, 1.75f, 40.0f,  50.0f, 80.0f, 8000.0f, 250.0f,  50.0f, 50.0f, 50.0f,   // 59
      0, 0.0f, 100.0f, 0.9f, 0,  30.0f, -24.0f, 10.0f, 200.0f,  0.0f, 0.0f, 0.0f, 1, 2, -1,
      kSlotOff, kSlotOff, false },
    { "Synth Pluck Room", 5, 4, 1,  92.0f, 100.0f, 1.0f, 15.0f,  60.0f, 60.0f, 11000.0f, 200.0f,  50.0f, 50.0f, 50.0f,   // 60
      0, 0.0f, 100.0f, 0.4f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Shimmer Pad", 5, 18, 3,  80.0f, 100.0f, 7.0f, 40.0f,  20.0f, 95.0f, 12000.0f, 250.0f,  50.0f, 50.0f, 50.0f,   // 61
      0, 0.0f, 130.0f, 1.2f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Evolving Pad", 5, 14, 2,  82.0f, 100.0f, 7.5f, 35.0f,  25.0f, 95.0f, 8000.0f, 150.0f,  50.0f, 50.0f, 50.0f,   // 62
      0, 0.0f, 130.0f, 1.1f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Prism Pad", 5, 12, 2,  82.0f, 100.0f, 6.0f, 30.0f,  30.0f, 95.0f, 9500.0f, 180.0f,  50.0f, 50.0f, 50.0f,   // 63
      0, 0.0f, 130.0f, 1.0f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Sub Octave Lead", 5, 9, 2,  92.0f, 100.0f, 1.6f, 25.0f,  40.0f, 80.0f, 8500.0f, 150.0f,  50.0f, 50.0f, 50.0f,   // 64
      0, 0.0f, 100.0f, 0.5f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      { true, RingMod, true, 11, 17, 40.0f, 35.0f, 25.0f, 20.0f, 45.0f, 0, 9, 1, 0, 0, 2 },
      kSlotOff, false },
    { "Supersaw Hall", 5, 11, 2,  85.0f, 100.0f, 4.2f, 40.0f,  35.0f, 90.0f, 9000.0f, 180.0f,  50.0f, 50.0f, 50.0f,   // 65
      0, 0.0f, 140.0f, 0.9f, 0,  45.0f, -22.0f, 12.0f, 260.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Endless Phaser Pad", 5, 2, 3,  82.0f, 100.0f, 6.5f, 35.0f,  30.0f, 95.0f, 8000.0f, 150.0f,  50.0f, 50.0f, 50.0f,   // 66
      0, 0.0f, 130.0f, 1.1f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      { true, Phaser, true, 15, 0, 55.0f, 60.0f, 45.0f, 50.0f, 55.0f, 0, 9, 0, 0, 1, 0 },
      kSlotOff, false },
    { "Small Room", 6, 6, 1,  92.0f, 100.0f, 0.6f, 4.0f,  70.0f, 50.0f, 11000.0f, 120.0f,  50.0f, 50.0f, 50.0f,   // 67
      0, 0.0f, 100.0f, 0.3f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Medium Room", 6, 6, 2,  90.0f, 100.0f, 1.2f, 8.0f,  65.0f, 65.0f, 9500.0f, 110.0f,  50.0f, 50.0f, 50.0f,   // 68
      0, 0.0f, 100.0f, 0.5f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Live Room", 6, 4, 1,  89.0f, 100.0f, 1.4f, 10.0f,  65.0f, 70.0f, 12000.0f, 100.0f,  50.0f, 50.0f, 50.0f,   // 69
      0, 0.0f, 100.0f, 0.5f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Warm Wood Room", 6, 0, 2,  90.0f, 100.0f, 1.3f, 8.0f,  60.0f, 65.0f, 6500.0f, 90.0f,  50.0f, 50.0f, 50.0f,   // 70
      0, 0.0f, 100.0f, 0.5f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Stone Room", 6, 8, 1,  89.0f, 100.0f, 1.6f, 10.0f,  65.0f, 70.0f, 7000.0f, 100.0f,  50.0f, 50.0f, 50.0f,   // 71
      0, 0.0f, 100.0f, 0.5f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Concrete Room", 6, 5, 1,  90.0f, 100.0f, 1.1f, 6.0f,  75.0f, 60.0f, 9000.0f, 130.0f,  50.0f, 50.0f, 50.0f,   // 72
      0, 0.0f, 100.0f, 0.4f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Studio Booth", 6, 6, 1,  95.0f, 100.0f, 0.4f, 2.0f,  75.0f, 35.0f, 13000.0f, 150.0f,  50.0f, 50.0f, 50.0f,   // 73
      0, 0.0f, 90.0f, 0.1f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Mix Glue Ambience", 6, 17, 1,  100.0f, 35.0f, 0.8f, 6.0f,  60.0f, 45.0f, 10000.0f, 200.0f,  50.0f, 50.0f, 50.0f,   // 74
      0, 0.0f, 100.0f, 0.0f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Bright Atrium", 6, 5, 2,  87.0f, 100.0f, 2.4f, 25.0f,  55.0f, 80.0f, 15000.0f, 180.0f,  50.0f, 50.0f, 50.0f,   // 75
      0, 0.0f, 120.0f, 0.7f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Tiled Bathroom", 6, 4, 1,  88.0f, 100.0f, 0.8f, 3.0f,  80.0f, 60.0f, 16000.0f, 250.0f,  50.0f, 50.0f, 50.0f,   // 76
      0, 0.0f, 100.0f, 0.4f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Velora Spiral Room", 6, 10, 1,  89.0f, 100.0f, 1.5f, 12.0f,  65.0f, 70.0f, 10000.0f, 120.0f,  50.0f, 50.0f, 60.0f,   // 77
      0, 0.0f, 115.0f, 0.5f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Small Hall", 7, 11, 2,  89.0f, 100.0f, 1.8f, 18.0f,  50.0f, 75.0f, 9000.0f, 110.0f,  50.0f, 50.0f, 50.0f,   // 78
      0, 0.0f, 100.0f, 0.6f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Medium Hall", 7, 3, 1,  88.0f, 100.0f, 2.4f, 22.0f,  45.0f, 80.0f, 8500.0f, 100.0f,  50.0f, 50.0f, 50.0f,   // 79
      0, 0.0f, 100.0f, 0.7f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Large Hall", 7, 10, 2,  86.0f, 100.0f, 3.8f, 35.0f,  40.0f, 85.0f, 8000.0f, 90.0f,  50.0f, 50.0f, 50.0f,   // 80
      0, 0.0f, 120.0f, 0.9f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Bright Hall", 7, 5, 3,  87.0f, 100.0f, 2.8f, 25.0f,  45.0f, 80.0f, 14000.0f, 150.0f,  50.0f, 50.0f, 50.0f,   // 81
      0, 0.0f, 115.0f, 0.7f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Dark Hall", 7, 3, 3,  86.0f, 100.0f, 3.5f, 30.0f,  40.0f, 85.0f, 4500.0f, 80.0f,  50.0f, 50.0f, 50.0f,   // 82
      0, 0.0f, 100.0f, 1.0f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Smooth Hall", 7, 19, 1,  87.0f, 100.0f, 3.0f, 28.0f,  40.0f, 85.0f, 8500.0f, 100.0f,  50.0f, 50.0f, 50.0f,   // 83
      0, 0.0f, 100.0f, 0.8f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Small Chapel", 7, 8, 1,  87.0f, 100.0f, 2.6f, 20.0f,  45.0f, 80.0f, 7000.0f, 90.0f,  50.0f, 50.0f, 50.0f,   // 84
      0, 0.0f, 100.0f, 0.7f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Cathedral", 7, 1, 1,  80.0f, 100.0f, 8.5f, 55.0f,  30.0f, 95.0f, 5000.0f, 60.0f,  50.0f, 50.0f, 50.0f,   // 85
      0, 0.0f, 130.0f, 1.3f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Basilica", 7, 11, 3,  82.0f, 100.0f, 7.0f, 50.0f,  30.0f, 95.0f, 5500.0f, 70.0f,  50.0f, 50.0f, 50.0f,   // 86
      0, 0.0f, 130.0f, 1.2f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Arena", 7, 17, 3,  84.0f, 100.0f, 5.5f, 70.0f,  40.0f, 85.0f, 6500.0f, 100.0f,  50.0f, 50.0f, 50.0f,   // 87
      0, 0.0f, 140.0f, 1.1f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Velora Chorus Hall", 7, 0, 1,  87.0f, 100.0f, 2.8f, 25.0f,  45.0f, 85.0f, 8500.0f, 120.0f,  50.0f, 50.0f, 50.0f,   // 88
      0, 0.0f, 120.0f, 0.8f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      { true, Chorus, true, 12, 17, 40.0f, 65.0f, 50.0f, 25.0f, 50.0f, 0, 9, 0, 0, 1, 0 },
      kSlotOff, false },
    { "Classic Plate", 8, 9, 2,  88.0f, 100.0f, 2.0f, 10.0f,  40.0f, 85.0f, 9500.0f, 150.0f,  50.0f, 50.0f, 50.0f,   // 89
      0, 0.0f, 100.0f, 0.6f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Bright Plate", 8, 9, 2,  89.0f, 100.0f, 1.7f, 8.0f,  40.0f, 85.0f, 15000.0f, 250.0f,  50.0f, 50.0f, 50.0f,   // 90
      0, 0.0f, 100.0f, 0.5f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Dark Plate", 8, 9, 2,  88.0f, 100.0f, 2.4f, 12.0f,  40.0f, 85.0f, 5000.0f, 120.0f,  50.0f, 50.0f, 50.0f,   // 91
      0, 0.0f, 100.0f, 0.8f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Short Plate", 8, 9, 2,  91.0f, 100.0f, 0.8f, 4.0f,  50.0f, 75.0f, 11000.0f, 200.0f,  50.0f, 50.0f, 50.0f,   // 92
      0, 0.0f, 100.0f, 0.3f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Long Plate", 8, 9, 2,  85.0f, 100.0f, 4.5f, 20.0f,  35.0f, 90.0f, 8500.0f, 150.0f,  50.0f, 50.0f, 50.0f,   // 93
      0, 0.0f, 100.0f, 1.0f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Tube Plate", 8, 9, 2,  88.0f, 100.0f, 2.2f, 10.0f,  40.0f, 85.0f, 8000.0f, 150.0f,  50.0f, 50.0f, 50.0f,   // 94
      2, 40.0f, 100.0f, 0.4f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Vintage Spring", 8, 7, 2,  88.0f, 100.0f, 1.7f, 0.0f,  30.0f, 80.0f, 6000.0f, 180.0f,  50.0f, 50.0f, 50.0f,   // 95
      3, 20.0f, 100.0f, 0.6f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Bright Spring", 8, 7, 1,  88.0f, 100.0f, 0.9f, 0.0f,  30.0f, 80.0f, 11000.0f, 250.0f,  50.0f, 50.0f, 50.0f,   // 96
      0, 0.0f, 100.0f, 0.5f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Dark Spring Coil", 8, 7, 3,  86.0f, 100.0f, 3.0f, 5.0f,  25.0f, 90.0f, 3000.0f, 120.0f,  50.0f, 50.0f, 50.0f,   // 97
      2, 35.0f, 100.0f, 0.8f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Modulated Plate", 8, 0, 1,  88.0f, 100.0f, 2.2f, 10.0f,  40.0f, 85.0f, 9000.0f, 150.0f,  65.0f, 60.0f, 50.0f,   // 98
      0, 0.0f, 120.0f, 0.7f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Gated Plate", 8, 9, 1,  88.0f, 100.0f, 0.48f, 3.0f,  70.0f, 90.0f, 10000.0f, 200.0f,  50.0f, 50.0f, 50.0f,   // 99
      0, 0.0f, 115.0f, 0.8f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Endless Cloud", 9, 18, 2,  75.0f, 100.0f, 16.0f, 60.0f,  20.0f, 95.0f, 6000.0f, 150.0f,  50.0f, 50.0f, 50.0f,   // 100
      0, 0.0f, 150.0f, 1.5f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Deep Space", 9, 17, 3,  72.0f, 100.0f, 20.0f, 80.0f,  20.0f, 95.0f, 5500.0f, 100.0f,  50.0f, 50.0f, 50.0f,   // 101
      0, 0.0f, 160.0f, 1.5f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Glacier", 9, 12, 3,  76.0f, 100.0f, 10.0f, 60.0f,  25.0f, 95.0f, 9000.0f, 200.0f,  50.0f, 50.0f, 50.0f,   // 102
      0, 0.0f, 140.0f, 1.3f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Black Hole", 9, 13, 2,  78.0f, 100.0f, 5.2f, 40.0f,  25.0f, 95.0f, 4500.0f, 80.0f,  50.0f, 50.0f, 50.0f,   // 103
      0, 0.0f, 130.0f, 1.3f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Drone in A", 9, 21, 3,  76.0f, 100.0f, 14.0f, 30.0f,  20.0f, 95.0f, 5200.0f, 60.0f,  33.3f, 50.0f, 50.0f,   // 104
      0, 0.0f, 130.0f, 1.2f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Fjord", 9, 21, 2,  76.0f, 100.0f, 12.0f, 50.0f,  25.0f, 95.0f, 6000.0f, 90.0f,  50.0f, 50.0f, 50.0f,   // 105
      0, 0.0f, 140.0f, 1.3f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Ocean Tides", 9, 14, 3,  76.0f, 100.0f, 11.0f, 40.0f,  25.0f, 95.0f, 6500.0f, 120.0f,  50.0f, 50.0f, 50.0f,   // 106
      0, 0.0f, 150.0f, 1.3f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Sunrise", 9, 12, 2,  80.0f, 100.0f, 7.5f, 35.0f,  30.0f, 95.0f, 11000.0f, 150.0f,  50.0f, 50.0f, 50.0f,   // 107
      0, 0.0f, 130.0f, 1.1f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Cavern", 9, 8, 3,  78.0f, 100.0f, 9.0f, 45.0f,  35.0f, 90.0f, 7500.0f, 40.0f,  50.0f, 50.0f, 50.0f,   // 108
      0, 0.0f, 130.0f, 1.2f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Velora Shimmer", 9, 18, 3,  78.0f, 100.0f, 9.0f, 50.0f,  20.0f, 95.0f, 13000.0f, 250.0f,  50.0f, 50.0f, 50.0f,   // 109
      0, 0.0f, 140.0f, 1.3f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Velora Marble Dome", 9, 1, 3,  78.0f, 100.0f, 11.0f, 60.0f,  30.0f, 95.0f, 9000.0f, 80.0f,  50.0f, 50.0f, 50.0f,   // 110
      0, 0.0f, 140.0f, 1.3f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Ring Mod Bloom", 10, 16, 3,  85.0f, 100.0f, 4.5f, 30.0f,  35.0f, 90.0f, 9000.0f, 150.0f,  50.0f, 50.0f, 50.0f,   // 111
      0, 0.0f, 100.0f, 0.9f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      { true, RingMod, true, 11, 17, 55.0f, 50.0f, 62.5f, 45.0f, 55.0f, 3, 9, 2, 4, 0, 0 },
      kSlotOff, false },
    { "Mirror Cloud", 10, 15, 3,  82.0f, 100.0f, 6.0f, 25.0f,  25.0f, 95.0f, 9000.0f, 150.0f,  50.0f, 50.0f, 50.0f,   // 112
      0, 0.0f, 140.0f, 1.1f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Stepped Decay", 10, 20, 1,  84.0f, 100.0f, 5.0f, 20.0f,  30.0f, 90.0f, 8000.0f, 150.0f,  50.0f, 50.0f, 50.0f,   // 113
      0, 0.0f, 100.0f, 1.0f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Left-Right Exchange", 10, 20, 2,  84.0f, 100.0f, 6.0f, 20.0f,  30.0f, 90.0f, 8500.0f, 150.0f,  50.0f, 50.0f, 50.0f,   // 114
      0, 0.0f, 150.0f, 1.0f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      kSlotOff, kSlotOff, false },
    { "Pumping Hall", 10, 5, 3,  90.0f, 100.0f, 3.5f, 20.0f,  40.0f, 85.0f, 9000.0f, 150.0f,  50.0f, 50.0f, 50.0f,   // 115
      0, 0.0f, 100.0f, 0.9f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      { true, SidechainPump, true, 6, 2, 70.0f, 50.0f, 50.0f, 40.0f, 50.0f, 0, 9, 0, 0, 0, 0 },
      kSlotOff, false },
    { "Sweeping Filter Hall", 10, 10, 2,  86.0f, 100.0f, 4.0f, 30.0f,  40.0f, 85.0f, 9000.0f, 120.0f,  50.0f, 50.0f, 50.0f,   // 116
      0, 0.0f, 120.0f, 1.0f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      { true, SweepingFilter, true, 13, 0, 60.0f, 55.0f, 45.0f, 70.0f, 50.0f, 0, 9, 0, 0, 0, 0 },
      kSlotOff, false },
    { "3D Orbit", 10, 0, 1,  100.0f, 86.9f, 3.49f, 15.0f,  40.0f, 90.0f, 9000.0f, 150.0f,  50.0f, 50.0f, 50.0f,   // 117
      0, 0.0f, 100.0f, 0.0f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      { true, PannerOrbit, true, 13, 19, 70.0f, 50.0f, 40.0f, 60.0f, 55.0f, 0, 9, 0, 0, 0, 0 },
      kSlotOff, false },
    { "Ping-Pong Hall", 10, 4, 3,  88.0f, 100.0f, 3.2f, 30.0f,  40.0f, 85.0f, 8500.0f, 150.0f,  50.0f, 50.0f, 50.0f,   // 118
      0, 0.0f, 130.0f, 0.9f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      { true, VortexPingPong, true, 6, 0, 45.0f, 55.0f, 50.0f, 60.0f, 55.0f, 0, 9, 0, 0, 0, 0 },
      kSlotOff, false },
    { "Ghost Choir", 10, 19, 3,  80.0f, 100.0f, 7.0f, 40.0f,  25.0f, 95.0f, 7000.0f, 150.0f,  50.0f, 50.0f, 50.0f,   // 119
      0, 0.0f, 130.0f, 1.2f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      { true, InhaleChoir, true, 14, 15, 55.0f, 50.0f, 50.0f, 40.0f, 45.0f, 0, 9, 0, 0, 0, 0 },
      kSlotOff, false },
    { "Endless Jet Plate", 10, 9, 2,  86.0f, 100.0f, 3.0f, 15.0f,  40.0f, 85.0f, 10000.0f, 150.0f,  50.0f, 50.0f, 50.0f,   // 120
      0, 0.0f, 100.0f, 0.9f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      { true, Flanger, true, 13, 0, 55.0f, 65.0f, 50.0f, 50.0f, 60.0f, 0, 9, 0, 0, 1, 0 },
      kSlotOff, false },
    { "Lo-Fi Radio", 10, 6, 1,  100.0f, 70.0f, 0.9f, 8.0f,  60.0f, 60.0f, 3500.0f, 450.0f,  50.0f, 50.0f, 50.0f,   // 121
      5, 55.0f, 40.0f, -1.0f, 0,  0.0f, -18.9f, 18.0f, 115.0f,  0.0f, 0.0f, 0.0f, 1, -1, -1,
      { true, Chorus, true, 9, 15, 50.0f, 60.0f, 65.0f, 40.0f, 25.0f, 0, 9, 0, 0, 3, 2 },
      kSlotOff, false },
};

//======================================================================================================================
float decaySecondsToKnob (float seconds, int uiAlgo, int position, float macro1, float macro2, float macro3) noexcept
{
    // The conversion depends on all six arguments: the same time in seconds can need a different
    // knob value under another algorithm, position or macro setting. A knob value worked out for
    // one combination must therefore not be reused for another; writeFactoryRow calls this after
    // those settings have been written.
    return decayReadoutKnob (seconds, uiAlgo, position, macro1, macro2, macro3);
}

namespace
{
// Writes a row's values through the parameter objects, without change gestures, skipping locked groups. The
// padlock is read at each write, so a lock set from the editor meanwhile is honoured from that write on.
struct FactoryWriter
{
    // Held by reference and not owned, so the tree must outlive the writer. writeFactoryRow meets
    // this by keeping its writer as a local that ends with the call.
    juce::AudioProcessorValueTreeState& parameters;
    // Points at the first element of an array that is not owned. Its length is not known here and
    // no index is checked, so the array must reach the highest lock number handed to locked().
    const std::atomic<bool>* padlocks;   // indexed by LockableParam; null: every group open

    // The null test comes first and cuts the expression short, so a null pointer is not indexed.
    // The flag is loaded anew on each call and nothing is remembered: two calls for the same group
    // within one apply can give different answers if the user clicks the padlock in between.
    bool locked (int lock) const { return padlocks != nullptr && padlocks[lock].load(); }

    // The gate for values that belong to a padlock group. It takes the value in the parameter's
    // own units (hertz, seconds, an index), not as 0..1, and leaves the conversion to writeAlways.
    // The lock is tested just before the write, so a padlock closed halfway through a group keeps
    // the values not yet written, while those already sent stay changed.
    void write (int lock, const juce::String& id, float plainValue) const
    {
        if (! locked (lock))
            writeAlways (id, plainValue);
    }

    // Plain value converted to 0..1, listeners and host notified; a missing ID or a non-finite value is skipped.
    void writeAlways (const juce::String& id, float plainValue) const
    {
        // getParameter gives null for an unknown ID, and the test for a finite number keeps a NaN
        // or infinity from reaching the host as a normalised value. Both cases are dropped
        // silently, so a mistyped ID shows up as a setting that does not change. JUCE's
        // convertTo0to1 first snaps the value to the parameter's legal range. Listeners are called
        // before setValueNotifyingHost returns, on the calling thread.
        if (auto* param = parameters.getParameter (id); param != nullptr && std::isfinite (plainValue))
            param->setValueNotifyingHost (param->convertTo0to1 (plainValue));
    }

    // The value the parameter holds now, read back from the parameter object itself.
    float current (const juce::String& id, float fallback) const
    {
        // getValue is normalised, so it is converted back to plain units to match what the table
        // and the conversion functions use. Because the parameter object is asked directly, a
        // write made a moment ago in the same apply is already visible, and a padlocked parameter
        // gives the value it kept. The result can differ slightly from the row's number if the
        // parameter's range snapped it.
        if (auto* param = parameters.getParameter (id))
            return param->convertFrom0to1 (param->getValue());
        return fallback;
    }

    // Sends the settings shared by the FX types for one slot. They are written even when the row
    // has the slot switched off; kSlotOff then puts in its neutral values (Chorus, synced,
    // division 12, wave 17, depth 38.2 and so on), so nothing from the previous sound remains
    // behind the off switch. Each write tests the padlock for itself.
    void writeSlotCore (int lock, int slot, const FactoryFxSlot& s) const
    {
        // The slot number indexes the ID table unchecked and must be 0 or 1. The lock is a
        // separate argument, and nothing here ties the two together: the caller has to pair
        // LockFx1 with slot 0 and LockFx2 with slot 1, or one slot would obey the other's padlock.
        const auto& id = ParamId::fx[slot];
        // Switches are parameters too and take a plain value, so true goes out as 1 and false as
        // 0.
        write (lock, id.enabled, s.enabled ? 1.0f : 0.0f);
        // The enum's number is the value written, so the order of the FX types is part of the
        // data: inserting a type in the middle would make the rows select different effects unless
        // the parameter's choices moved in step.
        write (lock, id.type, (float) s.type);
        write (lock, id.lfoSync, s.lfoSync ? 1.0f : 0.0f);
        // Division and wave are list positions, cast to float because write takes its values as
        // float. The division is written whether or not lfoSync is on, so it is already in place
        // if the user turns sync on later.
        write (lock, id.lfoDiv, (float) s.lfoDiv);
        write (lock, id.lfoWave, (float) s.lfoWave);
        write (lock, id.depth, s.depth);
        write (lock, id.feedback, s.feedback);
        write (lock, id.tune, s.tune);
        write (lock, id.mod, s.mod);
        write (lock, id.tone, s.tone);
    }

    // Sends the four ring settings whatever the slot's type is. A slot that is not a ring
    // modulator therefore gets the row's values as well: kSlotOff gives pitch 0, key 9, glide 0,
    // bloom 0, while "Bell Keys" gives 1, 0, 0, 2. Switching a slot to the ring modulator by hand
    // then starts from the preset's values and not from those of the sound before it.
    void writeSlotRing (int lock, int slot, const FactoryFxSlot& s) const
    {
        // Same table and same slot rule as in writeSlotCore: 0 or 1, paired with the matching lock
        // by the caller.
        const auto& id = ParamId::fx[slot];
        write (lock, id.ringPitch, (float) s.ringPitch);
        write (lock, id.ringKey, (float) s.ringKey);
        write (lock, id.ringGlide, (float) s.ringGlide);
        write (lock, id.ringBloom, (float) s.ringBloom);
    }

    // All five style parameters of a slot on every apply: the row's style for the family its (enabled) type
    // belongs to, the family default for the others, so a slot never keeps a stale style from the previous sound.
    void writeSlotStyles (int lock, int slot, const FactoryFxSlot& s) const
    {
        // The family number f is shared by the parallel tables for type, style count, default and
        // parameter ID. Adding a family means extending them together, and the ID table for both
        // slots, because this loop reads them without a bounds check.
        for (int f = 0; f < kNumFxStyleFamilies; ++f)
        {
            // The enabled test matters for kSlotOff, which is typed Chorus with style 0: without
            // it, an off slot would write that 0 into a family whose type is Chorus instead of the
            // family's default. An enabled type that belongs to no family matches nowhere, so its
            // slot gets the defaults throughout.
            const bool ownFamily = s.enabled && s.type == kFxStyleTypes[f];
            // The row's style is held to the styles its family has: with four styles, 3 stays 3
            // and a 7 would become 3. The count must be at least 1, or the limits would be
            // reversed. The cast is there because jlimit wants its three arguments to be of one
            // type. Defaults come straight from their table and are not limited.
            const int style = ownFamily ? juce::jlimit (0, kFxStyleCount[f] - 1, (int) s.style) : kFxStyleDefault[f];
            // The ID table is flat, with the first slot's families followed by the second's. With
            // five families, family 2 of slot 1 is entry 1 * 5 + 2 = 7.
            write (lock, kFxStyleIds[slot * kNumFxStyleFamilies + f], (float) style);
        }
    }
};
} // namespace

// Applies a row to this processor with its own padlocks in force. It does the two steps that
// belong together for a preset change: mark the change, then write the parameters. Calling
// writeFactoryRow directly leaves the counter as it is.
void VeloraReverbAudioProcessor::applyFactoryPreset (const FactoryPreset& row)
{
    // Raised before the first parameter is written, so a listener that runs during the writes
    // already sees the new number. It goes up on each call, even if the padlocks keep most of the
    // sound as it was.
    ++presetGeneration;
    // The flags array is passed as a pointer to its first element, so it is not null here and the
    // padlocks are honoured.
    writeFactoryRow (parameterTree, padlockFlags, row);
}

// Writes one row from algorithm to FX styles, taking the tree and the padlocks as arguments so
// that it does not need a processor object. Passing null for the padlocks applies the whole row.
// The row's name and category are not read here, so showing the new name is left to the caller.
// The writes happen one after another, and listeners can see states in which part of the old sound
// is mixed with the new.
void writeFactoryRow (juce::AudioProcessorValueTreeState& parameters, const std::atomic<bool>* padlocks,
                      const FactoryPreset& row)
{
    using L = VeloraReverbAudioProcessor::LockableParam;
    // The members are filled in the order they are declared, tree first and padlocks second. The
    // writer holds no copy of either, so making one per call costs next to nothing.
    const FactoryWriter w { parameters, padlocks };

    // The table counts algorithms from 0 across both banks, one less than the number shown in the
    // row layout. The raw value a decides the bank and the limited value c gives the index.
    const int a = row.algo;
    // Limiting keeps a bad row on an existing algorithm: a negative number ends at the first one,
    // and a number past the end at the last.
    const int c = juce::jlimit (0, kNumAlgorithms - 1, a);
    // The parameter counts within a bank, so the second bank's numbers are shifted down: a row
    // equal to kAlgorithmsPerBank becomes index 0 there, and the one after it index 1. Numbers
    // below that go through unchanged.
    w.write (L::LockAlgo, ParamId::algo, (float) (a >= kAlgorithmsPerBank ? c - kAlgorithmsPerBank : c));
    // Uses the same comparison as the index above; the two must agree, or the index would select
    // an algorithm in the wrong bank. Both obey LockAlgo for the same reason. The pair is joined
    // into one number again further down, when the decay is converted.
    w.write (L::LockAlgo, ParamId::algoBank, a >= kAlgorithmsPerBank ? 1.0f : 0.0f);
    // The three macros go with the algorithm's padlock, so a locked algorithm also keeps the macro
    // settings it was dialled in with. They have to be written before the decay, whose conversion
    // reads them back.
    w.write (L::LockAlgo, ParamId::algoMod1, row.algoMod1);
    w.write (L::LockAlgo, ParamId::algoMod2, row.algoMod2);
    w.write (L::LockAlgo, ParamId::algoMod3, row.algoMod3);

    // The position runs from 1 to 3, not from 0, and has its own padlock, so it can change under a
    // kept algorithm or stay under a new one. It too must be in place before the decay is
    // converted.
    w.write (L::LockCharMode, ParamId::charMode, (float) juce::jlimit (1, 3, (int) row.charMode));

    // Derives one mix value from the two levels, with 50 meaning both are full. With the dry level
    // below 99.9, the upper half is used: dry 89.9 gives 100 - 44.95 = 55.05, and dry 0 would give
    // 100. Otherwise the reverb level sets the lower half: "Mix Glue Ambience" with reverb 35
    // gives 17.5. The two halves meet at 50, so there is no jump. If a row lowers both levels, the
    // dry one decides.
    w.write (L::LockMix, ParamId::mix, row.dryLevel < 99.9f ? 100.0f - row.dryLevel * 0.5f : row.reverbLevel * 0.5f);
    // The levels are written as well as the mix, because the mix alone cannot express a row in
    // which both are lowered. All three share one padlock, so they are meant to change or stay
    // together.
    w.write (L::LockMix, ParamId::dryLevel, row.dryLevel);
    w.write (L::LockMix, ParamId::reverbLevel, row.reverbLevel);

    // The ducker belongs to no padlock group.
    w.writeAlways (ParamId::ducking, row.ducking);
    // These follow the row even with the padlocks closed. They are also written when the ducking
    // amount is 0: such rows carry -18.9, 18 and 115 for threshold, range and release, which
    // replaces what a ducked preset left behind, for example the -24, 9 and 260 of "Lead Vocal
    // Hall".
    w.writeAlways (ParamId::duckThresh, row.duckThresh);
    w.writeAlways (ParamId::duckRange, row.duckRange);
    w.writeAlways (ParamId::duckRelease, row.duckRelease);

    // Decay is stored in seconds: convert it on the curve of the algorithm, position and macros now in force, so a
    // padlocked algorithm or position keeps its own curve and the preset still sounds as long as intended.
    const int g = uiAlgorithmIndex (w.current (ParamId::algo, 0.0f), w.current (ParamId::algoBank, 0.0f));
    // Read back and not taken from the row: with the position padlocked at 1 and a row asking for
    // 3, the conversion has to use 1, since that is what will sound. The fallback of 2 is the
    // middle position.
    const int p = charPositionIndex (w.current (ParamId::charMode, 2.0f));
    // The conversion runs even if the decay is locked, because arguments are evaluated before
    // write tests the padlock; the result is then simply dropped. A non-finite result would be
    // dropped too, by writeAlways, and the knob would stay where it was. Moving this above the
    // algorithm, position or macro writes would convert the time on the previous sound's curve.
    w.write (L::LockDecay, ParamId::decay,
             decaySecondsToKnob (row.decay, g, p, w.current (ParamId::algoMod1, 50.0f),
                                 w.current (ParamId::algoMod2, 50.0f), w.current (ParamId::algoMod3, 50.0f)));

    // A division of -1 means the decay runs free. The switch is written in both cases, since
    // leaving it out for -1 would keep the sync of the previous sound switched on.
    w.write (L::LockSyncDecay, ParamId::syncDecay, row.decayDiv >= 0 ? 1.0f : 0.0f);
    // The -1 is a marker and not a list position, so it must not reach the division parameter. A
    // free-running row therefore leaves the last division in place, where it has no part in the
    // preset until sync is turned on.
    if (row.decayDiv >= 0)
        w.write (L::LockSyncDecay, ParamId::decayDiv, (float) row.decayDiv);

    // Written in milliseconds even when the row also syncs the pre-delay. "Arp Space" sends 40 ms
    // here and division 2 below, so turning its sync off leads back to 40 ms. The time and the
    // sync have separate padlocks: locking the sync alone still lets the time change.
    w.write (L::LockPreDelay, ParamId::preDelay, row.preDelay);

    // Works like the decay sync: 0 and up selects a division and turns sync on, -1 turns it off.
    // "Velora Hall" has -1 and ends with sync off, "Arp Space" has 2 and ends with it on.
    w.write (L::LockSyncPreDelay, ParamId::syncPreDelay, row.preDelayDiv >= 0 ? 1.0f : 0.0f);
    // Zero is a valid division, hence the test for at least 0 and not for more than 0. The
    // division shares the switch's padlock, so a kept switch also keeps its division.
    if (row.preDelayDiv >= 0)
        w.write (L::LockSyncPreDelay, ParamId::preDelayDiv, (float) row.preDelayDiv);

    // Early and late level have a padlock each, so one can be held while the other follows the
    // preset.
    w.write (L::LockEarly, ParamId::early, row.early);
    w.write (L::LockLate, ParamId::late, row.late);
    // The table puts the low-pass first: the 9000 and 150 in "Velora Hall" are low-pass and
    // high-pass in hertz. Swapping the two fields in a row would still compile and would leave a
    // very narrow or empty band.
    w.write (L::LockLowPass, ParamId::lpHz, row.lpHz);
    w.write (L::LockHighPass, ParamId::hpHz, row.hpHz);

    // The three coordinates and the two target switches below share one padlock, so a held pan
    // position also keeps the signal it applies to.
    w.write (L::LockPan, ParamId::panX, row.panX);
    w.write (L::LockPan, ParamId::panY, row.panY);
    w.write (L::LockPan, ParamId::panZ, row.panZ);
    // One number in the row becomes two switches: 1 turns on reverb only, 2 turns on dry only, and
    // other values leave both off. Both are written each time, so going from a preset with 1 to
    // one with 2 also clears the first switch. Writing just the one that is on could leave the two
    // on together.
    w.write (L::LockPan, ParamId::panReverbOnly, row.panTarget == 1 ? 1.0f : 0.0f);
    w.write (L::LockPan, ParamId::panDryOnly, row.panTarget == 2 ? 1.0f : 0.0f);

    // Limited to the six models 0 to 5. Model and drive have separate padlocks, so a locked model
    // takes the new row's drive: with the model held, "Lo-Fi Radio" still sets its drive of 55.
    w.write (L::LockPreampModel, ParamId::preampModel, (float) juce::jlimit (0, 5, (int) row.preampModel));
    w.write (L::LockPreampDrive, ParamId::preampDrive, row.preampDrive);
    // Width is not a 0 to 100 scale: "Lo-Fi Radio" narrows to 40, the neutral rows sit at 100 and
    // "Deep Space" goes to 160.
    w.write (L::LockWidth, ParamId::width, row.width);
    // In decibels and signed, so a row can also turn the output down, as "Lo-Fi Radio" does with
    // -1.
    w.write (L::LockGain, ParamId::gain, row.gain);
    // Stored as a number in the table; a value other than 0 counts as on and goes out as exactly
    // 1.
    w.write (L::LockDualMono, ParamId::dualMono, row.dualMono != 0 ? 1.0f : 0.0f);

    // Each slot is written in stages: the shared settings here, then the target, the ring settings
    // and the styles further down. The padlock is tested at every write, so closing it between two
    // stages keeps the old values from there on.
    w.writeSlotCore (L::LockFx1, 0, row.fx1);
    // Slot numbers count from 0, while the padlocks and row fields count from 1, so the second
    // slot is LockFx2, index 1 and row.fx2. The three must be changed together.
    w.writeSlotCore (L::LockFx2, 1, row.fx2);

    // The routing switch belongs to both FX groups: a lock on either slot keeps it.
    if (! w.locked (L::LockFx1) && ! w.locked (L::LockFx2))
        w.writeAlways (ParamId::fxParallel, row.fxParallel ? 1.0f : 0.0f);

    // The target is not among the settings writeSlotCore sends, and its two IDs are not named
    // alike: fxTarget is the first slot's and fx2Target the second's. The limit keeps the number
    // within the kNumFxPlaces places. A slot set to kSlotOff goes back to place 0.
    w.write (L::LockFx1, ParamId::fxTarget, (float) juce::jlimit (0, kNumFxPlaces - 1, (int) row.fx1.target));
    // Follows the second slot's own padlock, so the two effects can sit in different places and be
    // held separately.
    w.write (L::LockFx2, ParamId::fx2Target, (float) juce::jlimit (0, kNumFxPlaces - 1, (int) row.fx2.target));

    // Needed for both slots on each apply, even if the row uses no ring modulator, so that pitch,
    // key, glide and bloom do not carry over from the previous preset.
    w.writeSlotRing (L::LockFx1, 0, row.fx1);
    w.writeSlotRing (L::LockFx2, 1, row.fx2);

    // The style written depends on the row's own type and on-switch, not on what the parameters
    // hold now. Within an open slot the two match, since writeSlotCore has just sent that type; in
    // a locked slot neither is written.
    w.writeSlotStyles (L::LockFx1, 0, row.fx1);
    // The last step of an apply. For a row whose second slot is kSlotOff, this sets each style
    // family of that slot to its default.
    w.writeSlotStyles (L::LockFx2, 1, row.fx2);
}
