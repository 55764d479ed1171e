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
#include <ctime>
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

// Writes the text into the pipe and closes it. A child that ends without reading, or reads
// less than a pipe holds, must not stop this process: SIGPIPE is held back for the write and
// a full pipe ends the text early.
void FeedInput(int fd, const std::string& input)
{
    sigset_t pipeSignal;
    sigset_t previous;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0)
        fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    size_t written = 0;
    while (written < input.size()) {
        const ssize_t n = write(fd, input.data() + written, input.size() - written);
        if (n > 0) {
            written += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
    close(fd);
    // A SIGPIPE raised by the write is taken here, unless one was already pending before.
    if (!sigismember(&previous, SIGPIPE)) {
        const timespec none { 0, 0 };
        while (sigtimedwait(&pipeSignal, nullptr, &none) > 0) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

} // namespace

ChildProgram* StartProgram(const std::vector<std::string>& arguments, const std::string* input)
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
    // Both ends close on exec: only the child's standard input stays open in it.
    int pipeEnds[2] = { -1, -1 };
    bool ready = true;
    if (input) {
        ready = pipe2(pipeEnds, O_CLOEXEC) == 0
            && posix_spawn_file_actions_adddup2(&actions, pipeEnds[0], STDIN_FILENO) == 0;
    } else {
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    }

    pid_t pid = 0;
    // posix_spawnp searches PATH only for names without a '/', like execvp.
    int result = ready ? posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ) : -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (pipeEnds[0] >= 0)
        close(pipeEnds[0]);
    if (result != 0) {
        if (pipeEnds[1] >= 0)
            close(pipeEnds[1]);
        return nullptr;
    }
    if (input)
        FeedInput(pipeEnds[1], *input);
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

int StopProgram(ChildProgram* program, int graceMs, int* exitCode)
{
    if (!program)
        return -1;
    int state = WaitForProgram(program, 0, exitCode);
    if (state != 0)
        return state;
    // The pid is still ours: it has not been collected, so it cannot name another process.
    kill(program->pid, SIGTERM);
    state = WaitForProgram(program, graceMs < 0 ? 0 : graceMs, exitCode);
    if (state != 0)
        return state;
    kill(program->pid, SIGKILL);
    return WaitForProgram(program, -1, exitCode);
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
