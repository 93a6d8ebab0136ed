#include "x11_wait.h"

#include <SDL_syswm.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

#include "sdl_api.h"
#include "shared_library.h"

namespace x11_wait {

namespace {

struct Xlib {
    decltype(&::XEventsQueued) events_queued = nullptr;
    decltype(&::XConnectionNumber) connection_number = nullptr;
    decltype(&::XFlush) flush = nullptr;
};

// libX11 as SDL loaded it; the table is empty when it cannot be reached.
const Xlib& xlib() {
    static const Xlib table = [] {
        Xlib x;
        const shared_library::Loaded loaded = shared_library::load("libX11.so.6", "X library", [&x](void* lib) {
            x.events_queued =
                reinterpret_cast<decltype(x.events_queued)>(shared_library::function(lib, "XEventsQueued"));
            x.connection_number =
                reinterpret_cast<decltype(x.connection_number)>(shared_library::function(lib, "XConnectionNumber"));
            x.flush = reinterpret_cast<decltype(x.flush)>(shared_library::function(lib, "XFlush"));
            return x.events_queued == nullptr       ? "XEventsQueued"
                   : x.connection_number == nullptr ? "XConnectionNumber"
                   : x.flush == nullptr             ? "XFlush"
                                                    : "";
        });
        return loaded.ok ? x : Xlib{};
    }();
    return table;
}

// Written by wake(), read by the wait; made with the first connection and
// kept for the process, so another thread never writes to a closed one.
std::atomic<int> g_wake_fd{-1};

}  // namespace

bool Connection::attach(SDL_Window* win) {
    display_ = nullptr;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (sdl::api().GetWindowWMInfo(win, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11 ||
        info.info.x11.display == nullptr)
        return false;
    if (xlib().events_queued == nullptr) return false;
    if (g_wake_fd.load() < 0) {
        const int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (fd < 0) return false;
        g_wake_fd.store(fd);
    }
    display_ = info.info.x11.display;
    fd_ = xlib().connection_number(display_);
    return true;
}

Woken Connection::wait(int ms) const {
    if (display_ == nullptr) return Woken::failed;
    // Requests still in Xlib's buffer would leave the server with nothing
    // to answer. Flushing reads what the socket has, and events Xlib read
    // (then, or while it waited for a reply) are no longer on the socket.
    xlib().flush(display_);
    if (xlib().events_queued(display_, QueuedAlready) > 0) return Woken::ready;
    pollfd fds[2] = {{fd_, POLLIN, 0}, {g_wake_fd.load(), POLLIN, 0}};
    const int got = ::poll(fds, 2, ms < 0 ? -1 : ms);
    if (got < 0) return errno == EINTR ? Woken::timeout : Woken::failed;
    if (got == 0) return Woken::timeout;
    if ((fds[1].revents & POLLIN) != 0) {
        std::uint64_t count = 0;
        [[maybe_unused]] const ssize_t n = ::read(fds[1].fd, &count, sizeof count);
    }
    return Woken::ready;
}

void Connection::wake() {
    const int fd = g_wake_fd.load();
    if (fd < 0) return;
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(fd, &one, sizeof one);
}

}  // namespace x11_wait
