// The late tails of the classic algorithms, rendered through the whole engine on a neutral chain (wet only, filters
// open, preamp off, macros at 50 %, decay knob 9.86): every position ends as a smooth wash, not as a few ringing
// tones, the factory hall more smoothly still, and the tanks that were evened out for it kept their decay times.
//
// Tonality is the share of the power within +-6 Hz of the strongest spectral line in the stretch where the tail falls
// from -50 to -80 dB, with the decay undone (tools/measure/AudioMeasures.h): 1 for a pure tone, a few hundredths for
// diffuse noise.

#include "tests/dsp/reverb/EngineTestRig.h"

#include "core/AlgorithmTables.h"
#include "tools/measure/AudioMeasures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
constexpr float kNeutralDecayKnob = 9.86f;
constexpr double kMaxTonality = 0.2;
constexpr double kMaxFactoryHallTonality = 0.15;
constexpr double kDecayTolerance = 0.1;

struct Position
{
    const char* name;
    int ui;
    int position;
};

// Every classic algorithm (by user-facing index) at every position.
const Position kClassicPositions[] = {
    { "Berry Holonomy I", 0, 0 },
    { "Berry Holonomy II", 0, 1 },
    { "Berry Holonomy III", 0, 2 },
    { "Chartres I", 1, 0 },
    { "Chartres II", 1, 1 },
    { "Chartres III", 1, 2 },
    { "Indigo Pine Cone I", 2, 0 },
    { "Indigo Pine Cone II", 2, 1 },
    { "Indigo Pine Cone III", 2, 2 },
    { "Mobius Cascade I", 3, 0 },
    { "Mobius Cascade II", 3, 1 },
    { "Mobius Cascade III", 3, 2 },
    { "Penrose Hyperbolic I", 4, 0 },
    { "Penrose Hyperbolic II", 4, 1 },
    { "Penrose Hyperbolic III", 4, 2 },
    { "Brutalist Modulor I", 5, 0 },
    { "Brutalist Modulor II", 5, 1 },
    { "Brutalist Modulor III", 5, 2 },
    { "Conch Shell I", 6, 0 },
    { "Conch Shell II", 6, 1 },
    { "Conch Shell III", 6, 2 },
    { "Spiral Spring I", 7, 0 },
    { "Spiral Spring II", 7, 1 },
    { "Spiral Spring III", 7, 2 },
    { "Edfu Inner Sanctum I", 8, 0 },
    { "Edfu Inner Sanctum II", 8, 1 },
    { "Edfu Inner Sanctum III", 8, 2 },
    { "Studio Classics I", 9, 0 },
    { "Studio Classics II", 9, 1 },
    { "Studio Classics III", 9, 2 },
    { "M63 Sunflower Galaxy I", 10, 0 },
    { "M63 Sunflower Galaxy II", 10, 1 },
    { "M63 Sunflower Galaxy III", 10, 2 },
};

VeloraReverbDSP::BlockParams neutralChain(int ui, int position)
{
    VeloraReverbDSP::BlockParams p;
    p.uiAlgo = ui;
    p.position = position;
    p.dry = 0.0f;
    p.reverb = 1.0f;
    p.decay = kNeutralDecayKnob;
    return p;
}

// Factory preset 0 ("Velora Hall": Studio Classics III) with its own settings, wet only. The decay knob is where the
// preset's 2.4 s puts it (the knob moves in steps of 0.01).
VeloraReverbDSP::BlockParams factoryHall()
{
    VeloraReverbDSP::BlockParams p = neutralChain(9, 2);
    p.decay = std::round(decayReadoutKnob(2.4f, 9, 2, 50.0f, 50.0f, 55.0f) * 100.0f) / 100.0f;
    p.preDelayMs = 18.0f;
    p.early = 0.6f;
    p.late = 0.8f;
    p.lowPassHz = 9000.0f;
    p.highPassHz = 150.0f;
    p.algoMod3 = 0.55f;
    p.preampModel = 1;
    p.preampDrive = 0.15f;
    p.width = 0.853f;
    p.gain = 1.109175f; // +0.9 dB
    return p;
}

// Left + right of the impulse response, rendered until the 20 ms level has stayed `floorDb` below its loudest
// window for 0.2 s (or for at most `maxSeconds`): only as long as the measures need.
std::vector<double> impulseResponse(const VeloraReverbDSP::BlockParams& params, double floorDb, double maxSeconds)
{
    EngineRig rig(kRate);
    rig.params = params;
    const int window = static_cast<int>(0.02 * kRate);
    const double floor = std::pow(10.0, floorDb / 10.0);
    std::vector<float> left, right;
    std::vector<float> l(kBlock), r(kBlock);
    double sum = 0.0, loudest = 0.0;
    int filled = 0, quietWindows = 0;
    for (int n = 0; n < static_cast<int>(maxSeconds * kRate) && quietWindows < 10; n += kBlock)
    {
        std::fill(l.begin(), l.end(), 0.0f);
        std::fill(r.begin(), r.end(), 0.0f);
        if (n == 0)
            l[0] = r[0] = 1.0f;
        rig.dsp->render(l.data(), r.data(), kBlock, rig.params);
        left.insert(left.end(), l.begin(), l.end());
        right.insert(right.end(), r.begin(), r.end());
        for (int i = 0; i < kBlock; ++i)
        {
            const double s = static_cast<double>(l[static_cast<size_t>(i)]) + r[static_cast<size_t>(i)];
            sum += s * s;
            if (++filled < window)
                continue;
            const double level = sum / window;
            loudest = std::max(loudest, level);
            quietWindows = level < loudest * floor ? quietWindows + 1 : 0;
            sum = 0.0;
            filled = 0;
        }
    }
    return AudioMeasures::monoSum(left, right);
}

struct TailMeasure
{
    double tonality = -1.0;
    double lineHz = 0.0;
    double t30 = -1.0;
};

TailMeasure measureTail(const VeloraReverbDSP::BlockParams& params)
{
    const std::vector<double> ir = impulseResponse(params, -90.0, 60.0);
    TailMeasure m;
    m.t30 = AudioMeasures::decayTimes(ir, kRate).best();
    const AudioMeasures::Tonality t = AudioMeasures::lateTailTonality(ir, kRate, m.t30);
    m.tonality = t.share;
    m.lineHz = t.lineHz;
    return m;
}

} // namespace

TEST(ClassicLateTail, EveryPositionEndsAsAWashNotARingingTone)
{
    constexpr int count = static_cast<int>(std::size(kClassicPositions));
    std::vector<TailMeasure> measured(count);
    forEachCase(count, [&](int i) {
        measured[i] = measureTail(neutralChain(kClassicPositions[i].ui, kClassicPositions[i].position));
    });
    for (int i = 0; i < count; ++i)
    {
        SCOPED_TRACE(kClassicPositions[i].name);
        ASSERT_GE(measured[i].tonality, 0.0) << "the tail never fell 80 dB";
        EXPECT_LE(measured[i].tonality, kMaxTonality) << "strongest line " << measured[i].lineHz << " Hz";
    }
}

TEST(ClassicLateTail, FactoryHallEndsSmootherStill)
{
    const TailMeasure m = measureTail(factoryHall());
    ASSERT_GE(m.tonality, 0.0) << "the tail never fell 80 dB";
    EXPECT_LE(m.tonality, kMaxFactoryHallTonality) << "strongest line " << m.lineHz << " Hz";
}

// T30 (broadband, seconds) at knob 9.86 of every position whose tank was evened out for a smooth tail, as it measured
// before: each keeps its decay time within 10 %.
TEST(ClassicLateTail, EvenedTanksKeepTheirDecayTimes)
{
    struct Expected
    {
        const char* name;
        VeloraReverbDSP::BlockParams params;
        double t30;
    };
    const Expected expected[] = {
        { "Berry Holonomy II", neutralChain(0, 1), 2.848 },
        { "Berry Holonomy III", neutralChain(0, 2), 3.522 },
        { "Chartres I", neutralChain(1, 0), 8.655 },
        { "Chartres II", neutralChain(1, 1), 11.965 },
        { "Chartres III", neutralChain(1, 2), 12.792 },
        { "Indigo Pine Cone I", neutralChain(2, 0), 4.971 },
        { "Indigo Pine Cone II", neutralChain(2, 1), 7.688 },
        { "Indigo Pine Cone III", neutralChain(2, 2), 9.607 },
        { "Penrose Hyperbolic I", neutralChain(4, 0), 4.495 },
        { "Penrose Hyperbolic II", neutralChain(4, 1), 5.574 },
        { "Penrose Hyperbolic III", neutralChain(4, 2), 6.670 },
        { "Brutalist Modulor I", neutralChain(5, 0), 4.545 },
        { "Brutalist Modulor II", neutralChain(5, 1), 5.190 },
        { "Brutalist Modulor III", neutralChain(5, 2), 5.940 },
        { "Conch Shell I", neutralChain(6, 0), 2.445 },
        { "Conch Shell II", neutralChain(6, 1), 3.907 },
        { "Conch Shell III", neutralChain(6, 2), 6.016 },
        { "Edfu Inner Sanctum I", neutralChain(8, 0), 4.010 },
        { "Edfu Inner Sanctum II", neutralChain(8, 1), 2.072 },
        { "Edfu Inner Sanctum III", neutralChain(8, 2), 8.058 },
        { "Studio Classics I", neutralChain(9, 0), 0.171 },
        { "Studio Classics III", neutralChain(9, 2), 2.694 },
        { "Factory hall", factoryHall(), 2.386 },
        { "M63 Sunflower Galaxy I", neutralChain(10, 0), 5.181 },
        { "M63 Sunflower Galaxy II", neutralChain(10, 1), 8.756 },
        { "M63 Sunflower Galaxy III", neutralChain(10, 2), 12.544 },
    };

    constexpr int count = static_cast<int>(std::size(expected));
    std::vector<double> t30(count, -1.0);
    // T30 spans -5..-35 dB; a render to -50 dB leaves the measure little to extrapolate.
    forEachCase(count, [&](int i) {
        t30[i] = AudioMeasures::decayTimes(impulseResponse(expected[i].params, -50.0, 60.0), kRate).best();
    });
    for (int i = 0; i < count; ++i)
    {
        SCOPED_TRACE(expected[i].name);
        EXPECT_NEAR(t30[i], expected[i].t30, kDecayTolerance * expected[i].t30);
    }
}
