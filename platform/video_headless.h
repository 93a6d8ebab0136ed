// Backend "headless": no window. The framebuffer is only looked at through
// snapshots; input comes from the script (script.h) on a virtual clock.
#pragma once

namespace video_headless {

void open();
void close();
bool is_open();

}  // namespace video_headless
