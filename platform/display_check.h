// Whether the video driver SDL started shows anything to anyone. With no
// display SDL falls back to drivers that draw into memory only; a program
// there would wait unseen for input for ever.
#pragma once

#include <string>

namespace display_check {

// Why `driver` (SDL's name for the video driver it started) shows nothing,
// in plain words ("DISPLAY is not set", "cannot open display :5"), or ""
// when it is a real display or the user asked for it by name in
// SDL_VIDEODRIVER (`requested`, a comma-separated list, may be null). The
// display variables (may be null) give the reason.
std::string unseen_reason(const char* driver, const char* requested, const char* x_display,
                          const char* wayland_display);

// The same for the driver SDL has started, from this process's environment.
std::string unseen_reason_now();

}  // namespace display_check
