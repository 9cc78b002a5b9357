// What the worker pool shares inside gfx/ and with its tests.
#pragma once

#include "gfx/workers.h"

namespace gfx {

// Starts exactly `count` workers (at least 1), whatever the processor count; startWorkers applies
// the count rule and calls this. 0, or 1 after the 100010 warning when fewer could be created.
int startWorkerThreads(PixelWorkerPool& pool, int count);

}  // namespace gfx
