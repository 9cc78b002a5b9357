// The pixel worker pool: threads that sleep on a condition variable until a job is posted, run
// their share of the rows and report back; the poster sleeps until every worker has reported.
// One job runs at a time (posters queue on a mutex); a job posted from inside a worker runs on
// that worker, so a job that posts another cannot wait on itself.
#include <algorithm>

#include "gfx/workersLocal.h"
#include "platform/platform.h"
#include "script/errors.h"

namespace gfx {

struct PoolShared {
    std::mutex postLock;                    // one job at a time
    std::mutex lock;                        // guards the fields below
    std::condition_variable wake;           // workers: a new job or the stop flag
    std::condition_variable finished;       // poster: pending reached 0
    std::vector<std::thread> threads;
    // ---- the posted job (valid while pending > 0)
    uint64_t generation = 0;                // bumped per job; a worker runs each generation once
    int pending = 0;                        // workers that have not finished the job
    int jobCode = 0;
    int64_t rows = 0;                       // row count split between the workers
    const RowJob* rowJob = nullptr;         // set for runOnWorkers
    const std::function<void(int)>* partJob = nullptr;  // set for runTwoParts
    bool stop = false;

    ~PoolShared() { joinAll(); }
    void joinAll() {
        {
            std::lock_guard<std::mutex> g(lock);
            stop = true;
        }
        wake.notify_all();
        for (std::thread& t : threads)
            if (t.joinable()) t.join();
        threads.clear();
    }
};

namespace {

constinit thread_local bool onWorkerThread = false;

void workerMain(PoolShared* pool, int index, int workerCount) {
    onWorkerThread = true;
    uint64_t seen = 0;
    for (;;) {
        std::unique_lock<std::mutex> l(pool->lock);
        pool->wake.wait(l, [&] { return pool->generation != seen || pool->stop; });
        if (pool->generation == seen) return;   // stop, and no job left to finish
        seen = pool->generation;
        const RowJob* rowJob = pool->rowJob;
        const std::function<void(int)>* partJob = pool->partJob;
        const int64_t rows = pool->rows;
        l.unlock();

        if (rowJob) {
            const int first = static_cast<int>(index * rows / workerCount);
            const int end = static_cast<int>((index + 1) * rows / workerCount);
            if (first < end) (*rowJob)(index, first, end);
        } else if (partJob && index < 2) {
            (*partJob)(index);
        }

        l.lock();
        if (--pool->pending == 0) pool->finished.notify_all();
    }
}

// Posts one job to every worker and sleeps until all have finished it.
void post(PoolShared& pool, int workerCount, int jobCode, int64_t rows, const RowJob* rowJob,
          const std::function<void(int)>* partJob) {
    std::lock_guard<std::mutex> posting(pool.postLock);
    std::unique_lock<std::mutex> l(pool.lock);
    pool.jobCode = jobCode;
    pool.rows = rows;
    pool.rowJob = rowJob;
    pool.partJob = partJob;
    pool.pending = workerCount;
    pool.generation++;
    l.unlock();
    pool.wake.notify_all();
    l.lock();
    pool.finished.wait(l, [&] { return pool.pending == 0; });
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
    try {
        shared->threads.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; i++) shared->threads.emplace_back(workerMain, shared.get(), i, count);
    } catch (...) {
        shared->joinAll();
        pool.workerCount = 1;
        return script::reportError(100010, 0);
    }
    pool.shared = std::move(shared);
    pool.workerCount = count;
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
