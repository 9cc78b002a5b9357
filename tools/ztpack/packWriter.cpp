// Building packs: the files of a folder named as the engine asks for them, compressed per file by
// the stored rule, laid out as header, index and data with optional recovery records.
#include <algorithm>
#include <cstring>

#include "fs/compression.h"
#include "fs/fs.h"
#include "platform/platform.h"
#include "tools/ztpack/ztpack.h"

namespace ztpack {

namespace {

int fail(std::string& err, const std::string& text) {
    err += "ztpack: " + text + "\n";
    return -1;
}

// skip: the canonical path of a file left out (the pack being written, when it lies in the folder)
int walk(const std::string& osFolder, const std::string& prefix, std::vector<InputFile>& files, std::string& err,
         int depth, const std::string& skip, int codePage) {
    // Depth counts folder levels below the root, so a tree more than 64 levels deep fails instead
    // of recursing further.
    if (depth > 64) return fail(err, "folders nested too deeply under " + osFolder);
    std::vector<std::string> names;
    int rc = platform::listDirectory(osFolder, names);
    if (rc < 0) return fail(err, "cannot list " + osFolder);
    // Files are appended in listDirectory order, a subfolder's files at the point the subfolder is
    // met.
    for (const std::string& n : names) {
        std::string path = osFolder + "/" + n;
        std::string converted;
        size_t bad = 0;
        // A name outside the code page stops the whole collection; bad is the position of the
        // character reported.
        if (fs::encodeGameText(n, codePage, converted, bad) < 0)
            return fail(err, "the name " + path + " cannot be written in code page " + std::to_string(codePage) + ": " +
                                 fs::describeCharacter(n, bad) + " is not in it");
        // Engine names use backslashes and the code page's bytes, and are lowercased before
        // storing.
        std::string engineName = prefix + converted;
        platform::PathKind kind = platform::pathKind(path);
        if (kind == platform::PathKind::DIRECTORY) {
            if (walk(path, engineName + "\\", files, err, depth + 1, skip, codePage) < 0) return -1;
            continue;
        }
        // Entries that are neither folder nor file are skipped, as is the file whose canonical
        // path equals skip.
        if (kind != platform::PathKind::FILE || (!skip.empty() && platform::canonicalPath(path) == skip)) continue;
        InputFile f;
        f.name = engineName;
        fs::lowercasePath(f.name);
        platform::Buffer data;
        size_t size = 0;
        rc = platform::readWholeFile(path, data, size, static_cast<size_t>(fs::MAX_FILE_SIZE));
        // readWholeFile reports a file over MAX_FILE_SIZE as -EFBIG, which gets its own message.
        if (rc == -EFBIG) return fail(err, path + " is 2 GiB or larger; packs hold smaller files");
        if (rc < 0) return fail(err, "cannot read " + path);
        f.data.assign(data.get(), data.get() + size);
        files.push_back(std::move(f));
    }
    return 0;
}

bool endsWithAny(const std::string& name, const std::vector<std::string>& endings) {
    for (const std::string& e : endings)
        if (fs::hasExtension(name, e)) return true;
    return false;
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    uint8_t b[4];
    fs::writeLe32(b, v);
    out.insert(out.end(), b, b + 4);
}

}  // namespace

int gameCodePage(const std::string& folder) {
    platform::Buffer data;
    size_t size = 0;
    std::string root = folder;
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    // Reads at most 1 MiB of the folder's configuration file; a missing file or a record of 0
    // gives the default.
    if (platform::readWholeFile(root + "/ztbin/ztcfg.zbn", data, size, 1 << 20) < 0) return fs::DEFAULT_GAME_CODE_PAGE;
    int recorded = fs::recordedGameCodePage(data.get(), size);
    return recorded ? recorded : fs::DEFAULT_GAME_CODE_PAGE;
}

int collectFolder(const std::string& folder, std::vector<InputFile>& files, std::string& err, int codePage) {
    return collectFolderExcept(folder, std::string(), files, err, codePage);
}

int collectFolderExcept(const std::string& folder, const std::string& skipPath, std::vector<InputFile>& files,
                        std::string& err, int codePage) {
    if (platform::pathKind(folder) != platform::PathKind::DIRECTORY) return fail(err, folder + " is not a folder");
    if (!fs::isGameCodePage(codePage)) return fail(err, "the code page must be 936 or 932");
    std::string root = folder;
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    // skipPath is canonicalised once so walk can compare it with each file's canonical path.
    return walk(root, "", files, err, 0, skipPath.empty() ? std::string() : platform::canonicalPath(skipPath), codePage);
}

int buildPack(const std::vector<InputFile>& files, const CreateOptions& options, std::vector<uint8_t>& out,
              std::string& err) {
    out.clear();
    // Validates options and names, sizes the index first because dataStart depends on it, then
    // appends each file's stored bytes and recovery data; the header is written last.
    if (options.level < 0 || options.level > 9) return fail(err, "the compression level must be 0..9");
    if (options.version < fs::MIN_PACK_VERSION) return fail(err, "the pack version must be 234 or above");
    if (files.size() > fs::MAX_PACK_ENTRIES) return fail(err, "a pack holds at most 200000 files");
    fs::PackScramble scramble;
    if (fs::buildPackScramble(options.settings, scramble) < 0) return fail(err, "the length swaps are not a permutation");

    // the index first: its size fixes where the data starts
    uint64_t indexSize = 0;
    for (size_t i = 0; i < files.size(); i++) {
        const std::string& n = files[i].name;
        if (n.empty() || n.size() > fs::MAX_PACK_NAME)
            return fail(err, "the name '" + n + "' must be 1..255 bytes");
        if (files[i].data.size() > static_cast<size_t>(fs::MAX_FILE_SIZE)) return fail(err, n + " is 2 GiB or larger");
        // Each entry takes its fixed size plus its name; the total goes in a 32-bit header word,
        // hence the limit below.
        indexSize += fs::ENTRY_FIXED_SIZE + n.size();
    }
    if (indexSize > UINT32_MAX) return fail(err, "the index is too large");
    {
        std::vector<const std::string*> names;
        for (const InputFile& f : files) names.push_back(&f.name);
        // Sorting lowercased copies puts names differing only in case side by side, so one pass
        // over neighbours finds pairs such as Data\A.png and data\a.PNG.
        std::sort(names.begin(), names.end(), [](const std::string* a, const std::string* b) {
            std::string x = *a, y = *b;
            fs::lowercasePath(x);
            fs::lowercasePath(y);
            return x < y;
        });
        for (size_t i = 1; i < names.size(); i++)
            if (fs::sameNameIgnoringCase(*names[i - 1], *names[i])) return fail(err, "the name '" + *names[i] + "' appears twice");
    }

    std::vector<uint8_t> index;
    std::vector<uint8_t> data;
    const uint64_t dataStart = fs::PACK_HEADER_SIZE + indexSize;
    for (size_t i = 0; i < files.size(); i++) {
        const InputFile& f = files[i];
        const uint32_t size = static_cast<uint32_t>(f.data.size());
        // compress 1 forces zlib and 0 forbids it; negative applies the rule: level above 0, at
        // least minCompressSize bytes, no extension from storedEndings.
        bool compress = f.compress >= 0 ? f.compress == 1
                                         : options.level > 0 && size >= options.minCompressSize &&
                                               !endsWithAny(f.name, options.storedEndings);
        std::vector<uint8_t> stored;
        if (compress) {
            uint32_t room = fs::zlbCompressBound(size);
            stored.resize(room);
            // A file forced to zlib while the level is 0 is compressed at level 6.
            int rc = fs::zlbCompress(stored.data(), &room, f.data.data(), size, options.level > 0 ? options.level : 6);
            if (rc != 0) return fail(err, "cannot compress " + f.name);
            stored.resize(room);
            // a file zlib does not make smaller stays stored (unless asked for)
            if (f.compress < 0 && stored.size() >= f.data.size()) compress = false;
        }
        if (!compress) stored = f.data;
        // Absolute offsets: the first file starts at dataStart, each next one after the previous
        // stored bytes and their recovery record or zero word.
        uint64_t offset = dataStart + data.size();
        uint8_t fixed[fs::ENTRY_TAIL_SIZE];
        fixed[0] = compress ? fs::PACK_ZLIB : fs::PACK_STORED;
        fs::writeLe32(fixed + 1, size);
        fs::writeLe32(fixed + 5, static_cast<uint32_t>(stored.size()));
        fs::writeLe64(fixed + 9, offset);
        // The hash covers the stored bytes, compressed ones for zlib entries, matching what
        // readEntry checks.
        fs::writeLe32(fixed + 17, fs::murmurHash2(stored.data(), stored.size()));

        // The name hash covers the unscrambled bytes; the length and name bytes are then
        // scrambled, and the type byte, explicit or from the extension, precedes the tail.
        put32(index, fs::murmurHash2(f.name.data(), f.name.size()));
        index.push_back(fs::encodeNameLength(scramble, static_cast<uint8_t>(f.name.size())));
        for (char c : f.name) index.push_back(fs::encodeNameByte(scramble, static_cast<uint8_t>(c)));
        index.push_back(static_cast<uint8_t>(f.fileType >= 0 ? f.fileType : fs::fileTypeFromExtension(f.name)));
        index.insert(index.end(), fixed, fixed + sizeof fixed);

        data.insert(data.end(), stored.begin(), stored.end());
        // Each entry's data is followed by a recovery record or a zero word; readPackIndex looks
        // for the record at exactly this position.
        if (options.recovery) fs::appendRecoveryRecord(stored.data(), stored.size(), data);
        else put32(data, 0);                // parityLength 0: no recovery data
        // Reported every 256 files and once for the last.
        if (options.progress && (i + 1 == files.size() || (i + 1) % 256 == 0))
            options.progress(options.progressUser, "packing", i + 1, files.size());
    }

    out.reserve(static_cast<size_t>(dataStart + data.size()));
    out.insert(out.end(), fs::PACK_MAGIC, fs::PACK_MAGIC + 4);
    put32(out, static_cast<uint32_t>(options.version));
    put32(out, static_cast<uint32_t>(files.size()));
    put32(out, static_cast<uint32_t>(indexSize));
    // Zero-pads the header up to PACK_HEADER_SIZE after magic, version, count and index size.
    out.resize(fs::PACK_HEADER_SIZE, 0);
    out.insert(out.end(), index.begin(), index.end());
    out.insert(out.end(), data.begin(), data.end());
    return 0;
}

bool isEngineRuntimeFile(const std::string& engineName) {
    std::string name = engineName;
    fs::lowercasePath(name);
    // Names compared lowercased: debuglog.txt at the root, anything under save\, and any .sd file.
    return name == "debuglog.txt" || name.rfind("save\\", 0) == 0 || fs::hasExtension(name, ".sd");
}

int createPack(const std::string& outPath, const std::string& folder, const CreateOptions& options, std::string& err,
               std::vector<std::string>* skipped) {
    std::vector<InputFile> files;
    int codePage = options.codePage ? options.codePage : gameCodePage(folder);
    // Passing outPath as the skip path keeps an older pack inside the folder from being packed
    // into the new one.
    if (collectFolderExcept(folder, outPath, files, err, codePage) < 0) return -1;   // an older OUT inside the folder
    // Keeps packed files in walk order and moves runtime files to the end, where their names go to
    // skipped before being erased.
    auto runtime = std::stable_partition(files.begin(), files.end(),
                                         [](const InputFile& f) { return !isEngineRuntimeFile(f.name); });
    if (skipped)
        for (auto f = runtime; f != files.end(); ++f) skipped->push_back(f->name);
    files.erase(runtime, files.end());
    if (files.empty()) return fail(err, folder + " holds no files");
    std::vector<uint8_t> pack;
    if (buildPack(files, options, pack, err) < 0) return -1;
    int rc = platform::writeFileAtomic(outPath, pack.data(), pack.size());
    if (rc < 0) return fail(err, "cannot write " + outPath + ": " + std::string(std::strerror(-rc)));
    return 0;
}

}  // namespace ztpack
