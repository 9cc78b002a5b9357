// Helpers of the image loader tests: the committed fixtures, decoding a file held in memory with
// its printed messages captured, and checks that every failure leaves a consistent blank CG.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fs/fs.h"
#include "gfx/cgBuffer.h"
#include "gfx/imageLoad.h"
#include "platform/platformTestSupport.h"
#include "support/testSupport.h"

namespace imagetest {

using Bytes = std::vector<uint8_t>;

inline Bytes fixture(const std::string& name) {
    std::string text = testsupport::readFile(std::string(ZETHRA_SOURCE_DIR) + "/tests/gfx/fixtures/" + name);
    EXPECT_FALSE(text.empty()) << "missing fixture " << name;
    return Bytes(text.begin(), text.end());
}

// One decode: its result, what it printed (errors and message boxes) and the reported number.
struct Decoded {
    int rc = 0;
    std::string printed;
    int errorNumber = 0;
};

inline Decoded decode(gfx::CgObject& object, const Bytes& file, int fileType, const char* name = "test") {
    core::Engine& e = core::engine();
    e.errors.lastReportNumber = 0;
    e.host.stopRequested = 0;
    Decoded d;
    {
        platformtest::StderrCapture capture;
        d.rc = gfx::decodeCgImage(object, file.data(), file.size(), fileType, name);
        d.printed = capture.text;
    }
    d.errorNumber = e.errors.lastReportNumber;
    return d;
}

inline bool showedMessage(const Decoded& d, const std::string& text) {
    return d.printed.find("zethra: message: : " + text + " ->") != std::string::npos;
}

inline uint32_t pixel(const gfx::CgObject& object, int x, int y) {
    return object.basePixels.data()[static_cast<size_t>(y) * static_cast<size_t>(object.width) + static_cast<size_t>(x)];
}

// The object's fields agree with its buffer: pixels is the base buffer and it holds the image
// and its spare row and pixel.
inline void expectConsistent(const gfx::CgObject& object) {
    ASSERT_GE(object.width, 0);
    ASSERT_GE(object.height, 0);
    EXPECT_EQ(object.pixels, object.basePixels.data());
    EXPECT_EQ(object.basePixels.wordCount, gfx::cgAllocationBytes(object.width, object.height) / 4);
    EXPECT_EQ(object.loadedWidth, object.width);
    EXPECT_EQ(object.loadedHeight, object.height);
}

inline void expectBlank(const gfx::CgObject& object) {
    EXPECT_EQ(object.width, 1);
    EXPECT_EQ(object.height, 1);
    EXPECT_EQ(object.hasAlpha, 0);
    ASSERT_NE(object.basePixels.data(), nullptr);
    EXPECT_EQ(object.basePixels.data()[0], 0u);
    expectConsistent(object);
}

// Every prefix of `file` and every byte flipped in turn: each decode either succeeds with a
// consistent object or fails leaving the blank CG; nothing reads outside the file (sanitizers).
// Returns how many of the damaged files decoded.
inline int decodeDamaged(const Bytes& file, int fileType) {
    gfx::CgObject object;
    int decoded = 0;
    for (size_t n = 0; n < file.size(); n++) {
        Bytes prefix(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(n));
        Decoded d = decode(object, prefix, fileType);
        if (d.rc == 0) {
            decoded++;
            expectConsistent(object);
        } else {
            expectBlank(object);
        }
    }
    for (size_t i = 0; i < file.size(); i++) {
        for (uint8_t mask : {uint8_t(0xFF), uint8_t(0x01), uint8_t(0x80)}) {
            Bytes flipped = file;
            flipped[i] ^= mask;
            Decoded d = decode(object, flipped, fileType);
            if (d.rc == 0) {
                decoded++;
                expectConsistent(object);
            } else {
                expectBlank(object);
            }
        }
    }
    return decoded;
}

// Little-endian writer for hand-made files.
struct Writer {
    Bytes b;
    Writer& u8(uint32_t v) {
        b.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    Writer& u16(uint32_t v) { return u8(v).u8(v >> 8); }
    Writer& u32(uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    Writer& raw(const Bytes& bytes) {
        b.insert(b.end(), bytes.begin(), bytes.end());
        return *this;
    }
    Writer& text(const char* s) {
        while (*s) b.push_back(static_cast<uint8_t>(*s++));
        return *this;
    }
};

}  // namespace imagetest
