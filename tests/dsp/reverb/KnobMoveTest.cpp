// Knobs turned while a note sounds: position changes, decay and macro drags, pre-delay jumps, filters, ducker and
// preamp, the FX knobs and switches. A 220 Hz sine through a
// reverb has nothing above 3 kHz, so the peak up there around the move is the click a musician would hear. Every move
// must stay below -70 dBFS there (a clean 15 ms fade of this sine gives about -85 dBFS), or within 6 dB of the same
// render without the move where the algorithm itself makes overtones of the sine.

#include "EngineTestRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace
{
constexpr double kRate = 48000.0;
constexpr double kMoveAt = 1.0;       // seconds into the render
constexpr double kListenAfter = 0.25; // how long after the move ends the peak is taken
constexpr double kClickBoundDbfs = -70.0;

enum class Knob
{
    Position,
    Decay,
    Macro1,
    Macro2,
    Macro3,
    PreDelayMs,
    DualMono,
    FxLevel,
    FxFeedback,
    FxTune,
    FxMod,
    FxTone,
    LowPassHz,
    HighPassHz,
    Ducking,
    DuckThresholdDb,
    DuckRangeDb,
    PreampDrive,
    PreampModel,
    FxOn,
    FxParallel,
    PanX,
    PanY
};

struct MoveCase
{
    std::string name;
    int ui = 0;
    int position = 1;
    Knob knob = Knob::Decay;
    float from = 0.0f, to = 0.0f;
    double sweepSeconds = 0.0; // 0: a jump
    int blockSize = 512;
    int fxType = -1;           // an FX slot on, at place Reverb, with this type (-1: both slots off)
    int fxPlace = FxPlace::Reverb;
    // Anything else the case sets before the render (the preamp, a gate's style, the dry level, ...).
    std::function<void(VeloraReverbDSP::BlockParams&, VeloraReverbDSP&)> setup;
};

void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }

const char* const kClassicNames[11] = { "Berry",  "Chartres", "PineCone", "Mobius",         "Penrose", "Brutalist",
                                        "Conch",  "Spiral",   "Edfu",     "StudioClassics", "Sunflower" };

std::vector<MoveCase> moveCases()
{
    std::vector<MoveCase> cases;
    for (int ui = 0; ui < 11; ++ui)
    {
        const std::string name = kClassicNames[ui];
        cases.push_back({ name + "PositionIToIII", ui, 0, Knob::Position, 0.0f, 2.0f });
        cases.push_back({ name + "DecayJump3To20", ui, 1, Knob::Decay, 3.0f, 20.0f });
        cases.push_back({ name + "Macro1Sweep", ui, 1, Knob::Macro1, 0.2f, 0.8f, 0.3 });
        cases.push_back({ name + "Macro2Sweep", ui, 1, Knob::Macro2, 0.2f, 0.8f, 0.3 });
        cases.push_back({ name + "Macro3Sweep", ui, 1, Knob::Macro3, 0.2f, 0.8f, 0.3 });
    }
    // The first sound every user hears, its decay knob dragged; tiny and huge host blocks.
    cases.push_back({ "StudioClassicsIIIDecayDrag", 9, 2, Knob::Decay, 2.0f, 12.0f, 0.4 });
    cases.push_back({ "ConchMacro1SweepIn32SampleBlocks", 6, 1, Knob::Macro1, 0.2f, 0.8f, 0.3, 32 });
    cases.push_back({ "ConchMacro1JumpIn4096SampleBlocks", 6, 1, Knob::Macro1, 0.2f, 0.8f, 0.0, 4096 });
    cases.push_back({ "ConchDecayJumpIn4096SampleBlocks", 6, 1, Knob::Decay, 5.0f, 20.0f, 0.0, 4096 });
    cases.push_back({ "PreDelayJump10To50ms", 9, 2, Knob::PreDelayMs, 10.0f, 50.0f });
    cases.push_back({ "PreDelaySweep0To120ms", 6, 1, Knob::PreDelayMs, 0.0f, 120.0f, 0.3 });
    cases.push_back({ "PreDelayJump200To5msIn32SampleBlocks", 9, 2, Knob::PreDelayMs, 200.0f, 5.0f, 0.0, 32 });
    cases.push_back({ "DualMonoOnWithPreDelay", 9, 2, Knob::DualMono, 0.0f, 1.0f });
    // Every knob of every FX type, swept in the slot behind Studio Classics II; the choir's snapped vowels too.
    const char* const knobNames[5] = { "Level", "Feedback", "Tune", "Mod", "Tone" };
    const Knob fxKnobs[5] = { Knob::FxLevel, Knob::FxFeedback, Knob::FxTune, Knob::FxMod, Knob::FxTone };
    for (int type = 0; type < kNumFxTypes; ++type)
        for (int k = 0; k < 5; ++k)
        {
            MoveCase c { "FxType" + std::to_string(type) + knobNames[k] + "Sweep", 9, 1, fxKnobs[k], 0.2f, 0.8f, 0.3 };
            c.fxType = type;
            c.fxPlace = type % 3 == 0 ? FxPlace::Dry : (type % 3 == 1 ? FxPlace::Both : FxPlace::Reverb);
            cases.push_back(c);
        }
    // The output filters, the ducker, the preamp and the FX switches (a held note with the preamp at 30 % and the
    // ducker at 70 % where those are not the knob).
    cases.push_back({ "LowPassSweep20kTo500", 9, 1, Knob::LowPassHz, 20000.0f, 500.0f, 0.3 });
    cases.push_back({ "HighPassSweep20To1500", 9, 1, Knob::HighPassHz, 20.0f, 1500.0f, 0.3 });
    cases.push_back({ "DuckingSweep", 9, 1, Knob::Ducking, 0.0f, 1.0f, 0.3 });
    cases.push_back({ "DuckThresholdSweep", 9, 1, Knob::DuckThresholdDb, -36.0f, -1.0f, 0.3 });
    cases.push_back({ "DuckRangeSweep", 9, 1, Knob::DuckRangeDb, 0.0f, 30.0f, 0.3 });
    cases.push_back({ "PreampDriveSweep", 9, 1, Knob::PreampDrive, 0.1f, 0.9f, 0.3 });
    cases.push_back({ "PreampModelTubeToFuzz", 9, 1, Knob::PreampModel, 1.0f, 4.0f });
    cases.push_back({ "PreampOff", 9, 1, Knob::PreampModel, 2.0f, 0.0f });
    for (const int type : { 0, 3, 5, 7, 8, 10 })
    {
        MoveCase on { "FxType" + std::to_string(type) + "SwitchedOn", 9, 1, Knob::FxOn, 0.0f, 1.0f };
        on.fxType = type;
        cases.push_back(on);
        MoveCase off { "FxType" + std::to_string(type) + "SwitchedOff", 9, 1, Knob::FxOn, 1.0f, 0.0f };
        off.fxType = type;
        cases.push_back(off);
        MoveCase routing { "FxType" + std::to_string(type) + "BehindAChorusGoesParallel", 9, 1, Knob::FxParallel, 0.0f,
                           1.0f };
        routing.fxType = type;
        cases.push_back(routing);
    }
    return cases;
}

void setKnob(VeloraReverbDSP::BlockParams& p, Knob knob, float value)
{
    switch (knob)
    {
        case Knob::Position: p.position = static_cast<int>(value); break;
        case Knob::Decay: p.decay = value; break;
        case Knob::Macro1: p.algoMod1 = value; break;
        case Knob::Macro2: p.algoMod2 = value; break;
        case Knob::Macro3: p.algoMod3 = value; break;
        case Knob::PreDelayMs: p.preDelayMs = value; break;
        case Knob::DualMono: p.dualMono = value > 0.5f; break;
        case Knob::FxLevel: p.fx[0].depth = value; break;
        case Knob::FxFeedback: p.fx[0].feedback = value; break;
        case Knob::FxTune: p.fx[0].tune = value; break;
        case Knob::FxMod: p.fx[0].mod = value; break;
        case Knob::FxTone: p.fx[0].tone = value; break;
        case Knob::LowPassHz: p.lowPassHz = value; break;
        case Knob::HighPassHz: p.highPassHz = value; break;
        case Knob::Ducking: p.ducking = value; break;
        case Knob::DuckThresholdDb: p.duckThreshDb = value; break;
        case Knob::DuckRangeDb: p.duckRangeDb = value; break;
        case Knob::PreampDrive: p.preampDrive = value; break;
        case Knob::PreampModel: p.preampModel = static_cast<int>(value); break;
        case Knob::FxOn: p.fx[0].enabled = value > 0.5f; break;
        case Knob::FxParallel: p.fxParallel = value > 0.5f; break;
        case Knob::PanX: p.panX = value; break;
        case Knob::PanY: p.panY = value; break;
    }
}

enum class Render
{
    HoldStart,
    Move,
    HoldEnd
};

// Renders the case with its move, or holding its start or end value throughout, and returns the peak above 3 kHz
// around the move.
double peakAroundMove(const MoveCase& c, Render how)
{
#if defined(__SSE__) || defined(__x86_64__)
    _mm_setcsr(_mm_getcsr() | 0x8040); // as the processor renders
#endif
    EngineRig rig(kRate);
    auto& p = rig.params;
    p.uiAlgo = c.ui;
    p.position = c.position;
    p.decay = 5.0f;
    p.dry = 0.0f;
    p.reverb = 1.0f;
    p.preDelayMs = c.knob == Knob::DualMono ? 80.0f : 0.0f;
    if (c.fxType >= 0)
    {
        p.dry = 0.7f;
        p.reverb = 0.7f;
        p.fx[0].enabled = true;
        p.fx[0].type = c.fxType;
        p.fx[0].depth = 0.8f;
        p.fx[0].lfoSync = false;
        rig.dsp->requestedFxPlace[0] = rig.dsp->activeFxPlace[0] = c.fxPlace;
        if (c.knob == Knob::FxParallel)
        {
            // A chorus in slot 1, the case's type in slot 2 behind it.
            p.fx[0].type = 8;
            p.fx[1].enabled = true;
            p.fx[1].type = c.fxType;
            p.fx[1].depth = 0.8f;
            p.fx[1].lfoSync = false;
        }
    }
    if (c.knob >= Knob::LowPassHz && c.knob <= Knob::PreampModel)
    {
        p.dry = 0.7f;
        p.reverb = 0.7f;
        p.preampModel = 1;
        p.preampDrive = 0.3f;
        p.ducking = c.knob == Knob::DuckThresholdDb || c.knob == Knob::DuckRangeDb ? 0.7f : 0.0f;
    }
    if (c.setup)
        c.setup(p, *rig.dsp);
    setKnob(p, c.knob, how == Render::HoldEnd ? c.to : c.from);
    std::vector<float> l, r;
    const double end = kMoveAt + c.sweepSeconds + kListenAfter;
    renderSineWithMoves(rig, l, r, kRate, end + 0.05, c.blockSize, [&](VeloraReverbDSP::BlockParams& q, double t) {
        if (how != Render::Move || t < kMoveAt)
            return;
        const double x = c.sweepSeconds > 0.0 ? std::min(1.0, (t - kMoveAt) / c.sweepSeconds) : 1.0;
        setKnob(q, c.knob, c.from + static_cast<float>(x) * (c.to - c.from));
    });
    return clickPeakDbfs(l, r, kRate, kMoveAt - 0.005, end);
}

class KnobMove : public ::testing::TestWithParam<MoveCase>
{
};
} // namespace

TEST_P(KnobMove, NeverClicks)
{
    // Without the move, at either end: a long decay filling the tank with a held sine can drive the tank's soft limits
    // into overtones of their own, which are not the move's fault.
    const MoveCase& c = GetParam();
    const double still = std::max(peakAroundMove(c, Render::HoldStart), peakAroundMove(c, Render::HoldEnd));
    const double moved = peakAroundMove(c, Render::Move);
    RecordProperty("peak_dbfs", std::to_string(moved));
    RecordProperty("still_dbfs", std::to_string(still));
    EXPECT_LE(moved, std::max(kClickBoundDbfs, still + 6.0))
        << "peak above 3 kHz " << moved << " dBFS, without the move " << still << " dBFS";
}

INSTANTIATE_TEST_SUITE_P(EveryClassicAlgorithmTheFrameAndTheFxKnobs, KnobMove, ::testing::ValuesIn(moveCases()),
                         [](const ::testing::TestParamInfo<MoveCase>& info) { return info.param.name; });

namespace
{
// Knobs jumping across their whole range in one block, as a preset or automation moves them: the decay knob and each
// macro down on every algorithm (the tanks shrink: gliding there would send the tail up by octaves), the pre-delay
// (also to a tempo division far past the knob's range), the dual-mono voicing through a driven preamp, the 3D pan
// swept across the middle, an FX slot's level up from silence, and a gate's threshold and key tone opening it on a
// held note.
std::vector<MoveCase> jumpCases()
{
    std::vector<MoveCase> cases;
    for (int ui = 0; ui < VeloraReverbDSP::kNumAlgorithms; ++ui)
    {
        const int pos = ui % 3;
        const std::string name = "Algorithm" + std::to_string(ui + 1) + "Position" + std::to_string(pos + 1);
        cases.push_back({ name + "DecayJump25To01", ui, pos, Knob::Decay, 25.0f, 0.1f });
        const Knob macros[3] = { Knob::Macro1, Knob::Macro2, Knob::Macro3 };
        for (int m = 0; m < 3; ++m)
            cases.push_back({ name + "Macro" + std::to_string(m + 1) + "Jump100To0", ui, pos, macros[m], 1.0f, 0.0f });
    }
    cases.push_back({ "PreDelayJump250To0ms", 9, 2, Knob::PreDelayMs, 250.0f, 0.0f });
    cases.push_back({ "PreDelayJump0To250ms", 6, 1, Knob::PreDelayMs, 0.0f, 250.0f });
    cases.push_back({ "PreDelayJumpToAHalfNoteAt120Bpm", 6, 1, Knob::PreDelayMs, 31.25f, 1000.0f });
    auto drivenTube = [](VeloraReverbDSP::BlockParams& p, VeloraReverbDSP&) {
        p.preampModel = 2;
        p.preampDrive = 0.5f;
    };
    MoveCase dualOn { "DualMonoOnThroughADrivenTube", 9, 1, Knob::DualMono, 0.0f, 1.0f };
    dualOn.setup = drivenTube;
    MoveCase dualOff { "DualMonoOffThroughADrivenTube", 9, 1, Knob::DualMono, 1.0f, 0.0f };
    dualOff.setup = drivenTube;
    cases.insert(cases.end(), { dualOn, dualOff });
    // The dry note panned across the middle, left to right, and from in front to behind (a little to the left).
    MoveCase panX { "DryNotePannedFromLeftToRight", 9, 1, Knob::PanX, -1.0f, 1.0f };
    panX.setup = [](VeloraReverbDSP::BlockParams& p, VeloraReverbDSP&) { p.dry = 0.7f; };
    MoveCase panY { "DryNotePannedFromFrontToBack", 9, 1, Knob::PanY, 0.6f, -0.6f };
    panY.setup = [](VeloraReverbDSP::BlockParams& p, VeloraReverbDSP&) {
        p.dry = 0.7f;
        p.panX = -0.3f;
    };
    cases.insert(cases.end(), { panX, panY });
    MoveCase choir { "ChoirOnTheDryNoteTurnedUpFromSilence", 9, 1, Knob::FxLevel, 0.0f, 0.8f };
    choir.fxType = InhaleChoir;
    choir.fxPlace = FxPlace::Dry;
    cases.push_back(choir);
    // A gate keyed through a high-pass (Tone 0.9): closed on the note at the highest threshold, open at the lowest.
    for (const auto& [style, styleName] : { std::pair { 0, "Classic" }, { 3, "TailTightener" } })
    {
        MoveCase threshold { std::string(styleName) + "GateThresholdDropsBelowTheNote", 9, 1, Knob::FxFeedback, 1.0f,
                             0.0f };
        MoveCase tone { std::string(styleName) + "GateKeyOpensToTheNote", 9, 1, Knob::FxTone, 1.0f, 0.5f };
        for (MoveCase* c : { &threshold, &tone })
        {
            c->fxType = GateExpander;
            c->setup = [style = style, keyed = c == &tone](VeloraReverbDSP::BlockParams& p, VeloraReverbDSP& dsp) {
                dsp.gateStyle[0] = style;
                p.fx[0].depth = 1.0f;
                if (keyed)
                    p.fx[0].feedback = 0.3f;
            };
        }
        cases.insert(cases.end(), { threshold, tone });
    }
    return cases;
}
} // namespace

INSTANTIATE_TEST_SUITE_P(JumpsAcrossTheRange, KnobMove, ::testing::ValuesIn(jumpCases()),
                         [](const ::testing::TestParamInfo<MoveCase>& info) { return info.param.name; });
