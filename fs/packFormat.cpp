// The pack format routines shared with ztpack: the scrambling tables and their settings, and the
// recovery record (writing it and repairing one block from it).
#include <algorithm>
#include <cstring>

#include "fs/fs.h"
#include "fs/packFormat.h"

namespace fs {

namespace {

// Delegates to the shared name comparison: sizes must match, ASCII letters fold and a lead byte
// and the byte after it compare exactly, so pack keys such as "packNameKey" match in any letter
// case.
bool equalsIgnoreCase(std::string_view a, std::string_view b) { return sameNameIgnoringCase(a, b); }

// Trailing '\r' is stripped as well, so a value read from a CRLF line still parses.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// A decimal number 0..255 at the start of s; advances s. -1 when there is none or it is too large.
int takeByte(std::string_view& s) {
    int value = 0;
    size_t n = 0;
    while (n < s.size() && s[n] >= '0' && s[n] <= '9') {
        value = value * 10 + (s[n] - '0');
        // Stopping as soon as the value passes 255 keeps long digit runs from overflowing: "300"
        // reaches 30, then 300, and fails.
        if (value > 255) return -1;
        n++;
    }
    // More than three digits is refused even when small, so "0012" gives -1 while "012" gives 12.
    if (n == 0 || n > 3) return -1;
    s.remove_prefix(n);
    return value;
}

}  // namespace

int buildPackScramble(const PackSettings& settings, PackScramble& out) {
    if (settings.lengthSwapCount < 0 || settings.lengthSwapCount > MAX_LENGTH_SWAPS) return -1;
    // Each byte may sit in one pair only, which keeps T its own inverse: after 9-33 sets T[9]=33
    // and T[33]=9, a later pair 33-40 fails. On failure the table may already be partly written,
    // while nameKey is left unchanged.
    bool used[256] = {};
    for (int i = 0; i < 256; i++) out.lengthTable[i] = static_cast<uint8_t>(i);
    for (int k = 0; k < settings.lengthSwapCount; k++) {
        uint8_t a = settings.lengthSwaps[k][0], b = settings.lengthSwaps[k][1];
        if (a == b || used[a] || used[b]) return -1;
        used[a] = used[b] = true;
        out.lengthTable[a] = b;
        out.lengthTable[b] = a;
    }
    out.nameKey = settings.nameKey;
    return 0;
}

int parseLengthSwaps(std::string_view text, PackSettings& out) {
    // Parsing works on a copy so that out is untouched by any failure; nameKey carries over
    // unchanged.
    PackSettings parsed = out;
    // The list replaces the defaults, and an empty or blank text leaves zero swaps, which makes T
    // the identity.
    parsed.lengthSwapCount = 0;
    std::string_view s = trimmed(text);
    while (!s.empty()) {
        int a = takeByte(s);
        if (a < 0 || s.empty() || s.front() != '-') return -1;
        s.remove_prefix(1);
        int b = takeByte(s);
        if (b < 0 || parsed.lengthSwapCount >= MAX_LENGTH_SWAPS) return -1;
        parsed.lengthSwaps[parsed.lengthSwapCount][0] = static_cast<uint8_t>(a);
        parsed.lengthSwaps[parsed.lengthSwapCount][1] = static_cast<uint8_t>(b);
        parsed.lengthSwapCount++;
        size_t gap = 0;
        while (gap < s.size() && (s[gap] == ' ' || s[gap] == ',' || s[gap] == '\t')) gap++;
        // A character other than a separator right after a number, as in "1-2x", is malformed;
        // trailing separators such as "1-2," are accepted.
        if (gap == 0 && !s.empty()) return -1;
        s.remove_prefix(gap);
    }
    // Duplicate bytes are caught only here, before anything is committed.
    PackScramble check;
    if (buildPackScramble(parsed, check) < 0) return -1;
    out = parsed;
    return 0;
}

int setPackSetting(PackSettings& settings, std::string_view key, std::string_view value) {
    if (equalsIgnoreCase(key, "packNameKey")) {
        std::string_view v = trimmed(value);
        int n = takeByte(v);
        if (n < 0 || !v.empty()) return -1;
        settings.nameKey = static_cast<uint8_t>(n);
        return 1;
    }
    if (equalsIgnoreCase(key, "packLengthSwaps")) return parseLengthSwaps(value, settings) < 0 ? -1 : 1;
    return 0;
}

void appendRecoveryRecord(const uint8_t* bytes, size_t length, std::vector<uint8_t>& out) {
    // The block count rounds up: a length of 2500 gives 3 blocks of 1024, 1024 and 452 bytes.
    uint64_t blocks = recoveryBlockCount(length);
    size_t start = out.size();
    // Zero fill starts the parity at 0, so a short last block only XORs into its first n parity
    // bytes.
    out.resize(start + recoveryRecordSize(length), 0);
    uint8_t* record = out.data() + start;
    writeLe32(record, RECOVERY_BLOCK_SIZE);
    writeLe32(record + 4, static_cast<uint32_t>(blocks));
    uint8_t* checks = record + 8;
    uint8_t* parity = checks + 2 * blocks;
    for (uint64_t j = 0; j < blocks; j++) {
        size_t from = static_cast<size_t>(j * RECOVERY_BLOCK_SIZE);
        size_t n = std::min<size_t>(RECOVERY_BLOCK_SIZE, length - from);
        uint32_t c = crc32(bytes + from, n);
        checks[2 * j] = static_cast<uint8_t>(c);
        checks[2 * j + 1] = static_cast<uint8_t>(c >> 8);
        for (size_t i = 0; i < n; i++) parity[i] ^= bytes[from + i];
    }
}

int repairFromRecovery(uint8_t* bytes, size_t length, const uint8_t* blockChecks, uint64_t blockCount,
                       const uint8_t* parity, uint32_t expectedHash) {
    // A count that does not match the length returns before any byte changes.
    if (blockCount != recoveryBlockCount(length)) return -1;
    // X: byte i is the XOR of byte i of every block that reaches that far
    uint8_t x[RECOVERY_BLOCK_SIZE] = {};
    for (uint64_t j = 0; j < blockCount; j++) {
        size_t from = static_cast<size_t>(j * RECOVERY_BLOCK_SIZE);
        size_t n = std::min<size_t>(RECOVERY_BLOCK_SIZE, length - from);
        for (size_t i = 0; i < n; i++) x[i] ^= bytes[from + i];
    }
    for (uint64_t j = 0; j < blockCount; j++) {
        size_t from = static_cast<size_t>(j * RECOVERY_BLOCK_SIZE);
        size_t n = std::min<size_t>(RECOVERY_BLOCK_SIZE, length - from);
        uint16_t check = static_cast<uint16_t>(crc32(bytes + from, n));
        uint16_t recorded = static_cast<uint16_t>(blockChecks[2 * j] | blockChecks[2 * j + 1] << 8);
        if (check == recorded) continue;
        for (size_t i = 0; i < n; i++) {
            if (parity[i] == x[i]) continue;
            // parity XOR the other blocks' byte i = parity XOR X XOR this block's byte i
            uint8_t restored = static_cast<uint8_t>(parity[i] ^ x[i] ^ bytes[from + i]);
            // Updating X keeps this column consistent, so a later block with a mismatching check
            // finds parity equal to X here and is left as it is.
            x[i] = parity[i];
            bytes[from + i] = restored;
        }
    }
    // The 16-bit checks can agree by chance, so the hash over all bytes decides the result.
    return murmurHash2(bytes, length) == expectedHash ? 1 : -1;
}

}  // namespace fs
