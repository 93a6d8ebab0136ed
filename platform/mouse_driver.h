// The DOS mouse driver, reached through one register block as with
// software interrupt 33h. Positions are 640x480 screen pixels.
#pragma once

#include <cstdint>

struct MouseRegs {
    std::uint16_t ax, bx, cx, dx;
};

// Function number in AX. Supported:
//  0 reset: AX = 0xFFFF and BX = 2 (buttons) when a driver is present; the
//    pointer is hidden (counter -1), placed at the centre, limits the screen.
//  1 show: raises the counter, never above 0 (visible).
//  2 hide: lowers the counter.
//  3 read: CX = x, DX = y, BX = buttons (bit 0 left, bit 1 right). A button
//    that went down since the last read reads as down even if it is up again
//    (a quick tap); the read after shows it up.
//  4 place: CX = x, DX = y, clamped to the limits.
//  7 / 8 horizontal / vertical limits: CX min, DX max (swapped if reversed);
//    the position is clamped into them.
// Other functions leave the registers as they are. With TARNWICK_MOUSE=0
// (read at the first call after power-on) there is no driver: every call, reset included, leaves the registers as
// they are (so reset's AX stays 0).
void mouse_int33(MouseRegs& r);

namespace mousedrv {

// The host's pointer moved to (x, y) (clamped to the limits), or its
// buttons changed.
void host_move(int x, int y);
void host_button(int bit, bool down);
void host_release_all();

// What the screen shows: the pointer's position and whether the driver
// currently shows it.
bool pointer_visible();
int x();
int y();

// True when the host changed position or buttons since function 3 last read
// them, or the last read showed a tap whose release is still to be read.
bool unread_change();
// Counts the changes above: a poll that sees it move has news for the program.
std::uint64_t news();

// The state before any reset: no buttons, hidden, centred, full limits;
// whether a driver is installed is read again.
void power_on();

}  // namespace mousedrv
