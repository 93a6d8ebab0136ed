#include "selector.h"

#include "graphics.h"

void Selector::Build(unsigned t, unsigned l, unsigned w, unsigned h, unsigned ol, unsigned d,
                     unsigned s, unsigned tc, const char* STEXT) {
    SetAttrib(t, ATTR_TOP);
    SetAttrib(l, ATTR_LEFT);
    SetAttrib(w, ATTR_WIDTH);
    SetAttrib(h, ATTR_HEIGHT);
    SetAttrib(ol, ATTR_OUTLINE);
    SetAttrib(d, ATTR_DEPTH);
    SetAttrib(s, ATTR_STYLE);
    SetAttrib(tc, ATTR_TCOLOR);
    TDText(STEXT);
}

void Selector::Mark(unsigned s, int colour) {
    SetAttrib(s, ATTR_STYLE);
    const int r = GetAttrib(ATTR_DEPTH) - 1;
    setfillstyle(1, colour);
    setcolor(colour);
    fillellipse(GetAttrib(ATTR_LEFT), GetAttrib(ATTR_TOP), r, r);
}

void Selector::Select() { Mark(1, 0); }

void Selector::UnSelect() { Mark(0, 15); }

unsigned Selector::Status() { return static_cast<unsigned>(GetAttrib(ATTR_STYLE)); }

void Selector::DisplaySel() {
    const int saved = getcolor();
    const int x = GetAttrib(ATTR_LEFT), y = GetAttrib(ATTR_TOP), R = GetAttrib(ATTR_DEPTH);

    setfillstyle(1, 8);
    setcolor(8);
    fillellipse(x, y, R + 2, R + 2);
    // The lower-right part of the ring light grey with a white rim; the
    // second, smaller sector covers the first one's straight edges.
    setfillstyle(1, 7);
    setcolor(15);
    sector(x, y, 220, 359, R + 2, R + 2);
    setcolor(7);
    sector(x, y, 219, 360, R + 1, R + 1);
    setfillstyle(1, 15);
    setcolor(15);
    fillellipse(x, y, R, R);

    settextstyle(0, 0, 1);
    setcolor(GetAttrib(ATTR_TCOLOR));
    settextjustify(0, 1);
    outtextxy(x + 20, y, label());
    setcolor(saved);

    if (GetAttrib(ATTR_STYLE) == 1) Select();
}

int Selector::ChkMousePos(int MX, int MY) {
    // Measured in whatever text settings are in force now; the right bound
    // stops 20 pixels short of the drawn label's end.
    const int D = GetAttrib(ATTR_DEPTH), H = GetAttrib(ATTR_HEIGHT);
    const int x = GetAttrib(ATTR_LEFT), y = GetAttrib(ATTR_TOP);
    const int T = textwidth(label());
    return (x - (D + 2) < MX && MX < x + T && y - (D + 2) < MY && MY < y + H + D + 2) ? 1 : 0;
}
