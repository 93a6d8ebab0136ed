// Starts a program and watches the whole X screen until it has not changed
// for QUIET_MS milliseconds: the time from the start to the final picture.
//
//   screen_watch QUIET_MS PROGRAM [ARGS...]
//
// Prints "pid N" once the program runs, then "first MS" and "picture MS"
// (milliseconds from its start to the first and to the last change of the
// screen, so the difference is what came after the first frame) and leaves
// it running. Gives up after 60 s ("picture none").
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The root window's pixels, or empty when it cannot be read.
std::vector<char> grab(Display* d) {
    const Window root = DefaultRootWindow(d);
    XWindowAttributes a{};
    XGetWindowAttributes(d, root, &a);
    XImage* img = XGetImage(d, root, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height), AllPlanes,
                            ZPixmap);
    if (img == nullptr) return {};
    std::vector<char> out(img->data, img->data + static_cast<std::size_t>(img->bytes_per_line) * img->height);
    XDestroyImage(img);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: screen_watch QUIET_MS PROGRAM [ARGS...]\n");
        return 2;
    }
    const auto quiet = std::chrono::milliseconds(std::atoi(argv[1]));
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr) {
        std::fprintf(stderr, "screen_watch: no X display\n");
        return 1;
    }
    std::vector<char> last = grab(d);
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[2], argv + 2);
        _exit(127);
    }
    std::printf("pid %d\n", static_cast<int>(pid));
    std::fflush(stdout);
    auto changed_at = start;
    auto first_at = start;
    bool changed = false;
    while (Clock::now() - start < std::chrono::seconds(60)) {
        std::vector<char> now = grab(d);
        const auto t = Clock::now();
        if (now != last) {
            if (!changed) first_at = t;
            changed = true;
            changed_at = t;
            last.swap(now);
        } else if (changed && t - changed_at >= quiet) {
            const auto ms = [&](Clock::time_point at) {
                return std::chrono::duration_cast<std::chrono::microseconds>(at - start).count() / 1000.0;
            };
            std::printf("first %.1f\npicture %.1f\n", ms(first_at), ms(changed_at));
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::printf("picture none\n");
    return 0;
}
