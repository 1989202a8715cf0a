// Processor shell: construction, host answers, host programs, bus layouts and the latency timer.
#include "core/VeloraReverb.h"
#include "core/TailFallFactors.h"

#include <algorithm>
#include <cmath>

#include "presets/FactoryPresets.h"
#include "presets/PresetLibrary.h"
#include "ui/editor/VeloraReverbEditor.h"

VeloraReverbAudioProcessor::VeloraReverbAudioProcessor()
    : juce::AudioProcessor (BusesProperties().withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                             .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameterTree (*this, nullptr, juce::Identifier (kVeloraStateType), createParameterLayout())
{
    for (auto& flag : padlockFlags)
        flag.store (false);

    hostBpm.store (120.0f);
    for (auto& slot : fxLfoSnapshot)
        for (auto& v : slot)
            v.store (0.0f);
    for (auto& v : fxGateOpening)
        v.store (0.0f);
    lastProcessMs.store (0);
    gainMatchInputLevel.store (0.0f);
    gainMatchOutputLevel.store (0.0f);
    autoGainMatch.store (false);

    // Raw value pointers for the render path, looked up once so a slice never searches by ID.
    auto raw = [this] (const juce::String& id) {
        auto* p = parameterTree.getRawParameterValue (id);
        jassert (p != nullptr);
        return p;
    };
    rp.algo = raw (ParamId::algo);
    rp.algoBank = raw (ParamId::algoBank);
    rp.charMode = raw (ParamId::charMode);
    rp.dryLevel = raw (ParamId::dryLevel);
    rp.reverbLevel = raw (ParamId::reverbLevel);
    rp.algoMod1 = raw (ParamId::algoMod1);
    rp.algoMod2 = raw (ParamId::algoMod2);
    rp.algoMod3 = raw (ParamId::algoMod3);
    rp.ducking = raw (ParamId::ducking);
    rp.duckThresh = raw (ParamId::duckThresh);
    rp.duckRange = raw (ParamId::duckRange);
    rp.duckRelease = raw (ParamId::duckRelease);
    rp.decay = raw (ParamId::decay);
    rp.preDelay = raw (ParamId::preDelay);
    rp.early = raw (ParamId::early);
    rp.late = raw (ParamId::late);
    rp.lpHz = raw (ParamId::lpHz);
    rp.hpHz = raw (ParamId::hpHz);
    rp.panX = raw (ParamId::panX);
    rp.panY = raw (ParamId::panY);
    rp.panZ = raw (ParamId::panZ);
    rp.panReverbOnly = raw (ParamId::panReverbOnly);
    rp.panDryOnly = raw (ParamId::panDryOnly);
    rp.preampModel = raw (ParamId::preampModel);
    rp.preampDrive = raw (ParamId::preampDrive);
    rp.dualMono = raw (ParamId::dualMono);
    rp.syncPreDelay = raw (ParamId::syncPreDelay);
    rp.preDelayDiv = raw (ParamId::preDelayDiv);
    rp.syncDecay = raw (ParamId::syncDecay);
    rp.decayDiv = raw (ParamId::decayDiv);
    rp.width = raw (ParamId::width);
    rp.gain = raw (ParamId::gain);
    rp.fxParallel = raw (ParamId::fxParallel);
    rp.oversampling = raw (ParamId::oversampling);
    for (int slot = 0; slot < 2; ++slot)
    {
        const auto& ids = ParamId::fx[slot];
        rp.fxEnabled[slot] = raw (ids.enabled);
        rp.fxType[slot] = raw (ids.type);
        rp.fxLfoSync[slot] = raw (ids.lfoSync);
        rp.fxLfoDiv[slot] = raw (ids.lfoDiv);
        rp.fxLfoWave[slot] = raw (ids.lfoWave);
        rp.fxDepth[slot] = raw (ids.depth);
        rp.fxFeedback[slot] = raw (ids.feedback);
        rp.fxTune[slot] = raw (ids.tune);
        rp.fxMod[slot] = raw (ids.mod);
        rp.fxTone[slot] = raw (ids.tone);
        rp.ringPitch[slot] = raw (ids.ringPitch);
        rp.ringKey[slot] = raw (ids.ringKey);
        rp.ringGlide[slot] = raw (ids.ringGlide);
        rp.ringBloom[slot] = raw (ids.ringBloom);
        for (int f = 0; f < kNumFxStyleFamilies; ++f)
            rp.style[slot][f] = raw (ids.style[f]);
        rp.target[slot] = raw (ids.target);
    }

    parameterTree.addParameterListener (ParamId::oversampling, &oversamplingListener);

    ensureFactoryPresetsOnDisk();
    refreshUserPresetsFromDisk();
    refreshUserFxPresetsFromDisk();

    currentProgram = 0;
    currentPresetName = getFactoryPresetName (0);
    applyFactoryPreset (kFactoryPresets[0]);

    startTimer (100);
}

VeloraReverbAudioProcessor::~VeloraReverbAudioProcessor()
{
    stopTimer();
    parameterTree.removeParameterListener (ParamId::oversampling, &oversamplingListener);
}

//======================================================================================================================
const juce::String VeloraReverbAudioProcessor::getName() const { return "Velora Reverb"; }
void VeloraReverbAudioProcessor::releaseResources() {}
// The time the current settings take to fall 90 dB after the input stops: one and a half times the decay the readout
// shows (the mid-band T60), with room for the bass that rings longer and the readout's own tolerance, or where the
// macros make another band ring longer still, the fall measured at those macros (whichever band rings longest); plus
// the pre-delay and the echoes the FX slots add; never less than the 25 s a fresh instance reports. Hosts ask on their
// own threads and again whenever they need it, so it is worked out from the parameters' current values each time, with
// nothing shared with the render thread but those atomics.
double VeloraReverbAudioProcessor::getTailLengthSeconds() const
{
    constexpr double kFallPerDecay = 1.5 * 1.3;   // 90 dB is 1.5 decays; bass and readout tolerance
    // What the FX slots add at their longest (both on the Vortex at full feedback, the preamp driven hard): the
    // echo trains ring on into the reverb's tail and the reverb's tail into theirs.
    constexpr double kFxEchoSeconds = 10.0;
    constexpr double kShortestTail = 25.0;
    const int uiAlgo = uiAlgorithmIndex (rp.algo->load(), rp.algoBank->load());
    const int position = charPositionIndex (rp.charMode->load());
    const float m1 = rp.algoMod1->load(), m2 = rp.algoMod2->load(), m3 = rp.algoMod3->load();
    const double bpm = hostBpm.load();
    float knob = rp.decay->load();
    if (rp.syncDecay->load() > 0.5f)
        knob = decayReadoutKnob ((float) decaySyncSeconds (bpm, (int) rp.decayDiv->load()), uiAlgo, position, m1, m2, m3);
    const double decaySeconds = decayReadoutSeconds (knob, uiAlgo, position, m1, m2, m3);
    const double preDelayMs = rp.syncPreDelay->load() > 0.5f ? preDelaySyncMs (bpm, (int) rp.preDelayDiv->load())
                                                              : (double) rp.preDelay->load();
    const bool fxOn = rp.fxEnabled[0]->load() > 0.5f || rp.fxEnabled[1]->load() > 0.5f;
    const double fall = std::max (kFallPerDecay * decaySeconds, tailFallSeconds (decaySeconds, uiAlgo, position, m1, m2, m3));
    const double tail = fall + 0.001 * preDelayMs + (fxOn ? kFxEchoSeconds : 0.0);
    return std::isfinite (tail) ? std::max (kShortestTail, tail) : kShortestTail;
}
bool VeloraReverbAudioProcessor::acceptsMidi() const { return false; }
bool VeloraReverbAudioProcessor::producesMidi() const { return false; }
bool VeloraReverbAudioProcessor::isMidiEffect() const { return false; }
bool VeloraReverbAudioProcessor::hasEditor() const { return true; }

juce::AudioProcessorEditor* VeloraReverbAudioProcessor::createEditor()
{
    lfoTapsShown.store (true);
    return new VeloraReverbAudioProcessorEditor (*this);
}

//======================================================================================================================
juce::String VeloraReverbAudioProcessor::getFactoryPresetName (int row)
{
    if (row < 0 || row >= kNumFactoryPrograms)
        return {};
    return juce::String::fromUTF8 (kFactoryPresets[row].name);
}

int VeloraReverbAudioProcessor::getNumPrograms()
{
    return kNumFactoryPrograms + userPresets.read ([] (const std::vector<UserPreset>& v) { return (int) v.size(); });
}

int VeloraReverbAudioProcessor::getCurrentProgram()
{
    const int p = currentProgram.load();
    return p < 1 ? 0 : p;
}

void VeloraReverbAudioProcessor::setCurrentProgram (int index)
{
    if (index >= 0 && index < kNumFactoryPrograms)
    {
        currentProgram = index;
        currentPresetName = getFactoryPresetName (index);
        applyFactoryPreset (kFactoryPresets[index]);
        return;
    }

    if (index < kNumFactoryPrograms)
        return;

    PresetLibrary::selectUserProgram (*this, index - kNumFactoryPrograms);   // a file that no longer reads changes nothing
}

const juce::String VeloraReverbAudioProcessor::getProgramName (int index)
{
    if (index >= 0 && index < kNumFactoryPrograms)
        return getFactoryPresetName (index);

    if (index < kNumFactoryPrograms)
        return {};

    return userPresets.read ([index] (const std::vector<UserPreset>& v) {
        const auto k = (size_t) (index - kNumFactoryPrograms);
        return k < v.size() ? v[k].name : juce::String();
    });
}

void VeloraReverbAudioProcessor::changeProgramName (int, const juce::String&) {}

//======================================================================================================================
bool VeloraReverbAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();
    const auto stereo = juce::AudioChannelSet::stereo();
    const auto mono = juce::AudioChannelSet::mono();

    return (out == stereo && (in == stereo || in == mono)) || (out == mono && in == mono);
}

int VeloraReverbAudioProcessor::latencyForOversamplingParameter() const
{
    const int p = (int) rp.oversampling->load();
    if (p < 1 || passingDry.load())
        return 0;

    const auto latency = (double) oversamplers[juce::jmin (p, 2) - 1].getLatencyInSamples();
    return (int) std::nearbyint (latency);   // the default rounding mode rounds ties to even
}

void VeloraReverbAudioProcessor::reportLatency()
{
    const juce::ScopedLock sl (latencyLock);
    const int latency = latencyForOversamplingParameter();
    if (latency != getLatencySamples())
        setLatencySamples (latency);
}

void VeloraReverbAudioProcessor::timerCallback()
{
    reportLatency();
    lfoTapsShown.store (getActiveEditor() != nullptr);
}

void VeloraReverbAudioProcessor::OversamplingListener::parameterChanged (const juce::String&, float)
{
    // Latency changes are never reported from the render thread (a host automating oversampling during playback):
    // the timer reports those within 100 ms.
    if (owner.renderingThread.load() != std::this_thread::get_id())
        owner.reportLatency();
}

//======================================================================================================================
bool VeloraReverbAudioProcessor::setParameterValue (const juce::String& parameterID, float plainValue,
                                                    bool withGesture)
{
    auto* param = parameterTree.getParameter (parameterID);
    if (param == nullptr || ! std::isfinite (plainValue))
        return false;

    const float normalised = param->convertTo0to1 (plainValue);
    if (withGesture)
        param->beginChangeGesture();
    param->setValueNotifyingHost (normalised);
    if (withGesture)
        param->endChangeGesture();
    return true;
}

float VeloraReverbAudioProcessor::getParameterValue (const juce::String& parameterID, float fallback) const
{
    if (auto* v = parameterTree.getRawParameterValue (parameterID))
        return v->load();
    return fallback;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VeloraReverbAudioProcessor();
}
