// What the scalar and the vector row forms share inside gfx/.
#pragma once

#include "gfx/drawRows.h"

namespace gfx {

// The scalar routine of a kind and mode (full: the full-opacity version); never null.
RowRoutine scalarRowRoutine(RowKind kind, int mode, bool full);
// The AVX2 routine, or null when there is none for the case. Call only when the processor has AVX2.
RowRoutine avx2RowRoutine(RowKind kind, int mode, bool full);

}  // namespace gfx
