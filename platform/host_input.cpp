// The host side of the input polls and the pause: each goes to the active
// backend, which is first given the title if the program changed it.
#include "host_input.h"

#include "video.h"

namespace {

host::Failure g_failure = nullptr;

}  // namespace

namespace host {

bool poll(Poll what) {
    video::show_title();
    return video::active().poll(what);
}
void pause(unsigned ms) {
    video::show_title();
    video::active().pause(ms);
}
std::uint64_t now_ms() { return video::active().now_ms(); }
void pointer_placed(int x, int y) { video::active().place_pointer(x, y); }

std::string missing_input() { return video::active().missing_input(); }

void on_failure(Failure handler) { g_failure = handler; }
void fail(const std::string& why) {
    if (g_failure != nullptr) g_failure(why);
}

}  // namespace host
