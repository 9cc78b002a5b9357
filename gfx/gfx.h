// The graphics subsystem's state in the engine: the pixel lookup tables and the worker pool.
#pragma once

#include <memory>

#include "gfx/workers.h"

namespace gfx {

struct PixelTables;                         // built once at start-up (pixelTables.h)

struct GfxState {
    const PixelTables* tables = nullptr;    // the process-wide tables, null until built
    PixelWorkerPool workers;
};

}  // namespace gfx
