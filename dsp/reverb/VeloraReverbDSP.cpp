#include "dsp/reverb/VeloraReverbDSP.h"

#include "dsp/reverb/AlgoInfo.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace
{
// Flush-to-zero and denormals-are-zero for the lifetime of the object.
struct ScopedFlushDenormals
{
#if defined(__SSE__) || defined(__x86_64__)
    const unsigned int saved = _mm_getcsr();
    ScopedFlushDenormals() noexcept { _mm_setcsr(saved | 0x8040); }
    ~ScopedFlushDenormals() { _mm_setcsr(saved); }
#elif defined(__aarch64__)
    uint64_t saved = 0;
    ScopedFlushDenormals() noexcept
    {
        asm volatile("mrs %0, fpcr" : "=r"(saved));
        asm volatile("msr fpcr, %0" : : "r"(saved | (1ull << 24)));
    }
    ~ScopedFlushDenormals() { asm volatile("msr fpcr, %0" : : "r"(saved)); }
#endif
    ScopedFlushDenormals(const ScopedFlushDenormals&) = delete;
    ScopedFlushDenormals& operator=(const ScopedFlushDenormals&) = delete;
};

// Line lengths, as factors of the largest rate: max(int(f R), 496) + 16 samples each.
constexpr double kPreDelayFactor = 2.5;
constexpr double kBankAFactor = 0.55;
constexpr double kBankBFactor = 0.35;
constexpr double kNetworkFactor = 1.1;
constexpr int kMinLineSamples = 496;
constexpr int kLineGuardSamples = 16;

int lineLength(double factor, double maxRate)
{
    return std::max(static_cast<int>(factor * maxRate), kMinLineSamples) + kLineGuardSamples;
}

// Smoothing set of the classic algorithms, in milliseconds.
constexpr float kSmoothingMs[10] = { 5.0f, 6.0f, 12.0f, 18.0f, 22.0f, 35.0f, 45.0f, 120.0f, 180.0f, 220.0f };

// Beats per cycle of the tempo-locked "hurricane" oscillator, by voicing index.
constexpr double kHurricaneBeatsPerCycle[5] = { 8.0, 4.0, 2.0, 1.0, 1.0 / 3.0 };

// Internal index of Studio Classics (its gate topology has its own release factor), of Mobius Cascade and of the Nova
// algorithm whose position changes need no fade.
constexpr int kStudioClassicsInternal = 4;
constexpr int kMobiusInternal = 5;
constexpr int kKilonovaInternal = 18;

constexpr float kPhiF = 1.618034f;
constexpr float kPhiSquaredF = 2.618034f;
constexpr float kLnPhiF = 0.48121183f;

void resetOnePoleState(OnePole6dB& f) { f.state = 0.0f; }
void resetResonatorState(ResonantBandpass& r)
{
    r.ic1 = 0.0f;
    r.ic2 = 0.0f;
}

void clearSpatializerState(VeloraReverb3DSpatializer& s) { s.clearState(); }

// An engine as constructed, every buffer empty: what a prepare starts from. Made by the first prepare, which may
// allocate, so a reset finds it made.
const VeloraReverbDSP& newEngine()
{
    static const VeloraReverbDSP blank;
    return blank;
}
} // namespace

VeloraReverbDSP::VeloraReverbDSP()
{
    preampLeft.channelIndex = 0;
    preampRight.channelIndex = 1;
}

// ---------------------------------------------------------------------------------------------------------------
// Static helpers

int VeloraReverbDSP::internalIndexOf(int uiAlgo)
{
    return kUiAlgoToInternalDsp[std::clamp(uiAlgo, 0, kNumAlgorithms - 1)];
}

int VeloraReverbDSP::changeKey(int uiAlgo, int position)
{
    const int i = internalIndexOf(uiAlgo);
    const int p = std::clamp(position, 0, 2);
    // A classic position changes the voicing tables (lengths, tap spreads, resonances) or the whole topology: every
    // classic position change fades out, clears and fades in, so the tail never clicks.
    if (i < kNumClassicAlgorithms)
        return 3 * i + p;
    return i == kKilonovaInternal ? 4 * i + 56 : 4 * i + 56 + p;
}

int VeloraReverbDSP::clearBudget(int numSamples, double rate)
{
    return computeClearBudget(numSamples, rate);
}

// ---------------------------------------------------------------------------------------------------------------
// Prepare, rate and clearing

void VeloraReverbDSP::prepare(double baseRate)
{
    // Every state as a new engine holds it, whatever played before: the copy shortens each buffer to a new engine's
    // length and keeps its memory, and the sizing below lengthens it again, zeroed, within that memory when the rate
    // is the one it was sized for.
    *this = newEngine();
    const double maxRate = std::max(4.0 * std::max(baseRate, 8000.0), 48000.0);

    for (LevelSmoother* s : { &dryLevelSmoother, &reverbLevelSmoother, &gainSmoother, &widthSmoother,
                              &earlyLevelSmoother, &lateLevelSmoother })
        s->initialised = false;

    preDelayLeft.setSize(lineLength(kPreDelayFactor, maxRate));
    preDelayRight.setSize(lineLength(kPreDelayFactor, maxRate));
    for (auto& line : allpassBankA)
        line.setSize(lineLength(kBankAFactor, maxRate));
    for (auto& line : allpassBankB)
        line.setSize(lineLength(kBankBFactor, maxRate));
    for (int k = 0; k < 8; ++k)
    {
        fdnLines[k].setSize(lineLength(kNetworkFactor, maxRate));
        resetOnePoleState(fdnDamping[k]);
        resetOnePoleState(fdnDcBlock[k]);
        resetResonatorState(resonators[k]);
        resetResonatorState(resonators[k + 8]);
    }

    wetSpatializer.prepare(maxRate);
    drySpatializer.prepare(maxRate);
    fxEngine[0].prepare(maxRate);
    fxEngine[1].prepare(maxRate);
    for (VeloraStereoPreampChannel* p : { &preampLeft, &preampRight })
    {
        p->sampleRate = std::max(maxRate, 8000.0);
        p->setVoicing(false);
        p->clearState();
    }
    nova.prepare(baseRate);

    setRunningRate(maxRate);

    preDelayLeft.clear();
    preDelayRight.clear();
    for (auto& line : allpassBankA)
        line.clear();
    for (auto& line : allpassBankB)
        line.clear();
    for (auto& line : fdnLines)
        line.clear();
    fxEngine[0].clear();
    fxEngine[1].clear();
    // The Nova engine's prepare has cleared its memory already.
    clearSmallState();

    for (int k = 0; k < 2; ++k)
    {
        placeFadeState[k] = FxPlacement::Steady;
        placeHoldSamples[k] = 0;
        activeFxPlace[k] = requestedFxPlace[k];
        activeFxType[k] = -1;
        gateExpander[k].resetRunState();
        gateAmountRamp[k] = 0.0f;
        gateShare[k] = 0.0f;
        gateGain[k] = 1.0f;
        placeGain[k] = 1.0f;
    }
    wetSpatialRamp = -1.0f;
    drySpatialRamp = -1.0f;
    algoSwitchState = SwitchState::Running;
    fadeInGain = 1.0f;
    fadeOutGain = 1.0f;
    inputFadeGain = 1.0f;
    activeUiAlgo = -1;
    activePosition = 0;
    resetRequested = false;
    knobGlide.initialised = false;
    knobRestart = false;
    frameGlidesStarted = false;
    fxSlotsRiseAfterReset = false;
    constantsValid = false;
    constantsGliding = false;
    preparedBaseRate = baseRate;
    prepared = true;
}

void VeloraReverbDSP::reset()
{
    // Each buffer was sized for this rate by the last prepare and none ever gives its memory back, so the prepare
    // below finds room for everything it sizes.
    if (prepared)
        prepare(preparedBaseRate);
}

void VeloraReverbDSP::setRunningRate(double rate)
{
    sampleRate = rate;
    wetSpatializer.setRunningRate(rate);
    drySpatializer.setRunningRate(rate);
    fxEngine[0].setSampleRate(rate);
    fxEngine[1].setSampleRate(rate);
    preampLeft.sampleRate = std::max(rate, 8000.0);
    preampRight.sampleRate = std::max(rate, 8000.0);
}

void VeloraReverbDSP::resetClassicState()
{
    for (int k = 0; k < 8; ++k)
    {
        fdnLastFeed[k] = 0.0f;
        resetOnePoleState(fdnDamping[k]);
        resetOnePoleState(fdnDcBlock[k]);
    }
    for (auto& r : resonators)
        resetResonatorState(r);
    pineCone = PineConeState {};
    mobiusCascade = MobiusCascadeState {};
    conchShell = ConchShellState {};
    studioClassics.gateEnvelope = 0.0f;
    studioClassics.gateHoldSeconds = 0.0f;
    studioClassics.wanderPhase = 0.0;
    penroseHyperbolic = PenroseHyperbolicState {};
    berryHolonomy = BerryHolonomyState {};
    sunflowerGalaxy = SunflowerGalaxyState {};
}

void VeloraReverbDSP::startClassicFollowersAtFeedLevel()
{
    const float mean = fadeOutFeedSamples > 0 ? fadeOutFeedSum / static_cast<float>(fadeOutFeedSamples) : 0.0f;
    if (!(std::isfinite(mean) && std::isfinite(fadeOutFeedPeak)))
        return;
    // Penrose Hyperbolic: its fast follower (quick attack, slow release) sits near the peak of a held note, its slow one
    // at the mean; started at silence, the note would push the horizon out and race the phason as an onset does.
    penroseHyperbolic.fastEnvelope = fadeOutFeedPeak;
    penroseHyperbolic.slowEnvelope = mean;
}

void VeloraReverbDSP::clearSmallState()
{
    resetClassicState();
    clearSpatializerState(wetSpatializer);
    clearSpatializerState(drySpatializer);
    preampLeft.clearState();
    preampRight.clearState();
    ducker.clear();
    outputFilters.clear();
    for (float& level : preampLevelMatch)
        level = 0.0f;
}

bool VeloraReverbDSP::clearClassicTank(int& budget)
{
    // Every line is visited even once the budget is spent: clean lines cost nothing and report clean.
    bool clean = true;
    for (auto& line : allpassBankA)
        clean = line.clearPiecewise(budget) && clean;
    for (auto& line : allpassBankB)
        clean = line.clearPiecewise(budget) && clean;
    for (auto& line : fdnLines)
        clean = line.clearPiecewise(budget) && clean;
    return clean;
}

// ---------------------------------------------------------------------------------------------------------------
// Block control

void VeloraReverbDSP::forceNovaSilent()
{
    nova.forceSilent();
}

VeloraReverbDSP::BlockPlan VeloraReverbDSP::runBlockControl(int uiAlgo, int position, int numSamples,
                                                            const BlockParams& params)
{
    const int reqUi = std::clamp(uiAlgo, 0, kNumAlgorithms - 1);
    const int reqPos = std::clamp(position, 0, 2);
    const bool firstSelection = activeUiAlgo < 0 && algoSwitchState == SwitchState::Running;

    BlockPlan plan;
    auto adopt = [&] {
        activeUiAlgo = reqUi;
        activePosition = reqPos;
        if (knobRestart)
        {
            // The algorithm starts again from silence: the knobs and the constants take their targets at once.
            knobRestart = false;
            knobGlide.initialised = false;
            constantsValid = false;
        }
    };

    if (resetRequested)
    {
        resetRequested = false;
        clearSmallState();
        fxEngine[0].clearSmallState();
        fxEngine[1].clearSmallState();
        forceNovaSilent();
        // The spatialisers start again from their cleared state in step with the dry signal that passes meanwhile:
        // on where it runs the dry spatialiser, off where it does not, and an orbit that comes back fades one in.
        wetSpatialRamp = -1.0f;
        drySpatialRamp = -1.0f;
        algoSwitchState = SwitchState::Resetting;
        inputFadeGain = 0.0f;
        // After a reset (a new running rate, a non-finite output) the knobs take their values at once.
        knobGlide.initialised = false;
        knobRestart = false;
        frameGlidesStarted = false;
        fxSlotsRiseAfterReset = true;
        constantsValid = false;
    }

    bool switching = false;
    if (algoSwitchState == SwitchState::Resetting)
    {
        int budget = clearBudget(numSamples, sampleRate);
        const bool cleanL = preDelayLeft.clearPiecewise(budget);
        const bool cleanR = preDelayRight.clearPiecewise(budget);
        const bool cleanTank = clearClassicTank(budget);
        const bool cleanFx1 = fxEngine[0].clearDelayMemory(budget);
        const bool cleanFx2 = fxEngine[1].clearDelayMemory(budget);
        if (!(cleanL && cleanR && cleanTank && cleanFx1 && cleanFx2))
        {
            plan.dryOnly = true;
            plan.ui = activeUiAlgo < 0 ? reqUi : activeUiAlgo;
            plan.position = activePosition;
            return plan;
        }
        algoSwitchState = SwitchState::FadingIn;
        fadeInGain = 0.0f;
        fadeOutGain = 1.0f;
        adopt();
        plan.mode = SwitchState::FadingIn;
    }
    else if (algoSwitchState == SwitchState::Running || algoSwitchState == SwitchState::FadingIn)
    {
        const SwitchState steadyMode = algoSwitchState == SwitchState::Running ? SwitchState::Running : SwitchState::FadingIn;
        const bool knobJump = activeUiAlgo >= 0 && knobJumpNeedsRestart(params);
        if (activeUiAlgo < 0 || (changeKey(reqUi, reqPos) == changeKey(activeUiAlgo, activePosition) && !knobJump))
        {
            adopt();
            plan.mode = steadyMode;
        }
        else
        {
            knobRestart = knobJump;
            algoSwitchState = SwitchState::FadingOut;
            fadeOutGain = 1.0f;
            fadeOutFeedPeak = fadeOutFeedSum = 0.0f;
            fadeOutFeedSamples = 0;
            plan.mode = SwitchState::FadingOut;
        }
    }
    else if (algoSwitchState == SwitchState::FadingOut)
    {
        if (fadeOutGain <= 0.0f)
        {
            if (internalIndexOf(activeUiAlgo) >= kNumClassicAlgorithms)
                forceNovaSilent();
            algoSwitchState = SwitchState::Switching;
            switching = true;
        }
        else
            plan.mode = SwitchState::FadingOut;
    }
    else if (algoSwitchState == SwitchState::Switching)
        switching = true;
    else
        plan.mode = SwitchState::Running;

    int blockUi = activeUiAlgo;
    int blockPos = activePosition;
    if (switching)
    {
        int budget = clearBudget(numSamples, sampleRate);
        if (internalIndexOf(reqUi) >= kNumClassicAlgorithms)
        {
            // The Nova engine fades and clears on its own.
            adopt();
            algoSwitchState = SwitchState::Running;
            fadeInGain = 1.0f;
            fadeOutGain = 1.0f;
            plan.mode = SwitchState::Running;
        }
        else if (clearClassicTank(budget))
        {
            resetClassicState();
            startClassicFollowersAtFeedLevel();
            adopt();
            algoSwitchState = SwitchState::FadingIn;
            fadeInGain = 0.0f;
            fadeOutGain = 1.0f;
            plan.mode = SwitchState::FadingIn;
        }
        else
        {
            plan.mode = SwitchState::Switching;
            blockUi = reqUi;
            blockPos = reqPos;
        }
        if (plan.mode != SwitchState::Switching)
        {
            blockUi = activeUiAlgo;
            blockPos = activePosition;
        }
    }
    else
    {
        blockUi = activeUiAlgo;
        blockPos = activePosition;
    }

    plan.ui = blockUi;
    plan.position = blockPos;
    glideKnobs(params, numSamples);
    const BlockConstants previous = blk;
    computeBlockConstants(blockUi, blockPos, params);
    startConstantGlide(previous);
    updateSmoothingSet();

    novaActive = plan.mode != SwitchState::Switching && blk.internal >= kNumClassicAlgorithms;
    VeloraNova::BlockRequest request;
    request.novaIndex = novaActive ? blk.internal - kNumClassicAlgorithms : -1;
    request.position = blockPos;
    request.decayKnob = blk.decay;
    request.macro1 = blk.macro1;
    request.macro2 = blk.macro2;
    request.macro3 = blk.macro3;
    request.bpm = blk.bpm;
    request.sampleRate = sampleRate;
    request.numSamples = numSamples;
    request.firstBlock = firstSelection;
    nova.runControlPlane(request);
    return plan;
}

void VeloraReverbDSP::knobTargets(const BlockParams& params, float (&targets)[4])
{
    auto macro = [](float m) { return std::isfinite(m) ? std::clamp(m, 0.0f, 1.0f) : 0.5f; };
    targets[0] = std::isfinite(params.decay) ? params.decay : 0.1f;
    targets[1] = macro(params.algoMod1);
    targets[2] = macro(params.algoMod2);
    targets[3] = macro(params.algoMod3);
}

bool VeloraReverbDSP::knobJumpNeedsRestart(const BlockParams& params) const
{
    if (!knobGlide.initialised)
        return false;
    float targets[4];
    knobTargets(params, targets);
    // decayScale = phi^(phi^2 x decayNorm - 1): its log moves phi^2 ln(phi) per unit of decayNorm.
    auto decayNorm = [](float decay) { return std::clamp((decay - 0.1f) / 24.9f, 0.0f, 1.0f); };
    const float decayLog = kPhiSquaredF * kLnPhiF * std::fabs(decayNorm(targets[0]) - decayNorm(knobGlide.decay));
    // scaledMacro = 0.25 + 1.5 x macro.
    const float playing[3] = { knobGlide.macro1, knobGlide.macro2, knobGlide.macro3 };
    float macroLog = 0.0f;
    for (int k = 0; k < 3; ++k)
        macroLog = std::max(macroLog, std::fabs(std::log((0.25f + 1.5f * targets[k + 1]) / (0.25f + 1.5f * playing[k]))));
    return std::max(decayLog, macroLog) > kKnobRestartLogRatio;
}

void VeloraReverbDSP::glideKnobs(const BlockParams& params, int numSamples)
{
    // A restart under way holds the knobs where they are: the old algorithm fades out as it was.
    if (knobRestart)
        return;
    float targets[4];
    knobTargets(params, targets);
    float* const values[4] = { &knobGlide.decay, &knobGlide.macro1, &knobGlide.macro2, &knobGlide.macro3 };
    if (!knobGlide.initialised)
    {
        for (int k = 0; k < 4; ++k)
            *values[k] = targets[k];
        knobGlide.initialised = true;
        return;
    }
    const float c = 1.0f - std::exp(-static_cast<float>(std::max(numSamples, 1))
                                    / (kKnobGlideSeconds * static_cast<float>(sampleRate)));
    for (int k = 0; k < 4; ++k)
    {
        const float v = *values[k] + (targets[k] - *values[k]) * c;
        // Within a hair of the target the glide lands on it, so a resting knob costs nothing and sounds as it always did.
        *values[k] = std::fabs(targets[k] - v) <= 1.0e-5f * std::max(1.0f, std::fabs(targets[k])) ? targets[k] : v;
    }
}

namespace
{
// The block constants that follow the knobs and glide per sample.
constexpr float VeloraReverbDSP::BlockConstants::*kGlidedConstantFields[VeloraReverbDSP::kGlidedConstants] = {
    &VeloraReverbDSP::BlockConstants::decay,        &VeloraReverbDSP::BlockConstants::decayNorm,
    &VeloraReverbDSP::BlockConstants::decayScale,   &VeloraReverbDSP::BlockConstants::feedbackGain,
    &VeloraReverbDSP::BlockConstants::macro1,       &VeloraReverbDSP::BlockConstants::macro2,
    &VeloraReverbDSP::BlockConstants::macro3,       &VeloraReverbDSP::BlockConstants::scaledMacro1,
    &VeloraReverbDSP::BlockConstants::scaledMacro2, &VeloraReverbDSP::BlockConstants::scaledMacro3,
    &VeloraReverbDSP::BlockConstants::mobiusLogFeedback, &VeloraReverbDSP::BlockConstants::classicsGateRelease
};
} // namespace

void VeloraReverbDSP::startConstantGlide(const BlockConstants& previous)
{
    const bool continues = constantsValid && previous.internal == blk.internal && previous.position == blk.position
                           && previous.sr == blk.sr;
    constantsValid = true;
    if (!continues)
    {
        constantsGliding = false;
        return;
    }
    constantGlideCoef = TwoPoleGlide::coefficient(kConstantGlideSeconds, blk.sr);
    bool moving = constantsGliding;
    for (int k = 0; k < kGlidedConstants; ++k)
    {
        const auto field = kGlidedConstantFields[k];
        constantTargets[k] = blk.*field;
        if (!constantsGliding)
            constantGlides[k].jumpTo(previous.*field);
        blk.*field = constantGlides[k].value;
        moving = moving || !constantGlides[k].restsAt(constantTargets[k]);
    }
    constantsGliding = moving;
}

void VeloraReverbDSP::stepConstantGlide()
{
    bool moving = false;
    for (int k = 0; k < kGlidedConstants; ++k)
    {
        const float t = constantTargets[k];
        blk.*kGlidedConstantFields[k] = constantGlides[k].step(t, constantGlideCoef, 1.0e-6f * std::max(1.0f, std::fabs(t)));
        moving = moving || !constantGlides[k].restsAt(t);
    }
    constantsGliding = moving;
}

void VeloraReverbDSP::finishConstantGlide()
{
    if (!constantsGliding)
        return;
    for (int k = 0; k < kGlidedConstants; ++k)
    {
        constantGlides[k].jumpTo(constantTargets[k]);
        blk.*kGlidedConstantFields[k] = constantTargets[k];
    }
    constantsGliding = false;
}

void VeloraReverbDSP::computeBlockConstants(int ui, int position, const BlockParams& params)
{
    BlockConstants& b = blk;
    b.ui = std::clamp(ui, 0, kNumAlgorithms - 1);
    b.position = std::clamp(position, 0, 2);
    b.internal = internalIndexOf(b.ui);
    b.voicing = std::clamp(kAlgoInfo[b.ui].voicing[b.position], 0, 4);
    b.sr = static_cast<float>(sampleRate);
    b.rateRatio = b.sr / 48000.0f;

    const float decay = knobGlide.decay;
    b.decay = decay;
    b.decayNorm = std::clamp((decay - 0.1f) / 24.9f, 0.0f, 1.0f);
    b.decayScale = std::pow(kPhiF, kPhiSquaredF * b.decayNorm - 1.0f);
    b.feedbackGain = std::clamp(std::pow(10.0f, -3.0f * 0.045f * b.decayScale / std::max(decay, 0.12f)), 0.15f,
                                0.9925f);

    b.macro1 = knobGlide.macro1;
    b.macro2 = knobGlide.macro2;
    b.macro3 = knobGlide.macro3;
    b.scaledMacro1 = 0.25f + 1.5f * b.macro1;
    b.scaledMacro2 = 0.25f + 1.5f * b.macro2;
    b.scaledMacro3 = 0.25f + 1.5f * b.macro3;
    b.outputTrim = kInternalAlgoOutputTrim[b.internal];
    b.fadeStep = 1.0f / (0.015f * b.sr);
    // A tempo that is not a number would stop every tempo-locked phase for good: take the default instead.
    b.bpm = std::isfinite(params.bpm) ? params.bpm : 120.0;
    b.hurricaneRate = (std::max(b.bpm, 20.0) / 60.0) / kHurricaneBeatsPerCycle[b.voicing];

    b.mobiusLogFeedback = b.internal == kMobiusInternal ? std::log(std::clamp(b.feedbackGain, 0.15f, 0.9935f)) : 0.0f;
    b.classicsGateRelease = b.internal == kStudioClassicsInternal
                                ? std::exp(-std::clamp(14.0f / b.scaledMacro1, 3.5f, 38.0f) / b.sr)
                                : 1.0f;
}

void VeloraReverbDSP::updateSmoothingSet()
{
    const float sr = static_cast<float>(sampleRate);
    if (sr == smoothingRate)
        return;
    smoothingRate = sr;
    for (int k = 0; k < 10; ++k)
        smoothingCoefs[k] = 1.0f - std::exp(-1.0f / (kSmoothingMs[k] * 0.001f * sr));
}

// ---------------------------------------------------------------------------------------------------------------
// Entry points

void VeloraReverbDSP::processBlock(float* left, float* right, int numSamples, int uiAlgo, int position, float dry,
                                   float reverb, float fxDepth, float decay, float preDelayMs, float early,
                                   float late, float lowPassHz, float highPassHz, int preampModel, float preampDrive,
                                   bool dualMono, float width, float gain, bool fxEnabled, int fxType,
                                   bool fxLfoSync, int fxLfoDiv, int fxLfoWave, double bpm, float ducking, float panX,
                                   float panY, float panZ, float fxFeedback, float fxTune, float fxMod, float fxTone,
                                   float duckThreshDb, float duckRangeDb, float duckReleaseMs, float algoMod1,
                                   float algoMod2, float algoMod3, bool panReverbOnly, bool panDryOnly,
                                   bool fx2Enabled, int fx2Type, bool fx2LfoSync, int fx2LfoDiv, int fx2LfoWave,
                                   float fx2Depth, float fx2Feedback, float fx2Tune, float fx2Mod, float fx2Tone,
                                   bool fxParallel)
{
    BlockParams p;
    p.uiAlgo = uiAlgo;
    p.position = position;
    p.dry = dry;
    p.reverb = reverb;
    p.decay = decay;
    p.preDelayMs = preDelayMs;
    p.early = early;
    p.late = late;
    p.lowPassHz = lowPassHz;
    p.highPassHz = highPassHz;
    p.preampModel = preampModel;
    p.preampDrive = preampDrive;
    p.dualMono = dualMono;
    p.width = width;
    p.gain = gain;
    p.bpm = bpm;
    p.ducking = ducking;
    p.panX = panX;
    p.panY = panY;
    p.panZ = panZ;
    p.duckThreshDb = duckThreshDb;
    p.duckRangeDb = duckRangeDb;
    p.duckReleaseMs = duckReleaseMs;
    p.algoMod1 = algoMod1;
    p.algoMod2 = algoMod2;
    p.algoMod3 = algoMod3;
    p.panReverbOnly = panReverbOnly;
    p.panDryOnly = panDryOnly;
    p.fxParallel = fxParallel;
    p.fx[0] = { fxEnabled, fxType, fxLfoSync, fxLfoDiv, fxLfoWave, fxDepth, fxFeedback, fxTune, fxMod, fxTone };
    p.fx[1] = { fx2Enabled, fx2Type, fx2LfoSync, fx2LfoDiv, fx2LfoWave, fx2Depth, fx2Feedback, fx2Tune, fx2Mod, fx2Tone };
    render(left, right, numSamples, p);
}

void VeloraReverbDSP::render(float* left, float* right, int numSamples, const BlockParams& params)
{
    // Decaying tails would otherwise spend most of their time on denormal arithmetic; every caller (the processor,
    // offline tools, tests) gets the flush, and its own mode comes back afterwards.
    const ScopedFlushDenormals flushDenormals;
    const BlockPlan plan = runBlockControl(params.uiAlgo, params.position, numSamples, params);
    if (plan.dryOnly)
    {
        finishConstantGlide();
        renderDryOnly(left, right, numSamples, params);
        return;
    }
    runLoop(left, right, numSamples, params, plan.mode);
}

void VeloraReverbDSP::renderDryOnly(float* left, float* right, int numSamples, const BlockParams& params)
{
    // While all delay memory is cleared only the dry signal passes, at its level without smoothing, and at the gain
    // of each gate on the dry path as it stood (the gates wait, and take up again from there).
    const float dryLevel = std::isfinite(params.dry) ? std::clamp(params.dry, 0.0f, 1.5f) : 0.0f;
    float g = dryLevel * params.gain;
    for (int k = 0; k < 2; ++k)
        if (gateActsOnDryPath(k) && std::isfinite(gateGain[k]))
            g *= gateGain[k];
    const bool panDry = !params.panReverbOnly || params.panDryOnly;
    for (int k = 0; k < numSamples; ++k)
    {
        float l = sanitize(left[k]);
        float r = sanitize(right[k]);
        if (panDry)
            drySpatializer.processSample(l, r, params.panX, params.panY, params.panZ);
        left[k] = sanitize(l * g);
        right[k] = sanitize(r * g);
    }
}

bool VeloraReverbDSP::gateActsOnDryPath(int k) const
{
    return (gateAmountRamp[k] > 0.0f || gateShare[k] > 0.0f) && activeFxPlace[k] != FxPlace::Reverb;
}

// ---------------------------------------------------------------------------------------------------------------
// Classic dispatch

void VeloraReverbDSP::processClassic(int internal, float inL, float inR, float& earlyL, float& earlyR, float& lateL,
                                     float& lateR)
{
    switch (internal)
    {
        case 0: processConchShell(inL, inR, earlyL, earlyR, lateL, lateR); break;
        case 1: processPineCone(inL, inR, earlyL, earlyR, lateL, lateR); break;
        case 2: processSpiralSpring(inL, inR, earlyL, earlyR, lateL, lateR); break;
        case 3: processBrutalistModulor(inL, inR, earlyL, earlyR, lateL, lateR); break;
        case 4: processStudioClassics(inL, inR, earlyL, earlyR, lateL, lateR); break;
        case 5: processMobiusCascade(inL, inR, earlyL, earlyR, lateL, lateR); break;
        case 6: processSunflowerGalaxy(inL, inR, earlyL, earlyR, lateL, lateR); break;
        case 7: processEdfuSanctum(inL, inR, earlyL, earlyR, lateL, lateR); break;
        case 8: processPenroseHyperbolic(inL, inR, earlyL, earlyR, lateL, lateR); break;
        case 9: processBerryHolonomy(inL, inR, earlyL, earlyR, lateL, lateR); break;
        case 10: processChartres(inL, inR, earlyL, earlyR, lateL, lateR); break;
        default: break;
    }
}
