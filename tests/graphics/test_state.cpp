// Set-up calls, the drawing state and its defaults, and change tracking.
#include <functional>
#include <string>

#include "screen_fixture.h"

using Gfx = Screen;

TEST_F(Gfx, InitgraphGivesTheVgaScreenAndDefaults) {
    EXPECT_EQ(getmaxx(), 639);
    EXPECT_EQ(getmaxy(), 479);
    // Change everything, then enter graphics mode again (as after a game).
    setcolor(4);
    // These values all differ from the defaults, so state that leaked through closegraph and
    // initgraph would show in the checks below.
    setfillstyle(1, 2);
    setlinestyle(0, 0, 3);
    settextstyle(10, 0, 4);
    settextjustify(1, 1);
    bar(0, 0, 639, 479);
    closegraph();
    int d = 9, m = 2;
    initgraph(&d, &m, "");
    EXPECT_EQ(graphresult(), grOk);
    EXPECT_EQ(count(0), 640 * 480) << "initgraph clears the screen";
    EXPECT_EQ(getcolor(), 15);
    textsettingstype ts{};
    gettextsettings(&ts);
    EXPECT_EQ(ts.font, 0);
    EXPECT_EQ(ts.direction, 0);
    EXPECT_EQ(ts.charsize, 1);
    EXPECT_EQ(ts.horiz, 0);
    EXPECT_EQ(ts.vert, 2);
    // Solid fill in 15 and thin lines.
    bar(10, 10, 12, 12);
    EXPECT_EQ(px(11, 11), 15);
    line(20, 20, 30, 20);
    // The thickness of 3 set earlier would have coloured rows 19 and 21 as well.
    EXPECT_EQ(px(25, 19), 0);
    EXPECT_EQ(px(25, 21), 0);
}

TEST_F(Gfx, DetectPicksVgaAndBadModesFail) {
    // Driver 0 asks for detection, and initgraph writes its choice back through both pointers.
    int d = 0, m = 0;
    initgraph(&d, &m, "");
    EXPECT_EQ(graphresult(), grOk);
    EXPECT_EQ(d, 9);
    EXPECT_EQ(m, 2);
    d = 9, m = 1;
    initgraph(&d, &m, "");
    EXPECT_EQ(graphresult(), grInvalidMode);
    // Reading the result clears it, so a caller that needs the code twice must keep it.
    EXPECT_EQ(graphresult(), grOk) << "graphresult resets the error";
}

TEST_F(Gfx, RegistrationRejectsMissingImagesWithAMessage) {
    EXPECT_EQ(registerfarbgidriver(nullptr), grInvalidDriver);
    EXPECT_EQ(registerfarbgifont(nullptr), grInvalidFont);
    // The list ends with -99, which is no named code here, to show that an unknown number still
    // gets a text.
    for (int code : std::initializer_list<int>{grNoInitGraph, grNotDetected, grFileNotFound, grInvalidDriver, grNoLoadMem, grInvalidMode,
                     grError, grInvalidFont, -99}) {
        EXPECT_FALSE(grapherrormsg(code).empty()) << code;
    }
    EXPECT_NE(grapherrormsg(grInvalidFont), grapherrormsg(grInvalidDriver));
}

TEST_F(Gfx, StateIsKeptAcrossCalls) {
    setcolor(4);
    setfillstyle(1, 2);
    settextstyle(10, 0, 3);
    // Right-hand and zero justification differ from the defaults 0 and 2, so a drawing call that
    // reset them would be noticed.
    settextjustify(2, 0);
    bar(0, 0, 5, 5);
    line(0, 10, 5, 10);
    int pts[] = {20, 20, 30, 20, 25, 30};
    fillpoly(3, pts);
    fillellipse(100, 100, 5, 5);
    sector(100, 100, 0, 90, 5, 5);
    outtextxy(300, 300, "state");
    EXPECT_EQ(getcolor(), 4);
    textsettingstype ts{};
    gettextsettings(&ts);
    EXPECT_EQ(ts.font, 10);
    EXPECT_EQ(ts.charsize, 3);
    EXPECT_EQ(ts.horiz, 2);
    EXPECT_EQ(ts.vert, 0);
    bar(50, 50, 51, 51);
    EXPECT_EQ(px(50, 50), 2) << "fill colour survives other drawing";
    // Saving and restoring text settings the way a title routine does.
    settextstyle(0, 0, 1);
    settextjustify(0, 2);
    // The defaults were put in force just before, so the values read back can only come from these
    // two calls.
    settextstyle(ts.font, ts.direction, ts.charsize);
    settextjustify(ts.horiz, ts.vert);
    textsettingstype back{};
    gettextsettings(&back);
    EXPECT_EQ(back.font, 10);
    EXPECT_EQ(back.charsize, 3);
    EXPECT_EQ(back.horiz, 2);
    EXPECT_EQ(back.vert, 0);
}

TEST_F(Gfx, InvalidStyleValuesKeepTheOldState) {
    setlinestyle(0, 0, 2);
    EXPECT_EQ(graphresult(), grError);
    // Row 11 lies directly below the line and would be coloured at thickness 3.
    line(10, 10, 20, 10);
    EXPECT_EQ(px(15, 11), 0) << "thickness stays 1";
    // Only the first value is out of range, yet neither is stored: vert stays 2 rather than
    // becoming 1.
    settextjustify(3, 1);
    EXPECT_EQ(graphresult(), grError);
    textsettingstype ts{};
    gettextsettings(&ts);
    EXPECT_EQ(ts.horiz, 0);
    EXPECT_EQ(ts.vert, 2);
}

TEST_F(Gfx, EveryDrawingCallMarksTheScreenChangedOnce) {
    // A block 10 pixels wide and 3 high needs 2 bytes for each of 4 planes per row, so 28 bytes
    // with the header. Being static, it can be used by the putimage lambda without a capture.
    static std::uint8_t img[4 + 4 * 2 * 3];
    getimage(0, 0, 9, 2, img);
    const int pts[] = {0, 0, 50, 0, 25, 40};
    const std::pair<const char*, std::function<void()>> calls[] = {
        {"cleardevice", [] { cleardevice(); }},
        {"putpixel", [] { putpixel(1, 1, 3); }},
        {"line", [] { line(0, 0, 100, 50); }},
        {"rectangle", [] { rectangle(5, 5, 50, 50); }},
        {"bar", [] { bar(0, 0, 639, 479); }},
        {"fillpoly", [&] { fillpoly(3, pts); }},
        {"fillellipse", [] { fillellipse(50, 50, 20, 10); }},
        {"sector", [] { sector(50, 50, 10, 200, 20, 20); }},
        {"outtextxy", [] { outtextxy(10, 10, "seventeen letters"); }},
        {"putimage", [] { putimage(3, 3, img, XOR_PUT); }},
    };
    for (const auto& [name, call] : calls) {
        // The version is read afresh before each call, so one wrong count does not spoil the next.
        // A call that sets many pixels, such as text of 17 characters or a sector with fill and
        // rim, must still add exactly 1.
        const std::uint64_t before = fb::version();
        call();
        EXPECT_EQ(fb::version(), before + 1) << name;
    }
}
