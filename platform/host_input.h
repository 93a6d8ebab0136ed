// Where the keyboard BIOS, the mouse driver and the pause reach the host:
// the window's event pump (backend "sdl") or the input script on a virtual
// clock (backend "headless"). Each goes to the active backend (video.h).
#pragma once

#include <cstdint>
#include <string>

namespace host {

enum class Poll {
    KeyPeek,  // bioskey(1)
    KeyWait,  // bioskey(0) with an empty buffer; called until a key is there
    Mouse,    // mouse driver function 3
};

// Takes in what the host has delivered (window events, due script events)
// and shows the screen when it changed. A poll that finds nothing new, asked
// again, waits for the next event (in the window, without a time limit).
// Returns false when no input can ever arrive (no window; headless without a
// script).
bool poll(Poll what);

// Pauses `ms` milliseconds, keeping the screen shown and the window responsive.
void pause(unsigned ms);

// Milliseconds since start: real time with a window, virtual time headless.
std::uint64_t now_ms();

// The program placed the pointer (mouse function 4): the host's own pointer
// follows where it can.
void pointer_placed(int x, int y);

// Why no input can ever reach the open screen, which nobody sees either:
// headless without an input script (TARNWICK_SCRIPT); "" otherwise. A
// program about to wait for input should end instead.
std::string missing_input();

// Input that has failed for good: the input script cannot be read, is
// malformed, cannot write a snapshot, or has nothing left for a program
// that waits for it ("input script ended"). The program installs what is to
// happen then (a message, the end of the process). Without a handler, or
// when it returns, no further input arrives. nullptr removes the handler.
using Failure = void (*)(const std::string& why);
void on_failure(Failure handler);
// Backends: input has failed for good, for the reason `why`.
void fail(const std::string& why);

}  // namespace host
