// The graphics subsystem's state in the engine: the pixel lookup tables and the worker pool.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "gfx/sequenceFormat.h"
#include "gfx/text.h"
#include "gfx/workers.h"

namespace core {
struct ObjectNode;
}

namespace gfx {

struct PixelTables;                         // built once at start-up (pixelTables.h)

// What the compositor did since the counters were last cleared (benchmarks and tests read them).
struct ComposeCounters {
    uint64_t layersDrawn = 0;               // layer draws (one per layer and dirty area)
    uint64_t rowsDrawn = 0;                 // rows handed to the row routines
    uint64_t rowsCleared = 0;               // target rows cleared because nothing covered the area
    uint64_t toneConversions = 0;           // tone or saturation caches made
};

struct GfxState {
    const PixelTables* tables = nullptr;    // the process-wide tables, null until built
    PixelWorkerPool workers;
    ComposeCounters compose;
    // stored by the layer command for the GPU renderer (which does not exist yet)
    core::ObjectNode* gpuTargetLayer = nullptr;   // cleared when its node goes (forgetCgNode)
    bool gpuRedrawRequested = false;
    std::vector<core::ObjectNode*> resetWalk;  // the end-of-frame walk's stack, kept between frames
    // ---- from zethra.ini (for the run)
    SequenceSettings sequenceSettings;      // sequenceKey: how image sequence frames are scrambled
    TextState text;                         // font list, font slots and the glyph cache
};

// Registers CG_LAYER (1), CG_DELETE (3) and CG_INFO (4) into a command handler table.
void registerLayerCommands(std::array<int (*)(), 121>& handlers);
// Registers CG_IMAGE_OP (2).
void registerImageOpCommand(std::array<int (*)(), 121>& handlers);
// DISPLAY_STATE_SET (93) and WINDOW_SET, WINDOW_HIDE, WINDOW_INFO (105..107).
void registerWindowCommands(std::array<int (*)(), 121>& handlers);
// CG_SEQUENCE_SET, CG_SEQUENCE_RELEASE, CG_SEQUENCE_INFO (109..111).
void registerSequenceCommands(std::array<int (*)(), 121>& handlers);

}  // namespace gfx
