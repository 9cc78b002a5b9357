// The filter table and applyFilter: clips the rectangle, runs the code's routine into a new buffer
// of the rectangle's size and installs it in the target object.
#include <cassert>
#include <cstring>

#include "core/errors.h"
#include "gfx/filtersLocal.h"

namespace gfx {

namespace {

// One row of the dispatch table, looked up by filter code. The variant lets one routine serve
// several codes: codes 21, 22 and 23 all run filterWave, with variants 1, 2 and 3.
struct FilterEntry {
    FilterRoutine routine;                  // null: not a filter code
    int variant;                            // passed to the routine (fills, waves)
};

// Row position must equal the code value, because applyFilter indexes this array directly with the
// code. Null rows (0, 13 to 18, 29, 31 to 37) are rejected just like out-of-range codes.
constexpr FilterEntry FILTER_TABLE[FILTER_CODE_LIMIT] = {
    /*  0 */ {nullptr, 0},
    /*  1 */ {filterBrightness, 0},
    /*  2 */ {filterWeightedBlur, 0},
    /*  3 */ {filterBoxBlurH, 0},
    /*  4 */ {filterBoxBlurV, 0},
    /*  5 */ {filterBoxBlur, 0},
    /*  6 */ {filterSoftShadow, 0},
    /*  7 */ {filterBoxShadow, 0},
    /*  8 */ {filterCopy, 0},
    /*  9 */ {filterCopy, 0},
    /* 10 */ {filterScatter, 0},
    /* 11 */ {filterMirror, 0},
    /* 12 */ {filterTone, 0},
    /* 13 */ {nullptr, 0},
    /* 14 */ {nullptr, 0},
    /* 15 */ {nullptr, 0},
    /* 16 */ {nullptr, 0},
    /* 17 */ {nullptr, 0},
    /* 18 */ {nullptr, 0},
    /* 19 */ {filterThreshold, 0},
    /* 20 */ {filterMosaic, 0},
    /* 21 */ {filterWave, 1},
    /* 22 */ {filterWave, 2},
    /* 23 */ {filterWave, 3},
    /* 24 */ {filterFill, 1},
    /* 25 */ {filterFill, 2},
    /* 26 */ {filterFill, 3},
    /* 27 */ {filterAlphaRamp, 0},
    /* 28 */ {filterNegative, 0},
    /* 29 */ {nullptr, 0},
    /* 30 */ {filterSaturation, 0},
    /* 31 */ {nullptr, 0},
    /* 32 */ {nullptr, 0},
    /* 33 */ {nullptr, 0},
    /* 34 */ {nullptr, 0},
    /* 35 */ {nullptr, 0},
    /* 36 */ {nullptr, 0},
    /* 37 */ {nullptr, 0},
    /* 38 */ {filterFlip, 0},
    /* 39 */ {filterSepia, 0},
    /* 40 */ {filterSwirl, 0},
};

// Checked at compile time, so a row shifted by an inserted or removed entry fails the build
// instead of running the wrong filter. It samples named codes spread across the table rather than
// every row.
consteval bool tableMatchesCodes() {
    return FILTER_TABLE[FILTER_BRIGHTNESS].routine == filterBrightness &&
           FILTER_TABLE[FILTER_SOFT_SHADOW].routine == filterSoftShadow &&
           FILTER_TABLE[FILTER_COPY_ATTRIBUTES].routine == filterCopy &&
           FILTER_TABLE[FILTER_TONE].routine == filterTone &&
           FILTER_TABLE[FILTER_THRESHOLD].routine == filterThreshold &&
           FILTER_TABLE[FILTER_WAVE_HV].routine == filterWave && FILTER_TABLE[FILTER_WAVE_HV].variant == 3 &&
           FILTER_TABLE[FILTER_FILL_PIXEL].routine == filterFill && FILTER_TABLE[FILTER_FILL_PIXEL].variant == 3 &&
           FILTER_TABLE[FILTER_NEGATIVE].routine == filterNegative &&
           FILTER_TABLE[FILTER_SATURATION].routine == filterSaturation &&
           FILTER_TABLE[FILTER_FLIP].routine == filterFlip && FILTER_TABLE[FILTER_SWIRL].routine == filterSwirl;
}
static_assert(tableMatchesCodes(), "the filter table rows follow the filter codes");

// Whether the object holds a pixel buffer that matches its size.
bool hasUsablePixels(const CgObject& object) {
    // A null buffer, a zero or negative size, or fewer than width × height words makes applyFilter
    // return 0 without touching the target.
    return object.basePixels.data() && object.width > 0 && object.height > 0 &&
           object.basePixels.wordCount >= uint64_t(object.width) * uint64_t(object.height);
}

}  // namespace

// Needs job.rect already clipped to the source and job.out holding at least width × height pixels.
// Each output row is one memcpy of width 4-byte pixels from the matching source row.
void copyRectToOut(FilterJob& job) {
    for (int32_t y = 0; y < job.height; y++)
        std::memcpy(job.out + int64_t(y) * job.width,
                    job.src + int64_t(job.rect.y0 + y) * job.srcWidth + job.rect.x0,
                    size_t(job.width) * 4);
}

int applyFilter(int code, CgObject& source, PixelRect rect, const FilterArgs& args, CgObject& target) {
    // Negative, too large or unassigned codes go to the error reporter, and its result is returned
    // unchanged.
    if (code < 0 || code >= FILTER_CODE_LIMIT || !FILTER_TABLE[code].routine)
        return core::reportError(101000, 1, "CG_IMAGE_OP", "filter", code, 1, FILTER_CODE_LIMIT - 1);
    if (!hasUsablePixels(source)) return 0;
    // Clipping with inclusive bounds: rect (-5, 2, 900, 10) on an 800 × 600 image becomes (0, 2,
    // 799, 10), giving width 799 - 0 + 1 = 800 and height 9.
    rect.x0 = std::max(rect.x0, 0);
    rect.y0 = std::max(rect.y0, 0);
    rect.x1 = std::min(rect.x1, source.width - 1);
    rect.y1 = std::min(rect.y1, source.height - 1);
    // A rectangle wholly outside the image, or one given with x1 < x0, leaves the target untouched
    // and counts as success.
    if (rect.x1 < rect.x0 || rect.y1 < rect.y0) return 0;

    FilterJob job;
    job.src = source.basePixels.data();
    job.srcWidth = source.width;
    job.srcHeight = source.height;
    job.rect = rect;
    job.width = rect.x1 - rect.x0 + 1;
    job.height = rect.y1 - rect.y0 + 1;
    job.args = &args;
    job.variant = FILTER_TABLE[code].variant;
    // The fill codes read this to decide whether an opaque fill may clear hasAlpha.
    job.wholeImage = job.width == source.width && job.height == source.height;
    // Starts from the source's flag. Shadows, fills and the alpha ramp may change it, and the
    // final value is copied to the target.
    job.hasAlpha = source.hasAlpha;

    CgBuffer result;
    // On allocation failure the target keeps its old pixels.
    if (allocateCgPixels(result, job.width, job.height, nullptr) < 0) return -1;
    job.out = result.data();
    // the spare row and pixel carry no meaning; keep them defined
    std::memset(job.out + int64_t(job.width) * job.height, 0, (size_t(job.width) + 1) * 4);
    // Routines read job.src and write only job.out, a fresh buffer, so filtering an object onto
    // itself never reads pixels it has already written.
    int rc = FILTER_TABLE[code].routine(job);
    // A failing routine leaves the target unchanged.
    if (rc < 0) return rc;

    // Only the two copy codes move attributes and the player handle, and only between distinct
    // objects.
    if (code == FILTER_COPY_ATTRIBUTES || code == FILTER_COPY) {
        if (&target != &source) {
            if (code == FILTER_COPY_ATTRIBUTES) copyLayerAttributes(source, target);
            // a plug-in player instance belongs to one object: it moves with the copy
            if (source.contentKind == CONTENT_EMOTE) {
                target.contentKind = CONTENT_EMOTE;
                target.emoteHandle = source.emoteHandle;
                source.contentKind = CONTENT_IMAGE;
                source.emoteHandle = 0;
            }
        }
    }
    // The target takes the rectangle's size, not its previous one: filtering a 100 × 50 rectangle
    // leaves a 100 × 50 target.
    replaceCgPixels(target, std::move(result), job.width, job.height);
    target.hasAlpha = job.hasAlpha;
    return 0;
}

}  // namespace gfx
