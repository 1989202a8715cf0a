// The per-sample loop of VeloraReverbDSP::processBlock: input chain (smoothers, FX at place Both, preamp, ducker
// detector, modulation oscillators, pre-delay, fade-in), the algorithm, and the output chain (fade-out, levels and
// trim, filters, FX LFO clock and orbit, width, the two 3D spatialisers, FX at places Dry and Reverb, gates, soft
// clip, ducker gains, dry/wet sum).

#include "dsp/reverb/VeloraReverbDSP.h"
#include "dsp/blocks/FastMath.h"
#include "dsp/blocks/VeloraLineBank.h"

#include "dsp/fx/FxLfoClockAhead.h"
#include "dsp/fx/VeloraSmoothLFOMath.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kTwoPi = 6.28318548f;
constexpr float kGoldenAngleRad = 2.39996314f;
// The right pre-delay sits slightly later than the left so the two sides never start in step.
constexpr float kRightPreDelayRatio = 1.00618005f;
// A fade ends when its gain is within float rounding of its end, so a 15 ms fade is exactly 15 ms of samples
// however the per-sample steps round.
constexpr float kFadeEndTolerance = 1.0e-5f;
constexpr int kFxKnobs = VeloraReverbDSP::kFxKnobs;
// A slot level at or below this leaves the signal as it is.
constexpr float kAudibleDepth = VeloraStereo3DFXEngine::kSilentLevel;

float finiteOr(float x, float fallback) { return std::isfinite(x) ? x : fallback; }

float clampFinite(float x, float lo, float hi, float fallback)
{
    return std::isfinite(x) ? std::clamp(x, lo, hi) : fallback;
}

void smooth(VeloraReverbDSP::LevelSmoother& s, float target, float coef)
{
    if (!s.initialised || !std::isfinite(s.value))
    {
        s.value = target;
        s.initialised = true;
        return;
    }
    const float v = s.value + (target - s.value) * coef;
    s.value = std::fabs(target - v) < 1.0e-6f ? target : v;
}

// The levels of one block (dry, reverb, output gain, width, early, late), each smoothed toward its target with a 30 ms
// time constant. Smoothers already resting on this block's targets stay there (a step from the target lands on it
// exactly), so a settled block skips them.
struct LevelsBlock
{
    float cs = 0.0f;
    float dry = 0.0f, reverb = 0.0f, gain = 0.0f, width = 0.0f, early = 0.0f, late = 0.0f;
    bool settled = false;

    void begin(const VeloraReverbDSP::BlockParams& p, float sr)
    {
        cs = 1.0f - std::exp(-1.0f / (0.03f * sr));
        dry = clampFinite(p.dry, 0.0f, 1.5f, 0.0f);
        reverb = clampFinite(p.reverb, 0.0f, 1.5f, 0.0f);
        gain = finiteOr(p.gain, 0.0f);
        width = finiteOr(p.width, 1.0f);
        early = finiteOr(p.early, 0.0f);
        late = finiteOr(p.late, 0.0f);
    }

    void checkSettled(const VeloraReverbDSP& e)
    {
        const VeloraReverbDSP::LevelSmoother* const smoothers[6] = { &e.dryLevelSmoother, &e.reverbLevelSmoother,
                                                                     &e.gainSmoother,     &e.widthSmoother,
                                                                     &e.earlyLevelSmoother, &e.lateLevelSmoother };
        const float targets[6] = { dry, reverb, gain, width, early, late };
        settled = std::isfinite(cs);
        for (int k = 0; k < 6; ++k)
            settled = settled && smoothers[k]->initialised && smoothers[k]->value == targets[k];
    }

    void step(VeloraReverbDSP& e) const
    {
        smooth(e.dryLevelSmoother, dry, cs);
        smooth(e.reverbLevelSmoother, reverb, cs);
        smooth(e.gainSmoother, gain, cs);
        smooth(e.widthSmoother, width, cs);
        smooth(e.earlyLevelSmoother, early, cs);
        smooth(e.lateLevelSmoother, late, cs);
    }
};

// FX types that play audio through the slot's FX engine (the orbit and the gate act elsewhere), and those that move
// the 3D position.
bool playsThroughEngine(int type) { return type < PannerOrbit; }
bool movesOrbit(int type)
{
    return type == VortexPingPong || type == BinauralOrbit || type == ElevationHalo || type == PannerOrbit;
}

// The LFO wave a slot's settings ask for: the synced wave, -1 for the free-running one (which ignores the wave choice).
int lfoWaveOf(bool sync, int wave) { return sync ? std::clamp(wave, 0, VeloraSmoothLFOMath::kNumWaves - 1) : -1; }

// Per-block settings of one FX slot.
struct SlotBlock
{
    bool on = false;
    int type = 0; // as requested
    bool sync = false;
    int division = 0;
    int wave = 0;
    float depth = 0.0f;
    float feedback = 0.0f, tune = 0.0f, mod = 0.0f, tone = 0.0f;
    bool clocked = false; // its LFO clock runs sample by sample (on, or fading out after it was switched off)
    // What the slot plays: the requested type and LFO wave once a change has faded through (set by play()).
    int playing = 0;
    int playingWave = -1;  // the synced wave, -1 free-running
    bool runnable = false; // has audio processing (types below 10)
    bool gateOn = false;
    bool gateActive = false; // on, or still ramping out
    bool orbitType = false;  // drives the 3D orbit
    // What the slot may do within the block, with either the type it plays or the requested one.
    bool mayRun = false, mayGate = false, mayOrbit = false;

    void play(int t, int lfoWave)
    {
        playing = t;
        playingWave = lfoWave;
        runnable = clocked && playsThroughEngine(t);
        gateOn = on && t == GateExpander;
        orbitType = clocked && movesOrbit(t);
    }

    // The LFO settings the slot's engine and clock run with.
    bool playsSynced() const { return playingWave >= 0; }
    int playsWave() const { return playingWave >= 0 ? playingWave : wave; }
};

// The two FX slots for one block: their settings (clamped), what each does in this block, and their knobs (level,
// feedback, time, mod, tone), which glide per sample like the reverb's, so turning one never steps a delay time or a
// gain; a slot switched off glides its level to 0 and plays until it gets there, one switched on glides up from 0.
// The slot records carry the glided values.
struct FxSlotsBlock
{
    SlotBlock slot[2];
    FxPlacement::SlotSetting requested[2];
    float orbitScale[2] = { 0.0f, 0.0f };
    float knobTargets[2][kFxKnobs] = {};
    bool knobsGliding[2] = { false, false };
    // A slot switched on starts from empty delay lines: its input rises with its level, so what its lines hold starts
    // as gently as what it plays.
    float inputRise[2] = { 1.0f, 1.0f };
    // A slot that is silent for the whole block, with no change of its setting to adopt: its step is the same every
    // sample, so startSample skips it.
    bool atRest[2] = { false, false };
    float rate = 48000.0f;
    bool startOfRender = false; // the first block after a prepare or a reset

    void begin(VeloraReverbDSP& e, const VeloraReverbDSP::BlockParams& p, float sr, bool glidesJump)
    {
        rate = sr;
        startOfRender = glidesJump;
        for (int k = 0; k < 2; ++k)
        {
            const VeloraReverbDSP::FxSlotParams& fx = p.fx[k];
            SlotBlock& s = slot[k];
            s.on = fx.enabled;
            s.type = std::clamp(fx.type, 0, kNumFxTypes - 1); // the FX engine plays a clamped type too
            s.sync = fx.lfoSync;
            s.division = fx.lfoDiv;
            s.wave = fx.lfoWave;
            s.depth = clampFinite(fx.depth, 0.0f, 1.0f, 0.0f);
            s.feedback = clampFinite(fx.feedback, 0.0f, 1.0f, 0.5f);
            s.tune = clampFinite(fx.tune, 0.0f, 1.0f, 0.5f);
            s.mod = clampFinite(fx.mod, 0.0f, 1.0f, 0.5f);
            s.tone = clampFinite(fx.tone, 0.0f, 1.0f, 0.5f);
            orbitScale[k] = clampFinite(2.0f * s.mod, 0.1f, 1.8f, 0.1f);
            const int gateStyle = std::clamp(static_cast<int>(e.gateStyle[k]), 0, 3);
            requested[k] = { std::clamp(static_cast<int>(e.requestedFxPlace[k]), 0, 2), s.type,
                             lfoWaveOf(s.sync, s.wave), s.type == GateExpander ? gateStyle : -1 };
        }
        // After a reset a slot that is on starts as one switched on from silence: its level from 0. A gate on the dry
        // path that plays on as it was keeps its level: the dry signal kept its gain while the engine cleared.
        bool riseAfterReset[2] = { false, false };
        for (int k = 0; k < 2; ++k)
        {
            const bool gateCarriesOn = slot[k].on && requested[k].type == GateExpander && requested[k] == active(e, k)
                                       && e.gateActsOnDryPath(k);
            riseAfterReset[k] = glidesJump && e.fxSlotsRiseAfterReset && !gateCarriesOn;
        }
        e.fxSlotsRiseAfterReset = false;
        for (int k = 0; k < 2; ++k)
        {
            const SlotBlock& s = slot[k];
            const float targets[kFxKnobs] = { s.on ? s.depth : 0.0f, s.feedback, s.tune, s.mod, s.tone };
            for (int j = 0; j < kFxKnobs; ++j)
            {
                knobTargets[k][j] = targets[j];
                if (glidesJump)
                    e.fxKnobGlide[k][j].jumpTo(riseAfterReset[k] && j == 0 ? 0.0f : targets[j]);
                knobsGliding[k] = knobsGliding[k] || !e.fxKnobGlide[k][j].restsAt(targets[j]);
            }
        }
        for (int k = 0; k < 2; ++k)
        {
            SlotBlock& s = slot[k];
            // A slot whose level is turned up from silence starts as one switched on: its engine did not run while
            // silent, so its lines hold nothing (or what they held long ago).
            const bool silent = !(e.fxKnobGlide[k][0].value > kAudibleDepth);
            const bool raisedFromSilence = s.on && e.fxSlotWasOn[k] && !glidesJump && silent
                                           && knobTargets[k][0] > kAudibleDepth;
            const bool switchedOn = (s.on && ((!e.fxSlotWasOn[k] && !glidesJump) || riseAfterReset[k])) || raisedFromSilence;
            if (switchedOn)
                e.fxSlotStarting[k] = true;
            e.fxSlotWasOn[k] = s.on;
            if (!s.on || !knobsGliding[k])
                e.fxSlotStarting[k] = false;
            // A slot fading out after it was switched off still plays (and still moves the 3D position) until its level
            // reaches 0.
            s.clocked = s.on || e.fxKnobGlide[k][0].value > 0.0f;
            if (s.clocked)
                catchUpFxLfoTaps(e.fxEngine[k], e.lfoRest[k]);

            // The first block after a prepare or a reset takes the requested setting at once (the FX engine, cleared
            // then, takes its first type at once too). So does a slot switched on from silence, and its engine starts
            // again from empty lines: what they held from before it was switched off would come back hard. (One
            // switched on again while still fading out plays on.)
            const bool fromSilence = switchedOn && silent;
            if (glidesJump || e.activeFxType[k] < 0 || fromSilence)
            {
                e.placeFadeState[k] = FxPlacement::Steady;
                e.placeGain[k] = 1.0f;
                e.activeGateStyle[k] = std::clamp(static_cast<int>(e.gateStyle[k]), 0, 3);
                store(e, k, requested[k]);
                if (fromSilence)
                    e.fxEngine[k].restartAs(requested[k].type);
            }
            play(e, k);
            s.mayRun = s.clocked && (playsThroughEngine(s.playing) || playsThroughEngine(s.type));
            s.mayGate = s.gateActive || (s.on && s.type == GateExpander);
            s.mayOrbit = s.clocked && (movesOrbit(s.playing) || movesOrbit(s.type));
            if (s.mayGate)
                setGate(e, k);
            if (knobsGliding[k])
                applyKnobs(e, k);
            atRest[k] = !s.clocked && e.placeFadeState[k] == FxPlacement::Steady && requested[k] == active(e, k);
        }
    }

    // The setting slot k plays, and storing a newly adopted one.
    static FxPlacement::SlotSetting active(const VeloraReverbDSP& e, int k)
    {
        const int type = e.activeFxType[k];
        return { e.activeFxPlace[k], type, e.activeFxLfoWave[k], type == GateExpander ? e.activeGateStyle[k] : -1 };
    }

    static void store(VeloraReverbDSP& e, int k, const FxPlacement::SlotSetting& setting)
    {
        e.activeFxPlace[k] = setting.place;
        e.activeFxType[k] = setting.type;
        e.activeFxLfoWave[k] = setting.lfoWave;
        if (setting.gateStyle >= 0)
            e.activeGateStyle[k] = setting.gateStyle;
    }

    // Slot k plays its active setting from here on: what it does, and its gate starting from rest when it comes on
    // from silence.
    void play(VeloraReverbDSP& e, int k)
    {
        SlotBlock& s = slot[k];
        s.play(e.activeFxType[k], e.activeFxLfoWave[k]);
        s.gateActive = s.gateOn || e.gateAmountRamp[k] > 0.0f || e.gateShare[k] > 0.0f;
        if (s.gateOn && e.gateAmountRamp[k] <= 0.0f)
        {
            // From rest its amount starts at 0, where the gate passes the signal whole: its share can start full.
            e.gateExpander[k].resetRunState();
            if (!startOfRender)
                e.gateExpander[k].takeOverWhilePlaying(e.activeGateStyle[k]);
            e.gateShare[k] = 1.0f;
        }
    }

    void setGate(VeloraReverbDSP& e, int k) const
    {
        const SlotBlock& s = slot[k];
        e.gateExpander[k].setBlock(rate, e.activeGateStyle[k], s.feedback, s.tune, s.mod, s.tone, s.sync, e.blk.bpm);
    }

    // The slot record of slot k takes its glided knob values.
    void applyKnobs(VeloraReverbDSP& e, int k)
    {
        SlotBlock& s = slot[k];
        s.depth = e.fxKnobGlide[k][0].value;
        s.feedback = e.fxKnobGlide[k][1].value;
        s.tune = e.fxKnobGlide[k][2].value;
        s.mod = e.fxKnobGlide[k][3].value;
        s.tone = e.fxKnobGlide[k][4].value;
        orbitScale[k] = clampFinite(2.0f * s.mod, 0.1f, 1.8f, 0.1f);
    }

    // One sample of slot k's knob glides.
    void stepKnobs(VeloraReverbDSP& e, int k, float glideCoef)
    {
        bool moving = false;
        for (int j = 0; j < kFxKnobs; ++j)
        {
            e.fxKnobGlide[k][j].step(knobTargets[k][j], glideCoef, 1.0e-6f);
            moving = moving || !e.fxKnobGlide[k][j].restsAt(knobTargets[k][j]);
        }
        knobsGliding[k] = moving;
        applyKnobs(e, k);
        if (e.fxSlotStarting[k])
        {
            const float target = knobTargets[k][0];
            inputRise[k] = target > 0.0f ? std::min(e.fxKnobGlide[k][0].value / target, 1.0f) : 1.0f;
            e.fxSlotStarting[k] = moving;
            if (!moving)
                inputRise[k] = 1.0f;
        }
    }

    // Start of a sample: gate ramps, the slot fades through changes of its setting, and each slot's depth at its
    // place (d) and whether it plays (run). A slot fading out, or switched off or on, plays all the way to and from a
    // depth of 0, and while it is held silent after a change its engine runs at the new setting, so its lines are
    // full when it is heard again.
    void startSample(VeloraReverbDSP& e, bool anyGate, float gateRampStep, const FxPlacement::PlaceSteps& placeSteps,
                     float* d, bool* run)
    {
        for (int k = 0; k < 2 && anyGate; ++k)
            if (slot[k].gateActive)
            {
                e.gateAmountRamp[k] = slot[k].gateOn ? std::min(e.gateAmountRamp[k] + gateRampStep, 1.0f)
                                                     : std::max(e.gateAmountRamp[k] - gateRampStep, 0.0f);
                e.gateShare[k] = slot[k].gateOn ? std::min(e.gateShare[k] + gateRampStep, 1.0f)
                                                : std::max(e.gateShare[k] - gateRampStep, 0.0f);
            }
        for (int k = 0; k < 2; ++k)
        {
            SlotBlock& s = slot[k];
            if (atRest[k])
            {
                d[k] = s.depth * fadeCurve(e.placeGain[k]);
                run[k] = false;
                continue;
            }
            const FxPlacement::SlotSetting before = active(e, k);
            FxPlacement::SlotSetting now = before;
            const bool heard = s.clocked && s.depth > kAudibleDepth;
            const bool restart = FxPlacement::stepPlaceFade(e.placeFadeState[k], now, requested[k], e.placeGain[k],
                                                            e.placeHoldSamples[k], heard, placeSteps);
            if (now != before)
            {
                store(e, k, now);
                play(e, k);
                // A gate of a new style starts from rest too (its level smoothing still remembers the depth it faded
                // out from, and the old style's state means nothing to the new one).
                if (now.gateStyle >= 0 && now.gateStyle != before.gateStyle)
                {
                    e.gateExpander[k].resetRunState();
                    e.gateExpander[k].takeOverWhilePlaying(now.gateStyle);
                }
                if (s.mayGate)
                    setGate(e, k);
                clockAhead[k] = FxLfoClockAhead {}; // its settings hold for a run of steps
            }
            if (restart || now.type != before.type || now.lfoWave != before.lfoWave)
                e.fxEngine[k].restartAs(now.type);
            d[k] = s.depth * fadeCurve(e.placeGain[k]);
            const bool fading = e.placeFadeState[k] != FxPlacement::Steady;
            run[k] = s.runnable && (d[k] > kAudibleDepth || (d[k] > 0.0f && knobsGliding[k]) || (fading && heard));
        }
    }

    // The LFO clocks of the slots that play (on, or fading out), worked out a few steps ahead. Nothing reads the clock
    // of a slot that is silent before the block ends (it only shows in the editor), so such a clock runs its steps
    // after the loop.
    FxLfoClockAhead clockAhead[2];

    void advanceClocks(VeloraReverbDSP& e)
    {
        for (int k = 0; k < 2; ++k)
            if (slot[k].clocked)
                advanceFxLfoClockAhead(e.fxEngine[k], clockAhead[k], slot[k].playsSynced(), slot[k].division,
                                       slot[k].playsWave(), e.blk.bpm);
    }
};

// The modulation oscillators of the classic algorithms, one sample on. The phases run on whatever plays; the sines and
// cosines are worked out only where a classic algorithm reads them.
void advanceModulation(VeloraReverbDSP& e, float incA, float incB, float incT, bool classicReads)
{
    e.modPhaseA += incA;
    if (e.modPhaseA >= 1.0f)
        e.modPhaseA -= 1.0f;
    e.modPhaseB += incB;
    if (e.modPhaseB >= 1.0f)
        e.modPhaseB -= 1.0f;
    e.tempoPhase += incT;
    if (e.tempoPhase >= 1.0f)
        e.tempoPhase -= 1.0f;
    if (classicReads)
    {
        const float args[4] = { kTwoPi * e.modPhaseA, kTwoPi * e.modPhaseA + kGoldenAngleRad, kTwoPi * e.modPhaseB,
                                0.0f };
        const bool cosLanes[4] = { false, true, false, false };
        float v[4];
        veloraSinCos4(args, cosLanes, v);
        e.modSinA = v[0];
        e.modCosA = v[1];
        e.modSinB = v[2];
    }
}

// The pre-delay for one block: each side glides toward the block's length (the right a little later than the left so
// the two never start in step); the lines are always written, so raising it later reads material already there. A
// jump longer than kPreDelayJumpSeconds (a tempo division, the sync switched, a preset) cross-fades from the old taps
// to the new ones instead: gliding that far would sweep the pitch of everything in the line by octaves.
struct PreDelayBlock
{
    explicit PreDelayBlock(VeloraReverbDSP& engine) : e(engine) {}

    VeloraReverbDSP& e;
    float targetL = 0.0f, targetR = 0.0f; // samples
    float lengthL = 0.0f, lengthR = 0.0f;
    bool gliding = false;
    float glideCoef = 0.0f;
    bool ready = false; // line sizes change only in prepare: the readiness holds for the block
    bool fading = false; // the cross-fade from the old taps (e.preDelayFadeFrom) runs
    float fadeStep = 0.0f;

    void begin(float preDelayMs, bool dualMono, float sr, bool jump)
    {
        targetL = std::clamp(finiteOr(preDelayMs, 0.0f) * 0.001f * sr, 0.0f, 2.2f * sr);
        targetR = dualMono ? targetL : targetL * kRightPreDelayRatio;
        const float jumpSamples = VeloraReverbDSP::kPreDelayJumpSeconds * sr;
        if (jump)
        {
            e.preDelayGlide[0].jumpTo(targetL);
            e.preDelayGlide[1].jumpTo(targetR);
            e.preDelayFade = 1.0f;
        }
        else if (!(e.preDelayFade < 1.0f) && (std::fabs(targetL - e.preDelayGlide[0].value) > jumpSamples
                                               || std::fabs(targetR - e.preDelayGlide[1].value) > jumpSamples))
        {
            e.preDelayFadeFrom[0] = e.preDelayGlide[0].value;
            e.preDelayFadeFrom[1] = e.preDelayGlide[1].value;
            e.preDelayGlide[0].jumpTo(targetL);
            e.preDelayGlide[1].jumpTo(targetR);
            e.preDelayFade = 0.0f;
        }
        lengthL = e.preDelayGlide[0].value;
        lengthR = e.preDelayGlide[1].value;
        gliding = !e.preDelayGlide[0].restsAt(targetL) || !e.preDelayGlide[1].restsAt(targetR);
        glideCoef = TwoPoleGlide::coefficient(VeloraReverbDSP::kPreDelayGlideSeconds, sr);
        ready = e.preDelayLeft.isReady() && e.preDelayRight.isReady();
        fading = e.preDelayFade < 1.0f;
        fadeStep = 1.0f / (VeloraReverbDSP::kPreDelayFadeSeconds * sr);
    }

    static constexpr int kRun = 128;
    float run[2][kRun]; // the delayed pairs of a run written ahead
    bool ranAhead = false;

    // Whether a run of n samples can be written first and read after, with the same results as writing and reading
    // sample by sample: the lengths hold, every tap lies behind the newest sample of its own time (two samples or
    // more), the run's later writes never reach a tap of an earlier read, and nothing wraps round the ring's end.
    bool canRunAhead(int n) const
    {
        const VeloraDelayLine* const lines[2] = { &e.preDelayLeft, &e.preDelayRight };
        const float lengths[2] = { lengthL, lengthR };
        if (!ready || gliding || fading || n > kRun)
            return false;
        for (int c = 0; c < 2; ++c)
        {
            const VeloraDelayLine& line = *lines[c];
            const float length = lengths[c];
            if (!(length >= 2.0f && length + static_cast<float>(n + 4) <= static_cast<float>(line.size - 4)))
                return false;
            const int whole = static_cast<int>(length);
            const int first = line.writeIndex - 2 - whole; // the lowest tap of the run's first read
            if (first < 0 || line.writeIndex + n > line.size)
                return false;
        }
        return true;
    }

    // The run of n samples: writes the pairs, then reads the delayed pairs into `run`, four samples of a side at a
    // time with the same interpolation steps as a read per sample.
    void runAhead(const float* inL, const float* inR, int n)
    {
        VeloraDelayLine* const lines[2] = { &e.preDelayLeft, &e.preDelayRight };
        const float* const in[2] = { inL, inR };
        const float lengths[2] = { lengthL, lengthR };
        for (int c = 0; c < 2; ++c)
        {
            VeloraDelayLine& line = *lines[c];
            const int start = line.writeIndex; // where the run's first sample goes
            for (int j = 0; j < n; ++j)
                line.writeReady(in[c][j]);
            // The read of sample j sees the ring as it was after that sample's write (write index start + j + 1).
            const float length = lengths[c];
            const int whole = static_cast<int>(length);
            const float frac = length - static_cast<float>(whole);
            const float f = frac > 0.0f ? 1.0f - frac : 0.0f;
            const float* const b = line.buffer.data() + (start + 1 - (frac > 0.0f ? 2 : 1) - whole);
            float* const out = run[c];
            int j = 0;
#if VELORA_HAS_SSE2
            const __m128 fv = _mm_set1_ps(f);
            for (; j + 4 <= n; j += 4)
            {
                const __m128 xm1 = _mm_loadu_ps(b + j - 1);
                const __m128 x0 = _mm_loadu_ps(b + j);
                const __m128 x1 = _mm_loadu_ps(b + j + 1);
                const __m128 x2 = _mm_loadu_ps(b + j + 2);
                _mm_storeu_ps(out + j, VeloraLineBank::catmullRom4(xm1, x0, x1, x2, fv));
            }
#endif
            for (; j < n; ++j)
                out[j] = VeloraDelayLine::catmullRom(b[j - 1], b[j], b[j + 1], b[j + 2], f);
        }
    }

    // Writes (inL, inR) and reads the delayed pair into (outL, outR); without a delay the pair passes as it is.
    void process(float inL, float inR, float& outL, float& outR)
    {
        if (gliding)
        {
            // A thousandth of a sample from the target the glide lands on it.
            lengthL = e.preDelayGlide[0].step(targetL, glideCoef, 1.0e-3f);
            lengthR = e.preDelayGlide[1].step(targetR, glideCoef, 1.0e-3f);
            gliding = !e.preDelayGlide[0].restsAt(targetL) || !e.preDelayGlide[1].restsAt(targetR);
        }
        const bool read = lengthL > 0.05f;
        if (ready)
        {
            e.preDelayLeft.writeReady(inL);
            e.preDelayRight.writeReady(inR);
            if (read)
            {
                outL = e.preDelayLeft.readReady(lengthL);
                outR = e.preDelayRight.readReady(lengthR);
            }
            if (fading)
            {
                // From the old taps to the new ones along an S-curve (a tap of no length is the sample just written).
                const float* const from = e.preDelayFadeFrom;
                const float oldL = from[0] > 0.05f ? e.preDelayLeft.readReady(from[0]) : inL;
                const float oldR = from[0] > 0.05f ? e.preDelayRight.readReady(from[1]) : inR;
                e.preDelayFade = std::min(e.preDelayFade + fadeStep, 1.0f);
                const float w = fadeCurve(e.preDelayFade);
                outL = oldL + (outL - oldL) * w;
                outR = oldR + (outR - oldR) * w;
                fading = e.preDelayFade < 1.0f;
            }
        }
        else if (read)
        {
            // Lines never sized keep nothing and read silence.
            outL = 0.0f;
            outR = 0.0f;
        }
    }
};

// The 3D placement of one block: the base positions of the wet and the dry pair and whether each is wanted.
struct SpatialBlock
{
    float spatialStep = 0.0f;
    float wetBase[3] = { 0.0f, 0.0f, 0.0f };
    float dryBase[3] = { 0.0f, 0.0f, 0.0f };
    bool wetWanted = false;
    bool dryWanted = false;

    void begin(const VeloraReverbDSP::BlockParams& p, float sr)
    {
        spatialStep = 1.0f / (0.01f * sr);
        const bool dryPan = !p.panReverbOnly || p.panDryOnly;
        const float panX = clampFinite(p.panX, -1.0f, 1.0f, 0.0f);
        const float panY = clampFinite(p.panY, -1.0f, 1.0f, 0.0f);
        const float panZ = clampFinite(p.panZ, -1.0f, 1.0f, 0.0f);
        const float pan[3] = { panX, panY, panZ };
        for (int c = 0; c < 3; ++c)
        {
            wetBase[c] = p.panDryOnly ? 0.0f : pan[c];
            dryBase[c] = dryPan ? pan[c] : 0.0f;
        }
        wetWanted = !p.panDryOnly;
        dryWanted = dryPan;
    }
};

// One spatialiser on a pair at base + offset (each clamped to -1..1), faded in and out by its ramp.
void spatialisePair(VeloraReverb3DSpatializer& spatializer, float ramp, const float* base, const float* offset,
                    float& L, float& R)
{
    if (!(ramp > 0.0f))
        return;
    float l = L, r = R;
    spatializer.processSample(l, r, std::clamp(base[0] + offset[0], -1.0f, 1.0f),
                              std::clamp(base[1] + offset[1], -1.0f, 1.0f), std::clamp(base[2] + offset[2], -1.0f, 1.0f));
    if (ramp < 1.0f)
    {
        // Through an S-curve: a spatialiser coming on from rest starts with what its short delay still held.
        const float w = fadeCurve(ramp);
        l = L + (l - L) * w;
        r = R + (r - R) * w;
    }
    L = l;
    R = r;
}

// The output stage's 3D part for one sample: the orbit of the FX types that move the 3D position, the spatialisers'
// fades in and out, the width on the wet pair, then the wet and the dry spatialiser.
void spatialiseSample(VeloraReverbDSP& e, const SlotBlock* slot, const float* d, const float* orbitScale,
                      const SpatialBlock& sp, float& wetL, float& wetR, float& dryL, float& dryR)
{
    // Orbit: FX types that move the 3D position.
    float wetOffset[3] = { 0.0f, 0.0f, 0.0f };
    float dryOffset[3] = { 0.0f, 0.0f, 0.0f };
    bool orbitMovesWet = false, orbitMovesDry = false;
    for (int k = 0; k < 2; ++k)
    {
        if (!slot[k].orbitType || !(slot[k].depth > kAudibleDepth))
            continue;
        const FxLfoState& lfo = e.fxEngine[k].lfoState;
        const float s = d[k] * orbitScale[k];
        float off[3];
        if (slot[k].playing == ElevationHalo)
        {
            off[0] = 0.75f * lfo.y * s;
            off[1] = 0.35f * lfo.z * s;
            off[2] = 0.95f * lfo.x * s;
        }
        else
        {
            off[0] = 0.9f * lfo.x * s;
            off[1] = 0.9f * lfo.y * s;
            off[2] = 0.8f * lfo.z * s;
        }
        if (e.activeFxPlace[k] != FxPlace::Dry)
        {
            orbitMovesWet = true;
            for (int c = 0; c < 3; ++c)
                wetOffset[c] += off[c];
        }
        if (e.activeFxPlace[k] != FxPlace::Reverb)
        {
            orbitMovesDry = true;
            for (int c = 0; c < 3; ++c)
                dryOffset[c] += off[c];
        }
    }

    const bool wetOn = sp.wetWanted || orbitMovesWet;
    const bool dryOn = sp.dryWanted || orbitMovesDry;
    if (e.wetSpatialRamp < 0.0f)
        e.wetSpatialRamp = wetOn ? 1.0f : 0.0f;
    if (e.drySpatialRamp < 0.0f)
        e.drySpatialRamp = dryOn ? 1.0f : 0.0f;
    e.wetSpatialRamp = wetOn ? std::min(e.wetSpatialRamp + sp.spatialStep, 1.0f)
                             : std::max(e.wetSpatialRamp - sp.spatialStep, 0.0f);
    e.drySpatialRamp = dryOn ? std::min(e.drySpatialRamp + sp.spatialStep, 1.0f)
                             : std::max(e.drySpatialRamp - sp.spatialStep, 0.0f);

    // Width on the wet pair.
    {
        const float m = 0.5f * (wetL + wetR);
        const float s = 0.5f * (wetL - wetR) * e.widthSmoother.value;
        wetL = m + s;
        wetR = m - s;
    }

    spatialisePair(e.wetSpatializer, e.wetSpatialRamp, sp.wetBase, wetOffset, wetL, wetR);
    spatialisePair(e.drySpatializer, e.drySpatialRamp, sp.dryBase, dryOffset, dryL, dryR);
}

// The FX rack for one block: the two slots and their gates at the three places (Both on the input pair, Dry on the dry
// pair, Reverb on the wet pair), serial or parallel and between while the routing glides. It reads the loop's
// per-sample values (each slot's depth after its place fade, whether it runs, the routing) through references.
struct FxRack
{
    VeloraReverbDSP& e;
    const SlotBlock* slot;
    const float* inputRise; // a slot switched on: its input rises with its level
    const float (&d)[2];    // each slot's depth at its place this sample
    const bool (&run)[2];   // each slot plays this sample
    const float& parallel;  // 0 serial, 1 parallel
    bool anySlotRuns;       // blocks with no runnable slot and no gate skip the per-place hooks outright
    bool anyGate;

    // Slot k's wet output for an input pair.
    void runSlot(int k, float inL, float inR, float& outL, float& outR) const
    {
        outL = 0.0f;
        outR = 0.0f;
        const SlotBlock& s = slot[k];
        const float rise = inputRise[k];
        // The engine plays in full whenever the rack runs it: the slot's weight in the mix carries its level, down to
        // 0 on a fade.
        e.fxEngine[k].processSample(inL * rise, inR * rise, s.playing, s.playsSynced(), s.playsWave(), 1.0f, s.feedback,
                                    s.tune, s.mod, s.tone, outL, outR);
    }

    // The slots at place `place` (Both or Dry) on the pair, mixing their wet outputs back.
    void applyAt(int place, float& L, float& R) const
    {
        if (!anySlotRuns)
            return;
        const bool s1 = run[0] && e.activeFxPlace[0] == place;
        const bool s2 = run[1] && e.activeFxPlace[1] == place;
        if (!s1 && !s2)
            return;
        const float m = 0.5f * (L + R);
        float w1L = 0.0f, w1R = 0.0f, w2L = 0.0f, w2R = 0.0f;
        if (s1 && s2 && parallel > 0.0f)
        {
            e.fxEngine[0].monoKey = m;
            e.fxEngine[1].monoKey = m;
            runSlot(0, L, R, w1L, w1R);
            if (parallel >= 1.0f)
            {
                runSlot(1, L, R, w2L, w2R);
                L = FxPlacement::mixParallel(L, d[0], w1L, d[1], w2L);
                R = FxPlacement::mixParallel(R, d[0], w1R, d[1], w2R);
                return;
            }
            // Between serial and parallel: slot 2 hears a blend of slot 1's output and the input, and the two mixes
            // are blended the same way.
            const float serialL = FxPlacement::mixOne(L, d[0], w1L), serialR = FxPlacement::mixOne(R, d[0], w1R);
            runSlot(1, serialL + (L - serialL) * parallel, serialR + (R - serialR) * parallel, w2L, w2R);
            const float inL = L, inR = R;
            L = FxPlacement::mixOne(serialL, d[1], w2L);
            R = FxPlacement::mixOne(serialR, d[1], w2R);
            L += (FxPlacement::mixParallel(inL, d[0], w1L, d[1], w2L) - L) * parallel;
            R += (FxPlacement::mixParallel(inR, d[0], w1R, d[1], w2R) - R) * parallel;
            return;
        }
        if (s1)
        {
            e.fxEngine[0].monoKey = m;
            runSlot(0, L, R, w1L, w1R);
            L = FxPlacement::mixOne(L, d[0], w1L);
            R = FxPlacement::mixOne(R, d[0], w1R);
        }
        if (s2)
        {
            e.fxEngine[1].monoKey = m;
            runSlot(1, L, R, w2L, w2R);
            L = FxPlacement::mixOne(L, d[1], w2L);
            R = FxPlacement::mixOne(R, d[1], w2R);
        }
    }

    // Place Reverb: the wet pair, which also takes the reverb level here.
    void applyAtReverb(float rev, float& L, float& R) const
    {
        const bool s1 = run[0] && e.activeFxPlace[0] == FxPlace::Reverb;
        const bool s2 = run[1] && e.activeFxPlace[1] == FxPlace::Reverb;
        float w1L = 0.0f, w1R = 0.0f, w2L = 0.0f, w2R = 0.0f;
        if (!s1 && !s2)
        {
            L *= rev;
            R *= rev;
        }
        else if (s1 != s2)
        {
            const int k = s1 ? 0 : 1;
            runSlot(k, L, R, w1L, w1R);
            L = FxPlacement::reverbOne(L, rev, d[k], w1L);
            R = FxPlacement::reverbOne(R, rev, d[k], w1R);
        }
        else if (parallel >= 1.0f)
        {
            runSlot(0, L, R, w1L, w1R);
            runSlot(1, L, R, w2L, w2R);
            L = FxPlacement::reverbParallel(L, rev, d[0], w1L, d[1], w2L);
            R = FxPlacement::reverbParallel(R, rev, d[0], w1R, d[1], w2R);
        }
        else
        {
            runSlot(0, L, R, w1L, w1R);
            const float feedL = FxPlacement::reverbSerialFeed(L, d[0], w1L);
            const float feedR = FxPlacement::reverbSerialFeed(R, d[0], w1R);
            if (parallel <= 0.0f)
            {
                runSlot(1, feedL, feedR, w2L, w2R);
                L = FxPlacement::reverbSerial(L, rev, d[0], w1L, d[1], w2L);
                R = FxPlacement::reverbSerial(R, rev, d[0], w1R, d[1], w2R);
                return;
            }
            runSlot(1, feedL + (L - feedL) * parallel, feedR + (R - feedR) * parallel, w2L, w2R);
            const float serialL = FxPlacement::reverbSerial(L, rev, d[0], w1L, d[1], w2L);
            const float serialR = FxPlacement::reverbSerial(R, rev, d[0], w1R, d[1], w2R);
            L = serialL + (FxPlacement::reverbParallel(L, rev, d[0], w1L, d[1], w2L) - serialL) * parallel;
            R = serialR + (FxPlacement::reverbParallel(R, rev, d[0], w1R, d[1], w2R) - serialR) * parallel;
        }
    }

    // Gates at a place, slot 1 first; `inL`, `inR` is the block's input pair (the usual sidechain).
    void gates(int place, float& L, float& R, float inL, float inR) const
    {
        if (!anyGate)
            return;
        for (int k = 0; k < 2; ++k)
        {
            if (!slot[k].gateActive || e.activeFxPlace[k] != place)
                continue;
            const bool selfKeyed = e.activeGateStyle[k] == 3; // Tail Tightener listens to the signal it gates
            float g = e.gateExpander[k].process(selfKeyed ? L : inL, selfKeyed ? R : inR, d[k] * e.gateAmountRamp[k]);
            // The gain the gate imposes is handed back through the slot's fade (and the gate's own switch-off glide):
            // whatever the gate holds down, it lets go of smoothly, and is passing the signal whole by the time the
            // slot's new setting is adopted or the gate stops acting. Its amount falls too, but lags behind.
            const float share = fadeCurve(e.placeGain[k]) * fadeCurve(e.gateShare[k]);
            if (share < 1.0f)
                g = 1.0f + share * (g - 1.0f);
            L *= g;
            R *= g;
            e.gateGain[k] = g;
            e.gateMeterPeak[k] = std::max(e.gateMeterPeak[k], slot[k].gateOn ? e.gateExpander[k].opening : 0.0f);
        }
    }
};

// The preamp for one block, on the reverb's feed only: a model change fades the feed out and in around it (10 ms each
// way), the drive glides, and the output is made up and matched to the level of its input. Where nothing else touches
// the preamp's input in a block it runs ahead of the loop over runs of samples.
struct PreampBlock
{
    explicit PreampBlock(VeloraReverbDSP& engine) : e(engine) {}

    VeloraReverbDSP& e;
    int requestedModel = 0;
    bool requestedDualMono = false;
    float modelStep = 0.0f;
    float driveTarget = 0.0f;
    float c12 = 0.0f;
    bool gliding = false;
    bool on = false;
    float drive = 0.0f;
    float makeup = 1.0f;
    bool ahead = false; // runs ahead of the loop in this block

    static constexpr int kRun = 128;
    float in[2][kRun];   // the run's sanitised input, which is also the loop's input pair
    float out[2][kRun];
    float rms[2][kRun];
    int aheadStart = 0, aheadEnd = 0;

    void begin(int model, float driveKnob, bool dualMono, float sr, bool jump)
    {
        requestedModel = model;
        requestedDualMono = dualMono;
        if (jump)
        {
            e.activePreampModel = requestedModel;
            e.activePreampDualMono = dualMono;
            e.preampModelFade = 1.0f;
        }
        modelStep = 1.0f / (0.01f * sr);
        driveTarget = requestedModel > 0 && driveKnob > 0.001f ? driveKnob : 0.0f;
        if (jump)
            e.preampDriveGlide.jumpTo(driveTarget);
        on = e.activePreampModel > 0 && e.preampDriveGlide.value > 0.001f;
        // The dual-mono voicing (the channels' bias, trim and tuning) steps the preamp's output: a preamp that plays
        // changes it in the silence of the model fade, as it changes models; one that is off takes it at once.
        if (!on && e.activePreampModel == requestedModel)
            e.activePreampDualMono = dualMono;
        gliding = !e.preampDriveGlide.restsAt(driveTarget) || changePending() || e.preampModelFade < 1.0f;
        drive = on ? e.preampDriveGlide.value : 0.0f;
        makeup = 1.0f / (1.0f + 1.35f * drive);
        e.preampLeft.setVoicing(e.activePreampDualMono);
        e.preampRight.setVoicing(e.activePreampDualMono);
        c12 = e.smoothingCoefs[2];
    }

    bool changePending() const
    {
        return e.activePreampModel != requestedModel || e.activePreampDualMono != requestedDualMono;
    }

    // One sample of the drive glide and the model fade.
    void stepGlide(float coef)
    {
        e.preampDriveGlide.step(driveTarget, coef, 1.0e-6f);
        if (changePending())
        {
            e.preampModelFade = std::max(e.preampModelFade - modelStep, 0.0f);
            if (e.preampModelFade <= 0.0f)
            {
                e.activePreampModel = requestedModel;
                e.activePreampDualMono = requestedDualMono;
                e.preampLeft.setVoicing(requestedDualMono);
                e.preampRight.setVoicing(requestedDualMono);
            }
        }
        else
            e.preampModelFade = std::min(e.preampModelFade + modelStep, 1.0f);
        on = e.activePreampModel > 0 && e.preampDriveGlide.value > 0.001f;
        drive = on ? e.preampDriveGlide.value : 0.0f;
        makeup = 1.0f / (1.0f + 1.35f * drive);
        gliding = !e.preampDriveGlide.restsAt(driveTarget) || changePending() || e.preampModelFade < 1.0f;
    }

    // `rin` and `rout` are the RMS of the input pair and of the made-up output pair.
    void followLevels(float rin, float rout, float& pL, float& pR)
    {
        float* const level = e.preampLevelMatch;
        level[0] += (rin - level[0]) * c12;
        level[1] += (rout - level[1]) * c12;
        if (level[0] > 0.0002f && level[1] > 0.0002f)
        {
            const float match = std::clamp(level[0] / level[1], 0.12f, 2.5f);
            pL *= match;
            pR *= match;
        }
    }

    void levelMatch(float inL, float inR, float& pL, float& pR)
    {
        pL *= makeup;
        pR *= makeup;
        followLevels(std::sqrt(0.5f * (inL * inL + inR * inR)), std::sqrt(0.5f * (pL * pL + pR * pR)), pL, pR);
    }

    // The run of n samples from `start`, ahead of the loop (the input samples ahead are not yet overwritten).
    void runAhead(const float* left, const float* right, int start, int n)
    {
        for (int j = 0; j < n; ++j)
        {
            in[0][j] = sanitize(left[start + j]);
            in[1][j] = sanitize(right[start + j]);
        }
        VeloraStereoPreampChannel::processStereoBlock(e.preampLeft, e.preampRight, in[0], in[1], out[0], out[1], n,
                                                      e.activePreampModel, drive);
        // The make-up and both RMS values do not depend on the follower, so they are worked out four samples at a
        // time first (the same operations lane by lane), then the follower runs through the run.
        int j = 0;
#if VELORA_HAS_SSE2
        const __m128 half = _mm_set1_ps(0.5f);
        const __m128 makeupLanes = _mm_set1_ps(makeup);
        for (; j + 4 <= n; j += 4)
        {
            const __m128 iL = _mm_loadu_ps(in[0] + j);
            const __m128 iR = _mm_loadu_ps(in[1] + j);
            const __m128 oL = _mm_mul_ps(_mm_loadu_ps(out[0] + j), makeupLanes);
            const __m128 oR = _mm_mul_ps(_mm_loadu_ps(out[1] + j), makeupLanes);
            _mm_storeu_ps(out[0] + j, oL);
            _mm_storeu_ps(out[1] + j, oR);
            const __m128 inSquares = _mm_add_ps(_mm_mul_ps(iL, iL), _mm_mul_ps(iR, iR));
            const __m128 outSquares = _mm_add_ps(_mm_mul_ps(oL, oL), _mm_mul_ps(oR, oR));
            _mm_storeu_ps(rms[0] + j, _mm_sqrt_ps(_mm_mul_ps(half, inSquares)));
            _mm_storeu_ps(rms[1] + j, _mm_sqrt_ps(_mm_mul_ps(half, outSquares)));
        }
#endif
        for (; j < n; ++j)
        {
            const float iL = in[0][j], iR = in[1][j];
            const float oL = out[0][j] * makeup, oR = out[1][j] * makeup;
            out[0][j] = oL;
            out[1][j] = oR;
            rms[0][j] = std::sqrt(0.5f * (iL * iL + iR * iR));
            rms[1][j] = std::sqrt(0.5f * (oL * oL + oR * oR));
        }
        for (j = 0; j < n; ++j)
            followLevels(rms[0][j], rms[1][j], out[0][j], out[1][j]);
    }

    // The pre-delay runs ahead with the preamp where nothing between them acts in the block (no model fade, no
    // input fade); `delayAhead` is then the block's pre-delay, and each run ahead tells whether it took the pre-delay.
    PreDelayBlock* delayAhead = nullptr;

    // The loop's sanitised input pair of sample i (from the run ahead where the preamp runs ahead).
    void readInput(const float* left, const float* right, int i, int numSamples, float& inL, float& inR)
    {
        if (ahead && i == aheadEnd)
        {
            aheadStart = i;
            aheadEnd = std::min(i + kRun, numSamples);
            runAhead(left, right, i, aheadEnd - i);
            if (delayAhead != nullptr)
            {
                delayAhead->ranAhead = delayAhead->canRunAhead(aheadEnd - i);
                if (delayAhead->ranAhead)
                    delayAhead->runAhead(out[0], out[1], aheadEnd - i);
            }
        }
        inL = ahead ? in[0][i - aheadStart] : sanitize(left[i]);
        inR = ahead ? in[1][i - aheadStart] : sanitize(right[i]);
    }

    // The preamp's output for sample i of the pair (pL, pR), level-matched to it, through the model fade.
    void process(int i, float& pL, float& pR)
    {
        if (ahead)
        {
            pL = out[0][i - aheadStart];
            pR = out[1][i - aheadStart];
        }
        else if (on)
        {
            const float inL = pL, inR = pR;
            VeloraStereoPreampChannel::processStereo(e.preampLeft, e.preampRight, pL, pR, e.activePreampModel, drive);
            levelMatch(inL, inR, pL, pR);
        }
        if (e.preampModelFade < 1.0f)
        {
            pL *= e.preampModelFade;
            pR *= e.preampModelFade;
        }
    }
};

// Serial or parallel slots for one block: the routing glides, slot 2's input and the mix moving between the two.
// `value` is the routing of this sample: 0 serial, 1 parallel, between while it glides.
struct RoutingGlide
{
    TwoPoleGlide& glide;
    float target = 0.0f;
    bool gliding = false;
    float value = 0.0f;

    RoutingGlide(TwoPoleGlide& g, bool parallelOn, bool jump) : glide(g), target(parallelOn ? 1.0f : 0.0f)
    {
        if (jump)
            glide.jumpTo(target);
        gliding = !glide.restsAt(target);
        value = glide.value;
    }

    void step(float coef)
    {
        value = glide.step(target, coef, 1.0e-6f);
        gliding = !glide.restsAt(target);
    }
};

// The switch fades for one block, each advancing in its one place: the fade-in after a reset on what goes into the
// cleared pre-delay line, the fade-in on the algorithm's feed and the fade-out on its outputs. The fades move the
// switch state on (a fade-in that ends leaves it running, a fade-out that ends leaves it switching).
struct SwitchFades
{
    using SwitchState = VeloraReverbDSP::SwitchState;

    float step;
    float input; // after a reset
    float in;    // on the algorithm's feed
    float out;   // on the algorithm's outputs
    SwitchState mode;

    // The fade-in after a reset, so the pre-delay line never starts with a jump.
    void fadeInput(float& L, float& R)
    {
        if (input < 1.0f)
        {
            input = std::min(input + step, 1.0f);
            L *= input;
            R *= input;
        }
    }

    void fadeFeed(float& L, float& R)
    {
        if (in < 1.0f)
        {
            if (mode == SwitchState::FadingIn)
            {
                in += step;
                if (in >= 1.0f - kFadeEndTolerance)
                {
                    in = 1.0f;
                    mode = SwitchState::Running;
                }
            }
            L *= in;
            R *= in;
        }
    }

    // The feed's level during a fade-out, for the level followers of a classic algorithm that comes in.
    void hearFeed(float L, float R, VeloraReverbDSP& e) const
    {
        if (mode == SwitchState::FadingOut)
        {
            const float level = 0.5f * (std::fabs(L) + std::fabs(R));
            e.fadeOutFeedPeak = std::max(e.fadeOutFeedPeak, level);
            e.fadeOutFeedSum += level;
            ++e.fadeOutFeedSamples;
        }
    }

    bool algorithmPlays() const { return mode != SwitchState::Switching; }

    void fadeOutputs(float& earlyL, float& earlyR, float& lateL, float& lateR)
    {
        if (mode == SwitchState::FadingOut)
        {
            out -= step;
            if (out <= kFadeEndTolerance)
            {
                out = 0.0f;
                mode = SwitchState::Switching;
            }
            // Through the S-curve: a straight fade ends in a corner that ticks when the old algorithm rings loud.
            const float g = fadeCurve(out);
            earlyL *= g;
            earlyR *= g;
            lateL *= g;
            lateR *= g;
        }
    }
};

// Whether any glide of the frame moves. A glide that has landed stays at rest for the rest of the block.
bool anyGlides(const VeloraReverbDSP& e, const FxSlotsBlock& fxSlots, const RoutingGlide& routing,
               const PreampBlock& preamp, const LevelsBlock& levels)
{
    return e.constantsGliding || fxSlots.knobsGliding[0] || fxSlots.knobsGliding[1] || routing.gliding
           || e.outputFilters.gliding || e.ducker.gliding || preamp.gliding || !levels.settled;
}

// One sample of every glide in the frame: the algorithm's constants, the FX knobs, the routing, the output filters,
// the ducker, the preamp and the levels. Returns whether any of them still moves.
bool stepGlides(VeloraReverbDSP& e, FxSlotsBlock& fxSlots, RoutingGlide& routing, PreampBlock& preamp,
                const LevelsBlock& levels, float glideCoef)
{
    if (e.constantsGliding)
        e.stepConstantGlide();
    for (int k = 0; k < 2; ++k)
        if (fxSlots.knobsGliding[k])
            fxSlots.stepKnobs(e, k, glideCoef);
    if (routing.gliding)
        routing.step(glideCoef);
    if (e.outputFilters.gliding)
        e.outputFilters.stepGlides(glideCoef);
    if (e.ducker.gliding)
        e.ducker.stepGlides(glideCoef);
    if (preamp.gliding)
        preamp.stepGlide(glideCoef);
    if (!levels.settled)
        levels.step(e);
    return anyGlides(e, fxSlots, routing, preamp, levels);
}

// The wet pair from the algorithm's early and late outputs at their levels and the algorithm's output trim.
void sumEarlyLate(const VeloraReverbDSP& e, float trim, float earlyL, float earlyR, float lateL, float lateR,
                  float& wetL, float& wetR)
{
    const float earlyLevel = e.earlyLevelSmoother.value;
    const float lateLevel = e.lateLevelSmoother.value;
    wetL = (earlyL * earlyLevel + lateL * lateLevel) * trim;
    wetR = (earlyR * earlyLevel + lateR * lateLevel) * trim;
}

// The soft clip on the wet pair.
void softClip(float& wetL, float& wetR)
{
    float clip[4] = { 0.85f * sanitize(wetL), 0.85f * sanitize(wetR), 0.0f, 0.0f };
    veloraTanh4(clip, clip);
    wetL = clip[0] * 1.12f;
    wetR = clip[1] * 1.12f;
}

// The output sample: the dry pair at its level plus the wet pair, at the output gain.
void sumToOutput(const VeloraReverbDSP& e, float dryL, float dryR, float wetL, float wetR, float& outL, float& outR)
{
    const float dryLevel = e.dryLevelSmoother.value;
    const float outGain = e.gainSmoother.value;
    outL = sanitize((dryL * dryLevel + wetL) * outGain);
    outR = sanitize((dryR * dryLevel + wetR) * outGain);
}

// The output stage after the output filters, over runs of samples, for blocks in which no FX slot or gate plays and
// nothing moves the 3D position: then nothing in it feeds back into the loop, so the loop leaves each sample's wet and
// dry pairs and levels here and the stage runs over the run with both sides together (the same steps, sample by
// sample, as spatialiseSample, the place Reverb level, the soft clip, the ducker's gains and the sum; a spatialiser
// resting at the centre saturates four samples at a time).
struct OutputRun
{
    static constexpr int kRun = 128;
    float wet[2][kRun], dry[2][kRun];
    float width[kRun], reverb[kRun], dryLevel[kRun], gain[kRun], duckSmooth[kRun], duckPhi[kRun];
    float ramp[kRun];
    int start = 0; // block index of the run's first sample
    int count = 0;

    void push(const VeloraReverbDSP& e, float wetL, float wetR, float dryL, float dryR, float gainSmooth,
              float gainPhi)
    {
        wet[0][count] = wetL;
        wet[1][count] = wetR;
        dry[0][count] = dryL;
        dry[1][count] = dryR;
        width[count] = e.widthSmoother.value;
        reverb[count] = e.reverbLevelSmoother.value;
        dryLevel[count] = e.dryLevelSmoother.value;
        gain[count] = e.gainSmoother.value;
        duckSmooth[count] = gainSmooth;
        duckPhi[count] = gainPhi;
        ++count;
    }

    bool full() const { return count == kRun; }

    // One spatialiser over the run, its fade ramp moving sample by sample toward `on`.
    void spatialise(VeloraReverb3DSpatializer& spatializer, float& rampState, bool on, const SpatialBlock& sp,
                    const float* base, float* L, float* R)
    {
        if (rampState < 0.0f)
            rampState = on ? 1.0f : 0.0f;
        const bool settled = on ? rampState >= 1.0f : rampState <= 0.0f;
        if (settled)
        {
            if (!on)
                return;
            // At full ramp and asked for the centre: the centre's run where the spatialiser rests there.
            const float x = std::clamp(base[0] + 0.0f, -1.0f, 1.0f), y = std::clamp(base[1] + 0.0f, -1.0f, 1.0f),
                        z = std::clamp(base[2] + 0.0f, -1.0f, 1.0f);
            if (x == 0.0f && y == 0.0f && z == 0.0f && spatializer.processCentreRun(L, R, count))
                return;
        }
        for (int j = 0; j < count; ++j)
        {
            rampState = on ? std::min(rampState + sp.spatialStep, 1.0f) : std::max(rampState - sp.spatialStep, 0.0f);
            ramp[j] = rampState;
        }
        const float offset[3] = { 0.0f, 0.0f, 0.0f };
        for (int j = 0; j < count; ++j)
            spatialisePair(spatializer, ramp[j], base, offset, L[j], R[j]);
    }

    // The stage over the run, into left[start..] and right[start..].
    void flush(VeloraReverbDSP& e, const SpatialBlock& sp, float* left, float* right)
    {
        float* const wL = wet[0];
        float* const wR = wet[1];
        // Width on the wet pair.
        for (int j = 0; j < count; ++j)
        {
            const float m = 0.5f * (wL[j] + wR[j]);
            const float s = 0.5f * (wL[j] - wR[j]) * width[j];
            wL[j] = m + s;
            wR[j] = m - s;
        }
        spatialise(e.wetSpatializer, e.wetSpatialRamp, sp.wetWanted, sp, sp.wetBase, wL, wR);
        spatialise(e.drySpatializer, e.drySpatialRamp, sp.dryWanted, sp, sp.dryBase, dry[0], dry[1]);
        // Place Reverb with no slot there: the reverb level alone. Then the soft clip, four samples of a side at a time.
        for (int j = 0; j < count; ++j)
        {
            wL[j] *= reverb[j];
            wR[j] *= reverb[j];
        }
        int j = 0;
#if VELORA_HAS_SSE2
        for (; j + 4 <= count; j += 4)
            for (float* side : { wL, wR })
            {
                const __m128 clip = _mm_mul_ps(_mm_set1_ps(0.85f), sanitizeLanes(_mm_loadu_ps(side + j)));
                _mm_storeu_ps(side + j, _mm_mul_ps(veloraTanhLanes(clip), _mm_set1_ps(1.12f)));
            }
#endif
        for (float* side : { wL, wR })
            for (int h = j; h < count; h += 4)
            {
                const int m = std::min(4, count - h);
                float clip[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
                for (int k = 0; k < m; ++k)
                    clip[k] = 0.85f * sanitize(side[h + k]);
                veloraTanh4(clip, clip);
                for (int k = 0; k < m; ++k)
                    side[h + k] = clip[k] * 1.12f;
            }
        if (e.ducker.on)
            for (j = 0; j < count; ++j)
                e.ducker.apply(wL[j], wR[j], duckSmooth[j], duckPhi[j]);
        j = 0;
#if VELORA_HAS_SSE2
        for (; j + 4 <= count; j += 4)
        {
            const __m128 level = _mm_loadu_ps(dryLevel + j);
            const __m128 g = _mm_loadu_ps(gain + j);
            const __m128 outL = _mm_mul_ps(_mm_add_ps(_mm_mul_ps(_mm_loadu_ps(dry[0] + j), level), _mm_loadu_ps(wL + j)), g);
            const __m128 outR = _mm_mul_ps(_mm_add_ps(_mm_mul_ps(_mm_loadu_ps(dry[1] + j), level), _mm_loadu_ps(wR + j)), g);
            _mm_storeu_ps(left + start + j, sanitizeLanes(outL));
            _mm_storeu_ps(right + start + j, sanitizeLanes(outR));
        }
#endif
        for (; j < count; ++j)
        {
            left[start + j] = sanitize((dry[0][j] * dryLevel[j] + wL[j]) * gain[j]);
            right[start + j] = sanitize((dry[1][j] * dryLevel[j] + wR[j]) * gain[j]);
        }
        start += count;
        count = 0;
    }
};
} // namespace

void VeloraReverbDSP::runLoop(float* left, float* right, int numSamples, const BlockParams& p, SwitchState mode)
{
    const float sr = blk.sr;
    const float fadeStep = blk.fadeStep;

    // ---- input chain: block set-up ----
    LevelsBlock levels;
    levels.begin(p, sr);

    // The frame's glides take their targets at once on the first block after a prepare or a reset.
    const bool glidesJump = !frameGlidesStarted;
    frameGlidesStarted = true;
    const float glideCoef = TwoPoleGlide::coefficient(kConstantGlideSeconds, sr);

    // Preamp on the reverb's feed: a model change fades the feed out and in around it; the drive glides.
    PreampBlock preamp(*this);
    preamp.begin(p.preampModel, p.preampDrive, p.dualMono, sr, glidesJump);

    // Pre-delay: each side glides toward this block's length, so turning the knob bends the pitch instead of clicking.
    PreDelayBlock preDelay(*this);
    preDelay.begin(p.preDelayMs, p.dualMono, sr, glidesJump);

    // The ducker: amount, threshold and floor glide.
    ducker.beginBlock(clampFinite(p.ducking, 0.0f, 1.0f, 0.0f), clampFinite(p.duckThreshDb, -36.0f, -0.5f, -18.0f),
                      clampFinite(p.duckRangeDb, 0.0f, 36.0f, 0.0f),
                      clampFinite(p.duckReleaseMs * 0.001f, 0.02f, 2.0f, 0.25f), sr, glidesJump);

    const float incA = 0.618033886f / sr;
    const float incB = 1.61803389f / sr;
    const float incT = static_cast<float>(blk.hurricaneRate) / sr;

    // ---- FX slots and gates: block set-up ----
    FxSlotsBlock fxSlots;
    fxSlots.begin(*this, p, sr, glidesJump);
    SlotBlock* const slot = fxSlots.slot;
    const float* const orbitScale = fxSlots.orbitScale;

    // Serial or parallel slots: the routing glides too.
    RoutingGlide routing(parallelGlide, p.fxParallel, glidesJump);

    const FxPlacement::PlaceSteps placeSteps = FxPlacement::PlaceSteps::forRate(sr);
    const float gateRampStep = 1.0f / (0.01f * sr);

    // ---- output chain: block set-up ----
    SpatialBlock spatial;
    spatial.begin(p, sr);
    outputFilters.beginBlock(p.lowPassHz, p.highPassHz, sr, glidesJump);
    const float trim = blk.outputTrim;
    const int algorithm = blk.internal;
    // Readiness of the classic algorithms' lines, tested once here instead of in every sample.
    bool linesReady = true;
    for (const VeloraAllpass& line : allpassBankA)
        linesReady &= line.isReady();
    for (const VeloraAllpass& line : allpassBankB)
        linesReady &= line.isReady();
    for (const VeloraDelayLine& line : fdnLines)
        linesReady &= line.isReady();
    classicLinesReady = linesReady;

    levels.checkSettled(*this);

    SwitchFades fades { fadeStep, inputFadeGain, fadeInGain, fadeOutGain, mode };
    float d[2] = { 0.0f, 0.0f };
    bool run[2] = { false, false };

    // Blocks with no runnable slot and no gate skip the per-place hooks outright.
    const bool anyGate = slot[0].mayGate || slot[1].mayGate;
    const FxRack rack { *this, slot, fxSlots.inputRise, d, run, routing.value, slot[0].mayRun || slot[1].mayRun,
                        anyGate };

    // With no FX slot or gate able to reach place Both in this block (a place fade only moves a slot to its
    // requested place), the preamp's input is the sanitised input itself and nothing else touches the preamp, so
    // it runs ahead of the loop over runs of samples (the input samples ahead are not yet overwritten).
    bool inputHooksIdle = true;
    for (int k = 0; k < 2; ++k)
        if ((slot[k].mayRun || slot[k].mayGate)
            && (activeFxPlace[k] == FxPlace::Both || requestedFxPlace[k] == FxPlace::Both))
            inputHooksIdle = false;
    preamp.ahead = preamp.on && inputHooksIdle && !preamp.gliding;
    // Between the preamp and the pre-delay only the model fade (resting when the drive and model rest) and the input
    // fade after a reset act.
    if (preamp.ahead && preampModelFade >= 1.0f && fades.input >= 1.0f)
        preamp.delayAhead = &preDelay;

    // With no slot or gate to play and nothing to move the 3D position, the output stage runs over runs of samples.
    const bool outputInRuns = !rack.anySlotRuns && !anyGate && !slot[0].mayOrbit && !slot[1].mayOrbit;
    OutputRun outputRun;

    bool glidesMove = anyGlides(*this, fxSlots, routing, preamp, levels);

    for (int i = 0; i < numSamples; ++i)
    {
        // ---- input chain ----
        if (glidesMove)
            glidesMove = stepGlides(*this, fxSlots, routing, preamp, levels, glideCoef);

        float inL, inR;
        preamp.readInput(left, right, i, numSamples, inL, inR);

        fxSlots.startSample(*this, anyGate, gateRampStep, placeSteps, d, run);

        float dryL = inL, dryR = inR;
        rack.applyAt(FxPlace::Both, dryL, dryR);
        rack.gates(FxPlace::Both, dryL, dryR, inL, inR);

        // Preamp on the reverb's feed only, level-matched to its input.
        float pL = dryL, pR = dryR;
        preamp.process(i, pL, pR);

        // Ducker detector, on the dry pair.
        float duckGainSmooth = 1.0f, duckGainPhi = 1.0f;
        ducker.detect(dryL, dryR, duckGainSmooth, duckGainPhi);

        advanceModulation(*this, incA, incB, incT, !novaActive);

        float dL = pL, dR = pR;
        if (preDelay.ranAhead)
        {
            dL = preDelay.run[0][i - preamp.aheadStart];
            dR = preDelay.run[1][i - preamp.aheadStart];
        }
        else
        {
            fades.fadeInput(pL, pR);
            dL = pL;
            dR = pR;
            preDelay.process(pL, pR, dL, dR);
        }

        float feedL = dL, feedR = dR;
        fades.fadeFeed(feedL, feedR);
        fades.hearFeed(feedL, feedR, *this);

        fxEngine[0].monoKey = 0.5f * (dL + dR);
        fxEngine[1].monoKey = 0.5f * (dL + dR);

        float earlyL = 0.0f, earlyR = 0.0f, lateL = 0.0f, lateR = 0.0f;
        if (fades.algorithmPlays())
        {
            if (novaActive)
            {
                nova.processSample(feedL, feedR, earlyL, earlyR, lateL, lateR);
            }
            else
                processClassic(algorithm, feedL, feedR, earlyL, earlyR, lateL, lateR);
        }

        // ---- output chain ----
        fades.fadeOutputs(earlyL, earlyR, lateL, lateR);
        float wetL, wetR;
        sumEarlyLate(*this, trim, earlyL, earlyR, lateL, lateR, wetL, wetR);
        outputFilters.process(wetL, wetR);

        // FX LFO clocks of the slots that play; slot 1's clock runs on after the loop when it is silent.
        fxSlots.advanceClocks(*this);

        if (outputInRuns)
        {
            outputRun.push(*this, wetL, wetR, dryL, dryR, duckGainSmooth, duckGainPhi);
            if (outputRun.full())
                outputRun.flush(*this, spatial, left, right);
            continue;
        }

        spatialiseSample(*this, slot, d, orbitScale, spatial, wetL, wetR, dryL, dryR);

        rack.applyAt(FxPlace::Dry, dryL, dryR);
        rack.gates(FxPlace::Dry, dryL, dryR, inL, inR);

        rack.applyAtReverb(reverbLevelSmoother.value, wetL, wetR);
        rack.gates(FxPlace::Reverb, wetL, wetR, inL, inR);

        softClip(wetL, wetR);
        ducker.apply(wetL, wetR, duckGainSmooth, duckGainPhi);
        sumToOutput(*this, dryL, dryR, wetL, wetR, left[i], right[i]);
    }

    if (outputRun.count > 0)
        outputRun.flush(*this, spatial, left, right);
    outputFilters.endBlock();

    if (!slot[0].clocked)
        restFxLfoClock(fxEngine[0], lfoRest[0], slot[0].playsSynced(), slot[0].division, slot[0].playsWave(), blk.bpm,
                       numSamples);

    fadeInGain = fades.in;
    inputFadeGain = fades.input;
    fadeOutGain = fades.out;
    // A fade-in that ended within the block leaves the switch running; a fade-out waits for the block control.
    if (fades.mode == SwitchState::Running || fades.mode == SwitchState::FadingIn)
        algoSwitchState = fades.mode;
}
