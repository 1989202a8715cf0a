#pragma once

// Gate and expander of FX type 11 ("12. Velora Gate & Expander"). The reverb engine holds one per FX slot,
// calls setBlock once per block and process once per sample, and multiplies the signal at the slot's place by the
// returned gain. Styles: 0 Classic gate, 1 Reverse (swelling) gate, 2 Expander, 3 Tail Tightener.

class VeloraGateExpander
{
public:
    static constexpr int kSinceOpenSaturated = 1073741824; // 2^30: past any hold, so a fresh gate starts released

    // Synced hold lengths in beats ("1/64" .. "1 Bar").
    static constexpr double kGateHoldBeats[9] = { 0.0625, 0.125, 0.25, 0.3333333333333333, 0.5, 0.75, 1.0, 2.0, 4.0 };

    // Per-block set-up from the slot's knobs (each 0..1): threshold (Feedback), hold (Tune), release (Mod) and
    // sidechain tone (Tone).
    void setBlock(float sampleRate, int style, float threshold, float hold, float release, float tone, bool sync,
                  double bpm);

    // One sample: returns the gain (0..1) for the signal at the slot's place. amount 0 returns exactly 1.
    float process(float sidechainL, float sidechainR, float amount);

    // Running-state reset, done by the reverb engine when the gate is switched on from silence: detectors, levels
    // and filter states 0, the gate released, the amount unset so the next process takes it directly.
    void resetRunState();

    // After resetRunState, for a gate that takes over while the music plays (a type or style change, a slot switched
    // on). Its key filter starts from rest on a playing signal and rings while it settles, which would open the gate
    // as if it had heard a hit: the filter starts from the first sample it hears (a low-pass at that level, a high-pass
    // at 0) and the detectors listen only once it has settled (at most 10 ms, while the slot is still silent).
    // A Classic gate starts as if a hit had just opened it, holds, then lets go at its own release curve, instead of
    // starting closed and snapping open at the next hit. The other styles start as resetRunState leaves them: the
    // Reverse gate closed (an opening would swell as if it had heard a hit), the expanders open and turning down at
    // once (their release is no curve that could start in the middle of the music).
    void takeOverWhilePlaying(int styleToRun);

    int style = 0;
    int filterMode = 0; // 0 none, 1 low-pass, 2 high-pass
    int holdSamples = 1;
    int releaseSamples = 8;
    int holdOffSamples = 1;
    int sinceOpen = kSinceOpenSaturated;
    int holdOffCounter = 0;
    int releaseCounter = 0;
    bool isOpen = false;
    bool releasing = false;
    float openThreshold = 0.03f;
    float closeThreshold = 0.02f;
    float thresholdDb = -30.0f;
    float releaseCoef = 0.99f;
    float attackStep = 0.05f;
    float fastCoef = 0.9f;
    float peakDecay = 0.99f;
    float msRise = 0.02f;
    float msFall = 0.001f;
    float amountCoef = 0.002f;
    float swellCoef = 0.01f;
    float svfA1 = 0.0f, svfA2 = 0.0f, svfA3 = 0.0f;
    float peak = 0.0f;
    float meanSquare = 0.0f;
    float gateLevel = 0.0f;
    float gainDb = 0.0f;
    float opening = 0.0f; // the opening the editor shows, 0..1
    float releaseStartLevel = 0.0f;
    float amountSmoothed = -1.0f; // -1: not yet set
    float amountCached = -2.0f;   // -2: forces a range computation
    float rangeDb = 0.0f;
    float floorGain = 1.0f;
    float svfState[4] = { 0.0f, 0.0f, 0.0f, 0.0f }; // left s1, s2, right s1, s2
    int settleSamples = 0;  // how long the key filter takes to settle from a start on a playing signal
    int settleLeft = 0;     // samples the detectors still wait; -1: the filter starts from the next sample it hears
    // A knob of the gate moved (threshold, hold, release, key tone, sync, style): for a short while after, the gate
    // opens over kKnobOpeningSeconds (linearly) instead of its 0.4 ms attack, and the expanders turn up with a time
    // constant of kKnobTurnUpSeconds (in dB) instead of 1 ms. A knob that opens the gate on a held note would otherwise
    // snap it open, a click; a hit in that moment only opens it a little later.
    static constexpr double kKnobOpeningSeconds = 0.01;
    static constexpr double kKnobTurnUpSeconds = 0.03;
    static constexpr double kKnobMoveSeconds = 0.03;
    bool knobRise = false; // the expander's turn-up under way began with a knob move
    float lastKnobs[6] = { -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f };
    int knobMovedLeft = 0;  // samples during which an opening counts as the knobs'
    float slowAttackStep = 0.002f;
    float slowCoef = 0.998f;
    float openingStep = 0.05f; // the attack of the opening under way
};
