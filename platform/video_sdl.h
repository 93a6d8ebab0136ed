// Backend "sdl": the framebuffer in a desktop window, the window's keyboard
// and mouse events into the keyboard BIOS and the mouse driver.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host_input.h"
#include "host_keys.h"
#include "video.h"
#include "x11_wait.h"

namespace video_sdl {

// Where the 640x480 picture lies in a window: its scale and top left corner.
struct Layout {
    int scale = 1;
    int x = 0, y = 0;
    // For a window of w x h pixels: the largest whole scale that fits (at
    // least 1), centred, black around it.
    static Layout of(int w, int h);
};

class Backend final : public video::Backend {
public:
    // Starts SDL's video once; grNotDetected with the reason in plain words
    // when it cannot.
    video::Error probe() override;
    // Opens the window titled `title` (UTF-8): 640x480 scaled by the largest
    // whole number that fits the display, resizable, nearest-neighbour,
    // aspect kept. It is created hidden and mapped, raised and given the
    // input focus with its first frame, so it never shows a picture the
    // program has not drawn; that frame shows the pointer where the host's
    // pointer is when the window appears under it. A frame sends only the
    // parts that changed: to an X11 window of 24-bit colour in the X
    // protocol itself (x11_frame.h), elsewhere into the window's own
    // framebuffer (no OpenGL, unless SDL_FRAMEBUFFER_ACCELERATION says
    // otherwise). A window that cannot be opened is grNotDetected with the
    // reason ("cannot open the window: no window (...)"), and nothing of it
    // stays.
    video::Error open(const std::string& title) override;
    // Destroys the window; SDL's video stays started for the next open.
    void close() override;

    // The window's side of host::poll, host::pause and host::pointer_placed.
    // A poll answers at once with what has arrived; asked the same again
    // with nothing new (the program is waiting), it sleeps until the next
    // event, showing a changed screen when it falls due. Without a window
    // they are the defaults.
    bool poll(host::Poll what) override;
    void pause(unsigned ms) override;
    void place_pointer(int x, int y) override;
    // Shows a new title on the open window, if there is one.
    void set_title(const std::string& title) override;

    // One window event into the keyboard buffer and the mouse driver. Events
    // come from the window's pump; tests feed synthetic ones.
    void handle_event(const SDL_Event& e);
    // End of a batch of events.
    void end_of_events();
    // Ends the program's wait for events from another thread: an
    // SDL_USEREVENT is queued and the wait returns with it.
    static void wake();

    // Puts the screen into the window now, changed or not (benchmarks).
    void show_now();

    // Frames shown since start, and when the last one was handed to the
    // display (real time in ns; measurement).
    std::uint64_t frames_shown() const { return frames_; }
    long long last_frame_real_ns() const { return frame_real_ns_; }

private:
    struct Window;

    void show_if_due();
    void host_move(int x, int y);
    int drain(bool pump);
    int take_events_within(std::int64_t ms);
    int wait_events(std::int64_t ms);
    void wait_for_event();

    bool sdl_started_ = false;
    // The open window, or none. One still open when the process ends is
    // left to the end of the process.
    Window* window_ = nullptr;
    // Its X connection, when the window is an X11 one: waited on directly.
    x11_wait::Connection x11_;
    std::uint64_t frames_ = 0;
    long long frame_real_ns_ = 0;
    host::KeyTranslator keys_;
    std::vector<std::uint16_t> codes_;
    // The kinds of poll (bits by host::Poll) the program made since the
    // last event arrived: asking again for the same thing with nothing new
    // means the program waits.
    unsigned asked_ = 0;
    std::int64_t pumped_us_ = 0;  // when the window system was last asked for events
    std::uint64_t mouse_news_ = 0;
    // Keys in the keyboard buffer at the last poll: one taken since is news,
    // so keys that arrived together are all served without a further event.
    std::size_t keys_seen_ = 0;
};

// The one window backend.
Backend& backend();

}  // namespace video_sdl
