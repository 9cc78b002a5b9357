// File sources: every file the engine reads is asked for by a relative name and found as a loose
// file in the game folder (case-insensitively per path component), a compiler file, a pack entry
// or a memory-cache file, then read whole into one heap buffer. Also the shared hashes and the
// name helpers (lowercasePath, extension candidates, file type codes).
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "fs/packFormat.h"
#include "platform/platform.h"

namespace fs {

constexpr int MEMORY_CACHE_GROUPS = 4;      // groups 1..4 in scripts, 0..3 here
constexpr int MEMORY_CACHE_SLOTS = 512;     // entries per group; the 513th drops the oldest
constexpr int MAX_RESOURCE_NAME = 260;      // bytes of a cached name, without the NUL
constexpr int64_t MAX_FILE_SIZE = 0x7fffffff;   // a file of 2 GiB or more cannot be read (error 104030)
constexpr int MAX_PACKS = 100;              // registered packs (the 101st is error 104130)
constexpr uint32_t MAX_PACK_ENTRIES = 200000;   // entries of all packs together (error 104140)
constexpr int MAX_SCAN_FOLDERS = 1000;      // folders the pack scan may visit (error 104110)
constexpr int MAX_SCAN_LEVELS = 32;         // folder levels of the pack scan (error 104111)
constexpr int PACK_SCAN_DEPTH = 1;          // only folders at this depth add their "pac" folder
constexpr char PACK_FOLDER[] = "pac";       // the sub-folder of the game folder that holds packs
constexpr char APPENDED_PACK_NAME[] = "\x01";  // registered name of the pack appended to the executable

enum ResourceSource : int8_t { SOURCE_NONE = 0, LOOSE_FILE = 1, PACK_ENTRY = 2, COMPILER_FILE = 3, MEMORY_FILE = 4 };
enum ResourceKind { IMAGE_KIND = 0, SOUND_KIND = 1, EXACT_KIND = 9 };
enum FileType : uint8_t {
    TYPE_OTHER = 0, TYPE_BMP = 1, TYPE_PNG = 2, TYPE_JPG = 3, TYPE_GIF = 4, TYPE_WAV = 5,
    TYPE_OGG = 6, TYPE_PSD = 7, TYPE_ZCG = 8, TYPE_PSB = 9, TYPE_WEBP = 10,
};

// One load: where the file was found and, after reading, its contents.
struct ResourceLookup {
    int32_t size = 0;                       // bytes of the contents after reading
    platform::Buffer data;                  // the contents; owned by the loader from readResource on
    int8_t source = SOURCE_NONE;            // ResourceSource
    uint8_t fileType = 0;                   // FileType
    int32_t packEntry = 0;                  // PACK_ENTRY: position in the combined pack index
    int32_t packNumber = 0;                 // PACK_ENTRY: pack number
    uint64_t packEntryPosition = 0;         // PACK_ENTRY: descriptor position in the pack
    int32_t compilerFile = 0;               // COMPILER_FILE: index in the compiler table
    int32_t memoryGroup = 0;                // MEMORY_FILE: group 0..3
    int32_t memorySlot = 0;                 // MEMORY_FILE: slot in the group
    std::string loosePath;                  // LOOSE_FILE: the operating-system path that was found
};

struct CompilerFile {
    std::string name;
    std::vector<uint8_t> data;
};

struct MemoryCacheEntry {
    std::string name;                       // normalised name, at most MAX_RESOURCE_NAME bytes
    platform::Buffer data;
    int32_t size = 0;
    uint8_t fileType = 0;
};

struct MemoryCacheGroup {
    MemoryCacheEntry entries[MEMORY_CACHE_SLOTS];
    int count = 0;
    int64_t totalSize = 0;                  // bytes of all entries
};

// Cached listing of one folder, for case-insensitive lookup. A miss in a listing made in an
// earlier frame rescans the folder once; forgetFolderListings() drops them all.
struct FolderListing {
    std::unordered_map<std::string, std::string> byLowerName;  // ASCII-lower-cased name -> name on disk
    uint64_t scannedFrame = 0;              // platform frame number when the folder was read
};

// One registered pack.
struct PackInfo {
    std::string path;                       // engine form, lower case, backslash separated: .\pac\bg.zpf
    std::string osPath;                     // what is opened (the executable for the appended pack)
    uint64_t base = 0;                      // where the pack starts in osPath
    uint32_t entryCount = 0;                // recorded at registration; mounting reads exactly this many
    uint32_t indexSize = 0;                 // recorded at registration
};

// The pack table and the combined index, built once by mountPacks and unchanged afterwards.
// Entries are sorted by hash; names stay in the packs (12 bytes per entry in memory).
struct PackState {
    PackSettings settings;                  // zethra.ini: packNameKey, packLengthSwaps
    PackScramble scramble;                  // built from settings before mounting
    std::vector<PackInfo> packs;            // registration order; the pack number is the position
    std::string updatePaths[10];            // [1..9]: engine paths of update1..9.zpf found by the scan
    std::string updateOsPaths[10];
    uint64_t entryTotal = 0;                // sum of the recorded entry counts
    std::vector<uint32_t> entryHash;        // nameHash, or 0 / 1 for an entry replaced by an update pack
    std::vector<uint32_t> entryPack;        // pack number
    std::vector<uint32_t> entryRecordOffset;  // position of the entry's name length byte in its pack
    // ---- the pack appended to the executable
    std::string executablePath;             // empty: the running program
    uint64_t appendedBase = 0;              // S + packOffset
    std::vector<uint8_t> previewBitmap;     // screen-saver preview found after the program image
    uint8_t screenSaverBuild = 0;           // the appended block has a preview
};

struct FsState {
    // ---- the sound thread reads through the same sources: searches, reads and the listing cache
    // take this lock (recursive: the searches call each other)
    std::recursive_mutex sourceLock;
    // ---- for the run
    std::string gameFolder;                 // operating-system path of the game folder, ends with '/'
    std::vector<std::string> outsideFolders;  // folders a name with a leading separator may reach (OS paths, end with '/')
    std::vector<CompilerFile> compilerFiles;  // handed over by the compiler in development mode
    MemoryCacheGroup memoryCache[MEMORY_CACHE_GROUPS];
    std::unordered_map<std::string, FolderListing> folderListings;  // key: operating-system path of the folder, ends with '/'
    // ---- from the runtime configuration
    uint8_t imageExtensionOrder[7] = {1, 2, 3, 4, 5, 6, 0};
    uint8_t soundExtensionOrder[2] = {1, 2};
    uint8_t looseOverrideUnpacked = 0;
    uint8_t looseOverridePackaged = 0;
    // ---- set by the pack source
    uint8_t packagedMode = 0;
    uint8_t appendedPackMode = 0;
    PackState packs;
};

void releaseFileSources(FsState& state);    // frees caches and tables
void forgetFolderListings();                // drop cached folder listings (after the engine writes files)

// ---- searches and reads (current engine)
int findResource(ResourceLookup& lookup, std::string_view name);            // ResourceSource, 0, or -2
int findResourceWithMemory(ResourceLookup& lookup, std::string_view name);  // also MEMORY_FILE
int locateResource(ResourceLookup& lookup, std::string_view name, bool wantType);
int readResource(ResourceLookup& lookup, std::string_view name);            // 0, -2 or -3 (reported)
int loadResource(ResourceLookup& lookup, std::string_view name);            // 0 or -1 (reported)
int loadResourceWithMemory(ResourceLookup& lookup, std::string_view name);  // same with the memory-aware search
int resolveResourceName(ResourceLookup& lookup, std::string& outName, std::string_view name, int kind);
                                                                             // 0 found, 1 not found, -1 pack error (reported)
// Script name -> engine name: '\' read as '/', the segments . and .. resolved, lower case, '\'
// separators. Leading separators are dropped (the name is a game file) unless the name lies in an
// outside folder, where one stays (absolute). 0, or -1 from the path resolver (reported).
int normalizeResourceName(std::string& out, std::string_view name);
int memoryCacheAdd(int group, std::string_view name, int kind);              // 0 (also when absent) or -1

// ---- packs (start-up, then the pack source of the search)
// The appended pack of the running program: 1 found (appendedPackMode and packagedMode set),
// 0 none, -1 the built-size slot records 0 (message "FS" shown; the program ends).
int detectAppendedPack();
// The same for the file exePath whose built-size slot holds builtSize (tests, tools).
int detectAppendedPackIn(const std::string& exePath, uint32_t builtSize);
// Whether the program file exePath (the running program's slot) carries an appended pack; reads
// only, changes no state, shows nothing. The same for a given built size (tests).
bool programCarriesPack(const std::string& exePath);
bool programCarriesPackIn(const std::string& exePath, uint32_t builtSize);
// Builds the pack table and the sorted index: the appended pack, or the packs of the game folder
// and its "pac" folder with update1..9.zpf last. 0, or -1 after a reported failure.
int mountPacks();
// Registers one pack file: 0 counted (or not a pack: skipped silently), -1 / -2 after a report.
int registerPack(const std::string& path, const std::string& osPath, uint64_t base);
int findPackEntry(ResourceLookup& lookup, std::string_view name);           // PACK_ENTRY, 0 or -2 (not reported)
int readPackEntry(ResourceLookup& lookup, std::string_view name);           // 0, -2 or -3 (reported)
std::string packFileName(int packNumber);   // path of a registered pack, for messages

// ---- names
// The folders outside the game that a resource name may reach with a leading separator, as scripts
// are given them (the save, application-data and documents folders; the game folder itself): the
// absolute names of this system, as a drive letter is elsewhere. Operating-system paths ('\' is
// read as '/'); relative and empty entries are skipped. Every other leading separator is dropped.
void setOutsideFolders(const std::vector<std::string>& folders);
// Engine name ('\' separated, game code page) -> operating-system path of the regular file it names,
// case as on disk: names lie below the game folder, leading separators dropped, except a name in an
// outside folder, which is absolute. Empty when absent (a folder is not a file).
std::string looseFilePath(std::string_view name);
// Engine name of a file or folder a script writes, copies to, deletes or creates -> the operating-system
// path to use, or empty when refused. The name is made absolute (a relative name from the current
// folder), its existing leading folders are resolved (links, "..", case as on disk) and the folders
// still to be made must be plain names; the result must lie below the game, save, application-data
// or documents folder (the outside folders). The last component itself is not resolved: writers
// replace it by renaming, so a link there is replaced, never followed.
std::string writablePath(std::string_view name);
void lowercasePath(std::string& text);      // A-Z -> a-z, double-byte characters untouched
int fileTypeFromExtension(std::string_view name);
bool hasExtension(std::string_view name, std::string_view ext);   // ends with ext (case-insensitive, at a character boundary)
bool sameNameIgnoringCase(std::string_view a, std::string_view b);  // A-Z folded; double-byte characters compared as bytes
inline bool isLeadByte(uint8_t b) { return b >= 0x81 && b <= 0xFE; }

// ---- the game code page: one per game (project.ini's codePage, recorded in ztbin\ztcfg.zbn) for game
// texts, script and pack names, file names at the file-system boundary, titles, dialogs, clipboard
constexpr int CODE_PAGE_SHIFT_JIS = 932;
constexpr int CODE_PAGE_GBK = 936;
constexpr int DEFAULT_GAME_CODE_PAGE = CODE_PAGE_GBK;   // the code page of the fonts' character set 134
bool isGameCodePage(int codePage);          // 932 or 936
// UTF-8 -> game code page bytes, half-width katakana turned into their full-width forms first.
// 0, or -1 with badOffset at the first character (byte offset in utf8) the code page lacks or bad UTF-8.
int encodeGameText(std::string_view utf8, int codePage, std::string& out, size_t& badOffset);
// The game code page recorded in runtime configuration bytes (ztbin\ztcfg.zbn, u32 at offset 72):
// 932 or 936; 0 when the bytes are too short or record none (or an unknown one).
int recordedGameCodePage(const uint8_t* config, size_t size);
constexpr size_t CONFIG_CODE_PAGE_OFFSET = 72;   // of that u32 in ztbin\ztcfg.zbn
// Half-width katakana of a UTF-8 text turned full-width as encodeGameText does (names on disk are
// compared in this form); other characters, and bytes that are not UTF-8, stay as they are.
std::string fullWidthKatakana(std::string_view utf8);
// The character at offset of utf8 for messages: "'한' (U+D55C)".
std::string describeCharacter(std::string_view utf8, size_t offset);

// ---- hashes
uint32_t crc32(const void* bytes, size_t length);        // zlib / IEEE 802.3 CRC-32
uint32_t murmurHash2(const void* bytes, size_t length);  // 32-bit MurmurHash2, seed 0

}  // namespace fs
