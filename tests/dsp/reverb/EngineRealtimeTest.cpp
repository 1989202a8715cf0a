// The render thread never allocates: every buffer is sized in prepare. A counting global operator new watches the
// engine's block processing through algorithm switches, a reset, both FX slots, gates, ducker and preamp.

#include "EngineTestRig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
thread_local bool watching = false;
std::atomic<int> allocationsWhileWatching { 0 };

void* countedAllocate(std::size_t size)
{
    if (watching)
        allocationsWhileWatching.fetch_add(1);
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new(std::size_t size) { return countedAllocate(size); }
void* operator new[](std::size_t size) { return countedAllocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
// The nothrow forms too, so every block this file's delete frees came from this file's new (the sanitizers check).
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size == 0 ? 1 : size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size == 0 ? 1 : size); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

TEST(EngineRealtime, BlockProcessingNeverAllocates)
{
    EngineRig rig;
    auto& p = rig.params;
    p.fx[0].enabled = true;
    p.fx[0].type = 5; // ring modulator with its pitch follower
    p.fx[0].depth = 0.8f;
    p.fx[1].enabled = true;
    p.fx[1].type = 11; // gate
    p.fx[1].depth = 1.0f;
    p.ducking = 0.6f;
    p.preampModel = 3;
    p.preampDrive = 0.5f;
    p.preDelayMs = 40.0f;
    p.panX = 0.5f;
    rig.dsp->requestedFxPlace[1] = FxPlace::Both;

    const auto src = noise(512, 91u);
    std::vector<float> l(512), r(512);
    const int sequence[][2] = { { 6, 0 }, { 6, 1 }, { 9, 0 }, { 9, 2 }, { 10, 2 }, { 8, 0 }, { 13, 1 }, { 18, 0 }, { 6, 2 } };

    // The counter itself sees an allocation.
    watching = true;
    auto* probe = new std::vector<float>(16);
    watching = false;
    delete probe;
    ASSERT_GE(allocationsWhileWatching.load(), 1);
    allocationsWhileWatching = 0;

    watching = true;
    for (const auto& step : sequence)
    {
        p.uiAlgo = step[0];
        p.position = step[1];
        for (int block = 0; block < 12; ++block)
        {
            l = src;
            r = src;
            if (block == 5 && step[0] == 9)
                rig.dsp->resetRequested = true;
            if (block == 7)
                rig.dsp->requestedFxPlace[0] = (rig.dsp->requestedFxPlace[0] + 1) % 3;
            rig.dsp->render(l.data(), r.data(), 512, p);
        }
    }
    watching = false;
    EXPECT_EQ(allocationsWhileWatching.load(), 0);
}
