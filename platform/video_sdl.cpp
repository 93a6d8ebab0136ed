#include "video_sdl.h"

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstring>
#include <ctime>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "display_check.h"
#include "framebuffer.h"
#include "graph_errors.h"
#include "host_keys.h"
#include "keyboard.h"
#include "mouse_driver.h"
#include "pointer.h"
#include "sdl_api.h"
#include "session_bus.h"

namespace video_sdl {

namespace {

using Clock = std::chrono::steady_clock;

std::int64_t now_us() {
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
}

}  // namespace

struct Backend::Window {
    SDL_Window* win = nullptr;
    SDL_Renderer* ren = nullptr;
    SDL_Texture* tex = nullptr;
    std::vector<std::uint32_t> rgb = std::vector<std::uint32_t>(fb::kWidth * fb::kHeight);
    // What the window shows now: the framebuffer as it was, and its version.
    fb::Pixels shown_pixels{};
    std::uint64_t shown_version = 0;
    bool shown_pointer = false;
    int shown_x = -1, shown_y = -1;
    bool force = true;    // exposed, resized or new: show again whatever changed
    bool mapped = false;  // created hidden; shown with its first frame
    std::int64_t last_frame_us = 0;
    std::int64_t frame_us = 1000000 / 60;

    Window() = default;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    ~Window() {
        if (tex != nullptr) sdl::api().DestroyTexture(tex);
        if (ren != nullptr) sdl::api().DestroyRenderer(ren);
        if (win != nullptr) sdl::api().DestroyWindow(win);
    }

    bool changed() {
        const bool visible = mousedrv::pointer_visible();
        if (force || visible != shown_pointer || (visible && (mousedrv::x() != shown_x || mousedrv::y() != shown_y)))
            return true;
        if (fb::version() == shown_version) return false;
        // Drawing that put back the same pixels (a mark drawn again) shows nothing new.
        if (std::memcmp(fb::pixels().data(), shown_pixels.data(), shown_pixels.size()) != 0) return true;
        shown_version = fb::version();
        return false;
    }

    // Microseconds until a changed screen may be shown; -1 when nothing changed.
    std::int64_t until_frame() {
        if (!changed()) return -1;
        return std::max<std::int64_t>(0, last_frame_us + frame_us - now_us());
    }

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

    // The framebuffer as last taken, with the pointer, into the window.
    void present() {
        if (!mapped) show();
        pointer::compose(shown_pixels, rgb.data(), shown_pointer, shown_x, shown_y);
        sdl::api().UpdateTexture(tex, nullptr, rgb.data(), fb::kWidth * static_cast<int>(sizeof(std::uint32_t)));
        sdl::api().RenderClear(ren);
        sdl::api().RenderCopy(ren, tex, nullptr, nullptr);
        sdl::api().RenderPresent(ren);
    }
};

namespace {

// SDL's own variables choose the renderer; unless the user set them, a
// window that shows a small paletted picture does without the OpenGL stack:
// the software renderer, drawing straight into the window's framebuffer.
void prefer_software_rendering() {
    sdl::api().SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "software", SDL_HINT_DEFAULT);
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
    w->shown_version = fb::version();
    w->shown_pointer = mousedrv::pointer_visible();
    w->shown_x = mousedrv::x();
    w->shown_y = mousedrv::y();
    w->force = false;
    w->shown_pixels = fb::pixels();
    w->present();
    w->last_frame_us = now_us();
    ++frames_;
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    frame_real_ns_ = ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

// Handles every waiting event; returns how many there were.
int Backend::drain() {
    int n = 0;
    SDL_Event e;
    while (sdl::api().PollEvent(&e)) {
        handle_event(e);
        ++n;
    }
    end_of_events();
    return n;
}

// Waits up to `ms` for an event, less when a changed screen falls due
// sooner; handles what arrives. Returns the number of events.
int Backend::wait_events(std::int64_t ms) {
    const std::int64_t frame = window_->until_frame();
    if (frame >= 0) ms = std::min(ms, (frame + 999) / 1000);
    SDL_Event e;
    if (ms <= 0 || !sdl::api().WaitEventTimeout(&e, static_cast<int>(ms))) return 0;
    handle_event(e);
    return 1 + drain();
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
        SDL_Event e;
        const int got = frame < 0 ? sdl::api().WaitEvent(&e)
                                  : sdl::api().WaitEventTimeout(&e, static_cast<int>((frame + 999) / 1000));
        if (got != 0) {
            handle_event(e);
            drain();
            return;
        }
        if (frame < 0) {
            // The queue failed: do not spin on it.
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
            return;
        }
    }
}

video::Error Backend::probe() {
    if (sdl_started_) return {};
    video::Error e{grNotDetected, {}};
    if (!sdl::load(e.reason)) return e;
    // The process keeps its own signal handling (the text screen restores
    // the terminal on signals); the desktop's quit requests arrive as events.
    sdl::api().SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    int started = 0;
    {
        const session_bus::NoAutolaunch no_bus_started;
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
    sdl::api().SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    sdl::api().SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // Closing the window is a key press (Esc), not the end of the program.
    sdl::api().SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    prefer_software_rendering();

    // What was made of a window that cannot be completed goes with it.
    auto w = std::make_unique<Window>();
    const int scale = choose_scale();
    with_utf8_ctype([&] {
        w->win = sdl::api().CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                         fb::kWidth * scale, fb::kHeight * scale,
                                         SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
    });
    if (w->win == nullptr) return cannot_open("no window");
    w->ren = sdl::api().CreateRenderer(w->win, -1, 0);
    if (w->ren == nullptr) w->ren = sdl::api().CreateRenderer(w->win, -1, SDL_RENDERER_SOFTWARE);
    if (w->ren == nullptr) return cannot_open("no renderer");
    sdl::api().RenderSetLogicalSize(w->ren, fb::kWidth, fb::kHeight);
    sdl::api().RenderSetIntegerScale(w->ren, SDL_TRUE);
    sdl::api().SetRenderDrawColor(w->ren, 0, 0, 0, 255);
    w->tex = sdl::api().CreateTexture(w->ren, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, fb::kWidth,
                                      fb::kHeight);
    if (w->tex == nullptr) return cannot_open("no texture");
    sdl::api().SetWindowMinimumSize(w->win, fb::kWidth, fb::kHeight);
    SDL_DisplayMode mode{};
    if (sdl::api().GetWindowDisplayMode(w->win, &mode) == 0 && mode.refresh_rate > 0)
        w->frame_us = 1000000 / mode.refresh_rate;
    // The platform draws the pointer itself.
    sdl::api().ShowCursor(SDL_DISABLE);
    window_ = w.release();
    keys_ = host::KeyTranslator{};
    asked_ = 0;
    return {};
}

void Backend::close() {
    if (window_ == nullptr) return;
    delete std::exchange(window_, nullptr);
    sdl::api().PumpEvents();
    // Buttons held when the window went away never come up otherwise.
    mousedrv::host_release_all();
}

bool Backend::poll(host::Poll what) {
    if (window_ == nullptr) return video::Backend::poll(what);
    const unsigned kind = 1u << static_cast<unsigned>(what);
    if (drain() > 0 || mousedrv::news() != mouse_news_) {
        asked_ = 0;
        mouse_news_ = mousedrv::news();
    }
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
        drain();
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
    int wx = 0, wy = 0;
    sdl::api().RenderLogicalToWindow(w->ren, static_cast<float>(x), static_cast<float>(y), &wx, &wy);
    sdl::api().WarpMouseInWindow(w->win, wx, wy);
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
            mousedrv::host_move(e.motion.x, e.motion.y);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            mousedrv::host_move(e.button.x, e.button.y);
            if (e.button.button == SDL_BUTTON_LEFT || e.button.button == SDL_BUTTON_RIGHT)
                mousedrv::host_button(e.button.button == SDL_BUTTON_LEFT ? 0 : 1, e.type == SDL_MOUSEBUTTONDOWN);
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                kbd::push(kbd::kEsc);
            } else if (window_ != nullptr &&
                       (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                        e.window.event == SDL_WINDOWEVENT_RESTORED)) {
                window_->force = true;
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

void Backend::show_now() {
    Window* w = window_;
    if (w == nullptr) return;
    w->shown_pixels = fb::pixels();
    w->present();
    ++frames_;
}

Backend& backend() {
    static Backend b;
    return b;
}

}  // namespace video_sdl
