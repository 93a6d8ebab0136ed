#include <string>

#include "button.h"
#include "host_input.h"
#include "screen_fixture.h"

namespace {

using ButtonTest = Screen;

// Pixels of the arrow that the last-drawn line of each part sets, as
// offsets from the reference point, and whether they are the light colour.
struct Probe { int dx, dy; bool light; };
constexpr Probe kUpProbes[] = {
    {0, -10, true},   // tip of the head
    {-6, -4, true},   // left head stroke
    {6, -4, true},    // right head stroke
    {3, 5, false},    // right edge of the stem
    {-3, 5, true},    // left edge of the stem
    {9, 0, false},    // right shoulder end
    {-9, 0, false},   // left shoulder end
    {0, 9, false},    // foot
};
constexpr Probe kDownProbes[] = {
    {0, 10, false},   // tip of the head
    {-6, 4, false},
    {6, 4, false},
    {3, -5, true},    // right edge of the stem
    {-3, -5, false},  // left edge of the stem
    {9, 0, true},
    {-9, 0, true},
    {0, -9, true},    // top of the stem
};

TEST_F(ButtonTest, ArrowPointsForBothKindsAndStyles) {
    struct Case { unsigned kind, style, w, h; } cases[] = {
        {1, 1, 32, 33}, {1, 0, 32, 33}, {0, 1, 32, 33}, {0, 0, 32, 33},
        {2, 1, 32, 33},  // any kind but 1 points down
        {1, 1, 80, 90}, {0, 0, 80, 90},  // the arrow does not scale with the box
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + " style " + std::to_string(c.style) +
                     " size " + std::to_string(c.w));
        paint(4);
        Button b(200, 300, c.w, c.h, 1, 2, c.style, 0, c.kind);
        setcolor(12);
        b.ShowButton();
        const bool up = c.kind == 1;
        const int X = 316, Y = up ? 217 : 216;
        const int light = c.style == 1 ? 15 : 8, dark = c.style == 1 ? 8 : 15;
        for (const Probe& p : up ? kUpProbes : kDownProbes)
            EXPECT_EQ(px(X + p.dx, Y + p.dy), p.light ? light : dark) << p.dx << "," << p.dy;
        EXPECT_EQ(getcolor(), 0) << "DrawArrow restores the colour Display left";

        // Everything of the arrow lies in left+6..left+26, top+6..top+27.
        if (c.w == 80) {
            Box arrow_light = ink(light, 303, 203, 377, 287);
            Box arrow_dark = ink(dark, 303, 203, 377, 287);
            for (const Box& k : {arrow_light, arrow_dark}) {
                ASSERT_FALSE(k.empty());
                EXPECT_GE(k.l, 306);
                EXPECT_LE(k.r, 326);
                EXPECT_GE(k.t, 206);
                EXPECT_LE(k.b, 227);
            }
        }
    }
}

TEST_F(ButtonTest, PressAndReleaseSetStyle) {
    Button b(10, 10, 32, 33, 1, 2, 0, 0, 1);
    const std::uint64_t t0 = host::now_ms();
    b.PressButton();
    EXPECT_EQ(host::now_ms() - t0, 200u) << "the click lasts 200 ms";
    EXPECT_EQ(b.GetAttrib(ATTR_STYLE), 1);
    EXPECT_EQ(px(10, 20), 15) << "redrawn raised";
    b.MPress();
    EXPECT_EQ(b.GetAttrib(ATTR_STYLE), 0);
    EXPECT_EQ(px(10, 20), 8);
    b.MRelease();
    EXPECT_EQ(b.GetAttrib(ATTR_STYLE), 1);
    EXPECT_EQ(px(10, 20), 15);

    Text_Button t(100, 100, 0, 0, 1, 2, 0, 0);
    t.TDText("OK");
    const std::uint64_t t1 = host::now_ms();
    t.PressButton();
    EXPECT_EQ(host::now_ms() - t1, 200u);
    EXPECT_EQ(t.GetAttrib(ATTR_STYLE), 1);
    t.MPress();
    EXPECT_EQ(t.GetAttrib(ATTR_STYLE), 0);
    t.MRelease();
    EXPECT_EQ(t.GetAttrib(ATTR_STYLE), 1);
}

TEST_F(ButtonTest, TextButtonSizesToLabel) {
    Text_Button t(50, 40, 0, 0, 1, 2, 1, 14);
    t.TDText("Enter to Run DOOM");  // 17 characters
    // Until it is drawn the box is the constructor's 0x0: one point.
    EXPECT_EQ(t.ChkMousePos(40, 50), 1);
    EXPECT_EQ(t.ChkMousePos(41, 50), 0);
    t.DisplayText();
    EXPECT_EQ(t.GetAttrib(ATTR_WIDTH), 156);
    EXPECT_EQ(t.GetAttrib(ATTR_HEIGHT), 26);
    EXPECT_EQ(t.ChkMousePos(196, 76), 1);
    EXPECT_EQ(t.ChkMousePos(197, 76), 0);

    Text_Button e(50, 40, 0, 0, 1, 2, 1, 14);
    e.ShowButton();
    EXPECT_EQ(e.GetAttrib(ATTR_WIDTH), 20);
    EXPECT_EQ(e.GetAttrib(ATTR_HEIGHT), 26);
    EXPECT_STREQ(e.TDText("Late"), "") << "displaying fixed the empty label";
}

TEST_F(ButtonTest, LabelCentredOverShadow) {
    // Shadow one pixel down-right when raised, two when pressed; the label stays.
    Box label_raised;
    for (unsigned style : {1u, 0u}) {
        SCOPED_TRACE(style);
        paint(4);
        Text_Button t(100, 100, 0, 0, 1, 2, style, 1);
        t.TDText("HI");  // 36 x 26: face 102..134, 102..124
        setcolor(12);
        t.DisplayText();
        const Box label = ink(1, 103, 103, 133, 123);
        const Box shadow = ink(8, 103, 103, 133, 123);
        ASSERT_FALSE(label.empty());
        ASSERT_FALSE(shadow.empty());
        const int off = 2 - static_cast<int>(style);
        EXPECT_EQ(shadow.r, label.r + off);
        EXPECT_EQ(shadow.b, label.b + off);
        // Centred on (118, 114): the 16x8 label spans x 110..125, y 110..117.
        EXPECT_GE(label.l, 110);
        EXPECT_LE(label.r, 125);
        EXPECT_GE(label.t, 110);
        EXPECT_LE(label.b, 117);
        if (style == 1) label_raised = label;
        else {
            EXPECT_EQ(label.l, label_raised.l);
            EXPECT_EQ(label.t, label_raised.t);
        }
        EXPECT_EQ(getcolor(), 12);
        textsettingstype ts;
        gettextsettings(&ts);
        EXPECT_EQ(ts.horiz, 1);
        EXPECT_EQ(ts.vert, 1);
    }
}

}  // namespace
