// The scripted input of headless runs and the recordings of real ones: a text file with one event
// per line, "FRAME EVENT [ARGUMENT...] [WINDOW]". '#' starts a comment (outside a quoted path);
// blank lines are skipped. Each event's word, arguments and their ranges come from one table. A
// dropped path is a quoted text with escapes, so any bytes can be carried; the "dropfile" lines of
// one drop stand together and a "drop" line closes them. The format is described for users in
// docs/headless-input.md.
#include <algorithm>

#include "platform/platformLocal.h"

namespace platform {

namespace {

// Bounds are inclusive and 64-bit, so INT32_MIN and UINT32_MAX both fit.
struct Range {
    int64_t min, max;
};
constexpr Range ANY32{INT32_MIN, INT32_MAX};
constexpr Range U32{0, UINT32_MAX};
constexpr Range AXIS{0, 65535};
constexpr Range BUTTON{1, 4};               // 1, 2 or 4 (checked apart: 3 is no button)
constexpr Range KEY{1, 255};
constexpr Range WHEEL{-32768, 32767};
// Joystick numbers index the joystick arrays, so the last valid one is MAX_JOYSTICKS - 1.
constexpr Range JOYSTICK_NUMBER{0, MAX_JOYSTICKS - 1};
// Resize sizes take any 32-bit value here; the headless backend drops those outside its frame
// limits.
constexpr Range SIZE{ANY32};

// One row of the event table: how a line of this kind is checked, how formatInputEvent writes it
// back, and the word inputKindName returns.
struct EventShape {
    InputKind kind;
    const char* word;                       // as written in scripts (any case)
    int argCount;                           // numbers after the word, before the optional window
    // Only the first argCount entries are used.
    Range ranges[MAX_INPUT_ARGS];
    bool path = false;                      // one quoted path after the word
    // Clock, seed and skip take no window, so their field count is fixed.
    bool window = true;                     // may name a window
};
// Row order must match the InputKind values, as the static_assert checks; isWindowEvent also
// depends on ACTIVATE through RESIZE coming first.
constexpr EventShape EVENT_SHAPES[] = {
    {InputKind::ACTIVATE, "activate", 0, {}},
    {InputKind::DEACTIVATE, "deactivate", 0, {}},
    {InputKind::CLOSE, "close", 0, {}},
    {InputKind::MINIMIZE, "minimize", 0, {}},
    {InputKind::MAXIMIZE, "maximize", 0, {}},
    {InputKind::RESTORE, "restore", 0, {}},
    {InputKind::QUIT, "quit", 0, {}},
    {InputKind::RESIZE, "resize", 2, {SIZE, SIZE}},
    {InputKind::KEY_DOWN, "keydown", 1, {KEY}},
    {InputKind::KEY_UP, "keyup", 1, {KEY}},
    {InputKind::BUTTON_DOWN, "buttondown", 3, {BUTTON, ANY32, ANY32}},
    {InputKind::BUTTON_UP, "buttonup", 3, {BUTTON, ANY32, ANY32}},
    {InputKind::MOVE, "move", 2, {ANY32, ANY32}},
    {InputKind::WHEEL, "wheel", 1, {WHEEL}},
    {InputKind::DROP_FILE, "dropfile", 0, {}, true},
    {InputKind::DROP, "drop", 0, {}},
    {InputKind::JOYSTICK, "joystick", 4, {JOYSTICK_NUMBER, AXIS, AXIS, U32}},
    {InputKind::CLOCK, "clock", 1, {U32}, false, false},
    {InputKind::SEED, "seed", 1, {U32}, false, false},
    {InputKind::SKIP, "skip", 0, {}, false, false},
    {InputKind::CLICK, "click", 3, {BUTTON, ANY32, ANY32}},
};
consteval bool shapesInKindOrder() {
    for (size_t i = 0; i < std::size(EVENT_SHAPES); i++)
        if (static_cast<size_t>(EVENT_SHAPES[i].kind) != i) return false;
    for (const EventShape& row : EVENT_SHAPES)
        if (row.argCount < 0 || row.argCount > MAX_INPUT_ARGS) return false;
    return true;
}
static_assert(shapesInKindOrder(), "EVENT_SHAPES row i must describe InputKind i");

constexpr size_t MAX_FIELDS = 3 + MAX_INPUT_ARGS;   // frame, word, arguments, window

// Carriage return counts as blank, so a line that ends in CR LF splits the same as one that ends
// in LF.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

struct Field {
    std::string_view raw;                   // as written (a quoted field with its quotes)
    bool quoted = false;
    std::string text;                       // a quoted field's decoded bytes
};

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads a quoted field starting at line[i] == '"'; i ends after the closing quote.
bool readQuoted(std::string_view line, size_t& i, Field& field, std::string& error) {
    size_t start = i++;
    while (true) {
        if (i >= line.size()) {
            error = "a quoted path is not closed";
            return false;
        }
        unsigned char c = static_cast<unsigned char>(line[i]);
        if (c == '"') break;
        // Control bytes must be escaped, so a raw tab or CR never enters a path.
        if (c < 0x20 || c == 0x7F) {
            error = "a control character in a quoted path (write it as \\xHH)";
            return false;
        }
        if (c != '\\') {
            field.text += static_cast<char>(c);
            i++;
            continue;
        }
        if (i + 1 >= line.size()) {
            error = "a quoted path ends in a lone '\\'";
            return false;
        }
        char e = line[i + 1];
        i += 2;
        switch (e) {
        case '\\': field.text += '\\'; break;
        case '"': field.text += '"'; break;
        case 'n': field.text += '\n'; break;
        case 't': field.text += '\t'; break;
        case 'r': field.text += '\r'; break;
        case 'x': {
            int high = i < line.size() ? hexDigit(line[i]) : -1;
            int low = i + 1 < line.size() ? hexDigit(line[i + 1]) : -1;
            if (high < 0 || low < 0) {
                error = "\\x must be followed by two hex digits";
                return false;
            }
            // \x7e gives 7 * 16 + 14 = 126; any byte can be written this way, zero included, which
            // the caller refuses for paths.
            field.text += static_cast<char>(high * 16 + low);
            i += 2;
            break;
        }
        default:
            // A control byte after the backslash is shown as '?' so that the message stays
            // printable.
            error = std::string("unknown escape \\") + (static_cast<unsigned char>(e) < 0x20 ? '?' : e) + " in a quoted path";
            return false;
        }
    }
    i++;                                    // the closing quote
    // Only a blank, a comment or the end of the line may follow the closing quote, so "a"b is an
    // error rather than two fields.
    if (i < line.size() && !isBlank(line[i]) && line[i] != '#') {
        error = "a quoted path must be followed by a space";
        return false;
    }
    field.raw = line.substr(start, i - start);
    field.quoted = true;
    return true;
}

// Splits a line into at most `max` fields up to its comment; count is max + 1 when there are more.
bool splitFields(std::string_view line, Field* fields, size_t max, size_t& count, std::string& error) {
    count = 0;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isBlank(line[i])) i++;
        if (i >= line.size() || line[i] == '#') break;
        // One field too many stops the split without reading the rest; the caller reports count >
        // max as too many fields.
        if (count == max) {
            count = max + 1;
            return true;
        }
        Field& f = fields[count++];
        f = Field();
        if (line[i] == '"') {
            if (!readQuoted(line, i, f, error)) return false;
            // readQuoted leaves i after the closing quote, so the loop goes on with the blanks
            // that follow.
            continue;
        }
        size_t start = i;
        while (i < line.size() && !isBlank(line[i]) && line[i] != '#') i++;
        f.raw = line.substr(start, i - start);
    }
    return true;
}

bool parseUnsigned(std::string_view text, uint64_t limit, uint64_t& out) {
    // Digits only, with no sign or blanks; a UINT64_MAX value has 20 digits, so a longer text is
    // refused.
    if (text.empty() || text.size() > 20) return false;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        uint64_t digit = static_cast<uint64_t>(c - '0');
        // The check comes before each step, so the value never passes the limit. With limit 3,
        // "10" fails at the 0: the value 1 is above (3 - 0) / 10 = 0.
        if (digit > limit || value > (limit - digit) / 10) return false;
        value = value * 10 + digit;
    }
    out = value;
    return true;
}

// A decimal number within range (ranges lie inside -2^32..2^32).
bool parseInRange(std::string_view text, Range range, int64_t& out) {
    bool negative = !text.empty() && text[0] == '-';
    if (negative) text.remove_prefix(1);
    uint64_t magnitude = 0;
    // The limit 2^33 lies past every range, so too-large values fail the range check rather than
    // wrapping; a lone "-" fails as empty.
    if (!parseUnsigned(text, 1ull << 33, magnitude)) return false;
    int64_t value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    if (value < range.min || value > range.max) return false;
    out = value;
    return true;
}

std::string quoted(std::string_view text) {
    std::string out = "\"";
    // Error messages echo at most 40 bytes of a bad field, with control bytes as '?'.
    for (char c : text.substr(0, 40)) out += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
    if (text.size() > 40) out += "...";
    return out + "\"";
}

std::string rangeText(Range r) { return std::to_string(r.min) + " to " + std::to_string(r.max); }

}  // namespace

const char* inputKindName(InputKind kind) {
    size_t i = static_cast<size_t>(kind);
    return i < std::size(EVENT_SHAPES) ? EVENT_SHAPES[i].word : "?";
}

bool isWindowEvent(InputKind kind) { return kind <= InputKind::RESIZE; }

// Writes a path so that readQuoted returns the same bytes: backslash, quote, newline, tab and CR
// get their escapes, printable ASCII stays, whole UTF-8 sequences stay, and any other byte becomes
// \xHH.
std::string quotePath(std::string_view path) {
    static const char HEX[] = "0123456789abcdef";
    std::string out = "\"";
    size_t i = 0;
    while (i < path.size()) {
        unsigned char c = static_cast<unsigned char>(path[i]);
        if (c == '\\' || c == '"') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            // whole UTF-8 characters stay as they are; other bytes are escaped
            size_t n = c >= 0x80 ? utf8SequenceLength(reinterpret_cast<const unsigned char*>(path.data()) + i,
                                                      path.size() - i)
                                 : 0;
            if (n > 0) {
                out.append(path.substr(i, n));
                i += n;
                continue;
            }
            out += "\\x";
            // The high nibble comes first, so the byte 0x9f becomes \x9f.
            out += HEX[c >> 4];
            out += HEX[c & 15];
        }
        i++;
    }
    return out + "\"";
}

std::string formatInputEvent(const InputEvent& event) {
    size_t k = static_cast<size_t>(event.kind);
    if (k >= std::size(EVENT_SHAPES)) return "?";
    const EventShape& shape = EVENT_SHAPES[k];
    std::string out = shape.word;
    for (int i = 0; i < shape.argCount; i++) {
        out += ' ';
        // Arguments whose range passes INT32_MAX hold the bit pattern of an unsigned value, so
        // they are printed back as uint32: a stored -1 is written 4294967295.
        if (shape.ranges[i].max > INT32_MAX) out += std::to_string(static_cast<uint32_t>(event.args[i]));
        else out += std::to_string(event.args[i]);
    }
    if (shape.path) out += ' ' + quotePath(event.path);
    // A line that names no window means window 0, so 0 is left out.
    if (shape.window && event.windowIndex != 0) out += ' ' + std::to_string(event.windowIndex);
    return out;
}

int parseInputScript(std::string_view text, const std::string& fileName, std::vector<InputEvent>& out,
                     std::string& error) {
    out.clear();
    int lineNumber = 0;
    size_t pos = 0;
    // Every error also clears out, so a failing script leaves no partial event list.
    auto fail = [&](const std::string& what) {
        error = fileName + ":" + std::to_string(lineNumber) + ": " + what;
        out.clear();
        return -1;
    };
    // the open drop: its dropfile lines so far
    size_t dropFiles = 0;
    int dropLine = 0;
    uint64_t dropFrame = 0;
    int dropWindow = 0;
    bool seedSeen = false;
    std::string lineError;
    std::string_view line;
    while (nextLine(text, pos, line)) {
        lineNumber++;
        Field fields[MAX_FIELDS];
        size_t count = 0;
        if (!splitFields(line, fields, MAX_FIELDS, count, lineError)) return fail(lineError);
        if (count == 0) continue;
        InputEvent event;
        event.lineNumber = lineNumber;
        // The frame must be an unquoted number from 0 to UINT64_MAX.
        if (fields[0].quoted || !parseUnsigned(fields[0].raw, UINT64_MAX, event.frame))
            return fail("a frame number was expected, not " + quoted(fields[0].raw));
        if (count < 2) return fail("an event name is missing after the frame number");
        const EventShape* shape = nullptr;
        // Words are compared without regard to case; all the words differ, so at most one row
        // matches.
        for (const EventShape& row : EVENT_SHAPES)
            if (!fields[1].quoted && equalsNoCase(fields[1].raw, row.word)) shape = &row;
        if (!shape) return fail("unknown event " + quoted(fields[1].raw));
        event.kind = shape->kind;
        std::string word = std::string("event \"") + shape->word + "\"";
        // given counts the fields after the frame and the word; when the event takes a window, the
        // window is the one optional extra field.
        size_t given = count - 2;
        size_t wanted = static_cast<size_t>(shape->argCount) + (shape->path ? 1 : 0);
        size_t most = wanted + (shape->window ? 1 : 0);
        if (given < wanted) {
            if (shape->path) return fail(word + " takes a quoted path");
            return fail(word + " takes " + std::to_string(wanted) + " number(s)");
        }
        if (given > most) return fail("too many fields for " + word);
        for (int i = 0; i < shape->argCount; i++) {
            const Field& f = fields[2 + i];
            Range range = shape->ranges[i];
            int64_t value = 0;
            if (f.quoted || !parseInRange(f.raw, range, value))
                return fail(word + " wants " + rangeText(range) + ", not " + quoted(f.raw));
            // BUTTON is recognised by its bounds, and 3 lies inside them without being a button.
            if (range.min == BUTTON.min && range.max == BUTTON.max && value == 3)
                return fail(word + " wants the button 1, 2 or 4, not 3");
            // Storing through uint32 keeps values above INT32_MAX as their bit pattern: a U32
            // value of 3000000000 is stored as -1294967296.
            event.args[i] = static_cast<int32_t>(static_cast<uint32_t>(value));
        }
        if (shape->path) {
            // The only path event takes no numbers, so its path is always the third field.
            const Field& f = fields[2];
            if (!f.quoted) return fail(word + " takes a quoted path, not " + quoted(f.raw));
            if (f.text.empty()) return fail("an empty path");
            if (f.text.size() > MAX_DROP_PATH)
                return fail("a path longer than " + std::to_string(MAX_DROP_PATH) + " bytes");
            // A zero byte can only come from \x00 and is refused.
            if (f.text.find('\0') != std::string::npos) return fail("a path with a zero byte");
            event.path = f.text;
        }
        // given equals most only when the optional window is present.
        if (given == most && shape->window) {
            uint64_t window = 0;
            const Field& f = fields[2 + wanted];
            if (f.quoted || !parseUnsigned(f.raw, MAX_WINDOWS - 1, window))
                return fail("the window must be 0 to " + std::to_string(MAX_WINDOWS - 1) + ", not " + quoted(f.raw));
            event.windowIndex = static_cast<int>(window);
        }
        // a drop: its dropfile lines stand together and a drop of the same frame and window ends them
        bool sameDrop = event.frame == dropFrame && event.windowIndex == dropWindow;
        // While a drop is open, only more dropfile lines or the closing drop of the same frame and
        // window may follow; any other line is an error.
        if (dropFiles > 0 && !((event.kind == InputKind::DROP_FILE || event.kind == InputKind::DROP) && sameDrop))
            return fail("the dropfile lines from line " + std::to_string(dropLine) +
                        " must be closed by a drop line of the same frame and window");
        if (event.kind == InputKind::DROP_FILE) {
            if (dropFiles == 0) {
                dropLine = lineNumber;
                dropFrame = event.frame;
                dropWindow = event.windowIndex;
            }
            if (++dropFiles > MAX_DROP_FILES)
                return fail("a drop of more than " + std::to_string(MAX_DROP_FILES) + " paths");
        } else if (event.kind == InputKind::DROP) {
            // A drop line needs at least one dropfile line before it.
            if (dropFiles == 0) return fail("a drop line without dropfile lines before it");
            dropFiles = 0;
        }
        if (event.kind == InputKind::SEED) {
            if (event.frame != 0) return fail("a seed line must be at frame 0");
            if (seedSeen) return fail("a second seed line");
            seedSeen = true;
        }
        if (event.kind == InputKind::CLICK) {   // pressed at FRAME, released at FRAME + 1
            // Frame UINT64_MAX has no next frame for the release.
            if (event.frame == UINT64_MAX) return fail("a click needs the frame after it");
            // One click line becomes two events: at frame 10, a buttondown at 10 and a buttonup at
            // 11, with the same button, position and window.
            event.kind = InputKind::BUTTON_DOWN;
            out.push_back(event);
            event.kind = InputKind::BUTTON_UP;
            event.frame++;
        }
        out.push_back(std::move(event));
    }
    if (dropFiles > 0) {
        // The error points at the first dropfile line of the unclosed drop.
        lineNumber = dropLine;
        return fail("dropfile lines without the drop line that ends them");
    }
    // A stable sort by frame keeps the lines of one frame in file order, so dropfile lines stay
    // before their drop, while lines for different frames may be written in any order.
    std::stable_sort(out.begin(), out.end(),
                     [](const InputEvent& a, const InputEvent& b) { return a.frame < b.frame; });
    return 0;
}

}  // namespace platform
