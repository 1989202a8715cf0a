/*
 * Places voices in space from x (side), y (height) and distance. For each sample the position is
 * smoothed, the ear away from the source is delayed, both ears are low-passed and given a
 * height-dependent band-pass, then panned, cross-fed, saturated and attenuated. processSample does
 * this for one voice; processFour and processEight apply the same arithmetic to several voices and
 * write the state back after each sample. holdLanes, processHeld and releaseLanes, called in that
 * order, keep the state in a Lanes block between samples instead, while the delay lines stay in
 * the voices.
 */
#include "dsp/fx/VeloraAnalog3DPanner.h"
#include "dsp/fx/FxSimdMath.h"
#include "dsp/fx/FxSimdMath8.h"
#include "dsp/fx/FxTapRead.h"
#include "dsp/blocks/FastMath.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kHalfPi = 1.57079637f;
constexpr float kLog2Of02 = -2.32192809f; // 0.2^e = 2^(e x log2 0.2), cheaper than a general power
constexpr float kPinnaQ = 2.2f;
constexpr float kPinnaRightRatio = 1.038f; // the right pinna sits a little higher
inline float clampf(float v, float lo, float hi) { return v >= lo ? (v <= hi ? v : hi) : lo; } // NaN -> lo

#if VELORA_FX_SIMD
// What the idle lanes of processFour run on: a voice at rest (constructed at load time, never written).
const VeloraAnalog3DPanner kRestingVoice {};
#endif

#if VELORA_FX_EIGHT
// The running state of eight voices in registers.
struct LaneState
{
    // The order is fixed: rate, coef and the eight running values match the rows of Lanes::state,
    // from which processHeldLanes and storeLanes8 fill this struct by position.
    __m256 rate, coef, px, py, shL, shR, pl1, pl2, pr1, pr2;
};

// processFour's arithmetic on eight lanes, on the state in `st`; the lanes at and beyond `count` are dropped (their
// ears read the first voice's lines again, and nothing is written for them).
VELORA_FX_INLINE8 void panEight(VeloraAnalog3DPanner* const* voices, int count, LaneState& st, const float* inL,
                                const float* inR, const float* x, const float* y, const float* distance, __m256& oL,
                                __m256& oR, const VeloraAnalog3DPanner::Lanes* held = nullptr)
{
    using namespace FxSimd8;
    const __m256 rate = st.rate;
    const __m256 coef = st.coef;
    __m256 px = st.px;
    __m256 py = st.py;
    // Eight floats are loaded from x, y and distance whatever count is, so these arrays must hold
    // eight readable values, and so must inL and inR in the fast branch. Clamping the target keeps
    // px between -1 and 1, since each step moves only part of the way towards it.
    px = _mm256_add_ps(px, _mm256_mul_ps(coef, _mm256_sub_ps(clampNanLo(_mm256_loadu_ps(x), -1.0f, 1.0f), px)));
    py = _mm256_add_ps(py, _mm256_mul_ps(coef, _mm256_sub_ps(clampNanLo(_mm256_loadu_ps(y), -1.0f, 1.0f), py)));
    const __m256 dist = clampNanLo(_mm256_loadu_ps(distance), 0.0f, 8.0f);
    const __m256 zero = _mm256_setzero_ps();
    const __m256 itd = _mm256_mul_ps(splat(0.64f), cos8(_mm256_mul_ps(splat(1.15f), py)));
    const __m256 far = _mm256_mul_ps(_mm256_mul_ps(absv(px), itd), splat(0.001f));
    // The compare masks keep `far` in lanes where the sign matches and leave 0.0 in the others,
    // without a branch. px > 0 delays the left ear; at px = 0 neither ear gets extra delay.
    const __m256 dL = _mm256_and_ps(gt(px, zero), far);
    const __m256 dR = _mm256_and_ps(lt(px, zero), far);
    alignas(32) float readAtL[8], readAtR[8], readL[8] = {}, readR[8] = {};
    _mm256_store_ps(readAtL, _mm256_add_ps(_mm256_mul_ps(dL, rate), splat(2.0f)));
    _mm256_store_ps(readAtR, _mm256_add_ps(_mm256_mul_ps(dR, rate), splat(2.0f)));
    // With count 0 and no held lanes this stays false, which keeps the fast branch from
    // dereferencing voices[0]. For held lanes the answer was taken in loadLanes8 and is not
    // renewed, so the lines must stay ready while held.
    bool ready = count > 0;
    if (held != nullptr)
        ready = held->earsReady;
    else
        for (int k = 0; k < count; ++k)
            ready = ready && voices[k]->earDelayL.isReady() && voices[k]->earDelayR.isReady();
    if (ready)
    {
        alignas(32) float safeL[8], safeR[8];
        _mm256_store_ps(safeL, sanitize8(_mm256_loadu_ps(inL)));
        _mm256_store_ps(safeR, sanitize8(_mm256_loadu_ps(inR)));
        const VeloraDelayLine* lineL[8];
        const VeloraDelayLine* lineR[8];
        for (int k = 0; k < 8; ++k)
        {
            // Idle slots point at voice 0 so that the eight-wide read has eight valid lines, yet
            // the k < count test keeps that ring from receiving a second sample. Writes come
            // before the read, as in processSample; the reverse order would shift the taps by one
            // sample.
            VeloraAnalog3DPanner& voice = *voices[k < count ? k : 0];
            if (k < count)
            {
                FxTap::write(voice.earDelayL, safeL[k]);
                FxTap::write(voice.earDelayR, safeR[k]);
            }
            lineL[k] = &voice.earDelayL;
            lineR[k] = &voice.earDelayR;
        }
        if (held != nullptr)
        {
            _mm256_store_ps(readL, sanitize8(FxTap::readEightRings(lineL, held->ringBase[0], held->ringOffset[0],
                                                                   held->ringSize[0], _mm256_load_ps(readAtL))));
            _mm256_store_ps(readR, sanitize8(FxTap::readEightRings(lineR, held->ringBase[1], held->ringOffset[1],
                                                                   held->ringSize[1], _mm256_load_ps(readAtR))));
        }
        else
        {
            _mm256_store_ps(readL, sanitize8(FxTap::readEightLines(lineL, _mm256_load_ps(readAtL))));
            _mm256_store_ps(readR, sanitize8(FxTap::readEightLines(lineR, _mm256_load_ps(readAtR))));
        }
    }
    else
    {
        for (int k = 0; k < count; ++k)
        {
            VeloraAnalog3DPanner& voice = *voices[k];
            voice.earDelayL.write(sanitize(inL[k]));
            voice.earDelayR.write(sanitize(inR[k]));
            readL[k] = sanitize(voice.earDelayL.read(readAtL[k]));
            readR[k] = sanitize(voice.earDelayR.read(readAtR[k]));
        }
    }

    const __m256 eL = clampNanLo(_mm256_add_ps(_mm256_mul_ps(splat(0.85f), px), _mm256_mul_ps(splat(0.25f), dist)),
                                 0.0f, 1.0f);
    const __m256 eR = clampNanLo(_mm256_sub_ps(_mm256_mul_ps(splat(0.25f), dist), _mm256_mul_ps(splat(0.85f), px)),
                                 0.0f, 1.0f);
    const __m256 cutL = _mm256_mul_ps(splat(18500.0f), exp2_8(_mm256_mul_ps(splat(kLog2Of02), eL)));
    const __m256 cutR = _mm256_mul_ps(splat(18500.0f), exp2_8(_mm256_mul_ps(splat(kLog2Of02), eR)));
    const __m256 wL = _mm256_div_ps(_mm256_mul_ps(splat(kTwoPiF), cutL), rate);
    const __m256 wR = _mm256_div_ps(_mm256_mul_ps(splat(kTwoPiF), cutR), rate);
    // A lane whose compare fails, NaN included, takes 0.0005, so kL and kR stay between about
    // 0.0005 and 0.4975.
    const __m256 wcL = select(gt(wL, splat(0.0005f)), _mm256_min_ps(wL, splat(0.99f)), splat(0.0005f));
    const __m256 wcR = select(gt(wR, splat(0.0005f)), _mm256_min_ps(wR, splat(0.99f)), splat(0.0005f));
    const __m256 kL = _mm256_div_ps(wcL, _mm256_add_ps(splat(1.0f), wcL));
    const __m256 kR = _mm256_div_ps(wcR, _mm256_add_ps(splat(1.0f), wcR));
    __m256 shL = st.shL;
    __m256 shR = st.shR;
    shL = sanitize8(_mm256_add_ps(shL, _mm256_mul_ps(kL, _mm256_sub_ps(_mm256_load_ps(readL), shL))));
    shR = sanitize8(_mm256_add_ps(shR, _mm256_mul_ps(kR, _mm256_sub_ps(_mm256_load_ps(readR), shR))));

    const __m256 pinnaHz = _mm256_add_ps(_mm256_mul_ps(splat(1750.0f), py), splat(2650.0f));
    const __m256 amount = _mm256_add_ps(_mm256_mul_ps(splat(0.18f), py), splat(0.14f));
    // The filter states are local copies because bandpass8 updates its last two arguments; they
    // return to st with the other results at the end.
    __m256 pl1 = st.pl1;
    __m256 pl2 = st.pl2;
    __m256 pr1 = st.pr1;
    __m256 pr2 = st.pr2;
    const __m256 pinnaK = splat(1.0f / kPinnaQ);
    const __m256 earL = _mm256_add_ps(shL, _mm256_mul_ps(amount, bandpass8(shL, pinnaHz, pinnaK, rate, pl1, pl2)));
    const __m256 earR = _mm256_add_ps(
        shR, _mm256_mul_ps(amount, bandpass8(shR, _mm256_mul_ps(pinnaHz, splat(kPinnaRightRatio)), pinnaK, rate, pr1, pr2)));

    const __m256 theta = _mm256_mul_ps(_mm256_add_ps(_mm256_mul_ps(splat(0.5f), px), splat(0.5f)), splat(kHalfPi));
    const __m256 cross = _mm256_mul_ps(splat(0.16f), _mm256_sub_ps(splat(1.0f), _mm256_mul_ps(splat(0.4f), absv(px))));
    const __m256 attenuation = _mm256_div_ps(splat(1.0f), _mm256_add_ps(splat(1.0f), _mm256_mul_ps(splat(0.28f), dist)));
    const __m256 drive = splat(1.08f);
    __m256 sinTheta, cosTheta;
    sinCos8(theta, sinTheta, cosTheta);
    oL = _mm256_mul_ps(
        tanh8(_mm256_mul_ps(drive, _mm256_add_ps(_mm256_mul_ps(cosTheta, earL), _mm256_mul_ps(cross, earR)))), attenuation);
    oR = _mm256_mul_ps(
        tanh8(_mm256_mul_ps(drive, _mm256_add_ps(_mm256_mul_ps(sinTheta, earR), _mm256_mul_ps(cross, earL)))), attenuation);

    st.px = px;
    st.py = py;
    st.shL = shL;
    st.shR = shR;
    st.pl1 = pl1;
    st.pl2 = pl2;
    st.pr1 = pr1;
    st.pr2 = pr2;
}

// The state of the voices (the resting voice in the idle lanes) into registers.
VELORA_FX_INLINE8 LaneState gatherState(VeloraAnalog3DPanner* const* voices, int count)
{
    const VeloraAnalog3DPanner* v[8];
    for (int k = 0; k < 8; ++k)
        v[k] = k < count ? voices[k] : &kRestingVoice;
#define VELORA_GATHER8(expr)                                                                                           \
    _mm256_setr_ps(v[0]->expr, v[1]->expr, v[2]->expr, v[3]->expr, v[4]->expr, v[5]->expr, v[6]->expr, v[7]->expr)
    LaneState st;
    // sampleRate needs a cast to float, which VELORA_GATHER8 does not do, so its lanes are spelled
    // out.
    st.rate = _mm256_setr_ps(static_cast<float>(v[0]->sampleRate), static_cast<float>(v[1]->sampleRate),
                             static_cast<float>(v[2]->sampleRate), static_cast<float>(v[3]->sampleRate),
                             static_cast<float>(v[4]->sampleRate), static_cast<float>(v[5]->sampleRate),
                             static_cast<float>(v[6]->sampleRate), static_cast<float>(v[7]->sampleRate));
    st.coef = VELORA_GATHER8(smoothCoef);
    st.px = VELORA_GATHER8(smoothX);
    st.py = VELORA_GATHER8(smoothY);
    st.shL = VELORA_GATHER8(shadowL.state);
    st.shR = VELORA_GATHER8(shadowR.state);
    st.pl1 = VELORA_GATHER8(pinnaL.ic1);
    st.pl2 = VELORA_GATHER8(pinnaL.ic2);
    st.pr1 = VELORA_GATHER8(pinnaR.ic1);
    st.pr2 = VELORA_GATHER8(pinnaR.ic2);
#undef VELORA_GATHER8
    return st;
}

// The registers back into the first `count` voices.
VELORA_FX_INLINE8 void scatterState(VeloraAnalog3DPanner* const* voices, int count, const LaneState& st)
{
    // The first index is the value, the second the voice: lane[2][5] is shadowL.state of voice 5.
    // The order of results must match the assignments below.
    alignas(32) float lane[8][8];
    const __m256 results[8] = { st.px, st.py, st.shL, st.shR, st.pl1, st.pl2, st.pr1, st.pr2 };
    for (int n = 0; n < 8; ++n)
        _mm256_store_ps(lane[n], results[n]);
    for (int k = 0; k < count; ++k)
    {
        VeloraAnalog3DPanner& voice = *voices[k];
        voice.smoothX = lane[0][k];
        voice.smoothY = lane[1][k];
        voice.shadowL.state = lane[2][k];
        voice.shadowR.state = lane[3][k];
        voice.pinnaL.ic1 = lane[4][k];
        voice.pinnaL.ic2 = lane[5][k];
        voice.pinnaR.ic1 = lane[6][k];
        voice.pinnaR.ic2 = lane[7][k];
    }
}

// processFour's arithmetic on eight lanes; the idle lanes run on the resting voice and are dropped.
VELORA_FX_AVX2 void processEightLanes(VeloraAnalog3DPanner* const* voices, int count, const float* inL,
                                      const float* inR, const float* x, const float* y, const float* distance,
                                      float* outL, float* outR)
{
    LaneState st = gatherState(voices, count);
    __m256 oL, oR;
    panEight(voices, count, st, inL, inR, x, y, distance, oL, oR);
    scatterState(voices, count, st);
    // The outputs pass through local arrays so that entries of outL and outR at and beyond count
    // stay untouched and need not exist.
    alignas(32) float l[8], r[8];
    _mm256_store_ps(l, oL);
    _mm256_store_ps(r, oR);
    for (int k = 0; k < count; ++k)
    {
        outL[k] = l[k];
        outR[k] = r[k];
    }
}

// Copies the voices' state into lanes and looks up their ear rings. From here until storeLanes8
// the copy in lanes is the current one: a new sample rate set on a voice does not reach it, and a
// filter state or position changed in the voice is overwritten at release. Idle lanes dereference
// voices[0], so count must be at least 1, which holdLanes ensures by clamping.
VELORA_FX_AVX2 void loadLanes8(VeloraAnalog3DPanner* const* voices, int count, VeloraAnalog3DPanner::Lanes& lanes)
{
    const LaneState st = gatherState(voices, count);
    const __m256 v[10] = { st.rate, st.coef, st.px, st.py, st.shL, st.shR, st.pl1, st.pl2, st.pr1, st.pr2 };
    // Rows 0 and 1 hold rate and coef, rows 2 to 9 the running values. The aligned stores require
    // lanes.state to be 32-byte aligned.
    for (int n = 0; n < 10; ++n)
        _mm256_store_ps(lanes.state[n], v[n]);
    // The ear lines as panEight reads them: the idle lanes on the first voice's.
    const VeloraDelayLine* lineL[8];
    const VeloraDelayLine* lineR[8];
    bool ready = true;
    for (int k = 0; k < 8; ++k)
    {
        const VeloraAnalog3DPanner& voice = *voices[k < count ? k : 0];
        lineL[k] = &voice.earDelayL;
        lineR[k] = &voice.earDelayR;
        ready = ready && voice.earDelayL.isReady() && voice.earDelayR.isReady();
    }
    lanes.earsReady = ready;
    lanes.ringBase[0] = FxTap::locateRings(lineL, lanes.ringOffset[0], lanes.ringSize[0]);
    lanes.ringBase[1] = FxTap::locateRings(lineR, lanes.ringOffset[1], lanes.ringSize[1]);
}

// Finds the rings of the voices' ear lines again (a copy of an engine holds lanes that name the rings of the engine it
// was copied from); the lanes' state stays as it is.
VELORA_FX_AVX2 void relocateLaneRings(VeloraAnalog3DPanner* const* voices, int count, VeloraAnalog3DPanner::Lanes& lanes)
{
    const VeloraDelayLine* lineL[8];
    const VeloraDelayLine* lineR[8];
    for (int k = 0; k < 8; ++k)
    {
        const VeloraAnalog3DPanner& voice = *voices[k < count ? k : 0];
        lineL[k] = &voice.earDelayL;
        lineR[k] = &voice.earDelayR;
    }
    lanes.ringBase[0] = FxTap::locateRings(lineL, lanes.ringOffset[0], lanes.ringSize[0]);
    lanes.ringBase[1] = FxTap::locateRings(lineR, lanes.ringOffset[1], lanes.ringSize[1]);
}

VELORA_FX_AVX2 void processHeldLanes(VeloraAnalog3DPanner* const* voices, int count, VeloraAnalog3DPanner::Lanes& lanes,
                                     const float* inL, const float* inR, const float* x, const float* y,
                                     const float* distance, float* outL, float* outR)
{
    // Comparing the left buffer of voice 0 is the whole test for moved rings, so the lines must
    // move together, as they do when an engine is copied. Without it the lanes would keep reading
    // the source engine's rings while panEight writes to the copy's. earsReady keeps its earlier
    // value.
    if (lanes.ringBase[0] != voices[0]->earDelayL.buffer.data())
        relocateLaneRings(voices, count, lanes);
    LaneState st { _mm256_load_ps(lanes.state[0]), _mm256_load_ps(lanes.state[1]), _mm256_load_ps(lanes.state[2]),
                   _mm256_load_ps(lanes.state[3]), _mm256_load_ps(lanes.state[4]), _mm256_load_ps(lanes.state[5]),
                   _mm256_load_ps(lanes.state[6]), _mm256_load_ps(lanes.state[7]), _mm256_load_ps(lanes.state[8]),
                   _mm256_load_ps(lanes.state[9]) };
    __m256 oL, oR;
    panEight(voices, count, st, inL, inR, x, y, distance, oL, oR, &lanes);
    const __m256 v[8] = { st.px, st.py, st.shL, st.shR, st.pl1, st.pl2, st.pr1, st.pr2 };
    // Storing begins at row 2, as panEight leaves rate and coef unchanged. Positions and filter
    // states in the voices themselves stay as they were before the hold until storeLanes8 runs.
    for (int n = 0; n < 8; ++n)
        _mm256_store_ps(lanes.state[2 + n], v[n]);
    // All eight floats are written whatever count is, unlike in processEightLanes, so outL and
    // outR need room for eight; entries beyond count carry no voice's signal.
    _mm256_storeu_ps(outL, oL);
    _mm256_storeu_ps(outR, oR);
}

// The ear lines need no copying back, because panEight wrote each sample straight into the voices'
// own rings.
VELORA_FX_AVX2 void storeLanes8(VeloraAnalog3DPanner* const* voices, int count, const VeloraAnalog3DPanner::Lanes& lanes)
{
    const LaneState st { _mm256_load_ps(lanes.state[0]), _mm256_load_ps(lanes.state[1]), _mm256_load_ps(lanes.state[2]),
                         _mm256_load_ps(lanes.state[3]), _mm256_load_ps(lanes.state[4]), _mm256_load_ps(lanes.state[5]),
                         _mm256_load_ps(lanes.state[6]), _mm256_load_ps(lanes.state[7]), _mm256_load_ps(lanes.state[8]),
                         _mm256_load_ps(lanes.state[9]) };
    scatterState(voices, count, st);
}
#endif
} // namespace


void VeloraAnalog3DPanner::prepare(double rate)
{
    // The longest tap is 0.64 ms plus 2 samples, about 32.7 samples at 48 kHz. There 5 ms is 240,
    // so the floor of 432 applies and the lines get 512; at 96 kHz 5 ms is 480 and the size 560.
    const int n = std::max(static_cast<int>(0.005 * rate), 432) + 80;
    earDelayL.setSize(n);
    earDelayR.setSize(n);
    setSampleRate(rate);
    clear();
}

// A NaN or infinite rate becomes 48000, and the floor of 8000 keeps the later divisions by rate
// well away from zero. The ear lines are not resized; prepare does that.
void VeloraAnalog3DPanner::setSampleRate(double rate)
{
    sampleRate = std::max(std::isfinite(rate) ? rate : 48000.0, 8000.0);
    // Step of a 35 Hz one-pole smoother: at 48 kHz 1 - exp(-0.00458) is about 0.00457, so a jump
    // in x is about 63 % done after 4.5 ms.
    smoothCoef = static_cast<float>(1.0 - std::exp(-6.283185307179586 * 35.0 / sampleRate));
}

void VeloraAnalog3DPanner::clear()
{
    earDelayL.clear();
    earDelayR.clear();
    shadowL.reset();
    shadowR.reset();
    pinnaL.reset();
    pinnaR.reset();
    // The position restarts at the centre and slightly raised, so the next samples glide from
    // there to the requested x and y instead of starting at them. sampleRate and smoothCoef
    // survive a clear.
    smoothX = 0.0f;
    smoothY = 0.3f;
}

// panEight and processFour mirror these steps, so a constant changed here must change there too,
// or a voice would sound different depending on the path that handles it.
void VeloraAnalog3DPanner::processSample(float inL, float inR, float x, float y, float distance, float& outL,
                                         float& outR)
{
    const float rate = static_cast<float>(sampleRate);
    // clampf turns a NaN x into -1, full left. Let through, a NaN would stay in smoothX for good,
    // since each new value builds on the last.
    smoothX += smoothCoef * (clampf(x, -1.0f, 1.0f) - smoothX);
    smoothY += smoothCoef * (clampf(y, -1.0f, 1.0f) - smoothY);
    const float px = smoothX;
    const float py = smoothY;
    distance = clampf(distance, 0.0f, 8.0f);

    // Interaural delay: up to 0.64 ms at full side, shorter as the source rises.
    const float itdMs = 0.64f * veloraCos(1.15f * py);
    // With px = 0.5 and py = 0.3 the cosine is about 0.941, itdMs 0.602 and the left delay 0.301
    // ms, or 14.5 samples at 48 kHz. The left read below is then at about 16.5, while the right
    // stays at 2.
    const float delayLSec = px > 0.0f ? px * itdMs * 0.001f : 0.0f;
    const float delayRSec = px < 0.0f ? -px * itdMs * 0.001f : 0.0f;
    earDelayL.write(sanitize(inL));
    earDelayR.write(sanitize(inR));
    const float readL = earDelayL.read(delayLSec * rate + 2.0f);
    const float readR = earDelayR.read(delayRSec * rate + 2.0f);

    // Head shadow on the far ear (18.5 kHz down to 3.7 kHz).
    const float cutL = 18500.0f * FxSimd::fastExp2(kLog2Of02 * clampf(0.85f * px + 0.25f * distance, 0.0f, 1.0f));
    // Distance darkens both ears, while a sideways position darkens the far ear and offsets that
    // on the near one. px = 1 at distance 0 puts the left at 0.85 and about 4.7 kHz; the right's
    // -0.85 clamps to 0 and stays at 18.5 kHz. At px = 0 both reach 3.7 kHz from distance 4 on.
    const float cutR = 18500.0f * FxSimd::fastExp2(kLog2Of02 * clampf(0.25f * distance - 0.85f * px, 0.0f, 1.0f));
    const float shadeL = shadowL.processLP(sanitize(readL), cutL, rate);
    const float shadeR = shadowR.processLP(sanitize(readR), cutR, rate);

    // Pinna resonance rises with elevation.
    const float pinnaHz = 1750.0f * py + 2650.0f;
    // py = -1, 0 and 1 give 900, 2650 and 4400 Hz with amounts of -0.04, 0.14 and 0.32. Below a py
    // of about -0.78 the amount is negative, so the band is subtracted from the ear instead of
    // added.
    const float amount = 0.18f * py + 0.14f;
    const float earL = shadeL + amount * pinnaL.process(shadeL, pinnaHz, kPinnaQ, rate);
    const float earR = shadeR + amount * pinnaR.process(shadeR, pinnaHz * kPinnaRightRatio, kPinnaQ, rate);

    // theta runs from 0 at px = -1 to a quarter turn at px = 1, so the squares of the two direct
    // gains sum to 1; in the centre both are about 0.707. cross falls from 0.16 in the centre to
    // 0.096 at either side.
    const float theta = (0.5f * px + 0.5f) * kHalfPi;
    const float cross = 0.16f * (1.0f - 0.4f * std::fabs(px));
    const float attenuation = 1.0f / (1.0f + 0.28f * distance);
    // The attenuation follows the tanh, so distance lowers the level without changing how hard
    // this stage is driven. It is 1 at distance 0 and about 0.31 at 8.
    outL = veloraTanh(1.08f * (veloraCos(theta) * earL + cross * earR)) * attenuation;
    outR = veloraTanh(1.08f * (veloraSin(theta) * earR + cross * earL)) * attenuation;
}

// Advances up to four voices by one sample. The SIMD path loads four floats from x, y and
// distance, and from inL and inR when the lines are ready, even if count is smaller, so the inputs
// need four readable entries. A voice may appear just once in a call, since its state is gathered
// at the start and written back at the end.
void VeloraAnalog3DPanner::processFour(VeloraAnalog3DPanner* const* voices, int count, const float* inL,
                                       const float* inR, const float* x, const float* y, const float* distance,
                                       float* outL, float* outR)
{
    count = std::min(4, std::max(0, count));
#if VELORA_FX_SIMD
    using namespace FxSimd;
    // Idle lanes run on a resting voice and on whatever the input arrays hold there; their results are dropped.
    // The lanes are built from scalars directly: storing four floats and loading them as one vector would stall.
    const VeloraAnalog3DPanner* v[4];
    for (int k = 0; k < 4; ++k)
        v[k] = k < count ? voices[k] : &kRestingVoice;
    auto gather = [&v](auto get) { return _mm_setr_ps(get(*v[0]), get(*v[1]), get(*v[2]), get(*v[3])); };
    const __m128 rate = gather([](const VeloraAnalog3DPanner& p) { return static_cast<float>(p.sampleRate); });
    const __m128 coef = gather([](const VeloraAnalog3DPanner& p) { return p.smoothCoef; });
    __m128 px = gather([](const VeloraAnalog3DPanner& p) { return p.smoothX; });
    __m128 py = gather([](const VeloraAnalog3DPanner& p) { return p.smoothY; });
    px = _mm_add_ps(px, _mm_mul_ps(coef, _mm_sub_ps(clampNanLo(_mm_loadu_ps(x), -1.0f, 1.0f), px)));
    py = _mm_add_ps(py, _mm_mul_ps(coef, _mm_sub_ps(clampNanLo(_mm_loadu_ps(y), -1.0f, 1.0f), py)));
    const __m128 dist = clampNanLo(_mm_loadu_ps(distance), 0.0f, 8.0f);

    // Interaural delay, then the ear lines one voice at a time.
    const __m128 zero = _mm_setzero_ps();
    const __m128 itd = _mm_mul_ps(splat(0.64f), cos4(_mm_mul_ps(splat(1.15f), py)));
    // Only the far ear is delayed, by |px| x itd x 0.001 (the same bits as px x itd or -px x itd).
    const __m128 far = _mm_mul_ps(_mm_mul_ps(absv(px), itd), splat(0.001f));
    const __m128 dL = _mm_and_ps(_mm_cmpgt_ps(px, zero), far);
    const __m128 dR = _mm_and_ps(_mm_cmplt_ps(px, zero), far);
    alignas(16) float readAtL[4], readAtR[4], readL[4] = {}, readR[4] = {};
    _mm_store_ps(readAtL, _mm_add_ps(_mm_mul_ps(dL, rate), splat(2.0f)));
    _mm_store_ps(readAtR, _mm_add_ps(_mm_mul_ps(dR, rate), splat(2.0f)));
    // The ears are at least 2 samples behind: on sized lines the unguarded writes and taps do what write() and
    // read() do. Idle lanes read the first voice's ears again and are dropped.
    bool ready = count > 0;
    for (int k = 0; k < count; ++k)
        ready = ready && voices[k]->earDelayL.isReady() && voices[k]->earDelayR.isReady();
    if (ready)
    {
        alignas(16) float safeL[4], safeR[4];
        _mm_store_ps(safeL, sanitizeLanes(_mm_loadu_ps(inL)));
        _mm_store_ps(safeR, sanitizeLanes(_mm_loadu_ps(inR)));
        const VeloraDelayLine* lineL[4];
        const VeloraDelayLine* lineR[4];
        for (int k = 0; k < 4; ++k)
        {
            VeloraAnalog3DPanner& voice = *voices[k < count ? k : 0];
            if (k < count)
            {
                FxTap::write(voice.earDelayL, safeL[k]);
                FxTap::write(voice.earDelayR, safeR[k]);
            }
            lineL[k] = &voice.earDelayL;
            lineR[k] = &voice.earDelayR;
        }
        FxTap::readFour(lineL, readAtL, readL);
        FxTap::readFour(lineR, readAtR, readR);
        _mm_store_ps(readL, sanitizeLanes(_mm_load_ps(readL)));
        _mm_store_ps(readR, sanitizeLanes(_mm_load_ps(readR)));
    }
    else
    {
        for (int k = 0; k < count; ++k)
        {
            VeloraAnalog3DPanner& voice = *voices[k];
            voice.earDelayL.write(sanitize(inL[k]));
            voice.earDelayR.write(sanitize(inR[k]));
            readL[k] = sanitize(voice.earDelayL.read(readAtL[k]));
            readR[k] = sanitize(voice.earDelayR.read(readAtR[k]));
        }
    }

    // Head-shadow cutoffs.
    const __m128 eL = clampNanLo(_mm_add_ps(_mm_mul_ps(splat(0.85f), px), _mm_mul_ps(splat(0.25f), dist)), 0.0f, 1.0f);
    const __m128 eR = clampNanLo(_mm_sub_ps(_mm_mul_ps(splat(0.25f), dist), _mm_mul_ps(splat(0.85f), px)), 0.0f, 1.0f);
    const __m128 cutL = _mm_mul_ps(splat(18500.0f), exp2_4(_mm_mul_ps(splat(kLog2Of02), eL)));
    const __m128 cutR = _mm_mul_ps(splat(18500.0f), exp2_4(_mm_mul_ps(splat(kLog2Of02), eR)));

    // One-pole coefficient exactly as OnePole6dB::coefficientFor, then the shadow low-passes.
    auto onePoleCoef = [&](__m128 cut) {
        // At 48 kHz a cutoff of 3700 Hz gives w = 0.484 and a coefficient of 0.326; 18500 Hz gives
        // 2.42, which the cap turns into 0.99 and about 0.497.
        const __m128 w = _mm_div_ps(_mm_mul_ps(splat(kTwoPiF), cut), rate);
        const __m128 wc = select(_mm_cmpgt_ps(w, splat(0.0005f)), _mm_min_ps(w, splat(0.99f)), splat(0.0005f));
        return _mm_div_ps(wc, _mm_add_ps(splat(1.0f), wc));
    };
    __m128 shL = gather([](const VeloraAnalog3DPanner& p) { return p.shadowL.state; });
    __m128 shR = gather([](const VeloraAnalog3DPanner& p) { return p.shadowR.state; });
    shL = sanitizeLanes(_mm_add_ps(shL, _mm_mul_ps(onePoleCoef(cutL), _mm_sub_ps(_mm_load_ps(readL), shL))));
    shR = sanitizeLanes(_mm_add_ps(shR, _mm_mul_ps(onePoleCoef(cutR), _mm_sub_ps(_mm_load_ps(readR), shR))));

    // Pinna band-passes: ResonantBandpass::process with its coefficients (Q 2.2, floor 20 Hz).
    const __m128 pinnaHz = _mm_add_ps(_mm_mul_ps(splat(1750.0f), py), splat(2650.0f));
    const __m128 amount = _mm_add_ps(_mm_mul_ps(splat(0.18f), py), splat(0.14f));
    __m128 pl1 = gather([](const VeloraAnalog3DPanner& p) { return p.pinnaL.ic1; });
    __m128 pl2 = gather([](const VeloraAnalog3DPanner& p) { return p.pinnaL.ic2; });
    __m128 pr1 = gather([](const VeloraAnalog3DPanner& p) { return p.pinnaR.ic1; });
    __m128 pr2 = gather([](const VeloraAnalog3DPanner& p) { return p.pinnaR.ic2; });
    const __m128 pinnaK = splat(1.0f / kPinnaQ);
    const __m128 earL = _mm_add_ps(shL, _mm_mul_ps(amount, bandpass4(shL, pinnaHz, pinnaK, rate, pl1, pl2)));
    const __m128 earR = _mm_add_ps(shR, _mm_mul_ps(amount, bandpass4(shR, _mm_mul_ps(pinnaHz, splat(kPinnaRightRatio)),
                                                                     pinnaK, rate, pr1, pr2)));

    // Pan, cross-feed and distance.
    const __m128 theta = _mm_mul_ps(_mm_add_ps(_mm_mul_ps(splat(0.5f), px), splat(0.5f)), splat(kHalfPi));
    const __m128 cross = _mm_mul_ps(splat(0.16f), _mm_sub_ps(splat(1.0f), _mm_mul_ps(splat(0.4f), absv(px))));
    const __m128 attenuation = _mm_div_ps(splat(1.0f), _mm_add_ps(splat(1.0f), _mm_mul_ps(splat(0.28f), dist)));
    const __m128 drive = splat(1.08f);
    __m128 sinTheta, cosTheta;
    sinCos4(theta, sinTheta, cosTheta);
    const __m128 oL = _mm_mul_ps(tanh4(_mm_mul_ps(drive, _mm_add_ps(_mm_mul_ps(cosTheta, earL), _mm_mul_ps(cross, earR)))), attenuation);
    const __m128 oR = _mm_mul_ps(tanh4(_mm_mul_ps(drive, _mm_add_ps(_mm_mul_ps(sinTheta, earR), _mm_mul_ps(cross, earL)))), attenuation);

    alignas(16) float lane[10][4];
    const __m128 results[10] = { px, py, shL, shR, pl1, pl2, pr1, pr2, oL, oR };
    for (int n = 0; n < 10; ++n)
        _mm_store_ps(lane[n], results[n]);
    // Stopping at count matters: the lanes beyond it came from kRestingVoice, a shared constant,
    // and voices[k] need not exist there.
    for (int k = 0; k < count; ++k)
    {
        VeloraAnalog3DPanner& voice = *voices[k];
        voice.smoothX = lane[0][k];
        voice.smoothY = lane[1][k];
        voice.shadowL.state = lane[2][k];
        voice.shadowR.state = lane[3][k];
        voice.pinnaL.ic1 = lane[4][k];
        voice.pinnaL.ic2 = lane[5][k];
        voice.pinnaR.ic1 = lane[6][k];
        voice.pinnaR.ic2 = lane[7][k];
        outL[k] = lane[8][k];
        outR[k] = lane[9][k];
    }
#else
    for (int k = 0; k < count; ++k)
        voices[k]->processSample(inL[k], inR[k], x[k], y[k], distance[k], outL[k], outR[k]);
#endif
}

void VeloraAnalog3DPanner::processEight(VeloraAnalog3DPanner* const* voices, int count, const float* inL,
                                        const float* inR, const float* x, const float* y, const float* distance,
                                        float* outL, float* outR)
{
    count = std::min(8, std::max(0, count));
#if VELORA_FX_EIGHT
    // The build flag only says that the eight-lane code was compiled in; this run-time test
    // decides whether it is used, with processFour as the fallback.
    if (FxSimd8::available())
    {
        processEightLanes(voices, count, inL, inR, x, y, distance, outL, outR);
        return;
    }
#endif
    // With count 6 this call takes voices 0 to 3 and the next one voices 4 and 5, with the
    // pointers moved on by four.
    processFour(voices, std::min(4, count), inL, inR, x, y, distance, outL, outR);
    if (count > 4)
        processFour(voices + 4, count - 4, inL + 4, inR + 4, x + 4, y + 4, distance + 4, outL + 4, outR + 4);
}

// True means that lanes now holds the state, so processHeld has to be used until releaseLanes.
// False leaves lanes untouched, and the caller can go on with processEight.
bool VeloraAnalog3DPanner::holdLanes(VeloraAnalog3DPanner* const* voices, int count, Lanes& lanes)
{
#if VELORA_FX_EIGHT
    if (FxSimd8::available())
    {
        // The lower bound of 1 means that voices[0] must be valid even when count is 0.
        loadLanes8(voices, std::min(8, std::max(1, count)), lanes);
        return true;
    }
#endif
    (void) voices;
    (void) count;
    (void) lanes;
    return false;
}

// Has no run-time test of its own, so call it only after holdLanes returned true, with the same
// voices in the same order, since lane k belongs to voices[k]. Built without the eight-lane code
// it leaves outL and outR unwritten.
void VeloraAnalog3DPanner::processHeld(VeloraAnalog3DPanner* const* voices, int count, Lanes& lanes, const float* inL,
                                       const float* inR, const float* x, const float* y, const float* distance,
                                       float* outL, float* outR)
{
#if VELORA_FX_EIGHT
    processHeldLanes(voices, std::min(8, std::max(1, count)), lanes, inL, inR, x, y, distance, outL, outR);
#else
    (void) voices, (void) count, (void) lanes, (void) inL, (void) inR, (void) x, (void) y, (void) distance;
    (void) outL, (void) outR;
#endif
}

// Puts the held state back so that the other process methods continue from current values. Pass
// the voices and count given to holdLanes: a smaller count leaves the remaining voices with their
// state from before the hold, and 0 stores nothing.
void VeloraAnalog3DPanner::releaseLanes(VeloraAnalog3DPanner* const* voices, int count, const Lanes& lanes)
{
#if VELORA_FX_EIGHT
    if (FxSimd8::available())
        storeLanes8(voices, std::min(8, std::max(0, count)), lanes);
#else
    (void) voices, (void) count, (void) lanes;
#endif
}
