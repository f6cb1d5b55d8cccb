#pragma once
// The median wall time of a few runs: one slow run on a shared machine does not move it.

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace bench {

inline double MedianSeconds(const std::function<void()>& body, int runs) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        body();
        times.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace bench
