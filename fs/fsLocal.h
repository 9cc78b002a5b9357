// What the files of the file sources share: the readers behind readResource, the memory cache
// search and the loose-file walk.
#pragma once

#include <string>
#include <string_view>

#include "fs/fs.h"

namespace fs {

// ---- readers (each reports its failure with the name and returns -3)
int readLooseFile(ResourceLookup& lookup, std::string_view name);
int readCompilerFile(ResourceLookup& lookup, std::string_view name);
int readMemoryFile(ResourceLookup& lookup, std::string_view name);

// ---- sources
int findCompilerFile(ResourceLookup& lookup, std::string_view name);   // COMPILER_FILE or 0
int findMemoryFile(ResourceLookup& lookup, std::string_view name);     // MEMORY_FILE or 0
int findLooseFile(ResourceLookup& lookup, std::string_view name);      // LOOSE_FILE or 0

// ---- names
// The name the sources are asked for: `name` without its leading separators (a game file), or
// `name` unchanged when it has them and lies in an outside folder (an absolute name).
std::string_view lookupName(std::string_view name);
// Whether `path` ('/' or '\' separated, leading separators included) lies in an outside folder.
bool inOutsideFolder(std::string_view path);
// The key names on disk are matched by: ASCII letters folded, half-width katakana written full-width
// (the compiler and ztpack write them so).
std::string diskNameKey(std::string_view text);
// Turns every `from` byte into `to`, leaving the second byte of double-byte characters alone.
void replaceSeparator(std::string& text, char from, char to);
// Whether `pos` is the start of a character (not the second byte of a double-byte character).
bool isCharacterBoundary(std::string_view text, size_t pos);

}  // namespace fs
