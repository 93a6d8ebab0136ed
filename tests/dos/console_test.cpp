/*
 * Checks how console::read_key and console::clear_screen behave on plain input and on a real
 * terminal. A forked child runs the console code on a pseudo-terminal, while the test types at the
 * master end, receives the keys read over a separate pipe and looks at the terminal's settings
 * through its own slave descriptor. A test has to wait for raw mode before it types or sends a
 * signal, or it would act before read_key has taken over the terminal.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

#include "console.h"
#include "dos_env.h"

namespace {

// A pseudo-terminal with a child process that has it as its terminal.
class PtyChild {
public:
    // The child makes the terminal its stdin and stdout, then runs body,
    // which reports keys through the function it is given.
    template <class Body>
    explicit PtyChild(Body body) {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) std::abort();
        std::string name = ptsname(master_);
        // Held open by the parent for the whole test, so the settings can still be read after the
        // child has ended.
        slave_ = open(name.c_str(), O_RDWR | O_NOCTTY);
        int fds[2];
        if (pipe(fds) != 0) std::abort();
        pid_ = fork();
        if (pid_ == 0) {
            // A new session has no controlling terminal; on Linux the open that follows, made
            // without O_NOCTTY, then makes this one the child's.
            setsid();
            int tty = open(name.c_str(), O_RDWR);
            dup2(tty, 0);
            dup2(tty, 1);
            close(fds[0]);
            int out = fds[1];
            body([out](int key) {
                unsigned char b = static_cast<unsigned char>(key);
                if (write(out, &b, 1) != 1) _exit(2);
            });
            _exit(0);
        }
        // With the parent's write end closed, a child that ends gives end of file, so next_report
        // returns -1 instead of waiting out its 5 seconds.
        close(fds[1]);
        report_ = fds[0];
    }
    ~PtyChild() {
        // An ASSERT that leaves a test early can find the child still waiting for a key.
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            wait_exit();
        }
        close(master_);
        close(slave_);
        close(report_);
    }

    termios settings() const {
        termios t{};
        tcgetattr(slave_, &t);
        return t;
    }
    bool raw() const { return (settings().c_lflag & (ICANON | ECHO)) == 0; }
    bool wait_raw() const {
        for (int i = 0; i < 500 && !raw(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return raw();
    }
    void type(const std::string& s) const { ASSERT_EQ(write(master_, s.data(), s.size()), ssize_t(s.size())); }
    int next_report() const {
        pollfd p{report_, POLLIN, 0};
        if (poll(&p, 1, 5000) <= 0) return -2;
        unsigned char b;
        return read(report_, &b, 1) == 1 ? b : -1;
    }
    // What the child wrote to the terminal so far (waits briefly for it).
    std::string screen() const {
        // Ends after 200 ms of silence and takes what it reads, so a later call returns only newer
        // output.
        std::string out;
        pollfd p{master_, POLLIN, 0};
        while (poll(&p, 1, 200) > 0) {
            char buf[256];
            ssize_t n = read(master_, buf, sizeof buf);
            if (n <= 0) break;
            out.append(buf, static_cast<std::size_t>(n));
        }
        return out;
    }
    int wait_exit() {
        int status = 0;
        waitpid(pid_, &status, 0);
        reaped_ = true;
        return status;
    }
    pid_t pid() const { return pid_; }

private:
    int master_ = -1, slave_ = -1, report_ = -1;
    pid_t pid_ = -1;
    bool reaped_ = false;
};

}  // namespace

TEST(Console, WithoutATerminalOneByteAtATimeAndEndAtOnce) {
    StdinFrom in("ab");
    EXPECT_EQ(console::read_key(), 'a');
    EXPECT_EQ(console::read_key(), 'b');
    EXPECT_EQ(console::read_key(), -1);
    EXPECT_EQ(console::read_key(), -1);
    EXPECT_EQ(capture_stdout([] { console::clear_screen(); }), "");
}

TEST(Console, TerminalIsRawWhileReadingAndRestoredAfter) {
    PtyChild child([](auto report) {
        console::clear_screen();
        report(console::read_key());
        report(console::read_key());
    });
    EXPECT_EQ(child.screen().find("\x1b[H\x1b[2J"), 0u);
    ASSERT_TRUE(child.wait_raw());
    child.type("\x1b[A");  // one key of several bytes
    EXPECT_EQ(child.next_report(), 0x1B);
    // Had the rest of the arrow key been left unread, the next report would be '[' and not 'z'.
    ASSERT_TRUE(child.wait_raw());
    child.type("z");
    EXPECT_EQ(child.next_report(), 'z');
    EXPECT_EQ(child.wait_exit(), 0);
    termios after = child.settings();
    EXPECT_TRUE(after.c_lflag & ICANON);
    EXPECT_TRUE(after.c_lflag & ECHO);
    EXPECT_EQ(child.screen().find('z'), std::string::npos);  // not echoed
}

TEST(Console, TerminalIsRestoredWhenASignalEndsTheRead) {
    PtyChild child([](auto report) { report(console::read_key()); });
    ASSERT_TRUE(child.wait_raw());
    kill(child.pid(), SIGTERM);
    int status = child.wait_exit();
    // read_key has to restore the terminal and still let the signal end the process; a plain exit
    // would fail here.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    termios after = child.settings();
    EXPECT_TRUE(after.c_lflag & ICANON);
    EXPECT_TRUE(after.c_lflag & ECHO);
}
