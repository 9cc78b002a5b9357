// The pixel worker pool: N threads (N = min(maxWorkers, processors), at least 1) that run one job
// at a time over disjoint row ranges; the caller waits until every worker has finished the job.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace gfx {

constexpr int DEFAULT_MAX_WORKERS = 4;

// Job codes (for diagnostics and the ZCG halves).
enum WorkerJob : int {
    JOB_DRAW_OPAQUE = 101, JOB_DRAW_MASKED = 102, JOB_DRAW_ALPHA = 103, JOB_DRAW_MASKED_ALPHA = 104,
    JOB_DRAW_PLAN = 105,                    // a planned composition, band by band
    JOB_ZCG_PART = 1000,                    // + method
    JOB_SCALE_NEAREST = 11, JOB_SCALE_BILINEAR = 21, JOB_SCALE_29 = 29, JOB_SCALE_BILINEAR_POOL = 41,
};

// What one worker runs: the job for rows [firstRow, endRow) given to worker `workerIndex`.
using RowJob = std::function<void(int workerIndex, int firstRow, int endRow)>;

struct PoolShared;                          // threads, their job records and the hand-off

struct PixelWorkerPool {
    std::shared_ptr<PoolShared> shared;     // null until started (shared: the type stays private)
    int workerCount = 1;                    // renderWorkerCount
};

// Starts the workers (count = min(maxWorkers, processors), at least 1). 0; or 1 when fewer threads
// could be created (100010 reported as a warning): the pool runs on those, or the caller runs
// every job itself when there are none. Never fails.
int startWorkers(PixelWorkerPool& pool, int maxWorkers);
void stopWorkers(PixelWorkerPool& pool);    // sets the stop flag, wakes and joins every worker
// Splits `rows` into workerCount ranges [i·H/N, (i+1)·H/N) and runs `job` on them, one per worker;
// returns after every worker has finished. Without started workers the caller runs the whole range.
void runOnWorkers(PixelWorkerPool& pool, int jobCode, int rows, const RowJob& job);
// Runs job(0) and job(1) on workers 0 and 1 at the same time (the two halves of a ZCG image), or
// both on the caller with fewer than two workers; returns after both.
void runTwoParts(PixelWorkerPool& pool, int jobCode, const std::function<void(int part)>& job);

}  // namespace gfx
