// Sequence files held in memory, loaded and shown without scripts: selected byte flips over the
// header, the tables and the start of every part, each either refused with 104010 (the sequence
// before it kept) or loaded and shown frame by frame; and a loaded file's tables left as they were.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/objectTree.h"
#include "gfx/imageLoad.h"
#include "gfx/layers.h"
#include "gfx/sequenceFixtures.h"
#include "gfx/sequences.h"
#include "support/testSupport.h"

namespace {

platform::Buffer bufferOf(const std::string& bytes) {
    platform::Buffer b = platform::allocBuffer(bytes.size());
    if (!bytes.empty()) std::memcpy(b.get(), bytes.data(), bytes.size());
    return b;
}

// A layer W0/s in a fresh tree.
gfx::CgObject* makeLayer(testsupport::EngineScope& scope) {
    EXPECT_EQ(core::createTrees(scope->trees), 0);
    EXPECT_NE(gfx::createCgObject("W0", 64, 64, 1), nullptr);
    return gfx::createLayer("W0/s", 1, 4, 4);
}

int load(gfx::CgObject& r, const std::string& bytes) {
    return gfx::setImageSequence(r, bufferOf(bytes), bytes.size(), "flip.seq");
}

TEST(Sequences, ByteFlipsAreRefusedOrShownSafely) {
    testsupport::EngineScope scope;
    gfx::CgObject* r = makeLayer(scope);
    ASSERT_NE(r, nullptr);
    core::ObjectNode* node = core::findObject(scope->trees.roots[core::CG_TREE], "W0/s", core::FIND_LEAF);
    seqtest::HandFrame a{seqtest::flatJpeg(8, 8, 1, 2, 3), seqtest::splitGreyJpeg(8, 8, 4, 0, 255)};
    seqtest::HandFrame b{seqtest::flatJpeg(16, 8, 1, 2, 3), seqtest::splitGreyJpeg(24, 8, 8, 0, 255)};
    const std::string good = seqtest::handMadeSequence({a, b, a}, 1);
    const std::string other = seqtest::handMadeSequence({b}, 0);
    std::vector<size_t> positions;
    for (size_t p = 0; p < 32 + 12 * 3; p++) positions.push_back(p);
    for (uint32_t i = 0; i < 3; i++) {
        const uint32_t offset = seqtest::getU32(good, 32 + 4 * i), colour = seqtest::getU32(good, 44 + 4 * i);
        for (uint32_t k = 0; k < 24; k++) {
            positions.push_back(offset + k);
            positions.push_back(offset + colour + k);
        }
    }
    positions.push_back(good.size() - 1);
    int refused = 0, shown = 0;
    for (size_t p : positions)
        for (uint8_t value : {uint8_t{0x00}, uint8_t{0xFF}, uint8_t{0x80}, uint8_t{0x7F}}) {
            SCOPED_TRACE("byte " + std::to_string(p) + " = " + std::to_string(value));
            ASSERT_EQ(load(*r, other), 0);
            std::string flipped = good;
            flipped[p] = static_cast<char>(value);
            scope->errors.lastReportNumber = 0;
            if (load(*r, flipped) < 0) {
                refused++;
                EXPECT_EQ(scope->errors.lastReportNumber, 104010);
                ASSERT_NE(r->sequence, nullptr);
                EXPECT_EQ(r->sequence->header.frameCount, 1u);   // the sequence before stays
                scope->host.stopRequested = false;
                continue;
            }
            shown++;
            for (int64_t k = -1; k <= 3; k++) ASSERT_EQ(gfx::showSequenceFrame(node, k), 0);
            ASSERT_GE(r->width, 1);
            ASSERT_GE(r->basePixels.wordCount, uint64_t(r->width) * uint64_t(r->height));
        }
    EXPECT_GT(refused, 0);                  // both outcomes were met
    EXPECT_GT(shown, 0);
}

// Unscrambling touches only the frame data: the header and tables read the same after the load.
TEST(Sequences, LoadingLeavesTheTablesAsTheyWere) {
    testsupport::EngineScope scope;
    gfx::CgObject* r = makeLayer(scope);
    ASSERT_NE(r, nullptr);
    seqtest::HandFrame a{seqtest::flatJpeg(8, 8, 1, 2, 3), seqtest::splitGreyJpeg(8, 8, 4, 0, 255)};
    const std::string good = seqtest::handMadeSequence({a, a}, 1, 1, 2, 3);
    ASSERT_EQ(load(*r, good), 0);
    ASSERT_NE(r->sequence, nullptr);
    const uint8_t* bytes = r->sequence->file.get();
    EXPECT_EQ(std::memcmp(bytes, good.data(), 32 + 24), 0);
    const uint32_t offset = seqtest::getU32(good, 36), colour = seqtest::getU32(good, 44);
    EXPECT_EQ(bytes[offset], 0xFF);         // each part starts with the JPEG marker once unscrambled
    EXPECT_EQ(bytes[offset + 1], 0xD8);
    EXPECT_EQ(bytes[offset + colour], 0xFF);
    EXPECT_EQ(bytes[offset + colour + 1], 0xD8);
    EXPECT_EQ(r->sequence->fileSize, good.size());
}

}  // namespace
