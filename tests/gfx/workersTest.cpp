// The pixel worker pool: every row once, the caller waits for all, 1..4 workers, clean stops.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>
#include <vector>

#include "gfx/workersLocal.h"
#include "platform/platform.h"
#include "support/testSupport.h"

namespace {

using namespace gfx;

// Ties the pool's lifetime to a scope: stopWorkers runs in the destructor, so a failed ASSERT that
// returns from the test early still stops the threads it started.
struct PoolScope {
    PixelWorkerPool pool;
    ~PoolScope() { stopWorkers(pool); }
};

TEST(Workers, EveryRowRunsOnceAndTheCallerWaitsForAll) {
    // Counts from one to four workers, with row counts below the worker count (1, 2, 3), a power
    // of two and 1081, which no count above one divides evenly.
    for (int workers = 1; workers <= 4; workers++) {
        PoolScope s;
        ASSERT_EQ(startWorkerThreads(s.pool, workers), 0);
        ASSERT_EQ(s.pool.workerCount, workers);
        for (int rows : {1, 2, 3, 7, 64, 1081}) {
            std::vector<std::atomic<int>> hits(static_cast<size_t>(rows));
            std::atomic<int> calls{0};
            runOnWorkers(s.pool, JOB_DRAW_ALPHA, rows, [&](int index, int first, int end) {
                ASSERT_GE(index, 0);
                ASSERT_LT(index, workers);
                // Slice rule: worker index owns rows index·rows/workers up to
                // (index+1)·rows/workers; for 7 rows over 3 workers that is 0..2, 2..4 and 4..7,
                // the last slice taking the remainder.
                EXPECT_EQ(first, index * rows / workers);
                EXPECT_EQ(end, (index + 1) * rows / workers);
                // the slowest worker finishes well after the others: the caller must still wait
                if (index == workers - 1) std::this_thread::sleep_for(std::chrono::milliseconds(20));
                for (int r = first; r < end; r++) hits[static_cast<size_t>(r)]++;
                calls++;
            });
            // Checked only after runOnWorkers returns: if it returned before the sleeping last
            // worker was done, that worker's rows would still read 0 here.
            for (int r = 0; r < rows; r++) ASSERT_EQ(hits[static_cast<size_t>(r)].load(), 1) << workers << " " << rows << " " << r;
            // For 2 rows over 3 workers the slices are 0..0, 0..1 and 1..2, so worker 0 has
            // nothing and only two calls are made, matching min(2, 3).
            EXPECT_EQ(calls.load(), std::min(rows, workers)) << "workers with no rows are not called";
        }
    }
}

TEST(Workers, JobsRunOnTheWorkerThreadsAtTheSameTime) {
    PoolScope s;
    ASSERT_EQ(startWorkerThreads(s.pool, 2), 0);
    std::mutex lock;
    std::set<std::thread::id> threads;
    std::atomic<int> arrived{0};
    // Two rows over two workers give each worker exactly one row.
    runOnWorkers(s.pool, JOB_DRAW_OPAQUE, 2, [&](int, int, int) {
        {
            std::lock_guard<std::mutex> g(lock);
            threads.insert(std::this_thread::get_id());
        }
        // each worker waits (bounded) for the other: they only meet when they run side by side
        arrived++;
        // The 2000 × 1 ms bound keeps a pool that runs the slices one after the other from hanging
        // here.
        for (int i = 0; i < 2000 && arrived.load() < 2; i++) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    EXPECT_EQ(arrived.load(), 2);
    EXPECT_EQ(threads.size(), 2u);
    // The caller's own thread is not in the set: with started workers, every slice runs on a pool
    // thread.
    EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);

    std::atomic<int> parts[2] = {0, 0};
    std::set<std::thread::id> partThreads;
    // The body is called once with part 0 and once with part 1; each part counts into its own
    // slot, so a doubled or missing part shows as 2 or 0.
    runTwoParts(s.pool, JOB_ZCG_PART + 1, [&](int part) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        parts[part]++;
        std::lock_guard<std::mutex> g(lock);
        partThreads.insert(std::this_thread::get_id());
    });
    EXPECT_EQ(parts[0].load(), 1);
    EXPECT_EQ(parts[1].load(), 1);
    EXPECT_EQ(partThreads.size(), 2u);
}

TEST(Workers, WithoutThreadsTheCallerRunsTheJob) {
    // An unstarted pool has no threads; runOnWorkers then runs the whole range on the caller as a
    // single slice with index 0.
    PixelWorkerPool pool;   // never started
    int seen = 0;
    runOnWorkers(pool, JOB_DRAW_ALPHA, 5, [&](int index, int first, int end) {
        EXPECT_EQ(index, 0);
        seen += end - first;
    });
    EXPECT_EQ(seen, 5);
    runOnWorkers(pool, JOB_DRAW_ALPHA, 0, [&](int, int, int) { ADD_FAILURE() << "no rows, no call"; });
    int parts = 0;
    // Parts add part + 1, so 1 + 2 = 3 only when parts 0 and 1 each ran once.
    runTwoParts(pool, JOB_ZCG_PART, [&](int part) { parts += part + 1; });
    EXPECT_EQ(parts, 3);
    // one worker: both halves still run, one after the other
    ASSERT_EQ(startWorkerThreads(pool, 1), 0);
    parts = 0;
    runTwoParts(pool, JOB_ZCG_PART, [&](int part) { parts += part + 1; });
    EXPECT_EQ(parts, 3);
    stopWorkers(pool);
}

TEST(Workers, AJobPostedFromAWorkerRunsThere) {
    PoolScope s;
    ASSERT_EQ(startWorkerThreads(s.pool, 2), 0);
    std::atomic<int> inner{0};
    runOnWorkers(s.pool, JOB_DRAW_ALPHA, 2, [&](int, int, int) {
        // Each of the two outer slices posts a three-row job from inside a worker, so a finished
        // run gives 2 × 3 = 6 rows and shows the nested call neither deadlocks nor drops rows.
        runOnWorkers(s.pool, JOB_SCALE_NEAREST, 3, [&](int, int first, int end) { inner += end - first; });
    });
    EXPECT_EQ(inner.load(), 6);
}

TEST(Workers, StopsCleanlyAndRestarts) {
    PixelWorkerPool pool;
    for (int round = 0; round < 20; round++) {
        // The worker count cycles 1, 2, 3, 4 over the rounds; even rounds start again without
        // stopping first.
        ASSERT_EQ(startWorkerThreads(pool, 1 + round % 4), 0);
        std::atomic<int> rows{0};
        runOnWorkers(pool, JOB_DRAW_ALPHA, 10, [&](int, int first, int end) { rows += end - first; });
        EXPECT_EQ(rows.load(), 10);
        if (round % 2) stopWorkers(pool);   // else the next start stops them first
    }
    stopWorkers(pool);
    stopWorkers(pool);   // twice is harmless
    // After a stop the pool is back to one worker and no shared state.
    EXPECT_EQ(pool.workerCount, 1);
    EXPECT_EQ(pool.shared, nullptr);
    {
        PixelWorkerPool dropped;   // destroyed while running: the threads are joined, not left behind
        ASSERT_EQ(startWorkerThreads(dropped, 3), 0);
    }
}

// The thread-creation entry of the call table, failing from the n-th call on (counted from 0).
constinit int threadsAllowed = 0;
// threadsAllowed is decremented on every call, so with it set to 2 the first two calls create
// threads and the third and later ones return -EAGAIN.
int startThreadUntilLimit(std::thread& out, std::function<void()> body) {
    if (threadsAllowed-- <= 0) return -EAGAIN;
    out = std::thread(std::move(body));
    return 0;
}

TEST(Workers, AThreadThatCannotBeCreatedLeavesFewerWorkersAndAWarning) {
    struct Case {
        int requested, created;
    };
    // none, some and all but the last of the threads created
    for (Case c : {Case{1, 0}, Case{4, 0}, Case{4, 1}, Case{4, 2}, Case{4, 3}, Case{2, 1}}) {
        SCOPED_TRACE(std::to_string(c.created) + " of " + std::to_string(c.requested));
        testsupport::EngineScope scope;
        PoolScope s;
        threadsAllowed = c.created;
        // The failing thread start is installed only around startWorkerThreads and reset at once,
        // so the later pools and the engine scope get real threads.
        platform::sys.startThread = startThreadUntilLimit;
        const int rc = startWorkerThreads(s.pool, c.requested);
        platform::resetSysCalls();
        // A partial start returns 1, not 0, and reports 100010 without stopping the host.
        EXPECT_EQ(rc, 1);
        EXPECT_EQ(scope->errors.lastReportNumber, 100010);
        EXPECT_EQ(scope->host.stopRequested.load(), 0) << "a warning: the game goes on";
        // With no thread created the pool still counts one worker, the caller, so the rows are
        // split by at least 1.
        const int workers = std::max(1, c.created);
        ASSERT_EQ(s.pool.workerCount, workers);
        // the rows are split between the threads that exist (or all run on the caller)
        for (int rows : {1, 7, 1081}) {
            std::vector<std::atomic<int>> hits(static_cast<size_t>(rows));
            std::mutex lock;
            std::set<std::thread::id> threads;
            runOnWorkers(s.pool, JOB_DRAW_ALPHA, rows, [&](int index, int first, int end) {
                EXPECT_EQ(first, index * rows / workers);
                EXPECT_EQ(end, (index + 1) * rows / workers);
                for (int r = first; r < end; r++) hits[static_cast<size_t>(r)]++;
                std::lock_guard<std::mutex> g(lock);
                threads.insert(std::this_thread::get_id());
            });
            for (int r = 0; r < rows; r++) ASSERT_EQ(hits[static_cast<size_t>(r)].load(), 1) << rows << " " << r;
            // The caller runs rows only when no thread could be made; otherwise the threads that
            // were made take them all.
            EXPECT_EQ(threads.count(std::this_thread::get_id()), c.created == 0 ? 1u : 0u);
        }
        std::atomic<int> parts{0};
        runTwoParts(s.pool, JOB_ZCG_PART, [&](int part) { parts += part + 1; });
        EXPECT_EQ(parts.load(), 3);
    }
    // every thread created: no warning
    testsupport::EngineScope scope;
    PoolScope s;
    threadsAllowed = 2;
    platform::sys.startThread = startThreadUntilLimit;
    // All allowed threads are created here, so the start returns 0 and the report number stays 0.
    EXPECT_EQ(startWorkerThreads(s.pool, 2), 0);
    platform::resetSysCalls();
    EXPECT_EQ(s.pool.workerCount, 2);
    EXPECT_EQ(scope->errors.lastReportNumber, 0);
}

TEST(Workers, CountRule) {
    const int processors = static_cast<int>(platform::processorCount());
    for (int maxWorkers : {1, 2, 4, 0}) {
        PoolScope s;
        ASSERT_EQ(startWorkers(s.pool, maxWorkers), 0);
        // The count is maxWorkers capped by the processor count and raised to at least 1; on eight
        // processors 4 gives 4, and 0 gives 1.
        EXPECT_EQ(s.pool.workerCount, std::max(1, std::min(maxWorkers, processors))) << maxWorkers;
    }
}

TEST(Workers, EngineStartsItsWorkersFromTheUserConfiguration) {
    testsupport::EngineScope scope;
    testsupport::writeMinimalGame(scope.dir);
    scope->config.maxWorkers = 1;   // multi-processor drawing turned off
    // The engine's own pool is started from the configured maxWorkers and stopped by hand at the
    // end.
    ASSERT_EQ(startWorkers(scope->gfx.workers, scope->config.maxWorkers), 0);
    EXPECT_EQ(scope->gfx.workers.workerCount, 1);
    stopWorkers(scope->gfx.workers);
}

}  // namespace
