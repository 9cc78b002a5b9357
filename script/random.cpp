// The engine's random generator: the MT19937 Mersenne Twister (32-bit outputs), seeded at start-up
// with the millisecond clock, so a run on the virtual clock draws the same numbers every time.
#include "script/runtime.h"

namespace script {

namespace {

constexpr int N = MT_STATE_SIZE;
constexpr int M = 397;
constexpr uint32_t MATRIX_A = 0x9908B0DFu;
constexpr uint32_t UPPER_MASK = 0x80000000u;
constexpr uint32_t LOWER_MASK = 0x7FFFFFFFu;
constexpr uint32_t DEFAULT_SEED = 5489;

void regenerate(RandomGenerator& g) {
    for (int k = 0; k < N; k++) {
        uint32_t y = (g.state[k] & UPPER_MASK) | (g.state[(k + 1) % N] & LOWER_MASK);
        g.state[k] = g.state[(k + M) % N] ^ (y >> 1) ^ ((y & 1u) ? MATRIX_A : 0u);
    }
    g.index = 0;
}

}  // namespace

void seedRandom(RandomGenerator& g, uint32_t seed) {
    g.state[0] = seed;
    for (int i = 1; i < N; i++)
        g.state[i] = 1812433253u * (g.state[i - 1] ^ (g.state[i - 1] >> 30)) + static_cast<uint32_t>(i);
    g.index = N;
}

uint32_t nextRandom(RandomGenerator& g) {
    if (g.index > N) seedRandom(g, DEFAULT_SEED);
    if (g.index >= N) regenerate(g);
    uint32_t y = g.state[g.index++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}

int64_t randomBetween(RandomGenerator& g, int64_t lo, int64_t hi) {
    if (lo > hi) {
        int64_t t = lo;
        lo = hi;
        hi = t;
    }
    // The span is hi - lo + 1 in 64 bits; 0 means the whole range, where every output already fits.
    uint64_t span = static_cast<uint64_t>(hi) - static_cast<uint64_t>(lo) + 1u;
    uint64_t r = nextRandom(g);
    if (span != 0) r %= span;
    return static_cast<int64_t>(static_cast<uint64_t>(lo) + r);
}

}  // namespace script
