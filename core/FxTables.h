/*
 * Holds the names, texts and small compile-time rules that describe the two FX slots, with no
 * state that changes at run time. An FX type index goes through fxStyleFamilyOf to give a style
 * family, and that family number picks the row in the style count, default, parameter ID and text
 * tables; the style index then picks the record within the row. The tables therefore depend on one
 * shared family order: filter, flanger, chorus, phaser, gate. Static asserts stop the build when
 * the family count or the pairing of types and families drifts, while the order of the texts,
 * counts and defaults has to be kept by hand.
 */
#pragma once
// The FX vocabulary shared by the parameter layout, the presets and the editor: type, LFO and style names.
// Plain C++ (no JUCE). Texts are UTF-8; build JUCE strings from them with juce::String::fromUTF8.

// FxType, kNumFxTypes (12) and FxStyleFamily belong to the FX engine.
#include "core/ParameterIds.h"
#include "dsp/fx/VeloraStereo3DFXEngine.h"
#include "dsp/reverb/FxPlacement.h"

// Wave indices run from 0 to 19 while the numbers inside the texts run from 01 to 20, so index 17
// shows "18. PHI Rounded Golden Ratio (1.618)". The count also sizes kFxLfoWaveNames: one name too
// many fails to compile, but one too few compiles and leaves a null pointer at the end, so change
// the count and the list together.
inline constexpr int kNumFxLfoWaves = 20;
// Sizes kFxLfoDivNames, where "1 Bar (Default)" is index 11. The divisions are not strictly sorted
// by length: the dotted eighth at index 4 (3/16 of a whole note) comes before the quarter triplet
// at index 5 (1/6), and the dotted quarter comes before the half triplet. A search for the nearest
// length must not assume rising order.
inline constexpr int kNumFxLfoDivs = 17;
// Written as a plain number and tied to the engine's families by the assert after FxFamilyGate. A
// new family needs a new entry in kFxStyleTypes, kFxStyleCount, kFxStyleDefault and kFxStyles, two
// in kFxStyleIds (one per slot), and one in ParamId::FxSlotIds::style.
inline constexpr int kNumFxStyleFamilies = 5;   // 0 Filter, 1 Flanger, 2 Chorus, 3 Phaser, 4 Gate
// The width of each row in kFxStyles, not the number of usable styles. Filter and flanger have
// three styles, so index 3 in their rows can be read but yields empty texts; loop to
// kFxStyleCount[family] when listing styles. The padding records are spelled out with "" because
// an omitted record would hold null pointers instead.
inline constexpr int kMaxFxStyles = 4;
// Derived from the last place, plus one because places count from zero. This relies on Both
// staying the highest value: a place added after it would not be counted until this expression
// names the new last one.
inline constexpr int kNumFxPlaces = FxPlace::Both + 1;   // where a slot plays: on the reverb, on the dry signal, before both

// FX type names by `fxType` / `fx2Type` index; the same texts as those parameters' choices.
inline constexpr const char* kStereoFxNames[kNumFxTypes] = {
    "1. Velora Vortex Ping-Pong",
    "2. Analog Binaural Orbit",
    "3. Zenith Elevation Halo",
    "4. Phi LFO Sidechain Pump",
    "5. Velora LFO Sweeping Filter",
    "6. Velora Sub-Octave Ring Mod",
    "7. Phi Inhale Choir",
    "8. Velora Through-Zero Flanger",
    "9. Velora Phi-Chorus BBD",
    "10. Velora Ripple Phaser",
    "11. 3D Panner LFO Orbit",
    "12. Velora Gate & Expander",
};

// LFO division names, the choices of `fxLfoDiv` / `fx2LfoDiv`.
inline constexpr const char* kFxLfoDivNames[kNumFxLfoDivs] = {
    "1/16T Triplet", "1/16 Note", "1/8T Triplet", "1/8 Note", "1/8. Dotted", "1/4T Triplet", "1/4 Note",
    "1/4. Dotted", "1/2T Triplet", "1/2 Note", "1/2. Dotted", "1 Bar (Default)", "1.618 Bars (Phi)", "2 Bars",
    "3 Bars (Fib)", "4 Bars", "8 Bars",
};

// LFO wave names, the choices of `fxLfoWave` / `fx2LfoWave`; 17..19 are the phi waves.
inline constexpr const char* kFxLfoWaveNames[kNumFxLfoWaves] = {
    "01. Sine (Pure Smooth)",
    "02. Triangle",
    "03. Ramp Up / Saw",
    "04. Ramp Down / Inv Saw",
    "05. Square 50%",
    "06. Pulse 25% Strobe",
    "07. Exponential Rise",
    "08. Exponential Decay",
    "09. S-Curve Sigmoid (Cushioned)",
    "10. Staircase 4-Step",
    "11. Staircase 8-Step",
    "12. Pyramid 8-Step",
    "13. Dual-Peak Harmonic",
    "14. Full-Wave Bounce (Rounded)",
    "15. S&H 16-Step LFSR",
    "16. Smooth Random Walk",
    "17. Smooth Random Walk (50% Center)",
    "18. PHI Rounded Golden Ratio (1.618)",
    "19. PHI Contracting Vortex Spiral",
    "20. PHI Lissajous Figure-8 Halo",
};

// The style families: the engine's four (FxFamilyFilter .. FxFamilyPhaser), then the gate's, whose styles the gate
// and expander plays.
inline constexpr int FxFamilyGate = FxFamilyPhaser + 1;
// The gate must be the last family, so its index plus one is the count: phaser 3, gate 4, and 4 +
// 1 = 5. If the engine's phaser moved to 4, the gate would become 5 and the sum 6, and the build
// would stop before rows indexed by family could slip out of step. It checks only the end of the
// range; the order of the first four families is covered by the round-trip check on kFxStyleTypes.
static_assert (FxFamilyGate + 1 == kNumFxStyleFamilies, "five style families");

// The FX type of each style family, and the family of each type (-1 for the types without styles).
inline constexpr int kFxStyleTypes[kNumFxStyleFamilies] = { SweepingFilter, Flanger, Chorus, Phaser, GateExpander };

// Maps an FX type to its row in the style tables by adding the gate to the mapping the engine
// already has. Callers must test for -1 before using the result as an index, since -1 would read
// ahead of the first row. It has to stay constexpr because the static assert further down runs it
// during compilation.
constexpr int fxStyleFamilyOf (int type) noexcept
{
    // The gate is tested first because its family is defined in this header and not among the
    // engine's four, so the engine's answer for GateExpander is never consulted. Every other type,
    // including those without styles, gets the engine's answer unchanged.
    return type == GateExpander ? FxFamilyGate : VeloraStereo3DFXEngine::styleFamilyOf (type);
}

// Walks from family to type and back to family, comparing the list in this header with the mapping
// kept in the engine. If Flanger and Chorus were swapped in kFxStyleTypes, family 1 would give
// Chorus, which maps to 2, and 2 differs from 1, so the result would be false.
constexpr bool styleTypesMatchTheirFamilies() noexcept
{
    // The check starts from the families, so it proves that each listed type leads home. It does
    // not notice a further type that the engine also assigns to one of these families but that is
    // absent from kFxStyleTypes.
    for (int family = 0; family < kNumFxStyleFamilies; ++family)
        if (fxStyleFamilyOf (kFxStyleTypes[family]) != family)
            return false;
    // Getting here also proves that the five types differ from one another, because a type listed
    // twice would have to map to two families at once.
    return true;
}
// Without this, a reordered list would still compile and a slot would show the names and knob
// texts of another effect. It does not look at kFxStyles, kFxStyleCount, kFxStyleDefault or
// kFxStyleIds, so check those by eye when the family order changes.
static_assert (styleTypesMatchTheirFamilies(), "each style family's type maps back to that family");

// The types that follow the notes you play and so use the slot's pitch mode, key and glide: the ring modulator
// and the filter's Overtone style (style 1).
constexpr bool fxUsesPitchSettings (long type, long style) noexcept
{
    // The style only counts together with the filter type, because style 1 exists in the other
    // families too: for the flanger it is Endless Rise, which must give false. The ring modulator
    // gives true whatever style is passed. For the filter, Classic (0) and Dawn (2) give false and
    // Overtone (1) gives true. The 1 is the record's position in the first row of kFxStyles, so
    // moving that record means changing this number as well.
    return type == RingMod || (type == SweepingFilter && style == 1);
}

// The types that offer Bloom: the ring modulator, and the filter, flanger, chorus and phaser.
constexpr bool fxUsesBloom (long type) noexcept
{
    // This list cannot be replaced by a test for having a style family. The ring modulator is
    // included although kFxStyleTypes has no entry for it, and the gate is left out although it
    // has four styles.
    return type == SweepingFilter || type == RingMod || type == Flanger || type == Chorus || type == Phaser;
}

// Styles per family and the family's default style.
inline constexpr int kFxStyleCount[kNumFxStyleFamilies] = { 3, 3, 4, 4, 4 };
// Each value is an index into that family's row of kFxStyles: Dawn for the filter, Endless Rise
// for the flanger, Golden Section for the chorus, Vibe for the phaser and Classic for the gate. A
// default must stay below the count in the same column of kFxStyleCount; the filter's 2 is already
// its last real style, and 3 would select the empty record. Nothing checks this at compile time,
// and inserting or reordering styles shifts what these numbers mean.
inline constexpr int kFxStyleDefault[kNumFxStyleFamilies] = { 2, 1, 1, 3, 0 };

// Style parameter IDs: entry f for FX 1, entry 5 + f for FX 2.
inline constexpr const char* kFxStyleIds[2 * kNumFxStyleFamilies] = {
    ParamId::fxFilterStyle,  ParamId::fxFlangerStyle,  ParamId::fxChorusStyle,  ParamId::fxPhaserStyle,
    ParamId::fxGateStyle,    ParamId::fx2FilterStyle,  ParamId::fx2FlangerStyle, ParamId::fx2ChorusStyle,
    ParamId::fx2PhaserStyle, ParamId::fx2GateStyle,
};
// Dividing the array's size by the size of one pointer gives its number of entries, without
// needing an FxSlotIds object. It guards the per-slot ID list in ParameterIds.h, not kFxStyleIds
// above, whose order must be kept by hand: the second slot's chorus style, for example, must sit
// at 5 + 2 = 7.
static_assert (sizeof (ParamId::FxSlotIds::style) / sizeof (const char*) == kNumFxStyleFamilies,
               "one style parameter per family");

// One style: its name, a one-line blurb, the labels of the slot's four knobs (Feedback, Tune, Mod, Tone) and
// their tooltips. An absent text is "" (the Classic styles keep the knobs' own labels; the fourth records of
// Filter and Flanger are empty and never shown).
struct FxStyleInfo
{
    // Like the other texts here, this points to a string literal that lives as long as the
    // program, so records can be copied freely and nothing is released. An empty name marks a
    // padding record.
    const char* name;
    // In the filled records this is a fragment that starts in lower case and has no full stop;
    // keep new ones in the same form so they read alike.
    const char* blurb;
    // The index is the knob's position, 0 Feedback, 1 Tune, 2 Mod, 3 Tone, so for Tape the Tune
    // knob at index 1 reads "Drive". Test for an absent label by looking for an empty string, not
    // a null pointer.
    const char* labels[4];
    // Uses the same index as labels. Each filled tooltip opens with the label followed by the
    // knob's own name in brackets, so renaming a label means editing both texts. The ranges and
    // reset values are plain words that do not follow a changed parameter. Endless Rise and
    // Endless Fall carry separate copies of the same tooltips within the flanger and within the
    // phaser, so an edit to one usually belongs in the other. The arrows take three bytes each in
    // UTF-8, so byte length is not character count.
    const char* tooltips[4];
};

// Texts are UTF-8 (the arrows are U+25C4 and U+25BA).
inline constexpr FxStyleInfo kFxStyles[kNumFxStyleFamilies][kMaxFxStyles] = {
    { // family 0
        FxStyleInfo { "Classic", "the resonant stereo sweep",
                      { "", "", "", "" },
                      { "",
                        "",
                        "",
                        "" } },
        FxStyleInfo { "Overtone", "sings the harmonics of the note you play",
                      { "Overtone Ring", "Register", "Harmonic Walk", "Focus" },
                      { "Overtone Ring (Feedback)\nHow long and pure the harmonics ring\n◄ Left: Soft, breathy overtones\nRight ►: Long, glassy, singing harmonics\n(Double-click to reset to 50%)",
                        "Register (Tune)\nWhich harmonics of your note sing\n◄ Left: Low harmonics (root, octave, fifth)\nRight ►: High harmonics (bright whistles)\n(Double-click to reset to 50%)",
                        "Harmonic Walk (Mod)\nHow far the LFO walks the spotlight along the harmonics\n◄ Left: Stays in one place\nRight ►: Walks across many harmonics\nTip: BPM sync with a Staircase wave plays arpeggios\n(Double-click to reset to 50%)",
                        "Focus (Tone)\n◄ Left: Several harmonics at once, like a chord\nRight ►: One harmonic at a time, like a whistle\n(Double-click to reset to 50%)" } },
        FxStyleInfo { "Dawn", "opens from dark to bright after every chord",
                      { "Dawn Resonance", "Start", "Range", "Dawn Time" },
                      { "Dawn Resonance (Feedback)\n◄ Left: Smooth, gentle opening\nRight ►: Vocal, resonant sweep\n(Double-click to reset to 50%)",
                        "Start (Tune)\nWhere the filter sits when a new note or chord closes it (60 Hz to 1.2 kHz)\n◄ Left: Very dark start\nRight ►: Warm, half-open start\n(Double-click to reset to 50%)",
                        "Range (Mod)\nHow far it opens, up to 7 octaves\n◄ Left: Stays dark\nRight ►: Opens all the way\n(Double-click to reset to 50%)",
                        "Dawn Time (Tone)\nHow long it takes to open after each new note or chord\nWith BPM sync on (the default) it is a note value of your song: 1/32 to 4 Bars\nWith BPM sync off: 50 ms to 6 s\n◄ Left: Quick bloom\nRight ►: Slow sunrise\n(Double-click to reset to 1/2)" } },
        FxStyleInfo { "", "",
                      { "", "", "", "" },
                      { "",
                        "",
                        "",
                        "" } },
    },
    { // family 1
        FxStyleInfo { "Classic", "the through-zero jet sweep",
                      { "", "", "", "" },
                      { "",
                        "",
                        "",
                        "" } },
        FxStyleInfo { "Endless Rise", "a jet that climbs forever",
                      { "Endless Regen", "Comb Center", "Speed", "Comb Tone" },
                      { "Endless Regen (Feedback)\n◄ Left: Soft, airy sweep\nRight ►: Intense, whistling jet\n(Double-click to reset to 50%)",
                        "Comb Center (Tune)\nThe middle of the endless comb (8.5 ms to 1.1 ms)\n◄ Left: Low, dense comb\nRight ►: High, open comb\n(Double-click to reset to 50%)",
                        "Speed (Mod)\nOctaves the sweep travels in one LFO cycle\nSnapped steps: 1/4, 1/2, 1, 2, 4 (with BPM sync it stays in time)\n(Double-click to reset to 1 Oct)",
                        "Comb Tone (Tone)\n◄ Left: Warm, dark jet\nRight ►: Bright, metallic jet\n(Double-click to reset to 50%)" } },
        FxStyleInfo { "Endless Fall", "a jet that falls forever",
                      { "Endless Regen", "Comb Center", "Speed", "Comb Tone" },
                      { "Endless Regen (Feedback)\n◄ Left: Soft, airy sweep\nRight ►: Intense, whistling jet\n(Double-click to reset to 50%)",
                        "Comb Center (Tune)\nThe middle of the endless comb (8.5 ms to 1.1 ms)\n◄ Left: Low, dense comb\nRight ►: High, open comb\n(Double-click to reset to 50%)",
                        "Speed (Mod)\nOctaves the sweep travels in one LFO cycle\nSnapped steps: 1/4, 1/2, 1, 2, 4 (with BPM sync it stays in time)\n(Double-click to reset to 1 Oct)",
                        "Comb Tone (Tone)\n◄ Left: Warm, dark jet\nRight ►: Bright, metallic jet\n(Double-click to reset to 50%)" } },
        FxStyleInfo { "", "",
                      { "", "", "", "" },
                      { "",
                        "",
                        "",
                        "" } },
    },
    { // family 2
        FxStyleInfo { "Classic", "the 3-voice BBD chorus",
                      { "", "", "", "" },
                      { "",
                        "",
                        "",
                        "" } },
        FxStyleInfo { "Golden Section", "eight players that breathe and never repeat",
                      { "Players", "Section Size", "Detune", "Section Tone" },
                      { "Players (Feedback)\nHow many players join the section: 2 to 8, in left and right pairs\n◄ Left: A duo\nRight ►: A full section\n(Double-click to reset to 5 players)",
                        "Section Size (Tune)\nHow loosely the players line up in time\n◄ Left: Tight, close section\nRight ►: Big, loose section\n(Double-click to reset to 50%)",
                        "Detune (Mod)\nHow far each player drifts in pitch (about 10 cents at 16%, 41 cents at 100%)\n◄ Left: Subtle thickening\nRight ►: Wide, lush ensemble\n(Double-click to reset to 16%)",
                        "Section Tone (Tone)\n◄ Left: Warm, distant section\nRight ►: Bright, close section\n(Double-click to reset to 50%)" } },
        FxStyleInfo { "Dimension", "wide and still, folds to mono cleanly",
                      { "Width", "Mode", "Depth", "Dimension Tone" },
                      { "Width (Feedback)\nThe opposite-polarity cross-mix of the two lines\n◄ Left: Narrow, centred\nRight ►: Wide, spacious\n(Double-click to reset to 50%)",
                        "Mode (Tune)\nSnapped modes I to IV: from a subtle shimmer to a wide, moving space\n(Double-click to reset to Mode III)",
                        "Depth (Mod)\n◄ Left: Barely moving\nRight ►: Deep, slow movement\n(Double-click to reset to 16%)",
                        "Dimension Tone (Tone)\n◄ Left: Soft, warm\nRight ►: Clear, open\n(Double-click to reset to 50%)" } },
        FxStyleInfo { "Tape", "wow, flutter and warm saturation",
                      { "Flutter", "Drive", "Wow", "Wear" },
                      { "Flutter (Feedback)\nThe fast, fine wobble of the tape transport\n◄ Left: Steady machine\nRight ►: Worn-out machine\n(Double-click to reset to 50%)",
                        "Drive (Tune)\nHow hard the tape is recorded\n◄ Left: Clean\nRight ►: Warm, saturated\n(Double-click to reset to 50%)",
                        "Wow (Mod)\nThe slow pitch drift: the LFO plus a random wander (14 cents at 16%)\n◄ Left: Subtle\nRight ►: Seasick\n(Double-click to reset to 16%)",
                        "Wear (Tone)\n◄ Left: Old, dull tape\nRight ►: Fresh, bright tape\n(Double-click to reset to 50%)" } },
    },
    { // family 3
        FxStyleInfo { "Classic", "the 10-stage ripple phaser",
                      { "", "", "", "" },
                      { "",
                        "",
                        "",
                        "" } },
        FxStyleInfo { "Endless Rise", "a barber-pole phaser that climbs forever",
                      { "Endless Regen", "Center", "Speed", "Notch Sharpness" },
                      { "Endless Regen (Feedback)\n◄ Left: Soft notches\nRight ►: Vocal, resonant peaks\n(Double-click to reset to 50%)",
                        "Center (Tune)\nWhere the notches gather (320 Hz to 1.3 kHz)\n◄ Left: Low, warm\nRight ►: High, airy\n(Double-click to reset to 50%)",
                        "Speed (Mod)\nOctaves the sweep travels in one LFO cycle\nSnapped steps: 1/4, 1/2, 1, 2, 4 (with BPM sync it stays in time)\n(Double-click to reset to 1 Oct)",
                        "Notch Sharpness (Tone)\n◄ Left: Wide, gentle notches\nRight ►: Narrow, deep notches\n(Double-click to reset to 50%)" } },
        FxStyleInfo { "Endless Fall", "a barber-pole phaser that falls forever",
                      { "Endless Regen", "Center", "Speed", "Notch Sharpness" },
                      { "Endless Regen (Feedback)\n◄ Left: Soft notches\nRight ►: Vocal, resonant peaks\n(Double-click to reset to 50%)",
                        "Center (Tune)\nWhere the notches gather (320 Hz to 1.3 kHz)\n◄ Left: Low, warm\nRight ►: High, airy\n(Double-click to reset to 50%)",
                        "Speed (Mod)\nOctaves the sweep travels in one LFO cycle\nSnapped steps: 1/4, 1/2, 1, 2, 4 (with BPM sync it stays in time)\n(Double-click to reset to 1 Oct)",
                        "Notch Sharpness (Tone)\n◄ Left: Wide, gentle notches\nRight ►: Narrow, deep notches\n(Double-click to reset to 50%)" } },
        FxStyleInfo { "Vibe", "the throbbing lamp-and-photocell vibe",
                      { "Throb", "Speed", "Intensity", "Chorus / Vibrato" },
                      { "Throb (Feedback)\nHow lopsided the pulse is: the lamp lights fast and fades slowly\n◄ Left: Even, smooth sweep\nRight ►: Deep, throbbing pulse\n(Double-click to reset to 50%)",
                        "Speed (Tune)\nThe vibe's rate as a multiple of the LFO\nSnapped steps: x1, x2, x4, x8, x16\n(Double-click to reset to x4)",
                        "Intensity (Mod)\n◄ Left: Gentle\nRight ►: Deep, swirling\n(Double-click to reset to 50%)",
                        "Chorus / Vibrato (Tone)\n◄ Left: Chorus (the throbbing notches)\nRight ►: Vibrato (pure pitch wobble)\n(Double-click to reset to 50%)" } },
    },
    { // family 4
        FxStyleInfo { "Classic", "opens on each hit, holds, then slams shut",
                      { "", "", "", "" },
                      { "",
                        "",
                        "",
                        "" } },
        FxStyleInfo { "Reverse", "swells up through the hold, then cuts",
                      { "Threshold", "Swell Time", "Release", "Key Filter" },
                      { "Threshold (Feedback)\nHow loud your dry signal must be to start a swell (-60 to 0 dB)\n◄ Left: Every note starts one\nRight ►: Only the loudest hits\n(Double-click to reset to 50%)",
                        "Swell Time (Tune)\nHow long the reverb swells up after each hit before it cuts\nWith BPM LFO ON (the default): a note value of your song, 1/64 to 1 Bar\nWith BPM LFO: PHI: 20 ms to 2 s\n(Double-click to reset to 1/8)",
                        "Release (Mod)\nHow fast it cuts at the end of the swell (5 ms to 1.2 s)\n◄ Left: A hard cut\nRight ►: Fades away\n(Double-click to reset to 50%)",
                        "Key Filter (Tone)\nWhich part of your dry signal starts a swell\n◄ Left: Only the lows (kick, bass)\nMiddle: everything\nRight ►: Only the highs (snare, hats)\n(Double-click to reset to Full Range)" } },
        FxStyleInfo { "Expander", "turns the gaps down smoothly instead of chopping",
                      { "Threshold", "Hold", "Release", "Key Filter" },
                      { "Threshold (Feedback)\nUnder this level of your dry signal the sound is turned down, 2.5 dB for every dB under it\n◄ Left: Only the quietest gaps\nRight ►: Everything but the peaks\n(Double-click to reset to 50%)",
                        "Hold (Tune)\nHow long it waits after your dry signal drops before it turns down\nWith BPM LFO ON (the default): a note value of your song, 1/64 to 1 Bar\nWith BPM LFO: PHI: 20 ms to 2 s\n(Double-click to reset to 1/8)",
                        "Release (Mod)\nHow slowly it turns down (5 ms to 1.2 s)\n◄ Left: Quick\nRight ►: Slow and smooth\n(Double-click to reset to 50%)",
                        "Key Filter (Tone)\nWhich part of your dry signal keeps it up\n◄ Left: Only the lows\nMiddle: everything\nRight ►: Only the highs\n(Double-click to reset to Full Range)" } },
        FxStyleInfo { "Tail Tightener", "listens to the sound itself and shortens its quiet end",
                      { "Threshold", "Hold", "Release", "Key Filter" },
                      { "Threshold (Feedback)\nUnder this level the sound it sits on (on the reverb: the reverb's own tail) dies 4 times faster\n◄ Left: Only the very end of the tail\nRight ►: Most of the tail\n(Double-click to reset to 50%)",
                        "Hold (Tune)\nHow long the tail stays untouched after it was loud\nWith BPM LFO ON (the default): a note value of your song, 1/64 to 1 Bar\nWith BPM LFO: PHI: 20 ms to 2 s\n(Double-click to reset to 1/8)",
                        "Release (Mod)\nHow fast it pulls the tail down (5 ms to 1.2 s)\n◄ Left: Tight\nRight ►: Smooth\n(Double-click to reset to 50%)",
                        "Key Filter (Tone)\nWhich part of the tail it listens to\n◄ Left: The low rumble\nMiddle: everything\nRight ►: The bright part\n(Double-click to reset to Full Range)" } },
    },
};
