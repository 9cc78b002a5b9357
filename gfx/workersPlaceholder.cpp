// Placeholder: runs every job on the caller until the worker threads are written.
#include "gfx/workers.h"

namespace gfx {

struct PoolShared {};

int startWorkers(PixelWorkerPool& pool, int) {
    pool.workerCount = 1;
    return 0;
}
void stopWorkers(PixelWorkerPool&) {}
void runOnWorkers(PixelWorkerPool&, int, int rows, const RowJob& job) { job(0, 0, rows); }
void runTwoParts(PixelWorkerPool&, int, const std::function<void(int part)>& job) {
    job(0);
    job(1);
}

}  // namespace gfx
