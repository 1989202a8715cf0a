#pragma once

// The ducker: a detector on the dry pair (the mids with a presence lift, a little of the sides, against a slowly
// following normaliser) sets a gain on the wet pair, the lows by a smooth law and the rest by a gentler phi law, so the
// tail steps back while the music plays and returns when it rests. Amount, threshold and floor glide per sample, so
// dragging them never steps the wet level.

#include "dsp/blocks/Filters.h"
#include "dsp/blocks/Glide.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

struct Ducker
{
    // ---- running state ----
    OnePole6dB detectLow, presenceLow, bandSplit;
    float fast = 0.0f;
    float slow = 0.0f;
    float normaliser = 0.025f;
    int32_t holdCount = 0;
    TwoPoleGlide glide[3]; // amount, threshold, floor

    // ---- this block's values ----
    float targets[3] = { 0.0f, 0.0f, 0.0f };
    bool gliding = false;
    bool on = false; // amount above zero or rising: the detector runs and the wet pair is ducked
    float amount = 0.0f, threshold = 0.0f, floorDb = 0.0f;
    float attackFast = 0.0f, releaseFast = 0.0f, normaliserRelease = 0.0f;
    float slowAttackExp = 0.0f, slowReleaseExp = 0.0f;
    int hold = 0;

    // Zeroes the detector and the band split (a reset of the engine's small state). The band split holds the wet
    // signal of before the reset: with the ducker pulling the lows and the rest by different gains, what it held would
    // step into the first sample of the wet that starts again.
    void clear()
    {
        detectLow.state = 0.0f;
        presenceLow.state = 0.0f;
        bandSplit.state = 0.0f;
        fast = 0.0f;
        slow = 0.0f;
        normaliser = 0.025f;
        holdCount = 0;
    }

    // This block's settings, already clamped: amount 0..1, threshold in dB, range in dB (>= 0), release in seconds.
    // `jump`: the glides take their targets at once (the first block after a prepare or a reset).
    void beginBlock(float amountTarget, float thresholdDb, float rangeDb, float releaseSeconds, float sr, bool jump)
    {
        targets[0] = amountTarget;
        targets[1] = thresholdDb;
        targets[2] = -rangeDb;
        gliding = false;
        for (int k = 0; k < 3; ++k)
        {
            if (jump)
                glide[k].jumpTo(targets[k]);
            gliding = gliding || !glide[k].restsAt(targets[k]);
        }
        amount = glide[0].value;
        on = amount > 0.001f || targets[0] > 0.001f;
        threshold = (0.35f + 0.65f * amount) * glide[1].value;
        floorDb = glide[2].value * amount;
        attackFast = 1.0f - std::exp(-1.0f / (0.0012f * sr));
        releaseFast = 1.0f - std::exp(-1.0f / (releaseSeconds * sr));
        hold = static_cast<int>(0.018f * sr);
        normaliserRelease = std::exp(-1.0f / (2.4f * sr));
        slowAttackExp = -1.0f / (0.038f * sr);
        slowReleaseExp = -1.0f / (2.618034f * releaseSeconds * sr);
        // The filters keep their cutoffs for the block: their coefficients are brought up to date here, once.
        if (on)
        {
            detectLow.updateCoefficient(180.0f, sr);
            presenceLow.updateCoefficient(1800.0f, sr);
            bandSplit.updateCoefficient(3200.0f, sr);
        }
    }

    // One sample of the amount, threshold and floor glides.
    void stepGlides(float coef)
    {
        bool moving = false;
        for (int k = 0; k < 3; ++k)
        {
            glide[k].step(targets[k], coef, 1.0e-5f);
            moving = moving || !glide[k].restsAt(targets[k]);
        }
        gliding = moving;
        amount = glide[0].value;
        threshold = (0.35f + 0.65f * amount) * glide[1].value;
        floorDb = glide[2].value * amount;
    }

    // Listens to the dry pair and returns the two wet gains (1 while the ducker is off, its detector then relaxes).
    void detect(float dryL, float dryR, float& gainSmooth, float& gainPhi)
    {
        gainSmooth = 1.0f;
        gainPhi = 1.0f;
        if (!on)
        {
            fast *= 0.995f;
            slow *= 0.998f;
            normaliser = std::max(normaliser * 0.9995f, 0.018f);
            holdCount = 0;
            return;
        }
        const float mid = 0.5f * (dryL + dryR);
        const float side = 0.5f * (dryL - dryR);
        const float lo = detectLow.stepLP(mid);
        const float h = mid - lo;
        const float pres = h + 0.85f * (h - presenceLow.stepLP(h));
        const float det = std::fabs(pres) + 0.35f * std::fabs(side);
        float e = normaliser;
        if (det > e)
            e += 0.05f * (det - e);
        else
            e = std::max(e * normaliserRelease, 0.018f);
        normaliser = e;
        const float r = std::clamp(det / std::max(e, 0.018f), 0.0f, 2.5f);
        if (r > fast)
        {
            fast += (r - fast) * attackFast;
            holdCount = hold;
        }
        else if (holdCount > 0)
            --holdCount;
        else
            fast += (r - fast) * releaseFast;
        slow += (r - slow) * (1.0f - std::exp(r > slow ? slowAttackExp : slowReleaseExp));
        const float c = std::clamp(slow / (fast + 0.001f), 0.0f, 1.0f);
        const float level = std::max(fast * (1.0f - 0.382f * c), slow * (0.618f + 0.382f * c)) + 1.0e-6f;
        const float over = 20.0f * std::log10(level) - threshold;
        // 6.5 : 1 with a 6 dB soft knee (11/13 of the overshoot removed).
        float gr = 0.0f;
        if (over > 3.0f)
            gr = -0.846153855f * over;
        else if (over > -3.0f)
            gr = -0.846153855f * (over + 3.0f) * (over + 3.0f) / 12.0f;
        const float gDb = std::max(gr * amount, floorDb);
        const float u = std::pow(10.0f, gDb / 20.0f);
        gainSmooth = u * u * (3.0f - 2.0f * u);
        gainPhi = std::pow(10.0f, 0.618034f * gDb / 20.0f);
    }

    // The gains on the wet pair: the lows of the mid by the smooth law, the rest of the mid by the phi law, the sides
    // by a blend of the two.
    void apply(float& wetL, float& wetR, float gainSmooth, float gainPhi)
    {
        if (!on)
            return;
        const float m = 0.5f * (wetL + wetR);
        const float s = 0.5f * (wetL - wetR);
        const float lo = bandSplit.stepLP(m);
        const float m2 = lo * gainSmooth + (m - lo) * gainPhi;
        const float s2 = s * (0.618f * gainPhi + 0.382f * gainSmooth);
        wetL = m2 + s2;
        wetR = m2 - s2;
    }
};
