// Window keyboard events to PC key codes. The scan code comes from the key
// press; the character from the text the desktop's layout made of it, so
// characters follow the user's layout. Kept apart from the window so it can
// be fed synthetic events.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

namespace host {

class KeyTranslator {
public:
    // One event; finished key codes are appended to `out`.
    void feed(const SDL_Event& e, std::vector<std::uint16_t>& out);
    // End of a batch of events: a key press whose text never came gives
    // no key.
    void flush();

private:
    void text(const char* utf8, std::vector<std::uint16_t>& out);

    // A key press waiting for its text, and its scan code. Without text it
    // gives nothing (a dead key, a key the layout leaves empty).
    bool pending_ = false;
    std::uint8_t pending_scan_ = 0;
    // The last key press was complete in itself: text that follows it (the
    // keypad's digits, Alt+letter) is not a key of its own.
    bool swallow_text_ = false;
};

// The PC scan code (set 1) of a physical key; 0 for keys without one.
std::uint8_t pc_scan(SDL_Scancode sc);

}  // namespace host
