// Whole-picture checks against stored index-valued PNGs.
#include <cstdio>
#include <string>
#include <vector>

#include "fixture.h"
#include "golden.h"
#include "snapshot.h"

void bevel_box(int L, int T, int W, int H, int D, int style, bool outline);  // test_shapes.cpp

TEST_F(Gfx, GoldenBevelledBox) {
    bevel_box(10, 20, 600, 450, 2, 1, true);
    EXPECT_TRUE(MatchesGolden("graphics_box"));
}

TEST_F(Gfx, GoldenTitle) {
    settextstyle(10, 0, 4);
    settextjustify(1, 1);
    const int tcx = getmaxx() / 2, tcy = textheight("The Tarnwick!") / 2 + 15;
    setcolor(8);
    outtextxy(tcx + 2, tcy + 2, "The Tarnwick!");
    setcolor(1);
    outtextxy(tcx, tcy, "The Tarnwick!");
    int l, t, r, b;
    ASSERT_TRUE(ink_box(1, l, t, r, b));
    EXPECT_EQ(t, 15) << "top of the title";
    EXPECT_GE(b - t + 1, 30);
    EXPECT_LE(b - t + 1, 40);
    EXPECT_LE(std::abs((l + r) / 2 - 319), 4) << "centred";
    EXPECT_TRUE(MatchesGolden("graphics_title"));
}

// Round selectors, thick arrow strokes and labels in font 0 at small scale.
TEST_F(Gfx, GoldenSmallShapes) {
    fill_screen(7);
    for (int i = 0; i < 4; ++i) {
        const int L = 40, T = 40 + 30 * i, R = 3;
        setfillstyle(1, 8);
        setcolor(8);
        fillellipse(L, T, R + 2, R + 2);
        setfillstyle(1, 7);
        setcolor(15);
        sector(L, T, 220, 359, R + 2, R + 2);
        setcolor(7);
        sector(L, T, 219, 360, R + 1, R + 1);
        setfillstyle(1, 15);
        setcolor(15);
        fillellipse(L, T, R, R);
        settextstyle(0, 0, 1);
        setcolor(i == 2 ? 12 : 0);
        settextjustify(0, 1);
        outtextxy(L + 20, T, ("Episode " + std::to_string(i + 1)).c_str());
        if (i == 1) {
            setfillstyle(1, 0);
            setcolor(0);
            fillellipse(L, T, R - 1, R - 1);
        }
    }
    const int X = 216, Y = 57;
    setlinestyle(0, 0, 3);
    setcolor(15);
    line(X - 9, Y - 1, X, Y - 10);
    line(X + 9, Y - 1, X, Y - 10);
    setlinestyle(0, 0, 1);
    setcolor(8);
    line(X + 3, Y, X + 3, Y + 9);
    line(X - 3, Y + 9, X + 3, Y + 9);
    EXPECT_TRUE(MatchesGolden("graphics_shapes"));
}

TEST_F(Gfx, SnapshotRoundTripsTheIndices) {
    for (int c = 0; c < 16; ++c) {
        setfillstyle(1, c);
        bar(c * 40, c * 10, c * 40 + 39, 479);
    }
    const std::string path = std::string(TARNWICK_BINARY_DIR) + "/graphics_snapshot_roundtrip.png";
    std::string error;
    ASSERT_TRUE(write_snapshot(path, &error)) << error;
    std::vector<std::uint8_t> back;
    int w = 0, h = 0;
    ASSERT_TRUE(read_indexed_png(path, back, w, h));
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    EXPECT_TRUE(std::equal(back.begin(), back.end(), fb::pixels().begin()));
    std::remove(path.c_str());

    EXPECT_FALSE(read_indexed_png(path, back, w, h)) << "missing file";
    EXPECT_FALSE(write_snapshot("/nonexistent-dir/x.png", &error));
    EXPECT_NE(error.find("/nonexistent-dir/x.png"), std::string::npos);
}
