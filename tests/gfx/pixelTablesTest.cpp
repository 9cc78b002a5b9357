// The lookup tables against their formulas, written here independently with real arithmetic.
#include <gtest/gtest.h>

#include <cmath>

#include "gfx/pixelTables.h"

namespace {

using gfx::PixelTables;

// Floors the real quotient, so a negative numerator rounds toward minus infinity. In case 15, (s -
// 128)·x / k is negative whenever s < 128, and there floor and integer division differ.
int floorDiv(double num, double den) { return static_cast<int>(std::floor(num / den)); }

// B(s, d) of each mode, straight from the mode table's formulas.
int expectedBlend(int mode, int s, int d) {
    // Each case is an independent formula for one mode. Any mode outside 0..18 falls through to
    // -1, which the range assertions in the exhaustive test then report.
    switch (mode) {
    case 0: return s;
    case 1: return std::min(255, d + s);
    case 2: return std::max(0, s - d);
    case 3: return floorDiv(s * d, 255);
    // For d = 0 the result is 255 if s is above zero, else 0. Otherwise 255·s/d is capped, e.g. s
    // = 100, d = 200 gives 127.
    case 4: return d == 0 ? (s > 0 ? 255 : 0) : std::min(255, floorDiv(255.0 * s, d));
    case 5: return s + d - floorDiv(s * d, 255);
    case 6: return std::max(s, d);
    case 7: return std::min(s, d);
    case 8: return std::abs(s - d);
    case 9: return s + d - 2 * floorDiv(s * d, 255);
    case 10:
        if (d < 128) return floorDiv(2.0 * s * d, 255);
        // Upper half of the overlay: d = 255, s = 0 gives 0 + 510 - 257 = 253, the value pinned
        // below.
        return d == 128 ? s : floorDiv(2.0 * s * (256 - d), 255) + 2 * d - 257;
    case 11: return std::min(255, floorDiv(256.0 * d, 256 - s));
    case 12: return std::max(0, 255 - floorDiv(256.0 * (255 - d), s + 1));
    case 13: return std::max(0, s + d - 255);
    case 14:
        if (s < 128) return floorDiv(2.0 * s * d, 255);
        return s == 128 ? d : floorDiv(2.0 * d * (256 - s), 255) + 2 * s - 257;
    case 15: {
        // For d = 200, x = trunc(16384 - sqrt(56)) = 16376, and k = 32768 because s < 128. With s
        // = 0 this gives floor(-128·16376/32768) = -64, so 200 - 64 = 136.
        double x = (s < 128 || d > 32) ? std::trunc(16384 - std::sqrt(256.0 - d))
                                       : std::trunc(16384 - std::sqrt(256.0 - d) * (768 - 8 * d));
        // The strong branch (s >= 128, d <= 32) keeps k = 32768. For s = 255, d = 0: x = 16384 -
        // 16·768 = 4096, and floor(127·4096/32768) = 15.
        double k = (s >= 128 && d > 32) ? 65536.0 : 32768.0;
        return std::clamp(d + static_cast<int>(std::floor((s - 128) * x / k)), 0, 255);
    }
    case 16:
        if (s == 0) return 0;
        // Truncation happens before the max. For s = 1, d = 254: (510 - 65025 + 64770)/2 = 127.5,
        // which gives 127.
        if (s < 128) return std::max(0, static_cast<int>(std::trunc((510.0 * s - 65025 + 255.0 * d) / (2.0 * s))));
        // For s = 200, d = 100: 25500/110 = 231.8, which floors to 231.
        if (s < 255) return std::min(255, floorDiv(255.0 * d, 510 - 2 * s));
        return 255;
    case 17: return std::clamp(d + 2 * s - 256, 0, 255);
    case 18: return s < 128 ? std::min(d, 2 * s) : std::max(d, 2 * s - 255);
    }
    return -1;
}

// Every (s, d) pair is checked for every mode. The post-increment counts every mismatch but prints
// only the first five per mode, and the final check reports the total.
TEST(PixelTables, EveryModeTableMatchesItsFormulaForEveryPair) {
    const PixelTables& t = *gfx::buildPixelTables();
    for (int mode = 0; mode < gfx::BLEND_MODE_COUNT; mode++) {
        int mismatches = 0;
        for (int s = 0; s < 256; s++)
            for (int d = 0; d < 256; d++) {
                int want = expectedBlend(mode, s, d);
                ASSERT_GE(want, 0) << "mode " << mode << " s " << s << " d " << d;
                ASSERT_LE(want, 255) << "mode " << mode << " s " << s << " d " << d;
                if (t.blend[mode][s][d] != want && mismatches++ < 5)
                    ADD_FAILURE() << "mode " << mode << " s " << s << " d " << d << ": table "
                                  << int(t.blend[mode][s][d]) << ", formula " << want;
            }
        EXPECT_EQ(mismatches, 0) << "mode " << mode;
    }
}

TEST(PixelTables, ModeValuesWorthPinning) {
    const PixelTables& t = *gfx::buildPixelTables();
    struct Case { int mode, s, d, want; };
    const Case cases[] = {
        {15, 255, 0, 15},     // soft light: the strong branch near black
        {15, 128, 77, 77},    // soft light at s = 128 keeps d
        {15, 0, 200, 136},    // s < 128: d + ((-128·16376) >> 15)
        {10, 0, 255, 253},    // overlay: 2·d - 257 lifts a black source
        {10, 77, 128, 77},    // overlay at d = 128 gives s
        {14, 255, 0, 253},    // hard light mirrors overlay
        {4, 0, 0, 0}, {4, 1, 0, 255}, {4, 100, 200, 127},
        {11, 255, 1, 255}, {11, 0, 200, 200},
        {12, 0, 254, 0}, {12, 255, 255, 255},
        {16, 0, 255, 0}, {16, 255, 0, 255}, {16, 1, 0, 0}, {16, 1, 254, 127}, {16, 200, 100, 231},
        {2, 10, 200, 0}, {2, 200, 10, 190},
    };
    for (const Case& c : cases)
        EXPECT_EQ(t.blend[c.mode][c.s][c.d], c.want) << "mode " << c.mode << " s " << c.s << " d " << c.d;
}

TEST(PixelTables, ArithmeticTablesMatchTheirFormulas) {
    const PixelTables& t = *gfx::buildPixelTables();
    for (int a = 0; a <= 256; a++)
        for (int k = -255; k <= 256; k++) {
            // Both fraction tables are indexed by k + 255, so k from -255 to 256 lands on 0..511.
            // Results are truncated toward zero.
            ASSERT_EQ(t.fraction256[a][k + 255], static_cast<int>(std::trunc(a * k / 256.0))) << a << " " << k;
            ASSERT_EQ(t.fraction255[a][k + 255], static_cast<int>(std::trunc(a * k / 255.0))) << a << " " << k;
        }
    EXPECT_EQ(t.fraction256[1][0], 0);
    // Index 0 means k = -255: 255·-255/256 = -254.004 truncates to -254, where a floor would give
    // -255.
    EXPECT_EQ(t.fraction256[255][0], -254);   // truncated toward zero, not floored
    for (int x = 0; x < 256; x++)
        for (int y = 0; y < 256; y++) {
            ASSERT_EQ(t.mul255[x][y], floorDiv(x * y, 255));
            // mul255 must equal the mode-3 blend table entry for entry.
            ASSERT_EQ(t.mul255[x][y], t.blend[3][x][y]);
            // Row x = 0 of div256 is defined as 0 instead of a division by zero.
            ASSERT_EQ(t.div256[x][y], x == 0 ? 0 : floorDiv(y * 256.0, x)) << x << " " << y;
        }
    // Indices 0..510 cover the sum of two bytes. subClamp gives 0 up to 255, then rises by one per
    // index.
    for (int i = 0; i < 511; i++) {
        EXPECT_EQ(t.addClamp[i], std::min(i, 255));
        EXPECT_EQ(t.subClamp[i], std::max(0, i - 255));
    }
}

// A second call must return the same pointer. vectorForms must agree with the compiler builtin's
// AVX2 check.
TEST(PixelTables, BuiltOncePerProcess) {
    const PixelTables* first = gfx::buildPixelTables();
    EXPECT_EQ(gfx::buildPixelTables(), first);
    EXPECT_EQ(first->vectorForms, __builtin_cpu_supports("avx2") != 0);
}

}  // namespace
