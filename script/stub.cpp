// Placeholder until error reporting and the object trees land.
#include "host/engine.h"
#include "script/errors.h"
#include "script/objectTree.h"

namespace script {
void initErrorState(ErrorState& s) { s.dialogTitle = "ZETHRA Debug Info."; }
int loadMessageTexts() { return -1; }
const char* messageText(int) { return ""; }
// Keeps the number as the last report and, when stop is nonzero, asks the host to stop. The
// arguments and the flag are not used, and -1 is returned so a caller can return the report's
// value as its own failure.
int reportErrorArgs(int number, int stop, bool, const ErrorArg*, int) {
    host::Engine& e = host::engine();
    e.errors.lastReportNumber = number;
    if (stop) e.host.stopRequested = 1;
    return -1;
}
std::string formatMessage(std::string_view f, const ErrorArg*, int, size_t) { return std::string(f); }
int showSystemMessageArgs(const char*, const char*, const ErrorArg*, int) { return 0; }
int createTrees(TreeState&) { return 0; }
void destroyTrees(TreeState&) {}
// Working path resolver for the file layer's tests until the object trees land.
int resolveObjectPath(std::string& out, std::string_view name, std::string_view prefix, bool spacesAllowed) {
    // Bytes 0x81..0xFE count as the first byte of a two-byte character. The scan skips the byte
    // after them, so a trail byte equal to '.', '/' or ':' never marks the name special and never
    // splits a segment.
    auto isLead = [](char c) { return static_cast<uint8_t>(c) >= 0x81 && static_cast<uint8_t>(c) <= 0xFE; };
    bool special = false;
    for (size_t i = 0; i < name.size() && !special; ++i) {
        if (isLead(name[i])) ++i;
        else special = name[i] == '.' || name[i] == '/' || name[i] == ':';
    }
    // A name with none of '.', '/' or ':' is only joined to the prefix, e.g. prefix "cg" and name
    // "a" give "cg/a"; no space check runs on this path.
    if (!special) {
        out = prefix.empty() ? std::string(name) : std::string(prefix) + "/" + std::string(name);
        return 0;
    }
    std::string w;
    // A leading ":/" or ':' starts from the root and drops the prefix, while a leading '/' alone
    // stays under the prefix.
    if (name.starts_with(":/")) w = name.substr(2);
    else if (name.starts_with(":")) w = name.substr(1);
    else {
        w = prefix;
        if (!prefix.empty()) w += '/';
        w += name.starts_with("/") ? name.substr(1) : name;
    }
    out.clear();
    size_t i = 0;
    while (i < w.size()) {
        if (w[i] == '/') {
            out += '/';
            ++i;
            continue;
        }
        size_t j = i;
        while (j < w.size() && w[j] != '/') j += isLead(w[j]) ? 2 : 1;
        // A lead byte in the last position steps j past the end.
        if (j > w.size()) j = w.size();
        std::string_view seg(w.data() + i, j - i);
        bool followed = j < w.size();
        if (!spacesAllowed && seg.find(' ') != std::string_view::npos) return reportError(100242, 1, w);
        // "." and ".." act only when a '/' follows them, so a final ".." is kept as text.
        if (followed && seg == ".") {
            i = j + 1;
            continue;
        }
        if (followed && seg == "..") {
            while (!out.empty() && out.back() == '/') out.pop_back();
            // Trims the trailing slashes, then cuts after the previous '/': "a/b/" becomes "a/",
            // and "a/" becomes empty.
            size_t cut = out.rfind('/');
            out.resize(cut == std::string::npos ? 0 : cut + 1);
            i = j + 1;
            continue;
        }
        out += seg;
        i = j;
    }
    // A result ending in '/' loses that slash and returns 1; any other result returns 0.
    if (!out.empty() && out.back() == '/') {
        out.pop_back();
        return 1;
    }
    return 0;
}
std::string objectNameWithNumber(std::string_view n, int64_t) { return std::string(n); }
ObjectNode* createRoot(std::string_view, bool, int64_t) { return nullptr; }
ObjectNode* findObject(ObjectNode*, std::string_view, int) { return nullptr; }
ObjectNode* createObject(ObjectNode*, std::string_view, bool, int64_t) { return nullptr; }
void setObjectOrder(ObjectNode*, int64_t) {}
void detachObject(ObjectNode*) {}
void deleteSubtree(ObjectNode*) {}
ObjectNode* childAt(ObjectNode*, int) { return nullptr; }
uint32_t objectKey(std::string_view, bool) { return 0; }
}  // namespace script
