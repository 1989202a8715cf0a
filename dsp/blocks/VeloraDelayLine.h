#pragma once

#include "dsp/blocks/Sanitize.h"

#include <algorithm>
#include <cfloat>
#include <cstddef>
#include <vector>

// The per-sample read and write steps are small and run dozens of times per sample in the tanks; large callers
// (the algorithms) otherwise end up calling them out of line.
#if defined(__GNUC__) || defined(__clang__)
#define VELORA_ALWAYS_INLINE inline __attribute__((always_inline))
#elif defined(_MSC_VER)
#define VELORA_ALWAYS_INLINE __forceinline
#else
#define VELORA_ALWAYS_INLINE inline
#endif

// Circular single-channel delay line with a four-point Catmull-Rom read, shared by the reverb engine,
// its spatialisers and the FX engine. Storage is sized only by setSize() in the prepare step; every
// per-sample call is allocation-free. A line that was never sized writes nothing and reads silence,
// so an engine used before prepare stays quiet instead of touching memory it does not own.
struct VeloraDelayLine
{
    static constexpr int kUnsizedLength = 1024;
    // Four taps must fit in the ring, so no line is ever shorter than this.
    static constexpr int kMinLength = 4;
    // Delays at or below this read the newest sample directly instead of interpolating.
    static constexpr float kMinInterpolatedDelay = 0.001f;

    std::vector<float> buffer; // holds at least `size` samples once sized (it may hold more)
    int size = kUnsizedLength; // samples in the ring
    int writeIndex = 0;        // slot the next sample goes to; the newest sits just before it
    int clearPosition = 0;     // progress of a piecewise clear: slots below it are already zero
    bool dirty = false;        // set by every write, cleared once the whole ring has been zeroed

    bool isReady() const noexcept { return size >= kMinLength && buffer.size() >= static_cast<std::size_t>(size); }

    // Prepare step only: grows the storage when it is too small (it is never shrunk, so a later,
    // smaller rate reuses it) and leaves all of it zero. Fresh storage comes zeroed, and a repeated
    // prepare zeroes only the rings written since they were last clean, so creating an engine touches
    // its tens of megabytes once instead of three times.
    void setSize(int n)
    {
        n = std::max(n, kMinLength);
        clear();
        if (buffer.size() < static_cast<std::size_t>(n))
            buffer.resize(static_cast<std::size_t>(n));
        size = n;
    }

    // Every slot from usedSlots() on is zero: writes stay inside the ring and set `dirty`, and nothing
    // but write steps and zeroing touches the storage. (The write step keeps no finer record: one
    // more store per write costs more in the tanks than it could save here.)
    int usedSlots() const noexcept { return dirty ? std::min(size, static_cast<int>(buffer.size())) : 0; }

    void clear() noexcept
    {
        std::fill(buffer.begin(), buffer.begin() + usedSlots(), 0.0f);
        dirty = false;
        writeIndex = 0;
        clearPosition = 0;
    }

    // Zeroes at most `budget` samples, lowers `budget` by the work done and reports whether the line
    // is entirely clean. Lets an algorithm switch spread the zeroing of many seconds of memory over
    // several blocks instead of doing it in one burst.
    bool clearPiecewise(int& budget) noexcept
    {
        if (!dirty)
            return true;

        const int n = std::min(size - clearPosition, budget);
        if (n > 0)
        {
            std::fill(buffer.begin() + clearPosition, buffer.begin() + clearPosition + n, 0.0f);
            clearPosition += n;
            budget -= n;
        }

        if (clearPosition >= size)
        {
            dirty = false;
            writeIndex = 0;
            clearPosition = 0;
            return true;
        }
        return false;
    }

    void write(float x) noexcept
    {
        if (!isReady())
            return;
        writeReady(x);
    }

    float newest() const noexcept
    {
        if (!isReady())
            return 0.0f;
        return newestReady();
    }

    // The signal `delaySamples` behind the newest stored sample (a caller that reads before it writes
    // hears its input delayed by delaySamples + 1). Tiny, infinite or NaN delays give the newest sample.
    float read(float delaySamples) const noexcept
    {
        if (!isReady())
            return 0.0f;
        return readReady(delaySamples);
    }

    // write(), newest() and read() without the readiness test, for a caller that has checked isReady()
    // once for all the lines it runs in a sample. Same results as the checked calls on a ready line.
    VELORA_ALWAYS_INLINE void writeReady(float x) noexcept { writeSanitised(sanitize(x)); }

    VELORA_ALWAYS_INLINE float newestReady() const noexcept
    {
        return buffer[static_cast<std::size_t>(writeIndex == 0 ? size - 1 : writeIndex - 1)];
    }

    VELORA_ALWAYS_INLINE float readReady(float delaySamples) const noexcept
    {
        if (!(delaySamples > kMinInterpolatedDelay && delaySamples <= FLT_MAX))
            return newestReady();
        float xm1, x0, x1, x2, f;
        interpolationTaps(delaySamples, xm1, x0, x1, x2, f);
        return catmullRom(xm1, x0, x1, x2, f);
    }

    // The four samples and the weight readReady() interpolates for a delay above kMinInterpolatedDelay
    // (and finite). Callers that interpolate several lines at once fetch with this and interpolate together.
    VELORA_ALWAYS_INLINE void interpolationTaps(float delaySamples, float& xm1, float& x0, float& x1, float& x2,
                                                float& f) const noexcept
    {
        const float dc = std::min(delaySamples, static_cast<float>(size - 4));

        // Whole and fractional parts are taken from the delay itself rather than from an absolute
        // float position, so the fraction keeps full precision in lines millions of samples long.
        const int whole = static_cast<int>(dc);
        const float frac = dc - static_cast<float>(whole);
        int i;
        if (frac > 0.0f)
        {
            i = writeIndex - 2 - whole;
            f = 1.0f - frac;
        }
        else
        {
            i = writeIndex - 1 - whole;
            f = 0.0f;
        }
        if (i < 0)
            i += size;
        const float* b = buffer.data();
        if (i >= 1 && i < size - 2)
        {
            // The four taps lie inside the ring without wrapping (the usual case).
            xm1 = b[i - 1];
            x0 = b[i];
            x1 = b[i + 1];
            x2 = b[i + 2];
        }
        else
        {
            if (static_cast<unsigned>(i) >= static_cast<unsigned>(size))
                i = 0;
            int i1 = i + 1;
            if (i1 >= size)
                i1 -= size;
            int i2 = i + 2;
            if (i2 >= size)
                i2 -= size;
            xm1 = b[i == 0 ? size - 1 : i - 1];
            x0 = b[i];
            x1 = b[i1];
            x2 = b[i2];
        }
        // Below one sample of delay the fourth tap would lie past the newest sample, which is the
        // oldest slot of the ring: hold the newest sample there instead.
        if (whole == 0 && frac > 0.0f)
            x2 = x1;
    }

    // Four-point Catmull-Rom on the taps of interpolationTaps(): f = 0 gives x0.
    VELORA_ALWAYS_INLINE static float catmullRom(float xm1, float x0, float x1, float x2, float f) noexcept
    {
        const float c1 = 0.5f * (x1 - xm1);
        const float c2 = xm1 - 2.5f * x0 + 2.0f * x1 - 0.5f * x2;
        const float c3 = 0.5f * (x2 - xm1) + 1.5f * (x0 - x1);
        return ((c3 * f + c2) * f + c1) * f + x0;
    }

    // Stores a value that is already sanitised: writeReady() without the (then identity) sanitise.
    VELORA_ALWAYS_INLINE void writeSanitised(float v) noexcept
    {
        buffer[static_cast<std::size_t>(writeIndex)] = v;
        if (++writeIndex >= size)
            writeIndex = 0;
        dirty = true;
    }
};

// Allpass section on the delay-line layout; an element may also serve as a plain delay line.
struct VeloraAllpass : VeloraDelayLine
{
    float process(float x, float delaySamples, float g) noexcept
    {
        if (!isReady())
            return 0.0f;
        return processReady(x, delaySamples, g);
    }

    // process() on a line the caller knows is ready.
    VELORA_ALWAYS_INLINE float processReady(float x, float delaySamples, float g) noexcept
    {
        const float delayed = readReady(delaySamples);
        const float v = sanitize(x - g * delayed);
        writeReady(v);
        return delayed + g * v;
    }
};

// Samples an engine may zero per block while switching or resetting: about 2e8 per second of audio,
// so no block does a burst of work however large the buffers are. Computed in single precision.
constexpr int kClearBudgetMin = 16384;
constexpr int kClearBudgetMax = 4194304;

// Clamped while still in floating point: int(huge) is undefined, and a NaN or infinite rate must not produce a budget.
inline int computeClearBudget(int numSamples, double rate) noexcept
{
    const float r = (rate > 8000.0 && rate <= 1.0e12) ? static_cast<float>(rate) : 8000.0f;
    const float b = static_cast<float>(numSamples > 0 ? numSamples : 0) / r * 2.0e8f;
    if (!(b >= static_cast<float>(kClearBudgetMin)))
        return kClearBudgetMin;
    if (b >= static_cast<float>(kClearBudgetMax))
        return kClearBudgetMax;
    return static_cast<int>(b);
}
