// FX slot changes while a note sounds: a new type (every pair, the orbit and the gate among them), place (every pair),
// LFO wave or style, and a slot switched on or off, on both slots, behind classic and Nova algorithms. A 220 Hz sine at
// -12 dBFS plays through the engine (wet only, or with the dry level up where a slot sits on the dry path); the peak
// above 3 kHz from 20 ms before a change to 250 ms after it stays below -70 dBFS, or within 6 dB of the louder of the
// renders held at the old and at the new setting (the ring modulator, for one, makes overtones of its own, and they
// come and go with what it hears: the 100 ms just before a change count as held at the old setting too).
//
// The changes of a case follow each other every 300 ms in one render (a chain of settings), so one engine hears many
// changes; a chain starts from a fresh engine after half a second of the note. The FX Mod knob sits at 0 so the
// Vortex's circling voices stand still and its held render has nothing above 3 kHz either.
//
// A second table sets the FX knobs at random (seeded), and where the gate or the sidechain pump takes part, to values
// that hold the note down (a gate keyed above the note stays closed): types out of and into them on both slots, place
// changes and switches at dry 0 and 100, a change undone 10 ms later, and automation sweeping through all twelve
// types in 0.3 s. A gate left closed must hand the note back through a glide, never snap it open.
//
// A third table moves every type but the gate (the styles of the styled types shared between its two cases) through
// every place pair under drum-like bursts (low-passed noise, little of their own above 3 kHz) with the knobs at random,
// the Feedback / Resonance knob high in half of the chains: each move falls between two hits, and the first hit after
// it must not ring where the held renders do not (the Dawn filter, restarted wide open, rang above 3 kHz as its first
// onset closed it).
//
// A fourth table moves the choices that shape a type while it plays, with the knobs at random, at every place on both
// slots, at 48 kHz and with the engine at 4x: every Bloom pair on every type and style that blooms, every LFO division
// pair on the Golden Section and Tape chorus (their delays follow the LFO's rate) and four divisions of every other
// type and style, host tempo changes, and starts of a Classic chorus on an LFO wave that jumps under Bloom. A last test
// holds the chorus on every LFO wave.

#include "EngineTestRig.h"

#include "dsp/fx/FxLfo.h"
#include "dsp/reverb/FxPlacement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <initializer_list>
#include <iterator>
#include <map>
#include <mutex>
#include <random>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 480;             // 10 ms: every change falls on a block start
constexpr int kSettleBlocks = 50;       // the note plays 0.5 s before the first change
constexpr int kSpacingBlocks = 30;      // 0.3 s from one change to the next
constexpr double kBeforeSeconds = 0.02; // the peak is taken from 20 ms before a change ...
constexpr double kAfterSeconds = 0.25;  // ... to 250 ms after it
constexpr double kClickBoundDbfs = -70.0;
constexpr double kOwnMarginDb = 6.0;

const char* const kTypeNames[kNumFxTypes] = { "Vortex", "Binaural", "Halo",   "Pump",   "Filter", "RingMod",
                                              "Choir",  "Flanger",  "Chorus", "Phaser", "Orbit",  "Gate" };
const char* const kPlaceNames[3] = { "Reverb", "Dry", "Both" };

// What one FX slot is set to. `style` is the style of the type's family (filter, flanger, chorus, phaser or gate).
struct Slot
{
    bool on = true;
    int type = 0;
    int place = FxPlace::Reverb;
    bool sync = true;
    int wave = 0;
    int style = 0;
    float depth = 0.8f;
    float knobs[4] = { 0.5f, 0.5f, 0.0f, 0.5f }; // feedback, tune, mod, tone
    int bloom = 0;           // the Bloom choice: Off, 25, 50, 75, 100 %
    int division = 11;       // the LFO division choice ("1 Bar")
    double bpm = 120.0;      // the host tempo
    // Types the slot passes through on its way here, each for `viaBlocks` blocks (a change undone, a sweep).
    std::vector<int> via;
    int viaBlocks = 0;

    // Settings that sound the same share a key: every slot that is off.
    using Key = std::tuple<bool, int, int, bool, int, int, float, float, float, float, float, int, int, double>;
    Key key() const
    {
        return on ? std::make_tuple(true, type, place, sync, wave, style, depth, knobs[0], knobs[1], knobs[2], knobs[3],
                                    bloom, division, bpm)
                  : std::make_tuple(false, 0, 0, true, 0, 0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0, 0, 0.0);
    }

    std::string name() const
    {
        if (!on)
            return std::string(kTypeNames[type]) + " off";
        char text[256];
        std::snprintf(text, sizeof text,
                      "%s at %s, LFO %s %d division %d at %.0f BPM, style %d, bloom %d%%, depth %.3f knobs %.3f %.3f "
                      "%.3f %.3f",
                      kTypeNames[type], kPlaceNames[place], sync ? "synced" : "free", wave, division, bpm, style,
                      25 * bloom, depth, knobs[0], knobs[1], knobs[2], knobs[3]);
        std::string out = text;
        if (!via.empty())
        {
            out += " (by way of";
            for (int t : via)
                out += std::string(" ") + kTypeNames[t];
            out += ", " + std::to_string(viaBlocks) + " blocks each)";
        }
        return out;
    }

    // The slot as it plays while passing through the via step `i`.
    Slot passing(size_t i) const
    {
        Slot s = *this;
        s.type = via[i];
        s.via.clear();
        return s;
    }
};

struct Case
{
    std::string name;
    int ui = 0;
    int position = 1;
    float dry = 0.0f;
    int slot = 0;             // the slot that changes
    bool otherSlotOn = false; // the other slot plays a chorus at place Reverb meanwhile
    std::vector<std::vector<Slot>> chains;
    int block = kBlock;          // samples per block: every change falls on a block start
    int spacing = kSpacingBlocks; // blocks from one change to the next
    // Held renders count with their loudest stretch (from where the change would come to their end): with the knobs at
    // random some types tick now and then while held (the Vortex's moving voices, the ring modulator's overtones as
    // the note tracker settles), which is not a change clicking.
    bool heldWhole = false;
    // 80 ms low-passed noise bursts every 400 ms instead of the sine, each change 160 ms before a hit.
    bool bursts = false;
    // The engine runs at this multiple of 48 kHz, as the processor runs it oversampled (blocks and times stay the
    // same in seconds).
    int oversampling = 1;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// One slot on or off with a type at a level, its Mod knob at 0 and its other knobs in the middle (or as given).
void setSlot(VeloraReverbDSP::FxSlotParams& fx, bool on, int type, float depth,
             const float (&knobs)[4] = Slot {}.knobs)
{
    fx.enabled = on;
    fx.type = type;
    fx.depth = depth;
    fx.feedback = knobs[0];
    fx.tune = knobs[1];
    fx.mod = knobs[2];
    fx.tone = knobs[3];
}

// The settings of the case and of the changing slot, as the render path writes them before each block.
void apply(EngineRig& rig, const Case& c, const Slot& s)
{
    VeloraReverbDSP::BlockParams& p = rig.params;
    p.uiAlgo = c.ui;
    p.position = c.position;
    p.dry = c.dry;
    p.reverb = 1.0f;
    p.decay = 2.0f;
    p.preDelayMs = 0.0f;
    if (c.otherSlotOn)
        setSlot(p.fx[1 - c.slot], true, Chorus, 0.5f);
    VeloraReverbDSP::FxSlotParams& fx = p.fx[c.slot];
    setSlot(fx, s.on, s.type, s.depth, s.knobs);
    fx.lfoSync = s.sync;
    fx.lfoWave = s.wave;
    fx.lfoDiv = s.division;
    p.bpm = s.bpm;
    rig.dsp->fxEngine[c.slot].ringBloom = 0.25f * static_cast<float>(s.bloom); // as the render path writes it
    rig.dsp->requestedFxPlace[c.slot] = s.place;
    if (VeloraStereo3DFXEngine::styleFamilyOf(s.type) >= 0)
        rig.dsp->fxEngine[c.slot].requestedStyle[VeloraStereo3DFXEngine::styleFamilyOf(s.type)] = s.style;
    if (s.type == GateExpander)
        rig.dsp->gateStyle[c.slot] = s.style;
}

// The peaks above 3 kHz of a change: around it, and over the 100 ms before it (the old setting held).
struct ChangePeaks
{
    double around, before;
    double whole; // from the first change's stretch to the end of the render
};

// Drum-like hits: 80 ms of noise low-passed at 400 Hz (two one-pole stages: 35 dB down at 3 kHz, so a filter ringing
// there stands out) every 400 ms, one hit starting at `firstHit` seconds (and the ones before it on the same grid).
std::vector<float> drumBursts(size_t n, double firstHit, double rate)
{
    std::vector<float> v(n, 0.0f);
    const double period = 0.4, length = 0.08;
    const float a = 1.0f - static_cast<float>(std::exp(-2.0 * 3.14159265358979 * 400.0 / rate));
    float lp[2] = { 0.0f, 0.0f };
    uint32_t seed = 3408u;
    for (size_t i = 0; i < n; ++i)
    {
        const double t = std::fmod(static_cast<double>(i) / rate - firstHit + 100.0 * period, period);
        seed = seed * 1664525u + 1013904223u;
        float x = t < length ? static_cast<float>(seed >> 8) / 8388608.0f - 1.0f : 0.0f;
        for (float& stage : lp)
            x = stage += a * (x - stage);
        v[i] = 2.0f * x;
    }
    return v;
}

// Renders the sine (or the bursts) through a fresh engine set to chain[0], moving to chain[i] (by way of its via
// types) after settle + (i - 1) x c.spacing blocks, and returns the peaks of each change (for a chain of one setting:
// around the time its first change would come). The stretch after a change runs from its last via step.
std::vector<ChangePeaks> chainPeaks(const Case& c, const std::vector<Slot>& chain, int extraBlocks = 0)
{
#if defined(__SSE__) || defined(__x86_64__)
    _mm_setcsr(_mm_getcsr() | 0x8040); // as the processor renders
#endif
    EngineRig rig(kRate, c.oversampling);
    const double rate = kRate * c.oversampling;
    rig.dsp->activeFxPlace[c.slot] = chain.front().place;
    const int block = c.block * c.oversampling;
    const int settle = kSettleBlocks * kBlock / c.block;
    const int changes = std::max(1, static_cast<int>(chain.size()) - 1);
    const int blocks = settle + (changes - 1) * c.spacing + c.spacing + extraBlocks;
    std::vector<float> left(static_cast<size_t>(blocks * block)), right;
    for (size_t i = 0; i < left.size(); ++i)
        left[i] = 0.25f * static_cast<float>(std::sin(2.0 * 3.14159265358979 * 220.0 * static_cast<double>(i) / rate));
    if (c.bursts)
        left = drumBursts(left.size(), static_cast<double>(settle * block) / rate + 0.16, rate);
    right = left;
    for (int b = 0; b < blocks; ++b)
    {
        const int step = b < settle ? 0 : 1 + (b - settle) / c.spacing;
        const Slot& s = chain[static_cast<size_t>(std::min(step, static_cast<int>(chain.size()) - 1))];
        const int into = b < settle ? 0 : (b - settle) % c.spacing;
        const int viaStep = s.viaBlocks > 0 ? into / s.viaBlocks : 0;
        if (step > 0 && step < static_cast<int>(chain.size()) && viaStep < static_cast<int>(s.via.size()))
            apply(rig, c, s.passing(static_cast<size_t>(viaStep)));
        else
            apply(rig, c, s);
        rig.dsp->render(left.data() + b * block, right.data() + b * block, block, rig.params);
    }
    const ClickMeter meter(left, right, rate);
    std::vector<ChangePeaks> peaks;
    for (int i = 0; i < changes; ++i)
    {
        const Slot& to = chain[static_cast<size_t>(std::min(i + 1, static_cast<int>(chain.size()) - 1))];
        const double at = static_cast<double>((settle + i * c.spacing) * block) / rate;
        const double passed = static_cast<double>(to.via.size() * static_cast<size_t>(to.viaBlocks * block)) / rate;
        peaks.push_back({ meter.peakDbfs(at - kBeforeSeconds, at + passed + kAfterSeconds),
                          meter.peakDbfs(at - kBeforeSeconds - 0.1, at - kBeforeSeconds),
                          meter.peakDbfs(at - kBeforeSeconds, static_cast<double>(left.size()) / rate) });
    }
    return peaks;
}

// A chain covering every ordered pair of `count` values: 0 1 0 2 ... 0 n-1 0, then 1 2 1 3 ... 1, and so on.
std::vector<std::vector<int>> pairChains(int count)
{
    std::vector<std::vector<int>> chains;
    for (int a = 0; a + 1 < count; ++a)
    {
        std::vector<int> chain { a };
        for (int b = a + 1; b < count; ++b)
            chain.insert(chain.end(), { b, a });
        chains.push_back(chain);
    }
    return chains;
}

// Every type pair at place Reverb.
std::vector<std::vector<Slot>> typeChains()
{
    std::vector<std::vector<Slot>> chains;
    for (const auto& types : pairChains(kNumFxTypes))
    {
        std::vector<Slot> chain;
        for (int t : types)
        {
            Slot s;
            s.type = t;
            chain.push_back(s);
        }
        chains.push_back(chain);
    }
    return chains;
}

// For each type: every place pair, then off and on again at each place.
std::vector<std::vector<Slot>> placeAndSwitchChains()
{
    std::vector<std::vector<Slot>> chains;
    for (int t = 0; t < kNumFxTypes; ++t)
    {
        std::vector<Slot> chain;
        for (const auto& places : pairChains(3))
            for (int place : places)
            {
                Slot s;
                s.type = t;
                s.place = place;
                chain.push_back(s);
            }
        for (int place : { FxPlace::Dry, FxPlace::Both, FxPlace::Reverb })
            for (bool on : { true, false, true })
            {
                Slot s;
                s.type = t;
                s.place = place;
                s.on = on;
                chain.push_back(s);
            }
        chains.push_back(chain);
    }
    return chains;
}

// For each type: LFO wave changes and the sync switched off and on; for the styled types every style pair.
std::vector<std::vector<Slot>> lfoAndStyleChains()
{
    const int styleCount[kNumFxTypes] = { 0, 0, 0, 0, 3, 0, 0, 3, 4, 4, 0, 4 };
    std::vector<std::vector<Slot>> chains;
    for (int t = 0; t < kNumFxTypes; ++t)
    {
        std::vector<Slot> chain;
        for (const auto& [sync, wave] : { std::pair { true, 0 }, { true, 17 }, { true, 3 }, { false, 3 }, { true, 9 } })
        {
            Slot s;
            s.type = t;
            s.sync = sync;
            s.wave = wave;
            chain.push_back(s);
        }
        for (const auto& styles : pairChains(styleCount[t]))
            for (int style : styles)
            {
                Slot s = chain.back();
                s.style = style;
                chain.push_back(s);
            }
        chains.push_back(chain);
    }
    return chains;
}

// Knobs at random for a chain, seeded; where the gate or the pump takes part, set to hold the note down: the gate's
// key high-passed far above 220 Hz (Tone 0.8 and up) at a deep floor (depth 0.9 and up), the pump at a steep duck.
void randomKnobs(std::vector<Slot>& chain, uint32_t seed, int holdsDown)
{
    std::mt19937 random(seed);
    auto draw = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
    const float depth = holdsDown == GateExpander ? draw(0.9f, 1.0f) : draw(0.6f, 1.0f);
    float knobs[4] = { draw(0.0f, 1.0f), draw(0.0f, 1.0f), draw(0.0f, 1.0f), draw(0.0f, 1.0f) };
    if (holdsDown == GateExpander)
        knobs[3] = draw(0.8f, 1.0f);
    if (holdsDown == SidechainPump)
        knobs[0] = draw(0.7f, 1.0f);
    const int style = static_cast<int>(random() % 4);
    for (Slot& s : chain)
    {
        s.depth = depth;
        std::copy(std::begin(knobs), std::end(knobs), std::begin(s.knobs));
        if (s.type == GateExpander)
            s.style = style == 1 ? 0 : style; // the Reverse gate only swells on hits, which a steady note never makes
    }
}

Slot slotOf(int type, int place = FxPlace::Reverb)
{
    Slot s;
    s.type = type;
    s.place = place;
    return s;
}

// Out of `holder` into every other type and back, in two chains with their own random knobs.
std::vector<std::vector<Slot>> outOfAndInto(int holder, uint32_t seed)
{
    std::vector<std::vector<Slot>> chains;
    for (int half = 0; half < 2; ++half)
    {
        std::vector<Slot> chain { slotOf(holder) };
        for (int t = half; t < kNumFxTypes; t += 2)
            if (t != holder)
                chain.insert(chain.end(), { slotOf(t), slotOf(holder) });
        randomKnobs(chain, seed + static_cast<uint32_t>(half), holder);
        chains.push_back(chain);
    }
    return chains;
}

// The gate and the pump holding the note down: every place pair, then off and on again at each place.
std::vector<std::vector<Slot>> closedPlacesAndSwitches(uint32_t seed)
{
    std::vector<std::vector<Slot>> chains;
    for (int holder : { GateExpander, SidechainPump })
        for (int round = 0; round < 2; ++round)
        {
            std::vector<Slot> chain;
            for (const auto& places : pairChains(3))
                for (int place : places)
                    chain.push_back(slotOf(holder, place));
            for (int place : { FxPlace::Dry, FxPlace::Both, FxPlace::Reverb })
                for (bool on : { true, false, true })
                {
                    Slot s = slotOf(holder, place);
                    s.on = on;
                    chain.push_back(s);
                }
            randomKnobs(chain, seed + static_cast<uint32_t>(holder * 8 + round), holder);
            chains.push_back(chain);
        }
    return chains;
}

// Changes undone 10 ms later (A -> B -> A) with the gate or the pump as A or as B (blocks of 5 ms); then automation
// sweeping through all twelve types in a third of a second, up and down.
std::vector<std::vector<Slot>> undone(uint32_t seed)
{
    std::vector<std::vector<Slot>> chains;
    for (int holder : { GateExpander, SidechainPump })
    {
        std::vector<Slot> chain { slotOf(holder) };
        for (int t = 0; t < kNumFxTypes; ++t)
        {
            if (t == holder)
                continue;
            Slot back = slotOf(holder);
            back.via = { t };
            back.viaBlocks = 2;
            Slot there = slotOf(t);
            Slot again = slotOf(t);
            again.via = { holder };
            again.viaBlocks = 2;
            chain.insert(chain.end(), { back, there, again, slotOf(holder) });
        }
        randomKnobs(chain, seed + static_cast<uint32_t>(holder), holder);
        chains.push_back(chain);
    }
    return chains;
}

std::vector<std::vector<Slot>> swept(uint32_t seed)
{
    std::vector<std::vector<Slot>> chains;
    for (int round = 0; round < 2; ++round)
    {
        Slot up = slotOf(kNumFxTypes - 1), down = slotOf(0);
        for (int t = 1; t + 1 < kNumFxTypes; ++t)
            up.via.push_back(t);
        down.via.assign(up.via.rbegin(), up.via.rend());
        up.viaBlocks = down.viaBlocks = 6; // 11 steps of 30 ms
        std::vector<Slot> chain { slotOf(0), up, down, up };
        randomKnobs(chain, seed + 100u + static_cast<uint32_t>(round), GateExpander);
        chains.push_back(chain);
    }
    return chains;
}

// Into a gate keyed far above the note (its key high-passed at about 3 kHz, threshold -30 dB, floor -57 dB), of every
// style but the Reverse gate (which only swells on hits): a held render keeps the note down, and a gate that takes over
// must not take the start of its key filter for a hit, open for its hold and then shut at its fast release. Changes
// come every 310 ms, so each one meets the note at another phase.
std::vector<std::vector<Slot>> intoAGateKeyedAboveTheNote()
{
    std::vector<std::vector<Slot>> chains;
    for (int style : { 0, 2, 3 })
        for (float hold : { 0.2f, 0.5f })
        {
            std::vector<Slot> chain;
            for (int from : { Chorus, VortexPingPong, Flanger, Phaser, SweepingFilter, RingMod })
                chain.insert(chain.end(), { slotOf(from), slotOf(GateExpander) });
            for (Slot& s : chain)
            {
                s.depth = 0.95f;
                const float knobs[4] = { 0.5f, hold, 0.0f, 0.95f };
                std::copy(std::begin(knobs), std::end(knobs), std::begin(s.knobs));
                s.style = s.type == GateExpander ? style : 0;
            }
            chains.push_back(chain);
        }
    return chains;
}

// One type at every place pair with the given style, depth and knobs.
std::vector<Slot> everyPlacePair(int type, int style, float depth, const std::array<float, 4>& knobs)
{
    std::vector<Slot> chain;
    for (const auto& places : pairChains(3))
        for (int place : places)
        {
            Slot s = slotOf(type, place);
            s.style = style;
            s.depth = depth;
            std::copy(knobs.begin(), knobs.end(), std::begin(s.knobs));
            chain.push_back(s);
        }
    return chain;
}

// Every place pair, for each type and every other style of the styled types (the even ones or, `half` 1, the odd
// ones), with the knobs at random: the Feedback / Resonance knob high (0.85 and up) and the Mod knob past 0.6 (filters
// sweeping far up) in every other chain. Not the gate: a gate moved off the reverb hands back the tail it was holding
// down between the hits, which is louder than anything a held gate lets through.
std::vector<std::vector<Slot>> placeMovesOfEveryType(uint32_t seed, int half)
{
    const int styleCount[kNumFxTypes] = { 1, 1, 1, 1, 3, 1, 1, 3, 4, 4, 1, 0 };
    std::mt19937 random(seed);
    auto draw = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
    std::vector<std::vector<Slot>> chains;
    for (int t = 0; t < kNumFxTypes; ++t)
        for (int style = styleCount[t] > 1 ? half : 0; style < styleCount[t]; style += styleCount[t] > 1 ? 2 : 1)
        {
            const bool resonant = chains.size() % 2 == 0;
            const float depth = draw(0.6f, 1.0f);
            const float feedback = resonant ? draw(0.85f, 1.0f) : draw(0.0f, 1.0f);
            const float tune = draw(0.0f, 1.0f);
            const float mod = resonant ? draw(0.6f, 1.0f) : draw(0.0f, 1.0f);
            const float tone = draw(0.0f, 1.0f);
            chains.push_back(everyPlacePair(t, style, depth, { feedback, tune, mod, tone }));
        }
    return chains;
}

std::vector<Case> cases()
{
    std::vector<Case> list;
    list.push_back({ "Fx1EveryTypePairBehindBerryHolonomyII", 0, 1, 0.0f, 0, false, typeChains() });
    list.push_back({ "Fx2EveryTypePairBehindHatMonotileII", 11, 1, 0.0f, 1, false, typeChains() });
    list.push_back(
        { "Fx1EveryPlacePairAndSwitchBehindStudioClassicsIII", 9, 2, 0.7f, 0, false, placeAndSwitchChains() });
    list.push_back({ "Fx2BehindAChorusEveryPlacePairAndSwitchBehindJosephsonWellsII", 20, 1, 0.7f, 1, true,
                     placeAndSwitchChains() });
    list.push_back({ "Fx1LfoWavesAndStylesBehindConchShellII", 6, 1, 0.0f, 0, false, lfoAndStyleChains() });
    return list;
}

// The FX knobs away from their defaults, the gate and the pump holding the note down.
std::vector<Case> knobCases()
{
    std::vector<Case> list;
    auto heldWhole = [&] {
        for (Case& c : list)
            c.heldWhole = true;
    };
    list.push_back({ "Fx2OutOfAndIntoAClosedGateBehindEdfuSanctumI", 8, 0, 0.0f, 1, false,
                     outOfAndInto(GateExpander, 3401u) });
    list.push_back({ "Fx1OutOfAndIntoAClosedGateBehindPineConeI", 2, 0, 0.0f, 0, true,
                     outOfAndInto(GateExpander, 3402u) });
    list.push_back({ "Fx1OutOfAndIntoAPumpBehindKilonovaI", 18, 0, 0.0f, 0, false,
                     outOfAndInto(SidechainPump, 3403u) });
    list.push_back({ "Fx2ClosedPlacesAndSwitchesAtDry100BehindEdfuSanctumI", 8, 0, 1.0f, 1, false,
                     closedPlacesAndSwitches(3404u) });
    list.push_back({ "Fx1ClosedPlacesAndSwitchesAtDry0BehindTimeReflectionII", 15, 1, 0.0f, 0, false,
                     closedPlacesAndSwitches(3405u) });
    Case undoneCase { "Fx1ChangesUndoneBehindSpiralSpringI", 7, 0, 0.0f, 0, false, undone(3406u) };
    undoneCase.block = kBlock / 2;
    undoneCase.spacing = 2 * kSpacingBlocks; // 0.3 s
    list.push_back(undoneCase);
    Case sweptCase { "Fx2SweptThroughEveryTypeAtDry100BehindKilonovaI", 18, 0, 1.0f, 1, false, swept(3407u) };
    sweptCase.block = kBlock / 2;
    sweptCase.spacing = 4 * kSpacingBlocks; // 0.6 s: a sweep, then 250 ms
    list.push_back(sweptCase);
    Case keyedAbove { "Fx1IntoAGateKeyedFarAboveTheNoteBehindPineConeI", 2, 0, 0.0f, 0, false,
                      intoAGateKeyedAboveTheNote() };
    keyedAbove.spacing = kSpacingBlocks + 1;
    list.push_back(keyedAbove);
    Case drumsDry { "Fx2PlaceMovesOfEveryTypeUnderDrumsAtDry100BehindKilonovaI", 18, 0, 1.0f, 1, false,
                    placeMovesOfEveryType(3408u, 0) };
    // And the Dawn filter as it was reported ringing: resonance near full, sweeping far up, a long Dawn Time.
    drumsDry.chains.push_back(everyPlacePair(SweepingFilter, 2, 0.921f, { 0.989f, 0.03f, 0.805f, 0.593f }));
    Case drumsWet { "Fx1PlaceMovesOfEveryTypeUnderDrumsAtDry0BehindPineConeII", 2, 1, 0.0f, 0, false,
                    placeMovesOfEveryType(3409u, 1) };
    for (Case* c : { &drumsDry, &drumsWet })
    {
        c->bursts = true;
        c->spacing = 40; // a hit 160 ms after each change
        list.push_back(*c);
    }
    heldWhole();
    return list;
}

// The choices that shape a type's sound while it plays: Bloom, the LFO division and the host tempo (the chorus's Golden
// Section and Tape styles follow the LFO's rate), and the start of a chorus whose LFO wave jumps, with Bloom on.

// Every type with each of its styles.
std::vector<std::pair<int, int>> typesAndStyles(std::initializer_list<int> types)
{
    const int styleCount[kNumFxTypes] = { 1, 1, 1, 1, 3, 1, 1, 3, 4, 4, 1, 4 };
    std::vector<std::pair<int, int>> out;
    for (int t : types)
        for (int style = 0; style < styleCount[t]; ++style)
            out.emplace_back(t, style);
    return out;
}

std::vector<std::pair<int, int>> everyTypeAndStyle()
{
    return typesAndStyles({ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 });
}

// A slot of the type and style with its knobs at random (seeded): depth 0.6..1 and every knob anywhere, or with `high`
// the Feedback / Resonance knob high (0.85 and up) and Mod past 0.6; the LFO synced to a random wave and division.
Slot randomSlot(int type, int style, int place, std::mt19937& random, bool high)
{
    auto draw = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
    Slot s = slotOf(type, place);
    s.style = style;
    s.depth = draw(0.6f, 1.0f);
    s.knobs[0] = high ? draw(0.85f, 1.0f) : draw(0.0f, 1.0f);
    s.knobs[1] = draw(0.0f, 1.0f);
    s.knobs[2] = high ? draw(0.6f, 1.0f) : draw(0.0f, 1.0f);
    s.knobs[3] = draw(0.0f, 1.0f);
    s.sync = true;
    s.wave = static_cast<int>(random() % 20);
    s.division = static_cast<int>(random() % 17);
    return s;
}

// Chains through every ordered pair of `values`, each a copy of `base` with `field` set to the value.
template <typename T>
std::vector<std::vector<Slot>> pairsOf(const Slot& base, const std::vector<T>& values, T Slot::*field)
{
    std::vector<std::vector<Slot>> chains;
    for (const auto& indices : pairChains(static_cast<int>(values.size())))
    {
        std::vector<Slot> chain;
        for (int i : indices)
        {
            Slot s = base;
            s.*field = values[static_cast<size_t>(i)];
            chain.push_back(s);
        }
        chains.push_back(chain);
    }
    return chains;
}

void append(std::vector<std::vector<Slot>>& to, const std::vector<std::vector<Slot>>& chains)
{
    to.insert(to.end(), chains.begin(), chains.end());
}

// Every Bloom pair (Off, 25, 50, 75, 100 %) on every type that blooms, each style of the styled ones (or every
// `stride`-th of them), the places in turn from `firstPlace`, the knobs at random (high in every other one).
std::vector<std::vector<Slot>> bloomPairs(uint32_t seed, int firstPlace, int stride = 1)
{
    std::mt19937 random(seed);
    std::vector<std::vector<Slot>> chains;
    int n = 0, index = 0;
    for (const auto& [type, style] : typesAndStyles({ SweepingFilter, RingMod, Flanger, Chorus, Phaser }))
    {
        if (index++ % stride != 0)
            continue;
        const Slot base = randomSlot(type, style, (firstPlace + n) % 3, random, n % 2 == 0);
        ++n;
        append(chains, pairsOf(base, std::vector<int> { 0, 1, 2, 3, 4 }, &Slot::bloom));
    }
    return chains;
}

// Every pair of the 17 LFO divisions on the chorus styles that follow the LFO's rate (Golden Section and Tape), the
// knobs at random (high on one of the two), at `place`, on an LFO wave that does not jump (the Tape at a high Mod
// swings its heads wherever a jumping wave steps, held as much as after a change: a held render that misses the
// step would count it as a click).
std::vector<std::vector<Slot>> divisionPairsOnRateFollowingChorus(uint32_t seed, int place,
                                                                   std::initializer_list<int> styles = { 1, 3 })
{
    std::mt19937 random(seed);
    std::vector<int> divisions;
    for (int d = 0; d < 17; ++d)
        divisions.push_back(d);
    std::vector<std::vector<Slot>> chains;
    for (int style : styles)
    {
        Slot base = randomSlot(Chorus, style, place, random, style == 3);
        while (kFxLfoWaveJumps[base.wave])
            base.wave = static_cast<int>(random() % 20);
        append(chains, pairsOf(base, divisions, &Slot::division));
    }
    return chains;
}

// On every other type and style (or every `stride`-th of them from `first`): every pair of four divisions drawn at
// random, the places in turn.
std::vector<std::vector<Slot>> divisionPairsOfEveryOtherType(uint32_t seed, int firstPlace, int stride = 1,
                                                             int first = 0)
{
    std::mt19937 random(seed);
    std::vector<std::vector<Slot>> chains;
    int n = 0, index = 0;
    for (const auto& [type, style] : everyTypeAndStyle())
    {
        if (type == Chorus && (style == 1 || style == 3))
            continue;
        if (index++ % stride != first)
            continue;
        const Slot base = randomSlot(type, style, (firstPlace + n) % 3, random, n % 2 == 0);
        ++n;
        std::vector<int> divisions;
        while (divisions.size() < 4)
        {
            const int d = static_cast<int>(random() % 17);
            if (std::find(divisions.begin(), divisions.end(), d) == divisions.end())
                divisions.push_back(d);
        }
        append(chains, pairsOf(base, divisions, &Slot::division));
    }
    return chains;
}

// Host tempo changes with the LFO synced: every pair of six tempos from 20 to 400 BPM on the chorus styles that follow
// the LFO's rate, and every pair of three tempos drawn at random on every other type and style (or every `stride`-th
// of them from `first`), the places in turn.
std::vector<std::vector<Slot>> tempoPairs(uint32_t seed, int firstPlace, int stride = 1, int first = 0)
{
    std::mt19937 random(seed);
    std::vector<std::vector<Slot>> chains;
    int n = 0, index = 0;
    for (const auto& [type, style] : everyTypeAndStyle())
    {
        const bool followsRate = type == Chorus && (style == 1 || style == 3);
        if (index++ % stride != first && !followsRate)
            continue;
        const Slot base = randomSlot(type, style, (firstPlace + n) % 3, random, n % 2 == 0);
        ++n;
        std::vector<double> tempos { 20.0, 60.0, 97.0, 120.0, 174.0, 400.0 };
        if (!followsRate)
        {
            std::shuffle(tempos.begin(), tempos.end(), random);
            tempos.resize(3);
        }
        append(chains, pairsOf(base, tempos, &Slot::bpm));
    }
    return chains;
}

// The Classic chorus with Bloom 100 % and an LFO wave that jumps (a random one per chain), started with a bloom that
// has not yet heard the note: switched on at each place, and changed into from every other type. Such a start
// crackled while the bloom came in (0.4 s), though the chorus held under the bloom is clean.
std::vector<std::vector<Slot>> chorusStartsUnderBloom(uint32_t seed)
{
    const int jumping[] = { 2, 3, 4, 5, 6, 7, 9, 10, 11, 14, 15, 16 };
    std::mt19937 random(seed);
    auto chorus = [&](int place) {
        Slot s = randomSlot(Chorus, 0, place, random, false);
        s.wave = jumping[random() % std::size(jumping)];
        s.bloom = 4;
        return s;
    };
    std::vector<std::vector<Slot>> chains;
    for (int place : { FxPlace::Reverb, FxPlace::Dry, FxPlace::Both })
    {
        const Slot on = chorus(place);
        Slot off = on;
        off.on = false;
        chains.push_back({ off, on, off, on });
    }
    for (int t = 0; t < kNumFxTypes; ++t)
    {
        if (t == Chorus)
            continue;
        const Slot into = chorus(FxPlace::Reverb);
        Slot other = into;
        other.type = t;
        other.style = 0;
        chains.push_back({ other, into, other, into });
    }
    return chains;
}

std::vector<Case> choiceCases()
{
    std::vector<Case> list;
    auto add = [&](Case c, int oversampling) {
        c.oversampling = oversampling;
        c.heldWhole = true; // random knobs: some settings tick now and then while held (the Vortex's voices)
        list.push_back(c);
    };
    add({ "Fx1BloomEveryPairAtEachPlaceBehindTregHallIII", 19, 2, 0.7f, 0, false, bloomPairs(4001u, 0) }, 1);
    add({ "Fx2BloomEveryPairOfFiveTypesAndStylesBehindConchShellIIAt4x", 6, 1, 0.7f, 1, false, bloomPairs(4002u, 1, 3) }, 4);
    // Every division pair on the chorus styles whose delays follow the LFO's rate, and four divisions of every other
    // type and style (half of them at 4x).
    Case division { "Fx1DivisionsEveryPairOnGoldenSectionAndTapeAndOfEveryTypeBehindStudioClassicsII", 9, 1, 0.7f, 0,
                    false, divisionPairsOnRateFollowingChorus(4003u, FxPlace::Reverb) };
    append(division.chains, divisionPairsOfEveryOtherType(4005u, 0));
    add(division, 1);
    add({ "Fx2DivisionsEveryPairOnGoldenSectionAtDryBehindKilonovaIAt4x", 18, 0, 0.7f, 1, false,
          divisionPairsOnRateFollowingChorus(4004u, FxPlace::Dry, { 1 }) },
        4);
    Case division4x { "Fx2DivisionsEveryPairOnTapeAtBothAndOfOtherTypesBehindKilonovaIAt4x", 18, 0, 0.7f, 1, false,
                      divisionPairsOnRateFollowingChorus(4011u, FxPlace::Both, { 3 }) };
    append(division4x.chains, divisionPairsOfEveryOtherType(4006u, 2, 2, 1));
    add(division4x, 4);
    add({ "Fx1TempoChangesOnEveryTypeAndStyleBehindHatMonotileII", 11, 1, 0.7f, 0, false, tempoPairs(4007u, 1) }, 1);
    add({ "Fx2TempoChangesBehindEdfuSanctumIAt4x", 8, 0, 0.7f, 1, false, tempoPairs(4008u, 0, 2, 1) }, 4);
    add({ "Fx2ChorusStartsUnderBloomBehindTregHallIII", 19, 2, 0.7f, 1, false, chorusStartsUnderBloom(4009u) }, 1);
    add({ "Fx1ChorusStartsUnderBloomBehindBerryHolonomyIIAt4x", 0, 1, 0.7f, 0, false, chorusStartsUnderBloom(4010u) },
        4);
    return list;
}

class FxChange : public ::testing::TestWithParam<Case>
{};
} // namespace

TEST_P(FxChange, NeverClicks)
{
    const Case& c = GetParam();

    // The peak of every setting of the case held still, over the stretch of a change.
    std::map<Slot::Key, Slot> settings;
    for (const auto& chain : c.chains)
        for (const Slot& s : chain)
        {
            Slot still = s;
            still.via.clear();
            settings.emplace(still.key(), still);
            for (size_t v = 0; v < s.via.size(); ++v)
                settings.emplace(s.passing(v).key(), s.passing(v));
        }
    std::vector<Slot> held;
    for (const auto& entry : settings)
        held.push_back(entry.second);
    // Under the bursts a held render lasts as long as the longest chain: what the note tracker makes of the hits
    // (the ring modulator's carrier follows it) depends on how many it has heard.
    size_t longest = 0;
    for (const auto& chain : c.chains)
        longest = std::max(longest, chain.size());
    const int heldExtra = !c.heldWhole ? 0 : c.bursts ? static_cast<int>(longest) * c.spacing : 3 * c.spacing;
    std::vector<double> heldPeak(held.size());
    forEachCase(static_cast<int>(held.size()), [&](int i) {
        const ChangePeaks p = chainPeaks(c, { held[static_cast<size_t>(i)] }, heldExtra).front();
        heldPeak[static_cast<size_t>(i)] = c.heldWhole ? std::max(p.around, p.whole) : p.around;
    });
    std::map<Slot::Key, double> still;
    for (size_t i = 0; i < held.size(); ++i)
        still[held[i].key()] = heldPeak[i];

    struct Click
    {
        std::string change;
        double peak, bound;
    };
    std::vector<Click> clicks;
    std::mutex lock;
    double worstRise = -300.0, closest = -300.0;
    forEachCase(static_cast<int>(c.chains.size()), [&](int n) {
        const std::vector<Slot>& chain = c.chains[static_cast<size_t>(n)];
        const std::vector<ChangePeaks> peaks = chainPeaks(c, chain);
        std::lock_guard<std::mutex> guard(lock);
        for (size_t i = 0; i < peaks.size(); ++i)
        {
            const Slot& from = chain[i];
            const Slot& to = chain[i + 1];
            double own = std::max({ still[from.key()], still[to.key()], peaks[i].before });
            for (size_t v = 0; v < to.via.size(); ++v)
                own = std::max(own, still[to.passing(v).key()]);
            const double peak = peaks[i].around;
            worstRise = std::max(worstRise, peak - own);
            const double bound = std::max(kClickBoundDbfs, own + kOwnMarginDb);
            closest = std::max(closest, peak - bound);
            if (peak > bound)
                clicks.push_back({ from.name() + " -> " + to.name(), peak, bound });
        }
    });
    RecordProperty("worst_rise_db", std::to_string(worstRise));
    RecordProperty("closest_to_bound_db", std::to_string(closest));

    std::sort(clicks.begin(), clicks.end(),
              [](const Click& a, const Click& b) { return a.peak - a.bound > b.peak - b.bound; });
    std::string list;
    for (size_t i = 0; i < std::min<size_t>(clicks.size(), 12); ++i)
        list += "\n  " + clicks[i].change + ": " + std::to_string(clicks[i].peak) + " dBFS above 3 kHz, bound "
                + std::to_string(clicks[i].bound);
    EXPECT_TRUE(clicks.empty()) << clicks.size() << " changes click, the worst:" << list;
}

INSTANTIATE_TEST_SUITE_P(TypesPlacesSwitchesWavesAndStyles, FxChange, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });
INSTANTIATE_TEST_SUITE_P(RandomKnobsAndHeldDown, FxChange, ::testing::ValuesIn(knobCases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });
INSTANTIATE_TEST_SUITE_P(BloomDivisionTempoAndChorusStarts, FxChange, ::testing::ValuesIn(choiceCases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

// The chorus held on every LFO wave, in every style, with Mod at its default (16 %, the LFO at one bar) and at full (the
// LFO at an eighth note), at 48 kHz and (the Classic style) at 4x: above 3 kHz it stays below -70 dBFS or within 20 dB
// of the same chorus on the sine wave (a wave that swings the delays harder than a sine makes overtones of its own at
// full Mod; a crackle stands 30 to 60 dB over it). The Classic style read the waves that jump raw, and they crackled
// through its taps' delays.
TEST(ChorusHeld, NoLfoWaveCrackles)
{
    constexpr double kOtherWaveMarginDb = 20.0;
    struct Held
    {
        int style;
        float mod;
        int oversampling;
    };
    std::vector<Held> settings;
    for (int style = 0; style < 4; ++style)
        for (float mod : { 0.16f, 1.0f })
            settings.push_back({ style, mod, 1 });
    for (float mod : { 0.16f, 1.0f })
        settings.push_back({ 0, mod, 4 });

    constexpr int kWaves = 20;
    std::vector<double> peak(settings.size() * kWaves);
    forEachCase(static_cast<int>(peak.size()), [&](int i) {
        const Held& h = settings[static_cast<size_t>(i / kWaves)];
        Case c { "held", 19, 2, 0.0f, 0, false, {} };
        c.oversampling = h.oversampling;
        Slot s = slotOf(Chorus);
        s.style = h.style;
        s.knobs[2] = h.mod;
        s.wave = i % kWaves;
        s.division = h.mod > 0.5f ? 3 : 11;
        const ChangePeaks p = chainPeaks(c, { s }, 3 * kSpacingBlocks).front();
        peak[static_cast<size_t>(i)] = std::max(p.around, p.whole);
    });
    for (size_t k = 0; k < settings.size(); ++k)
    {
        const double sine = peak[k * kWaves];
        for (int w = 1; w < kWaves; ++w)
            EXPECT_LE(peak[k * kWaves + static_cast<size_t>(w)], std::max(kClickBoundDbfs, sine + kOtherWaveMarginDb))
                << "style " << settings[k].style << ", Mod " << settings[k].mod << ", " << settings[k].oversampling
                << "x, wave " << w << " (on the sine wave " << sine << " dBFS)";
    }
}
