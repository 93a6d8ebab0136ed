#include "host_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <iterator>

extern char** environ;

namespace host_process {

namespace {

// A request to stop this program while a child runs goes to the child, and
// the child is waited for, so it never outlives us: SIGTERM and SIGHUP, and
// every other signal whose default is to end the process without a core
// (SIGINT and SIGQUIT are the child's; SIGPIPE the program ignores).
constexpr int kStopSignals[] = {SIGTERM, SIGHUP,  SIGUSR1,   SIGUSR2, SIGALRM, SIGVTALRM,
                                SIGPROF, SIGPOLL, SIGSTKFLT, SIGPWR};
// Lock-free atomics: safe in a handler, and seen in order by a handler
// running on another thread, whose signals the block below does not hold.
std::atomic<pid_t> g_child{0};
std::atomic<int> g_stop_signal{0};
static_assert(std::atomic<pid_t>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

void pass_on(int sig) {
    const int saved_errno = errno;
    g_stop_signal = sig;
    const pid_t child = g_child;
    if (child > 0) kill(child, sig);
    errno = saved_errno;
}

// The terminal's settings, for putting back after a child that was stopped
// or killed could not do so itself. Only the terminal's foreground process
// may change them (others would be stopped for trying).
struct SavedTerminal {
    bool saved = false;
    struct termios settings{};
    SavedTerminal() {
        saved = isatty(STDIN_FILENO) && tcgetpgrp(STDIN_FILENO) == getpgrp() &&
                tcgetattr(STDIN_FILENO, &settings) == 0;
    }
    void restore() const {
        if (!saved) return;
        while (tcsetattr(STDIN_FILENO, TCSANOW, &settings) != 0 && errno == EINTR) {
        }
    }
};

// Starts the program as posix_spawn would with these settings, in a child
// that the kernel kills when we end (with ends_with_us), or the very file
// open on exec_fd (when not -1). Only calls safe after fork run in the
// child. 0 and *pid set, or the errno of the failure.
int spawn_forked(const std::string& file, int exec_fd, char* const* argv, const std::string& folder,
                 bool search_path, bool ends_with_us, const sigset_t& defaults, const sigset_t& mask, pid_t* pid) {
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return errno;
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child < 0) {
        const int err = errno;
        close(report[0]);
        close(report[1]);
        return err;
    }
    if (child == 0) {
        close(report[0]);
        int err = 0;
        if (ends_with_us) {
            if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) err = errno;
            if (err == 0 && getppid() != parent) _exit(127);  // we ended already
        }
        for (int sig = 1; err == 0 && sig < NSIG; ++sig) {
            if (sigismember(&defaults, sig) == 1) signal(sig, SIG_DFL);
        }
        sigprocmask(SIG_SETMASK, &mask, nullptr);
        if (err == 0 && !folder.empty() && chdir(folder.c_str()) != 0) err = errno;
        if (err == 0) {
            if (exec_fd >= 0) {
                // A '#!' script is handed to its interpreter as /dev/fd/N:
                // the descriptor must stay open across the exec.
                if (fcntl(exec_fd, F_SETFD, 0) == 0) execveat(exec_fd, "", argv, environ, AT_EMPTY_PATH);
            } else if (search_path) {
                execvp(file.c_str(), argv);
            } else {
                execv(file.c_str(), argv);
            }
            err = errno;
        }
        while (write(report[1], &err, sizeof err) < 0 && errno == EINTR) {
        }
        _exit(127);
    }
    close(report[1]);
    int err = 0;
    ssize_t n;
    while ((n = read(report[0], &err, sizeof err)) < 0 && errno == EINTR) {
    }
    close(report[0]);
    if (n == static_cast<ssize_t>(sizeof err) && err != 0) {
        while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
        return err;
    }
    *pid = child;
    return 0;
}

}  // namespace

namespace {

int run_program(const std::string& file, int exec_fd, const std::vector<std::string>& argv, const std::string& folder,
                bool search_path, int* spawn_errno, bool ends_with_us) {
    std::vector<std::string> args = argv;
    std::vector<char*> cargs;
    for (std::string& a : args) cargs.push_back(a.data());
    cargs.push_back(nullptr);

    struct sigaction ignore{}, old_int{}, old_quit{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &old_int);
    sigaction(SIGQUIT, &ignore, &old_quit);
    // An ignored SIGCHLD (inherited through exec) would let the child be
    // reaped unseen, and waiting for it fail.
    struct sigaction child_default{}, old_child{};
    child_default.sa_handler = SIG_DFL;
    sigemptyset(&child_default.sa_mask);
    sigaction(SIGCHLD, &child_default, &old_child);

    // Stop requests are held until the child's id is known, then passed on.
    // Only those at their default action are caught: ignored ones stay
    // ignored (in the child too), and a handler of the program's own stays.
    g_stop_signal = 0;
    sigset_t stops, old_mask;
    sigemptyset(&stops);
    for (int sig : kStopSignals) sigaddset(&stops, sig);
    sigprocmask(SIG_BLOCK, &stops, &old_mask);
    struct sigaction forward{};
    forward.sa_handler = pass_on;
    sigemptyset(&forward.sa_mask);
    struct sigaction old_stop[std::size(kStopSignals)];
    bool caught[std::size(kStopSignals)];
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i) {
        sigaction(kStopSignals[i], nullptr, &old_stop[i]);
        caught[i] = !(old_stop[i].sa_flags & SA_SIGINFO) && old_stop[i].sa_handler == SIG_DFL;
        if (caught[i]) sigaction(kStopSignals[i], &forward, nullptr);
    }

    const SavedTerminal terminal;
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    if (old_int.sa_handler != SIG_IGN) sigaddset(&defaults, SIGINT);
    if (old_quit.sa_handler != SIG_IGN) sigaddset(&defaults, SIGQUIT);
    // We may ignore SIGPIPE to see failed writes as errors; the child should not.
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    // The child starts with the stop requests and the terminal's signals
    // deliverable, even when the caller held them (to finish a step first).
    sigset_t child_mask = old_mask;
    for (int sig : kStopSignals) sigdelset(&child_mask, sig);
    sigdelset(&child_mask, SIGINT);
    sigdelset(&child_mask, SIGQUIT);
    posix_spawnattr_setsigmask(&attr, &child_mask);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Without its working folder (no memory to note it) the child does not start.
    int rc = folder.empty() ? 0 : posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());

    pid_t pid = -1;
    if (rc == 0 && (ends_with_us || exec_fd >= 0)) {
        rc = spawn_forked(file, exec_fd, cargs.data(), folder, search_path, ends_with_us, defaults, child_mask, &pid);
    } else if (rc == 0) {
        rc = search_path ? posix_spawnp(&pid, file.c_str(), &actions, &attr, cargs.data(), environ)
                         : posix_spawn(&pid, file.c_str(), &actions, &attr, cargs.data(), environ);
    }
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);

    *spawn_errno = rc;
    int status = -1;
    int wait_errno = 0;
    if (rc == 0) {
        g_child = pid;
        // One taken meanwhile by another thread (the block holds signals for
        // this one only) found no child to pass it on to.
        if (const int sig = g_stop_signal; sig != 0) kill(pid, sig);
    }
    // A stop request held meanwhile is passed on now, one the caller held
    // before too: while the child runs, every stop request we catch goes to it.
    sigset_t running_mask = old_mask;
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i)
        if (caught[i]) sigdelset(&running_mask, kStopSignals[i]);
    sigprocmask(SIG_SETMASK, &running_mask, nullptr);
    if (rc == 0) {
        // A wait that fails is tried once more; failing again, the child is
        // killed and reaped, as it cannot be waited for.
        for (int failures = 0;;) {
            if (waitpid(pid, &status, 0) >= 0) {
                wait_errno = 0;
                break;
            }
            if (errno == EINTR) continue;
            if (wait_errno == 0) wait_errno = errno;
            if (++failures < 2) continue;
            kill(pid, SIGKILL);
            while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
            status = -1;
            break;
        }
    }
    // The caller's mask again before its handlers: a stop request it holds
    // that comes now waits for it, instead of meeting the default action.
    sigprocmask(SIG_SETMASK, &old_mask, nullptr);
    g_child = 0;
    if (g_stop_signal != 0 || (rc == 0 && status != -1 && WIFSIGNALED(status))) terminal.restore();
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i)
        if (caught[i]) sigaction(kStopSignals[i], &old_stop[i], nullptr);
    sigaction(SIGINT, &old_int, nullptr);
    sigaction(SIGQUIT, &old_quit, nullptr);
    sigaction(SIGCHLD, &old_child, nullptr);
    if (wait_errno != 0) errno = wait_errno;
    return rc != 0 ? -1 : status;
}

}  // namespace

int run(const std::string& file, const std::vector<std::string>& argv, const std::string& folder, bool search_path,
        int* spawn_errno, bool ends_with_us) {
    return run_program(file, -1, argv, folder, search_path, spawn_errno, ends_with_us);
}

int run_open(int fd, const std::vector<std::string>& argv, const std::string& folder, int* spawn_errno) {
    return run_program({}, fd, argv, folder, false, spawn_errno, false);
}

int stop_request() { return g_stop_signal; }

}  // namespace host_process
