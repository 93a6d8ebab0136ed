#include "checkbox.h"

#include "graphics.h"

namespace {

const char* or_empty(const char* s) { return s != nullptr ? s : ""; }

// The two diagonals across the face, in the current colour and line style.
void cross(int L, int T, int W, int H, int D) {
    line(L + D, T + D, L + W - D, T + H - D);
    line(L + W - D, T + D, L + D, T + H - D);
}

}  // namespace

CheckBox::CheckBox() : ThreeD_Box() {}

CheckBox::CheckBox(unsigned t, unsigned l, unsigned w, unsigned h, unsigned ol, unsigned d,
                   unsigned s, unsigned tc)
    : ThreeD_Box(t, l, w, h, ol, d, s, tc) {}

void CheckBox::Display() {
    const int saved = getcolor();
    const int D = GetAttrib(ATTR_DEPTH);
    SetAttrib(static_cast<unsigned>(D + 10), ATTR_WIDTH);
    SetAttrib(static_cast<unsigned>(D + 10), ATTR_HEIGHT);
    const int L = GetAttrib(ATTR_LEFT), T = GetAttrib(ATTR_TOP);
    const int W = GetAttrib(ATTR_WIDTH), H = GetAttrib(ATTR_HEIGHT);

    // Always the sunken look, whatever the state.
    setlinestyle(0, 0, 1);
    setcolor(8);
    setfillstyle(1, 8);
    const int upper[14] = {L, T, L + W, T, L + W - D, T + D, L + D, T + D,
                           L + D, T + H - D, L, T + H, L, T};
    fillpoly(7, upper);
    setfillstyle(1, 7);
    setcolor(7);
    const int lower[14] = {L + W, T, L + W, T + H, L, T + H, L + D, T + H - D,
                           L + W - D, T + H - D, L + W - D, T + D, L + W, T};
    fillpoly(7, lower);
    setfillstyle(1, 15);
    setcolor(15);
    bar(L + D, T + D, L + W - D, T + H - D);

    setcolor(0);
    if (GetAttrib(ATTR_OUTLINE) == 1) rectangle(L - 1, T - 1, L + W + 1, T + H + 1);

    settextstyle(0, 0, 1);
    setcolor(GetAttrib(ATTR_TCOLOR));
    settextjustify(0, 1);
    outtextxy(L + 20, T + H / 2, or_empty(TDText("")));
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
    if (Status() == 1) Select();
    return Status();
}
