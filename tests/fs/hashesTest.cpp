// CRC-32 and MurmurHash2 against values computed with the published algorithms.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fs/fs.h"

namespace {

// Each case pairs input bytes with both expected hashes; bytes is a std::string, and the last case
// is built with an explicit length so its embedded zero byte counts.
struct HashCase {
    std::string bytes;
    uint32_t crc;
    uint32_t murmur;
};

// Expected values from an independent implementation of each published algorithm.
const HashCase CASES[] = {
    {"", 0x00000000, 0x00000000},
    {"a", 0xe8b7be43, 0x92685f5e},
    {"ab", 0x9e83486d, 0x1aa14063},
    {"abc", 0x352441c2, 0x13577c9b},
    {"abcd", 0xed82cd11, 0x26873021},
    {"ztbin\\ztc.zbn", 0xf982e789, 0x74f12ee7},
    {"The quick brown fox jumps over the lazy dog", 0x414fa339, 0x212729d0},
    {std::string("\x82\xa0\xff\x00\x5c", 5), 0x9c2a24d8, 0x0eb093e8},
};

TEST(Hashes, KnownValues) {
    for (const HashCase& c : CASES) {
        EXPECT_EQ(fs::crc32(c.bytes.data(), c.bytes.size()), c.crc) << testing::PrintToString(c.bytes);
        EXPECT_EQ(fs::murmurHash2(c.bytes.data(), c.bytes.size()), c.murmur) << testing::PrintToString(c.bytes);
    }
    // The input "123456789" has the standard CRC-32 check value 0xCBF43926, an anchor that does
    // not depend on the table above.
    EXPECT_EQ(fs::crc32("123456789", 9), 0xCBF43926u);
}

TEST(Hashes, UnalignedInputHashesAlike) {
    const std::string text = "The quick brown fox jumps over the lazy dog";
    char buffer[64] = {};
    // Starting one byte into the buffer puts the text at an odd address; both hashes must still
    // equal the aligned results.
    std::memcpy(buffer + 1, text.data(), text.size());
    EXPECT_EQ(fs::murmurHash2(buffer + 1, text.size()), 0x212729d0u);
    EXPECT_EQ(fs::crc32(buffer + 1, text.size()), 0x414fa339u);
}

}  // namespace
