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

#include "EngineTestRig.h"

#include "dsp/reverb/FxPlacement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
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

    // Settings that sound the same share a key: every slot that is off.
    using Key = std::tuple<bool, int, int, bool, int, int>;
    Key key() const
    {
        return on ? std::make_tuple(true, type, place, sync, wave, style) : std::make_tuple(false, 0, 0, true, 0, 0);
    }

    std::string name() const
    {
        if (!on)
            return std::string(kTypeNames[type]) + " off";
        char text[96];
        std::snprintf(text, sizeof text, "%s at %s, LFO %s %d, style %d", kTypeNames[type], kPlaceNames[place],
                      sync ? "synced" : "free", wave, style);
        return text;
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
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// One slot on or off with a type at a level, its Mod knob at 0 and its other knobs in the middle.
void setSlot(VeloraReverbDSP::FxSlotParams& fx, bool on, int type, float depth)
{
    fx.enabled = on;
    fx.type = type;
    fx.depth = depth;
    fx.feedback = 0.5f;
    fx.tune = 0.5f;
    fx.mod = 0.0f;
    fx.tone = 0.5f;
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
    setSlot(fx, s.on, s.type, 0.8f);
    fx.lfoSync = s.sync;
    fx.lfoWave = s.wave;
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
};

// Renders the sine through a fresh engine set to chain[0], moving to chain[i] after kSettleBlocks + (i - 1) x
// kSpacingBlocks blocks, and returns the peaks of each change (for a chain of one setting: around the time its first
// change would come).
std::vector<ChangePeaks> chainPeaks(const Case& c, const std::vector<Slot>& chain)
{
#if defined(__SSE__) || defined(__x86_64__)
    _mm_setcsr(_mm_getcsr() | 0x8040); // as the processor renders
#endif
    EngineRig rig(kRate);
    rig.dsp->activeFxPlace[c.slot] = chain.front().place;
    const int changes = std::max(1, static_cast<int>(chain.size()) - 1);
    const int blocks = kSettleBlocks + (changes - 1) * kSpacingBlocks + static_cast<int>(kAfterSeconds * kRate) / kBlock
                       + 1;
    std::vector<float> left(static_cast<size_t>(blocks * kBlock)), right;
    for (size_t i = 0; i < left.size(); ++i)
        left[i] = 0.25f * static_cast<float>(std::sin(2.0 * 3.14159265358979 * 220.0 * static_cast<double>(i) / kRate));
    right = left;
    for (int b = 0; b < blocks; ++b)
    {
        const int step = b < kSettleBlocks ? 0 : 1 + (b - kSettleBlocks) / kSpacingBlocks;
        apply(rig, c, chain[static_cast<size_t>(std::min(step, static_cast<int>(chain.size()) - 1))]);
        rig.dsp->render(left.data() + b * kBlock, right.data() + b * kBlock, kBlock, rig.params);
    }
    const ClickMeter meter(left, right, kRate);
    std::vector<ChangePeaks> peaks;
    for (int i = 0; i < changes; ++i)
    {
        const double at = static_cast<double>((kSettleBlocks + i * kSpacingBlocks) * kBlock) / kRate;
        peaks.push_back({ meter.peakDbfs(at - kBeforeSeconds, at + kAfterSeconds),
                          meter.peakDbfs(at - kBeforeSeconds - 0.1, at - kBeforeSeconds) });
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
            settings.emplace(s.key(), s);
    std::vector<Slot> held;
    for (const auto& entry : settings)
        held.push_back(entry.second);
    std::vector<double> heldPeak(held.size());
    forEachCase(static_cast<int>(held.size()), [&](int i) {
        heldPeak[static_cast<size_t>(i)] = chainPeaks(c, { held[static_cast<size_t>(i)] }).front().around;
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
            const double own = std::max({ still[from.key()], still[to.key()], peaks[i].before });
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
