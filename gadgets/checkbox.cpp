/*
 * Draws a check box and keeps its checked state in the style attribute. Display sets the square's
 * size from the depth and paints it empty with the label; Select and UnSelect then draw the same
 * two diagonals in black or white. They use the size Display stored, so Display has to come first.
 */
#include "checkbox.h"

#include "graphics.h"

namespace {

// The two diagonals across the face, in the current colour and line style.
void cross(int L, int T, int W, int H, int D) {
    // With depth 2 the side is 12, so the diagonals span offsets 2 to 10.
    line(L + D, T + D, L + W - D, T + H - D);
    line(L + W - D, T + D, L + D, T + H - D);
}

}  // namespace

void CheckBox::Display() {
    const int saved = getcolor();
    const int D = GetAttrib(ATTR_DEPTH);
    SetAttrib(static_cast<unsigned>(D + 10), ATTR_WIDTH);
    SetAttrib(static_cast<unsigned>(D + 10), ATTR_HEIGHT);
    const int L = GetAttrib(ATTR_LEFT), T = GetAttrib(ATTR_TOP);
    const int H = GetAttrib(ATTR_HEIGHT);

    // Always the sunken look, dark grey over light grey, whatever the state.
    DrawFrame(8, 7, 15);

    settextstyle(0, 0, 1);
    setcolor(GetAttrib(ATTR_TCOLOR));
    settextjustify(0, 1);
    outtextxy(L + 20, T + H / 2, label());
    setcolor(saved);
}

void CheckBox::Select() {
    SetAttrib(1, ATTR_STYLE);
    setcolor(0);
    cross(GetAttrib(ATTR_LEFT), GetAttrib(ATTR_TOP), GetAttrib(ATTR_WIDTH), GetAttrib(ATTR_HEIGHT),
          GetAttrib(ATTR_DEPTH));
}

void CheckBox::UnSelect() {
    SetAttrib(0, ATTR_STYLE);
    setcolor(15);
    cross(GetAttrib(ATTR_LEFT), GetAttrib(ATTR_TOP), GetAttrib(ATTR_WIDTH), GetAttrib(ATTR_HEIGHT),
          GetAttrib(ATTR_DEPTH));
}

unsigned CheckBox::Status() { return static_cast<unsigned>(GetAttrib(ATTR_STYLE)); }

unsigned CheckBox::ShowChkBox() {
    Display();
    // Drawn after Display, whose white face would cover the cross.
    if (Status() == 1) Select();
    return Status();
}
