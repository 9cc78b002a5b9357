// Bounded printf-style formatting of message texts, whose formats come from the message file and
// from scripts: every conversion is checked against the kind of its argument, widths and
// precisions are bounded, and the result is cut on a character boundary.
#include <cstdio>
#include <string>

#include "core/errors.h"
#include "fs/fs.h"

namespace core {

namespace {

// One parsed conversion: "%" flags width .precision length conversion.
struct Conversion {
    char flags[6] = {};                     // each of "-+ #0" at most once, NUL-terminated
    int width = -1;                         // -1: none
    int precision = -1;                     // -1: none
    char conversion = 0;                    // 0: the text after "%" is not a conversion
    size_t length = 0;                      // bytes of the whole conversion text
};

bool isFlag(char c) { return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads digits as a number that saturates at MAX_FORMAT_WIDTH.
int readBounded(std::string_view f, size_t& pos) {
    int value = 0;
    while (pos < f.size() && isDigit(f[pos])) {
        value = value * 10 + (f[pos] - '0');
        if (value > MAX_FORMAT_WIDTH) value = MAX_FORMAT_WIDTH;
        pos++;
    }
    return value;
}

// Parses the conversion that starts with the "%" at `start`.
Conversion parseConversion(std::string_view f, size_t start) {
    Conversion c;
    size_t pos = start + 1;
    int flagCount = 0;
    while (pos < f.size() && isFlag(f[pos])) {
        bool seen = false;
        for (int i = 0; i < flagCount; i++) seen = seen || c.flags[i] == f[pos];
        if (!seen && flagCount < 5) c.flags[flagCount++] = f[pos];
        pos++;
    }
    if (pos < f.size() && isDigit(f[pos])) c.width = readBounded(f, pos);
    if (pos < f.size() && f[pos] == '.') {
        pos++;
        c.precision = readBounded(f, pos);
    }
    // Length modifiers are accepted and ignored: integers are 64-bit, reals double.
    if (f.substr(pos, 3) == "I64" || f.substr(pos, 3) == "I32") {
        pos += 3;
    } else {
        while (pos < f.size() && (f[pos] == 'h' || f[pos] == 'l' || f[pos] == 'L' || f[pos] == 'q' ||
                                  f[pos] == 'z' || f[pos] == 'j' || f[pos] == 't'))
            pos++;
    }
    if (pos < f.size()) {
        char k = f[pos];
        if (k == 'd' || k == 'i' || k == 'u' || k == 'x' || k == 'X' || k == 'c' || k == 's' || k == 'f' ||
            k == 'F' || k == 'g' || k == 'G' || k == 'e' || k == 'E')
            c.conversion = k;
        if (c.conversion) pos++;
    }
    c.length = pos - start;
    return c;
}

ErrorArg::Kind kindOf(char conversion) {
    switch (conversion) {
    case 's': return ErrorArg::TEXT;
    case 'f': case 'F': case 'g': case 'G': case 'e': case 'E': return ErrorArg::REAL;
    default: return ErrorArg::INT;
    }
}

bool hasFlag(const Conversion& c, char flag) {
    for (char f : c.flags)
        if (f == flag) return true;
    return false;
}

void pad(std::string& out, std::string_view text, const Conversion& c) {
    size_t width = c.width > 0 ? static_cast<size_t>(c.width) : 0;
    size_t fill = width > text.size() ? width - text.size() : 0;
    if (hasFlag(c, '-')) {
        out.append(text);
        out.append(fill, ' ');
    } else {
        out.append(fill, ' ');
        out.append(text);
    }
}

// Numbers go through snprintf with a format rebuilt from the checked parts, into a buffer large
// enough for the widest bounded result (a width or precision of MAX_FORMAT_WIDTH plus 309 digits).
void appendNumber(std::string& out, const Conversion& c, const ErrorArg& arg) {
    char buffer[2 * MAX_FORMAT_WIDTH + 512];
    bool real = kindOf(c.conversion) == ErrorArg::REAL;
    bool alternateAllowed = real || c.conversion == 'x' || c.conversion == 'X';
    std::string pattern = "%";
    for (char flag : c.flags)
        if (flag && (flag != '#' || alternateAllowed)) pattern += flag;
    if (c.width >= 0) pattern += std::to_string(c.width);
    if (c.precision >= 0) {
        pattern += '.';
        pattern += std::to_string(c.precision);
    }
    int n;
    if (real) {
        pattern += c.conversion;
        n = std::snprintf(buffer, sizeof buffer, pattern.c_str(), arg.d);
    } else if (c.conversion == 'd' || c.conversion == 'i') {
        pattern += "lld";
        n = std::snprintf(buffer, sizeof buffer, pattern.c_str(), static_cast<long long>(arg.i));
    } else {
        pattern += "ll";
        pattern += c.conversion;
        n = std::snprintf(buffer, sizeof buffer, pattern.c_str(), static_cast<unsigned long long>(arg.i));
    }
    if (n > 0) out.append(buffer, static_cast<size_t>(n) < sizeof buffer ? static_cast<size_t>(n) : sizeof buffer - 1);
}

void appendConversion(std::string& out, const Conversion& c, const ErrorArg& arg) {
    if (c.conversion == 's') {
        std::string_view text = arg.s.substr(0, arg.s.find('\0'));
        if (c.precision >= 0) text = cutAtCharacter(text, static_cast<size_t>(c.precision));
        pad(out, text, c);
    } else if (c.conversion == 'c') {
        char byte = static_cast<char>(arg.i & 0xFF);
        pad(out, byte ? std::string_view(&byte, 1) : std::string_view(), c);
    } else {
        appendNumber(out, c, arg);
    }
}

}  // namespace

std::string_view cutAtCharacter(std::string_view text, size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t step = fs::isLeadByte(static_cast<uint8_t>(text[pos])) && pos + 1 < text.size() ? 2 : 1;
        if (pos + step > maxBytes) break;
        pos += step;
    }
    return text.substr(0, pos);
}

std::string formatMessage(std::string_view format, const ErrorArg* args, int argCount, size_t size) {
    std::string out;
    if (size == 0) return out;
    int next = 0;
    size_t pos = 0;
    // Stop once the output is full; the final cut puts the end on a character boundary.
    while (pos < format.size() && out.size() < size) {
        uint8_t b = static_cast<uint8_t>(format[pos]);
        if (fs::isLeadByte(b)) {            // a two-byte character is copied whole
            size_t step = pos + 1 < format.size() ? 2 : 1;
            out.append(format.substr(pos, step));
            pos += step;
            continue;
        }
        if (b != '%') {
            out += static_cast<char>(b);
            pos++;
            continue;
        }
        if (pos + 1 < format.size() && format[pos + 1] == '%') {
            out += '%';
            pos += 2;
            continue;
        }
        Conversion c = parseConversion(format, pos);
        std::string_view literal = format.substr(pos, c.length);
        pos += c.length;
        if (!c.conversion) {                // not a conversion: copied, takes no argument
            out.append(literal);
            continue;
        }
        if (next >= argCount || !args) {
            out.append(literal);
            continue;
        }
        const ErrorArg& arg = args[next++];
        if (arg.kind != kindOf(c.conversion))
            out.append(literal);
        else
            appendConversion(out, c, arg);
    }
    return std::string(cutAtCharacter(out, size - 1));
}

}  // namespace core
