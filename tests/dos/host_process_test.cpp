// Host programs started and waited for as system() does.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "dos_env.h"
#include "host_process.h"
#include "tempdir.h"

namespace {

void on_interrupt(int) {}

// The SIGINT action in force now.
void (*interrupt_handler())(int) {
    struct sigaction now{};
    sigaction(SIGINT, nullptr, &now);
    return now.sa_handler;
}

// Puts SIGINT's action back when the test ends.
struct SavedInterrupt {
    struct sigaction saved{};
    SavedInterrupt() { sigaction(SIGINT, nullptr, &saved); }
    ~SavedInterrupt() { sigaction(SIGINT, &saved, nullptr); }
};

int run_sh(const std::string& script, const std::string& folder = "") {
    int spawn_errno = -1;
    int status = host_process::run("sh", {"sh", "-c", script}, folder, true, &spawn_errno);
    EXPECT_EQ(spawn_errno, 0);
    return status;
}

}  // namespace

TEST(HostProcess, InterruptIsTheChildsWhileItRunsAndOursAfter) {
    SavedInterrupt keep;
    signal(SIGINT, on_interrupt);
    int status = run_sh("kill -INT $$; exit 7");
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    EXPECT_EQ(interrupt_handler(), &on_interrupt);

    // An interrupt ignored before stays ignored in the child.
    signal(SIGINT, SIG_IGN);
    status = run_sh("kill -INT $$; exit 7");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7) << status;
    EXPECT_EQ(interrupt_handler(), SIG_IGN);
}

TEST(HostProcess, StartsInTheFolderAndTellsWhyItCouldNotStart) {
    TempDir t;
    int status = run_sh("pwd > here", t.path());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(read_host_file(t / "here"), t.path() + "\n");

    struct Case {
        std::string file;
        bool search_path;
    };
    for (const Case& c : {Case{"sh", false}, Case{"no-such-program-here", true}, Case{t / "none", false}}) {
        int spawn_errno = 0;
        EXPECT_EQ(host_process::run(c.file, {c.file}, "", c.search_path, &spawn_errno), -1) << c.file;
        EXPECT_EQ(spawn_errno, ENOENT) << c.file;
    }
}

TEST(HostProcess, StopRequestsGoToTheChildWhichIsWaitedFor) {
    for (int sig : {SIGTERM, SIGHUP}) {
        ASSERT_EQ(signal(sig, SIG_DFL), SIG_DFL);
        // The child asks us to stop, then reports whether the request reached it.
        const std::string s = std::to_string(sig);
        int status = run_sh("trap 'kill $!; exit 40' " + s + "; sleep 5 & kill -" + s + " $PPID; wait $!; exit 3");
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 40) << sig << ": " << status;
        EXPECT_EQ(host_process::stop_request(), sig);
        EXPECT_EQ(signal(sig, SIG_DFL), SIG_DFL) << "our own action is back";

        // Ignored before (nohup): stays ignored, in the child too.
        signal(sig, SIG_IGN);
        status = run_sh("kill -" + s + " $PPID $$; exit 7");
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7) << sig << ": " << status;
        EXPECT_EQ(host_process::stop_request(), 0);
        EXPECT_EQ(signal(sig, SIG_DFL), SIG_IGN);
    }
    EXPECT_TRUE(WIFEXITED(run_sh("exit 0")));
    EXPECT_EQ(host_process::stop_request(), 0) << "each run starts without one";
}

int g_own_handler_calls = 0;
void own_stop_handler(int) { ++g_own_handler_calls; }

// A stop request the program handles itself stays its own.
TEST(HostProcess, AStopHandlerOfTheProgramsOwnStays) {
    struct sigaction own{}, old{};
    own.sa_handler = own_stop_handler;
    sigemptyset(&own.sa_mask);
    sigaction(SIGTERM, &own, &old);
    g_own_handler_calls = 0;
    const int status = run_sh("kill -TERM $PPID; exit 7");
    struct sigaction after{};
    sigaction(SIGTERM, &old, &after);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7) << status;
    EXPECT_EQ(g_own_handler_calls, 1);
    EXPECT_EQ(host_process::stop_request(), 0);
    EXPECT_EQ(after.sa_handler, &own_stop_handler);
}

// A child that is no shell, as a game is: the stand-in game asks us to stop
// once it runs, then sleeps until the request reaches it. One that starts with
// the stop signals blocked says so and ends at once.
TEST(HostProcess, StopRequestsReachAChildThatIsNoShell) {
    const std::string game = TARNWICK_BINARY_DIR "/tests/bin/fake_doom";
    for (int sig : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        ASSERT_EQ(signal(sig, SIG_DFL), SIG_DFL);
        TempDir t;
        const std::string log = t / "game.log";
        const std::string number = std::to_string(sig);
        ScopedEnv log_env{"FAKE_DOOM_LOG", log.c_str()};
        ScopedEnv sleep_env{"FAKE_DOOM_SLEEP", "5"};
        ScopedEnv stop_env{"FAKE_DOOM_STOP_PARENT", number.c_str()};
        int spawn_errno = -1;
        const int status = host_process::run(game, {game}, "", false, &spawn_errno);
        ASSERT_EQ(spawn_errno, 0);
        const std::string text = read_host_file(log);
        EXPECT_EQ(text.find("blocked="), std::string::npos) << text;
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
        EXPECT_NE(text.find("signal=" + std::string(sig < 10 ? "0" : "") + number + "\n"), std::string::npos) << text;
        EXPECT_EQ(host_process::stop_request(), sig);
        EXPECT_EQ(signal(sig, SIG_DFL), SIG_DFL) << "our own action is back";
    }
}

// The signal state the child starts with, as /proc tells it to a program
// that is no shell: no stop request blocked, and the signals we ignore while
// it runs (SIGINT, SIGQUIT, and SIGPIPE, which a program may ignore to see
// failed writes as errors) at their defaults.
TEST(HostProcess, TheChildStartsWithNoSignalBlockedAndOnlyItsOwnIgnored) {
    TempDir t;
    const std::string out = t / "status";
    struct sigaction ignore{}, old_pipe{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &old_pipe);
    std::fflush(stdout);
    const int saved_stdout = dup(STDOUT_FILENO);
    const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    dup2(fd, STDOUT_FILENO);
    close(fd);
    int spawn_errno = -1;
    const int status =
        host_process::run("grep", {"grep", "-E", "^Sig(Blk|Ign):", "/proc/self/status"}, "", true, &spawn_errno);
    dup2(saved_stdout, STDOUT_FILENO);
    close(saved_stdout);
    sigaction(SIGPIPE, &old_pipe, nullptr);
    ASSERT_EQ(spawn_errno, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    unsigned long long blocked = ~0ull, ignored = ~0ull;
    const std::string text = read_host_file(out);
    ASSERT_EQ(std::sscanf(text.c_str(), "SigBlk: %llx SigIgn: %llx", &blocked, &ignored), 2) << text;
    const auto has = [](unsigned long long set, int sig) { return (set >> (sig - 1) & 1) != 0; };
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) EXPECT_FALSE(has(blocked, sig)) << "blocked: " << sig;
    for (int sig : {SIGINT, SIGQUIT, SIGPIPE}) EXPECT_FALSE(has(ignored, sig)) << "ignored: " << sig;
}

namespace {

// Ends the process with `code` unless disarmed within ten seconds: a hang
// inside the runner fails at once (an alarm would be passed on as a stop
// request).
class Watchdog {
public:
    explicit Watchdog(int code) : thread_([this, code] {
        for (int i = 0; i < 100 && !disarmed_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!disarmed_) _exit(code);
    }) {}
    ~Watchdog() {
        disarmed_ = true;
        thread_.join();
    }

private:
    std::atomic<bool> disarmed_{false};
    std::thread thread_;
};

// In a new session whose controlling terminal is a fresh pseudo-terminal:
// children that change its settings and end in different ways. Exits with 0,
// or with the number of the check that failed (9: it hung).
[[noreturn]] void run_children_on_a_terminal() {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 || setsid() < 0) _exit(10);
    const int tty = open(ptsname(master), O_RDWR);
    if (tty < 0 || dup2(tty, STDIN_FILENO) < 0 || ioctl(STDIN_FILENO, TIOCSCTTY, 0) != 0) _exit(11);
    struct termios before{};
    tcgetattr(STDIN_FILENO, &before);
    if ((before.c_lflag & (ICANON | ECHO)) != (ICANON | ECHO)) _exit(12);
    struct Case {
        const char* script;
        bool signalled;
        bool restored;
    };
    const Case cases[] = {
        {"stty raw -echo; kill -KILL $$", true, true},
        {"stty raw -echo; kill -TERM $PPID; sleep 5", true, true},
        {"stty raw -echo; trap 'exit 0' TERM; kill -TERM $PPID; while :; do :; done", false, true},
        {"stty -echo; exit 0", false, false},
    };
    int check = 20;
    for (const Case& c : cases) {
        tcsetattr(STDIN_FILENO, TCSANOW, &before);
        int spawn_errno = 0;
        int status = 0;
        {
            Watchdog hung(9);
            status = host_process::run("sh", {"sh", "-c", c.script}, "", true, &spawn_errno);
        }
        if (WIFSIGNALED(status) != c.signalled) _exit(check);
        struct termios after{};
        tcgetattr(STDIN_FILENO, &after);
        if (((after.c_lflag & ECHO) != 0) != c.restored) _exit(check + 1);
        check += 2;
    }
    _exit(0);
}

// The same terminal hung up (its other end closed) while a child runs: the
// hang-up reaches the child, and putting back the settings of a terminal that
// is gone gives up at once. Exits with 0, or with the check that failed (9:
// it hung).
[[noreturn]] void hang_up_the_terminal_while_a_child_runs() {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 || setsid() < 0) _exit(10);
    const int tty = open(ptsname(master), O_RDWR);
    if (tty < 0 || dup2(tty, STDIN_FILENO) < 0 || ioctl(STDIN_FILENO, TIOCSCTTY, 0) != 0) _exit(11);
    fcntl(master, F_SETFD, FD_CLOEXEC);  // ours alone, so that closing it hangs up
    std::thread hang_up([master] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        close(master);
    });
    int spawn_errno = 0;
    int status = 0;
    {
        Watchdog hung(9);
        status = host_process::run("sleep", {"sleep", "10"}, "", true, &spawn_errno);
    }
    hang_up.join();
    if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGHUP) _exit(12);
    _exit(host_process::stop_request() == SIGHUP ? 0 : 13);
}

}  // namespace

TEST(HostProcess, ATerminalHungUpWhileAChildRunsStopsItWithoutAHang) {
    EXPECT_EXIT(hang_up_the_terminal_while_a_child_runs(), ::testing::ExitedWithCode(0), "");
}

// After a child killed by a signal, or stopped at our request, the terminal's
// settings come back; a child that ends by itself leaves them as it set them.
TEST(HostProcess, TerminalSettingsComeBackAfterAChildKilledBySignal) {
    EXPECT_EXIT(run_children_on_a_terminal(), ::testing::ExitedWithCode(0), "");
}
