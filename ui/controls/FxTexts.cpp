/*
 * Turns the stored numbers of the FX section into words: tables of names and descriptions looked
 * up by index, and functions that format a knob's percentage in real units. fxKnobText is the
 * centre: it tries the special cases of type, style and knob in turn, takes a physical value from
 * FxKnobLaw or a step name from a table, and falls back to a plain percentage. Nothing here keeps
 * state, so calls may come in any order, but the order of the table entries is part of their
 * meaning.
 */
#include "ui/controls/FxTexts.h"
#include "ui/controls/FxSharedTables.h"
#include "ui/controls/VeloraText.h"
#include "core/FxTables.h"
#include "dsp/fx/FxKnobLaws.h"

#include <cmath>
#include <cstdio>

// The order follows the place number, not the screen: the signal-path strip puts DRY in its left
// column through placeAt.
const char* const kFxPlaceNames[kNumFxPlaces] = { "REVERB", "DRY", "BOTH" };

const char* const kFxPlaceTips[kNumFxPlaces] = {
    "Apply to the reverb\nThe effect colours only the reverb, as in earlier versions. Your dry sound stays clean.",
    "Apply to the dry sound\nThe effect colours only your dry sound. The reverb hears the clean signal.",
    "Apply to both\nThe effect sits before the reverb, like a pedal in front of a room:\nyour dry sound carries it and "
    "the reverb hears it."
};

// Indexed by type number like kBase below, so a type added or moved in one table has to be added
// or moved in the other.
const char* const kStereoFxDescriptions[kNumFxTypes] = {
    "6-voice cross-fed delay taps orbiting in opposing circles with soft transient bloom.\nMovement: Alternates big "
    "right & small left binaural loops across azimuth and elevation.",
    "True spherical head-shadow ILD, Woodworth ITD micro-delays, and pinna elevation notch.\nMovement: Sweeps the "
    "sound in a full 360-degree horizontal and vertical orbit around your head.",
    "Vertical pinna bandpass resonance paired with quadrature horizontal azimuth sway.\nMovement: Lifts the sound up "
    "above your head and gently arcs it left-to-right.",
    "Multiband golden-ratio envelope ducker with sub-bass tighten and high-band stereo sway.\nMovement: Rhythmically "
    "ducks and swells the sound like a musical sidechain compressor.",
    "Classic: resonant stereo filters sweeping 180 Hz to 7.4 kHz with a 1.618x Phi formant peak.\nStyles: Dawn opens "
    "from dark to bright after every chord, in time with your song; Overtone sings the harmonics of the note you "
    "play.",
    "Follows the notes you play and ring-modulates the sound at a chosen ratio: sub-octaves, fifths, octaves or a "
    "golden bell.\nMovement: Holds the last clear note through chords and drums. Pitch Mode, Key, Glide and Bloom "
    "are in FX CONTROL.",
    "Reverse-weighted golden delay taps (latest tap loudest) feeding dual stereo vowel formants.\nMovement: Breathes "
    "the sound backward like an inhaling choir while sweeping vowel formants.",
    "Classic: through-zero stereo comb flanger for deep jet-plane sweeps.\nStyles: Endless Rise and Endless Fall are "
    "barber-pole jets that climb or fall forever and never arrive.",
    "Classic: lush 3-voice analog BBD chorus with ensemble swirl.\nStyles: Golden Section is an eight-player "
    "ensemble that never repeats; Dimension is wide and still; Tape adds wow, flutter and warmth.",
    "Classic: 10-stage golden-ratio phaser with liquid ripple peaks.\nStyles: Endless Rise and Endless Fall are "
    "barber-pole phasers that never run out of room; Vibe is the throbbing lamp-and-photocell vibe.",
    "Directly links the LFO Wave Shape, Clock Div, and Depth to the 3D Panner (X, Y, Z) of what it plays on: the "
    "reverb, the dry sound or both.\nMovement: Orbits the 3D Panner sphere and elevation bar in real time around "
    "your chosen center point.",
    "Classic: the 80s gated reverb. Each hit of your dry signal opens the gate, it holds, then slams shut. Level sets "
    "how far it closes.\nStyles: Reverse swells up then cuts; Expander turns the gaps down smoothly; Tail Tightener "
    "shortens the reverb's quiet end."
};

// Both sync tables run from short to long, so turning the knob up lengthens the time. Their nine
// entries match the highest index of 8 that fxKnobText hands to pick().
const char* const kGateHoldNames[9] = { "1/64", "1/32", "1/16", "1/8T", "1/8", "1/8.", "1/4", "1/2", "1 Bar" };
const char* const kDawnSyncNames[9] = { "1/32", "1/16", "1/8", "1/4", "1/2", "1 Bar", "1.618 Bars", "2 Bars",
                                        "4 Bars" };

namespace
{
const char* const kBase[kNumFxTypes] = { "Ping-Pong", "Binaural", "Halo", "Pump", "Filter", "Ring Mod",
                                         "Choir", "Flanger", "Chorus", "Phaser", "3D Orbit", "Gate" };

// Rows follow the family number from FxTables::familyOfType, columns the style number. Column 0 is
// not read, because fxShortName shows the base name alone for style 0.
const char* const kStyleShort[kNumFxStyleFamilies][kMaxFxStyles] = {
    { "", "Overtone", "Dawn", "" },
    { "", "Rise", "Fall", "" },
    { "", "Section", "Dimension", "Tape" },
    { "", "Rise", "Fall", "Vibe" },
    { "", "Reverse", "Expander", "Tightener" },
};

// Nine steps over the knob's travel: 37.5 % is index 3, Unison, while the knob's middle at 50 % is
// index 4, +5th.
const char* const kRingIntervalNames[9] = { "-2 Oct", "-Oct-5th", "-1 Oct", "Unison", "+5th",
                                            "+1 Oct", "+Oct+5th", "+2 Oct", "Phi Bell" };
const char* const kVowelNames[5] = { "U (Oo)", "O (Oh)", "A (Ah)", "E (Eh)", "I (Ee)" };
const char* const kSweepSpanNames[5] = { "1/4 Oct", "1/2 Oct", "1 Oct", "2 Oct", "4 Oct" };
const char* const kDimensionModeNames[4] = { "Mode I", "Mode II", "Mode III", "Mode IV" };
const char* const kVibeSpeedNames[5] = { "LFO x1", "LFO x2", "LFO x4", "LFO x8", "LFO x16" };

juce::String fixed (double v, int decimals) { return VeloraText::shownNumber (v, decimals); }

juce::String rounded (double v) { return VeloraText::shownNumber (v, 0); }



// Snapped positions round half away from zero, so the middle of two steps reads as the upper one.
template <size_t N>
juce::String pick (const char* const (&table)[N], int n, double p)
{
    // n is the highest index, not the number of entries, and is held to the table's last one. With
    // n = 3 and p = 0.5, 1.5 rounds to 2, which is "Mode III" in kDimensionModeNames.
    const long last = juce::jmin ((long) n, (long) N - 1);
    const long i = juce::jlimit (0L, last, std::lround (n * p));
    return table[(size_t) i];
}

// Every plain FX knob reads with one decimal, like the window's other percentage knobs.
juce::String percentText (double value)
{
    return fixed (value, 1) + " %";
}
} // namespace

juce::String timeText (double s)
{
    // Switching at 0.995 rather than at 1 keeps the two forms from overlapping: 0.997 s rounds to
    // "1.00 s" instead of showing as 997 ms.
    return s < 0.995 ? rounded (1000.0 * s) + " ms" : fixed (s, 2) + " s";
}

juce::String frequencyText (double f)
{
    // From 999.5 Hz up, whole hertz would round to "1000 Hz", so the kilohertz form starts there
    // and gives "1.00 kHz".
    return f < 999.5 ? rounded (f) + " Hz" : fixed (f / 1000.0, 2) + " kHz";
}

double pumpCrossoverHz (double tunePercent)
{
    return FxKnobLaw::pumpCrossoverHz (juce::jlimit (0.0, 1.0, tunePercent / 100.0));
}

juce::String fxShortName (int type, int style)
{
    // An unknown type is shown as the nearest known one, which keeps the table lookups below in
    // range.
    const int t = juce::jlimit (0, kNumFxTypes - 1, type);
    const int family = FxTables::familyOfType (t);

    // Only a type with a style family and a style from 1 up gets a suffix: Chorus with style 2
    // reads "Chorus · Dimension". The dot is outside ASCII, so it has to go through fromUTF8.
    if (family >= 0 && style >= 1 && style < FxTables::styleCount (family))
        return juce::String (kBase[t]) + juce::String::fromUTF8 (" \xc2\xb7 ") + kStyleShort[family][style];

    return kBase[t];
}

juce::String fxKnobText (int type, int style, int knob, double value, bool bpmSync)
{
    // The knob laws and step tables take this clamped fraction. The percentage fallback at the end
    // prints the value as it came, without the clamp.
    const double p = juce::jlimit (0.0, 1.0, value / 100.0);

    if (type == GateExpander)
    {
        // Knobs 0 to 3 each return from here; another knob number breaks out and ends at the
        // percentage fallback.
        switch (knob)
        {
            case 2: return timeText (FxKnobLaw::gateReleaseSeconds (p));
            case 1: return bpmSync ? pick (kGateHoldNames, 8, p) : timeText (FxKnobLaw::gateHoldSeconds (p));
            // The key filter has a neutral zone from 45 to 55 %, both ends included. Below it the
            // knob sets a low-pass, above it a high-pass.
            case 3:
                if (p < 0.45) return "LP " + frequencyText (FxKnobLaw::keyLowPassHz (p));
                if (p > 0.55) return "HP " + frequencyText (FxKnobLaw::keyHighPassHz (p));
                return "Full Range";
            case 0: return fixed (FxKnobLaw::gateThresholdDb (p), 1) + " dB";
            default: break;
        }
    }

    if (type == RingMod && knob == 1)
        return pick (kRingIntervalNames, 8, p);

    // Takes the raw percentage, not p, since pumpCrossoverHz scales and clamps by itself.
    if (type == SidechainPump && knob == 1)    // "Crossover Hz"
        return frequencyText (pumpCrossoverHz (value));

    if (type == InhaleChoir && knob == 3)
        return pick (kVowelNames, 4, p);

    // Style 2 of the filter is Dawn. Its knob 0 has no unit of its own and falls through to the
    // percentage.
    if (type == SweepingFilter && style == 2)
    {
        if (knob == 1) return frequencyText (FxKnobLaw::dawnStartHz (p));
        if (knob == 2) return fixed (FxKnobLaw::kDawnRangeOctaves * p, 1) + " oct";
        if (knob == 3) return bpmSync ? pick (kDawnSyncNames, 8, p) : timeText (FxKnobLaw::dawnSeconds (p));
    }

    // Styles 1 and 2 are Rise and Fall in both families, so the two types share this test. Style
    // 3, the phaser's Vibe, stays out of it.
    const bool endless = (type == Flanger || type == Phaser) && (style == 1 || style == 2);

    if (endless && knob == 2)
        return pick (kSweepSpanNames, 4, p);

    if (endless && type == Flanger && knob == 1)
        return fixed (FxKnobLaw::endlessCombMs (p), 2) + " ms";

    if (endless && type == Phaser && knob == 1)
        return frequencyText (FxKnobLaw::endlessNotchHz (p));

    // Style and knob pairs not listed here, style 0 among them, read as a percentage.
    if (type == Chorus)
    {
        if (style == 1 && knob == 2) return rounded (FxKnobLaw::sectionDetuneCents (p)) + " cents";
        if (style == 1 && knob == 0) return rounded (FxKnobLaw::sectionPlayers (p)) + " players";
        if (style == 2 && knob == 1) return pick (kDimensionModeNames, 3, p);
        if (style == 3 && knob == 2) return rounded (FxKnobLaw::tapeWowCents (p)) + " cents";
        if (style == 3 && knob == 0) return fixed (FxKnobLaw::tapeFlutterCents (p), 1) + " cents";
    }

    // Only the two ends of knob 3 have names; from 3 to 97 % it drops through to the percentage.
    if (type == Phaser && style == 3)
    {
        if (knob == 1) return pick (kVibeSpeedNames, 4, p);
        if (knob == 3 && p < 0.03) return "Chorus";
        if (knob == 3 && p > 0.97) return "Vibrato";
    }

    return percentText (value);
}

juce::String fxLfoNoteFor (int type, int)
{
    if (type == GateExpander)
        return "BPM LFO ON: the Hold is a note value of your song (1/64 to 1 Bar). BPM LFO: PHI: the Hold is free, "
               "20 ms to 2 s. The gate uses no LFO wave: its light shows the gate opening.";

    // The two numbers are reciprocals: (√5 - 1) / 4 times (1 + √5) is 1. They print as 0.31 Hz and
    // 3.24 sec, so a change to one needs the matching change to the other.
    const double rate = (std::sqrt (5.0) - 1.0) / 4.0;
    const double period = 1.0 + std::sqrt (5.0);

    return "When BPM LFO: PHI is active: Locks to 1.618 Bars (Phi) & Wave #18 (PHI Rounded Golden Ratio) at "
           + fixed (rate, 2) + " Hz (" + fixed (period, 2) + " sec per cycle).";
}
