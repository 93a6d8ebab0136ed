// Backend "headless": no window. The framebuffer is only looked at through
// snapshots; input comes from the script (script.h) on a virtual clock,
// which this backend delivers into the keyboard buffer and the mouse driver.
// The first open reads the script TARNWICK_SCRIPT names, if any; a script
// that cannot be read or parsed is an input failure (host::fail).
#pragma once

#include "video.h"

namespace video_headless {

video::Backend& backend();

// Forgets that the script was read, so that the next open reads it again
// (test fixtures).
void reset();

}  // namespace video_headless
