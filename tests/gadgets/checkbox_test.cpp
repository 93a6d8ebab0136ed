/*
 * Draws check boxes on a test screen and reads pixels back to pin their frame, cross, label and
 * click area. The first test takes one box through display, selection and clearing, each step
 * building on the picture left by the one before. The second selects a box that was never
 * displayed.
 */
#include "checkbox.h"
#include "screen_fixture.h"

namespace {

using CheckBoxTest = Screen;

TEST_F(CheckBoxTest, SquareCrossAndLabel) {
    paint(4);
    CheckBox b(200, 100, 10, 10, 1, 2, 0, 14);  // as the menu builds it, but at (100, 200)
    b.TDText("NO Add-On's");
    EXPECT_EQ(b.ChkMousePos(110, 210), 1);
    EXPECT_EQ(b.ChkMousePos(111, 210), 0);
    setcolor(12);
    EXPECT_EQ(b.ShowChkBox(), 0u);
    EXPECT_EQ(getcolor(), 12);

    // Displaying replaces the constructor's 10 x 10 with 12 x 12, so the last point inside moves
    // from (110, 210) to (112, 212).
    EXPECT_EQ(b.GetAttrib(ATTR_WIDTH), 12);
    EXPECT_EQ(b.GetAttrib(ATTR_HEIGHT), 12);
    EXPECT_EQ(b.ChkMousePos(112, 212), 1);
    EXPECT_EQ(b.ChkMousePos(113, 212), 0);
    // Sunken whatever the state: dark grey upper left, light grey lower right.
    EXPECT_EQ(px(100, 206), 8);
    EXPECT_EQ(px(106, 200), 8);
    EXPECT_EQ(px(112, 206), 7);
    EXPECT_EQ(px(106, 212), 7);
    EXPECT_EQ(ink(15, 100, 200, 112, 212).l, 102);
    const Box face = ink(15, 100, 200, 112, 212);
    EXPECT_EQ(face.t, 202);
    EXPECT_EQ(face.r, 110);
    EXPECT_EQ(face.b, 210);
    EXPECT_EQ(px(99, 199), 0) << "outline";
    EXPECT_EQ(px(113, 213), 0);
    EXPECT_TRUE(ink(0, 101, 201, 111, 211).empty()) << "no cross when unchecked";

    // Label at (L + 20, T + H/2) = (120, 206), left-aligned and vertically centred.
    const Box label = ink(14);
    ASSERT_FALSE(label.empty());
    EXPECT_GE(label.l, 120);
    EXPECT_LE(label.l, 121);
    EXPECT_GE(label.t, 202);
    EXPECT_LE(label.b, 209);

    b.Select();
    EXPECT_EQ(b.Status(), 1u);
    // Both diagonals of the white face, 102 to 110 across and 202 to 210 down, crossing at (106,
    // 206).
    for (int i = 0; i <= 8; ++i) {
        EXPECT_EQ(px(102 + i, 202 + i), 0);
        EXPECT_EQ(px(110 - i, 202 + i), 0);
    }
    b.UnSelect();
    EXPECT_EQ(b.Status(), 0u);
    EXPECT_TRUE(ink(0, 101, 201, 111, 211).empty());
    // Clearing a box that is already clear must not bring the cross back, as inverting its pixels
    // would.
    b.UnSelect();
    EXPECT_TRUE(ink(0, 101, 201, 111, 211).empty());

    b.Select();
    EXPECT_EQ(b.ShowChkBox(), 1u);
    EXPECT_EQ(px(106, 206), 0) << "cross redrawn with the face";
}

TEST_F(CheckBoxTest, CrossBeforeDisplayUsesConstructorSize) {
    paint(4);
    CheckBox b(100, 100, 20, 30, 1, 2, 0, 14);
    b.Select();
    // The cross ends two pixels inside the box: 100 + 20 - 2 = 118 across and 100 + 30 - 2 = 128
    // down.
    EXPECT_EQ(px(102, 102), 0);
    EXPECT_EQ(px(118, 128), 0);
    EXPECT_EQ(px(118, 102), 0);
    EXPECT_EQ(px(102, 128), 0);
}

}  // namespace
