#include "video_sdl.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <ctime>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "display_check.h"
#include "framebuffer.h"
#include "graph_errors.h"
#include "host_env.h"
#include "host_keys.h"
#include "keyboard.h"
#include "mouse_driver.h"
#include "pointer.h"
#include "sdl_api.h"
#include "session_bus.h"
#include "window_frames.h"
#include "x11_frame.h"
#include "x11_wait.h"

namespace video_sdl {

namespace {

using Clock = std::chrono::steady_clock;

std::int64_t now_us() {
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
}

}  // namespace

// Where the 640x480 picture lies in a window of w x h pixels: scaled by the
// largest whole number that fits (at least 1), centred, black around it.
Layout Layout::of(int w, int h) {
    Layout l;
    l.scale = std::max(1, std::min(w / fb::kWidth, h / fb::kHeight));
    l.x = (w - fb::kWidth * l.scale) / 2;
    l.y = (h - fb::kHeight * l.scale) / 2;
    return l;
}

struct Backend::Window {
    SDL_Window* win = nullptr;
    // The picture as the window shows it, 0xRRGGBB, and a surface over it
    // to scale parts of it from.
    std::vector<std::uint32_t> rgb = std::vector<std::uint32_t>(fb::kWidth * fb::kHeight);
    SDL_Surface* picture = nullptr;
    // What the window shows now, and when the next frame is due.
    window_frames::Shown shown;
    bool mapped = false;  // created hidden; shown with its first frame
    // Frames of an X11 window of 24-bit colour, sent without SDL's
    // framebuffer.
    x11_frame::Sender x11;

    Window() = default;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    ~Window() {
        x11.detach();
        if (picture != nullptr) sdl::api().FreeSurface(picture);
        if (win != nullptr) sdl::api().DestroyWindow(win);
    }

    Layout layout() const {
        int w = 0, h = 0;
        sdl::api().GetWindowSize(win, &w, &h);
        return Layout::of(w, h);
    }

    std::int64_t until_frame() { return shown.until_frame(window_frames::Screen::now(), now_us()); }
    std::int64_t until_wake() { return shown.until_wake(window_frames::Screen::now(), now_us()); }

    // Maps the window created hidden, so that its first picture is the
    // program's and not a black one; takes the focus.
    void show() {
        mapped = true;
        sdl::api().ShowWindow(win);
        // After a child program's window has closed the desktop may leave the
        // focus nowhere: take it, or the keyboard is dead.
        sdl::api().RaiseWindow(win);
        sdl::api().SetWindowInputFocus(win);
    }

    // Puts `parts` of the screen as last taken, with the pointer, into the
    // window, scaled; all of it (and the black around it) when `whole`. Only
    // what changed goes to the display: a pointer that moves costs two small
    // rectangles, not the window.
    void present(const std::vector<fb::Area>& parts, bool whole) {
        if (!mapped) show();
        const std::vector<fb::Area> all{fb::kScreen};
        const std::vector<fb::Area>& areas = whole ? all : parts;
        for (const fb::Area& a : areas)
            pointer::compose(shown.pixels(), rgb.data(), shown.pointer(), shown.x(), shown.y(), a);
        if (x11.attached()) {
            int width = 0, height = 0;
            sdl::api().GetWindowSize(win, &width, &height);
            const Layout l = Layout::of(width, height);
            x11.send(rgb.data(), areas, whole, width, height, {l.x, l.y, l.scale});
            return;
        }
        SDL_Surface* surface = sdl::api().GetWindowSurface(win);
        if (surface == nullptr) return;
        const Layout l = Layout::of(surface->w, surface->h);
        if (whole) sdl::api().FillRect(surface, nullptr, sdl::api().MapRGB(surface->format, 0, 0, 0));
        std::vector<SDL_Rect> rects;
        for (const fb::Area& a : areas) {
            SDL_Rect from{a.x, a.y, a.w, a.h};
            SDL_Rect to{l.x + a.x * l.scale, l.y + a.y * l.scale, a.w * l.scale, a.h * l.scale};
            if (sdl::api().UpperBlitScaled(picture, &from, surface, &to) == 0 && to.w > 0 && to.h > 0)
                rects.push_back(to);
        }
        if (whole) {
            sdl::api().UpdateWindowSurface(win);
        } else if (!rects.empty()) {
            sdl::api().UpdateWindowSurfaceRects(win, rects.data(), static_cast<int>(rects.size()));
        }
    }
};

namespace {

// SDL's own variable chooses how the window's picture reaches the display;
// unless the user set it, a window that shows a small paletted picture does
// without the OpenGL stack: the picture goes straight into the window's
// framebuffer (X11 shared memory).
void prefer_plain_framebuffer() {
    sdl::api().SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
}

int choose_scale() {
    SDL_Rect r{};
    if (sdl::api().GetDisplayUsableBounds(0, &r) != 0) return 1;
    return std::max(1, std::min(r.w / fb::kWidth, r.h / fb::kHeight));
}

// X11 turns the UTF-8 title into its window properties by the character
// type locale, which the program leaves at "C" (so only ASCII would pass):
// the call runs with a UTF-8 one.
template <typename Call>
void with_utf8_ctype(Call call) {
    const char* now = std::setlocale(LC_CTYPE, nullptr);
    const std::string saved = now != nullptr ? now : "C";
    const bool switched = std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr;
    call();
    if (switched) std::setlocale(LC_CTYPE, saved.c_str());
}

// What of the window could not be made, and SDL's reason.
video::Error cannot_open(const char* what) {
    return {grNotDetected, std::string("cannot open the window: ") + what + " (" + sdl::api().GetError() + ")"};
}

}  // namespace

// Shows the screen when it changed, at most once per display refresh.
void Backend::show_if_due() {
    Window* w = window_;
    if (w == nullptr || w->until_frame() != 0) return;
    if (!w->mapped) {
        // The window appears under the host's pointer, or not: what that
        // brings is taken in first, so the first frame shows the pointer
        // where it is and is the final one.
        w->show();
        drain(true);
    }
    const window_frames::Frame frame = w->shown.take(window_frames::Screen::now());
    w->present(frame.parts, frame.whole);
    w->shown.sent(now_us());
    ++frames_;
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    frame_real_ns_ = ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

// Handles every waiting event, after asking the window system for what it
// has when `pump`; returns how many there were.
int Backend::drain(bool pump) {
    if (pump) {
        sdl::api().PumpEvents();
        pumped_us_ = now_us();
    }
    int n = 0;
    SDL_Event e;
    while (sdl::api().PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        handle_event(e);
        ++n;
    }
    end_of_events();
    return n;
}

// Waits up to `ms` (no limit when negative) for events and handles what
// arrives: the number of events, 0 when none came in time (or a signal
// ended the wait), -1 when the wait failed.
int Backend::take_events_within(std::int64_t ms) {
    if (!x11_.attached()) {
        SDL_Event e;
        const int got = ms < 0 ? sdl::api().WaitEvent(&e) : sdl::api().WaitEventTimeout(&e, static_cast<int>(ms));
        // Waiting took in everything the window system had.
        pumped_us_ = now_us();
        if (got == 0) return ms < 0 ? -1 : 0;
        handle_event(e);
        return 1 + drain(false);
    }
    if (const int queued = drain(false); queued > 0) return queued;
    const std::int64_t deadline = ms < 0 ? -1 : now_us() + ms * 1000;
    for (;;) {
        const std::int64_t left = deadline < 0 ? -1 : std::max<std::int64_t>(0, (deadline - now_us() + 999) / 1000);
        const x11_wait::Woken woken = x11_.wait(static_cast<int>(left));
        if (woken == x11_wait::Woken::failed) return -1;
        if (woken == x11_wait::Woken::timeout) return 0;
        // What woke it may be no event of SDL's (a reply, a property): then
        // the wait goes on for the time left.
        if (const int got = drain(true); got > 0) return got;
        if (deadline >= 0 && now_us() >= deadline) return 0;
    }
}

// Waits up to `ms` for an event, less when a changed screen falls due
// sooner; handles what arrives. Returns the number of events.
int Backend::wait_events(std::int64_t ms) {
    const std::int64_t frame = window_->until_frame();
    if (frame >= 0) ms = std::min(ms, (frame + 999) / 1000);
    if (ms <= 0) return 0;
    return std::max(0, take_events_within(ms));
}

// Sleeps until the next event, showing a changed screen when it falls due,
// and handles what arrives.
void Backend::wait_for_event() {
    for (;;) {
        const std::int64_t frame = window_->until_frame();
        if (frame == 0) {
            show_if_due();
            continue;
        }
        const std::int64_t wake = window_->until_wake();
        const int got = take_events_within(wake < 0 ? -1 : (wake + 999) / 1000);
        if (got > 0) return;
        if (got < 0) {
            // The queue failed: do not spin on it.
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
            return;
        }
        // A signal ended a wait without a limit: the program looks again.
        if (frame < 0) return;
    }
}

namespace {

// Standard error sent to /dev/null while it lives.
class Quiet_Stderr {
public:
    Quiet_Stderr() {
        std::fflush(stderr);
        saved_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
        if (null >= 0) ::close(null);
    }
    ~Quiet_Stderr() {
        std::fflush(stderr);
        if (saved_ >= 0) {
            ::dup2(saved_, STDERR_FILENO);
            ::close(saved_);
        }
    }
    Quiet_Stderr(const Quiet_Stderr&) = delete;
    Quiet_Stderr& operator=(const Quiet_Stderr&) = delete;

private:
    int saved_ = -1;
};

}  // namespace

video::Error Backend::probe() {
    if (sdl_started_) return {};
    video::Error e{grNotDetected, {}};
    if (!sdl::load(e.reason)) return e;
    // The process keeps its own signal handling (the text screen restores
    // the terminal on signals); the desktop's quit requests arrive as events.
    sdl::api().SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    int started = 0;
    {
        // What SDL and the window system's libraries print of their own
        // ("XDG_RUNTIME_DIR not set") is not for the user: the reason
        // comes back in the error.
        const Quiet_Stderr quiet;
        const session_bus::NoAutolaunch no_bus_started;
        // The X input method SDL opens as its video starts reads the
        // locale's Compose tables (thousands of lines, parsed on every
        // start) for text composed from several keys; the menu takes no
        // such text, so it is given an empty table instead.
        const host_env::Scoped no_compose_tables("XCOMPOSEFILE", "/dev/null");
        started = sdl::api().InitSubSystem(SDL_INIT_VIDEO);
    }
    if (started != 0) {
        e.reason = std::string("no display available (") + sdl::api().GetError() + ")";
        return e;
    }
    if (const std::string unseen = display_check::unseen_reason_now(); !unseen.empty()) {
        sdl::api().QuitSubSystem(SDL_INIT_VIDEO);
        e.reason = "no display available (" + unseen + ")";
        return e;
    }
    sdl_started_ = true;
    return {};
}

video::Error Backend::open(const std::string& title) {
    if (window_ != nullptr) return {};
    if (video::Error e = probe(); e.failed()) return e;
    sdl::api().SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // Closing the window is a key press (Esc), not the end of the program.
    sdl::api().SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    prefer_plain_framebuffer();

    // What was made of a window that cannot be completed goes with it.
    auto w = std::make_unique<Window>();
    const int scale = choose_scale();
    with_utf8_ctype([&] {
        w->win = sdl::api().CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                         fb::kWidth * scale, fb::kHeight * scale,
                                         SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
    });
    if (w->win == nullptr) return cannot_open("no window");
    w->picture = sdl::api().CreateRGBSurfaceWithFormatFrom(w->rgb.data(), fb::kWidth, fb::kHeight, 32,
                                                           fb::kWidth * static_cast<int>(sizeof(std::uint32_t)),
                                                           SDL_PIXELFORMAT_RGB888);
    if (w->picture == nullptr) return cannot_open("no picture");
    if (!w->x11.attach(w->win) && sdl::api().GetWindowSurface(w->win) == nullptr)
        return cannot_open("no framebuffer");
    sdl::api().SetWindowMinimumSize(w->win, fb::kWidth, fb::kHeight);
    SDL_DisplayMode mode{};
    if (sdl::api().GetWindowDisplayMode(w->win, &mode) == 0 && mode.refresh_rate > 0)
        w->shown.set_refresh_us(1000000 / mode.refresh_rate);
    // The platform draws the pointer itself.
    sdl::api().ShowCursor(SDL_DISABLE);
    // On X11 the window's events are waited for on its connection.
    x11_.attach(w->win);
    window_ = w.release();
    keys_ = host::KeyTranslator{};
    asked_ = 0;
    return {};
}

void Backend::close() {
    if (window_ == nullptr) return;
    x11_.detach();
    delete std::exchange(window_, nullptr);
    sdl::api().PumpEvents();
    // Buttons held when the window went away never come up otherwise.
    mousedrv::host_release_all();
}

bool Backend::poll(host::Poll what) {
    if (window_ == nullptr) return video::Backend::poll(what);
    const unsigned kind = 1u << static_cast<unsigned>(what);
    // The program's round of polls (mouse, then keyboard) comes within
    // microseconds: the window system is asked at most once a millisecond
    // (a wait asks it anyway).
    if (drain(now_us() - pumped_us_ >= 1000) > 0 || mousedrv::news() != mouse_news_ ||
        kbd::waiting() != keys_seen_) {
        asked_ = 0;
        mouse_news_ = mousedrv::news();
    }
    keys_seen_ = kbd::waiting();
    show_if_due();
    // A key to take, or the first time the program asks for this since the
    // last news: it gets an answer at once.
    if ((what == host::Poll::KeyPeek && kbd::waiting() > 0) || (asked_ & kind) == 0) {
        asked_ |= kind;
        return true;
    }
    // It asks again with nothing new: it waits, and costs nothing until the
    // next event.
    wait_for_event();
    asked_ = kind;
    mouse_news_ = mousedrv::news();
    keys_seen_ = kbd::waiting();
    show_if_due();
    return true;
}

void Backend::pause(unsigned ms) {
    if (window_ == nullptr) {
        video::Backend::pause(ms);
        return;
    }
    const std::int64_t deadline = now_us() + static_cast<std::int64_t>(ms) * 1000;
    for (;;) {
        drain(true);
        show_if_due();
        const std::int64_t left = deadline - now_us();
        if (left <= 0) break;
        wait_events(std::max<std::int64_t>(1, (left + 999) / 1000));
    }
    // Time went by: the program looks at everything again before it waits.
    asked_ = 0;
}

void Backend::place_pointer(int x, int y) {
    Window* w = window_;
    // Only a pointer that is over the window follows; one elsewhere on the
    // desktop is the user's.
    if (w == nullptr || sdl::api().GetMouseFocus() != w->win) return;
    const Layout l = w->layout();
    sdl::api().WarpMouseInWindow(w->win, l.x + x * l.scale, l.y + y * l.scale);
}

void Backend::set_title(const std::string& title) {
    if (window_ != nullptr) with_utf8_ctype([&] { sdl::api().SetWindowTitle(window_->win, title.c_str()); });
}

void Backend::handle_event(const SDL_Event& e) {
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_TEXTINPUT:
            keys_.feed(e, codes_);
            for (std::uint16_t code : codes_) kbd::push(code);
            codes_.clear();
            break;
        case SDL_MOUSEMOTION:
            host_move(e.motion.x, e.motion.y);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            host_move(e.button.x, e.button.y);
            if (e.button.button == SDL_BUTTON_LEFT || e.button.button == SDL_BUTTON_RIGHT)
                mousedrv::host_button(e.button.button == SDL_BUTTON_LEFT ? 0 : 1, e.type == SDL_MOUSEBUTTONDOWN);
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                kbd::push(kbd::kEsc);
            } else if (window_ != nullptr &&
                       (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                        e.window.event == SDL_WINDOWEVENT_RESTORED)) {
                window_->shown.expose();
            }
            break;
        case SDL_QUIT:
            kbd::push(kbd::kEsc);
            break;
        default:
            break;
    }
}

void Backend::end_of_events() { keys_.flush(); }

void Backend::wake() {
    SDL_Event e{};
    e.type = SDL_USEREVENT;
    sdl::api().PushEvent(&e);
    x11_wait::Connection::wake();
}

// The pointer at (x, y) in the window, in screen pixels: inside the black
// around the picture it is at the picture's edge (the driver clamps it).
void Backend::host_move(int x, int y) {
    if (window_ != nullptr) {
        const Layout l = window_->layout();
        x = (x - l.x) / l.scale;
        y = (y - l.y) / l.scale;
    }
    mousedrv::host_move(x, y);
}

void Backend::show_now() {
    Window* w = window_;
    if (w == nullptr) return;
    w->shown.take_drawing(window_frames::Screen::now(), true);
    w->present({}, true);
    ++frames_;
}

Backend& backend() {
    static Backend b;
    return b;
}

}  // namespace video_sdl
