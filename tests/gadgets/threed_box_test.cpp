/*
 * Checks the bevelled box in two groups. The plain tests cover attributes, stored text and hit
 * testing without the screen fixture; the fixture tests draw with Display on a fresh headless
 * screen and read the pixels back. The constructor takes top before left, then width, height,
 * outline, depth and style, and the far edges at left + width and top + height belong to the box.
 * Swapping the first two arguments would move each expected coordinate.
 */
#include <cstring>

#include "golden.h"
#include "screen_fixture.h"
#include "threed_box.h"

namespace {

using BoxTest = Screen;

TEST(ThreeDBox, DefaultsAndAttributeNumbers) {
    ThreeD_Box b;
    const int expected[9] = {0, 0, 0, 50, 50, 1, 2, 1, 0};  // index = attribute number
    for (unsigned a = 1; a <= 8; ++a) EXPECT_EQ(b.GetAttrib(a), expected[a]) << "attribute " << a;
    EXPECT_EQ(b.GetAttrib(0), 0);
    EXPECT_EQ(b.GetAttrib(9), 0);

    // Value first, number second; each number reaches its own field only.
    ThreeD_Box c(1, 2, 3, 4, 5, 6, 7, 8);
    // The arguments 1 to 8 equal their positions, so a getter that reads the wrong field shows up
    // as a wrong number.
    for (unsigned a = 1; a <= 8; ++a) EXPECT_EQ(c.GetAttrib(a), static_cast<int>(a));
    c.SetAttrib(300, 4);
    c.SetAttrib(99, 0);
    c.SetAttrib(99, 9);
    // Only number 4 may have changed, to 300. The writes to 0 and 9 lie outside 1..8 and must be
    // dropped without touching a neighbouring field.
    for (unsigned a = 1; a <= 8; ++a) EXPECT_EQ(c.GetAttrib(a), a == 4 ? 300 : static_cast<int>(a));
}

TEST(ThreeDBox, FirstTextStaysEvenWhenEmpty) {
    ThreeD_Box b;
    char first[] = "First";
    const char* stored = b.TDText(first);
    first[0] = 'X';  // the caller's string is not the stored copy
    EXPECT_STREQ(stored, "First");
    EXPECT_STREQ(b.TDText("Second"), "First");
    // This compares pointers, not characters: a later call returns the very same stored copy.
    EXPECT_EQ(b.TDText(""), stored);

    ThreeD_Box e;
    // The empty string counts as the first text, so it blocks "Later" just as "First" blocked
    // "Second".
    EXPECT_STREQ(e.TDText(""), "");
    EXPECT_STREQ(e.TDText("Later"), "");
}

TEST(ThreeDBox, HitTestIsInclusiveAndUnsigned) {
    ThreeD_Box b(10, 20, 30, 40, 1, 2, 1, 0);  // x 20..50, y 10..50
    struct Case { int x, y, hit; } cases[] = {
        {20, 10, 1}, {50, 50, 1}, {35, 30, 1}, {19, 10, 0}, {51, 10, 0},
        {20, 9, 0},  {20, 51, 0}, {-1, 30, 0}, {30, -5, 0}, {-30, -30, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(b.ChkMousePos(c.x, c.y), c.hit) << c.x << "," << c.y;

    // A box at the origin is not hit by negative coordinates either.
    ThreeD_Box origin(0, 0, 5, 5, 1, 2, 1, 0);
    // With left at 0, an unsigned lower bound holds for any x, so -1 can miss only by wrapping to
    // a huge value beyond the right edge.
    EXPECT_EQ(origin.ChkMousePos(-1, 0), 0);

    // Width and height 0 still leave one pixel, x 9 and y 7, because both ends are inclusive.
    ThreeD_Box point(7, 9, 0, 0, 1, 2, 1, 0);
    EXPECT_EQ(point.ChkMousePos(9, 7), 1);
    EXPECT_EQ(point.ChkMousePos(10, 7), 0);
    EXPECT_EQ(point.ChkMousePos(9, 8), 0);
    EXPECT_EQ(point.ChkMousePos(8, 7), 0);
}

TEST_F(BoxTest, BevelColoursFollowStyle) {
    struct Case { unsigned style; int upper_left, lower_right; } cases[] = {
        {1, 15, 8}, {0, 8, 15}, {2, 8, 15},
    };
    // Only style 1 puts 15 at the upper left; 0 and 2 both give the swapped colours. With depth 3
    // the left bevel covers x 100..102 and the right one 158..160.
    for (const Case& c : cases) {
        paint(4);
        ThreeD_Box b(100, 100, 60, 40, 1, 3, c.style, 0);  // x 100..160, y 100..140
        b.Display();
        SCOPED_TRACE(c.style);
        EXPECT_EQ(px(101, 120), c.upper_left);   // left bevel
        EXPECT_EQ(px(130, 101), c.upper_left);   // top bevel
        EXPECT_EQ(px(159, 120), c.lower_right);  // right bevel
        EXPECT_EQ(px(130, 139), c.lower_right);  // bottom bevel
        EXPECT_EQ(px(130, 120), 7);              // face
        EXPECT_EQ(px(103, 103), 7);              // face reaches the bevel's inner corner
        EXPECT_EQ(getcolor(), 0);
    }
}

TEST_F(BoxTest, BevelPolygonsAreFlatAndMeetTheFaceWithoutGaps) {
    struct Frame {
        int L, T, W, H, D, style;
    };
    for (const Frame& k : {Frame{10, 20, 60, 45, 2, 1}, Frame{100, 100, 32, 33, 2, 0}, Frame{200, 50, 12, 12, 3, 1},
                         Frame{300, 300, 200, 40, 5, 0}}) {
        cleardevice();
        // Frame lists left first but the constructor wants top first, hence T before L. Outline 0
        // keeps the two-pixel margin around the box black.
        ThreeD_Box box(static_cast<unsigned>(k.T), static_cast<unsigned>(k.L), static_cast<unsigned>(k.W),
                       static_cast<unsigned>(k.H), 0, static_cast<unsigned>(k.D),
                       static_cast<unsigned>(k.style), 0);
        box.Display();
        const int ul = k.style == 1 ? 15 : 8, lr = k.style == 1 ? 8 : 15;
        for (int y = k.T - 2; y <= k.T + k.H + 2; ++y) {
            for (int x = k.L - 2; x <= k.L + k.W + 2; ++x) {
                const int dx = x - k.L, dy = y - k.T;
                int want = 0;
                if (dx >= 0 && dy >= 0 && dx <= k.W && dy <= k.H) {
                    if (dx >= k.D && dy >= k.D && dx <= k.W - k.D && dy <= k.H - k.D) {
                        // The two bevel colours meet on the corner diagonals. With W 60 and D 2,
                        // row 0 is upper-left colour up to dx 59 and row 1 up to dx 58; the rest
                        // of each row is lower-right colour.
                        want = 7;
                    } else if ((dy < k.D && dx + dy < k.W) || (dx < k.D && dx + dy < k.H)) {
                        want = ul;
                    } else {
                        want = lr;
                    }
                }
                ASSERT_EQ(px(x, y), want) << "box at " << k.L << "," << k.T << " pixel " << dx << "," << dy;
            }
        }
    }
}

TEST_F(BoxTest, GoldenBevelledBox) {
    ThreeD_Box(20, 10, 600, 450, 1, 2, 1, 0).Display();
    EXPECT_TRUE(MatchesGolden("graphics_box"));
}

TEST_F(BoxTest, OutlineOnlyWhenOne) {
    for (unsigned ol : {0u, 1u, 2u}) {
        paint(4);
        ThreeD_Box b(100, 100, 60, 40, ol, 2, 1, 0);
        b.Display();
        // The frame lies one pixel outside the box, at 99 and at 161 = 100 + 60 + 1. Painting in 4
        // first lets a black frame stand out.
        const int frame = ol == 1 ? 0 : 4;
        SCOPED_TRACE(ol);
        EXPECT_EQ(px(99, 99), frame);
        EXPECT_EQ(px(161, 141), frame);
        EXPECT_EQ(px(130, 99), frame);
        EXPECT_EQ(px(99, 120), frame);
        EXPECT_EQ(px(162, 142), 4);  // nothing further out
        EXPECT_EQ(px(98, 98), 4);
    }
}

}  // namespace
