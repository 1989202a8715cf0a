#pragma once

// Runs fn(0) .. fn(count - 1) on `threads` threads, each taking the next index as it becomes free, so a few long jobs
// and many short ones finish together. Shared by the measuring tools and the engine tests.

#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

template <class Fn>
void onThreads(size_t count, int threads, Fn fn)
{
    std::atomic<size_t> next { 0 };
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            for (size_t j = next++; j < count; j = next++)
                fn(j);
        });
    for (auto& t : pool)
        t.join();
}
