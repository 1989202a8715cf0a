// Knob moves on the Nova algorithms glide: the decay knob and each macro swept like a hand on a knob or host
// automation (a new value every block, blocks of 32, 512 and 4096 samples) never click, and neither does a change of
// Kilonova's position. The measure is the one musicians' complaints were measured with: the peak above 3 kHz while a
// 220 Hz sine at -12 dBFS plays wet only, which stays at or below -70 dBFS (a clean 15 ms fade gives about -71 to -89).

#include "NovaTestRig.h"
#include "tests/dsp/reverb/EngineTestRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace VeloraNova;

namespace
{
constexpr double kRate = 48000.0;
constexpr double kClickBoundDbfs = -70.0;

enum class Knob
{
    Decay,
    Macro1,
    Macro2,
    Macro3,
    Position
};

const char* const kKnobNames[] = { "Decay", "Macro1", "Macro2", "Macro3", "Position" };
const char* const kNovaNames[kNovaAlgoCount] = { "HatMonotile", "Rainbow",  "BlackHole", "GlymphaticTide",
                                                 "TimeMirror",  "Sponge",   "Pulsar",    "Kilonova",
                                                 "Treg",        "Quantum",  "Seiche" };

struct Move
{
    int nova;
    int position;  // 0..2; a position move goes from here to `to`
    Knob knob;
    float rest, from, to;  // the knob rests, jumps to `from` and sweeps on to `to`
    float decay = 5.0f;    // the decay knob while another knob moves
};

void setKnob(VeloraReverbDSP::BlockParams& p, Knob knob, float v)
{
    switch (knob)
    {
        case Knob::Decay: p.decay = v; break;
        case Knob::Macro1: p.algoMod1 = v; break;
        case Knob::Macro2: p.algoMod2 = v; break;
        case Knob::Macro3: p.algoMod3 = v; break;
        case Knob::Position: p.position = (int) v; break;
    }
}

// The sine through the whole engine, wet only. After `settle` seconds the knob jumps from where it rests to `from` and
// sweeps on to `to` over `sweep` seconds, a new value at the start of every block (a position jumps once). Returns
// the peak above 3 kHz of either channel from 5 ms before the move to 0.1 s after it, in dBFS.
double movePeakDbfs(const Move& m, int block, double settle = 0.5, double sweep = 0.25)
{
    EngineRig rig(kRate);
    auto& p = rig.params;
    p.uiAlgo = 11 + m.nova;
    p.position = m.position;
    p.dry = 0.0f;
    p.reverb = 1.0f;
    p.decay = m.decay;
    setKnob(p, m.knob, m.rest);

    const double end = settle + sweep + 0.1;
    std::vector<float> l, r;
    renderSineWithMoves(rig, l, r, kRate, end, block, [&](VeloraReverbDSP::BlockParams& params, double t) {
        if (t < settle)
            return;
        const double x = m.knob == Knob::Position ? 1.0 : std::min(1.0, (t - settle) / sweep);
        setKnob(params, m.knob, (float) (m.from + (m.to - m.from) * x));
    });
    return clickPeakDbfs(l, r, kRate, settle - 0.005, end);
}

// Every knob of every algorithm. The position is the one whose move clicked worst before the knobs glided (Time
// Reflection III: its short mirror's period steps through a table; Dickson Fjord III: the drone's basin steps by
// semitones). Kilonova stays out of position III here: its octave forge turns a held sine into harmonics far above
// 3 kHz by design, which this measure cannot tell from a click.
std::vector<Move> knobMoves()
{
    const int position[kNovaAlgoCount] = { 0, 0, 0, 0, 2, 1, 0, 0, 0, 1, 2 };
    std::vector<Move> moves;
    for (int nova = 0; nova < kNovaAlgoCount; ++nova)
    {
        moves.push_back({ nova, position[nova], Knob::Decay, 5.0f, 1.0f, 15.0f });
        for (Knob k : { Knob::Macro1, Knob::Macro2, Knob::Macro3 })
            moves.push_back({ nova, position[nova], k, 0.5f, 0.2f, 0.8f });
    }
    // Kilonova's position acts at once, without a fade; at a short decay the afterglow's mix of its early and long
    // clouds differs between positions.
    moves.push_back({ KilonovaAfterglow, 0, Knob::Position, 0.0f, 1.0f, 1.0f, 0.8f });
    moves.push_back({ KilonovaAfterglow, 1, Knob::Position, 1.0f, 0.0f, 0.0f, 0.8f });
    return moves;
}

class NovaKnobMove : public testing::TestWithParam<std::tuple<Move, int>>
{
};

TEST_P(NovaKnobMove, NeverClicks)
{
    const auto& [move, block] = GetParam();
    EXPECT_LE(movePeakDbfs(move, block), kClickBoundDbfs);
}

INSTANTIATE_TEST_SUITE_P(EveryAlgorithmAndKnob, NovaKnobMove,
                         testing::Combine(testing::ValuesIn(knobMoves()), testing::Values(32, 512, 4096)),
                         [](const testing::TestParamInfo<NovaKnobMove::ParamType>& info) {
                             const Move& m = std::get<0>(info.param);
                             std::string name = std::string(kNovaNames[m.nova]) + std::string(m.position + 1, 'I')
                                                + kKnobNames[(int) m.knob];
                             if (m.knob == Knob::Position)
                                 name += "To" + std::string((size_t) m.to + 1, 'I');
                             return name + "Block" + std::to_string(std::get<1>(info.param));
                         });

// The values a set-up hands the per-sample procedures: lengths, gains, params and the setup block's knob values, and
// with `everything` the filter coefficients and algorithm 12's tap table too (slots an algorithm does not use keep
// whatever an earlier algorithm left there).
std::vector<float> setUpValues(const Engine& e, bool everything)
{
    std::vector<float> v;
    for (const float* a : { e.lengths, e.gains, e.params })
        v.insert(v.end(), a, a + 16);
    const SetupBlock& s = e.setup;
    v.insert(v.end(), { s.decaySeconds, s.decayNorm, s.scaledMacro1, s.scaledMacro2, s.scaledMacro3, s.macro1, s.macro2,
                        s.macro3, e.mirror.length, e.kilonovaMix });
    if (! everything)
        return v;
    for (const auto& p : e.onePoles)
        v.push_back(p.coefficient);
    for (const auto& slot : e.svfSlots)
        v.insert(v.end(), { slot.a1, slot.a2, slot.a3, slot.gain });
    v.insert(v.end(), { (float) e.tapCountL, (float) e.tapCountR });
    for (int i = 0; i < Engine::kMaxTaps; ++i)
        v.insert(v.end(), { (float) e.tapDelayL[i], (float) e.tapDelayR[i], e.tapGainL[i], e.tapGainR[i] });
    return v;
}

// What a freshly prepared engine's first set-up gives for the request.
std::vector<float> freshSetUp(BlockRequest rq, bool everything)
{
    novatest::Rig fresh(kRate);
    rq.firstBlock = true;
    fresh.engine->runControlPlane(rq);
    return setUpValues(*fresh.engine, everything);
}

void play(novatest::Rig& rig, const BlockRequest& rq, int blocks)
{
    const novatest::Stereo silence((size_t) rq.numSamples);
    for (int b = 0; b < blocks; ++b)
        rig.block(rq, silence.l.data(), silence.r.data(), nullptr, nullptr);
}

TEST(NovaGlide, SetUpValuesGlideWhileTheAlgorithmPlaysAndStartAtOnceAfterASwitchOrReset)
{
    // A macro move while the room plays: its line lengths leave the old values gradually and, once the knob rests,
    // stand exactly where a fresh set-up for the new value puts them (the tap table included).
    novatest::Rig rig(kRate);
    Engine& e = *rig.engine;
    auto rq = novatest::request(HatMonotileRoom, 0, 5.0f, 512);
    rq.firstBlock = true;
    play(rig, rq, 1);
    rq.firstBlock = false;
    play(rig, rq, 3);
    const float before = e.lengths[7];
    rq.macro1 = 0.7f;
    e.runControlPlane(rq);
    float o[4];
    for (int i = 0; i < 256; ++i)
        e.processSample(0.0f, 0.0f, o[0], o[1], o[2], o[3]);
    const float after = freshSetUp(rq, false)[7];
    ASSERT_LT(before, after);
    EXPECT_GT(e.lengths[7], before) << "the length has not started to move";
    EXPECT_LT(e.lengths[7], after) << "the length jumped";
    for (int i = 256; i < 512; ++i)
        e.processSample(0.0f, 0.0f, o[0], o[1], o[2], o[3]);
    play(rig, rq, 8);
    EXPECT_EQ(setUpValues(e, true), freshSetUp(rq, true));

    // Another algorithm, once the memory is clear, starts with its own set-up, not a glide from the old one's.
    auto other = novatest::request(AcousticBlackHole, 2, 12.0f, 512);
    other.macro1 = 0.1f;
    for (int b = 0; b < 200 && e.switchState != NovaFadingIn; ++b)
        play(rig, other, 1);
    ASSERT_EQ(e.switchState, NovaFadingIn);
    EXPECT_EQ(setUpValues(e, false), freshSetUp(other, false));

    // So does the same algorithm after a reset, with the knobs moved meanwhile.
    play(rig, other, 4);
    auto reset = other;
    reset.resetRequested = true;
    reset.macro2 = 0.9f;
    reset.decayKnob = 3.0f;
    play(rig, reset, 1);
    reset.resetRequested = false;
    for (int b = 0; b < 200 && e.switchState != NovaFadingIn; ++b)
        play(rig, reset, 1);
    ASSERT_EQ(e.switchState, NovaFadingIn);
    EXPECT_EQ(setUpValues(e, false), freshSetUp(reset, false));
}

} // namespace
