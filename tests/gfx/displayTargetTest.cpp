// The display target of the four stretch modes and the aspect fit after a resize (pure functions).
#include <gtest/gtest.h>

#include "core/hostState.h"
#include "gfx/windows.h"

namespace {

using gfx::TargetSize;

TEST(DisplayTarget, TableOfModes) {
    struct Case {
        int mode;
        bool maximised;
        int32_t cw, ch, dw, dh, mw, mh;
        int32_t tw, th;
        uint8_t kind;
    };
    const TargetSize current{111, 222, 7};
    const Case cases[] = {
        // 800 x 600 content on a 1920 x 1080 monitor
        {1, false, 800, 600, 1920, 1080, 1920, 1080, 1440, 1080, core::SCALE_KIND_ASPECT},
        {2, false, 800, 600, 1920, 1080, 1920, 1080, 1920, 1440, core::SCALE_KIND_ASPECT},   // taller than the monitor: kept
        {3, false, 800, 600, 1920, 1080, 1920, 1080, 1920, 1080, core::SCALE_KIND_STRETCH},
        {0, false, 800, 600, 1920, 1080, 1920, 1080, 800, 600, core::SCALE_KIND_NONE},
        // a maximised window keeps the aspect whatever the mode
        {3, true, 800, 600, 1920, 1080, 1920, 1080, 1440, 1080, core::SCALE_KIND_ASPECT},
        {0, true, 800, 600, 1000, 1000, 1920, 1080, 1000, 750, core::SCALE_KIND_ASPECT},
        // width-limited in mode 1 (a tall display), and mode 2's opposite choice
        {1, false, 800, 600, 1000, 1000, 1920, 1080, 1000, 750, core::SCALE_KIND_ASPECT},
        {2, false, 800, 600, 1000, 1000, 1920, 1080, 1333, 1000, core::SCALE_KIND_ASPECT},
        // the height limit's boundary: dh == ch * dw / cw counts as height-limited
        {1, false, 800, 600, 1440, 1080, 1920, 1080, 1440, 1080, core::SCALE_KIND_ASPECT},
        {1, false, 800, 600, 1440, 1081, 1920, 1080, 1440, 1080, core::SCALE_KIND_ASPECT},
        // mode 0 larger than the monitor: half the monitor; just fitting stays
        {0, false, 2000, 1000, 1920, 1080, 1920, 1080, 960, 540, core::SCALE_KIND_NONE},
        {0, false, 1920, 1080, 1920, 1080, 1920, 1080, 1920, 1080, core::SCALE_KIND_NONE},
        // mode 1 on a display larger than the monitor (a mode above the desktop's): half the monitor
        {1, false, 800, 600, 2560, 1920, 1920, 1080, 960, 540, core::SCALE_KIND_ASPECT},
        // mode 1 with content larger than a display of the monitor's size fits the display
        {1, false, 3840, 2160, 1920, 1080, 1920, 1080, 1920, 1080, core::SCALE_KIND_ASPECT},
        // mode 2 past 8192 on a side: 64-bit arithmetic, no wrap
        {2, false, 100, 1, 8192, 8192, 1920, 1080, 819200, 8192, core::SCALE_KIND_ASPECT},
        // unknown modes and empty sizes keep the current target
        {4, false, 800, 600, 1920, 1080, 1920, 1080, 111, 222, 7},
        {1, false, 0, 600, 1920, 1080, 1920, 1080, 111, 222, 7},
        {1, false, 800, 600, 1920, 0, 1920, 1080, 111, 222, 7},
    };
    for (const Case& c : cases) {
        TargetSize t = gfx::displayTargetFor(c.mode, c.maximised, c.cw, c.ch, c.dw, c.dh, c.mw, c.mh, current);
        EXPECT_EQ(t.width, c.tw) << "mode " << c.mode << " " << c.cw << "x" << c.ch << " on " << c.dw << "x" << c.dh;
        EXPECT_EQ(t.height, c.th) << "mode " << c.mode << " " << c.cw << "x" << c.ch << " on " << c.dw << "x" << c.dh;
        EXPECT_EQ(t.scaleKind, c.kind) << "mode " << c.mode;
    }
}

TEST(DisplayTarget, AspectFitAfterResize) {
    struct Case {
        int32_t cw, ch, w, h, fitW, fitH;
    };
    const Case cases[] = {
        {800, 600, 1000, 600, 800, 600},     // too wide: the width follows the height
        {800, 600, 800, 1000, 800, 600},     // too tall: the height follows the width
        {800, 600, 801, 600, 800, 600},      // one pixel off is fitted too
        {800, 600, 1024, 768, 1024, 768},    // already in aspect
        {800, 600, 333, 100, 133, 100},      // 133.33 rounds down
        {800, 600, 100, 333, 100, 75},
        {16, 9, 101, 1000, 101, 57},         // 56.8 rounds up
        {16, 9, 1000, 10, 18, 10},           // 17.8 rounds up
        {800, 0, 300, 200, 200, 200},        // no content height: aspect 1
    };
    for (const Case& c : cases) {
        int32_t w = c.w, h = c.h;
        gfx::aspectFitClient(c.cw, c.ch, w, h);
        EXPECT_EQ(w, c.fitW) << c.w << "x" << c.h;
        EXPECT_EQ(h, c.fitH) << c.w << "x" << c.h;
    }
}

}  // namespace
