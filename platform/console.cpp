#include "console.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>

namespace console {

namespace {

// Terminal settings to put back, for the signal handlers as well.
struct termios g_saved;
volatile sig_atomic_t g_raw = 0;
int g_restore_error = 0;
int g_output_error = 0;

// Signals that would end or stop the process while the terminal is raw. Only
// those left at their default action are caught: ignored ones stay ignored,
// and a handler of the program's own stays in charge.
constexpr int CAUGHT[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP};
constexpr std::size_t NCAUGHT = sizeof CAUGHT / sizeof CAUGHT[0];
struct sigaction g_old[NCAUGHT];
bool g_installed[NCAUGHT];

// Puts the saved settings back, through interruptions; errno of the failure,
// or 0. Safe in a signal handler.
int restore_terminal() {
    if (!g_raw) return 0;
    while (tcsetattr(STDIN_FILENO, TCSANOW, &g_saved) != 0) {
        if (errno != EINTR) return errno;
    }
    return 0;
}

void make_raw() {
    struct termios raw = g_saved;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    // Should it fail, the key is read as the terminal stands (echoed, after Enter).
    while (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0 && errno == EINTR) {
    }
}

void on_signal(int sig) {
    int saved_errno = errno;
    restore_terminal();
    // Let the signal do what it would have done, with the terminal sane.
    struct sigaction dfl{};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    struct sigaction mine{};
    sigaction(sig, &dfl, &mine);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
    // Still here: the signal stopped us (and we were continued) or was harmless.
    sigaction(sig, &mine, nullptr);
    if (g_raw) make_raw();
    errno = saved_errno;
}

int read_byte() {
    unsigned char c = 0;
    for (;;) {
        ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n == 1) return c;
        if (n < 0 && errno == EINTR) continue;
        return -1;
    }
}

}  // namespace

int flush_output() {
    errno = 0;
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
    // A stream that failed before and has nothing left to write gives no errno.
    int err = errno != 0 ? errno : EIO;
    if (g_output_error == 0) g_output_error = err;
    return err;
}

int output_error() {
    if (g_output_error == 0 && std::ferror(stdout)) g_output_error = EIO;
    return g_output_error;
}

void clear_screen() {
    flush_output();
    if (isatty(STDOUT_FILENO)) {
        std::fputs("\x1b[H\x1b[2J", stdout);
        flush_output();
    }
}

int restore_error() { return g_restore_error; }

int read_key() {
    g_restore_error = 0;
    flush_output();
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &g_saved) != 0) return read_byte();

    struct sigaction handler{};
    handler.sa_handler = on_signal;
    sigemptyset(&handler.sa_mask);
    for (std::size_t i = 0; i < NCAUGHT; ++i) {
        sigaction(CAUGHT[i], nullptr, &g_old[i]);
        g_installed[i] = !(g_old[i].sa_flags & SA_SIGINFO) && g_old[i].sa_handler == SIG_DFL;
        if (g_installed[i]) sigaction(CAUGHT[i], &handler, nullptr);
    }
    g_raw = 1;
    make_raw();

    int key = read_byte();
    // A key that sends several bytes (Esc sequences of arrows and function
    // keys, UTF-8 characters) is one key: swallow the rest of it so it does
    // not reach whoever reads next. Plain characters typed ahead are kept.
    if (key == 0x1B || key >= 0x80) {
        struct pollfd pfd{STDIN_FILENO, POLLIN, 0};
        unsigned char rest[32];
        while (::poll(&pfd, 1, 20) > 0 && (pfd.revents & POLLIN)) {
            if (::read(STDIN_FILENO, rest, sizeof rest) <= 0) break;
        }
    }

    g_restore_error = restore_terminal();
    g_raw = 0;
    for (std::size_t i = 0; i < NCAUGHT; ++i) {
        if (g_installed[i]) sigaction(CAUGHT[i], &g_old[i], nullptr);
    }
    return key;
}

}  // namespace console
