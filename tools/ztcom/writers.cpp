// The compiled files as bytes, and writing them: every file under ztbin/ is written atomically;
// the game identifier also goes into the game folder's zethra.ini, where the engine reads it.
//
// Header bytes the engine does not read carry a tag and a version (1) of this writer:
// "ZTC\0" ztc.zbn, "ZTE\0" zte.zbn, "ZTT\0" ztt.zbn (tag only), "ZTLS" ztt_list.zbn,
// "ZTLB" ztl.zbn, "ZTCF" ztcfg.zbn, "ZTV\0" ztv.zbn, "ZTSC" ztt%05d.zbn.
#include <cstdio>
#include <cstring>

#include "fs/fs.h"
#include "platform/platform.h"
#include "script/catalogue.h"
#include "script/scriptFiles.h"
#include "script/variables.h"
#include "tools/ztcom/ztcomLocal.h"

namespace ztcom {

namespace {

constexpr uint32_t WRITER_VERSION = 1;
static_assert(DEFAULT_CODE_PAGE == fs::DEFAULT_GAME_CODE_PAGE, "the compiler and the engine default to one code page");
constexpr int MAX_MESSAGES = 256;           // entries the engine reads from zte.zbn

// Writes exactly four bytes of `name`. A three-letter tag such as "ZTC" therefore carries its
// terminating NUL as the fourth byte, while a four-letter tag such as "ZTLS" loses its NUL. With
// the version the header is 8 bytes; without it, as for ztt.zbn, it is 4.
void tag(ByteWriter& w, const char* name, bool withVersion = true) {   // name: 4 bytes with its NUL
    w.raw(name, 4);
    if (withVersion) w.u32(WRITER_VERSION);
}

// `writeFileAtomic` reports failure as a negative errno, so `-rc` is turned back into the system's
// message text. The error is appended and -1 returned; there is no retry.
int writeFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& errors) {
    int rc = platform::writeFileAtomic(path, bytes.data(), bytes.size());
    if (rc < 0) {
        errors += path + ": cannot write the file (" + std::string(std::strerror(-rc)) + ")\n";
        return -1;
    }
    return 0;
}

// Succeeds only when the create call reports no error and a directory actually stands at `path`
// afterwards.
int makeFolder(const std::string& path, std::string& errors) {
    if (platform::makeDirectory(path) < 0 || platform::pathKind(path) != platform::PathKind::DIRECTORY) {
        errors += path + ": cannot create the folder\n";
        return -1;
    }
    return 0;
}

}  // namespace

// Accepts only the 12-character form "ztt" + five digits + ".zbn". For example, "ztt00042.zbn"
// gives 42, while "ztt_list.zbn" (also 12 characters) fails at the '_' and "ztt.zbn" fails on
// length. The largest number it can return is 99999.
bool parseScriptFileName(const std::string& name, uint32_t& number) {
    if (name.size() != 12 || name.compare(0, 3, "ztt") != 0 || name.compare(8, 4, ".zbn") != 0) return false;
    number = 0;
    for (int k = 3; k < 8; k++) {
        if (name[k] < '0' || name[k] > '9') return false;
        number = number * 10 + static_cast<uint32_t>(name[k] - '0');
    }
    return true;
}

// %05u pads to five digits, so every number below 100000 round-trips through
// `parseScriptFileName`, e.g. 3 becomes "ztt00003.zbn".
std::string scriptFileName(uint32_t number) {
    char name[32];
    std::snprintf(name, sizeof name, "ztt%05u.zbn", number);
    return name;
}

uint32_t scriptKey(const std::string& gameId) { return fs::crc32(gameId.data(), gameId.size()); }

// Key bytes are applied most significant first. With key 0x11223344, bytes 0, 1, 2, 3 are XORed
// with 0x11, 0x22, 0x33, 0x44, and byte 4 starts again at 0x11. Applying it a second time restores
// the input.
void scrambleSection(uint8_t* bytes, size_t size, uint32_t key) {
    const uint8_t k[4] = {static_cast<uint8_t>(key >> 24), static_cast<uint8_t>(key >> 16),
                          static_cast<uint8_t>(key >> 8), static_cast<uint8_t>(key)};
    for (size_t i = 0; i < size; i++) bytes[i] ^= k[i & 3];
}

// Layout after the tag: command count, a zero u32, then per command its name + NUL,
// `definedArgCount`, and one slot per argument id. After the commands come the errno texts in code
// page 932, each NUL-ended, followed by the raw key-variable map. Any malformed catalogue row
// returns an empty vector, which the caller treats as failure.
std::vector<uint8_t> buildCommandFile(std::string& errors) {
    ByteWriter w;
    tag(w, "ZTC");
    w.u32(script::COMMAND_COUNT);
    w.u32(0);
    for (int n = 0; n < script::COMMAND_COUNT; n++) {
        const script::CatalogueCommand& cmd = script::COMMAND_CATALOGUE[n];
        std::string where = "the command catalogue, command " + std::to_string(n);
        // The row's number must equal its position, since the file stores commands only by
        // position and not by number.
        if (cmd.number != n || !cmd.name || (cmd.argCount && !cmd.args)) {
            errors += where + ": the row is malformed\n";
            return {};
        }
        w.text(cmd.name);
        w.u8(0);
        w.u8(cmd.definedArgCount);
        // Ids must rise strictly and stay below `definedArgCount`, though gaps are allowed. For
        // example, `definedArgCount` 4 with argument ids 0 and 2 leaves slots 1 and 3 empty.
        int previous = -1;
        for (int k = 0; k < cmd.argCount; k++) {
            const script::CatalogueArg& a = cmd.args[k];
            if (a.id <= previous || a.id >= cmd.definedArgCount || !a.name || a.valueType > script::VALUE_NONE || a.rangeCheck > 28) {
                errors += where + ", argument " + std::to_string(a.id) + ": the row is malformed\n";
                return {};
            }
            previous = a.id;
        }
        // Every id from 0 to `definedArgCount`-1 gets a slot, so slot n of the file is always
        // argument id n.
        for (int id = 0; id < cmd.definedArgCount; id++) {
            const script::CatalogueArg* a = script::findArgumentById(cmd, id);
            if (!a) {
                // Empty slot: a zero-length name (just the NUL), `VALUE_NONE`, and no range check.
                w.u8(0);
                w.u8(script::VALUE_NONE);
                w.u8(0);
                continue;
            }
            w.text(a->name);
            w.u8(0);
            w.u8(a->valueType);
            // Text and raw arguments would be checked against the slot's old integer: no check.
            w.u8(a->valueType == script::VALUE_INT ? a->rangeCheck : 0);
        }
    }
    for (int k = 0; k < script::ERRNO_TEXT_COUNT; k++) {
        std::string text;
        std::string problem;
        // A null text or one that cannot be converted fails the whole file; the converter's own
        // problem text is dropped.
        if (!script::ERRNO_TEXTS_UTF8[k] || !toCodePage(script::ERRNO_TEXTS_UTF8[k], MESSAGE_CODE_PAGE, text, problem)) {
            errors += "the command catalogue, errno text " + std::to_string(k) + ": not writable in code page 932\n";
            return {};
        }
        w.text(text);
        w.u8(0);
    }
    w.raw(script::KEY_VARIABLE_MAP, script::KEY_MAP_SIZE);
    return w.bytes;
}

// Layout after the tag: message count, then the language as u32, then per message its number, its
// text and a NUL.
std::vector<uint8_t> buildMessageFile(uint8_t language, std::string& errors) {
    // Checked before anything is written, so an over-long catalogue yields an empty file rather
    // than a partial one.
    if (script::MESSAGE_CATALOGUE_COUNT > MAX_MESSAGES) {
        errors += "the message catalogue has more than " + std::to_string(MAX_MESSAGES) + " texts\n";
        return {};
    }
    ByteWriter w;
    tag(w, "ZTE");
    w.u32(static_cast<uint32_t>(script::MESSAGE_CATALOGUE_COUNT));
    w.u32(language);
    for (int k = 0; k < script::MESSAGE_CATALOGUE_COUNT; k++) {
        const script::CatalogueMessage& m = script::MESSAGE_CATALOGUE[k];
        std::string text;
        std::string problem;
        // For English, a message with no `englishText` is reported as an error; there is no
        // fallback to the other text.
        const char* wanted = language == MESSAGES_ENGLISH ? m.englishText : m.textUtf8;
        if (!wanted || !toCodePage(wanted, MESSAGE_CODE_PAGE, text, problem)) {
            errors += "the message catalogue, text " + std::to_string(m.number) + ": not writable in code page 932\n";
            return {};
        }
        w.u32(m.number);
        w.text(text);
        w.u8(0);
    }
    return w.bytes;
}

// 20 bytes: the 4-byte tag with no version, then format 555, `variableCount`, `projectValue` and
// the key's check value.
std::vector<uint8_t> buildProjectHeader(const Project& project, uint32_t key) {
    ByteWriter w;
    tag(w, "ZTT", false);
    w.u32(PROJECT_FORMAT);
    w.u32(project.variableCount);
    w.u32(project.settings.projectValue);
    w.u32(script::scriptKeyCheck(key));     // lets the engine name a wrong game identifier
    return w.bytes;
}

// Per script: its index, its name length, the name bytes without a NUL, 16 zero bytes, and
// `listValue`. For "a/b.zs" that is 4+4+6+16+4 = 34 bytes.
std::vector<uint8_t> buildScriptList(const Project& project) {
    ByteWriter w;
    tag(w, "ZTLS");
    w.u32(static_cast<uint32_t>(project.scripts.size()));
    for (size_t k = 0; k < project.scripts.size(); k++) {
        const Script& s = project.scripts[k];
        w.u32(static_cast<uint32_t>(k));
        w.u32(static_cast<uint32_t>(s.sourceName.size()));
        w.text(s.sourceName);
        w.zero(16);
        w.u32(s.listValue);
    }
    return w.bytes;
}

// After the count come 256 u32 bucket starts, then the label records. The buckets rely on
// `project.labels` being sorted by hash, so that the top byte never decreases along the vector.
std::vector<uint8_t> buildLabelFile(const Project& project) {
    ByteWriter w;
    tag(w, "ZTLB");
    w.u32(static_cast<uint32_t>(project.labels.size()));
    // Bucket b starts at the first label whose hash's top byte is b or more, so an empty bucket
    // starts where the next one does and a scan from it finds nothing of its own.
    size_t k = 0;
    // For labels whose top hash bytes are 0x00, 0x05, 0x05: bucket 0 starts at 0, buckets 1 to 5
    // start at 1, and buckets 6 to 255 start at 3, the label count. Bucket b ends where bucket b+1
    // starts, and bucket 255 ends at the count.
    for (uint32_t b = 0; b < 256; b++) {
        while (k < project.labels.size() && (project.labels[k].hash >> 24) < b) k++;
        w.u32(static_cast<uint32_t>(k));
    }
    for (const Label& l : project.labels) {
        // Each record is a one-byte name length (`MAX_LABEL_BYTES` is 255), the name, hash, target
        // instruction, target script as u16, and the two block depths.
        w.u8(static_cast<uint32_t>(l.name.size()));
        w.text(l.name);
        w.u32(l.hash);
        w.u32(l.targetInstruction);
        w.u16(l.targetScript);
        w.u8(l.ifDepth);
        w.u8(l.loopDepth);
    }
    return w.bytes;
}

// Offsets: tag and version 0–7, zeros 8–15, width 16, height 20, `showAtStart` 24, image order
// 28–34, pad 35, sound order 36–37, pad 38–39, eight u32 flags 40–71, code page 72, then the
// title's u16 length and its bytes.
std::vector<uint8_t> buildConfigFile(const Settings& s) {
    ByteWriter w;
    tag(w, "ZTCF");
    w.zero(8);
    w.u32(static_cast<uint32_t>(s.width));
    w.u32(static_cast<uint32_t>(s.height));
    w.u32(s.showAtStart);
    w.raw(s.imageExtensionOrder, 7);
    w.u8(0);
    w.raw(s.soundExtensionOrder, 2);
    w.u16(0);
    // Each flag is widened to u32. The literal 0 holds the sixth slot, between `borderless` and
    // `looseOverrideUnpacked`, and is always zero.
    for (uint8_t flag : {s.threadedFrameLoop, s.developmentMode, s.sound, s.resizable, s.borderless, uint8_t{0},
                         s.looseOverrideUnpacked, s.looseOverridePackaged})
        w.u32(flag);
    w.u32(static_cast<uint32_t>(s.codePage));          // at fs::CONFIG_CODE_PAGE_OFFSET
    std::string title, problem;
    toCodePage(s.title, s.codePage, title, problem);   // checked when the settings were read
    // Cut to `MAX_TITLE_BYTES` (128) converted bytes, so the u16 length written next is at most
    // 128.
    if (title.size() > static_cast<size_t>(MAX_TITLE_BYTES)) title.resize(MAX_TITLE_BYTES);
    w.u16(static_cast<uint32_t>(title.size()));
    w.text(title);
    return w.bytes;
}

// Layout: u16 count, then per variable scope, storage class, defining script, number, type,
// dimension count, each dimension as u32, and the initial value by type.
std::vector<uint8_t> buildVariableFile(const Project& project) {
    ByteWriter w;
    tag(w, "ZTV");
    w.u16(static_cast<uint32_t>(project.variables.size()));
    for (const Variable& v : project.variables) {
        w.u8(v.scope);
        w.u8(v.storageClass);
        // Only script-scoped variables record their script; global and keep variables get 0.
        w.u16(v.scope == SCOPE_SCRIPT ? v.script : 0);
        w.u16(v.number);
        w.u8(v.varType);
        w.u8(static_cast<uint32_t>(v.dims.size()));
        for (uint32_t d : v.dims) w.u32(d);
        if (v.varType == VAR_INT) {
            // Integers go out as the 8-byte two's-complement pattern, so -1 becomes
            // 0xFFFFFFFFFFFFFFFF.
            w.u64(static_cast<uint64_t>(v.intValue));
        } else if (v.varType == VAR_REAL) {
            uint64_t bits;
            // Copies the double's bit pattern without an aliasing cast; 1.0 becomes
            // 0x3FF0000000000000.
            std::memcpy(&bits, &v.realValue, 8);
            w.u64(bits);
        } else {
            std::vector<uint8_t> code;
            emitTextLiteral(v.textValue, code);
            w.u16(static_cast<uint32_t>(code.size()));
            w.raw(code.data(), code.size());
        }
    }
    return w.bytes;
}

std::vector<uint8_t> buildNamesFile(const Project& project) {
    std::string text = "# variable numbers and their names, for ztcom --disassemble and the engine's error reports\n";
    // Names are written as they appear in the source (UTF-8), one "NUMBER NAME" line per variable
    // after the '#' heading line.
    for (const Variable& v : project.variables) text += std::to_string(v.number) + " " + v.name + "\n";
    return std::vector<uint8_t>(text.begin(), text.end());
}

void parseNamesFile(const std::vector<uint8_t>& bytes, std::map<uint32_t, std::string>& out) {
    // The bytes are viewed in place through a `string_view`, not copied, while
    // `script::parseVariableNames` fills `out`.
    script::parseVariableNames(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), out);
}

// Builds four sections in one pass. Instructions take 4 bytes each (command, argument count,
// packed counts), descriptors 12 bytes each, data is the concatenated code, and lines hold one u32
// per instruction. The 32-byte header (tag, version, counts, sizes, script number) stays in the
// clear.
std::vector<uint8_t> buildScriptFile(const Script& script, uint32_t number, uint32_t key) {
    ByteWriter instructions, descriptors, data, lines;
    for (const Instruction& in : script.instructions) {
        instructions.u8(in.command);
        instructions.u8(static_cast<uint32_t>(in.args.size()));
        instructions.u16(in.packedCounts);
        lines.u32(in.line);
        for (const Descriptor& d : in.args) {
            descriptors.u8(d.argId);
            descriptors.u8(d.kind);
            descriptors.u8(d.exprType);
            descriptors.u8(d.subKind);
            if (d.kind == DESC_JUMP_TARGET) {
                // For a jump target, the instruction index sits where other descriptors keep their
                // code length, and the offset field is 0.
                descriptors.u32(d.target);
                descriptors.u32(0);
            } else {
                descriptors.u32(static_cast<uint32_t>(d.code.size()));
                // The offset is taken before appending: a first 5-byte code gets offset 0, and the
                // next code gets offset 5.
                descriptors.u32(static_cast<uint32_t>(data.bytes.size()));
                data.raw(d.code.data(), d.code.size());
            }
        }
    }
    ByteWriter w;
    tag(w, "ZTSC");
    w.u32(static_cast<uint32_t>(script.instructions.size()));
    w.u32(static_cast<uint32_t>(instructions.bytes.size()));
    w.u32(static_cast<uint32_t>(descriptors.bytes.size()));
    w.u32(static_cast<uint32_t>(data.bytes.size()));
    w.u32(static_cast<uint32_t>(lines.bytes.size()));
    w.u32(number);
    // Each section is scrambled in place and appended separately, so every section starts again at
    // key byte 0.
    for (ByteWriter* section : {&instructions, &descriptors, &data, &lines}) {
        scrambleSection(section->bytes.data(), section->bytes.size(), key);
        w.raw(section->bytes.data(), section->bytes.size());
    }
    return w.bytes;
}

// Splits `oldText` into lines with their terminators kept. A non-comment line with '=' has its key
// trimmed of surrounding blanks, and every line whose key is exactly "gameId" is replaced. If none
// is found, one line is appended. For example, "title=x" becomes "title=x\ngameId = ID\n", and
// empty text becomes "gameId = ID\n".
std::string updateGameSettings(const std::string& oldText, const std::string& gameId) {
    std::string out;
    bool replaced = false;
    size_t pos = 0;
    while (pos < oldText.size()) {
        size_t end = oldText.find('\n', pos);
        size_t next = end == std::string::npos ? oldText.size() : end + 1;
        std::string line = oldText.substr(pos, next - pos);
        pos = next;
        size_t b = line.find_first_not_of(" \t");
        size_t eq = line.find('=');
        if (b != std::string::npos && line[b] != '#' && eq != std::string::npos) {
            std::string key = line.substr(b, eq - b);
            while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.pop_back();
            if (key == "gameId") {
                // The replacement keeps the line's own ending: CRLF, LF, or none for a last line
                // without a terminator.
                bool crlf = line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0;
                bool lf = !line.empty() && line.back() == '\n';
                line = "gameId = " + gameId + (crlf ? "\r\n" : lf ? "\n" : "");
                replaced = true;
            }
        }
        out += line;
    }
    if (!replaced) {
        // Without this, an unterminated last line would run straight into the appended gameId
        // line.
        if (!out.empty() && out.back() != '\n') out += '\n';
        out += "gameId = " + gameId + "\n";
    }
    return out;
}

// The game identifier is chosen first because the script key, and so ztt.zbn and every script
// file, depend on it. Script files follow the fixed files in script-number order; ztnames.txt is
// not part of this list.
int buildProjectFiles(const Project& project, const Options& options, CompiledFiles& files, std::string& gameId,
                      std::string& errors) {
    if (!chooseGameId(project.settings, options, gameId, errors)) return -1;
    files.clear();
    files.push_back({COMMAND_FILE, buildCommandFile(errors)});
    files.push_back({MESSAGE_FILE, buildMessageFile(project.settings.messageLanguage, errors)});
    // Checked only after both files are built, so catalogue errors from both files reach `errors`
    // in one run.
    if (files[0].second.empty() || files[1].second.empty()) return -1;
    const uint32_t key = scriptKey(gameId);
    files.push_back({PROJECT_FILE, buildProjectHeader(project, key)});
    files.push_back({LIST_FILE, buildScriptList(project)});
    files.push_back({LABEL_FILE, buildLabelFile(project)});
    files.push_back({CONFIG_FILE, buildConfigFile(project.settings)});
    files.push_back({VARIABLE_FILE, buildVariableFile(project)});
    for (size_t k = 0; k < project.scripts.size(); k++)
        files.push_back({scriptFileName(static_cast<uint32_t>(k)), buildScriptFile(project.scripts[k], static_cast<uint32_t>(k), key)});
    return 0;
}

// Builds every file in memory before touching the disk, so a build error writes nothing. A failed
// write stops at once, and files already written stay in place.
int writeProject(const Project& project, const std::string& outDir, const Options& options, std::string& errors) {
    std::string gameId;
    CompiledFiles files;
    if (buildProjectFiles(project, options, files, gameId, errors) < 0) return -1;

    std::string binDir = joinPath(outDir, "ztbin");
    if (makeFolder(outDir, errors) < 0 || makeFolder(binDir, errors) < 0) return -1;
    for (const auto& [name, bytes] : files)
        if (writeFile(joinPath(binDir, name), bytes, errors) < 0) return -1;
    if (writeFile(joinPath(binDir, NAMES_FILE), buildNamesFile(project), errors) < 0) return -1;
    // Scripts of an earlier, longer project would otherwise stay reachable.
    std::vector<std::string> names;
    // If listing fails, the cleanup is skipped without an error, and removal results are ignored.
    // A project with 3 scripts removes ztt00003.zbn and above while keeping the freshly written
    // ztt00000–ztt00002.
    if (platform::listDirectory(binDir, names) == 0) {
        for (const std::string& name : names) {
            uint32_t number = 0;
            if (parseScriptFileName(name, number) && number >= project.scripts.size()) platform::removeFile(joinPath(binDir, name));
        }
    }
    if (options.writeGameSettings) {
        std::string path = joinPath(outDir, "zethra.ini");
        std::string old;
        // When no regular file exists, `old` stays empty and the result is the single gameId line.
        if (platform::pathKind(path) == platform::PathKind::FILE) {
            platform::Buffer data;
            size_t size = 0;
            if (platform::readWholeFile(path, data, size, 1 << 20) < 0) {
                errors += path + ": cannot read the file\n";
                return -1;
            }
            old.assign(reinterpret_cast<const char*>(data.get()), size);
        }
        std::string text = updateGameSettings(old, gameId);
        // Writes only when the text changed, so an up-to-date zethra.ini is left untouched.
        if (text != old && writeFile(path, std::vector<uint8_t>(text.begin(), text.end()), errors) < 0) return -1;
    }
    return 0;
}

}  // namespace ztcom
