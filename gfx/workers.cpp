// The pixel worker pool: threads that sleep until a job is posted, run their share of the rows and
// report back; the poster sleeps until every worker has reported. The hand-off uses two atomic
// words that threads sleep on (futexes underneath): the job generation, which the poster bumps,
// and the count of workers still running the job, which the last worker brings to 0. No lock is
// taken while a job changes hands (the standard library's wait only checks the word a few times
// before it sleeps), so two workers wake at once instead of queueing on a mutex. One job runs at
// a time (posters queue on a mutex); a job posted from inside a worker runs on that worker, so a
// job that posts another cannot wait on itself. A worker thread that cannot be created leaves the
// pool smaller (100010 is reported as a warning): the game runs on the workers it got, or on the
// caller alone.
#include <algorithm>
#include <atomic>

#include "core/errors.h"
#include "gfx/workersLocal.h"
#include "platform/platform.h"

namespace gfx {

struct PoolShared {
    std::mutex postLock;                    // one job at a time
    std::vector<std::thread> threads;
    std::atomic<uint32_t> generation{0};    // bumped per job (and once to stop)
    std::atomic<int> pending{0};            // workers that have not finished the job
    std::atomic<bool> stop{false};
    // ---- the posted job: written before the generation is bumped, read after it was seen
    int jobCode = 0;
    int workerCount = 0;                    // threads that share the rows
    int64_t rows = 0;                       // row count split between the workers
    const RowJob* rowJob = nullptr;         // set for runOnWorkers
    const std::function<void(int)>* partJob = nullptr;  // set for runTwoParts

    ~PoolShared() { joinAll(); }
    void joinAll() {
        stop.store(true, std::memory_order_relaxed);
        generation.fetch_add(1, std::memory_order_release);
        generation.notify_all();
        for (std::thread& t : threads)
            if (t.joinable()) t.join();
        threads.clear();
    }
};

namespace {

constinit thread_local bool onWorkerThread = false;

void workerMain(PoolShared* pool, int index) {
    onWorkerThread = true;
    uint32_t seen = 0;
    for (;;) {
        pool->generation.wait(seen, std::memory_order_acquire);
        const uint32_t now = pool->generation.load(std::memory_order_acquire);
        if (now == seen) continue;          // woken without a new job
        seen = now;
        if (pool->stop.load(std::memory_order_relaxed)) return;   // no job is in flight when stopping

        if (const RowJob* rowJob = pool->rowJob) {
            const int64_t rows = pool->rows;
            const int workerCount = pool->workerCount;
            const int first = static_cast<int>(index * rows / workerCount);
            const int end = static_cast<int>((index + 1) * rows / workerCount);
            if (first < end) (*rowJob)(index, first, end);
        } else if (pool->partJob && index < 2) {
            (*pool->partJob)(index);
        }

        if (pool->pending.fetch_sub(1, std::memory_order_acq_rel) == 1) pool->pending.notify_all();
    }
}

// Posts one job to every worker and sleeps until all have finished it.
void post(PoolShared& pool, int workerCount, int jobCode, int64_t rows, const RowJob* rowJob,
          const std::function<void(int)>* partJob) {
    std::lock_guard<std::mutex> posting(pool.postLock);
    pool.jobCode = jobCode;
    pool.workerCount = workerCount;
    pool.rows = rows;
    pool.rowJob = rowJob;
    pool.partJob = partJob;
    pool.pending.store(workerCount, std::memory_order_relaxed);
    pool.generation.fetch_add(1, std::memory_order_release);
    pool.generation.notify_all();
    for (int left = pool.pending.load(std::memory_order_acquire); left != 0;
         left = pool.pending.load(std::memory_order_acquire))
        pool.pending.wait(left, std::memory_order_acquire);
    pool.rowJob = nullptr;
    pool.partJob = nullptr;
}

bool runsInline(const PixelWorkerPool& pool) {
    return !pool.shared || pool.shared->threads.empty() || onWorkerThread;
}

}  // namespace

int startWorkers(PixelWorkerPool& pool, int maxWorkers) {
    const int processors = static_cast<int>(std::max<uint32_t>(platform::processorCount(), 1));
    return startWorkerThreads(pool, std::min(maxWorkers, processors));
}

int startWorkerThreads(PixelWorkerPool& pool, int count) {
    stopWorkers(pool);
    count = std::max(1, count);
    auto shared = std::make_shared<PoolShared>();
    shared->threads.resize(static_cast<size_t>(count));
    int started = 0;
    while (started < count) {
        PoolShared* raw = shared.get();
        const int index = started;
        if (platform::sys.startThread(shared->threads[static_cast<size_t>(index)],
                                      [raw, index] { workerMain(raw, index); }) < 0)
            break;
        started++;
    }
    // Jobs are split between the threads that exist; none at all leaves every job to the caller.
    shared->threads.resize(static_cast<size_t>(started));
    pool.shared = std::move(shared);
    pool.workerCount = std::max(1, started);
    if (started < count) {
        core::reportError(100010, 0);
        return 1;
    }
    return 0;
}

void stopWorkers(PixelWorkerPool& pool) {
    if (pool.shared) {
        std::lock_guard<std::mutex> posting(pool.shared->postLock);  // a running job finishes first
        pool.shared->joinAll();
    }
    pool.shared.reset();
    pool.workerCount = 1;
}

void runOnWorkers(PixelWorkerPool& pool, int jobCode, int rows, const RowJob& job) {
    if (rows <= 0) return;
    if (runsInline(pool)) {
        job(0, 0, rows);
        return;
    }
    post(*pool.shared, static_cast<int>(pool.shared->threads.size()), jobCode, rows, &job, nullptr);
}

void runTwoParts(PixelWorkerPool& pool, int jobCode, const std::function<void(int part)>& job) {
    if (runsInline(pool) || pool.shared->threads.size() < 2) {
        job(0);
        job(1);
        return;
    }
    post(*pool.shared, static_cast<int>(pool.shared->threads.size()), jobCode, 0, nullptr, &job);
}

}  // namespace gfx
