// Processes: the executable's own path, starting programs without a shell, and the desktop
// opener. Started children are not waited for; the ones that ended are reaped on later calls so
// they do not pile up as zombies.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <string_view>

#include "platform/platformLocal.h"

extern char** environ;

namespace platform {

namespace {

constexpr int MAX_CHILDREN = 64;            // children tracked for reaping; more stay until the program ends

// Children are the process's, not one engine's, so their table is process-wide.
constinit std::atomic<pid_t> childPids[MAX_CHILDREN] = {};

void reapChildren() {
    for (std::atomic<pid_t>& slot : childPids) {
        pid_t pid = slot.load();
        if (pid <= 0) continue;
        int status = 0;
        pid_t rc = waitpid(pid, &status, WNOHANG);
        if (rc == pid || (rc < 0 && errno == ECHILD)) slot.compare_exchange_strong(pid, 0);
    }
}

void trackChild(pid_t pid) {
    for (std::atomic<pid_t>& slot : childPids) {
        pid_t empty = 0;
        if (slot.compare_exchange_strong(empty, pid)) return;
    }
}

}  // namespace

std::string executablePath() {
    std::vector<char> buffer(256);
    while (buffer.size() <= (1u << 16)) {
        ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) return {};
        if (static_cast<size_t>(n) < buffer.size()) return std::string(buffer.data(), static_cast<size_t>(n));
        buffer.resize(buffer.size() * 2);
    }
    return {};
}

namespace {

// Starts program (a path, or a name searched in $PATH) with args and env, and the file actions when
// given; 0 and pid set, or -errno.
int spawnWith(const std::string& program, const std::vector<std::string>& args, char* const* env, pid_t& pid,
              const posix_spawn_file_actions_t* actions = nullptr) {
    if (program.empty()) return -ENOENT;
    std::vector<char*> argv;
    argv.reserve(args.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    // The child starts with no blocked signals and default SIGPIPE handling, whatever this
    // process's threads had set.
    posix_spawnattr_t attr;
    if (posix_spawnattr_init(&attr) != 0) return -ENOMEM;
    sigset_t none, pipeOnly;
    sigemptyset(&none);
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &pipeOnly);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    bool searchPath = program.find('/') == std::string::npos;
    int rc = searchPath ? posix_spawnp(&pid, program.c_str(), actions, &attr, argv.data(), env)
                        : posix_spawn(&pid, program.c_str(), actions, &attr, argv.data(), env);
    posix_spawnattr_destroy(&attr);
    return rc != 0 ? -rc : 0;
}

}  // namespace

int spawnProcess(const std::string& program, const std::vector<std::string>& args) {
    reapChildren();
    pid_t pid = 0;
    int rc = spawnWith(program, args, environ, pid);
    if (rc < 0) return rc;
    trackChild(pid);
    return 0;
}

int startChild(const std::string& program, const std::vector<std::string>& args,
               const std::vector<std::string>& extraEnvironment, int& pid) {
    std::vector<std::string> entries;
    for (char** e = environ; *e; e++) {
        std::string_view entry(*e);
        bool replaced = false;
        for (const std::string& extra : extraEnvironment) {
            size_t eq = extra.find('=');
            if (eq != std::string::npos && entry.substr(0, eq + 1) == std::string_view(extra).substr(0, eq + 1))
                replaced = true;
        }
        if (!replaced) entries.emplace_back(entry);
    }
    entries.insert(entries.end(), extraEnvironment.begin(), extraEnvironment.end());
    std::vector<char*> env;
    for (std::string& entry : entries) env.push_back(entry.data());
    env.push_back(nullptr);
    pid_t child = 0;
    int rc = spawnWith(program, args, env.data(), child);
    if (rc < 0) return rc;
    pid = static_cast<int>(child);
    return 0;
}

int childExitStatus(int pid) {
    int status = 0;
    pid_t rc;
    do {
        rc = waitpid(static_cast<pid_t>(pid), &status, WNOHANG);
    } while (rc < 0 && errno == EINTR);
    if (rc == 0) return -1;
    if (rc < 0) return 128;                 // not our child (any more): nothing left to wait for
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

int runForOutput(const std::string& program, const std::vector<std::string>& args, std::string& out,
                 size_t maxOutput) {
    out.clear();
    if (program.empty()) return -ENOENT;
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return -errno;
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) {
        close(pipeFds[0]);
        close(pipeFds[1]);
        return -ENOMEM;
    }
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    pid_t pid = 0;
    int rc = -spawnWith(program, args, environ, pid, &actions);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (rc != 0) {
        close(pipeFds[0]);
        return -rc;
    }
    char buffer[4096];
    for (;;) {
        ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        size_t room = maxOutput - out.size();
        out.append(buffer, std::min(room, static_cast<size_t>(n)));   // the rest is drained, not kept
    }
    close(pipeFds[0]);
    int status = 0;
    pid_t waited;
    do {
        waited = waitpid(pid, &status, 0);
    } while (waited < 0 && errno == EINTR);
    if (waited < 0) return -errno;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

int processId() { return static_cast<int>(getpid()); }

void pauseMs(uint32_t ms) {
    struct timespec left{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

int openWithDesktop(const std::string& pathOrUrl) {
    if (pathOrUrl.empty()) return -EINVAL;
    // A name starting with '-' would be read as an option of the opener.
    if (pathOrUrl[0] == '-') return spawnProcess("xdg-open", {"./" + pathOrUrl});
    return spawnProcess("xdg-open", {pathOrUrl});
}

int runningChildCount() {
    reapChildren();
    int count = 0;
    for (std::atomic<pid_t>& slot : childPids)
        if (slot.load() > 0) count++;
    return count;
}

}  // namespace platform
