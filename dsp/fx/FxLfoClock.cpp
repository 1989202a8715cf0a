// The slot LFO clock: one step per sample, run by the reverb engine's output chain.

#include "dsp/fx/FxLfo.h"
#include "dsp/fx/FxLfoClockAhead.h"
#include "dsp/fx/VeloraSmoothLFOMath.h"
#include "dsp/fx/VeloraStereo3DFXEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

float fxLfoRateHz(bool sync, int division, double bpm)
{
    double hz;
    if (sync)
    {
        const double tempo = std::isfinite(bpm) ? std::max(bpm, 20.0) : 120.0;
        hz = (tempo / 60.0) / kFxLfoDivBeats[std::min(16, std::max(0, division))];
    }
    else
    {
        // Free-running: the 1.618-bar cycle at 120 beats per minute, whatever the host tempo.
        hz = 1.0 / (0.5 * kFxLfoDivBeats[kFxLfoFreeDivision]);
    }
    return std::min(kFxLfoMaxHz, std::max(kFxLfoMinHz, static_cast<float>(hz)));
}

namespace
{
// Publishes a double phase as a float in [0, 1): a value just below 1 that rounds up becomes 0.
inline float publishPhase(double p)
{
    const float f = static_cast<float>(p);
    return f < 1.0f ? f : 0.0f;
}
} // namespace

namespace
{
// What one clock step needs besides the state; the same for every step of a block.
struct ClockStep
{
    int wave;
    float rate;
    double beatRate;
};

ClockStep clockStepFor(bool sync, int division, int wave, double tempoBpm)
{
    ClockStep c;
    c.wave = sync ? std::min(VeloraSmoothLFOMath::kNumWaves - 1, std::max(0, wave)) : VeloraSmoothLFOMath::kPhiWave;
    c.rate = fxLfoRateHz(sync, division, tempoBpm);
    const double tempo = std::isfinite(tempoBpm) ? std::max(tempoBpm, 20.0) : 120.0;
    c.beatRate = sync ? tempo / 60.0 : std::max(2.0 * static_cast<double>(c.rate), 0.5);
    return c;
}

// One step of the phases (published as floats).
inline void advancePhases(FxLfoState& s, const ClockStep& c, double fs)
{
    s.phaseAccum += static_cast<double>(c.rate) / fs;
    s.beatPhaseAccum += c.beatRate / fs;
    if (s.beatPhaseAccum >= 1.0)
        s.beatPhaseAccum -= std::floor(s.beatPhaseAccum);
    if (s.phaseAccum >= 1.0)
    {
        s.phaseAccum -= std::floor(s.phaseAccum);
        s.cycle += kFxLfoCycleStep;
        if (s.cycle >= kFxLfoCycleWrap)
            s.cycle -= kFxLfoCycleWrap;
    }
    s.phase = publishPhase(s.phaseAccum);
    s.beatPhase = publishPhase(s.beatPhaseAccum);
}

// The phases and cycles of the three taps (x, y, z) at the published phase.
inline void tapInputs(const FxLfoState& s, float* phases, float* cycles, int stride)
{
    float pY = s.phase + kFxLfoTapOffsetY;
    if (pY >= 1.0f)
        pY -= 1.0f;
    float pZ = s.phase + kFxLfoTapOffsetZ;
    if (pZ >= 1.0f)
        pZ -= 1.0f;
    phases[0] = s.phase;
    phases[stride] = pY;
    phases[2 * stride] = pZ;
    cycles[0] = s.cycle;
    cycles[stride] = s.cycle + kFxLfoTapCycleY;
    cycles[2 * stride] = s.cycle + kFxLfoTapCycleZ;
}

inline void smoothTaps(FxLfoState& s, float tx, float ty, float tz, float smoothing)
{
    s.x += (tx - s.x) * smoothing;
    s.y += (ty - s.y) * smoothing;
    s.z += (tz - s.z) * smoothing;
}

// One step of the phases and the three smoothed taps.
inline void stepClock(FxLfoState& s, const ClockStep& c, double fs, float smoothing)
{
    advancePhases(s, c, fs);
    // The three taps side by side (the fourth lane repeats the first and is not used).
    float phases[4], cycles[4];
    tapInputs(s, phases, cycles, 1);
    phases[3] = phases[0];
    cycles[3] = cycles[0];
    float taps[4];
    VeloraSmoothLFOMath::evaluateFour(c.wave, phases, cycles, taps);
    smoothTaps(s, taps[0], taps[1], taps[2], smoothing);
}

// The clock's own fields of a state.
FxLfoClockAhead::Step clockFields(const FxLfoState& s)
{
    return { s.phaseAccum, s.beatPhaseAccum, s.phase, s.beatPhase, s.cycle, s.x, s.y, s.z };
}

// N steps (4 or 8) in one go: their phases first, then each tap of the N steps in one evaluation (three evaluations
// where N single steps take N), then the smoothing in step order. evaluateFour and evaluateEight give every lane the
// value of its own phase, so the steps are the same as one at a time. `record`, when given, takes the clock's fields
// after each step.
template <int N>
void batchSteps(FxLfoState& s, const ClockStep& c, double fs, float smoothing, FxLfoClockAhead::Step* record)
{
    static_assert(N == 4 || N == 8, "four or eight lanes");
    float phases[3][N], cycles[3][N], taps[3][N];
    for (int j = 0; j < N; ++j)
    {
        advancePhases(s, c, fs);
        tapInputs(s, &phases[0][j], &cycles[0][j], N);
        if (record != nullptr)
            record[j] = clockFields(s);
    }
    for (int t = 0; t < 3; ++t)
    {
        if constexpr (N == 8)
            VeloraSmoothLFOMath::evaluateEight(c.wave, phases[t], cycles[t], taps[t]);
        else
            VeloraSmoothLFOMath::evaluateFour(c.wave, phases[t], cycles[t], taps[t]);
    }
    for (int j = 0; j < N; ++j)
    {
        smoothTaps(s, taps[0][j], taps[1][j], taps[2][j], smoothing);
        if (record != nullptr)
        {
            record[j].x = s.x;
            record[j].y = s.y;
            record[j].z = s.z;
        }
    }
}

// The clock's fields, and the phases continued from what someone else (a reset, a test) may have published.
void beginClock(VeloraStereo3DFXEngine& e, bool sync, float rate, double tempoBpm)
{
    FxLfoState& s = e.lfoState;
    e.lfoSync = sync;
    e.bpm = tempoBpm;
    s.active = true;
    e.lfoRateHz = rate;
    if (publishPhase(s.phaseAccum) != s.phase)
        s.phaseAccum = s.phase;
    if (publishPhase(s.beatPhaseAccum) != s.beatPhase)
        s.beatPhaseAccum = s.beatPhase;
}
} // namespace

void VeloraStereo3DFXEngine::advanceLfoClock(bool sync, int division, int wave, double tempoBpm)
{
    const ClockStep c = clockStepFor(sync, division, wave, tempoBpm);
    beginClock(*this, sync, c.rate, tempoBpm);
    stepClock(lfoState, c, sampleRate, lfoSmoothing);
}

void advanceFxLfoClockSteps(VeloraStereo3DFXEngine& engine, bool sync, int division, int wave, double tempoBpm,
                            int numSteps)
{
    if (numSteps <= 0)
        return;
    const ClockStep c = clockStepFor(sync, division, wave, tempoBpm);
    beginClock(engine, sync, c.rate, tempoBpm);
    // Each step publishes the phases it continues from, so the check above holds for every later step.
    // Eight steps at a time, then a rest of four or more four at a time.
    FxLfoState& s = engine.lfoState;
    int i = 0;
    for (; i + 8 <= numSteps; i += 8)
        batchSteps<8>(s, c, engine.sampleRate, engine.lfoSmoothing, nullptr);
    for (; i + 4 <= numSteps; i += 4)
        batchSteps<4>(s, c, engine.sampleRate, engine.lfoSmoothing, nullptr);
    for (; i < numSteps; ++i)
        stepClock(s, c, engine.sampleRate, engine.lfoSmoothing);
}

namespace
{
void setClockFields(FxLfoState& s, const FxLfoClockAhead::Step& t)
{
    s.phaseAccum = t.phaseAccum;
    s.beatPhaseAccum = t.beatPhaseAccum;
    s.phase = t.phase;
    s.beatPhase = t.beatPhase;
    s.cycle = t.cycle;
    s.x = t.x;
    s.y = t.y;
    s.z = t.z;
}

// The same bits in every field (a zero's sign counts: the next step may keep it).
bool sameClock(const FxLfoState& s, const FxLfoClockAhead::Step& t)
{
    const FxLfoClockAhead::Step now = clockFields(s);
    return std::memcmp(&now.phaseAccum, &t.phaseAccum, sizeof(double)) == 0
           && std::memcmp(&now.beatPhaseAccum, &t.beatPhaseAccum, sizeof(double)) == 0
           && std::memcmp(&now.phase, &t.phase, 6 * sizeof(float)) == 0;
}
} // namespace

void advanceFxLfoClockAhead(VeloraStereo3DFXEngine& engine, FxLfoClockAhead& ahead, bool sync, int division, int wave,
                            double tempoBpm)
{
    // The settings hold for the helper's life, so the step's rates are worked out once.
    if (!ahead.settingsReady)
    {
        const ClockStep first = clockStepFor(sync, division, wave, tempoBpm);
        ahead.wave = first.wave;
        ahead.rate = first.rate;
        ahead.beatRate = first.beatRate;
        ahead.settingsReady = true;
    }
    const ClockStep c { ahead.wave, ahead.rate, ahead.beatRate };
    beginClock(engine, sync, c.rate, tempoBpm);
    FxLfoState& s = engine.lfoState;
    if (ahead.next > 0 && ahead.next < ahead.count && sameClock(s, ahead.steps[ahead.next - 1]))
    {
        setClockFields(s, ahead.steps[ahead.next++]);
        return;
    }
    // Eight steps from where the clock stands, as advanceFxLfoClockSteps runs them, on a copy.
    FxLfoState t = s;
    constexpr int n = FxLfoClockAhead::kSteps;
    batchSteps<n>(t, c, engine.sampleRate, engine.lfoSmoothing, ahead.steps);
    ahead.count = n;
    ahead.next = 1;
    setClockFields(s, ahead.steps[0]);
}

namespace
{
// Steps in the 100 ms the taps' smoother remembers.
int restWindowSteps(double sampleRate)
{
    return static_cast<int>(std::ceil(0.1 * sampleRate));
}

// Full steps of the clock from where it stands: advanceFxLfoClockSteps without its settings.
void runSteps(FxLfoState& s, const ClockStep& c, double fs, float smoothing, int numSteps)
{
    int i = 0;
    for (; i + 8 <= numSteps; i += 8)
        batchSteps<8>(s, c, fs, smoothing, nullptr);
    for (; i + 4 <= numSteps; i += 4)
        batchSteps<4>(s, c, fs, smoothing, nullptr);
    for (; i < numSteps; ++i)
        stepClock(s, c, fs, smoothing);
}
} // namespace

void catchUpFxLfoTaps(VeloraStereo3DFXEngine& engine, FxLfoRest& rest)
{
    if (rest.count == 0)
        return;
    FxLfoState& s = engine.lfoState;
    if (sameClock(s, rest.end))
    {
        // Each stretch from its own start, the taps carried from the stretch before.
        FxLfoState t = s;
        const FxLfoClockAhead::Step& first = rest.stretches[0].start;
        float x = first.x, y = first.y, z = first.z;
        for (int k = 0; k < rest.count; ++k)
        {
            const FxLfoRest::Stretch& st = rest.stretches[k];
            setClockFields(t, st.start);
            t.x = x;
            t.y = y;
            t.z = z;
            runSteps(t, { st.wave, st.rate, st.beatRate }, st.sampleRate, st.smoothing, st.steps);
            x = t.x;
            y = t.y;
            z = t.z;
        }
        s.x = x;
        s.y = y;
        s.z = z;
    }
    rest.count = 0;
}

void restFxLfoClock(VeloraStereo3DFXEngine& engine, FxLfoRest& rest, bool sync, int division, int wave,
                    double tempoBpm, int numSteps)
{
    if (numSteps <= 0)
        return;
    FxLfoState& s = engine.lfoState;
    // A clock someone else moved since the rest left it starts a new rest from where it stands, with its taps.
    if (rest.count > 0 && !sameClock(s, rest.end))
        rest.count = 0;
    const ClockStep c = clockStepFor(sync, division, wave, tempoBpm);
    beginClock(engine, sync, c.rate, tempoBpm);

    const double fs = engine.sampleRate;
    const int window = restWindowSteps(fs);
    if (numSteps > window)
    {
        // Steps the smoother has forgotten by the end of this call: only their phases, and no stretch before them.
        for (int i = window; i < numSteps; ++i)
            advancePhases(s, c, fs);
        rest.count = 0;
        numSteps = window;
    }
    const FxLfoRest::Stretch* last = rest.count > 0 ? &rest.stretches[rest.count - 1] : nullptr;
    const bool sameSettings = last != nullptr && last->wave == c.wave && last->rate == c.rate
                              && last->beatRate == c.beatRate && last->sampleRate == fs
                              && last->smoothing == engine.lfoSmoothing;
    // A stretch grows up to the window, so the oldest can go once the newer ones cover it.
    if (!sameSettings || last->steps >= window)
    {
        if (rest.count == FxLfoRest::kStretches)
            catchUpFxLfoTaps(engine, rest); // settings that change this often: the taps now, and a fresh rest
        rest.stretches[rest.count++] = { clockFields(s), c.wave, c.rate, c.beatRate, fs, engine.lfoSmoothing, 0 };
    }
    rest.stretches[rest.count - 1].steps += numSteps;

    for (int i = 0; i < numSteps; ++i)
        advancePhases(s, c, fs);

    int kept = 0;
    for (int k = 0; k < rest.count; ++k)
        kept += rest.stretches[k].steps;
    int drop = 0;
    while (rest.count - drop > 1 && kept - rest.stretches[drop].steps >= window)
        kept -= rest.stretches[drop++].steps;
    if (drop > 0)
    {
        std::memmove(rest.stretches, rest.stretches + drop, sizeof(FxLfoRest::Stretch) * static_cast<size_t>(rest.count - drop));
        rest.count -= drop;
    }
    rest.end = clockFields(s);
}
