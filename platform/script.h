// Scripted input for the headless backend (TARNWICK_SCRIPT=FILE), played on
// a virtual clock. One command a line; blank lines and lines starting with
// '#' are ignored:
//   key NAME            Enter Esc Up Down Left Right Home End PgUp PgDn Tab
//                       Space Backspace F1..F12, KP7 KP8 KP9 KP1 KP2 KP3 (Num
//                       Lock off), or one printable character as typed on a
//                       US keyboard
//   code 0xHHHH         a key press with that raw code
//   move X Y            the pointer moves to (X, Y)
//   press left|right    that button goes down
//   release left|right  that button comes up
//   wait MS             script time moves on MS milliseconds
//   snap FILE           once everything before it has been delivered and the
//                       program next polls, the framebuffer goes to FILE (PNG)
//
// Delivery: events reach the program one at a time, in order, when it
// polls and has taken everything delivered before (no key waiting; for a
// mouse read, no unread mouse change). Mouse commands due at the same time
// arrive together, as a window's queue is drained: the next read sees the
// state after the last of them (a press and its release still show as pressed
// to one read). A pause only moves the clock on. An
// event whose time has not come waits until the program is waiting for
// input: it polls the keyboard (or the mouse) again after a poll of it that
// gave nothing, with no pause and no delivery since. Then the clock moves on
// to the event at once. Snapshots are written as they are reached. A
// waiting poll with nothing left ends the script ("input script ended").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host_input.h"

namespace script {

struct Event {
    enum class Kind { Key, Move, Press, Release, Snap };
    Kind kind = Kind::Key;
    std::uint64_t time = 0;  // ms of script time
    std::uint16_t code = 0;  // Key
    int x = 0, y = 0;        // Move
    int button = 0;          // Press, Release: 0 left, 1 right
    std::string path;        // Snap
    int line = 0;            // where it was written
};

// Parses a whole script. On a malformed line returns false, with `error`
// naming the line number and what is wrong.
bool parse(const std::string& text, std::vector<Event>& events, std::string& error);

// Reads and parses the script in `file` and plays it. False, playing
// nothing, when it cannot be read or parsed, with `error` naming the file
// and what is wrong ("input script FILE, line 3: ...").
bool load(const std::string& file, std::string& error);

// Plays these events from the current virtual time (tests; the program gets
// its script from load).
void play(std::vector<Event> events);
// No script: polls find nothing, bioskey(0) gives up at once.
void stop();
bool active();
// No script, and the clock back at 0 (test fixtures).
void reset();

// The headless backend's side of host::poll: `untaken` says the program has
// not yet taken everything delivered (a key waits; for a mouse read, an
// unread mouse change). Appends to `due` the events to deliver now, in
// order, snapshots included. False when the program waits and the script
// has nothing left: it has ended.
bool on_poll(host::Poll what, bool untaken, std::vector<Event>& due);
void on_pause(unsigned ms);
std::uint64_t now();

}  // namespace script
