// One reset of the platform's state, for test fixtures: the screen and its
// input as when the program starts (no backend chosen, no window, no
// script, no input failure handler, an empty keyboard buffer, the mouse driver at power-on, a black
// framebuffer, no title, no graphics error held). The DOS drives have their
// own reset (dos::reset_drives), as they follow the environment.
#pragma once

namespace platform_state {

void reset();

}  // namespace platform_state
