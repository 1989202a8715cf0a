// FX presets: the factory FX preset bank, matching, display names, loading, copying and swapping slots, and the
// ".vfxpreset" files.
#include "presets/FxPresets.h"
#include "presets/PresetDna.h"
#include "presets/PresetLibrary.h"
#include "presets/FileWrites.h"
#include "presets/SaveFileNames.h"
#include "core/NumberText.h"
#include "core/UntrustedXml.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
 #include <sys/stat.h>
#endif

namespace
{
// Source form of one factory row. The slot switch and LFO sync have no column because both
// conversions of a row, factoryValueTable and makeFactorySlot, set them to true.
struct FxPresetRow
{
    const char* name;
    // `style` counts within the style family of `type`, so the same number means different things
    // for different types: 1 in a Chorus row and 1 in a Flanger row end up under different keys.
    int category, type, style, target, lfoDiv, lfoWave;
    float depth, feedback, tune, mod, tone;
    int ringPitch, ringKey, ringGlide, ringBloom;
    const char* description;
};

// A row's position is its preset index, and user presets are numbered after the last row, so
// inserting or reordering rows renumbers what follows. Order also decides ties, since
// findFxPresetMatch returns the first row that fits. To read a row, take "Ensemble": category 0,
// Chorus, style 1, target 2 (both), division 12, wave 17, then depth 42, feedback 100, tune 55,
// mod 18, tone 48, and the four ring choices 0, 9, 0, 0.
constexpr FxPresetRow kRows[kNumFactoryFxPresets] = {
{ "Ensemble", 0, Chorus, 1, 2, 12, 17, 42, 100, 55, 18, 48, 0, 9, 0, 0, "Eight Golden Section players before the reverb: one part becomes a section" },
{ "Dream Swirl", 0, Chorus, 1, 0, 12, 17, 50, 100, 60, 30, 55, 0, 9, 0, 0, "A wide section that breathes and never repeats, on the reverb only" },
{ "Vocal Doubler", 0, Chorus, 1, 1, 12, 17, 50, 33.3f, 25, 10, 55, 0, 9, 0, 0, "Four tight players double your dry sound; the reverb hears the clean voice" },
{ "EP Chorus", 0, Chorus, 0, 0, 12, 17, 35, 40, 50, 25, 50, 0, 9, 0, 0, "The classic 3-voice BBD chorus on the reverb, made for electric piano" },
{ "Analog Chorus", 0, Chorus, 0, 2, 11, 0, 45, 35, 45, 30, 45, 0, 9, 0, 0, "Lush BBD chorus as a pedal before the room, for guitars and synths" },
{ "Velora Chorus", 0, Chorus, 0, 0, 12, 17, 50, 45, 60, 30, 55, 0, 9, 0, 0, "The classic BBD chorus, deep and slow, swirling the reverb only" },
{ "80s Dimension", 0, Chorus, 2, 0, 12, 17, 50, 55, 66.7f, 20, 60, 0, 9, 0, 0, "Wide, still Dimension chorus straight from an 80s rack, safe in mono" },
{ "Wide Keys", 0, Chorus, 2, 1, 12, 17, 55, 75, 100, 25, 55, 0, 9, 0, 0, "Dimension Mode IV on the dry sound: wide and moving, folds to mono cleanly" },
{ "Endless Jet", 1, Flanger, 1, 0, 11, 0, 50, 60, 50, 50, 60, 0, 9, 0, 0, "A jet flanger on the reverb that climbs an octave every bar, forever" },
{ "Falling Jet", 1, Flanger, 2, 0, 13, 0, 50, 55, 50, 50, 55, 0, 9, 0, 0, "A jet that falls an octave every two bars and never lands" },
{ "Classic Flanger", 1, Flanger, 0, 2, 11, 1, 50, 60, 50, 60, 55, 0, 9, 0, 0, "Through-zero jet sweep before the reverb, for guitars, drums and synths" },
{ "Endless Phaser", 1, Phaser, 1, 0, 13, 0, 60, 55, 55, 50, 50, 0, 9, 0, 0, "A barber-pole phaser on the reverb that climbs an octave every two bars" },
{ "Falling Phaser", 1, Phaser, 2, 1, 13, 0, 55, 60, 50, 50, 60, 0, 9, 0, 0, "Endless falling notches on the dry sound, for leads and pads" },
{ "Vibe Throb", 1, Phaser, 3, 0, 13, 0, 55, 60, 50, 55, 8, 0, 9, 0, 0, "The 60s lamp-and-photocell vibe on the reverb, one slow throb at a time" },
{ "Vibe Pedal", 1, Phaser, 3, 2, 11, 0, 65, 55, 50, 60, 0, 0, 9, 0, 0, "A vibe pedal before the room, throbbing on every beat" },
{ "Dawn Swell", 2, SweepingFilter, 2, 0, 12, 17, 75, 30, 30, 75, 50, 0, 9, 0, 0, "Every chord's reverb opens from dark to bright in a half note" },
{ "Sunrise", 2, SweepingFilter, 2, 0, 12, 17, 80, 25, 20, 85, 87.5f, 0, 9, 0, 0, "A slow sunrise: each new chord's tail opens over two bars" },
{ "Auto Wah", 2, SweepingFilter, 2, 1, 12, 17, 70, 70, 35, 55, 12.5f, 0, 9, 0, 0, "Envelope wah on the dry sound: every note opens with a quick, vocal quack" },
{ "Slow Sweep", 2, SweepingFilter, 0, 0, 13, 1, 70, 55, 50, 60, 50, 0, 9, 0, 0, "A resonant filter sweeps the reverb up and down every two bars" },
{ "Tempo Wah", 2, SweepingFilter, 0, 2, 6, 0, 70, 70, 55, 70, 65, 0, 9, 0, 0, "A resonant wah sweep in quarter notes, before the reverb" },
{ "Talking Filter", 2, SweepingFilter, 0, 2, 9, 12, 65, 65, 50, 65, 85, 0, 9, 0, 0, "Vowel-like formant sweeps that talk in time, before the reverb" },
{ "Octave Bell", 3, RingMod, 0, 0, 12, 17, 45, 40, 62.5f, 30, 60, 0, 9, 0, 2, "The tail rings like a bell an octave above each note you play" },
{ "Sub Octave", 3, RingMod, 0, 0, 11, 0, 50, 45, 25, 0, 45, 0, 9, 1, 0, "An octave-down shadow that follows a mono lead or vocal line" },
{ "Metal Bloom", 3, RingMod, 0, 0, 12, 17, 65, 60, 50, 55, 55, 0, 9, 0, 4, "Clean while you play, then the tail turns to ringing metal in the gaps" },
{ "Velora Bell", 3, RingMod, 0, 0, 12, 17, 40, 35, 100, 20, 70, 0, 9, 0, 3, "An inharmonic golden-ratio bell that blooms in the tail" },
{ "Overtone Singer", 3, SweepingFilter, 1, 0, 11, 0, 45, 65, 55, 60, 75, 0, 9, 1, 2, "The tail sings the overtones of each note, like a throat singer" },
{ "Overtone Arp", 3, SweepingFilter, 1, 0, 11, 10, 50, 70, 50, 80, 85, 0, 9, 0, 1, "The tail plays your note's harmonics as an arpeggio, eight steps a bar" },
{ "3D Orbit", 4, PannerOrbit, 0, 0, 13, 19, 70, 50, 40, 60, 55, 0, 9, 0, 0, "The reverb circles around your head (best on headphones)" },
{ "Circling Source", 4, PannerOrbit, 0, 1, 13, 19, 60, 50, 40, 50, 55, 0, 9, 0, 0, "Your dry sound circles your head while the reverb stays in place" },
{ "Binaural Orbit", 4, BinauralOrbit, 0, 0, 13, 0, 55, 50, 50, 60, 55, 0, 9, 0, 0, "The reverb tail turns a full circle around your head (headphones)" },
{ "Overhead Halo", 4, ElevationHalo, 0, 0, 12, 17, 55, 55, 65, 40, 60, 0, 9, 0, 0, "Lifts the reverb above your head and sways it gently" },
{ "Vortex Echoes", 4, VortexPingPong, 0, 0, 4, 16, 55, 45, 50, 60, 45, 0, 9, 0, 0, "Orbiting echo taps swirl inside the reverb" },
{ "Vortex Into Hall", 4, VortexPingPong, 0, 2, 4, 16, 50, 55, 70, 50, 40, 0, 9, 0, 0, "Orbiting echoes before the reverb, so the hall fills with them" },
{ "Ghost Choir", 4, InhaleChoir, 0, 0, 12, 17, 60, 55, 55, 60, 50, 0, 9, 0, 0, "A ghostly inhaling choir rises from the tail" },
{ "Quarter Pump", 5, SidechainPump, 0, 0, 6, 7, 80, 70, 40, 40, 50, 0, 9, 0, 0, "The reverb pumps on every quarter note, like a sidechain" },
{ "Dry Pump", 5, SidechainPump, 0, 1, 6, 7, 70, 60, 30, 20, 50, 0, 9, 0, 0, "Your dry sound pumps on the beat while the reverb flows freely" },
{ "Eighth Gate", 5, SidechainPump, 0, 2, 3, 4, 80, 80, 50, 20, 50, 0, 9, 0, 0, "A choppy square gate in eighth notes, before the reverb" },
{ "Stepped Filter", 5, SweepingFilter, 0, 2, 1, 14, 65, 60, 55, 70, 50, 0, 9, 0, 0, "Random filter steps in sixteenth notes, before the reverb" },
{ "Tape Wobble", 5, Chorus, 3, 0, 12, 15, 45, 35, 50, 30, 25, 0, 9, 0, 0, "A worn tape with wow and flutter on the reverb" },
{ "Warm Tape", 5, Chorus, 3, 2, 12, 15, 60, 25, 65, 14, 45, 0, 9, 0, 0, "Gentle tape warmth and drift before the reverb, for keys and guitars" },
{ "Worn Cassette", 5, Chorus, 3, 2, 12, 15, 70, 70, 80, 45, 10, 0, 9, 0, 0, "An old cassette before the room: dull, saturated and seasick" },
{ "80s Gated Snare", 6, GateExpander, 0, 0, 12, 17, 100, 45, 50, 22, 75, 0, 9, 0, 0, "The famous gated drum reverb: a big room that stops dead an eighth note after each hit" },
{ "Reverse Gate", 6, GateExpander, 1, 0, 12, 17, 100, 45, 75, 18, 70, 0, 9, 0, 0, "The reverb swells up backwards for a quarter note after each hit, then cuts" },
{ "Tight Drum Room", 6, GateExpander, 0, 0, 12, 17, 85, 50, 25, 35, 60, 0, 9, 0, 0, "A short, punchy room: each hit gets a sixteenth note of reverb" },
{ "Clean Gaps", 6, GateExpander, 2, 0, 12, 17, 60, 30, 50, 60, 50, 0, 9, 0, 0, "The reverb lives under your phrases and steps aside in the gaps, smoothly" },
{ "Tail Tightener", 6, GateExpander, 3, 0, 12, 17, 75, 35, 50, 45, 50, 0, 9, 0, 0, "A big bloom that clears out fast: the quiet end of the reverb's tail is pulled down" },
{ "Staccato Dry", 6, GateExpander, 0, 1, 12, 17, 100, 50, 25, 30, 50, 0, 9, 0, 0, "Your dry hits are cut short while the reverb blooms behind them" },
};

// The fallback fxSlotValuesNow passes when it reads a parameter. Zero could not serve here,
// because it is a real value for switches, choices and knobs.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The FxSlotValues key of a style family's value.
constexpr int kStyleKeyOfFamily[kNumFxStyleFamilies] = {
    FxSlotValues::FilterStyle, FxSlotValues::FlangerStyle, FxSlotValues::ChorusStyle,
    FxSlotValues::PhaserStyle, FxSlotValues::GateStyle,
};

// The single conversion from plain fields to keyed values, used for the FX bank and for the slots
// inside whole-sound presets. Choices and switches become floats like the knobs. Only style and
// target are limited here; type, LFO choices, knobs and ring choices pass through as given.
FxSlotValues valuesFromFields (bool enabled, int type, bool lfoSync, int lfoDiv, int lfoWave, float depth,
                               float feedback, float tune, float mod, float tone, int ringPitch, int ringKey,
                               int ringGlide, int ringBloom, int style, int target)
{
    FxSlotValues v;
    v[FxSlotValues::Enabled] = enabled ? 1.0f : 0.0f;
    v[FxSlotValues::Type] = (float) type;
    v[FxSlotValues::LfoSync] = lfoSync ? 1.0f : 0.0f;
    v[FxSlotValues::LfoDiv] = (float) lfoDiv;
    v[FxSlotValues::LfoWave] = (float) lfoWave;
    v[FxSlotValues::Depth] = depth;
    v[FxSlotValues::Feedback] = feedback;
    v[FxSlotValues::Tune] = tune;
    v[FxSlotValues::Mod] = mod;
    v[FxSlotValues::Tone] = tone;
    v[FxSlotValues::RingPitch] = (float) ringPitch;
    v[FxSlotValues::RingKey] = (float) ringKey;
    v[FxSlotValues::RingGlide] = (float) ringGlide;
    v[FxSlotValues::RingBloom] = (float) ringBloom;

    // Only the style of the type's own family is part of the preset; the other four stay unset.
    const int family = fxStyleFamilyOf (type);
    // A negative family means the type has no styles, and its style field is dropped. Otherwise
    // the style is held within the family's count: with four styles, 7 becomes 3 and -2 becomes 0.
    if (family >= 0)
        v[kStyleKeyOfFamily[family]] = (float) juce::jlimit (0, kFxStyleCount[family] - 1, style);

    // An out-of-range place is pulled to the nearest valid one, so a negative target becomes 0,
    // the reverb.
    v[FxSlotValues::Target] = (float) juce::jlimit (0, kNumFxPlaces - 1, target);
    return v;
}

// Built on the first call and kept for the life of the program. findFxPresetMatch may walk the
// whole table each time a display name is asked for, so the rows are not converted again for every
// lookup.
const std::array<FxSlotValues, kNumFactoryFxPresets>& factoryValueTable()
{
    static const auto table = [] {
        std::array<FxSlotValues, kNumFactoryFxPresets> t;
        for (int i = 0; i < kNumFactoryFxPresets; ++i)
        {
            const auto& r = kRows[i];
            // The two `true` arguments are Enabled and LfoSync. Since fxSlotValuesMatch compares
            // LfoSync, a slot with sync switched off matches no factory row, even when all its
            // knobs agree.
            t[(size_t) i] = valuesFromFields (true, r.type, true, r.lfoDiv, r.lfoWave, r.depth, r.feedback, r.tune,
                                              r.mod, r.tone, r.ringPitch, r.ringKey, r.ringGlide, r.ringBloom,
                                              r.style, r.target);
        }
        return t;
    }();
    return table;
}

// Folds any integer to a valid slot: -1 and 0 give 0, while 1 and 5 give 1. The two-element arrays
// indexed with the result therefore cannot be overrun by an odd slot number.
int slotIndex (int slot) noexcept { return slot > 0 ? 1 : 0; }

// Order in which a slot's values are written: the type and styles first so the engine's crossfade starts from the
// new type, the switch last so a slot that comes on starts with all its values in place.
constexpr int kApplyOrder[kNumFxSlotKeys] = {
    FxSlotValues::Type, FxSlotValues::FilterStyle, FxSlotValues::FlangerStyle, FxSlotValues::ChorusStyle,
    FxSlotValues::PhaserStyle, FxSlotValues::GateStyle, FxSlotValues::LfoSync, FxSlotValues::LfoDiv,
    FxSlotValues::LfoWave, FxSlotValues::Depth, FxSlotValues::Feedback, FxSlotValues::Tune, FxSlotValues::Mod,
    FxSlotValues::Tone, FxSlotValues::RingPitch, FxSlotValues::RingKey, FxSlotValues::RingGlide,
    FxSlotValues::RingBloom, FxSlotValues::Target, FxSlotValues::Enabled,
};

bool isRegularFile (const juce::File& file)
{
#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
    // A FIFO or device named like a preset would block or never end; only plain files are read.
    struct stat info;
    // stat follows symbolic links, so a link to a plain file counts as one. A path that does not
    // exist fails the call and gives false.
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
#else
    return file.existsAsFile();
#endif
}

// Reads at most maxBytes + 1 bytes, so an oversized file is noticed without reading it whole.
bool readBounded (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& out)
{
    // Emptied before anything can fail, so bytes from an earlier read never mix with this one.
    // After a false return the block may still hold part of an oversized file, so callers use it
    // only on true.
    out.reset();
    if (! isRegularFile (file))
        return false;

    juce::FileInputStream in (file);
    if (! in.openedOk())
        return false;

    char chunk[4096];
    for (;;)
    {
        // The limit is tested after each chunk, so the block can pass it by up to one chunk before
        // the read stops. With a limit of 10000, the total of 8192 goes on and 12288 is refused. A
        // file of exactly the limit is accepted.
        const int got = in.read (chunk, (int) sizeof (chunk));
        // The end of the file leaves the loop here. An empty file thus returns true with an empty
        // block, and it is left to the text and XML steps in readFile to judge it.
        if (got <= 0)
            break;
        out.append (chunk, (size_t) got);
        if ((juce::int64) out.getSize() > maxBytes)
            return false;
    }
    return true;
}
} // namespace

namespace
{
// Copies a row into the slot record that whole-sound presets also use. Style and target are taken
// over unchanged; they are limited only when a slot record goes through fxSlotValuesFromFactory.
constexpr FactoryFxSlot makeFactorySlot (const FxPresetRow& r)
{
    FactoryFxSlot s {};
    s.enabled = true;
    s.type = r.type;
    s.lfoSync = true;
    s.lfoDiv = r.lfoDiv;
    s.lfoWave = r.lfoWave;
    s.depth = r.depth;
    s.feedback = r.feedback;
    s.tune = r.tune;
    s.mod = r.mod;
    s.tone = r.tone;
    s.ringPitch = r.ringPitch;
    s.ringKey = r.ringKey;
    s.ringGlide = r.ringGlide;
    s.ringBloom = r.ringBloom;
    s.style = r.style;
    s.target = r.target;
    return s;
}

// The braces fill the result by position, so this order must follow the member order of
// FactoryFxPreset. The name and description are pointers to string literals, which live as long as
// the program.
constexpr FactoryFxPreset makeFactoryPreset (const FxPresetRow& r)
{
    return { r.name, r.category, makeFactorySlot (r), r.description };
}

// The index pack expands to kRows[0], kRows[1] and so on, one element per row in the same order. A
// new row needs no change here, only in kRows and the count. The outer braces belong to std::array
// and the inner ones to the array it wraps.
template <size_t... I>
constexpr std::array<FactoryFxPreset, sizeof...(I)> makeFactoryTable (std::index_sequence<I...>)
{
    return { { makeFactoryPreset (kRows[I])... } };
}

} // namespace

// Made from the same rows in the same order as factoryValueTable, so an index means the same
// preset in both. The whole initialiser is a constant expression, so the table is ready before any
// dynamic initialiser runs.
const std::array<FactoryFxPreset, kNumFactoryFxPresets> kFactoryFxPresets =
    makeFactoryTable (std::make_index_sequence<kNumFactoryFxPresets>());

// Here the switch and LFO sync come from the record, because a slot inside a whole-sound preset
// may be off or unsynced, unlike a row of the FX bank.
FxSlotValues VeloraReverbAudioProcessor::fxSlotValuesFromFactory (const FactoryFxSlot& s)
{
    return valuesFromFields (s.enabled, s.type, s.lfoSync, s.lfoDiv, s.lfoWave, s.depth, s.feedback, s.tune, s.mod,
                             s.tone, s.ringPitch, s.ringKey, s.ringGlide, s.ringBloom, s.style, s.target);
}

//======================================================================================================================
namespace
{
// The parameter behind each key of a slot's values.
constexpr const char* parameterOfKey (const ParamId::FxSlotIds& id, int key)
{
    // A key added without a case falls to the empty string, which cannot begin with "fx".
    // keysNameTheirParameters then returns false and the build stops at the static_assert.
    switch (key)
    {
        case FxSlotValues::Enabled:      return id.enabled;
        case FxSlotValues::Type:         return id.type;
        case FxSlotValues::LfoSync:      return id.lfoSync;
        case FxSlotValues::LfoDiv:       return id.lfoDiv;
        case FxSlotValues::LfoWave:      return id.lfoWave;
        case FxSlotValues::Depth:        return id.depth;
        case FxSlotValues::Feedback:     return id.feedback;
        case FxSlotValues::Tune:         return id.tune;
        case FxSlotValues::Mod:          return id.mod;
        case FxSlotValues::Tone:         return id.tone;
        case FxSlotValues::RingPitch:    return id.ringPitch;
        case FxSlotValues::RingKey:      return id.ringKey;
        case FxSlotValues::RingGlide:    return id.ringGlide;
        case FxSlotValues::RingBloom:    return id.ringBloom;
        // The style IDs are stored by family, so each case must pair a key with the same family as
        // kStyleKeyOfFamily does. Crossing two of them would write a style into another family's
        // parameter.
        case FxSlotValues::FilterStyle:  return id.style[FxFamilyFilter];
        case FxSlotValues::FlangerStyle: return id.style[FxFamilyFlanger];
        case FxSlotValues::ChorusStyle:  return id.style[FxFamilyChorus];
        case FxSlotValues::PhaserStyle:  return id.style[FxFamilyPhaser];
        case FxSlotValues::GateStyle:    return id.style[FxFamilyGate];
        case FxSlotValues::Target:       return id.target;
        default:                         return "";
    }
}

// FX preset files name each value by its key: the key's parameter must be "fx" + key for FX 1 and "fx2" + key for
// FX 2, or a file saved from one slot would load into other parameters.
constexpr bool isPrefixThen (const char* text, const char* prefix, const char* rest)
{
    // Neither loop can run past the end of `text`: its terminating zero differs from the non-zero
    // character it is compared with, so a text that is too short returns false at that point.
    while (*prefix != 0)
        if (*text++ != *prefix++)
            return false;
    while (*rest != 0)
        if (*text++ != *rest++)
            return false;
    // The text must end exactly here. "fx2Type" with the prefix "fx2" and the rest "Type" passes,
    // while the same text with one more character fails.
    return *text == 0;
}

// Runs in the compiler over every key of both slots, so a renamed parameter or key shows up as a
// build error and not as preset files that load wrongly.
constexpr bool keysNameTheirParameters()
{
    for (int k = 0; k < kNumFxSlotKeys; ++k)
        if (! isPrefixThen (parameterOfKey (ParamId::fx[0], k), "fx", kFxSlotKeyNames[k])
            || ! isPrefixThen (parameterOfKey (ParamId::fx[1], k), "fx2", kFxSlotKeyNames[k]))
            return false;
    return true;
}
static_assert (keysNameTheirParameters(), "each key of a slot's values names its parameter");

// The 40 slot parameter IDs as strings, built once: the editor's timer reads a slot's values several times per tick.
const juce::String& slotParameterId (int slot, int keyIndex)
{
    // A function-local static is initialised once, even if two threads make the first call
    // together. Later calls only index into it and build no strings.
    static const auto ids = [] {
        std::array<std::array<juce::String, kNumFxSlotKeys>, 2> t;
        for (int s = 0; s < 2; ++s)
            for (int k = 0; k < kNumFxSlotKeys; ++k)
                t[(size_t) s][(size_t) k] = parameterOfKey (ParamId::fx[s], k);
        return t;
    }();
    // The slot is folded to 0 or 1, but the key index is used as it comes. Callers must keep it
    // within 0..kNumFxSlotKeys - 1; fxSlotKey checks this before it calls.
    return ids[(size_t) slotIndex (slot)][(size_t) keyIndex];
}
} // namespace

// The checked way in from outside: an unknown key gives an empty string, while an unknown slot
// number still lands on one of the two slots.
juce::String VeloraReverbAudioProcessor::fxSlotKey (int slot, int keyIndex)
{
    if (keyIndex < 0 || keyIndex >= kNumFxSlotKeys)
        return {};
    return slotParameterId (slot, keyIndex);
}

// Takes a snapshot of every key, in the same units as the preset tables. It holds the styles of
// all five families, not only the active one, so copies, swaps and saved files carry the inactive
// styles along too.
FxSlotValues VeloraReverbAudioProcessor::fxSlotValuesNow (int slot) const
{
    FxSlotValues v;
    for (int k = 0; k < kNumFxSlotKeys; ++k)
        v[k] = getParameterValue (slotParameterId (slot, k), kNaN);
    return v;
}

// Asks whether `current` would sound like `reference`, so settings that have no effect in the
// current mode are ignored. The two arguments are not interchangeable: values unset in the
// reference are skipped, but those unset in the current slot fail. Enabled is not compared at all,
// so a slot that is switched off still shows its preset's name.
bool VeloraReverbAudioProcessor::fxSlotValuesMatch (const FxSlotValues& reference, const FxSlotValues& current)
{
    // Skipped when the reference leaves the value unset; fails when the slot has no such value.
    auto near = [&] (int key, float tolerance) {
        if (! reference.isSet (key))
            return true;
        if (! current.isSet (key))
            return false;
        return std::abs (reference[key] - current[key]) <= tolerance;
    };

    // Choices are whole numbers, so half a step absorbs rounding and still separates neighbours:
    // 12 against 13 differs by 1 and fails.
    constexpr float choiceTolerance = 0.5f;
    // The knobs are in percent with a 0.1 step, so this is an exact match up to float rounding.
    constexpr float knobTolerance = 0.06f;

    if (! near (FxSlotValues::Type, choiceTolerance) || ! near (FxSlotValues::LfoSync, choiceTolerance)
        || ! near (FxSlotValues::Target, choiceTolerance))
        return false;

    // Division and wave count only while the slot runs in sync. With sync off on both sides, two
    // slots that differ only in these still match.
    if (current.isSet (FxSlotValues::LfoSync) && current[FxSlotValues::LfoSync] > 0.5f)
        if (! near (FxSlotValues::LfoDiv, choiceTolerance) || ! near (FxSlotValues::LfoWave, choiceTolerance))
            return false;

    // Relies on Depth, Feedback, Tune, Mod and Tone being consecutive keys. One knob step away is
    // already an edit: 42.1 against 42 differs by 0.1, which is over the tolerance.
    for (int key = FxSlotValues::Depth; key <= FxSlotValues::Tone; ++key)
        if (! near (key, knobTolerance))
            return false;

    // Type has passed the comparison above, so wherever the reference sets one, the current type
    // stands for both sides in the tests that follow.
    const long type = current.isSet (FxSlotValues::Type) ? std::lround (current[FxSlotValues::Type]) : -1;
    long style = -1;
    const int family = fxStyleFamilyOf ((int) type);

    // Only the style of the active family is compared. A Chorus slot with style 1 can match
    // "Ensemble" whatever its flanger, phaser, filter or gate style was left at. For a type
    // without a family, `style` stays -1.
    if (family >= 0)
    {
        const int styleKey = kStyleKeyOfFamily[family];
        if (! near (styleKey, choiceTolerance))
            return false;
        if (current.isSet (styleKey))
            style = std::lround (current[styleKey]);
    }

    // Whether the pitch settings count can depend on the style as well as the type, which is why
    // the style is worked out first. If they are not in use, leftover values do not prevent a
    // match.
    if (fxUsesPitchSettings (type, style))
        for (int key : { (int) FxSlotValues::RingPitch, (int) FxSlotValues::RingKey, (int) FxSlotValues::RingGlide })
            if (! near (key, choiceTolerance))
                return false;

    if (fxUsesBloom (type))
        if (! near (FxSlotValues::RingBloom, choiceTolerance))
            return false;

    return true;
}

// Returns one number over both lists: factory rows first, then kNumFactoryFxPresets + j for user
// preset j, and -1 when nothing fits. A user preset with the same values as a factory row is
// therefore reported as the factory row.
int VeloraReverbAudioProcessor::findFxPresetMatch (int slot) const
{
    const auto current = fxSlotValuesNow (slot);
    const auto& factory = factoryValueTable();

    for (int i = 0; i < kNumFactoryFxPresets; ++i)
        if (fxSlotValuesMatch (factory[(size_t) i], current))
            return i;

    for (size_t j = 0; j < userFxPresets.size(); ++j)
        if (fxSlotValuesMatch (userFxPresets[j].values, current))
            return kNumFactoryFxPresets + (int) j;

    return -1;
}

// The name follows the values, not the loading history: settings dialled in by hand get a preset's
// name as soon as they match one. Only without a match does the last loaded preset matter. For
// example, "Ensemble" loaded at generation 7 and then edited reads "Ensemble *"; once a new sound
// makes the generation 8, the same values read "Custom".
juce::String VeloraReverbAudioProcessor::getFxPresetDisplayName (int slot, int* index) const
{
    const int s = slotIndex (slot);
    const int match = findFxPresetMatch (s);

    if (match >= 0)
    {
        if (index != nullptr)
            *index = match;
        return FxPresets::presetName (*this, match);
    }

    // The last index is handed out even when the name turns out to be "Custom", so a caller cannot
    // take a non-negative index as proof of a match.
    const int last = lastFxPresetIndex[s];
    if (index != nullptr)
        *index = last;

    // An edited preset keeps its name with " *" until the next whole-sound change moves the generation on.
    if (last >= 0 && last < kNumFactoryFxPresets + (int) userFxPresets.size()
        && fxPresetStamp[s] == presetGeneration.load())
        return FxPresets::presetName (*this, last) + " *";

    return "Custom";
}

// Unset values leave their parameters alone. Loading a chorus preset from the bank therefore keeps
// the slot's flanger, phaser, filter and gate styles as they were.
void VeloraReverbAudioProcessor::applyFxSlotValues (int slot, const FxSlotValues& values)
{
    for (int key : kApplyOrder)
        if (values.isSet (key))
            setParameterValue (slotParameterId (slot, key), values[key], true);
}

juce::File VeloraReverbAudioProcessor::getFxPresetsFolder()
{
    const auto root = VeloraConstants::getRootPresetsFolder();
    if (root.getFullPathName().isEmpty())
        return {};   // no library without a real home folder

    auto folder = root.getChildFile (PresetLibrary::kFxFolderName);
    // The folder is made on first use. The path is returned even if creating it failed, so a
    // caller has to test for the directory itself, as refreshUserFxPresetsFromDisk does.
    if (! folder.isDirectory())
        folder.createDirectory();
    return folder;
}

// Rebuilds the list from scratch. A user preset's index is its place in this sorted list, so a new
// or removed file can shift the indices of those behind it. Without a folder the list becomes
// empty.
void VeloraReverbAudioProcessor::refreshUserFxPresetsFromDisk()
{
    std::vector<UserFxPreset> list;
    const auto folder = getFxPresetsFolder();

    if (folder.isDirectory())
    {
        auto files = folder.findChildFiles (juce::File::findFiles, false, kFxPresetFilePattern);
        // findChildFiles promises no order, so sorting by path without regard to case keeps the
        // numbering the same from one scan to the next when the files are unchanged.
        std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b) {
            return a.getFullPathName().compareIgnoreCase (b.getFullPathName()) < 0;
        });

        for (const auto& file : files)
        {
            UserFxPreset preset;
            // A file that cannot be read or parsed is left out and the scan goes on, so one
            // damaged preset does not hide the others.
            if (FxPresets::readFile (file, preset.values))
            {
                preset.name = file.getFileNameWithoutExtension();
                preset.file = file.getFullPathName();
                list.push_back (std::move (preset));
            }
        }
    }

    userFxPresets = std::move (list);
}

//======================================================================================================================
namespace FxPresets
{
juce::String factoryName (int row)
{
    return row >= 0 && row < kNumFactoryFxPresets ? juce::String::fromUTF8 (kRows[row].name) : juce::String();
}

juce::String factoryDescription (int row)
{
    return row >= 0 && row < kNumFactoryFxPresets ? juce::String::fromUTF8 (kRows[row].description)
                                                  : juce::String();
}

// A row outside the bank gives 0, which is also a real category, so the result cannot be used to
// test whether a row exists.
int factoryCategory (int row)
{
    return row >= 0 && row < kNumFactoryFxPresets ? juce::jlimit (0, kNumFxPresetCategories - 1, kRows[row].category)
                                                  : 0;
}

// A row outside the bank gives values with nothing set, and passing those to applyFxSlotValues
// changes no parameter.
FxSlotValues factoryValues (int row)
{
    return row >= 0 && row < kNumFactoryFxPresets ? factoryValueTable()[(size_t) row] : FxSlotValues();
}

// Negative indices take the factory branch, where factoryName turns them into an empty string. The
// conversion to size_t below therefore only sees zero or more.
juce::String presetName (const VeloraReverbAudioProcessor& processor, int presetIndex)
{
    if (presetIndex < kNumFactoryFxPresets)
        return factoryName (presetIndex);

    const auto j = (size_t) (presetIndex - kNumFactoryFxPresets);
    return j < processor.userFxPresets.size() ? processor.userFxPresets[j].name : juce::String();
}

FxSlotValues presetValues (const VeloraReverbAudioProcessor& processor, int presetIndex)
{
    if (presetIndex < kNumFactoryFxPresets)
        return factoryValues (presetIndex);

    const auto j = (size_t) (presetIndex - kNumFactoryFxPresets);
    return j < processor.userFxPresets.size() ? processor.userFxPresets[j].values : FxSlotValues();
}

// Values go in first, then the index and the current generation are noted. Those two let
// getFxPresetDisplayName keep the name with " *" after an edit. An index outside both lists
// changes nothing.
bool loadIntoSlot (VeloraReverbAudioProcessor& processor, int slot, int presetIndex)
{
    const int userCount = (int) processor.userFxPresets.size();
    if (presetIndex < 0 || presetIndex >= kNumFactoryFxPresets + userCount)
        return false;

    const int s = slotIndex (slot);
    auto values = presetValues (processor, presetIndex);
    // A saved file also stores whether the slot was on. Without this line, a user preset saved
    // from a switched-off slot would load silently switched off. `values` is a copy, so the preset
    // itself is not altered.
    values[FxSlotValues::Enabled] = 1.0f;   // loading a preset always switches the slot on
    processor.applyFxSlotValues (s, values);
    processor.lastFxPresetIndex[s] = presetIndex;
    processor.fxPresetStamp[s] = processor.presetGeneration.load();
    return true;
}

// Copies everything including the on/off switch, and also the remembered preset and its stamp. The
// target then shows the same name as the source, with " *" if the source was edited.
void copySlot (VeloraReverbAudioProcessor& processor, int fromSlot)
{
    const int from = slotIndex (fromSlot);
    const int to = 1 - from;
    processor.applyFxSlotValues (to, processor.fxSlotValuesNow (from));
    processor.lastFxPresetIndex[to] = processor.lastFxPresetIndex[from];
    processor.fxPresetStamp[to] = processor.fxPresetStamp[from];
}

void swapSlots (VeloraReverbAudioProcessor& processor)
{
    // Both slots are read before either is written. Reading the second one after the first write
    // would be too late for the values of slot 0, which would be lost.
    const auto first = processor.fxSlotValuesNow (0);
    const auto second = processor.fxSlotValuesNow (1);
    processor.applyFxSlotValues (0, second);
    processor.applyFxSlotValues (1, first);
    std::swap (processor.lastFxPresetIndex[0], processor.lastFxPresetIndex[1]);
    std::swap (processor.fxPresetStamp[0], processor.fxPresetStamp[1]);
}

std::unique_ptr<juce::XmlElement> toXml (const FxSlotValues& values)
{
    auto xml = std::make_unique<juce::XmlElement> (kFxPresetRootTag);
    xml->setAttribute ("version", "1");
    // Unset values get no attribute, so parseText leaves them unset again and a round trip does
    // not turn them into zeros.
    for (int k = 0; k < kNumFxSlotKeys; ++k)
        if (values.isSet (k))
            xml->setAttribute (kFxSlotKeyNames[k], (double) values[k]);
    return xml;
}

// `values` is replaced only on success, so a caller keeps what it had when the text is rejected.
// The root tag may differ in case, but a Type attribute is required.
bool parseText (const juce::String& xmlText, FxSlotValues& values)
{
    auto xml = UntrustedXml::parse (xmlText);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (kFxPresetRootTag) || ! xml->hasAttribute ("Type"))
        return false;

    // Starts with nothing set. Keys missing from the file stay that way, so loading the preset
    // leaves those parameters alone and fxSlotValuesMatch skips them.
    FxSlotValues read;
    for (int k = 0; k < kNumFxSlotKeys; ++k)
    {
        if (! xml->hasAttribute (kFxSlotKeyNames[k]))
            continue;

        // Text that is not a number reads as 0; so does "nan", "inf" or a number too large for a float, which
        // would otherwise reach a parameter as NaN or infinity.
        const auto v = (float) NumberText::parse (xml->getStringAttribute (kFxSlotKeyNames[k])).value_or (0.0);
        read[k] = std::isfinite (v) ? v : 0.0f;
    }

    values = read;
    return true;
}

// The path from disk to values: bounded read, byte-order mark, decoding, then parseText. Any step
// that fails returns false and leaves `values` as it was.
bool readFile (const juce::File& file, FxSlotValues& values)
{
    juce::MemoryBlock bytes;
    if (! readBounded (file, kMaxFxPresetFileBytes, bytes))
        return false;

    // A file saved as UTF-16 is read like a preset file in UTF-16; anything else must be clean UTF-8, after the
    // byte-order mark some text editors put in front of it (read like a preset file that has one).
    const auto* head = static_cast<const unsigned char*> (bytes.getData());
    // The size test comes first, so the head bytes are not touched when the file has fewer than
    // three.
    if (bytes.getSize() >= 3 && head[0] == 0xef && head[1] == 0xbb && head[2] == 0xbf)
        bytes.removeSection (0, 3);

    juce::String text;
    if (UntrustedXml::startsWithUtf16ByteOrderMark (bytes.getData(), bytes.getSize()))
        text = juce::String::createStringFromData (bytes.getData(), (int) bytes.getSize());
    else if (! PresetDna::utf8TextUpToZero (bytes, text))
        return false;

    return parseText (text, values);
}

juce::String suggestedSaveName (const VeloraReverbAudioProcessor& processor, int slot)
{
    // Removes the edit mark, so "Ensemble *" suggests "Ensemble". A name without the mark comes
    // back whole.
    const auto name = processor.getFxPresetDisplayName (slotIndex (slot)).upToLastOccurrenceOf (" *", false, false);
    return name.isEmpty() || name == "Custom" ? juce::String ("My FX") : name;
}

juce::File suggestedSaveFile (const VeloraReverbAudioProcessor& processor, int slot)
{
    const auto folder = VeloraReverbAudioProcessor::getFxPresetsFolder();
    if (folder.getFullPathName().isEmpty())
        return {};   // no library: the chooser starts where the desktop puts it
    // A preset name may hold characters that a file name cannot, so it is cleaned before the
    // extension is added.
    return folder.getChildFile (juce::File::createLegalFileName (suggestedSaveName (processor, slot))
                                + kFxPresetFileExtension);
}

juce::String saveDialogTitle (int slot)
{
    // Slots count from 0 in the code and from 1 on screen: slot 0 gives "Save FX 1 as an FX
    // preset".
    return "Save FX " + juce::String (slotIndex (slot) + 1) + " as an FX preset";
}

juce::File finalSaveFile (const juce::File& chosen)
{
    return SaveFileNames::withExtension (chosen, kFxPresetFileExtension, kFxPresetFileExtension);
}

// Checks the path, asks about replacing if needed, writes, then rescans and ties the slot to the
// new preset. Early returns leave the outcome SaveResult starts with. On needsReplaceConfirmation
// nothing has been written, and the caller repeats the call with replaceExisting set once the user
// agrees.
SaveResult saveSlotAs (VeloraReverbAudioProcessor& processor, int slot, const juce::File& chosen, bool replaceExisting)
{
    SaveResult result;
    if (chosen == juce::File())
        return result;

    const int s = slotIndex (slot);
    result.file = finalSaveFile (chosen);

    if (result.file.isDirectory() || SaveFileNames::whyNotSavable (result.file).isNotEmpty())
        return result;

    // The chooser's overwrite warning was about the path the user chose; a different final path that already
    // exists has not been confirmed.
    if (result.file != chosen && result.file.exists() && ! replaceExisting)
    {
        result.outcome = SaveOutcome::needsReplaceConfirmation;
        return result;
    }

    if (! result.file.getParentDirectory().createDirectory())
        return result;

    // The XML is built fully in memory, so writeWholeFile gets the final byte count to check
    // against the size on disk. If the write fails, an existing preset stays as it was and the
    // list is not rescanned.
    juce::MemoryOutputStream bytes;
    toXml (processor.fxSlotValuesNow (s))->writeTo (bytes);
    if (! FileWrites::writeWholeFile (result.file, bytes.getMemoryBlock()))
        return result;

    // This has to come before the search below, because the saved file gets its index only from
    // its place in the newly sorted list.
    processor.refreshUserFxPresetsFromDisk();

    for (size_t j = 0; j < processor.userFxPresets.size(); ++j)
    {
        // Once linked, a later edit of the slot shows the saved name with " *". If no entry has
        // this path, the slot keeps its earlier link and the save still counts as done.
        if (processor.userFxPresets[j].file.equalsIgnoreCase (result.file.getFullPathName()))
        {
            processor.lastFxPresetIndex[s] = kNumFactoryFxPresets + (int) j;
            processor.fxPresetStamp[s] = processor.presetGeneration.load();
        }
    }

    result.outcome = SaveOutcome::saved;
    return result;
}
} // namespace FxPresets
