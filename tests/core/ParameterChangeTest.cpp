// Every one of the 77 parameters changed while a note sounds, through the processor's render path (so oversampling,
// the processor's own fades and the engines all take part), at seeded random settings of all the others.
//
// A 220 Hz sine at -12 dBFS plays; the parameter moves between values every 280 ms in one render (a chain), starting
// after half a second. The output of each change is high-passed at 3 kHz (fourth order) and its peak taken from 20 ms
// before the change to 250 ms after it. The same window is measured in renders that hold the value before and the value
// after the change throughout. A change clicks when that peak is above -70 dBFS and more than 20 dB over both held
// renders: a sine through a reverb has next to nothing above 3 kHz, and whatever the held settings make up there
// themselves (a ring modulator's overtones, a driven preamp) is not the change's fault.
//
// Choices: every ordered pair of options, a few options per chain (three options give all six of their pairs in one
// chain), each chain at its own random settings. Switches: on, off and on again. Continuous parameters: full-range
// jumps up and down, then two random values. Each parameter is heard where it acts (an FX knob with its slot on, a
// style with its slot playing that style's type, the tempo division with tempo sync on, ...); the FX parameters play at
// each place (Reverb, Dry, Both), and every parameter at 48 kHz and at 48 kHz oversampled four times.

#include "tests/core/ProcessorTestAccess.h"
#include "core/FxTables.h"
#include "dsp/reverb/AlgoInfo.h"
#include "tools/measure/AudioMeasures.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 480;          // 10 ms: every change falls on a block start
constexpr int kSettleBlocks = 50;    // the note plays 0.5 s before the first change
constexpr double kBeforeSeconds = 0.02;
constexpr double kAfterSeconds = 0.25;
constexpr double kClickFloorDbfs = -70.0;
constexpr double kOverHeldDb = 20.0;
constexpr double kAboveHz = 3000.0;
constexpr int kHighPassOrder = 4;

// The 77 parameters in host order (checked against the processor below).
const char* const kAllIds[] = {
    ParamId::algo, ParamId::algoBank, ParamId::charMode, ParamId::mix, ParamId::dryLevel, ParamId::reverbLevel,
    ParamId::algoMod1, ParamId::algoMod2, ParamId::algoMod3, ParamId::ducking, ParamId::duckThresh,
    ParamId::duckRange, ParamId::duckRelease, ParamId::decay, ParamId::preDelay, ParamId::early, ParamId::late,
    ParamId::lpHz, ParamId::hpHz, ParamId::panX, ParamId::panY, ParamId::panZ, ParamId::panReverbOnly,
    ParamId::panDryOnly, ParamId::preampModel, ParamId::preampDrive, ParamId::dualMono, ParamId::syncPreDelay,
    ParamId::preDelayDiv, ParamId::syncDecay, ParamId::decayDiv, ParamId::width, ParamId::gain,
    ParamId::fxEnabled, ParamId::fxType, ParamId::fxLfoSync, ParamId::fxLfoDiv, ParamId::fxLfoWave, ParamId::fxDepth,
    ParamId::fxOnly, ParamId::fxFeedback, ParamId::fxTune, ParamId::fxMod, ParamId::fxTone,
    ParamId::fx2Enabled, ParamId::fx2Type, ParamId::fx2LfoSync, ParamId::fx2LfoDiv, ParamId::fx2LfoWave,
    ParamId::fx2Depth, ParamId::fx2Feedback, ParamId::fx2Tune, ParamId::fx2Mod, ParamId::fx2Tone,
    ParamId::fxParallel, ParamId::oversampling, ParamId::guiScale,
    ParamId::fxRingPitch, ParamId::fxRingKey, ParamId::fxRingGlide, ParamId::fxRingBloom,
    ParamId::fx2RingPitch, ParamId::fx2RingKey, ParamId::fx2RingGlide, ParamId::fx2RingBloom,
    ParamId::fxFilterStyle, ParamId::fxFlangerStyle, ParamId::fxChorusStyle, ParamId::fxPhaserStyle,
    ParamId::fxGateStyle, ParamId::fx2FilterStyle, ParamId::fx2FlangerStyle, ParamId::fx2ChorusStyle,
    ParamId::fx2PhaserStyle, ParamId::fx2GateStyle, ParamId::fxTarget, ParamId::fx2Target,
};
constexpr int kNumParams = static_cast<int>(sizeof kAllIds / sizeof kAllIds[0]);
static_assert(kNumParams == 77, "every host parameter");

int indexOf(const std::string& id)
{
    for (int i = 0; i < kNumParams; ++i)
        if (id == kAllIds[i])
            return i;
    return -1;
}

// The FX slot a parameter belongs to (0 or 1), or -1.
int slotOf(const std::string& id)
{
    for (int s = 0; s < 2; ++s)
    {
        const auto& f = ParamId::fx[s];
        for (const char* x : { f.enabled, f.type, f.lfoSync, f.lfoDiv, f.lfoWave, f.depth, f.feedback, f.tune, f.mod,
                               f.tone, f.ringPitch, f.ringKey, f.ringGlide, f.ringBloom, f.target })
            if (id == x)
                return s;
        for (const char* x : f.style)
            if (id == x)
                return s;
    }
    return -1;
}

// What one parameter is, as its host sees it: a number of options (0 for a continuous one).
struct ParamShape
{
    int options = 0;
    juce::RangedAudioParameter* object = nullptr; // of the processor the shape was read from
};

// Plain and normalised values through one processor's parameter objects (their ranges are the same in every one).
struct Layout
{
    std::unique_ptr<VeloraReverbAudioProcessor> processor = std::make_unique<VeloraReverbAudioProcessor>();
    std::vector<ParamShape> shapes;

    Layout()
    {
        for (int i = 0; i < kNumParams; ++i)
        {
            ParamShape s;
            s.object = processor->parameterTree.getParameter(kAllIds[i]);
            if (auto* choice = dynamic_cast<juce::AudioParameterChoice*>(s.object))
                s.options = choice->choices.size();
            else if (dynamic_cast<juce::AudioParameterBool*>(s.object) != nullptr)
                s.options = 2;
            else if (auto* integer = dynamic_cast<juce::AudioParameterInt*>(s.object))
                s.options = integer->getRange().getLength() + 1;
            shapes.push_back(s);
        }
    }

    float normalised(int param, float plain) const { return shapes[(size_t) param].object->convertTo0to1(plain); }
    float plain(int param, float norm) const { return shapes[(size_t) param].object->convertFrom0to1(norm); }
    // The normalised value of option k of a choice, switch or whole-number parameter.
    float option(int param, int k) const
    {
        auto* object = shapes[(size_t) param].object;
        return object->convertTo0to1(object->getNormalisableRange().start + static_cast<float>(k));
    }
    std::string text(int param, float norm) const
    {
        return shapes[(size_t) param].object->getText(norm, 40).toStdString();
    }
};

const Layout& layout()
{
    static const Layout l;
    return l;
}

// Seeded random settings of everything, in the ranges a user plays (levels that let the reverb be heard, the ducker off
// half of the time, FX slots on half of the time, tempo sync on now and then); oversampling 0 or 4x as the chain says.
class Setter
{
public:
    Setter(std::vector<float>& values, std::mt19937& random) : v(values), rnd(random) {}

    float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rnd); }
    int pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(rnd); }
    bool chance(double p) { return std::uniform_real_distribution<double>(0.0, 1.0)(rnd) < p; }

    void plain(const char* id, float value) { v[(size_t) indexOf(id)] = layout().normalised(indexOf(id), value); }
    void norm(const char* id, float value) { v[(size_t) indexOf(id)] = value; }
    void option(const char* id, int k) { v[(size_t) indexOf(id)] = layout().option(indexOf(id), k); }
    void randomNorm(const char* id) { norm(id, uniform(0.0f, 1.0f)); }
    void randomOption(const char* id) { option(id, pick(layout().shapes[(size_t) indexOf(id)].options)); }

    void everything(int oversampling)
    {
        for (int i = 0; i < kNumParams; ++i)
            if (layout().shapes[(size_t) i].options > 0)
                randomOption(kAllIds[i]);
            else
                randomNorm(kAllIds[i]);
        plain(ParamId::dryLevel, chance(0.5) ? 0.0f : uniform(30.0f, 100.0f));
        plain(ParamId::reverbLevel, uniform(50.0f, 100.0f));
        plain(ParamId::early, uniform(30.0f, 100.0f));
        plain(ParamId::late, uniform(30.0f, 100.0f));
        if (chance(0.5))
            plain(ParamId::ducking, 0.0f);
        for (const char* id : { ParamId::panX, ParamId::panY, ParamId::panZ })
            if (chance(0.5))
                plain(id, 0.0f);
        option(ParamId::syncPreDelay, chance(0.2) ? 1 : 0);
        option(ParamId::syncDecay, chance(0.2) ? 1 : 0);
        plain(ParamId::gain, uniform(-12.0f, 6.0f));
        for (int s = 0; s < 2; ++s)
        {
            option(ParamId::fx[s].enabled, chance(0.5) ? 1 : 0);
            option(ParamId::fx[s].lfoSync, chance(0.7) ? 1 : 0);
            plain(ParamId::fx[s].depth, uniform(30.0f, 100.0f));
        }
        option(ParamId::oversampling, oversampling);
    }

    // An FX slot on at a place, with the dry signal up where the slot plays on it.
    void slotPlaying(int slot, int place)
    {
        option(ParamId::fx[slot].enabled, 1);
        option(ParamId::fx[slot].target, place);
        if (place != FxPlace::Reverb)
            plain(ParamId::dryLevel, uniform(50.0f, 100.0f));
    }

private:
    std::vector<float>& v;
    std::mt19937& rnd;
};

// Every FX type with each of its styles (25 in all): what a slot plays.
struct Variant
{
    int type = 0;
    int style = -1; // the style of the type's family, -1 for the types without styles
};

std::vector<Variant> fxVariants(bool bloomTypesOnly = false)
{
    std::vector<Variant> list;
    for (int type = 0; type < kNumFxTypes; ++type)
    {
        if (bloomTypesOnly && type != SweepingFilter && type != RingMod && type != Flanger && type != Chorus
            && type != Phaser)
            continue;
        const int family = fxStyleFamilyOf(type);
        if (family < 0)
            list.push_back({ type, -1 });
        else
            for (int style = 0; style < kFxStyleCount[family]; ++style)
                list.push_back({ type, style });
    }
    return list;
}

bool isLfoParam(const std::string& id)
{
    for (const auto& f : ParamId::fx)
        if (id == f.lfoSync || id == f.lfoDiv || id == f.lfoWave)
            return true;
    return false;
}

// The conditions under which a parameter is heard, over the random settings of group number `n` (FX slot parameters
// at `place`). The FX slot's own parameters play each group on the next type and style, from one of the parameter's
// own, so those with many groups go through all of them.
void makeHeard(Setter& set, const std::string& id, int n, int place)
{
    const int slot = slotOf(id);
    if (slot >= 0)
    {
        const auto& f = ParamId::fx[slot];
        set.slotPlaying(slot, id == f.target ? FxPlace::Dry : place); // a place change is heard with the dry signal up
        auto play = [&](const std::vector<Variant>& variants) {
            const Variant& v = variants[(size_t) (n + 7 * indexOf(id)) % variants.size()];
            set.option(f.type, v.type);
            if (v.style >= 0)
                set.option(f.style[fxStyleFamilyOf(v.type)], v.style);
        };
        if (id == f.enabled || isLfoParam(id) || id == f.depth || id == f.feedback || id == f.tune || id == f.mod
            || id == f.tone || id == f.target)
            play(fxVariants());
        if (id == f.lfoDiv || id == f.lfoWave)
            set.option(f.lfoSync, 1);
        if (id == f.ringPitch || id == f.ringKey || id == f.ringGlide)
            set.option(f.type, RingMod);
        if (id == f.ringKey)
        {
            const int keyedModes[3] = { 1, 2, 4 }; // Major Key, Minor Key, Fixed Note
            set.option(f.ringPitch, keyedModes[set.pick(3)]);
        }
        if (id == f.ringBloom)
            play(fxVariants(true));
        for (int family = 0; family < kNumFxStyleFamilies; ++family)
            if (id == f.style[family])
                set.option(f.type, kFxStyleTypes[family]);
        return;
    }
    if (id == ParamId::duckThresh || id == ParamId::duckRange || id == ParamId::duckRelease)
        set.plain(ParamId::ducking, set.uniform(50.0f, 100.0f));
    if (id == ParamId::preDelay)
        set.option(ParamId::syncPreDelay, 0);
    if (id == ParamId::preDelayDiv)
        set.option(ParamId::syncPreDelay, 1);
    if (id == ParamId::decay)
        set.option(ParamId::syncDecay, 0);
    if (id == ParamId::decayDiv)
        set.option(ParamId::syncDecay, 1);
    if (id == ParamId::preampDrive)
        set.option(ParamId::preampModel, 1 + set.pick(5));
    if (id == ParamId::panReverbOnly || id == ParamId::panDryOnly)
    {
        for (const char* axis : { ParamId::panX, ParamId::panY, ParamId::panZ })
            set.plain(axis, (set.chance(0.5) ? -1.0f : 1.0f) * set.uniform(50.0f, 100.0f));
        set.plain(ParamId::dryLevel, set.uniform(50.0f, 100.0f));
    }
    if (id == ParamId::fxParallel)
        for (int s = 0; s < 2; ++s)
            set.slotPlaying(s, (place + s) % 3);
}

// What a setting plays, in a few words: the algorithm and position, the rate, and the FX slot of the parameter (its
// type, style and place) or both slots.
std::string settingName(const std::vector<float>& v, const std::string& id)
{
    auto value = [&](const char* name) { return layout().plain(indexOf(name), v[(size_t) indexOf(name)]); };
    auto text = [&](const char* name) { return layout().text(indexOf(name), v[(size_t) indexOf(name)]); };
    const int ui = static_cast<int>(value(ParamId::algo)) + (value(ParamId::algoBank) > 0.5f ? 11 : 0);
    std::string out = std::string(kAlgoInfo[ui].title) + " " + std::string(static_cast<size_t>(value(ParamId::charMode)), 'I')
                      + ", oversampling " + text(ParamId::oversampling);
    const int only = slotOf(id);
    for (int s = 0; s < 2; ++s)
    {
        if (only >= 0 && s != only)
            continue;
        const auto& f = ParamId::fx[s];
        out += std::string(", FX ") + std::to_string(s + 1) + " ";
        if (value(f.enabled) < 0.5f && id != f.enabled)
        {
            out += "off";
            continue;
        }
        const int type = static_cast<int>(value(f.type));
        out += text(f.type);
        if (fxStyleFamilyOf(type) >= 0)
            out += " (" + text(f.style[fxStyleFamilyOf(type)]) + ")";
        out += " at " + text(f.target);
    }
    return out;
}

// The values one group of changes moves between: every ordered pair of them is a change.
struct Group
{
    std::vector<float> base;   // normalised values of all 77
    int param = 0;             // the moving parameter
    std::vector<float> values; // its normalised values
    std::string label;         // the group's setting, for a failure report
};

// Groups of options that hold every pair of `count` options between them: all of them where there are up to eight;
// else the options in chunks of three or four and a group for each two chunks.
std::vector<std::vector<int>> pairGroups(int count)
{
    std::vector<std::vector<int>> groups;
    if (count <= 8)
    {
        groups.emplace_back();
        for (int k = 0; k < count; ++k)
            groups.back().push_back(k);
        return groups;
    }
    const int chunks = (count + 3) / 4;
    auto chunkStart = [&](int c) { return c * count / chunks; };
    for (int a = 0; a < chunks; ++a)
        for (int b = a + 1; b < chunks; ++b)
        {
            groups.emplace_back();
            for (int c : { a, b })
                for (int k = chunkStart(c); k < chunkStart(c + 1); ++k)
                    groups.back().push_back(k);
        }
    return groups;
}

// The groups of one parameter, each at its own random settings. A choice (or switch) moves between every pair of its
// options at 48 kHz, in one group or a few; a continuous parameter between its two ends and a value drawn at random.
// The FX slot parameters play at each of the three places at 48 kHz; every parameter also plays oversampled four
// times, between three of its values (the oversampling choice itself moves between its own options).
std::vector<Group> groupsOf(int param, uint32_t seed)
{
    const std::string id = kAllIds[param];
    const int options = layout().shapes[(size_t) param].options;
    const bool fxSlotParam = slotOf(id) >= 0 || id == ParamId::fxParallel;
    // The parameters nothing in the render path reads: a change must do nothing, once at each rate.
    const bool unread = id == ParamId::mix || id == ParamId::fxOnly || id == ParamId::guiScale;
    std::mt19937 random(seed);

    // The options of each group at 48 kHz (all of them for a continuous parameter's three values), then the group
    // oversampled (empty: draw three).
    std::vector<std::vector<int>> chosen = options > 0 ? pairGroups(options) : std::vector<std::vector<int>> { {} };
    // The LFO's own settings on every type and style (two options drawn at random where the pairs are done).
    const size_t places = unread ? 1 : isLfoParam(id) ? fxVariants().size() : fxSlotParam ? 3 : 2;
    const size_t pairsDone = chosen.size();
    while (chosen.size() < places)
        chosen.emplace_back(); // drawn at random
    if (id != ParamId::oversampling)
        chosen.emplace_back();
    const size_t oversampledGroup = id != ParamId::oversampling ? chosen.size() - 1 : chosen.size();

    std::vector<Group> groups;
    for (size_t n = 0; n < chosen.size(); ++n)
    {
        Group g;
        g.param = param;
        g.base.assign(kNumParams, 0.0f);
        Setter set(g.base, random);
        const int place = n == oversampledGroup ? param % 3 : static_cast<int>(n % 3);
        set.everything(n == oversampledGroup ? 2 : 0);
        makeHeard(set, id, static_cast<int>(n), place);
        if (options > 0)
        {
            std::vector<int> picks = chosen[n];
            if (picks.empty())
            {
                for (int k = 0; k < options; ++k)
                    picks.push_back(k);
                std::shuffle(picks.begin(), picks.end(), random);
                picks.resize((size_t) std::min(options, isLfoParam(id) && n >= pairsDone ? 2 : 3));
            }
            for (int k : picks)
                g.values.push_back(layout().option(param, k));
        }
        else
            g.values = { 0.0f, 1.0f, set.uniform(0.0f, 1.0f) };
        g.base[(size_t) param] = g.values.front();
        g.label = "group " + std::to_string(n) + " (seed " + std::to_string(seed) + "): " + settingName(g.base, id);
        groups.push_back(g);
    }
    return groups;
}

// Everything of a processor that a render changes: the engine, the oversamplers and the render path's own gains.
struct RenderState
{
    VeloraReverbDSP engine;
    HalfBandOversampler oversamplers[2] { HalfBandOversampler(1), HalfBandOversampler(2) };
    float limiterGain = 1.0f, outputFade = 1.0f;
    int oversamplingPower = 0, oversamplingFadeTo = -1;
    int64_t samples = 0;
};

// One processor per worker, brought back before each render to the state of a new one after prepare, whose state at
// the moment of a change is kept so that each change from one value starts from the same held sound.
struct Renderer
{
    std::unique_ptr<VeloraReverbAudioProcessor> processor = std::make_unique<VeloraReverbAudioProcessor>();
    RenderState kept;
    int64_t samples = 0; // where the sine is

    void setAll(const std::vector<float>& values)
    {
        for (int i = 0; i < kNumParams; ++i)
            processor->parameterTree.getParameter(kAllIds[i])->setValueNotifyingHost(values[(size_t) i]);
    }

    void start(const std::vector<float>& values)
    {
        static const VeloraReverbDSP blank;
        setAll(values);
        processor->reverbEngine = blank; // keeps the memory; the prepare zeroes it
        processor->prepareToPlay(kRate, kBlock);
        samples = 0;
    }

    void keep()
    {
        auto& p = *processor;
        kept.engine = p.reverbEngine;
        kept.oversamplers[0] = p.oversamplers[0];
        kept.oversamplers[1] = p.oversamplers[1];
        kept.limiterGain = p.limiterGain;
        kept.outputFade = p.outputFade;
        kept.oversamplingPower = p.oversamplingPower;
        kept.oversamplingFadeTo = p.oversamplingFadeTo;
        kept.samples = samples;
    }

    void restore(const std::vector<float>& values)
    {
        auto& p = *processor;
        setAll(values);
        p.reverbEngine = kept.engine;
        p.oversamplers[0] = kept.oversamplers[0];
        p.oversamplers[1] = kept.oversamplers[1];
        p.limiterGain = kept.limiterGain;
        p.outputFade = kept.outputFade;
        p.oversamplingPower = kept.oversamplingPower;
        p.oversamplingFadeTo = kept.oversamplingFadeTo;
        samples = kept.samples;
    }

    // Renders `blocks` blocks of the sine, appending the output.
    void render(int blocks, std::vector<float>& left, std::vector<float>& right)
    {
        juce::AudioBuffer<float> buffer(2, kBlock);
        juce::MidiBuffer midi;
        for (int b = 0; b < blocks; ++b)
        {
            for (int i = 0; i < kBlock; ++i)
            {
                const double t = static_cast<double>(samples + i) / kRate;
                const float x = 0.25f * static_cast<float>(std::sin(2.0 * 3.14159265358979 * 220.0 * t));
                buffer.setSample(0, i, x);
                buffer.setSample(1, i, x);
            }
            samples += kBlock;
            processor->processBlock(buffer, midi);
            left.insert(left.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + kBlock);
            right.insert(right.end(), buffer.getReadPointer(1), buffer.getReadPointer(1) + kBlock);
        }
    }
};

constexpr int kWindowBlocks = 25; // 250 ms after the change
constexpr double kChangeSeconds = static_cast<double>(kSettleBlocks * kBlock) / kRate;

// The peak above 3 kHz from 20 ms before the change to 250 ms after it, of the held sound up to the change followed by
// `after`.
double changePeak(const std::vector<float>& heldLeft, const std::vector<float>& heldRight,
                  const std::vector<float>& afterLeft, const std::vector<float>& afterRight)
{
    const size_t at = static_cast<size_t>(kSettleBlocks * kBlock);
    auto highPassed = [&](const std::vector<float>& held, const std::vector<float>& after) {
        std::vector<double> x(held.begin(), held.begin() + static_cast<long>(at));
        x.insert(x.end(), after.begin(), after.end());
        return AudioMeasures::highPassed(x, kAboveHz, kRate, kHighPassOrder);
    };
    const double from = kChangeSeconds - kBeforeSeconds, to = kChangeSeconds + kAfterSeconds;
    return std::max(AudioMeasures::peakDbfs(highPassed(heldLeft, afterLeft), kRate, from, to),
                    AudioMeasures::peakDbfs(highPassed(heldRight, afterRight), kRate, from, to));
}

// From one value of a group: the peak of that value held, and of each change from it to another value of the group
// (moved[b]; -300 for itself).
struct SourcePeaks
{
    double held = -300.0;
    std::vector<double> moved;
};

SourcePeaks measureFrom(Renderer& r, const Group& g, size_t a)
{
    SourcePeaks out;
    out.moved.assign(g.values.size(), -300.0);
    auto* moving = r.processor->parameterTree.getParameter(kAllIds[g.param]);
    std::vector<float> settings = g.base;
    settings[(size_t) g.param] = g.values[a];
    std::vector<float> heldLeft, heldRight, afterLeft, afterRight;
    r.start(settings);
    r.render(kSettleBlocks, heldLeft, heldRight);
    r.keep();
    r.render(kWindowBlocks, afterLeft, afterRight);
    out.held = changePeak(heldLeft, heldRight, afterLeft, afterRight);
    for (size_t b = 0; b < g.values.size(); ++b)
    {
        if (b == a)
            continue;
        r.restore(settings);
        moving->setValueNotifyingHost(g.values[b]);
        afterLeft.clear();
        afterRight.clear();
        r.render(kWindowBlocks, afterLeft, afterRight);
        out.moved[b] = changePeak(heldLeft, heldRight, afterLeft, afterRight);
    }
    return out;
}

// Runs fn(renderer, 0 .. count - 1) on up to four threads, each with a processor of its own made here.
template <typename Fn>
void onRenderers(int count, Fn fn)
{
    const int workers = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 4);
    std::vector<Renderer> renderers(static_cast<size_t>(std::min(workers, count)));
    std::atomic<int> next { 0 };
    std::vector<std::thread> pool;
    for (auto& r : renderers)
        pool.emplace_back([&] {
            for (int j = next++; j < count; j = next++)
                fn(r, j);
        });
    for (auto& t : pool)
        t.join();
}

struct ParamCase
{
    int param = 0;
};

void PrintTo(const ParamCase& c, std::ostream* os) { *os << kAllIds[c.param]; }

std::vector<ParamCase> everyParameter()
{
    std::vector<ParamCase> list;
    for (int i = 0; i < kNumParams; ++i)
        list.push_back({ i });
    return list;
}

// The seeds of the table: 4000 + the parameter's number, or VELORA_CLICK_SEED + that number to try other settings.
uint32_t seedBase()
{
    const char* text = std::getenv("VELORA_CLICK_SEED");
    return text != nullptr ? static_cast<uint32_t>(std::strtoul(text, nullptr, 10)) : 4000u;
}

class ParameterChange : public ::testing::TestWithParam<ParamCase>
{};
} // namespace

TEST(ParameterChangeTable, NamesEveryParameterInHostOrder)
{
    VeloraReverbAudioProcessor processor;
    const auto& params = processor.getParameters();
    ASSERT_EQ(params.size(), kNumParams);
    for (int i = 0; i < kNumParams; ++i)
        EXPECT_EQ(dynamic_cast<juce::AudioProcessorParameterWithID*>(params[i])->paramID.toStdString(),
                  std::string(kAllIds[i]));
}

TEST_P(ParameterChange, NeverClicks)
{
    const int param = GetParam().param;
    const std::vector<Group> groups = groupsOf(param, seedBase() + static_cast<uint32_t>(param));

    struct Click
    {
        std::string what;
        double peak, held;
    };
    std::vector<Click> clicks;
    double worstRise = -300.0;
    int changes = 0;
    // Each value of each group on its own (the longest groups spread over the workers), compared once all are done.
    std::vector<std::pair<size_t, size_t>> sources;
    for (size_t n = 0; n < groups.size(); ++n)
        for (size_t a = 0; a < groups[n].values.size(); ++a)
            sources.push_back({ n, a });
    std::vector<SourcePeaks> peaks(sources.size());
    onRenderers(static_cast<int>(sources.size()), [&](Renderer& r, int i) {
        peaks[(size_t) i] = measureFrom(r, groups[sources[(size_t) i].first], sources[(size_t) i].second);
    });
    size_t first = 0;
    for (const Group& g : groups)
    {
        for (size_t a = 0; a < g.values.size(); ++a)
            for (size_t b = 0; b < g.values.size(); ++b)
            {
                if (a == b)
                    continue;
                const double moved = peaks[first + a].moved[b];
                const double still = std::max(peaks[first + a].held, peaks[first + b].held);
                worstRise = std::max(worstRise, moved - still);
                ++changes;
                if (moved > kClickFloorDbfs && moved > still + kOverHeldDb)
                    clicks.push_back({ layout().text(param, g.values[a]) + " -> " + layout().text(param, g.values[b])
                                           + ", " + g.label,
                                       moved, still });
            }
        first += g.values.size();
    }
    RecordProperty("changes", changes);
    RecordProperty("worst_rise_db", std::to_string(worstRise));
    std::sort(clicks.begin(), clicks.end(),
              [](const Click& a, const Click& b) { return a.peak - a.held > b.peak - b.held; });
    std::string list;
    for (size_t i = 0; i < std::min<size_t>(clicks.size(), 12); ++i)
        list += "\n  " + clicks[i].what + ": " + std::to_string(clicks[i].peak) + " dBFS above 3 kHz, held "
                + std::to_string(clicks[i].held);
    EXPECT_TRUE(clicks.empty()) << clicks.size() << " of " << changes << " changes of " << kAllIds[param]
                                << " click, the worst:" << list;
}

INSTANTIATE_TEST_SUITE_P(EveryParameter, ParameterChange, ::testing::ValuesIn(everyParameter()),
                         [](const ::testing::TestParamInfo<ParamCase>& tested) {
                             return std::string(kAllIds[tested.param.param]);
                         });
