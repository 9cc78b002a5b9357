// The compiler's run: the project settings file, the source folder, the compilation of all
// scripts (declarations first, then statements, then the label checks) and the command that
// writes the result.
#include <algorithm>
#include <cerrno>

#include "buildSettings.h"
#include "fs/fs.h"
#include "platform/platform.h"
#include "tools/ztcom/ztcomLocal.h"

namespace ztcom {

namespace {

// readText passes this limit to platform::readWholeFile and reports an -EFBIG result as "larger
// than 16 MiB", so that message has to change together with this value.
constexpr size_t MAX_SOURCE_SIZE = 16 * 1024 * 1024;   // bytes of one script or settings file
// collectScripts fails the whole read when it finds a folder at this depth; the source folder
// itself is depth 0.
constexpr int MAX_FOLDER_DEPTH = 16;                   // nested source folders
// Optional: readSourceFolder parses it only when a file of this name stands directly in the source
// folder.
constexpr const char* SETTINGS_FILE = "project.ini";
// Matched case-insensitively against the end of a file name by endsWithScriptExtension.
constexpr const char* SCRIPT_EXTENSION = ".zs";

// Strips spaces, tabs and carriage returns from both ends, which also drops the '\r' of lines
// ending in CRLF; an all-blank string gives an empty one.
std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// Accepts only an optional '-' followed by decimal digits, at most 12 characters, so the value
// cannot overflow int64_t. "+1", " 1" and "-" fail, while "007" gives 7. out is written only when
// the number lies in lo..hi.
bool parseInt(const std::string& v, int64_t lo, int64_t hi, int64_t& out) {
    if (v.empty() || v.size() > 12) return false;
    size_t k = v[0] == '-' ? 1 : 0;
    if (k == v.size()) return false;
    int64_t n = 0;
    for (; k < v.size(); k++) {
        if (v[k] < '0' || v[k] > '9') return false;
        n = n * 10 + (v[k] - '0');
    }
    if (v[0] == '-') n = -n;
    if (n < lo || n > hi) return false;
    out = n;
    return true;
}

struct ExtensionName {
    const char* name;
    uint8_t code;
};
// The codes are what an order slot holds; 0 marks an unused slot.
constexpr ExtensionName IMAGE_EXTENSIONS[] = {{"png", 1}, {"bmp", 2}, {"jpg", 3}, {"gif", 4}, {"psb", 5}, {"webp", 6}};
constexpr ExtensionName SOUND_EXTENSIONS[] = {{"ogg", 1}, {"wav", 2}};

// "png bmp jpg" (spaces or commas) -> codes; the rest of the order stays 0 (skipped).
template <size_t N>
bool parseExtensionOrder(const std::string& v, const ExtensionName (&names)[N], uint8_t* order, size_t orderSize) {
    // Example: "png, .jpg" gives codes 1 and 3 and, for seven slots, an order of 1, 3, 0, 0, 0, 0,
    // 0; an empty value leaves every slot 0 and still succeeds.
    std::vector<uint8_t> codes;
    size_t k = 0;
    while (k < v.size()) {
        while (k < v.size() && (v[k] == ' ' || v[k] == ',' || v[k] == '\t')) k++;
        size_t start = k;
        while (k < v.size() && v[k] != ' ' && v[k] != ',' && v[k] != '\t') k++;
        if (start == k) break;
        std::string word = v.substr(start, k - start);
        if (!word.empty() && word[0] == '.') word.erase(0, 1);
        uint8_t code = 0;
        for (const ExtensionName& n : names)
            if (fs::sameNameIgnoringCase(word, n.name)) code = n.code;
        // Fails on an unknown word, on a code given twice and on more words than the order has
        // slots; order is left untouched on failure.
        if (code == 0 || std::find(codes.begin(), codes.end(), code) != codes.end() || codes.size() == orderSize) return false;
        codes.push_back(code);
    }
    for (size_t i = 0; i < orderSize; i++) order[i] = i < codes.size() ? codes[i] : 0;
    return true;
}

// A game identifier is 1 to 255 bytes, each in 0x20..0x7E (printable ASCII); parseSettings and
// chooseGameId both apply this check.
bool validGameId(const std::string& id) {
    if (id.empty() || id.size() > 255) return false;
    for (unsigned char ch : id)
        if (ch < 0x20 || ch >= 0x7F) return false;
    return true;
}

bool endsWithScriptExtension(const std::string& name) {
    size_t n = std::char_traits<char>::length(SCRIPT_EXTENSION);
    // The name must be longer than the extension itself, so a file named just ".zs" is no script;
    // "Main.ZS" is one.
    return name.size() > n && fs::sameNameIgnoringCase(name.substr(name.size() - n), SCRIPT_EXTENSION);
}

// Reads a whole file as bytes; on failure a message with the path goes to errors and out is not
// changed.
int readText(const std::string& path, std::string& out, std::string& errors) {
    platform::Buffer data;
    size_t size = 0;
    int rc = platform::readWholeFile(path, data, size, MAX_SOURCE_SIZE);
    if (rc < 0) {
        errors += path + ": " + (rc == -EFBIG ? "the file is larger than 16 MiB" : "cannot read the file") + "\n";
        return -1;
    }
    out.assign(reinterpret_cast<const char*>(data.get()), size);
    return 0;
}

// Walks root/relative depth-first, reading every script file into out with its name relative to
// root, such as "a/b.zs"; the first failure stops the walk and returns -1, leaving what was read
// so far in out.
int collectScripts(const std::string& root, const std::string& relative, int depth,
                   std::vector<SourceText>& out, std::string& errors) {
    std::string dir = relative.empty() ? root : joinPath(root, relative);
    std::vector<std::string> names;
    if (platform::listDirectory(dir, names) < 0) {
        errors += dir + ": cannot list the folder\n";
        return -1;
    }
    for (const std::string& name : names) {
        // Names starting with '.' are skipped, which also covers "." and ".." entries.
        if (name.empty() || name[0] == '.') continue;
        // The "ztbin" folder at the top of the source folder is not searched, so compiled output
        // is never read as source.
        if (relative.empty() && fs::sameNameIgnoringCase(name, "ztbin")) continue;
        std::string rel = relative.empty() ? name : relative + "/" + name;
        std::string path = joinPath(root, rel);
        platform::PathKind kind = platform::pathKind(path);
        if (kind == platform::PathKind::DIRECTORY) {
            if (depth >= MAX_FOLDER_DEPTH) {
                errors += path + ": folders are nested too deeply\n";
                return -1;
            }
            if (collectScripts(root, rel, depth + 1, out, errors) < 0) return -1;
        } else if (kind == platform::PathKind::FILE && endsWithScriptExtension(name)) {
            SourceText s;
            s.name = rel;
            s.path = path;
            if (readText(path, s.text, errors) < 0) return -1;
            out.push_back(std::move(s));
        }
    }
    return 0;
}

}  // namespace

// Adds a '/' only when dir does not already end in one; an empty dir gives the name alone.
std::string joinPath(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

const char* defaultGameId() { return ZETHRA_GAME_ID; }

// Reads "key = value" lines into out, keeping the values of keys the text does not set. Messages
// gather in diag and are appended to errors at the end; the result is -1 when any was recorded,
// and reading stops early once diag is full.
int parseSettings(const std::string& text, const std::string& fileName, Settings& out, std::string& errors) {
    Diagnostics diag;
    size_t pos = 0;
    int line = 0, titleLine = 0;
    // Three leading bytes matching this compare are skipped, so a file saved with them starts at
    // its first key.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) pos = 3;
    while (pos < text.size() && !diag.full()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string s = trim(text.substr(pos, end - pos));
        // line counts every line, blank and comment lines too, so messages point at the file's own
        // numbering.
        pos = end + 1;
        line++;
        if (s.empty() || s[0] == '#') continue;
        size_t eq = s.find('=');
        if (eq == std::string::npos) {
            diag.error(fileName, line, "expected key = value");
            continue;
        }
        std::string key = trim(s.substr(0, eq)), value = trim(s.substr(eq + 1));
        int64_t n = 0;
        bool ok = true;
        // Each of these switches takes only 0 or 1; the pointer lets one branch parse and store
        // them all.
        uint8_t* flag = key == "showAtStart" ? &out.showAtStart
                      : key == "threadedFrameLoop" ? &out.threadedFrameLoop
                      : key == "developmentMode" ? &out.developmentMode
                      : key == "sound" ? &out.sound
                      : key == "resizable" ? &out.resizable
                      : key == "borderless" ? &out.borderless
                      : key == "looseOverrideUnpacked" ? &out.looseOverrideUnpacked
                      : key == "looseOverridePackaged" ? &out.looseOverridePackaged
                      : nullptr;
        if (flag) {
            ok = parseInt(value, 0, 1, n);
            if (ok) *flag = static_cast<uint8_t>(n);
        } else if (key == "title") {
            out.title = value;                  // checked below, in the code page of the whole file
            // The title is checked after the loop because codePage may be set on a later line;
            // titleLine keeps where it stood for the message.
            titleLine = line;
        } else if (key == "codePage") {
            ok = parseInt(value, 0, 65535, n);
            // The number must first fit 0..65535; fs::isGameCodePage then decides whether it is
            // one of the game's code pages.
            if (ok && !fs::isGameCodePage(static_cast<int>(n))) {
                diag.error(fileName, line, "codePage must be 936 (the default, GBK) or 932 (Shift-JIS), not " + value);
                continue;
            }
            if (ok) out.codePage = static_cast<int>(n);
        } else if (key == "messageLanguage") {
            ok = value == "ja" || value == "en";
            if (ok) out.messageLanguage = value == "en" ? MESSAGES_ENGLISH : MESSAGES_JAPANESE;
        } else if (key == "width" || key == "height") {
            // Each side alone is only range-checked here; the pair is checked after the loop, when
            // both are known.
            ok = parseInt(value, 0, 8192, n);
            if (ok) (key == "width" ? out.width : out.height) = static_cast<int32_t>(n);
        } else if (key == "gameId") {
            ok = validGameId(value);
            if (ok) out.gameId = value;
        } else if (key == "sayRoutine" || key == "chooseRoutine") {
            // A routine name is a label name, so it is held to the label byte limit, counted here
            // on the text as written, before any code page conversion.
            ok = !value.empty() && value.size() <= static_cast<size_t>(MAX_LABEL_BYTES);
            if (ok) (key == "sayRoutine" ? out.sayRoutine : out.chooseRoutine) = value;
        } else if (key == "projectValue") {
            ok = parseInt(value, 0, UINT32_MAX, n);
            if (ok) out.projectValue = static_cast<uint32_t>(n);
        } else if (key == "imageExtensions") {
            // Seven image slots and two sound slots; a value naming more extensions than there are
            // slots is rejected.
            ok = parseExtensionOrder(value, IMAGE_EXTENSIONS, out.imageExtensionOrder, 7);
        } else if (key == "soundExtensions") {
            ok = parseExtensionOrder(value, SOUND_EXTENSIONS, out.soundExtensionOrder, 2);
        } else {
            diag.error(fileName, line, "unknown setting '" + key + "'");
            continue;
        }
        if (!ok) diag.error(fileName, line, "bad value for " + key);
    }
    if (titleLine) {
        std::string converted, problem;
        if (!toCodePage(out.title, out.codePage, converted, problem))
            diag.error(fileName, titleLine, "the title cannot be written in the game code page: " + problem);
        else if (converted.size() > static_cast<size_t>(MAX_TITLE_BYTES))
            diag.error(fileName, titleLine, "the title is longer than " + std::to_string(MAX_TITLE_BYTES) + " bytes");
    }
    // Example: 0 x 0 asks for the screen size; 0 x 600 fails, as does 100 x 600.
    bool screenSize = out.width == 0 && out.height == 0;
    if (!screenSize && (out.width < 128 || out.width > 8192 || out.height < 16 || out.height > 8192))
        diag.error(fileName, line, "the game size must be 128..8192 x 16..8192 (or 0 x 0 for the screen size)");
    errors += diag.text();
    return diag.count ? -1 : 0;
}

// Reads the optional project settings, then every script under srcDir; a missing folder, a
// settings error, a read error or a folder with no scripts each return -1 with a message in
// errors.
int readSourceFolder(const std::string& srcDir, Settings& settings, std::vector<SourceText>& sources,
                     std::string& errors) {
    if (platform::pathKind(srcDir) != platform::PathKind::DIRECTORY) {
        errors += srcDir + ": not a folder\n";
        return -1;
    }
    std::string settingsPath = joinPath(srcDir, SETTINGS_FILE);
    if (platform::pathKind(settingsPath) == platform::PathKind::FILE) {
        std::string text;
        if (readText(settingsPath, text, errors) < 0 || parseSettings(text, settingsPath, settings, errors) < 0) return -1;
    }
    sources.clear();
    if (collectScripts(srcDir, "", 0, sources, errors) < 0) return -1;
    // Sorting by relative name makes the script numbers that compileSources derives from this
    // order independent of the order in which the platform lists files.
    std::sort(sources.begin(), sources.end(), [](const SourceText& a, const SourceText& b) { return a.name < b.name; });
    if (sources.empty()) {
        errors += srcDir + ": no script files (*" + SCRIPT_EXTENSION + ")\n";
        return -1;
    }
    return 0;
}

// Each file is lexed, then names and routines are declared across all files, then each file's
// statements are compiled; the label, routine and list checks need every file's labels, so they
// come last. out is reset first and is complete only when 0 is returned.
int compileSources(const std::vector<SourceText>& sources, const Settings& settings, Project& out,
                   std::string& errors) {
    out = Project{};
    out.settings = settings;
    // The script number is stored in a uint16_t, so MAX_SCRIPTS has to stay within its range.
    if (sources.empty() || sources.size() > static_cast<size_t>(MAX_SCRIPTS)) {
        errors += sources.empty() ? "no scripts to compile\n" : "more than 65536 scripts\n";
        return -1;
    }
    Compilation comp;
    comp.project = &out;
    out.scripts.resize(sources.size());
    comp.files.resize(sources.size());
    // fileOrder lists the paths in script order, one per source, before any diagnostic is
    // recorded.
    for (const SourceText& s : sources) comp.diag.fileOrder.push_back(s.path);
    for (size_t k = 0; k < sources.size() && !comp.diag.full(); k++) {
        FileUnit& unit = comp.files[k];
        unit.source = &sources[k];
        unit.scriptNumber = static_cast<uint16_t>(k);
        std::string problem;
        if (!toCodePage(sources[k].name, settings.codePage, out.scripts[k].sourceName, problem))
            comp.diag.error(sources[k].path, 1, "the file name cannot be written in the game code page: " + problem);
        // listValue is the CRC-32 of the script's source text as read.
        out.scripts[k].listValue = fs::crc32(sources[k].text.data(), sources[k].text.size());
        lexSource(sources[k].text, sources[k].path, settings.codePage, unit.lines, comp.diag);
    }
    // Each later phase is skipped once the diagnostics are full; the checks below still run on
    // whatever was gathered.
    if (!comp.diag.full()) declareNames(comp);
    if (!comp.diag.full()) declareRoutines(comp);
    for (FileUnit& unit : comp.files) {
        if (comp.diag.full()) break;
        compileStatements(comp, unit);
    }
    std::vector<std::string> labelNames;
    // The names of all defined labels, shown in the game code page, are the candidates for the
    // "did you mean" hint.
    for (const auto& [name, place] : comp.labelPlaces) labelNames.push_back(displayText(name, settings.codePage));
    for (const LabelUse& use : comp.labelUses) {
        if (comp.labelPlaces.count(use.name)) continue;
        std::string shown = displayText(use.name, settings.codePage), near = nearestName(shown, labelNames);
        comp.diag.error(use.file, use.line, "unknown label '" + shown + "'" + (near.empty() ? "" : "; did you mean '" + near + "'?"));
    }
    for (const ShorthandUse& use : comp.shorthandUses) {
        std::string name, problem;
        // The routine name from the settings is converted before the lookup because labelPlaces is
        // keyed by code page names.
        if (toCodePage(use.routine, settings.codePage, name, problem) && comp.labelPlaces.count(name)) continue;
        comp.diag.error(use.file, use.line, use.what + " calls the game's routine '" + use.routine + "', but the game has no label '" +
                        use.routine + "': write that routine, or name yours with " + use.setting + " in project.ini");
    }
    for (const ListInitialiser& li : comp.listInitialisers) {
        // An initialiser that writeListInitialisers left unwritten belongs to a file other than
        // the one holding START_LABEL; the error is only given when START_LABEL exists at all.
        if (!li.written && comp.labelPlaces.count(START_LABEL))
            comp.diag.error(li.file, li.line, "the list of '" + li.name + "' is set when the game starts, at " + START_LABEL +
                            ", which is in another file: a var can only be seen in its own file, so declare it global");
    }
    // The missing start label is reported only when nothing else failed, and then at the start of
    // the first script in sorted order.
    if (comp.diag.count == 0 && !comp.labelPlaces.count(START_LABEL))
        comp.diag.error(sources[0].path, 1, std::string("no label ") + START_LABEL + ": the game starts there");
    errors += comp.diag.text();
    if (comp.diag.count) return -1;
    // Labels are hashed with fs::murmurHash2 over their code page bytes and sorted by hash, equal
    // hashes by name, so the order depends only on the names.
    for (Label& l : out.labels) l.hash = fs::murmurHash2(l.name.data(), l.name.size());
    std::sort(out.labels.begin(), out.labels.end(), [](const Label& a, const Label& b) {
        return a.hash != b.hash ? a.hash < b.hash : a.name < b.name;
    });
    std::sort(out.variables.begin(), out.variables.end(), [](const Variable& a, const Variable& b) { return a.number < b.number; });
    // variableCount is the highest variable number but never below 999; with no variables it is
    // 999.
    out.variableCount = out.variables.empty() ? 999 : std::max<uint32_t>(999, out.variables.back().number);
    return 0;
}

// Reads, compiles and writes in that order; each step returns -1 at its first failure, so nothing
// is written unless the whole folder compiled.
int compileProject(const std::string& srcDir, const std::string& outDir, const Options& options,
                   std::string& errors) {
    Settings settings;
    std::vector<SourceText> sources;
    if (readSourceFolder(srcDir, settings, sources, errors) < 0) return -1;
    Project project;
    if (compileSources(sources, settings, project, errors) < 0) return -1;
    return writeProject(project, outDir, options, errors);
}

// Used by writeProject: the identifier in force and its check.
bool chooseGameId(const Settings& settings, const Options& options, std::string& id, std::string& errors) {
    // The identifier from the options wins over the one in project.ini, which wins over the
    // build's default; whichever is chosen is then checked.
    id = !options.gameId.empty() ? options.gameId : !settings.gameId.empty() ? settings.gameId : defaultGameId();
    if (!validGameId(id)) {
        errors += "the game identifier must be 1..255 printable ASCII characters\n";
        return false;
    }
    return true;
}

}  // namespace ztcom
