// The scripted input of headless runs: a text file with one event per line,
// "FRAME EVENT [ARGUMENT...] [WINDOW]". '#' starts a comment; blank lines are skipped. Each event's
// word and number of arguments come from one table, so new events (keys, mouse, wheel, joystick)
// are new rows. The format is described for users in docs/headless-input.md.
#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "platform/platformLocal.h"

namespace platform {

namespace {

struct EventShape {
    InputKind kind;
    const char* word;                       // as written in scripts (any case)
    int argCount;                           // numbers after the word, before the optional window
};
constexpr EventShape EVENT_SHAPES[] = {
    {InputKind::ACTIVATE, "activate", 0},
    {InputKind::DEACTIVATE, "deactivate", 0},
    {InputKind::CLOSE, "close", 0},
    {InputKind::MINIMIZE, "minimize", 0},
    {InputKind::MAXIMIZE, "maximize", 0},
    {InputKind::RESTORE, "restore", 0},
    {InputKind::QUIT, "quit", 0},
    {InputKind::RESIZE, "resize", 2},
};
consteval bool shapesInKindOrder() {
    for (size_t i = 0; i < std::size(EVENT_SHAPES); i++)
        if (static_cast<size_t>(EVENT_SHAPES[i].kind) != i) return false;
    for (const EventShape& row : EVENT_SHAPES)
        if (row.argCount < 0 || row.argCount > MAX_INPUT_ARGS) return false;
    return true;
}
static_assert(shapesInKindOrder(), "EVENT_SHAPES row i must describe InputKind i");

constexpr size_t MAX_TOKENS = 3 + MAX_INPUT_ARGS;   // fields a line may have, with one spare to detect extras

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// Splits a line (comment removed) into at most `max` fields; returns the number of fields found,
// which is max + 1 when there are more.
size_t splitFields(std::string_view line, std::string_view* fields, size_t max) {
    size_t count = 0, i = 0;
    while (i < line.size()) {
        while (i < line.size() && isBlank(line[i])) i++;
        if (i >= line.size()) break;
        size_t start = i;
        while (i < line.size() && !isBlank(line[i])) i++;
        if (count == max) return max + 1;
        fields[count++] = line.substr(start, i - start);
    }
    return count;
}

bool parseUnsigned(std::string_view text, uint64_t limit, uint64_t& out) {
    if (text.empty() || text.size() > 20) return false;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        uint64_t digit = static_cast<uint64_t>(c - '0');
        if (digit > limit || value > (limit - digit) / 10) return false;
        value = value * 10 + digit;
    }
    out = value;
    return true;
}

bool parseSigned32(std::string_view text, int32_t& out) {
    bool negative = !text.empty() && text[0] == '-';
    if (negative) text.remove_prefix(1);
    uint64_t magnitude = 0;
    if (!parseUnsigned(text, negative ? 2147483648ull : 2147483647ull, magnitude)) return false;
    out = static_cast<int32_t>(negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude));
    return true;
}

std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (char c : text.substr(0, 40)) out += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
    if (text.size() > 40) out += "...";
    return out + "\"";
}

}  // namespace

const char* inputKindName(InputKind kind) {
    size_t i = static_cast<size_t>(kind);
    return i < std::size(EVENT_SHAPES) ? EVENT_SHAPES[i].word : "?";
}

int parseInputScript(std::string_view text, const std::string& fileName, std::vector<InputEvent>& out,
                     std::string& error) {
    out.clear();
    int lineNumber = 0;
    size_t pos = 0;
    auto fail = [&](const std::string& what) {
        error = fileName + ":" + std::to_string(lineNumber) + ": " + what;
        out.clear();
        return -1;
    };
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        lineNumber++;
        size_t hash = line.find('#');
        if (hash != std::string_view::npos) line = line.substr(0, hash);

        std::string_view fields[MAX_TOKENS];
        size_t count = splitFields(line, fields, MAX_TOKENS);
        if (count == 0) continue;
        InputEvent event;
        event.lineNumber = lineNumber;
        if (!parseUnsigned(fields[0], UINT64_MAX, event.frame))
            return fail("a frame number was expected, not " + quoted(fields[0]));
        if (count < 2) return fail("an event name is missing after the frame number");
        const EventShape* shape = nullptr;
        for (const EventShape& row : EVENT_SHAPES)
            if (equalsNoCase(fields[1], row.word)) shape = &row;
        if (!shape) return fail("unknown event " + quoted(fields[1]));
        event.kind = shape->kind;
        size_t given = count - 2;
        size_t wanted = static_cast<size_t>(shape->argCount);
        if (given < wanted)
            return fail(std::string("event \"") + shape->word + "\" takes " + std::to_string(wanted) + " number(s)");
        if (given > wanted + 1) return fail(std::string("too many fields for event \"") + shape->word + "\"");
        for (size_t i = 0; i < wanted; i++)
            if (!parseSigned32(fields[2 + i], event.args[i])) return fail("a number was expected, not " + quoted(fields[2 + i]));
        if (given == wanted + 1) {
            uint64_t window = 0;
            if (!parseUnsigned(fields[2 + wanted], MAX_WINDOWS - 1, window))
                return fail("the window must be 0 to " + std::to_string(MAX_WINDOWS - 1) + ", not " +
                            quoted(fields[2 + wanted]));
            event.windowIndex = static_cast<int>(window);
        }
        out.push_back(event);
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const InputEvent& a, const InputEvent& b) { return a.frame < b.frame; });
    return 0;
}

}  // namespace platform
