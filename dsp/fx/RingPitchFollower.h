#pragma once

// Monophonic pitch detector of the FX engine (YIN on a low-passed, decimated copy of the key signal, about
// 12 kHz). One analysis per 4 ms hop; fixed buffers, no allocation.

class RingPitchFollower
{
public:
    static constexpr int kRingSize = 1024;
    static constexpr int kWorkSize = 968;
    static constexpr int kDiffSize = 482;

    // Rate-dependent set-up; clears buffers and states.
    void setRate(double rate);

    // Clears buffers, filter states, counters and the last estimate (keeps the rate set-up).
    void reset();

    // Feeds one sample; returns true when an analysis ran on it (frequency and confidence updated).
    bool push(float x);

    float frequency = 0.0f;   // Hz, 0 when the last analysis found silence
    float confidence = 0.0f;  // 0..1
    int updateCount = 0;

    float ring[kRingSize] = {};
    float work[kWorkSize] = {};
    float diff[kDiffSize] = {};
    float norm[kDiffSize] = {};

    struct Biquad
    {
        float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
        float s1 = 0.0f, s2 = 0.0f;
    };
    Biquad stage1, stage2;

    int decimation = 4;
    int maxLag = 316;
    int minLag = 7;
    int window = 158;
    int hop = 48;
    float decimatedRate = 12000.0f;
    int writeIndex = 0;
    int decimationCounter = 0;
    int hopCounter = 0;
    int fillCount = 0;

private:
    void analyse();
};
