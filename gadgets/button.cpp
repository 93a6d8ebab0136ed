#include "button.h"

#include "clock.h"
#include "graphics.h"

namespace {

constexpr unsigned kClickMs = 200;
constexpr unsigned kPressed = 0;   // sunken
constexpr unsigned kReleased = 1;  // raised

// The press and release steps both button kinds share; each draws itself
// with its own ShowButton.
template <class B>
void show_style(B& button, unsigned style) {
    button.SetAttrib(style, ATTR_STYLE);
    button.ShowButton();
}

template <class B>
void click(B& button) {
    show_style(button, kPressed);
    delay(kClickMs);
    show_style(button, kReleased);
}

struct Stroke {
    int x1, y1, x2, y2;
};

// One arrow: two thick head strokes in the head colour, then groups of thin
// lines, each group in one colour. Offsets are from the reference point.
struct ArrowGroup {
    bool light;
    int first, count;
};

// Up arrow, reference point (left + 16, top + 17).
constexpr Stroke kUp[12] = {
    {-9, -1, 0, -10}, {9, -1, 0, -10},                     // head
    {3, 0, 3, 9},     {2, -1, 2, 9},                       // right edge of the stem
    {3, 0, 9, 0},     {3, -1, 8, -1},                      // right shoulder
    {-3, 9, 3, 9},    {-2, 8, 3, 8},                       // foot of the stem
    {-3, -1, -3, 9},  {-2, 0, -2, 8},                      // left edge of the stem
    {-3, 0, -9, 0},   {-3, -1, -8, -1},                    // left shoulder
};
constexpr ArrowGroup kUpGroups[] = {{true, 0, 2}, {false, 2, 6}, {true, 8, 2}, {false, 10, 2}};

// Down arrow, reference point (left + 16, top + 16).
constexpr Stroke kDown[12] = {
    {-9, 1, 0, 10},  {9, 1, 0, 10},                        // head
    {3, 0, 3, -9},   {2, 0, 2, -9},                        // right edge of the stem
    {-3, 0, -9, 0},  {-3, 1, -8, 1},                       // left shoulder
    {3, 0, 9, 0},    {3, 1, 8, 1},                         // right shoulder
    {-3, -9, 3, -9}, {-2, -8, 3, -8},                      // top of the stem
    {-3, -1, -3, -9}, {-2, 0, -2, -8},                     // left edge of the stem
};
constexpr ArrowGroup kDownGroups[] = {{false, 0, 2}, {true, 2, 8}, {false, 10, 2}};

}  // namespace

Button::Button() : ThreeD_Box(), kind(1) {}

Button::Button(unsigned t, unsigned l, unsigned w, unsigned h, unsigned ol, unsigned d, unsigned s,
               unsigned tc, unsigned k)
    : ThreeD_Box(t, l, w, h, ol, d, s, tc), kind(static_cast<std::uint16_t>(k)) {}

void Button::ShowButton() {
    ThreeD_Box::Display();
    DrawArrow();
}

void Button::DrawArrow() {
    const int saved = getcolor();
    const bool up = kind == 1;
    const int X = GetAttrib(ATTR_LEFT) + 16;
    const int Y = GetAttrib(ATTR_TOP) + (up ? 17 : 16);
    const bool raised = GetAttrib(ATTR_STYLE) == 1;
    const int light = raised ? 15 : 8;
    const int dark = raised ? 8 : 15;

    const Stroke* strokes = up ? kUp : kDown;
    const ArrowGroup* groups = up ? kUpGroups : kDownGroups;
    const int ngroups = up ? 4 : 3;
    for (int g = 0; g < ngroups; ++g) {
        setlinestyle(0, 0, g == 0 ? 3 : 1);
        setcolor(groups[g].light ? light : dark);
        for (int i = groups[g].first; i < groups[g].first + groups[g].count; ++i) {
            const Stroke& s = strokes[i];
            line(X + s.x1, Y + s.y1, X + s.x2, Y + s.y2);
        }
    }
    setcolor(saved);
}

void Button::PressButton() { click(*this); }
void Button::MPress() { show_style(*this, kPressed); }
void Button::MRelease() { show_style(*this, kReleased); }

void Text_Button::ShowButton() { DisplayText(); }

void Text_Button::DisplayText() {
    const int saved = getcolor();
    settextstyle(0, 0, 1);
    settextjustify(1, 1);
    const char* caption = label();
    SetAttrib(static_cast<unsigned>(textwidth(caption) + 20), ATTR_WIDTH);
    SetAttrib(static_cast<unsigned>(textheight(caption) + 18), ATTR_HEIGHT);
    ThreeD_Box::Display();

    const int s = GetAttrib(ATTR_STYLE);
    const int cx = GetAttrib(ATTR_LEFT) + GetAttrib(ATTR_WIDTH) / 2;
    const int cy = GetAttrib(ATTR_TOP) + GetAttrib(ATTR_HEIGHT) / 2 + 1;
    setcolor(8);
    outtextxy(cx + 2 - s, cy + 2 - s, caption);
    setcolor(GetAttrib(ATTR_TCOLOR));
    outtextxy(cx, cy, caption);
    setcolor(saved);
}

void Text_Button::PressButton() { click(*this); }
void Text_Button::MPress() { show_style(*this, kPressed); }
void Text_Button::MRelease() { show_style(*this, kReleased); }
