// The window's title. The program may change it while the menu shows (the
// screen itself never carries the text); the sdl backend shows it in the
// window's title bar, the headless backend only remembers it, and snapshots
// record it. Titles are UTF-8 (host_text::valid_utf8): bytes that are not
// are shown as U+FFFD, so a host file name in any encoding gives a title
// every desktop can show.
#pragma once

#include <string>

namespace window_title {

// Sets the title of the window: of every window opened later, and of the
// open one at its next input poll or pause (video hands it over). Empty
// until the program sets one.
void set(const std::string& title);
// The title now set (valid UTF-8).
const std::string& get();
// Back to no title (test fixtures).
void reset();

}  // namespace window_title
