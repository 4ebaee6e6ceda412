#pragma once

#include <atomic>
#include <thread>
#include <vector>

// Keeps `threads` cores busy while it lives (tests only): work under load, where ffmpeg runs
// slowly and runs that start apart end up overlapping. Only the outcome is checked, never a
// time.
class CpuHog {
public:
    explicit CpuHog(unsigned threads) {
        for (unsigned i = 0; i < threads; ++i) {
            m_threads.emplace_back([this] {
                volatile unsigned long long sink = 0;
                while (!m_stop.load(std::memory_order_relaxed)) {
                    for (int step = 0; step < 100000; ++step) {
                        sink = sink + static_cast<unsigned long long>(step);
                    }
                }
            });
        }
    }
    ~CpuHog() {
        m_stop = true;
        for (std::thread& thread : m_threads) {
            thread.join();
        }
    }
    CpuHog(const CpuHog&) = delete;
    CpuHog& operator=(const CpuHog&) = delete;

private:
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};
