// What the benchmarks share.
#pragma once

#include <chrono>
#include <ctime>

namespace bench {

// The fastest of `rounds` runs of f, in seconds.
template <class F> double bestSeconds(int rounds, F&& f) {
    double best = 1e9;
    for (int r = 0; r < rounds; r++) {
        auto t0 = std::chrono::steady_clock::now();
        f();
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (s < best) best = s;
    }
    return best;
}

// The fastest of `rounds` runs of f in processor time of this process, so that other programs
// sharing the machine do not count (the engine runs headless on the calling thread only).
template <class F> double bestCpuSeconds(int rounds, F&& f) {
    double best = 1e9;
    for (int r = 0; r < rounds; r++) {
        std::clock_t t0 = std::clock();
        f();
        double s = double(std::clock() - t0) / CLOCKS_PER_SEC;
        if (s < best) best = s;
    }
    return best;
}

}  // namespace bench
