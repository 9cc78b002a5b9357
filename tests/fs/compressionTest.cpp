// zlib and Snappy adapters: round trips, result codes, corrupt streams and two threads at once.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

#include "fs/compression.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Text-like data that compresses, with a stretch of noise.
Bytes sampleData(size_t size, uint32_t seed) {
    Bytes out(size);
    std::mt19937 rng(seed);
    // Bytes in every 97-byte block whose block index modulo 5 is 3 are noise from the seeded
    // generator, and all other bytes repeat the seven-character pattern; for example, bytes 0 to
    // 290 are pattern and bytes 291 to 387 are noise. A given seed always gives the same data.
    for (size_t i = 0; i < size; ++i) out[i] = (i / 97) % 5 == 3 ? static_cast<uint8_t>(rng()) : static_cast<uint8_t>("zethra "[i % 7]);
    return out;
}

// The buffer is sized by zlbCompressBound and its capacity goes in through length, which comes
// back as the written count. EXPECT is used because gtest ASSERT macros only work in functions
// returning void.
Bytes zlibPack(const Bytes& in, int level) {
    Bytes out(fs::zlbCompressBound(static_cast<uint32_t>(in.size())));
    uint32_t length = static_cast<uint32_t>(out.size());
    EXPECT_EQ(fs::zlbCompress(out.data(), &length, in.data(), static_cast<uint32_t>(in.size()), level), fs::ZLB_OK);
    out.resize(length);
    return out;
}

// Same capacity-in, written-length-out pattern as zlibPack; the Snappy adapter reports success as
// 0.
Bytes snappyPack(const Bytes& in) {
    Bytes out(fs::ZTSnp_CompressedLength(static_cast<uint32_t>(in.size())));
    uint32_t length = static_cast<uint32_t>(out.size());
    EXPECT_EQ(fs::ZTSnp_Compress(in.data(), static_cast<uint32_t>(in.size()), out.data(), &length), 0);
    out.resize(length);
    return out;
}

TEST(Zlib, RoundTripAtEveryLevel) {
    const Bytes data = sampleData(70000, 1);
    // Every level from 0 to 9 must round-trip exactly, but only levels above 0 are held to
    // producing output smaller than the input.
    for (int level = 0; level <= 9; ++level) {
        Bytes packed = zlibPack(data, level);
        Bytes out(data.size());
        uint32_t length = static_cast<uint32_t>(out.size());
        ASSERT_EQ(fs::zlbUncompress(out.data(), &length, packed.data(), static_cast<uint32_t>(packed.size())), fs::ZLB_OK) << level;
        EXPECT_EQ(length, data.size());
        EXPECT_TRUE(out == data) << level;
        if (level > 0) {
            EXPECT_LT(packed.size(), data.size()) << level;
        }
    }
    // room to spare: the written length is reported
    Bytes packed = zlibPack(data, 6);
    // A destination with 100 spare bytes must still report the 70000 bytes actually written, not
    // the 70100 capacity.
    Bytes roomy(data.size() + 100);
    uint32_t length = static_cast<uint32_t>(roomy.size());
    ASSERT_EQ(fs::zlbUncompress(roomy.data(), &length, packed.data(), static_cast<uint32_t>(packed.size())), fs::ZLB_OK);
    EXPECT_EQ(length, data.size());
}

TEST(Zlib, EmptyInput) {
    // Even an empty input yields a non-empty stream, because a zlib stream always carries its
    // header and checksum trailer.
    Bytes packed = zlibPack({}, 9);
    EXPECT_FALSE(packed.empty());
    // Nothing is inflated, so four bytes of room are enough and length drops from 4 to 0.
    uint8_t out[4];
    uint32_t length = sizeof out;
    EXPECT_EQ(fs::zlbUncompress(out, &length, packed.data(), static_cast<uint32_t>(packed.size())), fs::ZLB_OK);
    EXPECT_EQ(length, 0u);
}

TEST(Zlib, ResultCodes) {
    const Bytes data = sampleData(5000, 2);
    Bytes packed = zlibPack(data, 9);
    Bytes out(data.size());

    // The buffer holds 5000 bytes, but only 4999 are offered, so inflating runs out of room and
    // gives ZLB_BUF_ERROR rather than a data error.
    uint32_t length = static_cast<uint32_t>(data.size() - 1);   // one byte short
    EXPECT_EQ(fs::zlbUncompress(out.data(), &length, packed.data(), static_cast<uint32_t>(packed.size())), fs::ZLB_BUF_ERROR);

    // These bytes do not begin a valid zlib stream, so the decoder refuses them as data rather
    // than as a lack of room.
    const Bytes garbage = sampleData(300, 3);
    length = static_cast<uint32_t>(out.size());
    EXPECT_EQ(fs::zlbUncompress(out.data(), &length, garbage.data(), static_cast<uint32_t>(garbage.size())), fs::ZLB_DATA_ERROR);

    Bytes badChecksum = packed;
    badChecksum.back() ^= 1;                                  // the Adler-32 trailer
    length = static_cast<uint32_t>(out.size());
    EXPECT_EQ(fs::zlbUncompress(out.data(), &length, badChecksum.data(), static_cast<uint32_t>(badChecksum.size())), fs::ZLB_DATA_ERROR);

    length = static_cast<uint32_t>(out.size());
    // An input length of zero is treated as a broken stream, not as an empty one.
    EXPECT_EQ(fs::zlbUncompress(out.data(), &length, packed.data(), 0), fs::ZLB_DATA_ERROR);

    Bytes tiny(4);
    length = static_cast<uint32_t>(tiny.size());
    // Compression also reports ZLB_BUF_ERROR when four bytes cannot hold the output.
    EXPECT_EQ(fs::zlbCompress(tiny.data(), &length, data.data(), static_cast<uint32_t>(data.size()), 9), fs::ZLB_BUF_ERROR);
    length = static_cast<uint32_t>(out.size());
    // Level 10 lies outside 0..9 and is refused as a stream error.
    EXPECT_EQ(fs::zlbCompress(out.data(), &length, data.data(), static_cast<uint32_t>(data.size()), 10), fs::ZLB_STREAM_ERROR);
}

TEST(Zlib, CompressBoundCoversNoise) {
    Bytes noise(100000);
    std::mt19937 rng(4);
    // Random bytes do not compress, so this checks that the bound still covers the growth at level
    // 0, 1 and 9.
    for (uint8_t& b : noise) b = static_cast<uint8_t>(rng());
    for (int level : {0, 1, 9}) {
        Bytes packed = zlibPack(noise, level);
        EXPECT_LE(packed.size(), fs::zlbCompressBound(static_cast<uint32_t>(noise.size())));
    }
}

TEST(Zlib, CorruptStreamsFailOrGiveTheOriginalBytes) {
    const Bytes data = sampleData(600, 5);
    const Bytes packed = zlibPack(data, 9);
    for (size_t n = 0; n < packed.size(); ++n) {
        Bytes prefix(packed.begin(), packed.begin() + static_cast<long>(n));   // exact-size copy: ASan sees overreads
        Bytes out(data.size());
        uint32_t length = static_cast<uint32_t>(out.size());
        // Every proper prefix, from 0 bytes up to one byte short, must fail, since without the
        // full trailer the checksum cannot be confirmed.
        EXPECT_NE(fs::zlbUncompress(out.data(), &length, prefix.data(), static_cast<uint32_t>(prefix.size())), fs::ZLB_OK) << n;
    }
    for (size_t i = 0; i < packed.size(); ++i) {
        // Each byte is damaged three ways: low bit, high bit and all bits.
        for (uint8_t flip : {0x01, 0x80, 0xff}) {
            Bytes bad = packed;
            bad[i] ^= flip;
            Bytes out(data.size());
            uint32_t length = static_cast<uint32_t>(out.size());
            int rc = fs::zlbUncompress(out.data(), &length, bad.data(), static_cast<uint32_t>(bad.size()));
            // A damaged stream may fail in either of two ways or still succeed. In every case the
            // reported length must stay within the buffer.
            EXPECT_TRUE(rc == fs::ZLB_OK || rc == fs::ZLB_DATA_ERROR || rc == fs::ZLB_BUF_ERROR) << i;
            EXPECT_LE(length, out.size());
            // the check sum lets no change through: a stream that still inflates had only a padding
            // bit after the last block changed, and gives the original bytes
            if (rc == fs::ZLB_OK) {
                EXPECT_EQ(length, data.size()) << i;
                EXPECT_EQ(out, data) << i;
            }
        }
    }
}

TEST(Snappy, RoundTrip) {
    // Sizes run from empty to 200000 bytes. The destination gets one spare byte, so the returned
    // length must report the exact size, not the capacity.
    for (size_t size : {size_t(0), size_t(1), size_t(100), size_t(200000)}) {
        const Bytes data = sampleData(size, 6);
        Bytes packed = snappyPack(data);
        uint32_t declared = 0;
        // The declared length is read from the stream's leading varint without decoding the body.
        ASSERT_EQ(fs::ZTSnp_UncompressedLength(packed.data(), static_cast<uint32_t>(packed.size()), &declared), 0);
        EXPECT_EQ(declared, size);
        Bytes out(size + 1);
        uint32_t length = static_cast<uint32_t>(out.size());
        ASSERT_EQ(fs::ZTSnp_Uncompress(packed.data(), static_cast<uint32_t>(packed.size()), out.data(), &length), 0) << size;
        EXPECT_EQ(length, size);
        EXPECT_TRUE(std::equal(data.begin(), data.end(), out.begin()));
    }
}

TEST(Snappy, DeclaredLengthLargerThanDestinationIsRefused) {
    const Bytes data = sampleData(1000, 7);
    Bytes packed = snappyPack(data);
    // The buffer is one byte short of the declared 1000 and is pre-filled with 0xAB, so the loop
    // below shows the refusal happens before any byte is written.
    Bytes out(999, 0xAB);
    uint32_t length = static_cast<uint32_t>(out.size());
    EXPECT_NE(fs::ZTSnp_Uncompress(packed.data(), static_cast<uint32_t>(packed.size()), out.data(), &length), 0);
    EXPECT_EQ(length, 999u);
    for (uint8_t b : out) ASSERT_EQ(b, 0xAB);                 // nothing written

    // a stream that claims more than its tags produce
    Bytes lying = packed;
    lying[0] = static_cast<uint8_t>(lying[0] + 1);            // declared 1000 (varint E8 07) becomes 1001
    // The destination has 2000 bytes of room, so this failure comes from the tags falling short of
    // the declared length and not from a lack of space.
    Bytes roomy(2000);
    length = static_cast<uint32_t>(roomy.size());
    EXPECT_NE(fs::ZTSnp_Uncompress(lying.data(), static_cast<uint32_t>(lying.size()), roomy.data(), &length), 0);
}

TEST(Snappy, GarbageIsRejected) {
    // Every byte has its continuation bit set, so the length varint never ends inside the input.
    const uint8_t endlessVarint[] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
    uint32_t n = 0;
    EXPECT_NE(fs::ZTSnp_UncompressedLength(endlessVarint, sizeof endlessVarint, &n), 0);
    uint8_t out[64];
    uint32_t length = sizeof out;
    EXPECT_NE(fs::ZTSnp_Uncompress(endlessVarint, sizeof endlessVarint, out, &length), 0);
    const uint8_t copyBeforeStart[] = {0x08, 0x05, 0x00};     // 8 bytes declared, a copy from offset 0
    length = sizeof out;
    EXPECT_NE(fs::ZTSnp_Uncompress(copyBeforeStart, sizeof copyBeforeStart, out, &length), 0);
    length = sizeof out;
    // With zero input bytes there is not even a length varint, so decoding must fail.
    EXPECT_NE(fs::ZTSnp_Uncompress(copyBeforeStart, 0, out, &length), 0);
}

TEST(Snappy, CorruptStreamsNeverReadOrWriteOutOfBounds) {
    const Bytes data = sampleData(700, 8);
    const Bytes packed = snappyPack(data);
    for (size_t n = 0; n < packed.size(); ++n) {
        Bytes prefix(packed.begin(), packed.begin() + static_cast<long>(n));
        Bytes out(data.size());
        uint32_t length = static_cast<uint32_t>(out.size());
        EXPECT_NE(fs::ZTSnp_Uncompress(prefix.data(), static_cast<uint32_t>(prefix.size()), out.data(), &length), 0) << n;
    }
    for (size_t i = 0; i < packed.size(); ++i) {
        for (uint8_t flip : {0x01, 0x40, 0xff}) {
            Bytes bad = packed;
            bad[i] ^= flip;
            Bytes out(data.size());
            uint32_t length = static_cast<uint32_t>(out.size());
            // Decoding damaged streams may still succeed. Only successes are checked, and their
            // length must stay within the buffer.
            if (fs::ZTSnp_Uncompress(bad.data(), static_cast<uint32_t>(bad.size()), out.data(), &length) == 0) {
                EXPECT_LE(length, out.size());
            }
        }
    }
}

TEST(Compression, TwoThreadsAtOnce) {
    const Bytes a = sampleData(300000, 9), b = sampleData(250000, 10);
    const Bytes za = zlibPack(a, 6), zb = zlibPack(b, 6), sa = snappyPack(a), sb = snappyPack(b);
    // Each thread decodes its own pair 40 times, zlib then Snappy, into one buffer. The buffer is
    // zeroed between the two, so Snappy cannot pass by leaving zlib's output in place. Failures go
    // to a separate counter per thread.
    auto work = [](const Bytes* data, const Bytes* z, const Bytes* s, int* failures) {
        Bytes out(data->size());
        for (int round = 0; round < 40; ++round) {
            uint32_t length = static_cast<uint32_t>(out.size());
            // Any non-zero result or any mismatch with the original counts as one failure.
            if (fs::zlbUncompress(out.data(), &length, z->data(), static_cast<uint32_t>(z->size())) != 0 || out != *data) ++*failures;
            std::fill(out.begin(), out.end(), 0);
            length = static_cast<uint32_t>(out.size());
            if (fs::ZTSnp_Uncompress(s->data(), static_cast<uint32_t>(s->size()), out.data(), &length) != 0 || out != *data) ++*failures;
        }
    };
    int failuresA = 0, failuresB = 0;
    // The pointers refer to locals, which stay alive because both threads are joined before the
    // counters are read.
    std::thread ta(work, &a, &za, &sa, &failuresA);
    std::thread tb(work, &b, &zb, &sb, &failuresB);
    ta.join();
    tb.join();
    EXPECT_EQ(failuresA, 0);
    EXPECT_EQ(failuresB, 0);
}

TEST(Compression, LibraryVersions) {
    std::string text = fs::compressionLibraryVersions();
    // Each of the three library names must appear, followed by a version starting with "1.".
    EXPECT_NE(text.find("libdeflate 1."), std::string::npos) << text;
    EXPECT_NE(text.find("zlib 1."), std::string::npos) << text;
    EXPECT_NE(text.find("snappy 1."), std::string::npos) << text;
}

}  // namespace
