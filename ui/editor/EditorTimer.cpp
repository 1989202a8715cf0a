// The editor's 33 ms refresh loop. There is no parameter listener: every tick polls the parameters, padlocks,
// preset name and the values the render thread publishes, writes tempo-synced pre-delay and decay back, pushes
// display state into the widgets (each write only when the shown value changes), keeps its own copy of the FX LFOs
// running at 120 BPM while no audio is processed, and repaints only the areas of the canvas whose drawing changed
// (CanvasState.cpp decides which). Each stage is a function of its own, called in order by refresh().
#include "ui/editor/VeloraReverbEditor.h"
#include "ui/editor/SetIfChanged.h"

#include "core/AlgorithmTables.h"
#include "core/FxTables.h"
#include "dsp/fx/FxKnobLaws.h"
#include "dsp/fx/FxLfo.h"
#include "dsp/fx/VeloraSmoothLFOMath.h"
#include "ui/controls/FxSharedTables.h"
#include "ui/controls/FxTexts.h"

#include <cmath>
#include <cstring>

namespace
{
// Macro knob tooltips by global algorithm index (macro 1..3).
const char* const kAlgoLabTooltips[kNumAlgorithms][3] = {
    { "Gauge Curvature (Space & Geometry)\n◄ Left: Open, wide reflections\nRight ►: Tight, curved focus\n(50% = factory neutral | Double-click to reset)",
      "Spin Dispersion (Movement & Resonance)\n◄ Left: Stationary field\nRight ►: Swirling reflection motion\n(50% = factory neutral | Double-click to reset)",
      "Hopf Harmonics (Color & Density)\n◄ Left: Clean, transparent tail\nRight ►: Thick, saturated bloom\n(50% = factory neutral | Double-click to reset)" },
    { "Labyrinth Diff (Space & Geometry)\n◄ Left: Distinct early echoes\nRight ►: Diffuse, stone-like scatter\n(50% = factory neutral | Double-click to reset)",
      "Choir Formants (Movement & Resonance)\n◄ Left: Pure architectural tail\nRight ►: Vocal choir resonances\n(50% = factory neutral | Double-click to reset)",
      "Dome Coupling (Color & Density)\n◄ Left: Intimate chamber focus\nRight ►: Massive connected dome\n(50% = factory neutral | Double-click to reset)" },
    { "Ricci Flow Rate (Space & Geometry)\n◄ Left: Slow, calm evolution\nRight ►: Fast, alive reflection flow\n(50% = factory neutral | Double-click to reset)",
      "Caustic Focus (Movement & Resonance)\n◄ Left: Soft, scattered highs\nRight ►: Sharp, focused bright reflections\n(50% = factory neutral | Double-click to reset)",
      "Surgery Bloom (Color & Density)\n◄ Left: Natural harmonic balance\nRight ►: Warm, saturated glow\n(50% = factory neutral | Double-click to reset)" },
    { "Chiral Twist (Space & Geometry)\n◄ Left: Balanced stereo symmetry\nRight ►: Asymmetrical L/R twist\n(50% = factory neutral | Double-click to reset)",
      "Symplectic Kick (Movement & Resonance)\n◄ Left: Gentle, smooth onset\nRight ►: Energetic attack & punch\n(50% = factory neutral | Double-click to reset)",
      "Dynamic Density (Color & Density)\n◄ Left: Sparse, airy reflections\nRight ►: Thick, dense reverb cloud\n(50% = factory neutral | Double-click to reset)" },
    { "Horizon Boost (Space & Geometry)\n◄ Left: Closer, grounded perspective\nRight ►: Far-away, expansive horizon\n(50% = factory neutral | Double-click to reset)",
      "Phason Coupling (Movement & Resonance)\n◄ Left: Even reflection behavior\nRight ►: Complex quasi-crystal texture\n(50% = factory neutral | Double-click to reset)",
      "Quasi Dispersion (Color & Density)\n◄ Left: Smooth, uniform decay\nRight ►: Irregular, scattered spread\n(50% = factory neutral | Double-click to reset)" },
    { "Series Scaling (Space & Geometry)\n◄ Left: Evenly spaced delay times\nRight ►: High short/long delay contrast\n(50% = factory neutral | Double-click to reset)",
      "Concrete Slap (Movement & Resonance)\n◄ Left: Softened early reflections\nRight ►: Hard, defined early slap hits\n(50% = factory neutral | Double-click to reset)",
      "Atrium Chorus (Color & Density)\n◄ Left: Still, rigid hall\nRight ►: Subtle chorused hall motion\n(50% = factory neutral | Double-click to reset)" },
    { "Shell Geometry (Space & Geometry)\n◄ Left: Wide, open spiral\nRight ►: Tightly packed spiral focus\n(50% = factory neutral | Double-click to reset)",
      "Nacre Diffusion (Movement & Resonance)\n◄ Left: Textured inner reflections\nRight ►: Smooth, pearlescent late tail\n(50% = factory neutral | Double-click to reset)",
      "Chamber Warmth (Color & Density)\n◄ Left: Lean, airy midrange\nRight ►: Full, warm low-mid body\n(50% = factory neutral | Double-click to reset)" },
    { "Coil Tension (Space & Geometry)\n◄ Left: Loose, boingy spring\nRight ►: Tight, metallic spring tension\n(50% = factory neutral | Double-click to reset)",
      "Chirp Dispersion (Movement & Resonance)\n◄ Left: Focused pitch response\nRight ►: Pronounced spring pitch chirp\n(50% = factory neutral | Double-click to reset)",
      "Magnetic Drive (Color & Density)\n◄ Left: Clean transducer pickup\nRight ►: Saturated spring drive & grit\n(50% = factory neutral | Double-click to reset)" },
    { "Monolith Bass Q (Space & Geometry)\n◄ Left: Broad, gentle low end\nRight ►: Tight, resonant sub-bass\n(50% = factory neutral | Double-click to reset)",
      "Sandstone Mass (Movement & Resonance)\n◄ Left: Lighter room presence\nRight ►: Heavy, solid midrange weight\n(50% = factory neutral | Double-click to reset)",
      "Crypt Absorption (Color & Density)\n◄ Left: Open upper harmonics\nRight ►: Dark, muffled high-end damping\n(50% = factory neutral | Double-click to reset)" },
    { "Gate / Dispersion (Space & Geometry)\n◄ Left: Smooth, diffused studio tail\nRight ►: Tight, gated 80s character\n(50% = factory neutral | Double-click to reset)",
      "Hold / Iron Drive (Movement & Resonance)\n◄ Left: Clean, natural decay\nRight ►: Longer sustain + iron saturation\n(50% = factory neutral | Double-click to reset)",
      "Hall Wander (Color & Density)\n◄ Left: Static studio chamber\nRight ►: Gentle, drifting hall motion\n(50% = factory neutral | Double-click to reset)" },
    { "Spiral Seed Taps (Space & Geometry)\n◄ Left: Sparse cosmic reflections\nRight ►: Dense spiral early taps\n(50% = factory neutral | Double-click to reset)",
      "Doppler Swirl (Movement & Resonance)\n◄ Left: Subtle pitch drift\nRight ►: Strong swirling Doppler shift\n(50% = factory neutral | Double-click to reset)",
      "Nebula Density (Color & Density)\n◄ Left: Translucent, starry trail\nRight ►: Thick, cloudy nebula tail\n(50% = factory neutral | Double-click to reset)" },
    { "Room Scale (Space & Geometry)\n◄ Left: Smaller tile room\nRight ►: Larger tile room\n(50% = factory neutral | Double-click to reset)",
      "Wall Reflectivity (Color & Density)\n◄ Left: Absorbent, darker walls\nRight ►: Hard, bright walls\n(50% = factory neutral | Double-click to reset)",
      "Aperiodic Density (Movement & Resonance)\n◄ Left: Fewer, clearer reflections\nRight ►: More 2nd-order images & diffusion\n(50% = factory neutral | Double-click to reset)" },
    { "Trap Gradient (Space & Geometry)\n◄ Left: Bands arrive close together\nRight ►: Wide spectral sweep (up to 0.5 s)\n(50% = factory neutral | Double-click to reset)",
      "Band Sharpness (Color & Density)\n◄ Left: Broad, blended bands\nRight ►: Narrow, prismatic bands\n(50% = factory neutral | Double-click to reset)",
      "Slow-Sound Hold (Movement & Resonance)\n◄ Left: Bands pass through once\nRight ►: Bands recirculate in their traps\n(50% = factory neutral | Double-click to reset)" },
    { "Taper Power (Space & Geometry)\n◄ Left: Gentle, even echo spacing\nRight ►: Strong ritardando, echoes stretch apart\n(50% = factory neutral | Double-click to reset)",
      "Damping Layer (Color & Density)\n◄ Left: Bright all the way down\nRight ►: Each section much darker\n(50% = factory neutral | Double-click to reset)",
      "Tip Reflection (Movement & Resonance)\n◄ Left: Perfect absorber, short tail\nRight ►: Truncated tip returns energy, longer tail\n(50% = factory neutral | Double-click to reset)" },
    { "Tide Rate (Movement & Resonance)\n◄ Left: Slower, longer tides\nRight ►: Faster tides\n(50% = factory neutral | Double-click to reset)",
      "Wave Depth (Color & Density)\n◄ Left: Barely breathing\nRight ►: Deep brightness & motion waves\n(50% = factory neutral | Double-click to reset)",
      "Clearance (Space & Geometry)\n◄ Left: Tail keeps its energy\nRight ►: Each wave flushes the tail\n(50% = factory neutral | Double-click to reset)" },
    { "Interface Period (Movement & Resonance)\n◄ Left: 1/4 of the position's beat length\nRight ►: 3x the beat length (snaps to musical ratios)\n(50% = factory neutral | Double-click to reset)",
      "Reflection Level (Space & Geometry)\n◄ Left: Faint reverse ghosts\nRight ►: Strong reverse swells\n(50% = factory neutral | Double-click to reset)",
      "Impedance Tilt (Color & Density)\n◄ Left: Darker reflections\nRight ►: Brighter reflections\n(50% = factory neutral | Double-click to reset)" },
    { "Pore Size (Space & Geometry)\n◄ Left: Tiny, glassy pores\nRight ►: Large, woody pores\n(50% = factory neutral | Double-click to reset)",
      "Affinity K (Color & Density)\n◄ Left: Pores fill quickly, more direct hall\nRight ►: Pores keep adsorbing, more sparkle\n(50% = factory neutral | Double-click to reset)",
      "Desorption (Movement & Resonance)\n◄ Left: Sparkle holds, slow release\nRight ►: Fast release into the hall\n(50% = factory neutral | Double-click to reset)" },
    { "GW Strain (Movement & Resonance)\n◄ Left: Almost still\nRight ►: Deep, chorus-like drift\n(50% = factory neutral | Double-click to reset)",
      "Spectral Drift (Color & Density)\n◄ Left: Very slow wander\nRight ►: Quicker wander\n(50% = factory neutral | Double-click to reset)",
      "Array Size (Space & Geometry)\n◄ Left: Compact array\nRight ►: Wide, spacious array\n(50% = factory neutral | Double-click to reset)" },
    { "Ejecta Cloud (Space & Geometry)\n◄ Left: Compact cloud, quicker and grainier\nRight ►: Vast cloud, slower and smoother bloom\n(50% = factory neutral | Double-click to reset)",
      "Half-Life Spread (Movement & Resonance)\n◄ Left: One clean decay\nRight ►: Long, faint afterglow beyond the Decay time\n(50% = factory neutral | Double-click to reset)",
      "Velocity / Flux (Color & Density)\n◄ Left: Sharp spectral lines / little shimmer\nRight ►: Lines blur into mist (I-II) / strong octave climb (III)\n(50% = factory neutral | Double-click to reset)" },
    { "Detector Q (Color & Density)\n◄ Left: Broad regulation\nRight ►: Surgical, narrow regulation\n(50% = factory neutral | Double-click to reset)",
      "Tolerance (Space & Geometry)\n◄ Left: Strict: suppress early\nRight ►: Relaxed: allow more colour\n(50% = factory neutral | Double-click to reset)",
      "Treg Strength (Movement & Resonance)\n◄ Left: Gentle regulation / choir\nRight ►: Strong regulation / choir\n(50% = factory neutral | Double-click to reset)" },
    { "Quantum Step (Movement & Resonance)\n◄ Left: Short steps / fast exchange\nRight ►: Long steps / slow exchange (tempo-snapped)\n(50% = factory neutral | Double-click to reset)",
      "Barrier Height (Color & Density)\n◄ Left: Shallow steps / easy tunnelling\nRight ►: Deep steps / rare tunnelling\n(50% = factory neutral | Double-click to reset)",
      "Well Size (Space & Geometry)\n◄ Left: Small wells\nRight ►: Large wells\n(50% = factory neutral | Double-click to reset)" },
    { "Fjord Length (Space & Geometry)\n◄ Left: Short basin / low note A1\nRight ►: Long basin / high note A4 (Pos III snaps to semitones)\n(50% = factory neutral | Double-click to reset)",
      "Seiche Q (Movement & Resonance)\n◄ Left: Seiche fades soon after the hall\nRight ►: Seiche rings far beyond the hall\n(50% = factory neutral | Double-click to reset)",
      "Condensation (Color & Density)\n◄ Left: Mostly diffuse hall\nRight ►: Strong standing-wave drone\n(50% = factory neutral | Double-click to reset)" },
};

// FX knob tooltips by FX type (Feedback, Tune, Mod, Tone) for the Classic sound of each type.
const char* const kFxLabTooltips[kNumFxTypes][4] = {
    { "Vortex Feedback (Feedback / Distance)\n◄ Left: Single echo pass\nRight ►: Long orbiting repeats\n(Double-click to reset to 50%)",
      "Tap Spacing (Tune / Bias)\n◄ Left: Tight, rapid taps\nRight ►: Wide, rhythmic spacing\n(Double-click to reset to 50%)",
      "3D Orbit Width (Mod / Sway)\n◄ Left: Centered bounce\nRight ►: Wide L/R 3D orbits\n(Double-click to reset to 50%)",
      "Vortex Damping (Tone / Air)\n◄ Left: Dark, warm echoes\nRight ►: Bright, crisp repeats\n(Double-click to reset to 50%)" },
    { "Orbit Distance (Feedback / Distance)\n◄ Left: Close, intimate orbit\nRight ►: Far, spacious horizon\n(Double-click to reset to 50%)",
      "Elevation Bias (Tune / Bias)\n◄ Left: Ear-level placement\nRight ►: Elevated overhead height\n(Double-click to reset to 50%)",
      "3D Azimuth (Mod / Sway)\n◄ Left: Subtle stereo shift\nRight ►: Full binaural rotation\n(Double-click to reset to 50%)",
      "Air Roll-Off (Tone / Air)\n◄ Left: Warm analog roll-off\nRight ►: Open, airy high end\n(Double-click to reset to 50%)" },
    { "Halo Distance (Feedback / Distance)\n◄ Left: Focused near halo\nRight ►: Wide, distant cloud\n(Double-click to reset to 50%)",
      "Elevation Bias (Tune / Bias)\n◄ Left: Lower horizon\nRight ►: High overhead lift\n(Double-click to reset to 50%)",
      "Azimuth Sway (Mod / Sway)\n◄ Left: Steady overhead image\nRight ►: Side-to-side arcing sway\n(Double-click to reset to 50%)",
      "Halo Air (Tone / Air)\n◄ Left: Soft, velvety sheen\nRight ►: Bright, shimmering air\n(Double-click to reset to 50%)" },
    { "Pump Curve (Feedback / Distance)\n◄ Left: Gentle, smooth swell\nRight ►: Deep, rhythmic pump\n(Double-click to reset to 50%)",
      "Crossover Hz (Tune / Bias)\n◄ Left: Low bass split\nRight ►: Higher midrange split\n(Double-click to reset to 50%)",
      "Stereo Sway (Mod / Sway)\n◄ Left: Centered high band\nRight ►: Wide L/R high sway\n(Double-click to reset to 50%)",
      "High Presence (Tone / Air)\n◄ Left: Smooth top end\nRight ►: Bright pumped highs\n(Double-click to reset to 50%)" },
    { "Filter Resonance (Feedback / Distance)\n◄ Left: Smooth, gentle slope\nRight ►: Sharp, resonant peak\n(Double-click to reset to 50%)",
      "Center Cutoff (Tune / Bias)\n◄ Left: Low-mid sweep center\nRight ►: Bright upper sweep center\n(Double-click to reset to 50%)",
      "Sweep Width (Mod / Sway)\n◄ Left: Narrow, subtle motion\nRight ►: Wide frequency sweep\n(Double-click to reset to 50%)",
      "Formant Peak (Tone / Air)\n◄ Left: Pure filter sweep\nRight ►: Added vocal resonance\n(Double-click to reset to 50%)" },
    { "Ring Drive (Feedback / Distance)\n◄ Left: Subtle metallic shimmer\nRight ►: Intense ring modulation\n(Double-click to reset to 50%)",
      "Pitch Ratio (carrier against the note)\nSnapped steps: x1/4 (-2 Oct), x1/3, x1/2 (-1 Oct), x1 (Default), x3/2 (+5th), x2 (+1 Oct), x3, x4 (+2 Oct), Velora Bell\n(Double-click to reset to x1)",
      "Harmonic Mod (Mod / Sway)\n◄ Left: Steady carrier pitch\nRight ►: Animated harmonic motion\n(Double-click to reset to 50%)",
      "Warmth Filter (Tone / Air)\n◄ Left: Dark, sub-heavy tone\nRight ►: Bright, glassy overtones\n(Double-click to reset to 50%)" },
    { "Choir Feedback (Feedback / Distance)\n◄ Left: Short vocal bloom\nRight ►: Sustained choral wash\n(Double-click to reset to 50%)",
      "Inhale Swell (Tune / Bias)\n◄ Left: Immediate vocal onset\nRight ►: Slow reverse-inhale swell\n(Double-click to reset to 50%)",
      "3D Choir Width (Mod / Sway)\n◄ Left: Solo-center choir\nRight ►: Wide ensemble spread\n(Double-click to reset to 50%)",
      "Vowel Formant (Tone / Air)\nSnapped Vowels: U, O, A (Default), E, I\n(Double-click to reset to A)" },
    { "Flange Regen (Feedback / Distance)\n◄ Left: Subtle tape doubling\nRight ►: Jet-plane comb resonance\n(Double-click to reset to 50%)",
      "Manual Anchor (Tune / Bias)\n◄ Left: Tighter delay offset\nRight ►: Wider zero-cross anchor\n(Double-click to reset to 50%)",
      "Zero-Cross Span (Mod / Sway)\n◄ Left: Shallow tape warble\nRight ►: Deep through-zero sweep\n(Double-click to reset to 50%)",
      "Comb Brilliance (Tone / Air)\n◄ Left: Warm tape damping\nRight ►: Crisp, metallic highs\n(Double-click to reset to 50%)" },
    { "BBD Feedback (Feedback / Distance)\n◄ Left: Classic analog chorus\nRight ►: Lush, resonant shimmer\n(Double-click to reset to 50%)",
      "BBD Delay Time (Tune / Bias)\n◄ Left: Tight pitch-doubling\nRight ►: Wide, detuned ensemble\n(Double-click to reset to 50%)",
      "Chorus Depth (Mod / Sway)\n◄ Left: Subtle analog thicken\nRight ►: Deep, lush pitch warble\n(Double-click to reset to 16%)",
      "BBD Warmth (Tone / Air)\n◄ Left: Dark vintage bucket-brigade\nRight ►: Clear, open analog highs\n(Double-click to reset to 50%)" },
    { "Phaser Regen (Feedback / Distance)\n◄ Left: Smooth, liquid phase\nRight ►: Intense resonant swirl\n(Double-click to reset to 50%)",
      "Center Sweep (Tune / Bias)\n◄ Left: Warm low-mid notches\nRight ►: Bright upper notches\n(Double-click to reset to 50%)",
      "Ripple Depth (Mod / Sway)\n◄ Left: Gentle phase shimmer\nRight ►: Deep, sweeping notches\n(Double-click to reset to 50%)",
      "Notch Sharpness (Tone / Air)\n◄ Left: Soft, wide phase\nRight ►: Sharp, vocal-like peaks\n(Double-click to reset to 50%)" },
    { "Orbit Span (Feedback / Distance)\n◄ Left: Tight, intimate path\nRight ►: Wide panoramic orbit\n(Double-click to reset to 50%)",
      "Orbit Speed (Tune / Bias)\n◄ Left: Slow, hypnotic drift\nRight ►: Fast rotational spin\n(Double-click to reset to 50%)",
      "3D Radius (Mod / Sway)\n◄ Left: Close to listener head\nRight ►: Outer room perimeter\n(Double-click to reset to 50%)",
      "3D Tone (Tone / Air)\n◄ Left: Warm, darkened sound\nRight ►: Bright, present air\n(Double-click to reset to 50%)" },
    { "Threshold (Feedback)\nHow loud your dry signal must be to open the gate (-60 to 0 dB)\n◄ Left: Opens on everything\nRight ►: Only the loudest hits\n(Double-click to reset to 50%)",
      "Hold (Tune)\nHow long the gate stays open after each hit\n(a hit still louder than the Threshold keeps it open: raise the Threshold for a tighter cut)\nWith BPM LFO ON (the default): a note value of your song, 1/64 to 1 Bar\nWith BPM LFO: PHI: 20 ms to 2 s\n(Double-click to reset to 1/8)",
      "Release (Mod)\nHow fast it shuts once the Hold is over (5 ms to 1.2 s)\n◄ Left: Slams shut, the 80s sound\nRight ►: Fades out\n(Double-click to reset to 50%)",
      "Key Filter (Tone)\nWhich part of your dry signal opens the gate\n◄ Left: Only the lows (kick, bass)\nMiddle: everything\nRight ►: Only the highs (snare, hats, consonants)\n(Double-click to reset to Full Range)" },
};

// Opacities of controls that have no effect at the moment: division boxes, preamp controls and the
// like, then knobs set by the tempo, then everything belonging to an FX slot that is off.
constexpr float kDimmedAlpha = 0.38f;
constexpr float kSyncedKnobAlpha = 0.45f;
constexpr float kSlotOffAlpha = 0.45f;
constexpr double kMirrorBpm = 120.0;
// About five ticks of 33 ms, so a few audio blocks arriving late do not make the LFO display
// switch to its own clock.
constexpr juce::uint32 kAudioSilentAfterMs = 180;

// 64-bit FNV-style mixing of the panner's displayed state: each term XORed in, then multiplied by the FNV prime.
struct ViewHasher
{
    // The running hash, read directly by the caller once all terms are added. The order of the
    // terms counts, so both sides of a comparison must add the same values in the same sequence.
    juce::uint64 h = 0x14650FB0739D0383ull;

    void add (juce::uint64 term) noexcept { h = (h ^ term) * 0x100000001B3ull; }
    void addInt (juce::int64 v) noexcept { add ((juce::uint64) v); }
    void addBool (bool b) noexcept { add (b ? 1u : 0u); }
    void addFloat (float f) noexcept
    {
        // Hashes the float's bit pattern, since a cast to an integer would drop the fraction and
        // miss small moves. Comparing bits also means that a value that is not a number hashes the
        // same each time and does not force a repaint on every tick.
        uint32_t bits = 0;
        std::memcpy (&bits, &f, sizeof (bits));
        add (bits);
    }
};

// Uses floor, so a negative input wraps upwards as well: 2.25 gives 0.25 and -0.25 gives 0.75.
float fraction (float x) { return x - std::floor (x); }

// The tempo the synced times follow: the published host tempo, at least 20 BPM; a tempo that is not a number never
// reaches a parameter and reads as the default 120 BPM.
double hostTempoForSync (float publishedBpm)
{
    // The finite test has to come first: std::max with a NaN as its first argument returns the
    // NaN. The callers divide by the result, so the floor of 20 also covers a published 0. For
    // example 0 gives 20, infinity gives 120 and 174 stays 174.
    return std::isfinite (publishedBpm) ? std::max ((double) publishedBpm, 20.0) : 120.0;
}

juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }
} // namespace

//======================================================================================================================
void VeloraReverbAudioProcessorEditor::timerCallback()
{
    refresh (true);
}

// With clockTick false the display is brought up to date without time passing. The stages that
// write parameters or move by a step per tick are then skipped, and the pulse and the orbit trail
// hold still, so extra refreshes do not speed up any animation.
void VeloraReverbAudioProcessorEditor::refresh (bool clockTick)
{
    followGuiScale();                         // 1
    if (clockTick)
        followAutoLevel();                    // 2
    showCurrentPresetName();                  // 3
    followAlgorithm();                        // 4
    if (clockTick)
        writeTempoSyncBack();                 // 5
    dimSyncedControls();                      // 6
    refreshKnobReadouts();                    // 7
    dimPreampControls();                      // 8
    // The slots are read once and handed to all later stages, so tabs, boxes, scope and chips
    // agree within one refresh even if the host changes a parameter in between.
    const auto slots = readFxSlots();         // 9
    updateMacroTooltips();                    // 10
    updateFxKnobTooltips (slots);             // 11
    updateAttentionPulse (slots, clockTick);  // 12
    updateSlotTabs (slots);                   // 13
    updateOnOffBoxes (slots);                 // 14
    updateLfoDivisionBoxes();                 // 15
    updateSlotControls (slots);               // 16 to 19
    // The mirror must run before the orbit, the light, the signal path and the scope, because all
    // of them read the lfoTaps, mirrorWave or lfoMirror values it fills. The gate meters likewise
    // come before the light and the scope, which draw gateMeterShown.
    if (clockTick)
        advanceLfoMirror (slots);             // 20
    updateOrbit (slots, clockTick);           // 21
    followPanTarget();                        // 22
    if (clockTick)
        followGateMeters();                   // 23
    updateLfoLight (slots);                   // 24
    // These widgets are brought up to date only while the FX view is open. What they show may be
    // stale when it opens, and the next refresh corrects it.
    if (fxViewOpen)
    {
        updateSignalPath (slots);             // 25
        updateScope (slots);                  // 26, 27
        updatePlaceButtons();                 // 28
        updateFxPresetName();                 // 29
    }
    updateViewVisibility();                   // 30
    updateBadge();                            // 31
    updatePadlocks();                         // 32
    updateMemorySlots();                      // 33
    repaintPannerIfMoved();                   // 34
    repaintChangedCanvasAreas();              // 35
}

//======================================================================================================================
// 1. GUI scale: the chosen size, or the largest that fits the display the window is on now (with what the window
//    adds around the editor); the SIZE box names the size shown.
void VeloraReverbAudioProcessorEditor::followGuiScale()
{
    // Four things can call for a new layout: another chosen size, another display area, another
    // window frame, or a SIZE box whose selection is not the size shown. Without the test the
    // scale would be applied again on every refresh.
    const int chosen = chosenGuiScaleIndex();
    if (chosen != lastGuiScaleIndex || displayAreaForEditor() != lastDisplayArea || frameAroundEditor() != lastFrame
        || guiSizeBox.getSelectedItemIndex() != shownGuiScaleIndex)
        applyGuiScale();
}

// 2. Auto level.
void VeloraReverbAudioProcessorEditor::followAutoLevel()
{
    // The flag is read once, so the action and the button shown for it agree. The button is
    // updated in both cases, which also switches it off when auto level was ended elsewhere.
    const bool autoLevel = processor.autoGainMatch.load();
    if (autoLevel)
        processor.applyGainMatchNow (false);
    SetIfChanged::toggle (gainMatchButton, autoLevel);
}

// 4. Algorithm: the numbers around the algorithm knob follow the bank.
void VeloraReverbAudioProcessorEditor::followAlgorithm()
{
    // The algorithms are split into two banks at global index 11: index 4 gives an offset of 0 and
    // index 13 an offset of 11. Storing a property does not redraw a component, so the knob is
    // repainted explicitly, and only when the bank changes.
    const int bannerOffset = globalAlgorithmIndex() >= 11 ? 11 : 0;
    if (bannerOffset != lastBannerOffset)
    {
        lastBannerOffset = bannerOffset;
        algoKnob.getProperties().set ("algoNumberOffset", bannerOffset);
        algoKnob.repaint();
    }
}

// 5. Tempo-sync write-back (plain writes: the host sees the value change, not a user gesture).
void VeloraReverbAudioProcessorEditor::writeTempoSyncBack()
{
    // Both times are worked out again on each tick, so they follow a tempo change as well as a new
    // division. Nothing is written when the parameter already holds the result.
    const double bpm = hostTempoForSync (processor.hostBpm.load());

    if (param (ParamId::syncPreDelay) > 0.5f)
    {
        // A beat lasts 60000 / bpm milliseconds. At 120 BPM that is 500 ms, so a quarter of a beat
        // gives 125 ms, and anything longer than half a beat is held at the 250 ms limit. The
        // clamp to 0 to 7 keeps the division inside the table.
        const double beats = kPreDelaySyncBeats[juce::jlimit (0, 7, (int) param (ParamId::preDelayDiv))];
        double t = std::min (250.0, 60000.0 / bpm * beats);
        if (t < 0.0)
            t = 0.0;
        // Compare what the parameter can hold (it moves in 0.1 ms steps), so a value it cannot take exactly is not
        // written again on every tick.
        if (auto* p = processor.parameterTree.getParameter (ParamId::preDelay))
        {
            // Example: a target of 83.333 ms is stored as 83.3. Comparing the raw target would
            // show a difference of 0.033 on every tick, above the 0.01 tolerance, and write
            // without end. Passed through the parameter's own range first, both sides are 83.3 and
            // no write follows.
            const double representable = p->convertFrom0to1 (p->convertTo0to1 ((float) t));
            if (std::abs (representable - param (ParamId::preDelay)) > 0.01)
                writeParamPlain (ParamId::preDelay, (float) t);
        }
    }

    if (param (ParamId::syncDecay) > 0.5f)
    {
        // Four beats at 120 BPM are 2 seconds. The time is then converted into a knob position,
        // and the comparison with its 0.02 tolerance is made in knob units, not in seconds.
        const double seconds = 60.0 / bpm * kDecaySyncBeats[juce::jlimit (0, 7, (int) param (ParamId::decayDiv))];
        const float knob = decayKnobForSeconds ((float) seconds);
        if (processor.parameterTree.getParameter (ParamId::decay) != nullptr
            && std::abs (knob - param (ParamId::decay)) > 0.02f)
            writeParamPlain (ParamId::decay, knob);
    }
}

// 6. Sync dimming: a synced time is set by the tempo, its division box is what the user turns.
void VeloraReverbAudioProcessorEditor::dimSyncedControls()
{
    // The knob and its division box are opposites: exactly one of the two is enabled, and the
    // other is dimmed. A new synced time would need the same pair of rules.
    const bool preDelaySynced = param (ParamId::syncPreDelay) > 0.5f;
    const bool decaySynced = param (ParamId::syncDecay) > 0.5f;
    SetIfChanged::enabled (preDelayKnob, ! preDelaySynced);
    SetIfChanged::alphaBuffered (preDelayKnob, preDelaySynced ? kSyncedKnobAlpha : 1.0f);
    SetIfChanged::enabled (preDelayDivBox, preDelaySynced);
    SetIfChanged::alphaBuffered (preDelayDivBox, preDelaySynced ? 1.0f : kDimmedAlpha);
    SetIfChanged::enabled (decayKnob, ! decaySynced);
    SetIfChanged::alphaBuffered (decayKnob, decaySynced ? kSyncedKnobAlpha : 1.0f);
    SetIfChanged::enabled (decayDivBox, decaySynced);
    SetIfChanged::alphaBuffered (decayDivBox, decaySynced ? 1.0f : kDimmedAlpha);
}

// 7. Readouts that depend on more than their own value: the decay's on the algorithm, position and the three macros,
//    the FX knobs' on their slot's type, style and sync. Each tick compares the text a knob would show now with the
//    text it shows, so a readout follows every parameter it reads, however that parameter moved (not while the knob
//    is dragged or its text typed: it is written on a later tick).
void VeloraReverbAudioProcessorEditor::refreshKnobReadouts()
{
    // The two time knobs and the four knobs of both FX slots. These are the readouts that can go
    // out of date while the knob's own value stands still, so a value change alone would not
    // refresh them.
    for (auto* knob : std::initializer_list<juce::Slider*> {
             &decayKnob, &preDelayKnob, &fxKnobs[0][0], &fxKnobs[0][1], &fxKnobs[0][2], &fxKnobs[0][3],
             &fxKnobs[1][0], &fxKnobs[1][1], &fxKnobs[1][2], &fxKnobs[1][3] })
    {
        auto* box = valueBoxOf (*knob);
        // Updating the text now would overwrite what the user is typing. Because the comparison
        // below is repeated on every refresh, a knob passed over here catches up once it is
        // released.
        if (box == nullptr || box->isBeingEdited() || knob->isMouseButtonDown())
            continue;
        if (box->getText() != knob->getTextFromValue (knob->getValue()))
            knob->updateText();
    }
}

// 8. Preamp: drive and dual mono mean nothing without a preamp model.
void VeloraReverbAudioProcessorEditor::dimPreampControls()
{
    // Model 0 means no preamp, so the controls come alive from model 1 upwards.
    const bool preamp = (int) param (ParamId::preampModel) > 0;
    SetIfChanged::enabled (preampDriveSlider, preamp);
    SetIfChanged::alphaBuffered (preampDriveSlider, preamp ? 1.0f : kDimmedAlpha);
    SetIfChanged::enabled (dualMonoToggle, preamp);
    SetIfChanged::alphaBuffered (dualMonoToggle, preamp ? 1.0f : kDimmedAlpha);
}

// 9. FX reads.
VeloraReverbAudioProcessorEditor::SlotStates VeloraReverbAudioProcessorEditor::readFxSlots() const
{
    // Collects what the later stages need about both slots. The indices wave, T and div are
    // clamped because they go straight into tables, whereas t keeps the raw type and is used for
    // comparisons with GateExpander.
    SlotStates slots;
    for (int s = 0; s < 2; ++s)
    {
        const auto& id = ParamId::fx[s];
        auto& r = slots[(size_t) s];
        r.on = param (id.enabled) > 0.5f;
        r.sync = param (id.lfoSync) > 0.5f;
        r.wave = juce::jlimit (0, kNumFxLfoWaves - 1, (int) param (id.lfoWave));
        r.t = (int) param (id.type);
        r.T = juce::jlimit (0, kNumFxTypes - 1, r.t);
        r.div = juce::jlimit (0, kNumFxLfoDivs - 1, (int) param (id.lfoDiv));
        r.style = fxStyleOf (s);
        // Controls of a slot that is off are drawn fainter but not disabled by this value, so the
        // slot can still be set up before it is switched on.
        r.alpha = r.on ? 1.0f : kSlotOffAlpha;
    }
    return slots;
}

// 10. Macro tooltips of the current algorithm.
void VeloraReverbAudioProcessorEditor::updateMacroTooltips()
{
    // The index goes into the tooltip table as it is, so the table needs a row for each global
    // algorithm index, in the same order. Remembering the last index avoids building three strings
    // on every refresh.
    const int g = globalAlgorithmIndex();
    if (g == lastTooltipAlgo)
        return;
    lastTooltipAlgo = g;
    for (int k = 0; k < 3; ++k)
        macroKnobs[k].setTooltip (utf8 (kAlgoLabTooltips[g][k]));
}

// 11. FX knob tooltips, double-click values and the style selector's tooltip, per slot type and style.
void VeloraReverbAudioProcessorEditor::updateFxKnobTooltips (const SlotStates& slots)
{
    for (int s = 0; s < 2; ++s)
    {
        const auto& r = slots[(size_t) s];
        // Packs type and style into one number. This is unique as long as a style stays below
        // kMaxFxStyles: style 1 of type 2 gives 2 * kMaxFxStyles + 1, which no other pair
        // produces.
        const int key = r.style + kMaxFxStyles * r.T;
        if (key == lastFxTooltipKey[s])
            continue;
        lastFxTooltipKey[s] = key;

        const int family = FxTables::familyOfType (r.T);
        for (int k = 0; k < 4; ++k)
        {
            // A type without styles has a negative family, which must not be used as an index, so
            // it takes the general table. Style 0, Classic, takes that table too; only the styles
            // above it have knob texts of their own.
            const char* tip = (family >= 0 && r.style > 0) ? kFxStyles[family][r.style].tooltips[k] : kFxLabTooltips[r.T][k];
            fxKnobs[s][k].setTooltip (utf8 (tip));
            // The readout depends on type and style, so it is rewritten together with the tooltip
            // although the knob's value has not moved.
            fxKnobs[s][k].updateText();
        }
        // Most types reset to the middle. For RingMod the tooltip names nine pitch steps with x1
        // as the fourth; spread evenly over the knob, that is three eighths of the way, 37.5. The
        // modifier makes a single Alt-click reset the knob as well.
        fxKnobs[s][1].setDoubleClickReturnValue (true, r.T == RingMod ? 37.5 : 50.0, juce::ModifierKeys::altModifier);
        fxKnobs[s][2].setDoubleClickReturnValue (true, r.T == Chorus ? 16.0 : 50.0, juce::ModifierKeys::altModifier);

        if (family >= 0)
        {
            juce::String tip ("Style: how this effect plays. Classic is the sound it had before 1.2.");
            // The lower bound of 1 lists the Classic entry even for a family whose style count is
            // 0.
            for (int st = 0; st < std::max (1, kFxStyleCount[family]); ++st)
                tip << "\n" << utf8 (kFxStyles[family][st].name) << " - " << utf8 (kFxStyles[family][st].blurb);
            tip << "\nChanging Style while you play fades over smoothly.";
            fxStyleSelectors[s].setTooltip (tip);
        }
    }
}

// 12. Attention pulse: a slot switched on from anywhere (tab, box, host) restarts the sparkle; it fades on the clock.
void VeloraReverbAudioProcessorEditor::updateAttentionPulse (const SlotStates& slots, bool clockTick)
{
    bool anyOn = false, switchedOn = false;
    for (int s = 0; s < 2; ++s)
    {
        // Looks for the change from off to on, so it must be evaluated before slotWasOn is
        // overwritten further down. A slot that simply stays on does not restart the pulse.
        switchedOn = switchedOn || (slots[(size_t) s].on && ! slotWasOn[s]);
        anyOn = anyOn || slots[(size_t) s].on;
    }
    if (switchedOn)
        fxAttentionPulse = 1.0f;
    // Switching off the last active slot ends the sparkle at once. Otherwise it loses 0.015 per
    // tick, so a full pulse is gone after 67 ticks, a little over two seconds.
    if (anySlotWasOn && ! anyOn)
        fxAttentionPulse = 0.0f;
    else if (clockTick && fxAttentionPulse > 0.001f)
        fxAttentionPulse = std::max (0.0f, fxAttentionPulse - 0.015f);
    for (int s = 0; s < 2; ++s)
        slotWasOn[s] = slots[(size_t) s].on;
    anySlotWasOn = anyOn;
    // The FX view suppresses the pulse, but only after slotWasOn has been brought up to date. A
    // slot switched on inside the view therefore does not start to sparkle when the view closes.
    if (fxViewOpen)
        fxAttentionPulse = 0.0f;
}

// 13. Slot tabs (strip and FX view): selected, on, locked.
void VeloraReverbAudioProcessorEditor::updateSlotTabs (const SlotStates& slots)
{
    using P = VeloraReverbAudioProcessor;
    const int A = activeFxSlot == 1 ? 1 : 0;
    for (int s = 0; s < 2; ++s)
    {
        // Written so that exactly one of the two tabs is selected for any value of A. The tabs of
        // the strip and of the FX view receive the same three states, so both sets agree whichever
        // is visible.
        const bool selected = s == 0 ? A != 1 : A == 1;
        const bool locked = processor.padlockFlags[s == 0 ? P::LockFx1 : P::LockFx2].load();
        for (auto* tab : { &stripTabs[s], &viewTabs[s] })
        {
            if (tab->selected != selected || tab->isOn != slots[(size_t) s].on || tab->locked != locked)
            {
                tab->selected = selected;
                tab->isOn = slots[(size_t) s].on;
                tab->locked = locked;
                tab->repaint();
            }
        }
    }
}

// 14. On/off boxes.
void VeloraReverbAudioProcessorEditor::updateOnOffBoxes (const SlotStates& slots)
{
    SetIfChanged::text (fxOnOff[0], slots[0].on ? "FX 1: ON" : "FX 1: OFF");
    SetIfChanged::text (fxOnOff[1], slots[1].on ? "FX 2: ON" : "FX 2: OFF");
}

// 16 to 19. Per slot: dimming while off, the BPM LFO buttons, division boxes and wave button, the type, style and
//           wave the selectors and the wave button draw, the type tooltip.
void VeloraReverbAudioProcessorEditor::updateSlotControls (const SlotStates& slots)
{
    for (int s = 0; s < 2; ++s)
    {
        const auto& r = slots[(size_t) s];

        SetIfChanged::alphaBuffered (fxTypeSelectors[s], r.alpha);
        SetIfChanged::alphaBuffered (fxStripLevel[s], r.alpha);
        SetIfChanged::alphaBuffered (fxViewLevel[s], r.alpha);

        for (auto* b : { &viewSyncButtons[s], &stripSyncButtons[s] })
        {
            SetIfChanged::text (*b, r.sync ? "BPM LFO: ON" : "BPM LFO: PHI");
            SetIfChanged::alphaBuffered (*b, r.alpha);
        }

        // Only a synced LFO of a non-gate type has a division and a wave.
        const bool e = r.sync && r.t < GateExpander;
        // Whether the slot is on does not enter into this: with sync on, the division of a slot
        // that is off can still be changed, and the box is just drawn with the fainter slot
        // opacity.
        for (auto* box : { &viewDivisionBoxes[s], &stripDivisionBoxes[s] })
        {
            SetIfChanged::enabled (*box, e);
            SetIfChanged::alphaBuffered (*box, e ? r.alpha : kDimmedAlpha);
        }
        SetIfChanged::enabled (waveButtons[s], e);
        // The two reasons for dimming multiply: with the slot off and no wave to choose, the
        // button is drawn at 0.45 * 0.6 = 0.27.
        SetIfChanged::alphaBuffered (waveButtons[s], r.alpha * (e ? 1.0f : 0.6f), 0.001f);

        // What the type and style selectors and the wave button draw (they read it themselves when they paint).
        fxTypeSelectors[s].followParameters();
        fxStyleSelectors[s].followParameters();
        waveButtons[s].followParameters();

        // The remembered pair keeps the long description from being put together on every refresh.
        if (lastTypeTooltipKey[s][0] != r.T || lastTypeTooltipKey[s][1] != r.div)
        {
            lastTypeTooltipKey[s][0] = r.T;
            lastTypeTooltipKey[s][1] = r.div;
            fxTypeSelectors[s].setTooltip (utf8 (kStereoFxNames[r.T]) + "\n\n" + utf8 (kStereoFxDescriptions[r.T])
                                           + "\n\n" + fxLfoNoteFor (r.T));
        }
    }
}

// 20. LFO mirror: follow the render thread while it runs; after 180 ms without audio run our own LFOs at 120 BPM
//     from where the published ones stopped, so the scope, LED and orbit keep moving.
void VeloraReverbAudioProcessorEditor::advanceLfoMirror (const SlotStates& slots)
{
    using P = VeloraReverbAudioProcessor;
    const double now = juce::Time::getMillisecondCounterHiRes();
    const double dt = now - lastTickMs;
    // Stored on every tick, also while audio runs. The first tick after the audio stops then
    // measures one tick's length and not the whole time since the mirror last ran by itself.
    lastTickMs = now;
    // Both counters are unsigned 32-bit milliseconds, so the difference stays right when the
    // counter wraps around to 0.
    const juce::uint32 age = juce::Time::getMillisecondCounter() - processor.lastProcessMs.load();

    for (int s = 0; s < 2; ++s)
    {
        const auto& r = slots[(size_t) s];
        auto& m = lfoMirror[s];
        auto* taps = lfoTaps[s];
        // Without sync the LFO runs on the fixed phi wave, whatever wave the parameter holds. The
        // LED, the mirror's own calculation and the wave sent to the display all read this value.
        mirrorWave[s] = r.sync ? r.wave : VeloraSmoothLFOMath::kPhiWave;

        if (age < kAudioSilentAfterMs)
        {
            // Copying the published phases on each tick is also what makes the hand-over smooth:
            // once the audio stops, the code below goes on counting from the last values stored
            // here.
            m.phase = processor.fxLfoSnapshot[s][P::LfoPhase].load();
            m.beatPhase = processor.fxLfoSnapshot[s][P::LfoBeatPhase].load();
            m.cycle = processor.fxLfoSnapshot[s][P::LfoCycle].load();
            taps[0] = processor.fxLfoSnapshot[s][P::LfoX].load();
            taps[1] = processor.fxLfoSnapshot[s][P::LfoY].load();
            taps[2] = processor.fxLfoSnapshot[s][P::LfoZ].load();
            continue;
        }

        // A stalled message thread never jumps the display by more than 0.2 s.
        const double d = juce::jlimit (0.001, 0.2, dt / 1000.0);
        const int k = r.sync ? r.div : kFxLfoFreeDivision;
        const double beatsPerSecond = kMirrorBpm / 60.0;
        // Phase counts cycles. At 120 BPM two beats pass per second, so a division of 4 beats
        // moves half a cycle per second, or 0.0165 in a tick of 33 ms. An unsynced LFO uses the
        // table's free division in the same formula.
        m.phase += (float) (beatsPerSecond / kFxLfoDivBeats[k] * d);
        if (m.phase >= 1.0f)
        {
            // Removing the whole part keeps the remainder, so 1.2 becomes 0.2 and the motion does
            // not stumble at the wrap. The cycle value is not wrapped: it moves on by 0.618 and
            // gives the next pass of the wave a different input.
            m.phase -= std::floor (m.phase);
            m.cycle += 0.6180339f;
        }
        // Beat phase ignores the division and advances by two per second at the mirror's tempo.
        m.beatPhase += (float) (beatsPerSecond * d);
        if (m.beatPhase >= 1.0f)
            m.beatPhase -= std::floor (m.beatPhase);

        const int w = mirrorWave[s];
        // The three taps read one wave at three places, 0, 0.382 and 0.618 of a cycle ahead, each
        // with its own cycle offset. The phase is not wrapped before the call, so evaluate is
        // given values up to about 1.62.
        taps[0] = VeloraSmoothLFOMath::evaluate (w, m.phase, m.cycle);
        taps[1] = VeloraSmoothLFOMath::evaluate (w, m.phase + 0.381966f, m.cycle + 0.618f);
        taps[2] = VeloraSmoothLFOMath::evaluate (w, m.phase + 0.618034f, m.cycle + 1.236f);
    }
}

// 21. Orbit of the 3D panner while a spatial FX moves it; the trail grows on the clock.
void VeloraReverbAudioProcessorEditor::updateOrbit (const SlotStates& slots, bool clockTick)
{
    // Adds up the movement of both slots: with two spatial effects on, their offsets are summed. A
    // slot counts only when it is on, has a type that moves the sound and has a depth above
    // practically zero.
    float offset[3] = { 0.0f, 0.0f, 0.0f };
    int source = 0;
    for (int s = 0; s < 2; ++s)
    {
        const auto& r = slots[(size_t) s];
        const float L = param (ParamId::fx[s].depth) / 100.0f;
        // A mod value of 50 gives a factor of 1. The limits make every value up to 5 act as 0.1
        // and every value from 90 upwards as 1.8.
        const float m = juce::jlimit (0.1f, 1.8f, param (ParamId::fx[s].mod) * 0.02f);
        const bool moves = r.T == VortexPingPong || r.T == BinauralOrbit || r.T == ElevationHalo || r.T == PannerOrbit;
        const bool orbits = r.on && moves && L > 0.0005f;
        if (! orbits)
            continue;
        // Works as two flags: 1 for the first slot, 2 for the second, 3 for both. Zero therefore
        // means that nothing orbits, which the code below relies on.
        source += s == 0 ? 1 : 2;
        const float x = lfoTaps[s][0], y = lfoTaps[s][1], z = lfoTaps[s][2];
        // The halo assigns the taps to other axes and weighs them differently, so its main motion
        // is on the third axis. For the other types a depth of 100, a mod of 50 and a tap at 1
        // give an offset of 0.9 on the first axis.
        if (r.T == ElevationHalo)
        {
            offset[0] += 0.75f * L * m * y;
            offset[1] += 0.35f * L * m * z;
            offset[2] += 0.95f * L * m * x;
        }
        else
        {
            offset[0] += 0.9f * L * m * x;
            offset[1] += 0.9f * L * m * y;
            offset[2] += 0.8f * L * m * z;
        }
    }
    panner.orbitSource = source;
    panner.orbitActive = source != 0;
    for (int i = 0; i < 3; ++i)
        panner.orbitOffset[i] = offset[i];
    // A count of 0 empties the trail without touching the stored points. The head stays where it
    // is, because the next trail can start at any place in the ring.
    if (! panner.orbitActive)
        panner.trailCount = 0;
    else if (clockTick)
    {
        // The trail is a ring of 28 points, a little under a second of ticks. The head moves from
        // 27 back to 0 and overwrites the oldest point, and the count grows to 28 and stays there.
        // All three uses of the length must change together.
        for (int i = 0; i < 3; ++i)
            panner.orbitTrail[panner.trailHead][i] = offset[i];
        panner.trailHead = (panner.trailHead + 1) % 28;
        panner.trailCount = std::min (panner.trailCount, 27) + 1;
    }
}

// 22. Pan targets.
void VeloraReverbAudioProcessorEditor::followPanTarget()
{
    // The dry-only switch is tested first, so it wins if both switches are on. With neither on,
    // the target is 2.
    syncPanTargetButtons (param (ParamId::panDryOnly) > 0.5f ? 1 : (param (ParamId::panReverbOnly) > 0.5f ? 0 : 2));
}

// 23. Gate meters with a peak hold that falls by 28 % per tick.
void VeloraReverbAudioProcessorEditor::followGateMeters()
{
    // A rising level is taken over at once, while a falling one sinks by steps: from fully open to
    // a closed gate the shown values are 1, 0.72, 0.52, 0.37 and so on, near 0.01 after 14 ticks.
    // This is why the function may run only on clock ticks.
    for (int s = 0; s < 2; ++s)
        gateMeterShown[s] = std::max (processor.fxGateOpening[s].load(), 0.72f * gateMeterShown[s]);
}

// 24. LED and the wave button's live phase, for the active slot. The LED draws only what it was last given with a
//     repaint, so a value too close to the shown one to repaint is not drawn either.
void VeloraReverbAudioProcessorEditor::updateLfoLight (const SlotStates& slots)
{
    const int A = activeFxSlot == 1 ? 1 : 0;
    const auto& r = slots[(size_t) A];
    const auto& m = lfoMirror[A];
    const bool gate = r.t >= GateExpander;
    // The clamp also protects the power below: a tap under -1 would make its base negative, and a
    // negative base with a fractional exponent is not a number.
    const float lfoX = juce::jlimit (-1.0f, 1.0f, lfoTaps[A][0]);
    // An off slot gets -1, which lies outside the 0 to 1 of a lit LED. The exponent darkens the
    // middle of the LFO's swing: a tap at 0 gives 0.5 to the power 1.35, about 0.39, while both
    // ends stay at 0 and 1.
    const float value = ! r.on ? -1.0f : (gate ? juce::jlimit (0.0f, 1.0f, gateMeterShown[A])
                                               : std::pow ((lfoX + 1.0f) / 2.0f, 1.35f));
    // The comparison is with the value last drawn, not with the last tick's, so a slow drift adds
    // up until it passes 0.004 and is then drawn.
    if (lfoLed.slot != A || lfoLed.gateMode != gate || lfoLed.shownOn != r.on
        || std::abs (value - lfoLed.shownValue) > 0.004f)
    {
        lfoLed.slot = A;
        lfoLed.gateMode = gate;
        lfoLed.slotOn = r.on;
        lfoLed.shownOn = r.on;
        lfoLed.shownValue = value;
        lfoLed.gateOpening = gateMeterShown[A];
        lfoLed.lfoX = lfoX;
        lfoLed.repaint();
    }
    else if (! r.on)
    {
        lfoLed.lfoX = lfoX;                          // not drawn while the slot is off
        lfoLed.gateOpening = gateMeterShown[A];
    }
    // These are passed on with every refresh and cause no repaint here. Phase and beat phase are
    // reduced to their fraction, while the cycle goes through whole, as it does in the LFO
    // calculation.
    lfoLed.shownWave = mirrorWave[A];
    lfoLed.shownPhase = fraction (m.phase);
    lfoLed.shownBeatPhase = fraction (m.beatPhase);
    lfoLed.shownCycle = m.cycle;
    waveButtons[A].setLivePhase (m.phase, m.cycle);
}

// 25. Signal-path chips (left alone while a chip is being dragged); a chip whose light alone moved repaints only
//     its light.
void VeloraReverbAudioProcessorEditor::updateSignalPath (const SlotStates& slots)
{
    using P = VeloraReverbAudioProcessor;
    // During a drag the chips keep the state they had. Writing the parameters' places into them
    // now would work against the user's movement.
    if (signalPath.dragChip >= 0 && signalPath.dragging)
        return;

    const int A = activeFxSlot == 1 ? 1 : 0;
    FxChipState chips[2];
    for (int s = 0; s < 2; ++s)
    {
        chips[s].on = slots[(size_t) s].on;
        chips[s].place = clampedPlace ((int) param (ParamId::fx[s].target));
        chips[s].fxType = slots[(size_t) s].T;
        chips[s].style = slots[(size_t) s].style;
        // Maps the LFO's range of -1 to 1 onto a brightness of 0 to 1, so a tap at 0 shows a
        // half-lit lamp.
        chips[s].lfoLevel = lfoTaps[s][0] / 2.0f + 0.5f;
        chips[s].locked = processor.padlockFlags[s == 0 ? P::LockFx1 : P::LockFx2].load();
    }
    const bool parallel = param (ParamId::fxParallel) > 0.5f;

    auto sameButLevel = [] (const FxChipState& a, const FxChipState& b)
    {
        return a.on == b.on && a.place == b.place && a.fxType == b.fxType && a.style == b.style && a.locked == b.locked;
    };
    // Compares with what the widget holds from its last repaint. Everything but the light level
    // has to be equal before the small repaint is enough; a new field in FxChipState that affects
    // the drawing must be added to sameButLevel, or its change would not show.
    const bool onlyLevels = sameButLevel (chips[0], signalPath.chips[0]) && sameButLevel (chips[1], signalPath.chips[1])
                         && parallel == signalPath.parallel && A == signalPath.activeSlot;
    if (onlyLevels)
    {
        for (int s = 0; s < 2; ++s)
        {
            if (chips[s].on && std::abs (chips[s].lfoLevel - signalPath.chips[s].lfoLevel) > 0.004f)
            {
                // Stored only together with a repaint, so changes below the tolerance add up until
                // one is large enough to draw. A chip that is off has no light to update.
                signalPath.chips[s] = chips[s];
                const auto light = signalPath.lightCentre (s); // its glow is 14 units across
                // The 16-unit square leaves one unit of margin around the glow on each side.
                // Rounding outwards to whole pixels keeps its edge from being left behind.
                signalPath.repaint (juce::Rectangle<float> (light.x - 8.0f, light.y - 8.0f, 16.0f, 16.0f)
                                        .getSmallestIntegerContainer());
            }
        }
        return;
    }
    signalPath.chips[0] = chips[0];
    signalPath.chips[1] = chips[1];
    signalPath.parallel = parallel;
    signalPath.activeSlot = A;
    signalPath.repaint();
}

// 26, 27. The scope: the active slot's LFO, or the gate's envelope or transfer curve with its opening. While only the
//         LFO's dot or the gate's opening moves, only that strip repaints.
void VeloraReverbAudioProcessorEditor::updateScope (const SlotStates& slots)
{
    // Works in three steps whose order matters: compare the new state with what the scope holds,
    // store the new state, then repaint the smallest area that covers the difference. Storing a
    // field before its comparison would hide the change.
    const int A = activeFxSlot == 1 ? 1 : 0;
    const auto& r = slots[(size_t) A];
    auto& sc = lfoScope;
    const int wave = r.sync ? std::min (r.wave, 19) : VeloraSmoothLFOMath::kPhiWave;
    const float livePhase = fraction (lfoMirror[A].phase);
    const float liveCycle = lfoMirror[A].cycle;
    // The cycle is an input to the wave just as the phase is, so a new value changes the whole
    // curve and not just the position of the dot.
    bool wholeScope = sc.wave != wave || sc.slotOn != r.on || sc.lfoSynced != r.sync || sc.slot != A
                      || sc.liveCycle != liveCycle;
    // The pointing hand follows sync because a click chooses a wave only while the LFO is synced.
    if (sc.lfoSynced != r.sync)
        sc.setMouseCursor (r.sync ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    // Kept from before the update because the place the dot leaves has to be repainted as well.
    const float dotWasAt = sc.livePhase;
    sc.wave = wave;
    sc.liveCycle = liveCycle;
    sc.slotOn = r.on;
    sc.lfoSynced = r.sync;
    sc.slot = A;

    const auto& id = ParamId::fx[A];
    // These defaults stand for every type that is not a gate. Being constant, they compare equal
    // from the second refresh on and do not cause repaints in the LFO view.
    bool gateMode = false, gateOn = false, gateSynced = true;
    int gateStyle = 0;
    float hold = 0.25f, release = 0.08f, threshold = -30.0f, floorDb = -60.0f, opening = 0.0f;
    juce::String label;
    if (r.T == GateExpander)
    {
        const double bpm = hostTempoForSync (processor.hostBpm.load());
        gateMode = true;
        gateOn = r.on;
        gateSynced = r.sync;
        gateStyle = juce::jlimit (0, kFxStyleCount[FxFamilyGate] - 1, (int) param (id.style[FxFamilyGate]));
        const float tune = param (id.tune);
        const float u = juce::jlimit (0.0f, 1.0f, tune / 100.0f);
        // With sync the knob is first snapped to a step, which is turned into seconds at the
        // host's tempo; without sync the knob position gives the seconds directly.
        hold = r.sync ? (float) FxKnobLaw::gateHoldSyncedSeconds (FxKnobLaw::gateHoldStep (u), std::max (bpm, 20.0))
                      : (float) FxKnobLaw::gateHoldSeconds (u);
        release = (float) FxKnobLaw::gateReleaseSeconds (juce::jlimit (0.0f, 1.0f, param (id.mod) / 100.0f));
        threshold = FxKnobLaw::gateThresholdDb (juce::jlimit (0.0f, 1.0f, param (id.feedback) / 100.0f));
        floorDb = FxKnobLaw::gateFloorDb (param (id.depth) / 100.0f);
        opening = gateMeterShown[A];
        // The knob is rounded to one of nine names, 0 to 8: a tune of 50 gives 4, and 60 gives 4.8
        // and so 5. Without sync the label shows the time itself.
        label = "hold " + (r.sync ? juce::String (kGateHoldNames[juce::jlimit (0, 8, (int) std::lround (8.0f * tune / 100.0f))])
                                  : timeText (hold));
    }

    if (sc.gateMode != gateMode)
        sc.setTooltip (gateMode
            ? "The gate: how it opens on each hit, holds and shuts (Classic, Reverse), or how it turns the quiet "
              "parts down (Expander, Tail Tightener: level in across, level out up). The bar on the right "
              "shows how open it is now."
            : "The LFO of this FX over one cycle, with where it is now.\nClick to choose its wave shape (with BPM LFO on).");

    // The gate's curve depends on all of these, so a change in any one redraws everything. The
    // float comparisons have small tolerances, so tiny differences that would not be visible do
    // not count.
    wholeScope = wholeScope || sc.gateMode != gateMode || sc.gateOn != gateOn || sc.gateSynced != gateSynced
                 || sc.gateStyle != gateStyle || sc.gateLabel != label
                 || std::abs (sc.gateHoldSeconds - hold) >= 0.0001f
                 || std::abs (sc.gateReleaseSeconds - release) >= 0.0001f
                 || std::abs (sc.gateThresholdDb - threshold) >= 0.01f || std::abs (sc.gateFloorDb - floorDb) >= 0.01f;
    // The dot is drawn only in the LFO view of a slot that is on; the opening only in the gate view.
    const bool dotMoved = ! gateMode && r.on && std::abs (dotWasAt - livePhase) > 0.0001f;
    const bool openingMoved = gateMode && std::abs (sc.gateOpening - opening) > 0.004f;
    sc.gateMode = gateMode;
    sc.gateOn = gateOn;
    sc.gateSynced = gateSynced;
    sc.gateStyle = gateStyle;
    sc.gateHoldSeconds = hold;
    sc.gateReleaseSeconds = release;
    sc.gateThresholdDb = threshold;
    sc.gateFloorDb = floorDb;
    sc.gateLabel = label;
    // When only the dot counts and it has hardly moved, the stored phase is left alone. It then
    // still names the place where the dot was drawn, so small steps add up and the right area is
    // cleared later. With the slot off or in gate view no dot is drawn, so the phase can be stored
    // freely.
    if (wholeScope || dotMoved || ! r.on || gateMode)
        sc.livePhase = livePhase; // drawn only as far as it was repainted
    // The same rule for the opening: it is stored only when it is about to be drawn, so slow
    // changes are measured from the value on screen.
    if (wholeScope || openingMoved)
        sc.gateOpening = opening;

    if (wholeScope)
        sc.repaint();
    else if (dotMoved)
    {
        // Two areas are needed: the first erases the dot at its old place, the second draws it at
        // the new one.
        sc.repaint (sc.liveDotArea (dotWasAt));
        sc.repaint (sc.liveDotArea (livePhase));
    }
    else if (openingMoved)
        sc.repaint (sc.gateMeterArea());
}

// 28. Place buttons: the active slot's place, in its accent.
void VeloraReverbAudioProcessorEditor::updatePlaceButtons()
{
    const int A = activeFxSlot == 1 ? 1 : 0;
    const int activePlace = clampedPlace ((int) param (A == 0 ? ParamId::fxTarget : ParamId::fx2Target));
    const juce::Colour accent (A == 1 ? 0xff2dd4bfu : 0xff38bdf8u);
    for (auto& b : placeButtons)
    {
        // Set without a notification, so following the parameter does not act like a click on the
        // button.
        if (b.getToggleState() != (b.place == activePlace))
            b.setToggleState (b.place == activePlace, juce::dontSendNotification);
        if (b.accent != accent)
        {
            b.accent = accent;
            b.repaint();
        }
    }
}

// 29. FX preset name of the active slot.
void VeloraReverbAudioProcessorEditor::updateFxPresetName()
{
    const int A = activeFxSlot == 1 ? 1 : 0;
    SetIfChanged::text (fxPresetNameButton,
                        "FX " + juce::String (A + 1) + ":  " + processor.getFxPresetDisplayName (A));
}

// 31. Badge: shown while padlocks show or any is closed; counts the closed ones (the gain padlock aside).
void VeloraReverbAudioProcessorEditor::updateBadge()
{
    const int lockedCount = closedPadlockCount();
    // The count comes from the same function as the menus', so badge and menus give the same
    // number. Tooltip and drawing are renewed only when the count or the mode changed, while
    // visibility is checked on every refresh.
    if (padlockBadge.padlocksShown != padlocksShown || padlockBadge.lockedCount != lockedCount)
    {
        padlockBadge.padlocksShown = padlocksShown;
        padlockBadge.lockedCount = lockedCount;
        padlockBadge.setTooltip (padlocksShown
            ? juce::String ("Click to hide all Dice Padlocks (locked parameters stay active).\nRight-click to Unlock All.")
            : juce::String (lockedCount) + (lockedCount == 1 ? " parameter is" : " parameters are")
                  + " currently locked during Dice Rolls.\nLeft-Click: Show Padlocks  |  Right-Click: Unlock All");
        padlockBadge.repaint();
    }
    SetIfChanged::visible (padlockBadge, lockedCount > 0 || padlocksShown);
}

// 32. Padlocks: each follows its flag; which show depends on the view.
void VeloraReverbAudioProcessorEditor::updatePadlocks()
{
    using P = VeloraReverbAudioProcessor;
    const int A = activeFxSlot == 1 ? 1 : 0;
    for (int i = 0; i < P::NumLockableParams; ++i)
    {
        auto* lock = padlocks[i].get();
        if (lock == nullptr)
            continue;
        SetIfChanged::toggle (*lock, processor.padlockFlags[i].load());

        // The chain is tested from the top and the first match decides, so the order matters. The
        // gain's padlock stays hidden, and the two FX padlocks follow the active slot even while
        // the others are hidden. The remaining ones follow padlocksShown, except those hidden by
        // the view that is open: 0 to 6, 12, 13 and 17 by the FX view, and 4, 5, 6 and 12 by the
        // ducker setup or the algo lab.
        bool visible = padlocksShown;
        if (i == P::LockGain)
            visible = false;
        else if (i == P::LockFx1)
            visible = A == 0;
        else if (i == P::LockFx2)
            visible = A == 1;
        else if (fxViewOpen && (i <= 6 || i == 12 || i == 13 || i == 17))
            visible = false;
        else if ((i == 4 || i == 5 || i == 6 || i == 12) && (duckerSetupOpen || algoLabOpen))
            visible = false;
        SetIfChanged::visible (*lock, visible);
    }
    // The FX view has its own pair of padlocks on the same two flags, so closing one there also
    // closes its counterpart on the strip. One of the pair shows at a time, the active slot's.
    for (int s = 0; s < 2; ++s)
    {
        if (auto* lock = fxViewPadlocks[s].get())
        {
            SetIfChanged::toggle (*lock, processor.padlockFlags[s == 0 ? P::LockFx1 : P::LockFx2].load());
            SetIfChanged::visible (*lock, fxViewOpen && A == s);
        }
    }
}

// 33. Memory slots.
void VeloraReverbAudioProcessorEditor::updateMemorySlots()
{
    for (int i = 0; i < 3; ++i)
    {
        if (auto* b = memorySlotButtons[i].get())
        {
            const bool used = processor.memorySlotUsed[i];
            // The active slot is one number, so at most one button is marked. A value outside 0 to
            // 2 marks none.
            const bool active = processor.activeMemorySlot == i;
            if (b->hasContent != used || b->isActive != active)
            {
                b->hasContent = used;
                b->isActive = active;
                b->repaint();
            }
        }
    }
}

// 34. Panner: repainted when its position, orbit source or hover changed; while only the orbit moved, only the part
//     the orbit moves.
void VeloraReverbAudioProcessorEditor::repaintPannerIfMoved()
{
    // Two hashes stand for two sizes of repaint: this one covers what needs the whole panner, the
    // next one what moves with the orbit. A newly drawn value has to be added to the one that
    // matches its area, or its change would not be noticed.
    ViewHasher whole;
    whole.addFloat (param (ParamId::panX));
    whole.addFloat (param (ParamId::panY));
    whole.addFloat (param (ParamId::panZ));
    whole.addInt (panner.orbitSource);
    whole.addBool (panner.isMouseOverOrDragging());
    ViewHasher orbit;
    for (float o : panner.orbitOffset)
        orbit.addFloat (o);
    // Head and count are included so that a growing trail is redrawn even when the offset itself
    // is the same as on the last tick.
    orbit.addInt (panner.trailHead);
    orbit.addInt (panner.trailCount);

    if (whole.h != panHash)
    {
        panner.repaint();
        panner.repaintOrbit (true);
    }
    else if (orbit.h != orbitHash)
        panner.repaintOrbit (false);
    // Both are stored whichever branch ran. A full repaint thus also settles the orbit's change,
    // and the next refresh does not repaint it a second time.
    panHash = whole.h;
    orbitHash = orbit.h;
}

// 35. The canvas: only the areas whose drawing changed since they were last shown.
void VeloraReverbAudioProcessorEditor::repaintChangedCanvasAreas()
{
    const auto now = readCanvasState();
    // The first pass has nothing to compare with, so it records the state as the baseline and asks
    // for no repaint.
    if (! canvasShown)
    {
        shownCanvas = now;
        canvasShown = true;
        return;
    }
    // The result is kept in a member and replaced on every later pass, so it is empty after a pass
    // in which nothing changed. The comparison needs the old state and must therefore come before
    // shownCanvas is overwritten.
    lastRepaintedAreas = changedCanvasAreas (shownCanvas, now);
    shownCanvas = now;
    if (lastRepaintedAreas.empty())
        return;
    // Counts the refreshes that repainted something, not the areas: three changed areas in one
    // pass add 1.
    ++viewRefreshCount;
    for (auto area : lastRepaintedAreas)
        canvas.repaintBackground (boundsOf (area));
}
