// Whole-engine script runs for tests: text scripts are compiled in-process with ztcom into a game
// folder in a temporary folder, and the engine runs that game headless with the virtual clock, the
// way the zethra program does, for a number of frames or until the program stops. The run hands
// back the debug log, the error lines printed to stderr, whether EXIT was reached, the exit
// status the program would give, and the engine itself for looking at variables and tasks.
//
//     testsupport::ScriptRun run;
//     ASSERT_TRUE(run.run("SYSTEM_START:\n    WAIT frames=3\n    EXIT\n")) << run.report();
//     EXPECT_TRUE(run.exitReached);
//     EXPECT_EQ(run.frames, 4u);
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/engine.h"
#include "support/testSupport.h"
#include "tools/ztcom/ztcom.h"

namespace testsupport {

// One script source: its path below the source folder ("main.zs", "sub/menu.zs") and its text.
struct ScriptSource {
    std::string name;
    std::string text;
};

struct ScriptRunOptions {
    std::string projectSettings;            // project.ini text; empty: every setting at its default
    int64_t frameLimit = 600;               // frame steps at most (the program's --frames)
    std::vector<std::string> answers;       // message box answers (the program's --answer)
    std::vector<std::pair<std::string, std::string>> files;  // extra files written into the game folder
    uint32_t clockStart = 0;                // the virtual millisecond clock at start-up
    bool argumentForms = true;              // off: every argument through the evaluator (to compare the two)
    std::string audioOut;                   // the program's --audio-out (an absolute path), empty: none
    std::string input;                      // scripted events (the program's --input), written to input.txt
    int64_t passLimitMs = 0;                // the program's --pass-limit; none unless asked, so that a
                                            // slow (sanitizer) build never stops a test's long turn
};

inline ScriptRunOptions withFrames(int64_t frameLimit) {
    ScriptRunOptions o;
    o.frameLimit = frameLimit;
    return o;
}

struct ScriptRun {
    TempDir dir;                            // the game folder
    // ---- after compiling
    bool compiled = false;
    std::string compileErrors;              // the compiler's "file:line: message" lines
    ztcom::Project project;                 // the compiled project (variable numbers by name)
    // ---- after running
    bool started = false;                   // start-up succeeded and the main loop ran
    std::string stderrText;                 // everything the engine printed to stderr (UTF-8)
    std::vector<std::string> errorLines;    // the "zethra: error NNNNNN: ..." lines, without the line end
    std::vector<int> errorNumbers;          // their numbers, in order
    std::string debugLog;                   // DIR/debuglog.txt, empty when absent
    bool exitReached = false;               // a script ran EXIT
    bool restartRequested = false;          // EXIT asked for a restart
    int exitStatus = -1;                    // 0 normal end, 3 stopped by an error report, 1 start-up refused
    uint64_t frames = 0;                    // frame steps run
    uint64_t passes = 0;                    // scheduler passes run
    core::Engine* engine = nullptr;         // kept (and current) until the next run or destruction

    ScriptRun() = default;
    ~ScriptRun();
    ScriptRun(const ScriptRun&) = delete;
    ScriptRun& operator=(const ScriptRun&) = delete;

    // Compiles the sources and runs the game; true when it compiled and the engine started. The
    // game is run even when start-up fails (then started is false and exitStatus tells).
    bool run(const std::vector<ScriptSource>& sources, const ScriptRunOptions& options = {});
    bool run(std::string_view mainSource, const ScriptRunOptions& options = {});   // one file, "main.zs"

    // ---- what the run left (the engine stays current)
    bool hasError(int number) const;        // an error line with that number was printed
    std::string report() const;             // compile errors, stderr and the debug log, for failure messages
    int variableNumber(std::string_view name) const;   // by the name in the source; -1 when unknown
    const script::VariableRecord* variable(std::string_view name) const;  // null when unknown or undefined
    int64_t intVariable(std::string_view name, uint64_t element = 0) const;      // 0 when absent
    double realVariable(std::string_view name, uint64_t element = 0) const;      // 0.0 when absent
    std::string textVariable(std::string_view name, uint64_t element = 0) const; // "" when absent
    // The task of that name ("SYSTEM" or a name given to TASK_START); null when it is not in the tree.
    core::ObjectNode* taskNode(std::string_view name) const;
    script::TaskRecord* task(std::string_view name) const;
};

}  // namespace testsupport
