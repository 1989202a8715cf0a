#pragma once

// The output filters on the wet pair: a 6 dB high-pass then a 6 dB low-pass per channel, the two channels side by side
// where the processor has SSE2 (the same steps lane by lane). Their coefficients glide toward each block's cutoffs, so
// a cutoff sweep never zippers; at rest they are the cutoffs' own.

#include "dsp/blocks/FastMath.h"
#include "dsp/blocks/Filters.h"
#include "dsp/blocks/Glide.h"
#include "dsp/blocks/Sanitize.h"

struct OutputFilters
{
    // ---- running state ----
    OnePole6dB lowPass[2], highPass[2];
    TwoPoleGlide lowPassCoefGlide, highPassCoefGlide;

    // ---- this block's values ----
    float lowPassTarget = 0.0f, highPassTarget = 0.0f;
    bool gliding = false;
#if VELORA_HAS_SSE2
    __m128 hpCoef = _mm_setzero_ps(), lpCoef = _mm_setzero_ps();
    __m128 hpState = _mm_setzero_ps(), lpState = _mm_setzero_ps();
#endif

    // Zeroes the filter states (a reset of the engine's small state).
    void clear()
    {
        for (int c = 0; c < 2; ++c)
        {
            lowPass[c].state = 0.0f;
            highPass[c].state = 0.0f;
        }
    }

    // `jump`: the glides take their targets at once (the first block after a prepare or a reset).
    void beginBlock(float lowPassHz, float highPassHz, float sr, bool jump)
    {
        lowPassTarget = OnePole6dB::coefficientFor(lowPassHz, sr);
        highPassTarget = OnePole6dB::coefficientFor(highPassHz, sr);
        if (jump)
        {
            lowPassCoefGlide.jumpTo(lowPassTarget);
            highPassCoefGlide.jumpTo(highPassTarget);
        }
        gliding = !lowPassCoefGlide.restsAt(lowPassTarget) || !highPassCoefGlide.restsAt(highPassTarget);
        for (int c = 0; c < 2; ++c)
        {
            lowPass[c].coef = lowPassCoefGlide.value;
            highPass[c].coef = highPassCoefGlide.value;
        }
#if VELORA_HAS_SSE2
        hpCoef = _mm_setr_ps(highPass[0].coef, highPass[1].coef, 0.0f, 0.0f);
        lpCoef = _mm_setr_ps(lowPass[0].coef, lowPass[1].coef, 0.0f, 0.0f);
        hpState = _mm_setr_ps(highPass[0].state, highPass[1].state, 0.0f, 0.0f);
        lpState = _mm_setr_ps(lowPass[0].state, lowPass[1].state, 0.0f, 0.0f);
#endif
    }

    // One sample of the coefficient glides.
    void stepGlides(float coef)
    {
        const float lp = lowPassCoefGlide.step(lowPassTarget, coef, 1.0e-7f);
        const float hp = highPassCoefGlide.step(highPassTarget, coef, 1.0e-7f);
#if VELORA_HAS_SSE2
        lpCoef = _mm_setr_ps(lp, lp, 0.0f, 0.0f);
        hpCoef = _mm_setr_ps(hp, hp, 0.0f, 0.0f);
#else
        for (int c = 0; c < 2; ++c)
        {
            lowPass[c].coef = lp;
            highPass[c].coef = hp;
        }
#endif
        gliding = !lowPassCoefGlide.restsAt(lowPassTarget) || !highPassCoefGlide.restsAt(highPassTarget);
    }

    void process(float& l, float& r)
    {
#if VELORA_HAS_SSE2
        const __m128 x = _mm_setr_ps(l, r, 0.0f, 0.0f);
        hpState = sanitizeLanes(_mm_add_ps(hpState, _mm_mul_ps(hpCoef, _mm_sub_ps(sanitizeLanes(x), hpState))));
        // stepHP passes its input where it is finite and 0 elsewhere.
        const __m128 highPassed = sanitizeLanes(_mm_sub_ps(_mm_and_ps(x, finiteLanes(x)), hpState));
        lpState = sanitizeLanes(_mm_add_ps(lpState, _mm_mul_ps(lpCoef, _mm_sub_ps(highPassed, lpState))));
        float out[4];
        _mm_storeu_ps(out, lpState);
        l = out[0];
        r = out[1];
#else
        l = lowPass[0].stepLP(sanitize(highPass[0].stepHP(l)));
        r = lowPass[1].stepLP(sanitize(highPass[1].stepHP(r)));
#endif
    }

    // Writes the lanes' states back at the end of a block.
    void endBlock()
    {
#if VELORA_HAS_SSE2
        float hp[4], lp[4];
        _mm_storeu_ps(hp, hpState);
        _mm_storeu_ps(lp, lpState);
        for (int c = 0; c < 2; ++c)
        {
            highPass[c].state = hp[c];
            lowPass[c].state = lp[c];
        }
#endif
    }
};
