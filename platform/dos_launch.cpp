#include "dos_launch.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "console.h"
#include "dos_drives.h"
#include "dosbox.h"

extern char** environ;

namespace dos {

namespace {

// "C:\X", "c:/X" or "\X": a DOS path worth handing over as a host path.
bool is_path_argument(const std::string& arg) {
    if (arg.size() >= 3 && arg[1] == ':' && (arg[2] == '\\' || arg[2] == '/')) {
        char c = static_cast<char>(arg[0] & ~0x20);
        return c >= 'A' && c <= 'Z';
    }
    return !arg.empty() && arg[0] == '\\';
}

// The host path an argument names, or "" when it is no DOS path on a mapped
// drive. The last error is left as it was, unless the host could not look
// the path up: then *failed is set, with the last error and host_error().
std::string host_argument(const std::string& arg, bool* failed) {
    if (!is_path_argument(arg)) return {};
    int saved = last_error();
    std::string host = host_path(arg);
    if (host.empty() && host_error().err != 0) {
        *failed = true;
        return {};
    }
    set_last_error(saved);
    return host;
}

// The first bytes of a program file (fewer when it is shorter), or false
// with the host's reason set when it cannot be read.
bool read_magic(const std::string& file, std::string* magic) {
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) {
        set_host_error(errno, file);
        return false;
    }
    char buf[4] = {};
    std::size_t n = 0;
    int err = 0;
    for (;;) {
        errno = 0;
        n += std::fread(buf + n, 1, sizeof buf - n, f);
        if (n == sizeof buf || !std::ferror(f)) break;
        err = errno != 0 ? errno : EIO;
        if (err != EINTR) break;
        std::clearerr(f);
        err = 0;
    }
    std::fclose(f);
    if (err != 0) {
        set_host_error(err, file);
        return false;
    }
    magic->assign(buf, n);
    return true;
}

int fail(int error) {
    set_last_error(error);
    return -1;
}

// A request to stop this program while a child runs goes to the child, and
// the child is waited for, so it never outlives us.
constexpr int kStopSignals[] = {SIGTERM, SIGHUP};
volatile sig_atomic_t g_child = 0;
volatile sig_atomic_t g_stop_signal = 0;

void pass_on(int sig) {
    const int saved_errno = errno;
    g_stop_signal = sig;
    const pid_t child = static_cast<pid_t>(g_child);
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

int run_native(const std::string& program, const std::string& host, const std::string& folder,
               const std::vector<std::string>& argv) {
    std::vector<std::string> args{program};
    for (std::size_t i = 1; i < argv.size(); ++i) {
        bool failed = false;
        std::string converted = host_argument(argv[i], &failed);
        if (failed) return -1;
        args.push_back(converted.empty() ? argv[i] : converted);
    }
    int spawn_errno = 0;
    int status = run_host_process(host, args, folder, false, &spawn_errno);
    if (status == -1) {
        set_host_error(spawn_errno != 0 ? spawn_errno : errno, host);
        return -1;
    }
    if (WIFSIGNALED(status)) return 0x100 | (WTERMSIG(status) & 0xFF);
    return WEXITSTATUS(status) & 0xFF;
}

}  // namespace

int run_host_process(const std::string& file, const std::vector<std::string>& argv, const std::string& folder,
                     bool search_path, int* spawn_errno) {
    std::vector<std::string> args = argv;
    std::vector<char*> cargs;
    for (std::string& a : args) cargs.push_back(a.data());
    cargs.push_back(nullptr);

    struct sigaction ignore{}, old_int{}, old_quit{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &old_int);
    sigaction(SIGQUIT, &ignore, &old_quit);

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
    posix_spawnattr_setsigmask(&attr, &old_mask);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Without its working folder (no memory to note it) the child does not start.
    int rc = folder.empty() ? 0 : posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());

    pid_t pid = -1;
    if (rc == 0) {
        rc = search_path ? posix_spawnp(&pid, file.c_str(), &actions, &attr, cargs.data(), environ)
                         : posix_spawn(&pid, file.c_str(), &actions, &attr, cargs.data(), environ);
    }
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);

    *spawn_errno = rc;
    int status = -1;
    int wait_errno = 0;
    if (rc == 0) g_child = pid;
    // A stop request held meanwhile is passed on now.
    sigprocmask(SIG_SETMASK, &old_mask, nullptr);
    if (rc == 0) {
        pid_t got;
        do {
            got = waitpid(pid, &status, 0);
        } while (got < 0 && errno == EINTR);
        if (got < 0) {
            status = -1;
            wait_errno = errno;
        }
    }
    g_child = 0;
    if (g_stop_signal != 0 || (rc == 0 && status != -1 && WIFSIGNALED(status))) terminal.restore();
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i)
        if (caught[i]) sigaction(kStopSignals[i], &old_stop[i], nullptr);
    sigaction(SIGINT, &old_int, nullptr);
    sigaction(SIGQUIT, &old_quit, nullptr);
    if (wait_errno != 0) errno = wait_errno;
    return rc != 0 ? -1 : status;
}

int stop_request() { return g_stop_signal; }

int spawn(const std::string& program, const std::vector<std::string>& argv) {
    console::flush_output();
    std::fflush(nullptr);

    int saved = last_error();
    std::string host = host_path(program);
    if (host.empty() && host_error().err != 0) return -1;
    struct stat st;
    if (host.empty()) return fail(ERR_FILE_NOT_FOUND);
    if (::stat(host.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return fail(ERR_FILE_NOT_FOUND);
        set_host_error(errno, host);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) return fail(ERR_FILE_NOT_FOUND);
    std::size_t tail = 0;
    for (std::size_t i = 1; i < argv.size(); ++i) tail += 1 + argv[i].size();
    if (tail > MAX_COMMAND_TAIL) return fail(ERR_NO_MEMORY);

    int drive = getdisk();
    std::string cwd = getcurdir();
    std::string folder = host_path(std::string(1, static_cast<char>('A' + drive)) + ":\\" + cwd);
    if (folder.empty()) return host_error().err != 0 ? -1 : fail(ERR_PATH_NOT_FOUND);
    set_last_error(saved);

    std::string magic;
    if (!read_magic(host, &magic)) return -1;
    if (magic.compare(0, 4, "\x7f" "ELF") == 0 || magic.compare(0, 2, "#!") == 0) {
        if (::access(host.c_str(), X_OK) != 0) return fail(ERR_ACCESS_DENIED);
        return run_native(program, host, folder, argv);
    }
    if (!dosbox::is_dos_program(host)) return fail(ERR_BAD_FORMAT);

    dosbox::Request request;
    request.drive = static_cast<char>('A' + drive);
    request.drive_root = drive_root(drive);
    request.cwd = cwd;
    request.program = program;
    request.program_host_path = host;
    for (std::size_t i = 1; i < argv.size(); ++i) {
        bool failed = false;
        request.args.push_back(argv[i]);
        request.host_args.push_back(host_argument(argv[i], &failed));
        if (failed) return -1;
    }
    int error = 0;
    int result = dosbox::run(request, &error);
    if (result < 0) return fail(error != 0 ? error : ERR_GENERAL_FAILURE);
    return result & 0xFF;
}

}  // namespace dos
