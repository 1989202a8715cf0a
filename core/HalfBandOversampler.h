#pragma once
// Stereo oversampling by 2 or 4: a cascade of half-band FIR stages (equiripple, linear phase, designed at maximum
// quality with a fractional latency). The filters, the latency and every output sample are those of the framework's
// FIR half-band oversampler built with the same settings; what differs is the work per sample. The framework's stages
// shift their whole state by two samples for every sample and convolve one output at a time; these keep a linear
// history per block (moved once per block) and convolve eight outputs side by side, each output summing the same
// products in the same order, so the bits stay the same.
#include <cstddef>
#include <vector>

class HalfBandOversampler
{
public:
    static constexpr int kChannels = 2;

    // numStages 1 is 2x, 2 is 4x. Designs the filters (allocates).
    explicit HalfBandOversampler (int numStages);

    // Sizes every buffer for blocks of up to maxSamples at the base rate (allocates), then resets.
    void prepare (int maxSamples);
    // Silence in every filter's history.
    void reset() noexcept;

    int getFactor() const noexcept { return 1 << (int) stages.size(); }
    // In base-rate samples; a fraction at 4x.
    float getLatencyInSamples() const noexcept { return latency; }
    bool isPrepared() const noexcept { return maxBaseSamples > 0; }

    // Upsamples n base-rate samples per channel (n at most the prepared size) into oversampled(), whose first
    // n x factor samples per channel the caller processes in place before processDown.
    void processUp (const float* left, const float* right, int n) noexcept;
    float* oversampled (int channel) noexcept;
    // Filters the oversampled signal back down into n base-rate samples per channel.
    void processDown (float* left, float* right, int n) noexcept;

    // The eight lanes run in one AVX register where the CPU has AVX, else in two SSE registers; both copies do the
    // same float operations. Tests clear this to run the baseline copy on the same machine.
    bool wide;

    // One half-band low-pass of 4 h + 3 taps: every second tap is zero but the centre one, and the taps are
    // symmetric, so an output sums h + 1 pairs of inputs, each pair's sum times its tap, plus the centre term.
    struct Filter
    {
        int halfOrder = 0;              // h
        std::vector<float> pairTaps;    // taps 0, 2, ..., 2h (the first of each equal pair)
        float centreTap = 0.0f;         // tap 2h + 1
        int span() const noexcept { return 2 * halfOrder + 1; }   // the oldest input a pair reaches back to
    };

private:
    // One 2x stage: its up-sampling and down-sampling filters, the inputs they still need from earlier blocks, and
    // the stage's output at its own (doubled) rate.
    struct Stage
    {
        Filter up, down;
        int maxIn = 0;   // input samples per block at the stage's lower rate
        // Per channel: the doubled inputs of the up filter, the even and odd oversampled samples of the down filter
        // (each after the samples kept from the last block), and the upsampled output.
        std::vector<float> upHistory[kChannels], downEven[kChannels], downOdd[kChannels], output[kChannels];
    };

    void upStage (Stage& stage, const float* const* in, int n) noexcept;
    void downStage (Stage& stage, float* const* out, int n) noexcept;

    std::vector<Stage> stages;
    float latency = 0.0f;
    int maxBaseSamples = 0;
};
