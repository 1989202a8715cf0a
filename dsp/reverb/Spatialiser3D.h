#pragma once

#include "dsp/blocks/Filters.h"
#include "dsp/blocks/VeloraDelayLine.h"

// Places a stereo pair at a point of a unit cube around the listener's head (x: left -1 .. right +1,
// y: behind -1 .. front +1, z: below -1 .. above +1). Models the interaural delay (spherical head),
// the far ear's head shadow, rear darkening with an outer-ear dip and body bump, front presence, an
// elevation band and an equal-power pan, then a gentle tanh so the output stays within +-1.052.
//
// The owner sizes it once in prepare() for the largest rate and, whenever the running rate changes,
// writes `sampleRate` and `positionSmoothing` (or calls setRunningRate()). Used before prepare() it
// outputs silence.
class VeloraReverb3DSpatializer
{
public:
    static constexpr double kDefaultRate = 48000.0;
    // 2 pi x 12 Hz: the position glides with a 12 Hz one-pole, so position jumps never click.
    static constexpr float kPositionSmoothingRadPerSec = 75.398224f;
    // Both ears always sit this many samples late, so the cubic read never needs future samples.
    static constexpr float kBaseDelaySamples = 2.0f;
    // Head radius over the speed of sound, in ms (spherical-head interaural delay).
    static constexpr float kHeadRadiusMs = 0.255102009f;
    // The glide of the values that change with the side of the source while it crosses a middle (see processSample).
    static constexpr float kSideGlideSeconds = 0.002f;

    double sampleRate = kDefaultRate;
    VeloraDelayLine delayLeft, delayRight;   // interaural delay of each ear
    ResonantBandpass rearNotch[2];           // left, right: 4200 Hz, Q 0.9
    ResonantBandpass rearBody[2];            // 1100 Hz, Q 1.0
    OnePole6dB shadowLow[2];                 // 2000 Hz
    OnePole6dB rearLow[2];                   // 2400 Hz
    ResonantBandpass elevationBand[2];       // f and 1.035 f, f = 2850 x 1.75^z, Q 2.4
    ResonantBandpass frontPresence[2];       // 3300 Hz and 3420 Hz, Q 1.6
    // x, y, z as heard. Kept in double: at four-times-oversampled rates the smoothing step is so small
    // that a float position stalls short of its target (and creeps into denormals on its way to 0).
    double smoothedPosition[3] { 0.0, 0.0, 0.0 };
    float positionSmoothing = 0.0f;          // one-pole coefficient of the position smoother
    // At the centre every filter's share is exactly zero, so they stand still (their states cleared once, so they
    // start from silence when the position moves off again, each share rising from zero with the glide).
    bool filtersResting = false;
    // The values that change with the side of the source while it crosses a middle: each ear's lag (samples), head
    // shadow and cross-feed share (left, right), the shares behind and in front, the elevation gain and the two pan
    // gains; they glide while `sideGliding`.
    static constexpr int kSideValues = 11;
    float sideValues[kSideValues] = {};
    bool sideGliding = false;

    // Direction terms of the last position away from the centre (azimuth, its sine, elevation cosine, elevation band,
    // pan gains); recomputed only when the position moves.
    struct Direction
    {
        bool valid = false;
        float px = 0.0f, py = 0.0f, pz = 0.0f;
        float theta = 0.0f, s = 0.0f, cz = 1.0f, elevationHz = 0.0f, gL = 1.0f, gR = 1.0f;
    };
    Direction direction;

    // Prepare step: sizes both delay lines for `maxRate` (8 ms plus 80 samples, at least 512; never
    // shrunk), zeroes them, sets the rate and clears every filter state and the position.
    void prepare(double maxRate);

    // Running-rate change: the rate (at least 8000 Hz) and the 12 Hz smoothing coefficient.
    void setRunningRate(double rate) noexcept;

    // Zeroes both delay lines, every filter state and the smoothed position (back to the centre).
    void clearState() noexcept;

    // One stereo sample in place at the requested position (each coordinate clamped to [-1, 1]; a
    // non-finite coordinate counts as the centre).
    void processSample(float& left, float& right, float x, float y, float z) noexcept;

    // A run of n stereo samples in place, each asked to stay at the centre: the same results as n calls of
    // processSample(l, r, 0, 0, 0), with the output saturation worked out four samples at a time. Only while the
    // spatialiser rests at the centre: returns false and leaves everything as it was otherwise.
    bool processCentreRun(float* left, float* right, int n) noexcept;

private:
    void clearFilterStates() noexcept;
    // The centre: only the base delay and the output saturation.
    void processCentre(float& left, float& right) noexcept;
};
