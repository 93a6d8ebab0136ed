// The mouse driver's register interface.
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

}  // namespace

// What the host did between two reads, and what the reads then show.
TEST_F(Mouse, AButtonThatWentDownSinceTheLastReadReadsAsDownOnce) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, bool>> host;  // (bit, down) in order
        // The bx values of two reads in a row. A left tap while the right button is held gives 1 +
        // 2 = 3, then 2.
        std::uint16_t first, second;
    };
    const Case cases[] = {
        {"tap of the left button", {{0, true}, {0, false}}, 1, 0},
        {"tap of the right button", {{1, true}, {1, false}}, 2, 0},
        {"two taps", {{0, true}, {0, false}, {0, true}, {0, false}}, 1, 0},
        {"tap while the other is held", {{1, true}, {0, true}, {0, false}}, 3, 2},
        {"press and stay down", {{0, true}}, 1, 1},
        {"release of a button held before", {{0, false}}, 0, 0},
    };
    for (const Case& c : cases) {
        call(0);
        // A lone release needs a button that is already down. Its press is read here, or the first
        // read would still report it as 1 instead of 0.
        if (c.host.size() == 1 && !c.host[0].second) {
            mousedrv::host_button(0, true);
            call(3);
        }
        for (auto [bit, down] : c.host) mousedrv::host_button(bit, down);
        EXPECT_EQ(call(3).bx, c.first) << c.what;
        // When the two values differ, the second read has news to bring. For a button that stays
        // down both are 1, and nothing is left unread.
        EXPECT_EQ(mousedrv::unread_change(), c.first != c.second) << c.what << ": the release is still to be read";
        EXPECT_EQ(call(3).bx, c.second) << c.what;
        // Release and read, so that no held button or unread press runs into the next case.
        mousedrv::host_release_all();
        call(3);
    }
}
