// Interposes malloc/calloc/realloc/free-side allocators and pthread_mutex_lock for the whole test binary. Only threads
// inside a ScopedRealtimeGuard are counted; everything else passes straight through to glibc.
#include "tests/support/RealtimeGuard.h"

#include <pthread.h>
#include <cstddef>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VELORA_RT_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || defined(VELORA_RT_SANITIZED)
#define VELORA_RT_GUARD 0
#else
#define VELORA_RT_GUARD 1
#endif

namespace
{
thread_local int guardDepth = 0;
std::atomic<int> allocationCount { 0 };
std::atomic<int> lockCount { 0 };

inline void noteAllocation()
{
    if (guardDepth > 0)
        allocationCount.fetch_add (1, std::memory_order_relaxed);
}
} // namespace

namespace velora::test
{
bool realtimeGuardAvailable() { return VELORA_RT_GUARD != 0; }
RealtimeViolations realtimeViolations() { return { allocationCount.load(), lockCount.load() }; }
void resetRealtimeViolations() { allocationCount = 0; lockCount = 0; }
ScopedRealtimeGuard::ScopedRealtimeGuard() { ++guardDepth; }
ScopedRealtimeGuard::~ScopedRealtimeGuard() { --guardDepth; }
} // namespace velora::test

#if VELORA_RT_GUARD
extern "C"
{
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void* __libc_memalign (size_t, size_t);

void* malloc (size_t n)
{
    noteAllocation();
    return __libc_malloc (n);
}

void* calloc (size_t a, size_t b)
{
    noteAllocation();
    return __libc_calloc (a, b);
}

void* realloc (void* p, size_t n)
{
    noteAllocation();
    return __libc_realloc (p, n);
}

void* memalign (size_t alignment, size_t n)
{
    noteAllocation();
    return __libc_memalign (alignment, n);
}

int posix_memalign (void** out, size_t alignment, size_t n)
{
    noteAllocation();
    void* p = __libc_memalign (alignment, n);
    if (p == nullptr)
        return 12; // ENOMEM
    *out = p;
    return 0;
}

void* aligned_alloc (size_t alignment, size_t n)
{
    noteAllocation();
    return __libc_memalign (alignment, n);
}

// glibc's own entry under its internal name, so the interposer never has to look anything up (dlsym may lock).
int veloraRealMutexLock (pthread_mutex_t*);
__asm__ (".symver veloraRealMutexLock, __pthread_mutex_lock@GLIBC_2.2.5");

int pthread_mutex_lock (pthread_mutex_t* m)
{
    if (guardDepth > 0)
        lockCount.fetch_add (1, std::memory_order_relaxed);
    return veloraRealMutexLock (m);
}
}
#endif
