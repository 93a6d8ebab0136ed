/*
 * Returns the platform to its starting state by running each module's own reset, then clears the
 * framebuffer to index 0 and calls touch() after that direct write.
 */
#include "platform_state.h"

#include "framebuffer.h"
#include "graphics.h"
#include "host_input.h"
#include "keyboard.h"
#include "mouse_driver.h"
#include "script.h"
#include "video.h"
#include "video_headless.h"
#include "window_title.h"

namespace platform_state {

void reset() {
    video::reset();
    host::on_failure(nullptr);
    video_headless::reset();
    script::reset();
    kbd::clear();
    mousedrv::power_on();
    window_title::reset();
    graphics_reset();
    fb::pixels().fill(0);
    fb::touch();
}

}  // namespace platform_state
