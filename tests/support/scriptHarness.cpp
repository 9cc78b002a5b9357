// Whole-engine script runs (see scriptHarness.h): compile with ztcom in-process, start the engine
// as the program does (headless, virtual clock), run its main loop, shut it down, and collect
// what it printed and wrote.
#include "support/scriptHarness.h"

#include <cstring>

#include "core/objectTree.h"
#include "host/hostLocal.h"
#include "script/tasks.h"
#include "script/variables.h"

namespace testsupport {

namespace {

// stderr of the engine goes through platform::sys.write; while a run is on, writes to fd 2 are
// collected here instead.
using WriteCall = long (*)(int, const void*, size_t);
// Non-null only while a StderrCapture is alive.
constinit std::string* capturedStderr = nullptr;
// The write function that was installed before the capture; every other fd is handed to it.
constinit WriteCall passWrite = nullptr;

// Writes to fd 2 are swallowed and reported as fully written, so the engine sees no short write.
long captureWrite(int fd, const void* buffer, size_t size) {
    if (fd == 2 && capturedStderr) {
        capturedStderr->append(static_cast<const char*>(buffer), size);
        return static_cast<long>(size);
    }
    return passWrite(fd, buffer, size);
}

// Scoped: the destructor puts the saved write function back, even when the scope is left early.
struct StderrCapture {
    // The old function must be saved before captureWrite replaces it, or passWrite would point at
    // captureWrite itself.
    explicit StderrCapture(std::string& into) {
        passWrite = platform::sys.write;
        capturedStderr = &into;
        platform::sys.write = captureWrite;
    }
    ~StderrCapture() {
        platform::sys.write = passWrite;
        capturedStderr = nullptr;
    }
};

// The parts of the program's process start that a run in a test needs: the backend, the game
// folder, the user folders (inside the temporary folder), the game's own settings file and the
// working folder. No instance guard across processes and no restart.
int prepareProcess(core::Engine& e, const TempDir& dir) {
    core::HostState& h = e.host;
    e.platform.clock.virtualMode = true;
    // These come from the host options, which run fills in before calling this.
    e.platform.answers = h.options.answers;
    e.platform.inputFile = h.options.inputFile;
    if (platform::openBackend(e.platform, "headless") < 0) return -1;
    h.modulePath.clear();                   // a restart asked by EXIT is recorded, never started
    // The trailing slash is part of the folder name as stored.
    h.gameFolder = dir.path + "/";
    e.fs.gameFolder = h.gameFolder;
    h.instanceName = "zethra-test|" + host::instanceNameOf(h.gameFolder);
    h.folderInstanceName = host::instanceNameOf(h.gameFolder);
    // The user folders live inside the temporary folder rather than the real user folders.
    dir.mkdir("user/appdata");
    dir.mkdir("user/documents");
    e.config.appDataFolder = dir.file("user/appdata");
    e.config.documentsFolder = dir.file("user/documents");
    // Any -1 from here makes run record exit status 1 without starting the engine.
    if (host::loadGameSettings(e) < 0) return -1;
    platform::setCurrentDirectory(h.gameFolder);
    return 0;
}

// Linear search; the first variable with that name wins.
const ztcom::Variable* findVariable(const ztcom::Project& project, std::string_view name) {
    for (const ztcom::Variable& v : project.variables)
        if (v.name == name) return &v;
    return nullptr;
}

}  // namespace

ScriptRun::~ScriptRun() {
    if (engine) core::destroyEngine(engine);
}

bool ScriptRun::run(std::string_view mainSource, const ScriptRunOptions& options) {
    return run(std::vector<ScriptSource>{{"main.zs", std::string(mainSource)}}, options);
}

// Every result is reset first, so no field keeps a value from an earlier run, even when this one
// fails to compile.
bool ScriptRun::run(const std::vector<ScriptSource>& sources, const ScriptRunOptions& options) {
    if (engine) core::destroyEngine(engine);
    engine = nullptr;
    compiled = started = exitReached = restartRequested = false;
    compileErrors.clear();
    stderrText.clear();
    errorLines.clear();
    errorNumbers.clear();
    debugLog.clear();
    exitStatus = -1;
    frames = passes = 0;
    project = ztcom::Project();

    // compile into the game folder
    ztcom::Settings settings;
    // The settings are parsed only when text was given; a parse or compile failure returns false
    // with compiled still false and engine null.
    if (!options.projectSettings.empty() &&
        ztcom::parseSettings(options.projectSettings, "project.ini", settings, compileErrors) < 0)
        return false;
    std::vector<ztcom::SourceText> texts;
    for (const ScriptSource& s : sources) texts.push_back({s.name, s.name, s.text});
    if (ztcom::compileSources(texts, settings, project, compileErrors) < 0) return false;
    if (ztcom::writeProject(project, dir.path, ztcom::Options(), compileErrors) < 0) return false;
    compiled = true;
    // The extra files are written after compiling and before the engine starts.
    for (const auto& [name, bytes] : options.files) dir.write(name, bytes);

    // run it as the program does
    const std::string startFolder = platform::currentDirectory();
    engine = core::createEngine();
    // The host calls below take no engine argument and work on the current one.
    core::makeCurrent(engine);
    core::HostState& h = engine->host;
    h.options.gameFolder = dir.path;
    h.options.headless = true;
    h.options.virtualClock = true;
    h.options.frameLimit = options.frameLimit;
    h.options.passLimitMs = options.passLimitMs;
    h.options.answers = options.answers;
    h.options.audioOut = options.audioOut;
    if (!options.input.empty()) {
        dir.write("input.txt", options.input);
        h.options.inputFile = dir.file("input.txt");
    }
    engine->platform.clock.virtualNow = options.clockStart;
    engine->eval.formsEnabled = options.argumentForms;
    {
        // The capture ends with this block, so the original write is back before stderrText is
        // parsed.
        StderrCapture capture(stderrText);
        if (prepareProcess(*engine, dir) < 0) {
            exitStatus = 1;
        } else {
            // shutdownEngine runs even when start-up failed, and its result is the exit status.
            if (host::startEngine() == 0) {
                started = true;
                host::runMainLoop();
            }
            exitStatus = host::shutdownEngine();
        }
    }
    if (!startFolder.empty()) platform::setCurrentDirectory(startFolder);

    exitReached = engine->tasks.exitReached != 0;
    restartRequested = h.restartOnExit != 0;
    frames = h.frameCounter;
    passes = h.schedulerPassCounter;
    debugLog = readFile(dir.file("debuglog.txt"));
    // Splits stderr into lines and keeps the error lines: "zethra: error 12: x\nother\n" gives
    // errorNumbers {12}, since atoi stops at the colon.
    size_t pos = 0;
    while (pos < stderrText.size()) {
        size_t end = stderrText.find('\n', pos);
        if (end == std::string::npos) end = stderrText.size();
        std::string line = stderrText.substr(pos, end - pos);
        pos = end + 1;
        constexpr std::string_view head = "zethra: error ";
        if (line.compare(0, head.size(), head) != 0) continue;
        errorNumbers.push_back(std::atoi(line.c_str() + head.size()));
        errorLines.push_back(std::move(line));
    }
    // False both for a refused start-up and, earlier, for a failed compile.
    return started;
}

bool ScriptRun::hasError(int number) const {
    for (int n : errorNumbers)
        if (n == number) return true;
    return false;
}

std::string ScriptRun::report() const {
    std::string out;
    if (!compileErrors.empty()) out += "compile errors:\n" + compileErrors;
    out += "stderr:\n" + stderrText;
    if (!debugLog.empty()) out += "debug log:\n" + debugLog;
    out += "exit status " + std::to_string(exitStatus) + ", frames " + std::to_string(frames) +
           (exitReached ? ", EXIT reached\n" : "\n");
    return out;
}

int ScriptRun::variableNumber(std::string_view name) const {
    const ztcom::Variable* v = findVariable(project, name);
    return v ? v->number : -1;
}

// The number is also checked against the engine's record count, and an undefined record counts as
// unknown.
const script::VariableRecord* ScriptRun::variable(std::string_view name) const {
    if (!engine) return nullptr;
    int number = variableNumber(name);
    if (number < 0 || static_cast<size_t>(number) >= engine->variables.records.size()) return nullptr;
    const script::VariableRecord& r = engine->variables.records[static_cast<size_t>(number)];
    return r.varType == script::VAR_UNDEFINED ? nullptr : &r;
}

int64_t ScriptRun::intVariable(std::string_view name, uint64_t element) const {
    const script::VariableRecord* r = variable(name);
    // A wrong type, an element past the end or missing storage all give 0 instead of an error.
    if (!r || r->varType != script::VAR_INT || element >= r->elementCount || !r->intElements) return 0;
    return r->intElements[element];
}

double ScriptRun::realVariable(std::string_view name, uint64_t element) const {
    const script::VariableRecord* r = variable(name);
    if (!r || r->varType != script::VAR_REAL || element >= r->elementCount || !r->realElements) return 0.0;
    return r->realElements[element];
}

std::string ScriptRun::textVariable(std::string_view name, uint64_t element) const {
    const script::VariableRecord* r = variable(name);
    if (!r || r->varType != script::VAR_STRING || element >= r->elementCount || !r->strElements) return {};
    const char* text = r->strElements[element].get();
    // A null string element reads as empty.
    return text ? std::string(text) : std::string();
}

core::ObjectNode* ScriptRun::taskNode(std::string_view name) const {
    if (!engine) return nullptr;
    core::ObjectNode* root = engine->trees.roots[core::TASK_TREE];
    if (!root) return nullptr;
    // SYSTEM is looked up only under the first unnamed group directly below the task root; every
    // other name is searched from the root.
    if (name == "SYSTEM") {
        core::ObjectNode* group = nullptr;   // the unnamed group made at start-up
        for (core::ObjectNode* c = root->firstChild; c && !group; c = c->nextSibling)
            if (c->isGroup && c->name.empty()) group = c;
        return group ? core::findObject(group, "SYSTEM", core::FIND_LEAF) : nullptr;
    }
    return core::findObject(root, name, core::FIND_LEAF);
}

script::TaskRecord* ScriptRun::task(std::string_view name) const {
    // The lookup is done by name on each call, through taskNode.
    return script::taskRecordOf(taskNode(name));
}

}  // namespace testsupport
