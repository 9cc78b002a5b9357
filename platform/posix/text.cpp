// Code-page text to and from UTF-8 through the C library's iconv. Each call opens its own
// converter, so conversions may run on any thread. Every step of the loops consumes input or
// ends, so no text can make them spin.
#include <errno.h>
#include <iconv.h>

#include <cstdio>

#include "platform/platformLocal.h"

namespace platform {

namespace {

constexpr char REPLACEMENT_UTF8[] = "\xEF\xBF\xBD";   // U+FFFD
constexpr int CODE_PAGE_UTF8 = 65001;

struct CodePageName {
    int codePage;
    const char* iconvName;
};
constexpr CodePageName CODE_PAGE_NAMES[] = {
    {932, "CP932"},
    {936, "CP936"},
    {950, "BIG5"},
};

}  // namespace

// The iconv name of a code page into nameBuffer; false when there is none to try.
bool iconvNameOf(int codePage, char (&nameBuffer)[24]) {
    if (codePage == 0) codePage = 932;          // the engine's default code page
    for (const CodePageName& row : CODE_PAGE_NAMES) {
        if (row.codePage == codePage) {
            std::snprintf(nameBuffer, sizeof nameBuffer, "%s", row.iconvName);
            return true;
        }
    }
    if (codePage <= 0 || codePage > 65535) return false;
    std::snprintf(nameBuffer, sizeof nameBuffer, "CP%d", codePage);
    return true;
}

namespace {

bool isAscii(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// Keeps valid UTF-8 and puts `bad` in place of each byte that starts no valid character.
std::string sanitizeUtf8(std::string_view text, std::string_view bad) {
    std::string out;
    out.reserve(text.size());
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
    size_t left = text.size();
    while (left > 0) {
        size_t n = utf8SequenceLength(p, left);
        if (n == 0) {
            out += bad;
            n = 1;
        } else {
            out.append(reinterpret_cast<const char*>(p), n);
        }
        p += n;
        left -= n;
    }
    return out;
}

// What to do with input iconv refused at position p: the bytes to skip and the text to put out.
using SkipRule = size_t (*)(const unsigned char* p, size_t left);

size_t skipOneByte(const unsigned char*, size_t) { return 1; }

size_t skipUtf8Character(const unsigned char* p, size_t left) {
    size_t n = utf8SequenceLength(p, left);
    return n ? n : 1;                           // an unmappable character whole, a broken byte alone
}

// One iconv step into a 4 KiB chunk appended to `out`. True when the step went on normally (all
// input taken, or the chunk filled); false when iconv refused input, with its errno in `err`.
bool convertChunk(iconv_t cd, char*& in, size_t& inLeft, std::string& out, int& err) {
    char chunk[4096];
    char* outPtr = chunk;
    size_t outLeft = sizeof chunk;
    size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    err = errno;
    out.append(chunk, static_cast<size_t>(outPtr - chunk));
    if (rc != static_cast<size_t>(-1)) return true;        // all input taken
    return err == E2BIG && outPtr != chunk;                  // the full chunk has been appended
}

// Runs iconv over the whole input; refused input gets `bad` and is skipped by `skip`.
std::string convert(iconv_t cd, std::string_view input, std::string_view bad, SkipRule skip) {
    std::string out;
    out.reserve(input.size() * 3 / 2 + 16);
    char* in = const_cast<char*>(input.data());
    size_t inLeft = input.size();
    while (inLeft > 0) {
        int err = 0;
        if (convertChunk(cd, in, inLeft, out, err)) continue;
        out += bad;
        if (err == EINVAL) break;               // an incomplete character at the end (a lone lead byte)
        size_t n = skip(reinterpret_cast<const unsigned char*>(in), inLeft);
        if (n > inLeft) n = inLeft;
        in += n;
        inLeft -= n;
    }
    char chunk[64];
    char* outPtr = chunk;                       // shift states end (none of the code pages has one)
    size_t outLeft = sizeof chunk;
    iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
    out.append(chunk, static_cast<size_t>(outPtr - chunk));
    return out;
}

}  // namespace

size_t utf8SequenceLength(const unsigned char* p, size_t available) {
    if (available == 0) return 0;
    unsigned char c = p[0];
    if (c < 0x80) return 1;
    size_t length;
    uint32_t min;
    uint32_t value;
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2, min = 0x80, value = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3, min = 0x800, value = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4, min = 0x10000, value = c & 0x07;
    } else {
        return 0;
    }
    if (available < length) return 0;
    for (size_t i = 1; i < length; i++) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        value = (value << 6) | (p[i] & 0x3F);
    }
    if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    return length;
}

std::string toUtf8(std::string_view text, int codePage) {
    if (codePage == CODE_PAGE_UTF8) return sanitizeUtf8(text, REPLACEMENT_UTF8);
    if (isAscii(text)) return std::string(text);
    char name[24];
    iconv_t cd = iconvNameOf(codePage, name) ? iconv_open("UTF-8", name) : reinterpret_cast<iconv_t>(-1);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        std::string out;                        // an unknown code page: only ASCII is certain
        for (char c : text) {
            if (static_cast<unsigned char>(c) < 0x80) out += c;
            else out += REPLACEMENT_UTF8;
        }
        return out;
    }
    std::string out = convert(cd, text, REPLACEMENT_UTF8, skipOneByte);
    iconv_close(cd);
    return out;
}

std::string fromUtf8(std::string_view utf8, int codePage) {
    if (codePage == CODE_PAGE_UTF8) return sanitizeUtf8(utf8, "?");
    if (isAscii(utf8)) return std::string(utf8);
    char name[24];
    iconv_t cd = iconvNameOf(codePage, name) ? iconv_open(name, "UTF-8") : reinterpret_cast<iconv_t>(-1);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        std::string out;
        const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8.data());
        size_t left = utf8.size();
        while (left > 0) {
            size_t n = *p < 0x80 ? 1 : skipUtf8Character(p, left);
            out += *p < 0x80 ? static_cast<char>(*p) : '?';
            p += n;
            left -= n;
        }
        return out;
    }
    std::string out = convert(cd, utf8, "?", skipUtf8Character);
    iconv_close(cd);
    return out;
}

int fromUtf8Exact(std::string_view utf8, int codePage, std::string& out, size_t& badOffset) {
    out.clear();
    badOffset = 0;
    if (isAscii(utf8)) {
        out.assign(utf8);
        return 0;
    }
    char name[24];
    iconv_t cd = codePage != CODE_PAGE_UTF8 && iconvNameOf(codePage, name) ? iconv_open(name, "UTF-8")
                                                                            : reinterpret_cast<iconv_t>(-1);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        out = fromUtf8(utf8, codePage);         // UTF-8 itself, or a code page without a converter
        for (size_t k = 0; k < utf8.size(); k++) {
            const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8.data()) + k;
            size_t n = utf8SequenceLength(p, utf8.size() - k);
            if (n == 0 || (codePage != CODE_PAGE_UTF8 && *p >= 0x80)) {
                badOffset = k;
                return -1;
            }
            k += n - 1;
        }
        return 0;
    }
    out.reserve(utf8.size() + 16);
    char* in = const_cast<char*>(utf8.data());
    size_t inLeft = utf8.size();
    int result = 0;
    while (inLeft > 0) {
        int err = 0;
        if (convertChunk(cd, in, inLeft, out, err)) continue;
        badOffset = static_cast<size_t>(in - utf8.data());   // the character iconv refused
        result = -1;
        break;
    }
    iconv_close(cd);
    return result;
}

}  // namespace platform
