#include <string>

#include "golden.h"
#include "screen_fixture.h"
#include "selector.h"

namespace {

using SelectorTest = Screen;

TEST_F(SelectorTest, RingsWellAndDot) {
    paint(4);
    Selector s;
    s.Build(100, 200, 0, 0, 1, 3, 0, 14, "Episode 1");
    setcolor(12);
    s.DisplaySel();
    EXPECT_EQ(getcolor(), 12) << "colour restored when not selected";
    struct Probe { int dx, dy, colour; const char* what; } probes[] = {
        {0, -5, 8, "upper rim"},      {-5, 0, 8, "left rim"},
        {0, -4, 8, "upper ring"},     {-4, 0, 8, "left ring"},
        {0, 5, 15, "lower white rim"}, {4, 0, 7, "right ring"}, {0, 4, 7, "lower ring"},
        {0, 3, 15, "well edge"},      {-2, -2, 15, "well"},     {0, 0, 15, "empty well"},
        {0, -6, 4, "outside"},        {6, 0, 4, "outside"},
    };
    for (const Probe& p : probes) EXPECT_EQ(px(200 + p.dx, 100 + p.dy), p.colour) << p.what;

    // Label in colour 14, left-aligned at x 220, vertically centred on y 100.
    const Box label = ink(14);
    ASSERT_FALSE(label.empty());
    EXPECT_GE(label.l, 220);
    EXPECT_LE(label.l, 221);
    EXPECT_LE(label.r, 220 + 9 * 8 - 1);
    EXPECT_GE(label.t, 96);
    EXPECT_LE(label.b, 103);

    s.Select();
    EXPECT_EQ(s.Status(), 1u);
    EXPECT_EQ(px(200, 100), 0);
    EXPECT_EQ(px(202, 100), 0) << "dot radius depth - 1";
    EXPECT_EQ(px(203, 100), 15);
    EXPECT_EQ(getcolor(), 0);
    s.Select();
    EXPECT_EQ(px(200, 100), 0);
    s.UnSelect();
    EXPECT_EQ(s.Status(), 0u);
    EXPECT_EQ(px(200, 100), 15);
    EXPECT_EQ(px(202, 100), 15);
    s.UnSelect();
    EXPECT_EQ(px(200, 100), 15);

    // A selected selector draws its dot as part of its display.
    Selector on;
    on.Build(300, 200, 0, 0, 1, 3, 1, 14, "x");
    on.DisplaySel();
    EXPECT_EQ(px(200, 300), 0);
    // Any style but 1 draws unselected, and Status reports it as it is.
    Selector two;
    two.Build(400, 200, 0, 0, 1, 3, 2, 14, "x");
    two.DisplaySel();
    EXPECT_EQ(px(200, 400), 15);
    EXPECT_EQ(two.Status(), 2u);
}

TEST_F(SelectorTest, DefaultIsSelected) {
    Selector s;
    EXPECT_EQ(s.Status(), 1u);
}

TEST_F(SelectorTest, HitTestSignedExclusiveInCurrentTextSize) {
    Selector s;
    s.Build(100, 200, 0, 0, 1, 3, 0, 14, "Skill");  // T = 40 at size 1
    settextstyle(0, 0, 1);
    struct Case { int x, y, hit; } cases[] = {
        {196, 100, 1}, {195, 100, 0}, {239, 100, 1}, {240, 100, 0},
        {200, 96, 1},  {200, 95, 0},  {200, 104, 1}, {200, 105, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(s.ChkMousePos(c.x, c.y), c.hit) << c.x << "," << c.y;

    // Height extends the area downward.
    Selector tall;
    tall.Build(100, 200, 0, 10, 1, 3, 0, 14, "Skill");
    EXPECT_EQ(tall.ChkMousePos(200, 114), 1);
    EXPECT_EQ(tall.ChkMousePos(200, 115), 0);

    // Measured in the text size in force: at size 2 the label is 80 wide.
    settextstyle(0, 0, 2);
    EXPECT_EQ(s.ChkMousePos(279, 100), 1);
    EXPECT_EQ(s.ChkMousePos(280, 100), 0);
    settextstyle(0, 0, 1);
    EXPECT_EQ(s.ChkMousePos(279, 100), 0);

    // Signed: a selector near the origin is hit from just left of the screen.
    Selector edge;
    edge.Build(2, 2, 0, 0, 1, 3, 0, 14, "A");
    EXPECT_EQ(edge.ChkMousePos(-2, -2), 1);
    EXPECT_EQ(edge.ChkMousePos(-3, 0), 0);
}

TEST_F(SelectorTest, EmptyLabelIsFixedByFirstUse) {
    // Without a label only the part left of the centre answers.
    Selector s;
    EXPECT_EQ(s.ChkMousePos(-1, 0), 1);  // default: centre (0, 0), depth 2
    EXPECT_EQ(s.ChkMousePos(0, 0), 0);
    s.Build(100, 200, 0, 0, 1, 3, 0, 14, "Too late");
    EXPECT_STREQ(s.TDText(""), "");
    EXPECT_EQ(s.ChkMousePos(196, 100), 1);
    EXPECT_EQ(s.ChkMousePos(199, 100), 1);
    EXPECT_EQ(s.ChkMousePos(200, 100), 0);

    Selector d;
    d.DisplaySel();
    d.Build(100, 200, 0, 0, 1, 3, 0, 14, "Too late");
    EXPECT_STREQ(d.TDText(""), "");

    // A second Build changes the attributes, not the label.
    Selector b;
    b.Build(100, 200, 0, 0, 1, 3, 0, 14, "First");
    b.Build(150, 250, 0, 0, 1, 4, 1, 12, "Second");
    EXPECT_STREQ(b.TDText(""), "First");
    EXPECT_EQ(b.GetAttrib(ATTR_TOP), 150);
    EXPECT_EQ(b.GetAttrib(ATTR_DEPTH), 4);
    EXPECT_EQ(b.Status(), 1u);
}

// Round selectors with their labels in font 0 at small scale, one selected
// and one in another colour, beside thick and thin strokes of the kind the
// arrow buttons are made of.
TEST_F(SelectorTest, GoldenSmallShapes) {
    paint(7);
    Selector sel[4];
    for (unsigned i = 0; i < 4; ++i) {
        sel[i].Build(40 + 30 * i, 40, 0, 0, 1, 3, i == 1 ? 1 : 0, i == 2 ? 12 : 0,
                     ("Episode " + std::to_string(i + 1)).c_str());
        sel[i].DisplaySel();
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

}  // namespace
