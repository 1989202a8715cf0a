// Render path: prepare, block slicing, the per-slice parameter snapshot, tempo sync, oversampling, the call into
// the reverb engine, the output safety limiter, gain-match levels and the values published for the editor.
// Everything below prepareToPlay runs on the host's render thread: no allocation, no locks, no logging.
#include "core/VeloraReverb.h"
#include "core/SafetyLimiter.h"
#include "dsp/blocks/Glide.h"

#include <cmath>
#include <new>
#include <stdexcept>

namespace
{
constexpr float kPercent = 0.01f;
constexpr double kMinBpm = 20.0, kMaxBpm = 400.0, kDefaultBpm = 120.0;
constexpr int kMaxSliceCap = 1 << 16;
constexpr float kOversamplingFadeSeconds = 0.015f;

inline bool isOn (const std::atomic<float>* p) noexcept { return p->load() > 0.5f; }
inline int toInt (const std::atomic<float>* p) noexcept { return (int) p->load(); }
inline int clampInt (int v, int lo, int hi) noexcept { return v < lo ? lo : (v > hi ? hi : v); }
inline bool finite (float v) noexcept { return std::isfinite (v); }
} // namespace

void VeloraReverbAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    baseRate = std::isfinite (sampleRate) && sampleRate > 8000.0 ? sampleRate : 8000.0;
    // Four host blocks, at least 4096. Computed wide and capped: slicing handles any block length, so an absurd
    // block size from a host costs neither an overflow nor gigabytes of buffers.
    const auto fourBlocks = 4 * (juce::int64) juce::jmax (0, maximumExpectedSamplesPerBlock);
    maxSliceSamples = (int) juce::jlimit ((juce::int64) 4096, (juce::int64) kMaxSliceCap, fourBlocks);

    // Memory the buffers cannot get (an absurd rate, a memory limit) must not reach the host as an exception, which
    // would end it: the instance passes its input through until a later prepare gets its memory.
    try
    {
        prepareBuffers();
        passingDry = false;
    }
    catch (const std::bad_alloc&)
    {
        passingDry = true;
    }
    catch (const std::length_error&)   // a request beyond what a container can even describe
    {
        passingDry = true;
    }

    reportLatency();
}

void VeloraReverbAudioProcessor::prepareBuffers()
{
    for (auto& os : oversamplers)
        os.prepare (maxSliceSamples);
    oversamplersReady = true;

    if (scratchBuffer.getNumChannels() != 2 || scratchBuffer.getNumSamples() != maxSliceSamples)
        scratchBuffer.setSize (2, maxSliceSamples, false, true, false);
    scratchBuffer.clear();

    // Sizes every engine buffer for max(4 x base rate, 48 kHz) so that an oversampling switch never allocates, and
    // brings every state of the engine to that of a new one.
    reverbEngine.prepare (baseRate);

    resetRenderState();
}

void VeloraReverbAudioProcessor::reset()
{
    // Before a prepare, or after one that could not get its memory, nothing is sized to bring back.
    if (! oversamplersReady || passingDry.load())
        return;
    reverbEngine.reset();
    resetRenderState();
}

void VeloraReverbAudioProcessor::resetRenderState()
{
    for (auto& os : oversamplers)
        os.reset();
    scratchBuffer.clear();

    oversamplingPower = clampInt (toInt (rp.oversampling), 0, 2);
    applyEngineRate (juce::jmax (8000.0, (double) (1 << oversamplingPower) * baseRate));
    limiterGain = 1.0f;
    outputFade = 1.0f;
    oversamplingFadeTo = -1;

    // What the editor reads of the sound that played: the gain-match levels measure the next sound from its first
    // slice, and the gate meters and LFO displays show a new instance's values until the next block publishes them.
    gainMatchInputLevel.store (0.0f);
    gainMatchOutputLevel.store (0.0f);
    for (auto& slot : fxLfoSnapshot)
        for (auto& v : slot)
            v.store (0.0f);
    for (auto& v : fxGateOpening)
        v.store (0.0f);
}

void VeloraReverbAudioProcessor::applyEngineRate (double rate)
{
    reverbEngine.setRunningRate (rate);
}

void VeloraReverbAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    // Marks this thread as the render thread while the block runs (parameter changes made here leave the latency to
    // the timer).
    struct RenderingMark
    {
        std::atomic<std::thread::id>& mark;
        explicit RenderingMark (std::atomic<std::thread::id>& m) : mark (m) { mark.store (std::this_thread::get_id()); }
        ~RenderingMark() { mark.store (std::thread::id()); }
    } renderingMark (renderingThread);

    if (renderRecord != nullptr)
        renderRecord->sliceCount = 0;

    const int n = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();
    if (n <= 0 || numChannels <= 0)
        return;

    if (passingDry.load())
    {
        passDrySignal (buffer);
        return;
    }

    auto record = [this] (int length) {
        if (renderRecord == nullptr)
            return;
        if (renderRecord->sliceCount < RenderRecord::kMaxSlices)
            renderRecord->sliceLengths[renderRecord->sliceCount] = length;
        ++renderRecord->sliceCount;
    };

    if (n <= maxSliceSamples)
    {
        record (n);
        processSlice (buffer);
        return;
    }

    // Slices refer to the host's memory (no copy); a buffer of fewer than 32 channels refers without allocating.
    for (int start = 0; start < n; start += maxSliceSamples)
    {
        const int length = juce::jmin (n - start, maxSliceSamples);
        juce::AudioBuffer<float> slice (buffer.getArrayOfWritePointers(), numChannels, start, length);
        record (length);
        processSlice (slice);
    }
}

void VeloraReverbAudioProcessor::fixUpChannels (juce::AudioBuffer<float>& buffer)
{
    // A mono input feeds both sides; outputs without an input start silent.
    const int n = buffer.getNumSamples();
    const int ins = getTotalNumInputChannels();
    const int outs = getTotalNumOutputChannels();
    const int channels = buffer.getNumChannels();
    if (ins == 1 && outs >= 2)
    {
        if (channels >= 2)
            buffer.copyFrom (1, 0, buffer, 0, 0, n);
        for (int ch = 2; ch < juce::jmin (outs, channels); ++ch)
            buffer.clear (ch, 0, n);
    }
    else
    {
        for (int ch = juce::jmax (ins, 0); ch < juce::jmin (outs, channels); ++ch)
            buffer.clear (ch, 0, n);
    }
}

void VeloraReverbAudioProcessor::passDrySignal (juce::AudioBuffer<float>& buffer)
{
    // The input as it came, laid out as the reverb would lay it out, and never a sample that is not finite.
    fixUpChannels (buffer);
    for (int ch = 0; ch < juce::jmin (getTotalNumOutputChannels(), buffer.getNumChannels()); ++ch)
    {
        auto* d = buffer.getWritePointer (ch);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! finite (d[i]))
                d[i] = 0.0f;
    }
}

void VeloraReverbAudioProcessor::processSlice (juce::AudioBuffer<float>& slice)
{
    const int n = slice.getNumSamples();
    const int outs = getTotalNumOutputChannels();
    const int sliceChannels = slice.getNumChannels();
    if (n <= 0 || outs <= 0 || sliceChannels <= 0)
        return;

    // 1. Channel fix-up: a mono input feeds both sides; outputs without an input start silent.
    fixUpChannels (slice);

    // 2. Work buffer: the slice itself, or the stereo scratch buffer for a one-channel (mono to mono) slice.
    const bool monoSlice = sliceChannels == 1;
    float* left = nullptr;
    float* right = nullptr;
    if (monoSlice)
    {
        if (scratchBuffer.getNumChannels() < 2 || scratchBuffer.getNumSamples() < n)
            return;
        scratchBuffer.copyFrom (0, 0, slice, 0, 0, n);
        scratchBuffer.copyFrom (1, 0, slice, 0, 0, n);
        left = scratchBuffer.getWritePointer (0);
        right = scratchBuffer.getWritePointer (1);
    }
    else
    {
        left = slice.getWritePointer (0);
        right = slice.getWritePointer (1);
    }

    // 3. Clean and measure the input.
    double inSum = 0.0;
    for (int i = 0; i < n; ++i)
    {
        if (! finite (left[i]))
            left[i] = 0.0f;
        if (! finite (right[i]))
            right[i] = 0.0f;
        inSum += 0.5 * ((double) left[i] * left[i] + (double) right[i] * right[i]);
    }
    const double inputRms = std::sqrt (inSum / n);

    // 4. Host tempo; a missing or non-finite tempo counts as 120.
    double bpm = kDefaultBpm;
    if (auto* hostPlayHead = getPlayHead())
        if (auto position = hostPlayHead->getPosition())
            if (auto hostTempo = position->getBpm())
                if (std::isfinite (*hostTempo))
                    bpm = juce::jlimit (kMinBpm, kMaxBpm, *hostTempo);
    hostBpm.store ((float) bpm);

    // 5. Parameter snapshot: every value is read once per slice.
    const int uiAlgo = uiAlgorithmIndex (rp.algo->load(), rp.algoBank->load());
    const int position = charPositionIndex (rp.charMode->load());
    const float dry = rp.dryLevel->load() * kPercent;
    const float reverb = rp.reverbLevel->load() * kPercent;
    float decayKnob = rp.decay->load();
    float preDelayMs = rp.preDelay->load();
    const float early = rp.early->load() * kPercent;
    const float late = rp.late->load() * kPercent;
    const float lowPassHz = rp.lpHz->load();
    const float highPassHz = rp.hpHz->load();
    const int preampModel = toInt (rp.preampModel);
    const float preampDrive = rp.preampDrive->load() * kPercent;
    const bool dualMono = isOn (rp.dualMono);
    const float width = rp.width->load() * kPercent;
    const float gainDb = rp.gain->load();
    const float gainLinear = gainDb > -96.0f ? std::pow (10.0f, 0.05f * gainDb) : 0.0f;
    const float ducking = rp.ducking->load() * kPercent;
    const float panX = rp.panX->load() * kPercent;
    const float panY = rp.panY->load() * kPercent;
    const float panZ = rp.panZ->load() * kPercent;
    const float duckThreshDb = rp.duckThresh->load();
    const float duckRangeDb = rp.duckRange->load();
    const float duckReleaseMs = rp.duckRelease->load();
    const float algoMod1 = rp.algoMod1->load() * kPercent;
    const float algoMod2 = rp.algoMod2->load() * kPercent;
    const float algoMod3 = rp.algoMod3->load() * kPercent;
    const bool panReverbOnly = isOn (rp.panReverbOnly);
    const bool panDryOnly = isOn (rp.panDryOnly);
    const bool fxParallel = isOn (rp.fxParallel);

    bool fxEnabled[2], fxLfoSync[2];
    int fxType[2], fxLfoDiv[2], fxLfoWave[2];
    float fxDepth[2], fxFeedback[2], fxTune[2], fxMod[2], fxTone[2];
    for (int s = 0; s < 2; ++s)
    {
        fxEnabled[s] = isOn (rp.fxEnabled[s]);
        fxType[s] = toInt (rp.fxType[s]);
        fxLfoSync[s] = isOn (rp.fxLfoSync[s]);
        fxLfoDiv[s] = toInt (rp.fxLfoDiv[s]);
        fxLfoWave[s] = toInt (rp.fxLfoWave[s]);
        fxDepth[s] = rp.fxDepth[s]->load() * kPercent;
        fxFeedback[s] = rp.fxFeedback[s]->load() * kPercent;
        fxTune[s] = rp.fxTune[s]->load() * kPercent;
        fxMod[s] = rp.fxMod[s]->load() * kPercent;
        fxTone[s] = rp.fxTone[s]->load() * kPercent;
    }

    // 6. Tempo-synced pre-delay (not clamped to the knob's range) and decay (through the inverse readout at the
    //    macros in force, so the synced length is the length one hears).
    if (isOn (rp.syncPreDelay))
        preDelayMs = (float) preDelaySyncMs (bpm, toInt (rp.preDelayDiv));
    if (isOn (rp.syncDecay))
        decayKnob = decayReadoutKnob ((float) decaySyncSeconds (bpm, toInt (rp.decayDiv)), uiAlgo, position,
                                      rp.algoMod1->load(), rp.algoMod2->load(), rp.algoMod3->load());

    if (renderRecord != nullptr)
        renderRecord->lastSlice = { uiAlgo, position, decayKnob, preDelayMs, bpm, gainLinear };

    // 7. Oversampling factor: a change first fades the output out at the old factor (step 10 below), then switches.
    const int requestedPower = clampInt (toInt (rp.oversampling), 0, 2);
    oversamplingFadeTo = requestedPower != oversamplingPower ? requestedPower : -1;
    const bool oversamplingChanged = oversamplingFadeTo >= 0 && (outputFade <= 0.0f || ! oversamplersReady);
    if (oversamplingChanged)
    {
        oversamplingPower = requestedPower;
        oversamplingFadeTo = -1;
        if (requestedPower > 0)
            oversamplers[requestedPower - 1].reset();
        applyEngineRate (juce::jmax (8000.0, (double) (1 << requestedPower) * baseRate));
    }
    const int p = oversamplingPower;

    // 8. Per-slot settings written straight into the engines.
    for (int s = 0; s < 2; ++s)
    {
        auto& fx = reverbEngine.fxEngine[s];
        fx.ringPitchMode = clampInt (toInt (rp.ringPitch[s]), 0, 4);
        fx.ringKey = clampInt (toInt (rp.ringKey[s]), 0, 11);
        fx.ringBloom = (float) clampInt (toInt (rp.ringBloom[s]), 0, 4) * 0.25f;
        const int glide = clampInt (toInt (rp.ringGlide[s]), 0, 4);
        if (glide != fx.ringGlideChoice)
        {
            fx.ringGlideChoice = glide;
            fx.updateRingGlideCoeff();
        }
    }
    for (int s = 0; s < 2; ++s)
    {
        auto& fx = reverbEngine.fxEngine[s];
        for (int f = FxFamilyFilter; f <= FxFamilyPhaser; ++f)
            fx.requestedStyle[f] = clampInt (toInt (rp.style[s][f]), 0, kFxStyleCount[f] - 1);
        reverbEngine.gateStyle[s] = clampInt (toInt (rp.style[s][FxFamilyGate]), 0, kFxStyleCount[FxFamilyGate] - 1);
    }
    for (int s = 0; s < 2; ++s)
        reverbEngine.requestedFxPlace[s] = clampInt (toInt (rp.target[s]), 0, kNumFxPlaces - 1);

    if (oversamplingChanged)
        reverbEngine.resetRequested = true;

    // The oversampling fade, back in after a change: on the input, so the oversampling filters and the cleared engine
    // start from silence and the dry signal rises without the filters' start-up ringing.
    if (oversamplingFadeTo < 0 && outputFade < 1.0f)
        applySwitchFade (left, right, n, 1.0f);

    // 9. The engine, at the base rate or oversampled.
    auto runEngine = [&] (float* l, float* r, int numSamples) {
        reverbEngine.processBlock (l, r, numSamples, uiAlgo, position, dry, reverb, fxDepth[0], decayKnob, preDelayMs,
                                   early, late, lowPassHz, highPassHz, preampModel, preampDrive, dualMono, width,
                                   gainLinear, fxEnabled[0], fxType[0], fxLfoSync[0], fxLfoDiv[0], fxLfoWave[0], bpm,
                                   ducking, panX, panY, panZ, fxFeedback[0], fxTune[0], fxMod[0], fxTone[0],
                                   duckThreshDb, duckRangeDb, duckReleaseMs, algoMod1, algoMod2, algoMod3,
                                   panReverbOnly, panDryOnly, fxEnabled[1], fxType[1], fxLfoSync[1], fxLfoDiv[1],
                                   fxLfoWave[1], fxDepth[1], fxFeedback[1], fxTune[1], fxMod[1], fxTone[1], fxParallel);
    };

    // A host that renders before preparing gets the base rate: the oversamplers have no buffers yet.
    if (p == 0 || ! oversamplersReady)
    {
        runEngine (left, right, n);
    }
    else
    {
        auto& os = oversamplers[p - 1];
        os.processUp (left, right, n);
        runEngine (os.oversampled (0), os.oversampled (1), n * os.getFactor());
        os.processDown (left, right, n);
    }

    // The oversampling fade, out: the output (dry and tail) at the old factor, toward a pending change.
    if (oversamplingFadeTo >= 0)
        applySwitchFade (left, right, n, -1.0f);

    // 10. Safety limiter at the base rate.
    double outSum = 0.0;
    const bool bad = SafetyLimiter::process (left, right, n, baseRate, gainLinear, limiterGain, outSum);

    if (bad)
    {
        reverbEngine.resetRequested = true;
        if (p > 0)
            oversamplers[p - 1].reset();
    }

    // 11. Gain-match levels, smoothed with a 250 ms time constant while both input and output carry signal.
    const double outRms = std::sqrt (outSum / n);
    if (inputRms > 0.0005 && outRms > 0.0002)
    {
        const float c = 1.0f - std::exp (-(float) n / (0.25f * (float) baseRate));
        const float oldIn = gainMatchInputLevel.load();
        const float oldOut = gainMatchOutputLevel.load();
        gainMatchInputLevel.store (oldIn > 0.0005f ? oldIn + ((float) inputRms - oldIn) * c : (float) inputRms);
        gainMatchOutputLevel.store (oldOut > 0.0002f ? oldOut + ((float) outRms - oldOut) * c : (float) outRms);
    }

    // 12. Mono output: the mean of both sides.
    if (monoSlice)
    {
        auto* out = slice.getWritePointer (0);
        for (int i = 0; i < n; ++i)
            out[i] = (left[i] + right[i]) * 0.5f;
    }

    publishEngineValues();
}

void VeloraReverbAudioProcessor::applySwitchFade (float* left, float* right, int n, float direction) noexcept
{
    // Through an S-curve: a straight fade's corners alone reach above 3 kHz on a low note.
    const float step = direction / (kOversamplingFadeSeconds * (float) baseRate);
    for (int i = 0; i < n; ++i)
    {
        outputFade = juce::jlimit (0.0f, 1.0f, outputFade + step);
        const float gain = fadeCurve (outputFade);
        left[i] *= gain;
        right[i] *= gain;
    }
}

void VeloraReverbAudioProcessor::publishEngineValues()
{
    // A switched-off slot's clock only works out its taps when someone reads them.
    if (lfoTapsShown.load())
        for (int k = 0; k < 2; ++k)
            catchUpFxLfoTaps (reverbEngine.fxEngine[k], reverbEngine.lfoRest[k]);
    const auto& lfo1 = reverbEngine.fxEngine[0].lfoState;
    const auto& lfo2 = reverbEngine.fxEngine[1].lfoState;
    fxLfoSnapshot[0][LfoPhase].store (lfo1.phase);
    fxLfoSnapshot[0][LfoBeatPhase].store (lfo1.beatPhase);
    fxGateOpening[0].store (reverbEngine.gateMeterPeak[0]);
    reverbEngine.gateMeterPeak[0] = 0.0f;
    fxGateOpening[1].store (reverbEngine.gateMeterPeak[1]);
    reverbEngine.gateMeterPeak[1] = 0.0f;
    fxLfoSnapshot[0][LfoX].store (lfo1.x);
    fxLfoSnapshot[0][LfoY].store (lfo1.y);
    fxLfoSnapshot[0][LfoZ].store (lfo1.z);
    fxLfoSnapshot[0][LfoCycle].store ((float) lfo1.cycle);
    fxLfoSnapshot[1][LfoPhase].store (lfo2.phase);
    fxLfoSnapshot[1][LfoBeatPhase].store (lfo2.beatPhase);
    fxLfoSnapshot[1][LfoX].store (lfo2.x);
    fxLfoSnapshot[1][LfoY].store (lfo2.y);
    fxLfoSnapshot[1][LfoZ].store (lfo2.z);
    fxLfoSnapshot[1][LfoCycle].store ((float) lfo2.cycle);
    lastProcessMs.store (juce::Time::getMillisecondCounter());
}
