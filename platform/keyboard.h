// The PC keyboard BIOS: a type-ahead buffer of 16-bit key codes (scan code in
// the high byte, character in the low byte, 0 for keys without one).
#pragma once

#include <cstddef>
#include <cstdint>

// cmd 1: the next waiting code without removing it, or 0 when none waits.
// cmd 0: removes and returns the next code, waiting for one if none is there.
// When no key can ever arrive (no window, headless without a script) cmd 0
// returns Esc, so the caller leaves by its own way out instead of hanging.
// Any other cmd returns 0.
int bioskey(int cmd);

namespace kbd {

constexpr std::size_t kBufferKeys = 15;

constexpr std::uint16_t kEnter = 0x1C0D;
constexpr std::uint16_t kEsc = 0x011B;
constexpr std::uint16_t kBackspace = 0x0E08;
constexpr std::uint16_t kTab = 0x0F09;
constexpr std::uint16_t kSpace = 0x3920;
constexpr std::uint16_t kUp = 0x4800;
constexpr std::uint16_t kDown = 0x5000;
constexpr std::uint16_t kLeft = 0x4B00;
constexpr std::uint16_t kRight = 0x4D00;
constexpr std::uint16_t kHome = 0x4700;
constexpr std::uint16_t kEnd = 0x4F00;
constexpr std::uint16_t kPgUp = 0x4900;
constexpr std::uint16_t kPgDn = 0x5100;
constexpr std::uint16_t kIns = 0x5200;
constexpr std::uint16_t kDel = 0x5300;

// F1-F12 without modifiers (n from 1 to 12); 0 for any other n.
std::uint16_t function_key(int n);
// A printable ASCII character as typed on a US keyboard: the scan code of the
// key that carries it, with the character ('?' gives 0x353F). 0 for anything
// that is not printable ASCII.
std::uint16_t us_key(char c);

// Host side: one key press arrives. Returns false, dropping the key, when
// the buffer already holds kBufferKeys codes (or the code is 0).
bool push(std::uint16_t code);
std::size_t waiting();
void clear();

}  // namespace kbd
