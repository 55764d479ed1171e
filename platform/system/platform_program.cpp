// Child programs through posix_spawn; waiting polls waitpid so that a wait can time out.
#include "platform/system/platform_program.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <system_error>
#include <thread>

extern char** environ;

namespace Platform {

struct ChildProgram {
    pid_t pid;
    bool ended;
    int exitCode;
};

namespace {

int ExitCodeOf(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

// 1 ended, 0 running, -1 error.
int Poll(ChildProgram* program, bool block)
{
    int status = 0;
    for (;;) {
        pid_t result = waitpid(program->pid, &status, block ? 0 : WNOHANG);
        if (result == program->pid) {
            program->ended = true;
            program->exitCode = ExitCodeOf(status);
            return 1;
        }
        if (result == 0)
            return 0;
        if (errno != EINTR)
            return -1;
    }
}

// The child starts with default signal handling and an empty mask, whatever this process set.
bool PrepareAttributes(posix_spawnattr_t* attributes)
{
    if (posix_spawnattr_init(attributes) != 0)
        return false;
    sigset_t none;
    sigset_t defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGCHLD);
    bool ok = posix_spawnattr_setsigmask(attributes, &none) == 0
        && posix_spawnattr_setsigdefault(attributes, &defaults) == 0
        && posix_spawnattr_setflags(attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0;
    if (!ok)
        posix_spawnattr_destroy(attributes);
    return ok;
}

} // namespace

ChildProgram* StartProgram(const std::vector<std::string>& arguments)
{
    if (arguments.empty() || arguments[0].empty())
        return nullptr;
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return nullptr;
    posix_spawnattr_t attributes;
    if (!PrepareAttributes(&attributes)) {
        posix_spawn_file_actions_destroy(&actions);
        return nullptr;
    }
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

    pid_t pid = 0;
    // posix_spawnp searches PATH only for names without a '/', like execvp.
    int result = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0)
        return nullptr;
    return new ChildProgram { pid, false, 0 };
}

int WaitForProgram(ChildProgram* program, int timeoutMs, int* exitCode)
{
    if (!program)
        return -1;
    int state = program->ended ? 1 : 0;
    if (state == 0 && timeoutMs < 0) {
        state = Poll(program, true);
    } else if (state == 0) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            state = Poll(program, false);
            if (state != 0 || std::chrono::steady_clock::now() >= deadline)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    if (state == 1 && exitCode)
        *exitCode = program->exitCode;
    return state;
}

void ReleaseProgram(ChildProgram* program)
{
    if (!program)
        return;
    if (!program->ended && Poll(program, false) == 0) {
        pid_t pid = program->pid;
        try {
            std::thread([pid] {
                int status = 0;
                while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
                }
            }).detach();
        } catch (const std::system_error&) {
            // Without a thread the ended program stays a zombie until this process ends.
        }
    }
    delete program;
}

} // namespace Platform
