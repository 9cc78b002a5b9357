// The sequence file's shared pieces: the key setting, the position-based scrambling, the whole-file
// check on every prefix of a good file, and the JPEG plane decoder's component and size rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfx/sequenceFixtures.h"
#include "gfx/sequenceFormat.h"

namespace {

TEST(SequenceFormat, KeyTextsAcceptedAndRefused) {
    const gfx::SequenceKey marker = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    struct Case {
        const char* text;
        bool accepted;
        uint8_t first, last;                // key[0] and key[15] when accepted
    };
    const Case cases[] = {
        {"000102030405060708090a0b0c0d0eff", true, 0x00, 0xFF},
        {"A0B1C2D3E4F5061728394A5B6C7D8E9F", true, 0xA0, 0x9F},
        {"  5a1ce347920b6df821b47e39c58013af\t", true, 0x5A, 0xAF},
        {"000102030405060708090a0b0c0d0ef", false, 0, 0},     // 31 digits
        {"000102030405060708090a0b0c0d0eff0", false, 0, 0},   // 33 digits
        {"000102030405060708090a0b0c0d0egf", false, 0, 0},    // not a hex digit
        {"0x0102030405060708090a0b0c0d0eff", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        gfx::SequenceKey key = marker;
        EXPECT_EQ(gfx::parseSequenceKey(c.text, key), c.accepted ? 0 : -1);
        if (c.accepted) {
            EXPECT_EQ(key[0], c.first);
            EXPECT_EQ(key[15], c.last);
        } else {
            EXPECT_EQ(key, marker);         // a refused text changes nothing
        }
    }
    gfx::SequenceSettings s;
    EXPECT_EQ(gfx::setSequenceSetting(s, "packNameKey", "12"), 0);
    EXPECT_EQ(gfx::setSequenceSetting(s, "SEQUENCEKEY", "ffffffffffffffffffffffffffffffff"), 1);
    EXPECT_EQ(s.key[7], 0xFF);
    EXPECT_EQ(gfx::setSequenceSetting(s, "sequenceKey", "ff"), -1);
    for (size_t i = 0; i < 16; i++) EXPECT_EQ(gfx::DEFAULT_SEQUENCE_KEY[i], seqtest::DEFAULT_KEY[i]) << i;
}

// Byte p is XORed with key[p % 16]: positions 0, 15, 16 and 33 of a part, and scrambling twice
// gives the bytes back.
TEST(SequenceFormat, ScramblingRepeatsEverySixteenPositions) {
    gfx::SequenceSettings s;
    std::vector<uint8_t> bytes(40, 0);
    gfx::scrambleSequencePart(bytes.data(), bytes.size(), s);
    for (size_t p : {size_t{0}, size_t{15}, size_t{16}, size_t{33}, size_t{39}})
        EXPECT_EQ(bytes[p], seqtest::DEFAULT_KEY[p % 16]) << "position " << p;
    gfx::scrambleSequencePart(bytes.data(), bytes.size(), s);
    EXPECT_EQ(bytes, std::vector<uint8_t>(40, 0));
}

// Every prefix of a good file is refused (the last frame always ends at the end of the file); the
// whole file is accepted with its header values.
TEST(SequenceFormat, EveryPrefixOfAGoodFileIsRefused) {
    seqtest::HandFrame a{seqtest::flatJpeg(8, 8, 1, 2, 3), seqtest::splitGreyJpeg(8, 8, 4, 0, 255)};
    seqtest::HandFrame b{seqtest::flatJpeg(16, 8, 1, 2, 3), seqtest::splitGreyJpeg(16, 8, 4, 0, 255)};
    const std::string file = seqtest::handMadeSequence({a, b}, 1, 11, 12, 13);
    const auto* data = reinterpret_cast<const uint8_t*>(file.data());
    gfx::SequenceHeader h;
    for (size_t n = 0; n < file.size(); n++) ASSERT_EQ(gfx::checkSequenceFile(data, n, h), -1) << "prefix " << n;
    ASSERT_EQ(gfx::checkSequenceFile(data, file.size(), h), 0);
    EXPECT_EQ(h.frameCount, 2u);
    EXPECT_EQ(h.alphaFlag, 1u);
    EXPECT_EQ(h.values[0], 11u);
    EXPECT_EQ(h.values[2], 13u);
    const gfx::SequenceFrame f = gfx::sequenceFrameAt(data, 2, 1);
    EXPECT_EQ(f.offset, 32 + 24 + a.colour.size() + a.alpha.size());
    EXPECT_EQ(f.colourSize, b.colour.size());
    EXPECT_EQ(f.alphaSize, b.alpha.size());
}

// The decoder accepts only the component count asked for, refuses damaged data and images beyond
// the CG limits (8192 accepted, 8193 refused, either side).
TEST(SequenceFormat, JpegPlanesByComponentsAndSize) {
    const std::vector<uint8_t> colour = seqtest::flatJpeg(16, 8, 200, 100, 50);
    const std::vector<uint8_t> grey = seqtest::splitGreyJpeg(16, 8, 8, 10, 250);
    std::vector<uint8_t> cut = colour;
    cut.resize(colour.size() * 2 / 3);
    std::vector<uint8_t> scanCut = seqtest::noiseJpeg(64, 64);
    scanCut.resize(scanCut.size() - 64);
    const std::vector<uint8_t> wide = seqtest::flatJpeg(8192, 1, 1, 2, 3), wider = seqtest::flatJpeg(8193, 1, 1, 2, 3);
    const std::vector<uint8_t> tall = seqtest::flatJpeg(1, 8192, 1, 2, 3), taller = seqtest::flatJpeg(1, 8193, 1, 2, 3);
    struct Case {
        const char* what;
        const std::vector<uint8_t>* data;
        int components, result, gotComponents;
    };
    const std::vector<uint8_t> junk(200, 0x42), empty;
    const Case cases[] = {
        {"colour as colour", &colour, 3, gfx::PLANE_OK, 3},
        {"colour as grey", &colour, 1, gfx::PLANE_WRONG_COMPONENTS, 0},
        {"colour as either", &colour, 0, gfx::PLANE_OK, 3},
        {"grey as grey", &grey, 1, gfx::PLANE_OK, 1},
        {"grey as colour", &grey, 3, gfx::PLANE_WRONG_COMPONENTS, 0},
        {"grey as either", &grey, 0, gfx::PLANE_OK, 1},
        {"cut short", &cut, 3, gfx::PLANE_DAMAGED, 0},
        {"scan cut short", &scanCut, 3, gfx::PLANE_DAMAGED, 0},
        {"not a JPEG", &junk, 3, gfx::PLANE_DAMAGED, 0},
        {"no bytes", &empty, 3, gfx::PLANE_DAMAGED, 0},
        {"8192 wide", &wide, 3, gfx::PLANE_OK, 3},
        {"8193 wide", &wider, 3, gfx::PLANE_TOO_LARGE, 0},
        {"8192 tall", &tall, 3, gfx::PLANE_OK, 3},
        {"8193 tall", &taller, 3, gfx::PLANE_TOO_LARGE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.data == &junk || c.data == &empty || c.data->size() > 100);
        gfx::JpegPlane plane;
        EXPECT_EQ(gfx::decodeJpegPlane(c.data->data(), c.data->size(), c.components, plane), c.result);
        EXPECT_EQ(plane.components, c.gotComponents);
        if (c.result != gfx::PLANE_OK) {
            EXPECT_TRUE(plane.bytes.empty());
            continue;
        }
        EXPECT_EQ(plane.bytes.size(), size_t(plane.width) * size_t(plane.height) * (c.gotComponents == 3 ? 4 : 1));
    }
    gfx::JpegPlane plane;
    ASSERT_EQ(gfx::decodeJpegPlane(colour.data(), colour.size(), 3, plane), gfx::PLANE_OK);
    EXPECT_EQ(plane.width, 16);
    EXPECT_EQ(plane.height, 8);
    EXPECT_NEAR(plane.bytes[0], 50, 3);     // B, G, R, 255
    EXPECT_NEAR(plane.bytes[2], 200, 3);
    EXPECT_EQ(plane.bytes[3], 255);
    ASSERT_EQ(gfx::decodeJpegPlane(grey.data(), grey.size(), 1, plane), gfx::PLANE_OK);
    EXPECT_EQ(plane.bytes[0], 10);
    EXPECT_EQ(plane.bytes[15], 250);
}

}  // namespace
