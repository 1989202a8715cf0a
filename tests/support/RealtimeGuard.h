#pragma once
// Counts heap allocations and mutex locks made by the current thread while a ScopedRealtimeGuard is alive.
// The render thread must do neither; tests wrap processBlock in a guard and expect zero.
#include <atomic>

namespace velora::test
{
struct RealtimeViolations
{
    int allocations = 0;
    int locks = 0;
};

/** True where the allocation hooks are compiled in (not under the sanitizers, which own malloc). */
bool realtimeGuardAvailable();

/** Violations counted so far on any guarded thread. */
RealtimeViolations realtimeViolations();
void resetRealtimeViolations();

class ScopedRealtimeGuard
{
public:
    ScopedRealtimeGuard();
    ~ScopedRealtimeGuard();
    ScopedRealtimeGuard (const ScopedRealtimeGuard&) = delete;
    ScopedRealtimeGuard& operator= (const ScopedRealtimeGuard&) = delete;
};
} // namespace velora::test
