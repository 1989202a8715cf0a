// A host's reset between renders (a batch job between files): what plays after it depends on nothing that played or
// changed before. Two renders after a reset with the same settings and input are the same bits, and they are the bits
// a new instance with those settings renders, whichever parameter moved before the reset and through each way a host
// resets a plug-in.
#include "tests/core/ProcessorTestAccess.h"

#include <cmath>
#include <cstring>
#include <random>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

// The ways hosts reset a plug-in between renders.
enum class HostReset
{
    Reset,               // the framework's reset() alone (the VST3 wrapper's setProcessing (false), in-process hosts)
    ResetAndPrepare,     // the framework's VST3 hosting: setProcessing off, setActive off and on, setProcessing on
    ReleaseAndPrepare    // a host that deactivates and activates the plug-in again
};

void resetAsHost (VeloraReverbAudioProcessor& p, HostReset how)
{
    if (how != HostReset::ReleaseAndPrepare)
        p.reset();
    if (how != HostReset::Reset)
    {
        p.releaseResources();
        p.prepareToPlay (kRate, kBlock);
    }
}

// A burst of noise over a held note, then the note alone: the tanks, the FX and the ducker all get something to
// carry over.
juce::AudioBuffer<float> testInput (int n, unsigned seed)
{
    juce::AudioBuffer<float> b (2, n);
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> white (-1.0f, 1.0f);
    for (int i = 0; i < n; ++i)
    {
        const float burst = i < n / 4 ? 0.5f * std::exp (-(float) i / 2000.0f) : 0.0f;
        const float note = 0.3f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * i / kRate);
        b.setSample (0, i, note + burst * white (rng));
        b.setSample (1, i, 0.7f * note + burst * white (rng));
    }
    return b;
}

juce::AudioBuffer<float> render (VeloraReverbAudioProcessor& p, const juce::AudioBuffer<float>& in)
{
    juce::AudioBuffer<float> out (in);
    juce::MidiBuffer midi;
    for (int pos = 0; pos < out.getNumSamples(); pos += kBlock)
    {
        juce::AudioBuffer<float> block (out.getArrayOfWritePointers(), 2, pos, juce::jmin (kBlock, out.getNumSamples() - pos));
        p.processBlock (block, midi);
    }
    return out;
}

bool sameBits (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int ch = 0; ch < 2; ++ch)
        if (std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;
    return true;
}

float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float d = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            d = juce::jmax (d, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
    return d;
}

// One parameter moved from one value to another, every other parameter at its value here (normalised values).
struct Move
{
    std::string label;
    juce::String id;
    float from = 0.0f, to = 0.0f;
    std::vector<std::pair<juce::String, float>> others;
};

void setNormalised (VeloraReverbAudioProcessor& p, const juce::String& id, float value)
{
    auto* param = p.parameterTree.getParameter (id);
    ASSERT_NE (param, nullptr) << id;
    param->setValueNotifyingHost (value);
}

void applyMove (VeloraReverbAudioProcessor& p, const Move& m, float value)
{
    for (const auto& [id, v] : m.others)
        setNormalised (p, id, v);
    setNormalised (p, m.id, value);
}

// The moves reported from a batch host, at a new instance's settings, then every parameter moved between two values
// drawn at random, with every other parameter drawn at random too.
std::vector<Move> moves (unsigned seed)
{
    VeloraReverbAudioProcessor layout;
    auto plain = [&layout] (const char* id, float value) {
        return layout.parameterTree.getParameter (id)->convertTo0to1 (value);
    };
    std::vector<Move> list = {
        { "Algorithm 10 -> 1", ParamId::algo, plain (ParamId::algo, 9.0f), plain (ParamId::algo, 0.0f), {} },
        { "FX 1 on", ParamId::fxEnabled, 0.0f, 1.0f, {} },
        { "position 3 -> 1", ParamId::charMode, plain (ParamId::charMode, 3.0f), plain (ParamId::charMode, 1.0f), {} },
        { "ducking 0 -> 100", ParamId::ducking, 0.0f, 1.0f, {} },
    };

    const auto& params = layout.getParameters();
    for (auto& m : list)
        for (auto* other : params)
            if (auto* r = dynamic_cast<juce::RangedAudioParameter*> (other); r != nullptr && r->paramID != m.id)
                m.others.emplace_back (r->paramID, r->getValue());

    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    for (auto* moved : params)
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (moved);
        if (ranged == nullptr)
            continue;
        Move m;
        m.id = ranged->paramID;
        for (auto* other : params)
            if (auto* r = dynamic_cast<juce::RangedAudioParameter*> (other); r != nullptr && r != ranged)
                m.others.emplace_back (r->paramID, unit (rng));
        // Two values the parameter tells apart (a switch or a choice lands on two different steps).
        m.from = unit (rng);
        do
            m.to = unit (rng);
        while (ranged->convertFrom0to1 (m.to) == ranged->convertFrom0to1 (m.from));
        m.label = (m.id + " " + juce::String (ranged->convertFrom0to1 (m.from)) + " -> "
                   + juce::String (ranged->convertFrom0to1 (m.to))).toStdString();
        list.push_back (m);
    }
    return list;
}

// The instance that played goes through every move in turn: set at the first value it plays, then the move, a few
// blocks into the glides and fades it starts, and the host's reset. What it renders then (A), and again after another
// reset (B), must be the bits a new instance with the moved settings renders (C).
void expectRendersAfterResetsAreThoseOfANewInstance (HostReset how)
{
    const auto input = testInput ((int) (0.3 * kRate), 7u);
    const auto before = testInput ((int) (0.3 * kRate), 11u);
    const auto during = testInput (4 * kBlock, 13u);

    VeloraReverbAudioProcessor played;
    played.prepareToPlay (kRate, kBlock);
    for (const auto& m : moves (1234u + (unsigned) how))
    {
        SCOPED_TRACE (m.label);
        applyMove (played, m, m.from);
        render (played, before);
        setNormalised (played, m.id, m.to);
        render (played, during);
        resetAsHost (played, how);
        const auto a = render (played, input);
        resetAsHost (played, how);
        const auto b = render (played, input);

        VeloraReverbAudioProcessor fresh;
        applyMove (fresh, m, m.to);
        fresh.prepareToPlay (kRate, kBlock);
        const auto c = render (fresh, input);

        EXPECT_TRUE (sameBits (a, b)) << "after one reset and after another, largest difference "
                                      << largestDifference (a, b);
        EXPECT_TRUE (sameBits (a, c)) << "after a reset and a new instance, largest difference "
                                      << largestDifference (a, c);
    }
}
} // namespace

TEST (HostResets, AfterAResetRendersAsANewInstanceWhateverMovedBefore)
{
    expectRendersAfterResetsAreThoseOfANewInstance (HostReset::Reset);
}

TEST (HostResets, AfterAResetAndAPrepareRendersAsANewInstanceWhateverMovedBefore)
{
    expectRendersAfterResetsAreThoseOfANewInstance (HostReset::ResetAndPrepare);
}

TEST (HostResets, AfterAReleaseAndAPrepareRendersAsANewInstanceWhateverMovedBefore)
{
    expectRendersAfterResetsAreThoseOfANewInstance (HostReset::ReleaseAndPrepare);
}
