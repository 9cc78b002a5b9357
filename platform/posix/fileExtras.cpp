// Folder removal, the executable-file test and the wildcard match of the file commands.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/platformLocal.h"

namespace platform {

int removeDirectory(const std::string& path) { return ::rmdir(path.c_str()) == 0 ? 0 : -(errno ? errno : EIO); }

bool isExecutableFile(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    return ::access(path.c_str(), X_OK) == 0;
}

namespace {
char foldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

bool wildcardMatch(std::string_view pattern, std::string_view name, bool foldCase) {
    auto same = [foldCase](char a, char b) { return foldCase ? foldAscii(a) == foldAscii(b) : a == b; };
    // iterative: the last '*' is retried one byte further on a mismatch, so no input makes it recurse
    size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || same(pattern[p], name[n]))) {
            p++;
            n++;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') p++;
    return p == pattern.size();
}

}  // namespace platform
