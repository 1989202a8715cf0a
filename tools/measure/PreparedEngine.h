#pragma once

// Reverb engines in the state a first prepare() leaves, for the tests and the measuring tools, without paying for a
// first prepare() each time. That first prepare() sizes every buffer for four times the rate (both banks, both FX
// engines, the Nova engine) and zeroes them: about 65 MB of fresh memory and half a second of CPU before the engine
// renders a sample, far more than most checks spend rendering. An engine handed back here keeps its memory; the next
// one asked for is that engine prepared again, which brings it back to exactly the state of a new engine after
// prepare() and zeroes memory the process has already touched. tests/dsp/reverb/PreparedEngineTest.cpp holds renders
// of such an engine to the bits of a new one.

#include "dsp/reverb/VeloraReverbDSP.h"

#include <memory>
#include <mutex>
#include <vector>

namespace PreparedEngine
{
// Brings `dsp`, whatever it played and at whatever rate, to the state of a new engine after prepare(baseRate), bit for
// bit, in the memory it already holds. The running rate is then the largest rate, as after prepare().
inline void reprepare(VeloraReverbDSP& dsp, double baseRate)
{
    dsp.prepare(baseRate);
}

namespace detail
{
// The engines handed back, ready to be prepared again.
struct Spares
{
    std::mutex lock;
    std::vector<std::unique_ptr<VeloraReverbDSP>> engines;
};

inline Spares& spares()
{
    static Spares s;
    return s;
}
} // namespace detail

// Hands an engine back to the spares when its holder lets go of it.
struct GiveBack
{
    void operator()(VeloraReverbDSP* dsp) const noexcept
    {
        std::unique_ptr<VeloraReverbDSP> owned(dsp);
        detail::Spares& s = detail::spares();
        const std::lock_guard<std::mutex> hold(s.lock);
        try
        {
            s.engines.push_back(std::move(owned));
        }
        catch (...) // no room to keep it: the engine is simply freed
        {
        }
    }
};

using Engine = std::unique_ptr<VeloraReverbDSP, GiveBack>;

// An engine in the state of `auto d = std::make_unique<VeloraReverbDSP>(); d->prepare(baseRate);`: a spare one
// prepared again where one was handed back, a new one otherwise. Thread-safe.
inline Engine take(double baseRate)
{
    std::unique_ptr<VeloraReverbDSP> dsp;
    {
        detail::Spares& s = detail::spares();
        const std::lock_guard<std::mutex> hold(s.lock);
        if (!s.engines.empty())
        {
            dsp = std::move(s.engines.back());
            s.engines.pop_back();
        }
    }
    if (dsp)
        reprepare(*dsp, baseRate);
    else
    {
        dsp = std::make_unique<VeloraReverbDSP>();
        dsp->prepare(baseRate);
    }
    return Engine(dsp.release());
}
} // namespace PreparedEngine
