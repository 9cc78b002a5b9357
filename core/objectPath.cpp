// Object paths: a script's object name and the tree's default prefix become the full path of the
// node ("W0/bg"), with ":" for absolute names, "." and ".." segments, and a trailing "/" for groups.
#include <string>
#include <utility>
#include <vector>

#include "core/coreLocal.h"
#include "core/errors.h"
#include "core/objectTree.h"

namespace core {

namespace {

// Whether the name holds one of the path syntax characters ".", "/" and ":" outside two-byte characters.
bool hasPathSyntax(std::string_view name) {
    for (size_t i = 0; i < name.size(); i++) {
        uint8_t b = static_cast<uint8_t>(name[i]);
        if (fs::isLeadByte(b)) {
            i++;
            continue;
        }
        if (b == '.' || b == '/' || b == ':') return true;
    }
    return false;
}

bool hasSpace(std::string_view segment) {
    for (size_t i = 0; i < segment.size(); i++) {
        uint8_t b = static_cast<uint8_t>(segment[i]);
        if (fs::isLeadByte(b))
            i++;
        else if (b == ' ')
            return true;
    }
    return false;
}

}  // namespace

// The working path W is copied segment by segment: "./" is dropped, "../" removes the segment
// copied last (and is dropped when there is none), runs of "/" are kept, and "." or ".." at the
// very end stay as names. A "/" at the end (outside a two-byte character) marks a group.
int resolveObjectPath(std::string& out, std::string_view name, std::string_view prefix, bool spacesAllowed) {
    if (!hasPathSyntax(name)) {             // built aside: name or prefix may view `out`
        std::string simple(prefix);
        if (!prefix.empty()) simple += '/';
        simple.append(name);
        out = std::move(simple);
        return 0;
    }
    std::string work;
    if (name.substr(0, 2) == ":/") {
        work = name.substr(2);
    } else if (name.substr(0, 1) == ":") {
        work = name.substr(1);
    } else {
        work = prefix;
        if (!prefix.empty()) work += '/';
        work.append(name.substr(name.substr(0, 1) == "/" ? 1 : 0));
    }
    out.clear();
    std::vector<size_t> segmentStarts;      // where each segment copied so far begins in out
    bool endsInSegment = false;             // the last thing copied is a segment with no "/" after it
    size_t pos = 0;
    while (pos < work.size()) {
        size_t end = nextSeparator(work, pos);
        size_t after = end;                 // past the run of "/" that follows the segment
        while (after < work.size() && work[after] == '/') after++;
        std::string_view segment = std::string_view(work).substr(pos, end - pos);
        bool followed = end < work.size();
        if (!spacesAllowed && hasSpace(segment)) {
            reportError(100242, 1, work);
            return -1;
        }
        if (followed && segment == ".") {
            // dropped with its separator
        } else if (followed && segment == "..") {
            if (!segmentStarts.empty()) {
                out.resize(segmentStarts.back());
                segmentStarts.pop_back();
            }
        } else {
            if (!segment.empty()) segmentStarts.push_back(out.size());
            out.append(work, pos, after - pos);
            endsInSegment = !followed;
        }
        pos = after;
    }
    // Every copied segment but an unfollowed last one ends with a real "/" (a trail byte "/" of a
    // two-byte character at the end is part of the name).
    if (!out.empty() && !endsInSegment) {
        out.pop_back();
        return 1;
    }
    return 0;
}

std::string objectNameWithNumber(std::string_view name, int64_t number) {
    return std::string(name) + "." + std::to_string(number);
}

}  // namespace core
