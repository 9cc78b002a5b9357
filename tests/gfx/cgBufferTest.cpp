// CG buffers: allocation limits and their messages, reuse, the blank CG, the transparent fill and
// the layer sets created with a size.
#include <gtest/gtest.h>

#include "core/objectTree.h"
#include "imageTestSupport.h"

namespace {

// Holds what one allocation returned, the report number it left and what it printed to stderr.
struct AllocationResult {
    int rc;
    int error;
    std::string printed;
};

AllocationResult allocate(gfx::CgBuffer& buffer, int32_t width, int32_t height, const char* name) {
    core::Engine& e = core::engine();
    // The report number is cleared first so that a zero afterwards means the call reported
    // nothing. stderr is captured around the call alone.
    e.errors.lastReportNumber = 0;
    platformtest::StderrCapture capture;
    int rc = gfx::allocateCgPixels(buffer, width, height, name);
    return {rc, e.errors.lastReportNumber, capture.text};
}

// 8192 is accepted in either dimension and 8193 is rejected, while 8192 × 8192 is accepted as a
// whole. Negative and extreme sizes fail with the same report number and message as the oversized
// ones.
TEST(CgBuffer, AllocationLimits) {
    const struct {
        int32_t width, height;
        bool ok;
    } cases[] = {
        {0, 0, true}, {1, 1, true}, {8192, 1, true}, {1, 8192, true}, {8192, 8192, true},
        {8193, 1, false}, {1, 8193, false}, {-1, 1, false}, {1, -1, false}, {INT32_MIN, INT32_MIN, false},
        {INT32_MAX, INT32_MAX, false},
    };
    testsupport::EngineScope scope;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        gfx::CgBuffer buffer;
        AllocationResult r = allocate(buffer, c.width, c.height, "x.png");
        if (c.ok) {
            ASSERT_EQ(r.rc, 0);
            // the image, a spare row and a spare pixel, counted in 64 bits
            EXPECT_EQ(buffer.wordCount, uint64_t(c.width) * uint64_t(c.height) + uint64_t(c.width) + 1);
            EXPECT_NE(buffer.data(), nullptr);
            EXPECT_TRUE(r.printed.empty()) << r.printed;
        } else {
            EXPECT_EQ(r.rc, -1);
            EXPECT_EQ(r.error, 100010);
            // The message names the requested sizes in decimal as given, negative ones included,
            // e.g. X=-1, Y=1.
            std::string box = "zethra: message: : ＣＧサイズが大きすぎます。X=" + std::to_string(c.width) +
                              ", Y=" + std::to_string(c.height) + " ->";
            EXPECT_NE(r.printed.find(box), std::string::npos) << r.printed;
            // A failed allocation leaves the buffer with no data.
            EXPECT_EQ(buffer.data(), nullptr);
        }
    }
}

// The same dimensions reuse the existing block. Going from 40 × 30 to 30 × 40 keeps 1200 image
// words, but the spare row follows the new width, giving 1200 + 30 + 1 = 1231 words.
TEST(CgBuffer, SameSizeKeepsTheAllocation) {
    testsupport::EngineScope scope;
    gfx::CgBuffer buffer;
    ASSERT_EQ(gfx::allocateCgPixels(buffer, 40, 30, nullptr), 0);
    uint32_t* first = buffer.data();
    ASSERT_EQ(gfx::allocateCgPixels(buffer, 40, 30, nullptr), 0);
    EXPECT_EQ(buffer.data(), first);
    ASSERT_EQ(gfx::allocateCgPixels(buffer, 30, 40, nullptr), 0);
    EXPECT_EQ(buffer.wordCount, 30u * 40 + 30 + 1);
}

TEST(CgBuffer, BlankAndTransparentFill) {
    testsupport::EngineScope scope;
    gfx::CgObject object;
    object.hasAlpha = 1;
    // The virtual clock is set so that the load time stamped by clearCgToBlank can be compared.
    scope->platform.clock.virtualNow = 77;
    ASSERT_EQ(gfx::clearCgToBlank(object), 0);
    imagetest::expectBlank(object);
    EXPECT_EQ(object.lastLoadTime, 77u);

    // A 3 × 2 buffer holds 6 image words followed by the spare row of 3 and the spare pixel, which
    // are words 6 to 9.
    ASSERT_EQ(gfx::allocateCgPixels(object.basePixels, 3, 2, nullptr), 0);
    object.width = 3;
    object.height = 2;
    const uint32_t before[6] = {0x00000000, 0x00FFFFFF, 0x01000000, 0xFF123456, 0x00ABCDEF, 0x80808080};
    // Only words whose top byte is 0 become 0x00808080. 0x01000000, 0xFF123456 and 0x80808080 keep
    // their values.
    const uint32_t after[6] = {0x00808080, 0x00808080, 0x01000000, 0xFF123456, 0x00808080, 0x80808080};
    uint32_t* p = object.basePixels.data();
    for (int i = 0; i < 6; i++) p[i] = before[i];
    p[6] = p[7] = p[8] = p[9] = 0;          // the spare row and pixel are not image
    gfx::normaliseTransparentPixels(object);
    for (int i = 0; i < 6; i++) EXPECT_EQ(p[i], after[i]) << i;
    for (int i = 6; i < 10; i++) EXPECT_EQ(p[i], 0u) << i;
}

// createCgObject makes a group node at the path, with its last argument as the node's order. It
// also gives the object a zeroed buffer of the given size and points pixels at that buffer.
TEST(CgBuffer, CreateCgObject) {
    testsupport::EngineScope scope;
    ASSERT_EQ(core::createTrees(scope->trees), 0);
    core::ObjectNode* root = scope->trees.roots[core::CG_TREE];

    gfx::CgObject* menu = gfx::createCgObject("W0/menu", 5, 4, 7);
    ASSERT_NE(menu, nullptr);
    core::ObjectNode* node = core::findObject(root, "W0/menu", core::FIND_GROUP);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->payload, menu);
    EXPECT_EQ(node->order, 7);
    EXPECT_EQ(menu->width, 5);
    EXPECT_EQ(menu->loadedHeight, 4);
    EXPECT_EQ(menu->pixels, menu->basePixels.data());
    // Every word must be zero, the spare row and pixel included.
    for (uint64_t i = 0; i < menu->basePixels.wordCount; i++) ASSERT_EQ(menu->basePixels.data()[i], 0u) << i;

    // the same path again: the node and its object stay, the buffer takes the new size
    menu->basePixels.data()[0] = 0xFFFFFFFF;
    // A second call on the same path returns the same object. The buffer takes the new size and is
    // cleared again, so word 0, set to all ones, reads 0, and the node's order becomes 3.
    EXPECT_EQ(gfx::createCgObject("W0/menu", 6, 2, 3), menu);
    EXPECT_EQ(menu->width, 6);
    EXPECT_EQ(menu->basePixels.data()[0], 0u);
    EXPECT_EQ(node->order, 3);

    // the window's own layer set, made by the tree set-up without a record, gets one
    gfx::CgObject* w0 = gfx::createCgObject("W0", 800, 600, 1);
    ASSERT_NE(w0, nullptr);
    EXPECT_EQ(core::findObject(root, "W0", core::FIND_GROUP)->payload, w0);

    platformtest::StderrCapture quiet;
    // A path through a group that does not exist fails with 100230. An oversized request fails
    // with the size report number and leaves no node behind.
    EXPECT_EQ(gfx::createCgObject("W0/none/x", 1, 1, 0), nullptr);
    EXPECT_EQ(scope->errors.lastReportNumber, 100230);
    EXPECT_EQ(gfx::createCgObject("W0/big", 8193, 1, 0), nullptr);
    EXPECT_EQ(scope->errors.lastReportNumber, 100010);
    EXPECT_EQ(core::findObject(root, "W0/big", core::FIND_GROUP), nullptr);
    core::destroyTrees(scope->trees);     // releases the records (checked by the sanitizer build)
}

}  // namespace
