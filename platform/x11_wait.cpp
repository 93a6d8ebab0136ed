#include "x11_wait.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

#include "x11_api.h"

namespace x11_wait {

namespace {

// Written by wake(), read by the wait; made with the first connection and
// kept for the process, so another thread never writes to a closed one.
std::atomic<int> g_wake_fd{-1};

}  // namespace

bool Connection::attach(SDL_Window* win) {
    display_ = nullptr;
    Display* display = nullptr;
    ::Window window = 0;
    if (!x11::window_of(win, &display, &window) || !x11::api().loaded()) return false;
    if (g_wake_fd.load() < 0) {
        const int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (fd < 0) return false;
        g_wake_fd.store(fd);
    }
    display_ = display;
    fd_ = x11::api().XConnectionNumber(display_);
    return true;
}

Woken Connection::wait(int ms) const {
    if (display_ == nullptr) return Woken::failed;
    // Requests still in Xlib's buffer would leave the server with nothing
    // to answer. Flushing reads what the socket has, and events Xlib read
    // (then, or while it waited for a reply) are no longer on the socket;
    // with no request since the last flush there is nothing to send.
    x11::flush(display_, true);
    if (x11::api().XEventsQueued(display_, QueuedAlready) > 0) return Woken::ready;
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
