// ztpack, the pack tool: builds .zpf packs from a folder (names as the engine asks for them,
// file type codes, zlib per file, optional recovery records), lists, extracts and verifies packs,
// appends a pack to a copy of the zethra program so that a game ships as one file, and writes
// image sequence files from folders of frames.
// The library serves the program and the tests; every routine returns 0 on success and a negative
// value with a message in err on failure.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fs/fs.h"
#include "fs/packFormat.h"
#include "gfx/sequenceFormat.h"

namespace ztpack {

// Called now and then during long runs: done of total steps.
using ProgressFn = void (*)(void* user, const char* stage, uint64_t done, uint64_t total);

// One file to pack.
struct InputFile {
    std::string name;                       // engine name: lower case, '\' separated, game code page
    std::vector<uint8_t> data;
    int compress = -1;                      // -1 by the rule of CreateOptions, 0 stored, 1 zlib
    int fileType = -1;                      // -1 from the name's extension
};

struct CreateOptions {
    int level = 6;                          // zlib level 1..9; 0 stores every file
    bool recovery = false;                  // a recovery record after every entry
    int32_t version = fs::PACK_VERSION;     // at least fs::MIN_PACK_VERSION
    // Files that stay stored: these endings (already compressed data), files under minCompressSize
    // bytes, and files that zlib does not make smaller.
    std::vector<std::string> storedEndings = {".png", ".jpg", ".jpeg", ".gif", ".webp", ".ogg", ".zpf", ".zip"};
    uint32_t minCompressSize = 64;
    fs::PackSettings settings;              // name key and length permutation (the engine's zethra.ini)
    int codePage = 0;                       // game code page of the names; 0: gameCodePage(folder)
    ProgressFn progress = nullptr;
    void* progressUser = nullptr;
};

// ---- the game code page of the names (pack hashes depend on the bytes)
// The code page a compiled game records in FOLDER/ztbin/ztcfg.zbn; 936 when there is none.
int gameCodePage(const std::string& folder);
// The code page a pack's own ztbin\ztcfg.zbn entry records; 936 when it has none.
int packCodePage(const uint8_t* pack, size_t size, const fs::PackSettings& settings);

// ---- creating
// The files below folder (regular files, sorted by name), named relative to it: lower case, '\'
// separators, converted from UTF-8 to the game code page (half-width katakana become full-width).
int collectFolder(const std::string& folder, std::vector<InputFile>& files, std::string& err,
                  int codePage = fs::DEFAULT_GAME_CODE_PAGE);
// The same, leaving out the file skipPath (when it exists and lies below folder).
int collectFolderExcept(const std::string& folder, const std::string& skipPath, std::vector<InputFile>& files,
                        std::string& err, int codePage = fs::DEFAULT_GAME_CODE_PAGE);
// A whole pack in memory. Names must be unique (compared case-insensitively) and 1..255 bytes.
int buildPack(const std::vector<InputFile>& files, const CreateOptions& options, std::vector<uint8_t>& out,
              std::string& err);
// Whether a collected file (engine name: lower case, '\' separated) is one the engine writes while a
// game runs and so never belongs in a pack: the debug log debuglog.txt and the save folder save\ at
// the top of the game folder, and save files (*.sd) anywhere. zethra.ini is not one: it is how the
// game identifier reaches a game folder that has only packs.
bool isEngineRuntimeFile(const std::string& engineName);
// collectFolder without the engine's runtime files + buildPack, written to outPath (atomically).
// The names of the files left out are appended to skipped (in the game code page) when it is given.
int createPack(const std::string& outPath, const std::string& folder, const CreateOptions& options, std::string& err,
               std::vector<std::string>* skipped = nullptr);

// ---- reading (every count, offset and length is checked against the pack's size)
struct EntryInfo {
    std::string name;                       // decoded
    uint32_t nameHash = 0;
    uint8_t fileType = 0, compression = 0;
    uint32_t unpackedSize = 0, storedSize = 0;
    uint64_t dataOffset = 0;
    uint32_t dataHash = 0;
    uint64_t storedLength = 0;              // bytes at dataOffset (unpackedSize when stored)
    bool hasRecovery = false;               // a well-formed recovery record follows the stored bytes
};
struct PackIndex {
    int32_t version = 0;
    std::vector<EntryInfo> entries;         // index order
};
int readPackIndex(const uint8_t* pack, size_t size, const fs::PackSettings& settings, PackIndex& out, std::string& err);

enum EntryCondition {
    ENTRY_INTACT = 0,                       // the stored bytes match their hash
    ENTRY_LOADS = 1,                        // hash differs, but the compressed stream inflates cleanly
    ENTRY_REPAIRABLE = 2,                   // the recovery record restores the bytes
    ENTRY_DAMAGED = 3,                      // beyond repair
};
// The contents of one entry as the engine would read them (repaired when possible); the condition
// found. -1 with err when the entry cannot be read.
int readEntry(const uint8_t* pack, size_t size, const EntryInfo& entry, std::vector<uint8_t>& out,
              EntryCondition& condition, std::string& err);

// ---- the commands (text for the user in out); codePage 0: packCodePage of the pack
int listPack(const std::string& packPath, const fs::PackSettings& settings, std::string& out, std::string& err,
             int codePage = 0);
// Every entry, or the one named (any case, '/' or '\'), into outFolder. Unsafe names are refused.
int extractPack(const std::string& packPath, const std::string& outFolder, const std::string& name,
                const fs::PackSettings& settings, std::string& out, std::string& err, int codePage = 0);
// 0 every entry intact; 1 damage found (listed, repairable or not); <0 the pack cannot be read.
int verifyPack(const std::string& packPath, const fs::PackSettings& settings, std::string& out, std::string& err,
               int codePage = 0);

// ---- appending to the program
// Where the built-size slot lies in an executable image (its ELF section, else the one marker).
int findBuiltSizeSlot(const uint8_t* image, size_t size, size_t& offset, std::string& err);
// outPath = the program image of exePath (a pack appended earlier is dropped), its slot set to the
// image length, the "ZTER" block (with the preview bitmap when given) and the pack.
int appendPack(const std::string& exePath, const std::string& packPath, const std::string& outPath,
               const std::string& previewPath, std::string& err);

// ---- image sequence files (`ztpack sequence`; layout in gfx/sequenceFormat.h)
constexpr const char* SEQUENCE_STAGE = "frame";   // progress stage: one step per frame written
struct SequenceOptions {
    int quality = 90;                       // JPEG quality 1..100 of the colour and alpha planes
    bool alpha = false;                     // alpha planes for every frame even when no frame has alpha
    uint32_t values[3] = {};                // header values A, B, C (returned by CG_SEQUENCE_INFO)
    gfx::SequenceSettings settings;         // scrambling key (the engine's zethra.ini sequenceKey)
    ProgressFn progress = nullptr;
    void* progressUser = nullptr;
};
// One frame as read from an image file.
struct FrameImage {
    int32_t width = 0, height = 0;
    bool hasAlpha = false;                  // some pixel has alpha below 255
    std::vector<uint8_t> bgra;              // B, G, R, A per pixel, rows top to bottom
};
// A PNG, JPEG (colour or greyscale) or uncompressed 24/32-bit BMP file chosen by the name's
// ending, at most 8192 × 8192. -1 with a line in err naming the file.
int readFrameImage(const std::string& name, const uint8_t* data, size_t size, FrameImage& out, std::string& err);
// A JPEG of width × height pixels: components 3 reads B, G, R, x (4 bytes a pixel), 1 one byte a pixel.
int encodeJpeg(const uint8_t* pixels, int width, int height, int components, int quality, std::vector<uint8_t>& out);
// A whole sequence file in memory: alpha planes for every frame when options.alpha or any frame
// has alpha; offsets must stay below 4 GiB.
int buildSequence(const std::vector<FrameImage>& frames, const SequenceOptions& options, std::vector<uint8_t>& out,
                  std::string& err);
// The regular files of folder in name order (bytes): .png, .jpg, .jpeg and .bmp become frames,
// other files are skipped with a line in out; the file is written atomically to outPath.
int writeSequence(const std::string& outPath, const std::string& folder, const SequenceOptions& options,
                  std::string& out, std::string& err);

// ---- the program: 0 done, 1 failure (or damage found by verify), 2 a bad command line
int runCommandLine(const std::vector<std::string>& args, std::string& out, std::string& err,
                   ProgressFn progress = nullptr, void* progressUser = nullptr);

}  // namespace ztpack
