#pragma once

// Where an FX slot plays, and the mixing rules of the slots at each place. The formulas are plain functions of the
// slots' wet outputs so that the engine and its tests share one definition.

#include <algorithm>
#include <cmath>

// The `fxTarget` / `fx2Target` choice.
struct FxPlace
{
    enum : int
    {
        Reverb = 0, // on the wet signal
        Dry = 1,    // on the dry path only
        Both = 2    // on the input, before the preamp and the reverb: dry and reverb both hear it
    };
};

namespace FxPlacement
{
// Place-change fade of one slot (the same state numbering as the FX engine's type crossfade).
enum FadeState : int
{
    Steady = 0,
    FadingOut = 1,
    Holding = 2,
    FadingIn = 3
};

// Untouched share of the input under a slot at full depth: 1 - 0.65 d.
constexpr float kDryKeep = 0.65f;
// Parallel slots are normalised by sqrt(1 + 0.85 d1 d2).
constexpr float kParallelNorm = 0.85f;
// At place Reverb the FX wet never falls below 0.35 of full scale, so an FX can sound on a silent reverb.
constexpr float kReverbPlaceFloor = 0.35f;

// One slot alone at place Both or Dry (and at place Reverb before the reverb level): x' = (1 - 0.65 d) x + d w.
inline float mixOne(float in, float d, float wet) { return (1.0f - kDryKeep * d) * in + d * wet; }

// Both slots in parallel on the same input.
inline float mixParallel(float in, float d1, float w1, float d2, float w2)
{
    return (1.0f - kDryKeep * std::max(d1, d2)) * in + (d1 * w1 + d2 * w2) / std::sqrt(1.0f + kParallelNorm * d1 * d2);
}

// Place Reverb, `rev` the smoothed reverb level. Slots that do not run pass d = 0.
inline float reverbOne(float in, float rev, float d, float w)
{
    return rev * (1.0f - kDryKeep * d) * in + std::max(rev, kReverbPlaceFloor) * d * w;
}

inline float reverbParallel(float in, float rev, float d1, float w1, float d2, float w2)
{
    return rev * (1.0f - kDryKeep * std::max(d1, d2)) * in
           + std::max(rev, kReverbPlaceFloor) * (d1 * w1 + d2 * w2) / std::sqrt(1.0f + kParallelNorm * d1 * d2);
}

// The feed of slot 2 in series at place Reverb.
inline float reverbSerialFeed(float in, float d1, float w1) { return (1.0f - d1) * in + d1 * w1; }

inline float reverbSerial(float in, float rev, float d1, float w1, float d2, float w2)
{
    const float k = std::max(rev, kReverbPlaceFloor);
    return rev * (1.0f - kDryKeep * d1) * (1.0f - kDryKeep * d2) * in
           + k / (1.0f + 0.35f * d1 * d2) * ((1.0f - kDryKeep * d2) * d1 * w1 + d2 * w2);
}

// What a slot plays and where: its place, its type, its LFO wave (the synced wave, -1 for the free-running one) and,
// for the gate, the gate's style. A change of any of them while the slot is heard fades the slot out, is adopted in
// silence and fades the slot back in, so no new place, type (the gate and the orbit among them), LFO wave or gate
// style is heard as a step.
struct SlotSetting
{
    int place = FxPlace::Reverb;
    int type = 0;
    int lfoWave = -1;
    int gateStyle = -1; // -1 unless the type is the gate

    bool operator==(const SlotSetting& other) const
    {
        return place == other.place && type == other.type && lfoWave == other.lfoWave && gateStyle == other.gateStyle;
    }
    bool operator!=(const SlotSetting& other) const { return !(*this == other); }
};

// Steps of the slot fade at the running rate: 12 ms out, 60 ms hold at the new setting, 30 ms in.
struct PlaceSteps
{
    float fadeOut = 0.0f;
    float fadeIn = 0.0f;
    int hold = 0;

    static PlaceSteps forRate(float sr)
    {
        PlaceSteps s;
        s.fadeOut = 1.0f / (0.012f * sr);
        s.fadeIn = 1.0f / (0.03f * sr);
        s.hold = static_cast<int>(0.06f * sr);
        return s;
    }
};

// One sample of a slot's fade toward the requested setting (a place, or a SlotSetting). A slot that is not heard
// (`slotOn` false) takes the request at once. Returns true when the fade-out just completed (the caller restarts the
// slot's FX engine from fresh state at its new setting).
template <typename Setting>
inline bool stepPlaceFade(int& state, Setting& active, const Setting& requested, float& gain, int& holdCount,
                          bool slotOn, const PlaceSteps& steps)
{
    if (state == Steady)
    {
        if (requested == active)
            return false;
        if (!slotOn)
        {
            active = requested;
            return false;
        }
        state = FadingOut;
    }
    if (state == FadingOut)
    {
        gain -= steps.fadeOut;
        if (gain <= 0.0f)
        {
            gain = 0.0f;
            active = requested;
            holdCount = steps.hold;
            state = Holding;
            return true;
        }
        return false;
    }
    if (state == Holding)
    {
        const int before = holdCount--;
        if (before <= 1)
            state = FadingIn;
        return false;
    }
    if (state == FadingIn)
    {
        gain += steps.fadeIn;
        if (gain >= 1.0f)
        {
            gain = 1.0f;
            state = Steady;
        }
    }
    return false;
}
} // namespace FxPlacement
