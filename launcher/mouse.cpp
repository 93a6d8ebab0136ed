// The program's mouse: seven calls into the mouse driver through one
// interrupt 33h register block. Callers test UseMouse first.
#include "mouse_driver.h"
#include "tarnwick.h"

std::int16_t UseMouse = 0;
std::int16_t MouseX = 0;
std::int16_t MouseY = 0;

namespace {

// Zeroing the block first means registers a function does not take go in as 0. The driver writes
// its answers into the same block, so the caller reads them from the returned copy.
MouseRegs Call_Driver(std::uint16_t function, std::uint16_t cx = 0, std::uint16_t dx = 0) {
    MouseRegs regs{};
    regs.ax = function;
    regs.cx = cx;
    regs.dx = dx;
    mouse_int33(regs);
    return regs;
}

}  // namespace

void CheckMouseDriver() {
    const MouseRegs regs = Call_Driver(0);
    // Function 0 resets the driver and answers 0xFFFF in ax when one is installed; any other
    // answer leaves the mouse off.
    UseMouse = regs.ax == 0xFFFF ? 1 : 0;
}

void ShowMousePointer() { Call_Driver(1); }

void HideMousePointer() { Call_Driver(2); }

void GetMouseCoords(std::int16_t* x, std::int16_t* y, std::int16_t* buttons) {
    const MouseRegs regs = Call_Driver(3);
    if (x != nullptr) *x = static_cast<std::int16_t>(regs.cx);
    if (y != nullptr) *y = static_cast<std::int16_t>(regs.dx);
    if (buttons != nullptr) *buttons = static_cast<std::int16_t>(regs.bx);
}

void SetMouseCoords(int x, int y) {
    Call_Driver(4, static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y));
}

void SetMouseLimits(int x0, int y0, int x1, int y1) {
    // The driver takes ranges, not corners, so the four values are regrouped: (10, 20, 300, 200)
    // goes out as 10 to 300 across, then 20 to 200 down.
    Call_Driver(7, static_cast<std::uint16_t>(x0), static_cast<std::uint16_t>(x1));
    Call_Driver(8, static_cast<std::uint16_t>(y0), static_cast<std::uint16_t>(y1));
}

void ResetMouseLimits() {
    // Both maxima are read at the time of the call, so they must already hold the screen's size.
    Call_Driver(7, 0, static_cast<std::uint16_t>(ScrMaxX));
    Call_Driver(8, 0, static_cast<std::uint16_t>(ScrMaxY));
}
