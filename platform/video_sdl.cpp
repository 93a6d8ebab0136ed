#include "video_sdl.h"

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstring>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

#include "display_check.h"
#include "framebuffer.h"
#include "graph_errors.h"
#include "host_keys.h"
#include "keyboard.h"
#include "mouse_driver.h"
#include "pointer.h"
#include "sdl_api.h"

namespace video_sdl {

namespace {

using Clock = std::chrono::steady_clock;

std::int64_t now_us() {
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
}

struct Window {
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
};

bool g_sdl_started = false;
Window* g_window = nullptr;
std::uint64_t g_frames = 0;
long long g_frame_real_ns = 0;
host::KeyTranslator g_keys;
std::vector<std::uint16_t> g_codes;
// The kinds of poll (bits by host::Poll) the program made since the last
// event arrived: asking again for the same thing with nothing new means the
// program waits.
unsigned g_asked = 0;
std::uint64_t g_mouse_news = 0;

bool changed(Window& w) {
    const bool visible = mousedrv::pointer_visible();
    if (w.force || visible != w.shown_pointer ||
        (visible && (mousedrv::x() != w.shown_x || mousedrv::y() != w.shown_y)))
        return true;
    if (fb::version() == w.shown_version) return false;
    // Drawing that put back the same pixels (a mark drawn again) shows nothing new.
    if (std::memcmp(fb::pixels().data(), w.shown_pixels.data(), w.shown_pixels.size()) != 0) return true;
    w.shown_version = fb::version();
    return false;
}

// Microseconds until a changed screen may be shown; -1 when nothing changed.
std::int64_t until_frame(Window& w) {
    if (!changed(w)) return -1;
    return std::max<std::int64_t>(0, w.last_frame_us + w.frame_us - now_us());
}

// Maps the window created hidden, so that its first picture is the
// program's and not a black one; takes the focus.
void show_window(Window& w) {
    w.mapped = true;
    sdl::api().ShowWindow(w.win);
    // After a child program's window has closed the desktop may leave the
    // focus nowhere: take it, or the keyboard is dead.
    sdl::api().RaiseWindow(w.win);
    sdl::api().SetWindowInputFocus(w.win);
}

// The framebuffer as last taken, with the pointer, into the window.
void present(Window& w) {
    pointer::compose(w.shown_pixels, w.rgb.data(), w.shown_pointer, w.shown_x, w.shown_y);
    sdl::api().UpdateTexture(w.tex, nullptr, w.rgb.data(), fb::kWidth * static_cast<int>(sizeof(std::uint32_t)));
    sdl::api().RenderClear(w.ren);
    sdl::api().RenderCopy(w.ren, w.tex, nullptr, nullptr);
    sdl::api().RenderPresent(w.ren);
}

// Shows the screen when it changed, at most once per display refresh.
void show_if_due() {
    Window* w = g_window;
    if (w == nullptr || until_frame(*w) != 0) return;
    const bool visible = mousedrv::pointer_visible();
    w->shown_version = fb::version();
    w->shown_pointer = visible;
    w->shown_x = mousedrv::x();
    w->shown_y = mousedrv::y();
    w->force = false;
    w->shown_pixels = fb::pixels();
    if (!w->mapped) show_window(*w);
    present(*w);
    w->last_frame_us = now_us();
    ++g_frames;
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    g_frame_real_ns = ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

// Handles every waiting event; returns how many there were.
int drain() {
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
int wait_events(std::int64_t ms) {
    const std::int64_t frame = until_frame(*g_window);
    if (frame >= 0) ms = std::min(ms, (frame + 999) / 1000);
    SDL_Event e;
    if (ms <= 0 || !sdl::api().WaitEventTimeout(&e, static_cast<int>(ms))) return 0;
    handle_event(e);
    return 1 + drain();
}

// Sleeps until the next event, showing a changed screen when it falls due,
// and handles what arrives.
void wait_for_event() {
    for (;;) {
        const std::int64_t frame = until_frame(*g_window);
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

void destroy(Window& w) {
    if (w.tex != nullptr) sdl::api().DestroyTexture(w.tex);
    if (w.ren != nullptr) sdl::api().DestroyRenderer(w.ren);
    if (w.win != nullptr) sdl::api().DestroyWindow(w.win);
}

// What of the window could not be made, and SDL's reason; what was made goes.
video::Error cannot_open(Window& w, const char* what) {
    video::Error e{grNotDetected, std::string("cannot open the window: ") + what + " (" + sdl::api().GetError() + ")"};
    destroy(w);
    return e;
}

}  // namespace

int probe(std::string& why) {
    why.clear();
    if (g_sdl_started) return grOk;
    if (!sdl::load(why)) return grNotDetected;
    // The process keeps its own signal handling (the text screen restores
    // the terminal on signals); the desktop's quit requests arrive as events.
    sdl::api().SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (sdl::api().InitSubSystem(SDL_INIT_VIDEO) != 0) {
        why = std::string("no display available (") + sdl::api().GetError() + ")";
        return grNotDetected;
    }
    if (const std::string unseen = display_check::unseen_reason_now(); !unseen.empty()) {
        sdl::api().QuitSubSystem(SDL_INIT_VIDEO);
        why = "no display available (" + unseen + ")";
        return grNotDetected;
    }
    g_sdl_started = true;
    return grOk;
}

video::Error open(const std::string& title) {
    if (g_window != nullptr) return {};
    std::string why;
    if (const int code = probe(why); code != grOk) return {code, why};
    sdl::api().SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    sdl::api().SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // Closing the window is a key press (Esc), not the end of the program.
    sdl::api().SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    prefer_software_rendering();

    auto w = std::make_unique<Window>();
    const int scale = choose_scale();
    with_utf8_ctype([&] {
        w->win = sdl::api().CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  fb::kWidth * scale, fb::kHeight * scale, SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
    });
    if (w->win == nullptr) return cannot_open(*w, "no window");
    w->ren = sdl::api().CreateRenderer(w->win, -1, 0);
    if (w->ren == nullptr) w->ren = sdl::api().CreateRenderer(w->win, -1, SDL_RENDERER_SOFTWARE);
    if (w->ren == nullptr) return cannot_open(*w, "no renderer");
    sdl::api().RenderSetLogicalSize(w->ren, fb::kWidth, fb::kHeight);
    sdl::api().RenderSetIntegerScale(w->ren, SDL_TRUE);
    sdl::api().SetRenderDrawColor(w->ren, 0, 0, 0, 255);
    w->tex = sdl::api().CreateTexture(w->ren, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, fb::kWidth,
                               fb::kHeight);
    if (w->tex == nullptr) return cannot_open(*w, "no texture");
    sdl::api().SetWindowMinimumSize(w->win, fb::kWidth, fb::kHeight);
    SDL_DisplayMode mode{};
    if (sdl::api().GetWindowDisplayMode(w->win, &mode) == 0 && mode.refresh_rate > 0)
        w->frame_us = 1000000 / mode.refresh_rate;
    // The platform draws the pointer itself.
    sdl::api().ShowCursor(SDL_DISABLE);
    g_window = w.release();
    g_keys = host::KeyTranslator{};
    g_asked = 0;
    return {};
}

void close() {
    Window* w = g_window;
    if (w == nullptr) return;
    g_window = nullptr;
    destroy(*w);
    delete w;
    sdl::api().PumpEvents();
    // Buttons held when the window went away never come up otherwise.
    mousedrv::host_release_all();
}

bool is_open() { return g_window != nullptr; }

bool poll(host::Poll what) {
    if (g_window == nullptr) return false;
    const unsigned kind = 1u << static_cast<unsigned>(what);
    if (drain() > 0 || mousedrv::news() != g_mouse_news) {
        g_asked = 0;
        g_mouse_news = mousedrv::news();
    }
    show_if_due();
    // A key to take, or the first time the program asks for this since the
    // last news: it gets an answer at once.
    if ((what == host::Poll::KeyPeek && kbd::waiting() > 0) || (g_asked & kind) == 0) {
        g_asked |= kind;
        return true;
    }
    // It asks again with nothing new: it waits, and costs nothing until the
    // next event.
    wait_for_event();
    g_asked = kind;
    g_mouse_news = mousedrv::news();
    show_if_due();
    return true;
}

void pause(unsigned ms) {
    if (g_window == nullptr) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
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
    g_asked = 0;
}

void place_pointer(int x, int y) {
    Window* w = g_window;
    // Only a pointer that is over the window follows; one elsewhere on the
    // desktop is the user's.
    if (w == nullptr || sdl::api().GetMouseFocus() != w->win) return;
    int wx = 0, wy = 0;
    sdl::api().RenderLogicalToWindow(w->ren, static_cast<float>(x), static_cast<float>(y), &wx, &wy);
    sdl::api().WarpMouseInWindow(w->win, wx, wy);
}

void set_title(const std::string& title) {
    if (g_window != nullptr) with_utf8_ctype([&] { sdl::api().SetWindowTitle(g_window->win, title.c_str()); });
}

void handle_event(const SDL_Event& e) {
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_TEXTINPUT:
            g_keys.feed(e, g_codes);
            for (std::uint16_t code : g_codes) kbd::push(code);
            g_codes.clear();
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
            } else if (g_window != nullptr &&
                       (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                        e.window.event == SDL_WINDOWEVENT_RESTORED)) {
                g_window->force = true;
            }
            break;
        case SDL_QUIT:
            kbd::push(kbd::kEsc);
            break;
        default:
            break;
    }
}

void end_of_events() { g_keys.flush(); }

void show_now() {
    Window* w = g_window;
    if (w == nullptr) return;
    w->shown_pixels = fb::pixels();
    if (!w->mapped) show_window(*w);
    present(*w);
    ++g_frames;
}

std::uint64_t frames_shown() { return g_frames; }
long long last_frame_real_ns() { return g_frame_real_ns; }

namespace {

class Sdl final : public video::Backend {
public:
    video::Error probe() override {
        video::Error e;
        e.code = video_sdl::probe(e.reason);
        return e;
    }
    video::Error open(const std::string& title) override { return video_sdl::open(title); }
    void close() override { video_sdl::close(); }
    bool is_open() const override { return video_sdl::is_open(); }
    bool poll(host::Poll what) override { return is_open() ? video_sdl::poll(what) : video::idle_poll(); }
    void pause(unsigned ms) override { video_sdl::pause(ms); }
    std::uint64_t now_ms() override { return video::real_ms(); }
    void present() override { show_now(); }
    void set_title(const std::string& title) override { video_sdl::set_title(title); }
    void place_pointer(int x, int y) override { video_sdl::place_pointer(x, y); }
};

Sdl g_backend;

}  // namespace

video::Backend& backend() { return g_backend; }

}  // namespace video_sdl
