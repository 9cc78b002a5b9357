// What the benchmarks share.
#pragma once

#include <chrono>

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

}  // namespace bench
