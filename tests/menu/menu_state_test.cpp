// The menu's input loop, launch request and mouse calls in-process, on the
// headless backend with scripted input on the virtual clock.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "graphics.h"
#include "host_input.h"
#include "keyboard.h"
#include "mouse_driver.h"
#include "platform_state.h"
#include "script.h"
#include "tarnwick.h"

namespace {

// `number` counts from 1 and must lie in 1..count, since nothing checks it: choose(SEBtn, 3, 2)
// selects SEBtn[1]. The whole group is cleared first, so one button is left selected whatever an
// earlier test chose.
void choose(Selector* group, int count, int number) {
    for (int i = 0; i < count; ++i) group[i].UnSelect();
    group[number - 1].Select();
}

// The fatal assertion leaves this helper only. After a script that does not parse, the calling
// test goes on with no new events queued.
void play(const std::string& text) {
    std::vector<script::Event> events;
    std::string error;
    ASSERT_TRUE(script::parse(text, events, error)) << error;
    script::play(std::move(events));
}

class Menu : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        setenv("TARNWICK_VIDEO", "headless", 1);
        unsetenv("TARNWICK_MOUSE");
        // The screen objects are globals that outlive the suite, so a repeated run in the same
        // process must not build them twice.
        if (MainScreen != nullptr) return;
        // Static storage keeps the names and the null-terminated list valid for every later test,
        // even if the list box holds on to the pointers.
        static char a[] = "A.WAD";
        static char b[] = "MYMAP.WAD";
        static char* files[] = {a, b, nullptr};
        Wad_Files = files;
        SetupScreen();
        Wad_Files = nullptr;
    }

    void SetUp() override {
        platform_state::reset();
        UseMouse = 0;
        MouseX = 0;
        MouseY = 0;
        ASSERT_EQ(Init_Graphics(), 0);
        cleardevice();
        // Buttons keep their state between tests, so every group gets a known choice here: the
        // first of each, but the seventh of SGBtn.
        choose(SEBtn, 3, 1);
        choose(SLBtn, 9, 1);
        choose(SSBtn, 5, 1);
        choose(SGBtn, 7, 7);
        CBox->UnSelect();
        DisplayScreen();  // the list back at its first entry
    }

    void TearDown() override {
        platform_state::reset();
        UseMouse = 0;
    }
};

TEST_F(Menu, FillParmWritesEveryFieldFromTheChoices) {
    static char plain[] = "C:\\DOOM";
    static char slashed[] = "D:\\WADS\\";
    struct Case {
        int episode, level, skill, saved;
        bool checked;
        int downs;
        char* addons;
        const char *p1, *p2, *p3, *p4, *p5;
        int p6;
    };
    const Case cases[] = {
        {1, 1, 1, 7, false, 1, plain, "1", "1", "C:\\DOOM\\MYMAP.WAD", "1", "7", 0},
        {3, 9, 5, 6, true, 0, plain, "3", "9", "C:\\DOOM\\A.WAD", "5", "6", 1},
        // AddOns is taken as it is: a trailing backslash gives two in a row.
        {2, 4, 3, 1, false, 0, slashed, "2", "4", "D:\\WADS\\\\A.WAD", "3", "1", 0},
    };
    // Only the pointer is swapped, so the old one has to be put back for later tests. The checks
    // in the loop are EXPECT, not ASSERT, so a failed one still reaches the restore.
    char* const saved_addons = AddOns;
    for (const Case& c : cases) {
        choose(SEBtn, 3, c.episode);
        choose(SLBtn, 9, c.level);
        choose(SSBtn, 5, c.skill);
        choose(SGBtn, 7, c.saved);
        if (c.checked) CBox->Select(); else CBox->UnSelect();
        // Goes back to the first entry, so that `downs` counts from A.WAD whatever the case before
        // left selected. The first case then moves down once to MYMAP.WAD, and the second, with no
        // move, must give A.WAD again.
        LBox->MoveSel(5);
        for (int i = 0; i < c.downs; ++i) LBox->MoveSel(2);
        AddOns = c.addons;
        // A second call without a change gives the same request.
        for (int call = 0; call < 2; ++call) {
            Fill_Parm();
            EXPECT_STREQ(parms1, c.p1) << c.p3 << " call " << call;
            EXPECT_STREQ(parms2, c.p2) << c.p3 << " call " << call;
            EXPECT_STREQ(parms3, c.p3) << c.p3 << " call " << call;
            EXPECT_STREQ(parms4, c.p4) << c.p3 << " call " << call;
            EXPECT_STREQ(parms5, c.p5) << c.p3 << " call " << call;
            EXPECT_EQ(parms6, c.p6) << c.p3 << " call " << call;
        }
    }
    AddOns = saved_addons;
}

TEST_F(Menu, WithoutTheMouseKeysAloneWorkAndNoMouseCallIsMade) {
    // A driver answers, but the menu was told there is none.
    MouseRegs reset{0, 0, 0, 0};
    mouse_int33(reset);
    // A position other than 0, 0: if the menu asked the driver after all, MouseX and MouseY would
    // no longer be zero at the end.
    mousedrv::host_move(100, 200);
    UseMouse = 0;
    play("key e\ncode 0x2D78\nkey Esc\n");

    // The high byte is the key's scan code, 0x12, and the low byte its character, 0x65 for 'e'.
    EXPECT_EQ(Get_Menu_Input(), 0x1265) << "a handled key is the result";
    EXPECT_EQ(SEBtn[1].Status(), 1u);
    // The key not in the table is read and passed over; Esc then takes its
    // press animation and a 300 ms pause.
    const std::uint64_t t0 = host::now_ms();
    EXPECT_EQ(Get_Menu_Input(), 27);
    // With the pause of 300 ms, 200 ms are left for the animation, and the skipped key adds
    // nothing. The virtual clock makes an exact comparison possible.
    EXPECT_EQ(host::now_ms() - t0, 500u);

    EXPECT_EQ(MouseX, 0);
    EXPECT_EQ(MouseY, 0);
    EXPECT_FALSE(mousedrv::pointer_visible()) << "no show was called";

    play("key Esc\n");
    Run_Menu();
    EXPECT_STREQ(parms1, "EXIT");
}

TEST_F(Menu, WithTheMouseThePointerIsShownWhenTheCallReturns) {
    CheckMouseDriver();
    ASSERT_EQ(UseMouse, 1);
    SetMouseCoords(ScrMaxX / 2, ScrMaxY / 2);
    ShowMousePointer();
    play("code 0x2D78\nkey Esc\n");
    EXPECT_EQ(Get_Menu_Input(), 27);
    EXPECT_TRUE(mousedrv::pointer_visible());
    // Integer division rounds the centre down: 639 / 2 is 319 and 479 / 2 is 239.
    EXPECT_EQ(MouseX, 319);
    EXPECT_EQ(MouseY, 239);
}

TEST_F(Menu, EnterButtonReleasedOffItFillsTheRequestButStays) {
    CheckMouseDriver();
    ShowMousePointer();
    choose(SEBtn, 3, 3);
    // Leaves "3" in parms1 before the choice changes to 2. The "2" expected later can then only
    // come from the input loop filling the request again.
    Fill_Parm();
    choose(SEBtn, 3, 2);
    play("move 400 430\npress left\nwait 50\nmove 400 455\nwait 50\nrelease left\nwait 50\n");
    const int result = Get_Menu_Input();
    EXPECT_NE(result, 13);
    EXPECT_NE(result, 27);
    EXPECT_STREQ(parms1, "2");
    EXPECT_TRUE(mousedrv::pointer_visible());
}

TEST_F(Menu, MouseCallsPassTheirArgumentsInTheRightRegisters) {
    CheckMouseDriver();
    mousedrv::host_move(12, 34);
    mousedrv::host_button(1, true);
    // No expected value is -1, so an output the call fails to write shows up.
    std::int16_t x = -1, y = -1, buttons = -1;
    GetMouseCoords(nullptr, &y, &buttons);
    EXPECT_EQ(y, 34);
    // The buttons come back as a bit mask: button 1 is bit 1, value 2.
    EXPECT_EQ(buttons, 2);
    GetMouseCoords(&x, nullptr, nullptr);
    EXPECT_EQ(x, 12);

    // x0, y0, x1, y1: the pointer is kept inside (100, 50)..(200, 150).
    SetMouseLimits(100, 50, 200, 150);
    mousedrv::host_move(0, 0);
    GetMouseCoords(&x, &y, nullptr);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 50);
    mousedrv::host_move(639, 479);
    GetMouseCoords(&x, &y, nullptr);
    EXPECT_EQ(x, 200);
    EXPECT_EQ(y, 150);
    ResetMouseLimits();
    // Lifting the limits is not enough to reach the corner from (200, 150), so the pointer is
    // moved again.
    mousedrv::host_move(639, 479);
    GetMouseCoords(&x, &y, nullptr);
    EXPECT_EQ(x, ScrMaxX);
    EXPECT_EQ(y, ScrMaxY);
}

}  // namespace
