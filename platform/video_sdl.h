// Backend "sdl": the framebuffer in a desktop window, the window's keyboard
// and mouse events into the keyboard BIOS and the mouse driver.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>

#include "host_input.h"
#include "video.h"

namespace video_sdl {

// The backend the functions below make.
video::Backend& backend();

// Starts SDL's video; 0, or grNotDetected with the reason in plain words.
int probe(std::string& why);
// Opens the window titled `title` (UTF-8): 640x480 scaled by the largest whole
// number that fits the display, resizable, nearest-neighbour, aspect kept.
// It is created hidden and mapped, raised and given the input focus with its
// first frame, so it never shows a picture the program has not drawn. Unless
// SDL_RENDER_DRIVER / SDL_FRAMEBUFFER_ACCELERATION say otherwise, SDL's
// software renderer draws it (no OpenGL). A window that cannot be opened
// is grNotDetected with the reason ("cannot open the window: no renderer
// (...)"), and nothing of it stays.
video::Error open(const std::string& title);
// Destroys the window; SDL's video stays started for the next open.
void close();
bool is_open();

// The window's side of host::poll, host::pause and host::pointer_placed.
// A poll answers at once with what has arrived; asked the same again with
// nothing new (the program is waiting), it sleeps until the next event,
// showing a changed screen when it falls due.
bool poll(host::Poll what);
void pause(unsigned ms);
void place_pointer(int x, int y);
// Shows a new title on the open window, if there is one.
void set_title(const std::string& title);

// One window event into the keyboard buffer and the mouse driver. Events
// come from the window's pump; tests feed synthetic ones.
void handle_event(const SDL_Event& e);
// End of a batch of events.
void end_of_events();

// Puts the screen into the window now, changed or not (benchmarks).
void show_now();

// Frames shown since start, and when the last one was handed to the
// display (real time in ns; measurement).
std::uint64_t frames_shown();
long long last_frame_real_ns();

}  // namespace video_sdl
