// Shared test helpers (see testSupport.h).
#include "support/testSupport.h"

#include "support/gameFiles.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

// The process environment, read by runProgramAndWait as a null-terminated array of "NAME=value"
// strings and copied into the child's environment.
extern char** environ;

namespace testsupport {

TempDir::TempDir() {
    // mkdtemp needs a pattern ending in six 'X' characters, which it replaces to make a new,
    // unique folder name.
    std::string pattern = (std::filesystem::temp_directory_path() / "zethra-test-XXXXXX").string();
    // mkdtemp edits its argument in place, so it gets a writable, NUL-terminated copy of the
    // pattern rather than the std::string's own buffer.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    // Without a folder no test using this object could run, so a failed mkdtemp stops the process
    // instead of leaving path empty.
    if (!mkdtemp(buf.data())) std::abort();
    path = buf.data();
}

TempDir::~TempDir() {
    // The error_code overload of remove_all reports failure through ec instead of throwing, so a
    // folder that cannot be removed does not throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

std::string TempDir::file(std::string_view relative) const { return path + "/" + std::string(relative); }

void TempDir::write(std::string_view relative, std::string_view bytes) const {
    std::filesystem::path p = file(relative);
    // Creating the parent folders first lets a relative name such as "ztbin/zte.zbn" be written
    // into a fresh TempDir; opening with trunc replaces anything written there before.
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void TempDir::write(std::string_view relative, const std::vector<uint8_t>& bytes) const {
    write(relative, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void TempDir::mkdir(std::string_view relative) const { std::filesystem::create_directories(file(relative)); }

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each of the seven files goes under ztbin/. Two of them are written inline: an eight-byte tag
// followed by zero counts.
void writeMinimalGame(const TempDir& dir) {
    dir.write("ztbin/zte.zbn", Bytes().raw("ZTE-TEST").u32(0).u32(0).b);
    dir.write("ztbin/ztc.zbn", commandDefinitionFile({}));
    dir.write("ztbin/ztt.zbn", projectHeaderFile());
    dir.write("ztbin/ztt_list.zbn", scriptListFile({}));
    dir.write("ztbin/ztl.zbn", labelFile({}));
    dir.write("ztbin/ztv.zbn", Bytes().raw("ZTV-TEST").u16(0).b);
    dir.write("ztbin/ztcfg.zbn", runtimeConfigFile(ConfigFields{}));
}

// dir is declared before engine, so it is built before this body runs and its folder already
// exists when the game folder is set to it. A '/' is appended because TempDir::path has none at
// its end.
EngineScope::EngineScope() {
    engine = core::createEngine();
    core::makeCurrent(engine);
    engine->platform.clock.virtualMode = true;
    platform::openBackend(engine->platform, "headless");
    engine->fs.gameFolder = dir.path + "/";
    engine->host.gameFolder = dir.path + "/";
}

EngineScope::~EngineScope() { core::destroyEngine(engine); }

int runProgramAndWait(std::vector<std::string> args, const std::string& runtimeDir, const std::string& errPath) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptor 1 of the child is opened on /dev/null and descriptor 2 on errPath, which is
    // created or truncated with owner-only permissions.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv;
    // args is taken by value, so its strings stay alive and writable for as long as argv points
    // into them.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env;
    // Every existing XDG_RUNTIME_DIR entry is dropped, so the child sees exactly one, the one
    // added next.
    for (char** e = environ; *e; e++)
        if (!std::string_view(*e).starts_with("XDG_RUNTIME_DIR=")) env.emplace_back(*e);
    env.push_back("XDG_RUNTIME_DIR=" + runtimeDir);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    int raw = 0, status = -1;
    // posix_spawn takes argv[0] as a path and does not search PATH. The status stays -1 if the
    // spawn fails, if waitpid does not return this child, or if the child ended by a signal
    // instead of exiting.
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0 &&
        waitpid(pid, &raw, 0) == pid && WIFEXITED(raw))
        status = WEXITSTATUS(raw);
    posix_spawn_file_actions_destroy(&actions);
    return status;
}

}  // namespace testsupport
