#pragma once
// The FX knobs' laws: where a knob position p (0..1) puts the sound, in the unit its readout shows, and back from a
// typed value to the position. Each curve is written here once, so the sound, the knob's readout, the value a user
// types and the FX view's drawings agree: the FX engine calls the float forms, the readouts the same functions in
// double. Plain C++ (no JUCE); the callers clamp p where the knob can leave 0..1.
#include "dsp/fx/VeloraGateExpander.h"

#include <algorithm>
#include <cmath>

namespace FxKnobLaw
{
static_assert (static_cast<float> (0.16) == 0.16f && static_cast<float> (0.6) == 0.6f
                   && static_cast<float> (0.8) == 0.8f && static_cast<float> (0.85) == 0.85f
                   && static_cast<float> (0.9) == 0.9f,
               "the float forms keep the engine's constants");

// The Tune knob of the classic styles scales the type's time or frequency by 2^(1.5 (p - 0.5)), 0.59 to 1.68.
template <typename T>
T tuneRatio (T p)
{
    return std::exp2 (T (1.5) * (p - T (0.5)));
}

// Sidechain Pump, Tune: the crossover, 260 Hz times the tune ratio (about 155 Hz to 437 Hz).
template <typename T>
T pumpCrossoverHz (T p)
{
    return T (260) * tuneRatio (p);
}

inline double pumpCrossoverPosition (double hz) { return 0.5 + std::log2 (hz / 260.0) / 1.5; }

//----------------------------------------------------------------------------------------------------------------------
// Sweeping Filter, Dawn style: where the filter starts (60 Hz to 1.2 kHz), how far it opens (up to 7 octaves) and
// how long it takes when free (50 ms to 6 s).
inline constexpr float kDawnRangeOctaves = 7.0f;

template <typename T>
T dawnStartHz (T p)
{
    return T (60) * std::pow (T (20), p);
}

inline double dawnStartPosition (double hz) { return std::log (hz / 60.0) / std::log (20.0); }

inline double dawnSeconds (double p) { return 0.05 * std::pow (120.0, p); }
inline double dawnPosition (double seconds) { return std::log (std::max (seconds, 0.001) / 0.05) / std::log (120.0); }

//----------------------------------------------------------------------------------------------------------------------
// Flanger and Phaser, Endless styles, Tune: the comb's centre delay (8.5 ms to 1.1 ms) and the notches' centre
// (320 Hz to 1.3 kHz).
template <typename T>
T endlessCombMs (T p)
{
    return T (3) * std::exp2 (T (-3) * (p - T (0.5)));
}

inline double endlessCombPosition (double ms) { return 0.5 - std::log2 (std::max (ms, 0.01) / 3.0) / 3.0; }

template <typename T>
T endlessNotchHz (T p)
{
    return T (640) * std::exp2 (T (2) * (p - T (0.5)));
}

inline double endlessNotchPosition (double hz) { return 0.5 * std::log2 (hz / 640.0) + 0.5; }

//----------------------------------------------------------------------------------------------------------------------
// Chorus, Golden Section and Tape styles. Mod drives the drift through q = p / 0.16 (1 at the default 16 %, at
// most 6.25): the section's detune is 9.5 q^0.8 cents, the tape's wow 14 q^0.85 cents. Feedback sets the players
// (2 to 8) and the tape's flutter (0.6 to 7.6 cents).
template <typename T>
T chorusDrift (T p)
{
    return std::min (T (6.25), std::max (T (0), p / T (0.16)));
}

template <typename T>
T sectionDetuneCents (T p)
{
    return T (9.5) * std::pow (chorusDrift (p), T (0.8));
}

inline double sectionDetunePosition (double cents) { return 0.16 * std::pow (std::max (cents, 0.0) / 9.5, 1.25); }

template <typename T>
T sectionPlayers (T p)
{
    return T (2) + T (6) * p;
}

inline double sectionPlayersPosition (double players) { return (players - 2.0) / 6.0; }

template <typename T>
T tapeWowCents (T p)
{
    return T (14) * std::pow (chorusDrift (p), T (0.85));
}

inline double tapeWowPosition (double cents) { return 0.16 * std::pow (std::max (cents, 0.0) / 14.0, 1.0 / 0.85); }

template <typename T>
T tapeFlutterCents (T p)
{
    return T (0.6) + T (7) * p;
}

inline double tapeFlutterPosition (double cents) { return (cents - 0.6) / 7.0; }

//----------------------------------------------------------------------------------------------------------------------
// Gate and expander. Feedback: the threshold, -60 dB to 0 dB. Tune: the hold, a note value (kGateHoldBeats, nine
// steps) with BPM sync or 20 ms to 2 s free. Mod: the release, 5 ms to 1.2 s. Tone: the key filter, a low-pass
// from 120 Hz up to 20 kHz below 0.45, none to 0.55, then a high-pass from 20 Hz up to 6 kHz. Depth: how far the
// closed gate turns down, 60 dB at most up to 0.9, then on to 120 dB (silence).
template <typename T>
T gateThresholdDb (T p)
{
    return T (60) * p - T (60);
}

inline double gateThresholdPosition (double dB) { return (dB + 60.0) / 60.0; }

template <typename T>
long gateHoldStep (T p)
{
    return std::min (8L, std::max (0L, std::lround (T (8) * p)));
}

inline double gateHoldSyncedSeconds (long step, double bpm)
{
    return VeloraGateExpander::kGateHoldBeats[step] * 60.0 / bpm;
}

inline double gateHoldSeconds (double p) { return 0.2 * std::pow (10.0, 2.0 * (p - 0.5)); }
inline double gateHoldPosition (double seconds) { return 0.5 * std::log10 (std::max (seconds, 0.0001) / 0.2) + 0.5; }

inline double gateReleaseSeconds (double p) { return 0.005 * std::pow (240.0, p); }
inline double gateReleasePosition (double seconds)
{
    return std::log (std::max (seconds, 0.0001) / 0.005) / std::log (240.0);
}

inline double keyLowPassHz (double p) { return 20000.0 * std::pow (0.006, (0.45 - p) / 0.45); }
inline double keyHighPassHz (double p) { return 20.0 * std::pow (300.0, (p - 0.55) / 0.45); }

inline double keyLowPassPosition (double hz)
{
    const double I = hz < 120.0 ? 0.006 : std::min (hz, 20000.0) / 20000.0;
    return 0.45 * std::log (I) / std::log (1.0 / 0.006) + 0.45;
}

inline double keyHighPassPosition (double hz)
{
    const double K = hz < 20.0 ? 1.0 : std::min (hz, 6000.0) / 20.0;
    return 0.45 * std::log (K) / std::log (300.0) + 0.55;
}

// Expander and Tail Tightener: the turn-down at a level d dB from the threshold, `slope` dB more for every dB under
// it, through a soft knee 3 dB either side; 0 dB above.
inline constexpr float kExpanderSlope = 1.5f, kTightenerSlope = 3.0f;

template <typename T>
T expanderTurnDownDb (T d, T slope)
{
    if (d <= T (-3))
        return slope * d;
    if (d < T (3))
        return -slope * (d - T (3)) * (d - T (3)) / T (12);
    return T (0);
}

template <typename T>
T gateFloorDb (T depth)
{
    const T w = std::min (T (1), std::max (T (0), T (10) * (depth - T (0.9))));
    return T (-60) * depth - T (60) * w * w * (T (3) - T (2) * w);
}
} // namespace FxKnobLaw
