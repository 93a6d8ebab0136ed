// The mouse driver's register interface.
#include <functional>
#include <utility>
#include <vector>

#include "host_fixture.h"

namespace {

class Mouse : public HostTest {};

TEST_F(Mouse, ResetAnswersWithTwoButtonsHiddenAtTheCentre) {
    // Moved off the centre first, so that 320, 240 below must come from the reset.
    mousedrv::host_move(10, 10);
    call(1);  // shown before the reset
    const MouseRegs r = call(0);
    EXPECT_EQ(r.ax, 0xFFFF);
    EXPECT_EQ(r.bx, 2);
    EXPECT_FALSE(mousedrv::pointer_visible());
    const MouseRegs pos = call(3);
    EXPECT_EQ(pos.cx, 320);
    EXPECT_EQ(pos.dx, 240);
    EXPECT_EQ(pos.bx, 0);
    call(1);
    EXPECT_TRUE(mousedrv::pointer_visible()) << "one show after the reset shows it";
}

TEST_F(Mouse, WithoutADriverEveryCallLeavesTheRegisters) {
    // Set here because SetUp clears the variable; TearDown clears it again for the next test.
    setenv("TARNWICK_MOUSE", "0", 1);
    mousedrv::host_move(100, 200);
    mousedrv::host_button(0, true);
    // The registers go in as fn, 0, 5, 6 and must come back unchanged, so function 3 reports
    // neither the move nor the button above.
    for (std::uint16_t fn : {0, 1, 3, 4, 7}) {
        const MouseRegs r = call(fn, 5, 6);
        EXPECT_EQ(r.ax, fn) << "function " << fn;
        EXPECT_EQ(r.bx, 0) << "function " << fn;
        EXPECT_EQ(r.cx, 5) << "function " << fn;
        EXPECT_EQ(r.dx, 6) << "function " << fn;
    }
    EXPECT_FALSE(mousedrv::pointer_visible());
}

TEST_F(Mouse, HideAndShowNestAsTheDriversCounter) {
    // The counter is -1 after the reset and the pointer shows at 0. The calls below take it to 0,
    // 0 again, -1, -2, -1 and 0.
    call(0);
    call(1);
    call(1);  // a show while visible changes nothing...
    call(2);
    EXPECT_FALSE(mousedrv::pointer_visible()) << "...so one hide hides it";
    call(2);
    call(1);
    EXPECT_FALSE(mousedrv::pointer_visible()) << "two hides need two shows";
    call(1);
    EXPECT_TRUE(mousedrv::pointer_visible());
}

TEST_F(Mouse, PlacedPositionReadsBackAndStaysWithinTheLimits) {
    call(0);
    MouseRegs r = call(4, 319, 239);
    r = call(3);
    EXPECT_EQ(r.cx, 319);
    EXPECT_EQ(r.dx, 239);

    call(4, 700, 0xFFFF);  // x beyond the screen, y = -1
    r = call(3);
    EXPECT_EQ(r.cx, 639);
    EXPECT_EQ(r.dx, 0);

    // Limits given the wrong way round are swapped; the pointer is moved into them.
    call(7, 400, 100);
    // The pointer stood at 639, 0. The x limits 100 to 400 pull it to 400, the y limits 200 to 300
    // pull it to 200.
    call(8, 300, 200);
    r = call(3);
    EXPECT_EQ(r.cx, 400);
    EXPECT_EQ(r.dx, 200);
    // Moves from the host are held to the same limits as function 4: 0 becomes 100 and 479 becomes
    // 300.
    mousedrv::host_move(0, 479);
    r = call(3);
    EXPECT_EQ(r.cx, 100);
    EXPECT_EQ(r.dx, 300);
    call(4, 250, 250);
    r = call(3);
    EXPECT_EQ(r.cx, 250);
    EXPECT_EQ(r.dx, 250);

    // A reset gives the whole screen back.
    call(0);
    mousedrv::host_move(639, 479);
    r = call(3);
    EXPECT_EQ(r.cx, 639);
    EXPECT_EQ(r.dx, 479);
}

// Button 0 has the value 1 and button 1 the value 2, so both together read as 3. Both presses have
// been read before the release, which is why the last read gives 0.
TEST_F(Mouse, ButtonsAreBitsAndAReadMarksTheChangeSeen) {
    call(0);
    mousedrv::host_button(1, true);
    EXPECT_TRUE(mousedrv::unread_change());
    EXPECT_EQ(call(3).bx, 2);
    EXPECT_FALSE(mousedrv::unread_change());
    mousedrv::host_button(0, true);
    EXPECT_EQ(call(3).bx, 3);
    mousedrv::host_release_all();
    EXPECT_EQ(call(3).bx, 0);
}

// Three menu sessions around games in one process, as the program makes
// them: one reset at start, then each session places the pointer at the
// centre and shows it; the window closing for the game releases what the host
// held (the window backend's close). Whatever the host left as a window went,
// the next session reads the buttons up, the pointer shown at the centre,
// and a click in it reads once.
TEST_F(Mouse, EachMenuSessionAfterAGameStartsAlike) {
    struct Left {
        const char* what;
        std::function<void()> host;
        bool unread;  // a change for the program to read as the window went
    };
    const Left lefts[] = {
        {"nothing", [] {}, false},
        {"the left button held, read as held", [] {
             mousedrv::host_button(0, true);
             call(3);
         },
         true},
        {"a tap not read yet", [] {
             mousedrv::host_button(0, true);
             mousedrv::host_button(0, false);
         },
         true},
        {"both buttons held at a corner", [] {
             mousedrv::host_move(639, 479);
             mousedrv::host_button(0, true);
             mousedrv::host_button(1, true);
         },
         true},
        {"the left button held, then nothing (a third session)", [] { mousedrv::host_button(0, true); }, true},
        {"nothing again", [] {}, false},
    };
    call(0);
    for (const Left& left : lefts) {
        SCOPED_TRACE(left.what);
        call(4, 320, 240);
        call(1);
        left.host();
        const std::uint64_t news = mousedrv::news();
        mousedrv::host_release_all();  // the window closes for the game
        EXPECT_NE(mousedrv::news(), news) << "a wait for the window's events ends";
        EXPECT_EQ(mousedrv::unread_change(), left.unread);

        call(4, 320, 240);
        call(1);
        EXPECT_TRUE(mousedrv::pointer_visible());
        MouseRegs r = call(3);
        EXPECT_EQ(r.bx, 0);
        EXPECT_EQ(r.cx, 320);
        EXPECT_EQ(r.dx, 240);
        EXPECT_FALSE(mousedrv::unread_change());
        mousedrv::host_button(0, true);
        mousedrv::host_button(0, false);
        EXPECT_EQ(call(3).bx, 1);
        EXPECT_EQ(call(3).bx, 0);
    }
}

// Whether a driver is there is read from TARNWICK_MOUSE once per power-on (a
// process), not at every reset: a second reset in the same process answers as
// the first. A button held through a reset still reads down; a tap before it
// is gone with the rest of the state.
TEST_F(Mouse, TheDriverIsThereOrNotForTheWholeProcess) {
    EXPECT_EQ(call(0).ax, 0xFFFF);
    setenv("TARNWICK_MOUSE", "0", 1);
    EXPECT_EQ(call(0).ax, 0xFFFF) << "the second reset, same process";
    mousedrv::host_button(1, true);
    mousedrv::host_button(0, true);
    mousedrv::host_button(0, false);
    EXPECT_EQ(call(0).ax, 0xFFFF) << "the third";
    EXPECT_EQ(call(3).bx, 2) << "the held right button, without the tap";
    EXPECT_EQ(call(3).bx, 2);

    mousedrv::power_on();  // a new process
    EXPECT_EQ(call(0).ax, 0) << "no driver";
    unsetenv("TARNWICK_MOUSE");
    EXPECT_EQ(call(0).ax, 0) << "still none in that process";
    mousedrv::power_on();
    EXPECT_EQ(call(0).ax, 0xFFFF);
    EXPECT_EQ(call(3).bx, 0) << "nothing held in a new process";
}

}  // namespace
