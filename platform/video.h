// The seam between the graphics layer and the backend that shows the
// framebuffer. TARNWICK_VIDEO selects the backend: "sdl" (default, a real
// window) or "headless" (no window; tests and CI).
#pragma once

#include <string>

namespace video {

// Can the selected backend start? 0, or a negative graphics error code with
// the reason, in plain words, in `why`. Called by registerfarbgidriver.
int probe(std::string& why);
// initgraph: show the screen (open the window). closegraph: close it.
void open();
void close();
bool is_open();

}  // namespace video
