#pragma once

#include "dsp/blocks/Filters.h"

// One channel of the stereo preamp that colours the reverb's feed (the dry signal never passes it). Five models:
// 1 golden-ratio sine shaper (also any unknown model), 2 tube, 3 sagging transformer, 4 soft tape, 5 band-limited
// fuzz. Model 0 never reaches the channel: the engine bypasses the preamp for it. Two channels with slightly
// different voicings (frequency scale, bias, trim) make the colour subtly stereo unless dual mono is on.
class VeloraStereoPreampChannel
{
public:
    // One sample. `model` is the preamp model choice, `drive` 0..1. Returns `in` unchanged when drive <= 0.001.
    float processSample(float in, int model, float drive);

    // Both channels of the stereo preamp in place; the same results as processSample on each, the band filters and
    // saturations of the two sides computed together.
    static void processStereo(VeloraStereoPreampChannel& left, VeloraStereoPreampChannel& right, float& l, float& r,
                              int model, float drive);

    // processStereo over a run of n samples, in[c][i] to out[c][i] (out may be in): the same results sample for
    // sample, with the band filters held in registers and the coefficients brought up to date once.
    static void processStereoBlock(VeloraStereoPreampChannel& left, VeloraStereoPreampChannel& right,
                                   const float* inL, const float* inR, float* outL, float* outR, int n, int model,
                                   float drive);

    // Zeroes filter, DC-blocker and sag states and restarts the level follower.
    void clearState();

    // Voicings: left / right when dual mono is off, both the same when it is on.
    void setVoicing(bool dualMono);

    double sampleRate = 48000.0;
    int channelIndex = 0;
    float freqScale = 1.0f;
    float bias = 0.0f;
    float inputTrim = 1.0f;
    StateVariableMorphFilter stageA, stageB, postBody, postAir;
    float dcPrevIn = 0.0f;
    float dcState = 0.0f;
    float sag = 0.0f;
    float envelope = 0.02f;

    static constexpr float kEnvelopeStart = 0.02f;

private:
    float drivenInput(float in, float d) const;
    float modelStage(float u, int model, float d, float rr, float sr);
    float followLevel(float y, float rr);
    float blockDc(float z, float sr);
};
