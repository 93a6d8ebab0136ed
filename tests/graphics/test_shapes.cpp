// Lines, rectangles, bars, polygons, ellipses and sectors: which pixels each
// sets, and clipping at every edge of the screen.
#include <array>
#include <string>

#include "screen_fixture.h"

using Gfx = Screen;

TEST_F(Gfx, BarIncludesBothCornersInTheFillColourWithoutOutline) {
    setcolor(4);
    setfillstyle(1, 2);
    bar(10, 20, 30, 40);
    EXPECT_EQ(px(10, 20), 2);
    EXPECT_EQ(px(30, 40), 2);
    EXPECT_EQ(px(9, 20), 0);
    EXPECT_EQ(px(31, 40), 0);
    EXPECT_EQ(px(30, 41), 0);
    EXPECT_EQ(count(2), 21 * 21);
    EXPECT_EQ(count(4), 0);
    // Corners in the other order, and the empty pattern drawing background.
    setfillstyle(0, 9);
    bar(30, 40, 10, 20);
    EXPECT_EQ(count(2), 0);
}

TEST_F(Gfx, ThinLinesIncludeBothEnds) {
    setcolor(14);
    line(5, 5, 15, 9);
    EXPECT_EQ(px(5, 5), 14);
    EXPECT_EQ(px(15, 9), 14);
    EXPECT_EQ(count(14), 11) << "one pixel per column of a shallow line";
    cleardevice();
    line(7, 30, 7, 30);
    EXPECT_EQ(count(14), 1);
}

TEST_F(Gfx, ThickLinesSpreadOnePixelAcrossTheirDirection) {
    setcolor(15);
    setlinestyle(0, 0, 3);
    line(100, 100, 120, 100);  // horizontal: rows 99-101
    EXPECT_EQ(px(110, 99), 15);
    EXPECT_EQ(px(110, 101), 15);
    EXPECT_EQ(px(110, 98), 0);
    EXPECT_EQ(px(110, 102), 0);
    EXPECT_EQ(px(99, 100), 0) << "no spread along the line";
    EXPECT_EQ(px(121, 100), 0);
    line(200, 100, 200, 120);  // vertical: columns 199-201
    EXPECT_EQ(px(199, 110), 15);
    EXPECT_EQ(px(201, 110), 15);
    EXPECT_EQ(px(202, 110), 0);
    EXPECT_EQ(px(200, 99), 0);
    cleardevice();
    line(300, 100, 310, 110);  // diagonal: three pixels per column
    EXPECT_EQ(count(15), 33);
    EXPECT_EQ(px(305, 104), 15);
    EXPECT_EQ(px(305, 106), 15);
}

TEST_F(Gfx, RectangleOutlinesInTheCurrentColourAndThickness) {
    setcolor(12);
    rectangle(10, 10, 20, 15);
    for (auto [x, y] : std::array<std::pair<int, int>, 5>{{{10, 10}, {20, 10}, {10, 15}, {20, 15}, {15, 10}}})
        EXPECT_EQ(px(x, y), 12) << x << "," << y;
    EXPECT_EQ(px(15, 12), 0);
    EXPECT_EQ(count(12), 2 * 11 + 2 * 4);
    cleardevice();
    setlinestyle(0, 0, 3);
    rectangle(50, 50, 60, 60);
    EXPECT_EQ(px(49, 49), 12) << "thick corners are filled";
    EXPECT_EQ(px(51, 55), 12);
    EXPECT_EQ(px(52, 55), 0);
    EXPECT_EQ(px(61, 61), 12);
}

TEST_F(Gfx, FillpolyFillsAndOutlinesSeparately) {
    setfillstyle(1, 4);
    setcolor(14);
    const int tri[] = {100, 100, 200, 100, 100, 200};
    fillpoly(3, tri);
    EXPECT_EQ(px(100, 100), 14);
    EXPECT_EQ(px(200, 100), 14);
    EXPECT_EQ(px(100, 200), 14);
    EXPECT_EQ(px(150, 150), 14) << "on the hypotenuse";
    EXPECT_EQ(px(120, 120), 4);
    EXPECT_EQ(px(101, 198), 4);
    EXPECT_EQ(px(152, 152), 0);
    EXPECT_EQ(px(99, 150), 0);
    // Every pixel between the outline's pixels on a row is filled.
    for (int y = 101; y < 200; ++y) {
        int x = 101;
        while (px(x, y) == 4) ++x;
        EXPECT_EQ(px(x, y), 14) << "gap on row " << y;
    }
    // 16-bit points give the same picture.
    const auto before = fb::pixels();
    const std::int16_t tri16[] = {100, 100, 200, 100, 100, 200};
    fillpoly(3, tri16);
    EXPECT_EQ(fb::pixels(), before);
}

TEST_F(Gfx, FillellipseHasItsRimInTheCurrentColour) {
    setfillstyle(1, 2);
    setcolor(14);
    fillellipse(100, 100, 10, 6);
    EXPECT_EQ(px(100, 100), 2);
    EXPECT_EQ(px(110, 100), 14);
    EXPECT_EQ(px(90, 100), 14);
    EXPECT_EQ(px(100, 94), 14);
    EXPECT_EQ(px(100, 106), 14);
    EXPECT_EQ(px(111, 100), 0);
    EXPECT_EQ(px(100, 93), 0);
    EXPECT_EQ(px(100, 107), 0);
    EXPECT_EQ(px(109, 100), 2);
    // Symmetric about both axes, and the fill never touches the outside.
    for (int dy = -7; dy <= 7; ++dy)
        for (int dx = -11; dx <= 11; ++dx) {
            const int v = px(100 + dx, 100 + dy);
            ASSERT_EQ(v, px(100 - dx, 100 + dy));
            ASSERT_EQ(v, px(100 + dx, 100 - dy));
            if (v == 2) {
                for (auto [nx, ny] : std::array<std::pair<int, int>, 4>{{{1, 0}, {-1, 0}, {0, 1}, {0, -1}}})
                    ASSERT_NE(px(100 + dx + nx, 100 + dy + ny), 0) << dx << "," << dy;
            }
        }
    // Small circles as the selectors use them stay round: radius 2 is 5 wide
    // on three middle rows and 3 wide at top and bottom.
    cleardevice();
    setfillstyle(1, 0);
    setcolor(0);
    paint(7);
    setfillstyle(1, 0);
    fillellipse(50, 50, 2, 2);
    EXPECT_EQ(count(0), 3 + 5 + 5 + 5 + 3);
}

TEST_F(Gfx, SectorRunsCounterClockwiseFromThreeOClock) {
    setfillstyle(1, 2);
    setcolor(14);
    sector(100, 100, 0, 90, 20, 20);  // upper-right quarter
    EXPECT_EQ(px(108, 92), 2);
    EXPECT_EQ(px(92, 108), 0);
    EXPECT_EQ(px(92, 92), 0);
    EXPECT_EQ(px(108, 108), 0);
    EXPECT_EQ(px(120, 100), 14) << "rim at 0 degrees";
    EXPECT_EQ(px(100, 80), 14) << "rim at 90 degrees";
    EXPECT_EQ(px(110, 100), 14) << "radius along 0 degrees";
    EXPECT_EQ(px(100, 90), 14) << "radius along 90 degrees";
    EXPECT_EQ(px(121, 100), 0);
    cleardevice();
    sector(100, 100, 90, 180, 20, 20);  // upper-left quarter
    EXPECT_EQ(px(92, 92), 2);
    EXPECT_EQ(px(108, 92), 0);
    cleardevice();
    // Start above end wraps through 0: 270..45 covers the lower right.
    sector(100, 100, 270, 45, 20, 20);
    EXPECT_EQ(px(108, 108), 2);
    EXPECT_EQ(px(92, 108), 0);
    // A full turn is the filled ellipse.
    cleardevice();
    sector(200, 200, 0, 360, 9, 9);
    const auto full = fb::pixels();
    cleardevice();
    fillellipse(200, 200, 9, 9);
    EXPECT_EQ(fb::pixels(), full);
}

// Shapes reaching past each edge of the screen are clipped; shapes wholly
// off the screen change nothing. (Out-of-bounds writes would also trip the
// sanitizer build.)
TEST_F(Gfx, ClippingAtEveryEdge) {
    setfillstyle(1, 2);
    setcolor(14);
    bar(-10, -10, 5, 5);
    EXPECT_EQ(px(0, 0), 2);
    EXPECT_EQ(px(5, 5), 2);
    EXPECT_EQ(px(6, 6), 0);
    bar(630, 470, 700, 600);
    EXPECT_EQ(px(639, 479), 2);
    EXPECT_EQ(px(629, 479), 0);
    cleardevice();
    line(-100, 240, 800, 240);
    EXPECT_EQ(px(0, 240), 14);
    EXPECT_EQ(px(639, 240), 14);
    EXPECT_EQ(count(14), 640);
    cleardevice();
    line(320, -50, 320, 900);
    EXPECT_EQ(count(14), 480);

    cleardevice();
    const auto blank = fb::pixels();
    struct Off {
        const char* what;
        int dx, dy;  // direction to push a shape off the screen
    };
    for (const Off& o : {Off{"left", -1, 0}, Off{"right", 1, 0}, Off{"top", 0, -1}, Off{"bottom", 0, 1}}) {
        // Centred on the edge itself: half on, half off.
        const int ex = o.dx < 0 ? 0 : o.dx > 0 ? 639 : 320;
        const int ey = o.dy < 0 ? 0 : o.dy > 0 ? 479 : 240;
        cleardevice();
        setlinestyle(0, 0, 3);
        fillellipse(ex, ey, 30, 20);
        sector(ex, ey, 0, 300, 30, 20);
        const int tri[] = {ex - 40, ey - 40, ex + 40, ey, ex - 40, ey + 40};
        fillpoly(3, tri);
        rectangle(ex - 5, ey - 5, ex + 5, ey + 5);
        settextstyle(10, 0, 4);
        settextjustify(1, 1);
        outtextxy(ex, ey, "The Tarnwick!");
        settextstyle(0, 0, 3);
        outtextxy(ex, ey, "edge");
        EXPECT_EQ(px(ex, ey) != 0 || px(ex - o.dx * 3, ey - o.dy * 3) != 0, true) << o.what;
        // Far beyond the edge: nothing at all.
        cleardevice();
        const int fx = ex + o.dx * 1000, fy = ey + o.dy * 1000;
        bar(fx - 50, fy - 50, fx + 50, fy + 50);
        fillellipse(fx, fy, 30, 20);
        sector(fx, fy, 0, 300, 30, 20);
        const int far_tri[] = {fx - 40, fy - 40, fx + 40, fy, fx - 40, fy + 40};
        fillpoly(3, far_tri);
        line(fx - 50, fy, fx + 50, fy);
        rectangle(fx - 5, fy - 5, fx + 5, fy + 5);
        outtextxy(fx, fy, "edge");
        putpixel(fx, fy, 5);
        EXPECT_EQ(fb::pixels(), blank) << o.what;
        EXPECT_EQ(getpixel(fx, fy), 0);
        setlinestyle(0, 0, 1);
        settextstyle(0, 0, 1);
        settextjustify(0, 2);
    }
}

TEST_F(Gfx, PutpixelAndGetpixel) {
    putpixel(639, 479, 9);
    EXPECT_EQ(getpixel(639, 479), 9);
    putpixel(3, 4, 0x1C);  // only the low four bits are a colour
    EXPECT_EQ(getpixel(3, 4), 12);
    EXPECT_EQ(getpixel(-1, 0), 0);
    EXPECT_EQ(getpixel(0, 480), 0);
}
