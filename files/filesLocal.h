// What the file command sources share: script paths, their operating-system forms and the
// write-path rule, the image saving of FILE_OPERATION.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace gfx {
struct CgObject;
}

namespace files {

void registerFileOperationCommands(std::array<int (*)(), 121>& handlers);   // FILE_OPERATION, then FILE_QUERY
void registerFileQueryCommand(std::array<int (*)(), 121>& handlers);

enum ImageFormat { FORMAT_BMP = 0, FORMAT_PNG = 1, FORMAT_JPEG = 2, FORMAT_WEBP = 3 };

// The text of argument argId as a path: cut at a NUL, lower-cased, '/' turned into '\'.
std::string pathArg(int argId);
// Engine path -> operating-system path for reading and opening: '\' as '/', game code page to
// UTF-8, a relative path below the game folder; an existing entry found case-insensitively (the
// file sources' loose-file search) when the exact path does not exist.
std::string readablePath(std::string_view enginePath);
// Engine path -> operating-system path that may be written, copied to, deleted or created; empty
// when the write-path rule refuses it.
std::string writablePath(std::string_view enginePath);

// Saves the CG object's pixels as an image file at enginePath (its extension already appended).
// quality: argument 9 (qualityGiven false: absent). 0 written (or nothing to write after a shown
// message, where the command goes on), -1 when the command ends.
int saveCgImage(const gfx::CgObject& cg, ImageFormat format, const std::string& enginePath, bool qualityGiven,
                int64_t quality);

}  // namespace files
