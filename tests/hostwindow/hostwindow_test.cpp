// The window backend on a real X server of its own (Xvfb): keys typed and
// the mouse moved and clicked with xdotool reach the keyboard BIOS and the
// mouse driver, in 640x480 coordinates although the window is scaled x2.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <SDL_syswm.h>

#include "framebuffer.h"
#include "graph_errors.h"
#include "keyboard.h"
#include "pointer.h"
#include "sdl_api.h"
#include "video.h"
#include "video_sdl.h"
#include "x11_wait.h"

namespace {

using namespace std::chrono_literals;

// A child process with pipes to its standard input and output.
struct Child {
    pid_t pid = -1;
    int in = -1;   // its standard input
    int out = -1;  // its standard output
    std::string buffered;

    ~Child() { stop(); }
    void stop() {
        if (in >= 0) ::close(in);
        in = -1;
        if (pid > 0) {
            // Given a moment to end at the end of its input, then stopped.
            for (int i = 0; i < 20 && waitpid(pid, nullptr, WNOHANG) == 0; ++i) std::this_thread::sleep_for(50ms);
            if (waitpid(pid, nullptr, WNOHANG) == 0) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
        }
        pid = -1;
        if (out >= 0) ::close(out);
        out = -1;
    }

    // Next line of its output; "" when none comes within `limit`.
    std::string line(std::chrono::milliseconds limit = 5000ms) {
        const auto until = std::chrono::steady_clock::now() + limit;
        for (;;) {
            const auto nl = buffered.find('\n');
            if (nl != std::string::npos) {
                std::string l = buffered.substr(0, nl);
                buffered.erase(0, nl + 1);
                return l;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            if (left <= 0ms) return "";
            pollfd p{out, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return "";
            char buf[512];
            const ssize_t n = ::read(out, buf, sizeof buf);
            if (n <= 0) return "";
            buffered.append(buf, static_cast<std::size_t>(n));
        }
    }

    // Reads lines until one equals `want`; false when it does not come.
    bool expect(const std::string& want, std::vector<std::string>* seen = nullptr) {
        for (;;) {
            const std::string l = line();
            if (l.empty()) return false;
            if (seen) seen->push_back(l);
            if (l == want) return true;
        }
    }

    void send(const std::string& s) const { [[maybe_unused]] auto n = ::write(in, s.data(), s.size()); }
};

// Starts `argv` with pipes; `extra_fd` (if >= 0) stays open in the child.
bool spawn(Child& c, const std::vector<std::string>& argv, int extra_fd = -1) {
    int to[2], from[2];
    if (pipe(to) != 0 || pipe(from) != 0) return false;
    c.pid = fork();
    if (c.pid == 0) {
        dup2(to[0], 0);
        dup2(from[1], 1);
        for (int fd = 3; fd < 256; ++fd)
            if (fd != extra_fd) ::close(fd);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    ::close(to[0]);
    ::close(from[1]);
    c.in = to[1];
    c.out = from[0];
    return c.pid > 0;
}

std::string run(const std::string& command) {
    std::string out;
    if (FILE* p = popen((command + " 2>/dev/null").c_str(), "r")) {
        char buf[256];
        while (std::fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

// The bits of 0xRRGGBB a window of the screen's visual keeps: all of them
// at 24 bits, the top 5, 6 and 5 of the channels at 16.
std::uint32_t g_kept = 0xFFFFFF;

// The top `bits` of an 8-bit channel held under `mask` in `pixel`.
std::uint32_t channel(unsigned long pixel, unsigned long mask) {
    if (mask == 0) return 0;
    int shift = 0, bits = 0;
    while (((mask >> shift) & 1) == 0) ++shift;
    while (((mask >> (shift + bits)) & 1) != 0) ++bits;
    const std::uint32_t v = static_cast<std::uint32_t>((pixel & mask) >> shift);
    return bits >= 8 ? v >> (bits - 8) : v << (8 - bits);
}

// What window `id` shows, 0xRRGGBB a pixel, read from the X server (a
// channel of fewer bits in its top bits); sets g_kept.
std::vector<std::uint32_t> window_pixels(const std::string& id, int* width, int* height) {
    std::vector<std::uint32_t> out;
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr) return out;
    const Window w = static_cast<Window>(std::stoul(id));
    XWindowAttributes a{};
    if (XGetWindowAttributes(d, w, &a) != 0) {
        const Visual* v = a.visual;
        g_kept = (channel(v->red_mask, v->red_mask) << 16) | (channel(v->green_mask, v->green_mask) << 8) |
                 channel(v->blue_mask, v->blue_mask);
        if (XImage* img = XGetImage(d, w, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height),
                                    AllPlanes, ZPixmap)) {
            *width = a.width;
            *height = a.height;
            for (int y = 0; y < a.height; ++y)
                for (int x = 0; x < a.width; ++x) {
                    const unsigned long p = XGetPixel(img, x, y);
                    out.push_back((channel(p, v->red_mask) << 16) | (channel(p, v->green_mask) << 8) |
                                  channel(p, v->blue_mask));
                }
            XDestroyImage(img);
        }
    }
    XCloseDisplay(d);
    return out;
}

// The probe's screen as a 1280x960 window shows it: its stripes, the yellow
// box when drawn, and the pointer with its tip at (px, py) when visible.
std::vector<std::uint32_t> probe_picture(bool box, bool visible, int px, int py) {
    std::vector<std::uint32_t> out(1280 * 960);
    for (int y = 0; y < 960; ++y) {
        for (int x = 0; x < 1280; ++x) {
            const int sx = x / 2, sy = y / 2;
            std::uint32_t c = fb::kPalette[sx / 40];
            if (box && sx >= 100 && sx <= 149 && sy >= 100 && sy <= 119) c = fb::kPalette[14];
            const int s = visible ? pointer::shape(sx - px, sy - py) : 0;
            if (s != 0) c = s == 1 ? 0x000000 : 0xFFFFFF;
            out[static_cast<std::size_t>(y) * 1280 + x] = c;
        }
    }
    return out;
}

// Waits up to 2 s for window `id` to show `want`; says where it differs.
testing::AssertionResult shows(const std::string& id, const std::vector<std::uint32_t>& want) {
    std::string why = "nothing read";
    for (int i = 0; i < 100; ++i) {
        int w = 0, h = 0;
        const std::vector<std::uint32_t> got = window_pixels(id, &w, &h);
        std::vector<std::uint32_t> kept = want;
        for (std::uint32_t& p : kept) p &= g_kept;
        if (got == kept) return testing::AssertionSuccess();
        if (w != 1280 || h != 960) {
            why = "the window is " + std::to_string(w) + "x" + std::to_string(h);
        } else {
            const std::size_t at = static_cast<std::size_t>(
                std::mismatch(got.begin(), got.end(), kept.begin()).first - got.begin());
            char text[96];
            std::snprintf(text, sizeof text, "(%zu, %zu) is %06X, not %06X", at % 1280, at / 1280,
                          static_cast<unsigned>(got[at]), static_cast<unsigned>(kept[at]));
            why = text;
        }
        std::this_thread::sleep_for(20ms);
    }
    return testing::AssertionFailure() << why;
}

class HostWindow : public ::testing::Test {
protected:
    // The X server's screen.
    virtual const char* screen() const { return "1600x1200x24"; }

    void SetUp() override {
        // The server says which display it took once it accepts clients.
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        xvfb_.pid = fork();
        if (xvfb_.pid == 0) {
            dup2(fds[1], 3);
            const int null = ::open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", screen(), "-nolisten", "tcp", "-noreset",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        ::close(fds[1]);
        xvfb_.out = fds[0];
        const std::string display = xvfb_.line(10000ms);
        if (display.empty()) GTEST_SKIP() << "Xvfb cannot start (not installed, or no display number within 10 s)";
        setenv("DISPLAY", (":" + display).c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("TARNWICK_VIDEO");
        unsetenv("TARNWICK_SCRIPT");
        unsetenv("TARNWICK_MOUSE");
        setenv("SDL_VIDEODRIVER", "x11", 1);
        ASSERT_FALSE(run("command -v xdotool").empty()) << "xdotool is not installed";
    }

    // Starts the probe in `probe` and finds its window: the window's id, or
    // "" with the failure recorded.
    std::string open_probe(Child& probe) {
        if (!spawn(probe, {HOST_PROBE, "events"})) {
            ADD_FAILURE() << "the probe cannot be started";
            return "";
        }
        if (const std::string first = probe.line(10000ms); first != "ready") {
            ADD_FAILURE() << "the probe said \"" << first << "\", not \"ready\"";
            return "";
        }
        return find_window();
    }

    // The probe's window, polled for with a short loop. Found by its class:
    // xdotool's name search cannot read a title set as UTF-8 text.
    std::string find_window() {
        for (int i = 0; i < 100; ++i) {
            const std::string id = run("xdotool search --classname '^host_probe$' | head -n1");
            if (!id.empty()) return id;
            std::this_thread::sleep_for(100ms);
        }
        return "";
    }

    Child xvfb_;
};

TEST_F(HostWindow, KeysAndMouseReachTheProgramInScreenPixels) {
    Child probe;
    const std::string wid = open_probe(probe);
    ASSERT_FALSE(wid.empty()) << "no window of the probe";
    EXPECT_EQ(run("xdotool getwindowname " + wid), "The Tarnwick!");

    // 1600x1200 fits the screen twice over: the window is 1280x960.
    const std::string geometry = run("xdotool getwindowgeometry --shell " + wid);
    EXPECT_NE(geometry.find("WIDTH=1280"), std::string::npos) << geometry;
    EXPECT_NE(geometry.find("HEIGHT=960"), std::string::npos) << geometry;

    // No focus given by anyone else, and the pointer off the window (so the
    // server's pointer-root focus would not send keys there): the window
    // took the focus itself.
    run("xdotool mousemove 5 5");
    run("xdotool key Down question E");
    std::vector<std::string> seen;
    EXPECT_TRUE(probe.expect("key 0x5000", &seen));
    EXPECT_EQ(probe.line(), "key 0x353F");
    EXPECT_EQ(probe.line(), "key 0x1245");

    run("xdotool mousemove --window " + wid + " 201 101");
    EXPECT_TRUE(probe.expect("mouse 100 50 0", &seen));
    run("xdotool mousedown 1");
    EXPECT_EQ(probe.line(), "mouse 100 50 1");
    run("xdotool mouseup 1");
    EXPECT_EQ(probe.line(), "mouse 100 50 0");
    run("xdotool mousemove --window " + wid + " 1279 959 mousedown 3");
    EXPECT_TRUE(probe.expect("mouse 639 479 2", &seen));
    run("xdotool mouseup 3");
    EXPECT_EQ(probe.line(), "mouse 639 479 0");

    // Zero-length clicks: press and release reach the program together, and
    // still read as pressed once.
    run("xdotool mousemove --window " + wid + " 201 101");
    EXPECT_TRUE(probe.expect("mouse 100 50 0", &seen));
    run("xdotool click 1");
    EXPECT_EQ(probe.line(), "mouse 100 50 1");
    EXPECT_EQ(probe.line(), "mouse 100 50 0");
    run("xdotool click 3");
    EXPECT_EQ(probe.line(), "mouse 100 50 2");
    EXPECT_EQ(probe.line(), "mouse 100 50 0");

    // As around a game: the window closes and opens again, and takes the
    // keyboard back although the closed window left the focus nowhere.
    run("xdotool mousemove 5 5");
    probe.send("reopen\n");
    EXPECT_TRUE(probe.expect("ready", &seen));
    ASSERT_FALSE(find_window().empty());
    run("xdotool key Up");
    EXPECT_TRUE(probe.expect("key 0x4800", &seen));

    std::ostringstream all;
    for (const auto& l : seen) all << l << "\n";
    SCOPED_TRACE(all.str());
}

// At 24 bits a frame goes in the X protocol itself; a screen of another
// depth takes SDL's framebuffer.
class HostWindowOfDepth : public HostWindow, public testing::WithParamInterface<const char*> {
protected:
    const char* screen() const override { return GetParam(); }
};

INSTANTIATE_TEST_SUITE_P(Screens, HostWindowOfDepth, testing::Values("1600x1200x24", "1600x1200x16"),
                         [](const testing::TestParamInfo<const char*>& param) {
                             return std::string(param.param).substr(10) + "Bits";
                         });

TEST_P(HostWindowOfDepth, TheWindowShowsTheScreenTwiceAsLargeWithThePointerWhereTheHostsIsFromTheFirstFrame) {
    // The window appears at (160, 120), under the host's pointer: that is
    // (270, 190) on the screen, wherever the program put its pointer.
    run("xdotool mousemove 700 500");
    Child probe;
    const std::string wid = open_probe(probe);
    ASSERT_FALSE(wid.empty()) << "no window of the probe";
    std::vector<std::string> seen;
    probe.send("state\n");
    EXPECT_TRUE(probe.expect("state 1 270 190 1", &seen)) << "one frame, the final one";
    EXPECT_TRUE(shows(wid, probe_picture(false, true, 270, 190)));

    // The pointer moves: it is drawn at its new place, and its old place is
    // the screen again.
    run("xdotool mousemove --window " + wid + " 401 301");
    EXPECT_TRUE(probe.expect("mouse 200 150 0", &seen));
    EXPECT_TRUE(shows(wid, probe_picture(false, true, 200, 150)));
    // Drawing under the pointer, then the pointer hidden and shown.
    probe.send("draw\n");
    EXPECT_TRUE(shows(wid, probe_picture(true, true, 200, 150)));
    probe.send("hide\n");
    EXPECT_TRUE(shows(wid, probe_picture(true, false, 200, 150)));
    probe.send("show\n");
    EXPECT_TRUE(shows(wid, probe_picture(true, true, 200, 150)));
    run("xdotool mousemove --window " + wid + " 301 221");
    EXPECT_TRUE(probe.expect("mouse 150 110 0", &seen));
    EXPECT_TRUE(shows(wid, probe_picture(true, true, 150, 110)));

    // The second and third window of the process (as around a game) show
    // the screen drawn anew (the stripes) as the first did, and follow the
    // pointer.
    for (int window = 2; window <= 3; ++window) {
        SCOPED_TRACE("window " + std::to_string(window));
        probe.send("reopen\n");
        EXPECT_TRUE(probe.expect("ready", &seen));
        const std::string now = find_window();
        ASSERT_FALSE(now.empty());
        run("xdotool mousemove --window " + now + " 201 101");
        EXPECT_TRUE(probe.expect("mouse 100 50 0", &seen));
        EXPECT_TRUE(shows(now, probe_picture(false, true, 100, 50)));
        run("xdotool mousemove --window " + now + " 301 221");
        EXPECT_TRUE(probe.expect("mouse 150 110 0", &seen));
        EXPECT_TRUE(shows(now, probe_picture(false, true, 150, 110)));
    }

    std::ostringstream all;
    for (const auto& l : seen) all << l << "\n";
    SCOPED_TRACE(all.str());
}

// A first frame of many bands on a large screen (x4: 2560x1920 window pixels)
// is seen whole or not at all by another client reading the screen, here a
// column of the window's picture read as one request, over and over.
class LargeHostWindow : public HostWindow {
protected:
    const char* screen() const override { return "2600x1950x24"; }
};

TEST_F(LargeHostWindow, TheFirstFrameIsNeverSeenHalfDrawn) {
    run("xdotool mousemove 5 5");
    // The window is centred: (20, 15). Stripe 7 (light grey) at x 300.
    constexpr int kX = 20 + 300 * 4 + 1, kTop = 15, kRows = 1920;
    const std::uint32_t grey = fb::kPalette[7];
    std::atomic<bool> done{false};
    int half = 0, whole = 0, reads = 0;
    std::thread watcher([&] {
        Display* d = XOpenDisplay(nullptr);
        if (d == nullptr) return;
        while (!done) {
            if (XImage* img = XGetImage(d, DefaultRootWindow(d), kX, kTop, 1, kRows, AllPlanes, ZPixmap)) {
                const bool top = (XGetPixel(img, 0, 0) & 0xFFFFFF) == grey;
                const bool bottom = (XGetPixel(img, 0, kRows - 1) & 0xFFFFFF) == grey;
                XDestroyImage(img);
                ++reads;
                if (top != bottom) ++half;
                if (top && bottom) ++whole;
            }
        }
        XCloseDisplay(d);
    });
    Child probe;
    ASSERT_TRUE(spawn(probe, {HOST_PROBE, "events"}));
    EXPECT_EQ(probe.line(10000ms), "ready");
    for (int i = 0; i < 200 && whole == 0; ++i) std::this_thread::sleep_for(10ms);
    done = true;
    watcher.join();
    EXPECT_GT(whole, 0) << "the picture was never seen (" << reads << " reads)";
    EXPECT_EQ(half, 0) << "seen half drawn " << half << " times in " << reads << " reads";
}

// A button held as the window closes for a game is up when the window opens
// again (the release went to no window of ours), and clicks read once in the
// second and third window of the same process.
TEST_F(HostWindow, AButtonHeldAsTheWindowClosesIsUpInTheNextWindow) {
    run("xdotool mousemove 700 500");
    Child probe;
    const std::string wid = open_probe(probe);
    ASSERT_FALSE(wid.empty()) << "no window of the probe";
    std::vector<std::string> seen;
    run("xdotool mousemove --window " + wid + " 201 101");
    EXPECT_TRUE(probe.expect("mouse 100 50 0", &seen));
    run("xdotool mousedown 1");
    EXPECT_TRUE(probe.expect("mouse 100 50 1", &seen));
    probe.send("reopen\n");
    EXPECT_TRUE(probe.expect("ready", &seen));
    EXPECT_TRUE(probe.expect("mouse 100 50 0", &seen)) << "up before the host's button is";
    run("xdotool mouseup 1");
    for (int window = 2; window <= 3; ++window) {
        SCOPED_TRACE("window " + std::to_string(window));
        if (window == 3) {
            probe.send("reopen\n");
            EXPECT_TRUE(probe.expect("ready", &seen));
        }
        const std::string now = find_window();
        ASSERT_FALSE(now.empty());
        run("xdotool mousemove --window " + now + " 301 221");
        EXPECT_TRUE(probe.expect("mouse 150 110 0", &seen));
        run("xdotool click 1");
        EXPECT_EQ(probe.line(), "mouse 150 110 1");
        EXPECT_EQ(probe.line(), "mouse 150 110 0");
        run("xdotool mousemove --window " + now + " 201 101");
        EXPECT_TRUE(probe.expect("mouse 100 50 0", &seen));
    }

    std::ostringstream all;
    for (const auto& l : seen) all << l << "\n";
    SCOPED_TRACE(all.str());
}

TEST_F(HostWindow, WithoutASessionBusTheWindowStartsNoBus) {
    // A dbus-launch of our own first on the PATH tells whether anyone ran it.
    char folder[] = "/tmp/tarnwick-bus-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string marker = std::string(folder) + "/ran";
    const std::string fake = std::string(folder) + "/dbus-launch";
    if (FILE* f = std::fopen(fake.c_str(), "w")) {
        std::fprintf(f, "#!/bin/sh\necho \"$@\" >%s\nexit 1\n", marker.c_str());
        std::fclose(f);
    }
    ASSERT_EQ(chmod(fake.c_str(), 0755), 0);
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    setenv("PATH", (std::string(folder) + ":" + path).c_str(), 1);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    unsetenv("XDG_RUNTIME_DIR");

    Child probe;
    const bool started = spawn(probe, {HOST_PROBE, "events"});
    setenv("PATH", path.c_str(), 1);
    ASSERT_TRUE(started);
    EXPECT_EQ(probe.line(10000ms), "ready");
    EXPECT_FALSE(find_window().empty());
    probe.stop();
    EXPECT_NE(access(marker.c_str(), F_OK), 0) << "dbus-launch ran: " << run("cat " + marker);
    run(std::string("rm -rf ") + folder);
}

TEST_F(HostWindow, TheWindowStartsWithoutReadingAComposeFileAndPutsTheUsersBack) {
    // A Compose file that is a pipe nobody writes: reading it would never
    // end, so the window would never show.
    char folder[] = "/tmp/tarnwick-compose-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string pipe = std::string(folder) + "/Compose";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    setenv("XCOMPOSEFILE", pipe.c_str(), 1);

    Child probe;
    const bool started = spawn(probe, {HOST_PROBE, "events"});
    unsetenv("XCOMPOSEFILE");
    ASSERT_TRUE(started);
    EXPECT_EQ(probe.line(10000ms), "ready") << "the Compose file was read";
    probe.send("env XCOMPOSEFILE\n");
    EXPECT_TRUE(probe.expect("env " + pipe)) << "the user's Compose file is put back for the programs started";
    probe.stop();
    run(std::string("rm -rf ") + folder);
}

// In this process: the window backend's wait on its X connection.
TEST_F(HostWindow, TheWaitOnTheConnectionSeesEventsXlibHasAlreadyReadAndEndsOnTimeOrWhenWoken) {
    setenv("TARNWICK_VIDEO", "sdl", 1);
    std::string why;
    ASSERT_EQ(video::probe(why), grOk) << why;
    ASSERT_FALSE(video_sdl::backend().open("test").failed());
    SDL_Window* win = nullptr;
    for (Uint32 id = 1; id < 100 && win == nullptr; ++id) win = sdl::api().GetWindowFromID(id);
    ASSERT_NE(win, nullptr);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_EQ(sdl::api().GetWindowWMInfo(win, &info), SDL_TRUE);
    ASSERT_EQ(info.subsystem, SDL_SYSWM_X11);
    // A pause with nothing arriving lasts its time, no less; the window's
    // first frame is out then, and what its showing brought taken in.
    const auto t0 = std::chrono::steady_clock::now();
    video_sdl::backend().pause(100);
    EXPECT_GE(std::chrono::steady_clock::now() - t0, 100ms);

    x11_wait::Connection c;
    ASSERT_TRUE(c.attach(win));
    sdl::api().PumpEvents();
    const auto t1 = std::chrono::steady_clock::now();
    EXPECT_EQ(c.wait(100), x11_wait::Woken::timeout) << "nothing comes";
    EXPECT_GE(std::chrono::steady_clock::now() - t1, 100ms);

    // The window manager asks the window to close; the message is read off
    // the socket into Xlib's queue by a round trip on SDL's connection, as
    // when Xlib waits for a reply. A wait that looked only at the socket
    // would sleep its full time.
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = info.info.x11.window;
    close.xclient.message_type = XInternAtom(other, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = static_cast<long>(XInternAtom(other, "WM_DELETE_WINDOW", False));
    XSendEvent(other, info.info.x11.window, False, NoEventMask, &close);
    XSync(other, False);
    XSync(info.info.x11.display, False);
    ASSERT_GT(XEventsQueued(info.info.x11.display, QueuedAlready), 0) << "the message is in Xlib's queue";
    const auto t2 = std::chrono::steady_clock::now();
    EXPECT_EQ(c.wait(5000), x11_wait::Woken::ready);
    EXPECT_LT(std::chrono::steady_clock::now() - t2, 2500ms) << "the wait slept with the message queued";
    // Taken in by one pump: Esc for the program.
    EXPECT_EQ(bioskey(1), kbd::kEsc);
    EXPECT_EQ(bioskey(0), kbd::kEsc);

    // Another thread ends a wait without a limit.
    sdl::api().PumpEvents();
    std::thread later([] {
        std::this_thread::sleep_for(100ms);
        x11_wait::Connection::wake();
    });
    const auto t3 = std::chrono::steady_clock::now();
    EXPECT_EQ(c.wait(-1), x11_wait::Woken::ready);
    EXPECT_GE(std::chrono::steady_clock::now() - t3, 100ms) << "woken by nothing";
    later.join();

    // A request still in Xlib's buffer, made after the last flush (the close
    // message sent to the window by its own connection): the wait sends it,
    // and what it brings back ends the wait.
    sdl::api().PumpEvents();
    XSendEvent(info.info.x11.display, info.info.x11.window, False, NoEventMask, &close);
    const auto t4 = std::chrono::steady_clock::now();
    EXPECT_EQ(c.wait(3000), x11_wait::Woken::ready);
    EXPECT_LT(std::chrono::steady_clock::now() - t4, 1500ms) << "the request stayed in Xlib's buffer";
    sdl::api().PumpEvents();
    EXPECT_EQ(bioskey(0), kbd::kEsc);

    XCloseDisplay(other);
    video_sdl::backend().close();
}

}  // namespace
