/*
 * Keeps a gadget's position, size and look as eight 16-bit numbers, owns its label text and paints
 * the bevelled frame. Subclasses reach the numbers through SetAttrib and GetAttrib and the text
 * through TDText and label, since the fields are private. Display and DrawFrame use the values as
 * they stand at the call, so a subclass that sizes itself sets them before drawing.
 */
#include "threed_box.h"

#include <cstdlib>
#include <cstring>

#include "graphics.h"

ThreeD_Box::ThreeD_Box()
    : top(0), left(0), width(50), height(50), outline(1), depth(2), style(1), tcolor(0),
      text(nullptr) {}

ThreeD_Box::ThreeD_Box(unsigned t, unsigned l, unsigned w, unsigned h, unsigned ol, unsigned d,
                       unsigned s, unsigned tc)
    : top(static_cast<std::uint16_t>(t)),
      left(static_cast<std::uint16_t>(l)),
      width(static_cast<std::uint16_t>(w)),
      height(static_cast<std::uint16_t>(h)),
      outline(static_cast<std::uint16_t>(ol)),
      depth(static_cast<std::uint16_t>(d)),
      style(static_cast<std::uint16_t>(s)),
      tcolor(static_cast<std::uint16_t>(tc)),
      text(nullptr) {}

ThreeD_Box::~ThreeD_Box() { DELETE_TEXT(); }

void ThreeD_Box::DELETE_TEXT() {
    std::free(text);
    text = nullptr;
}

void ThreeD_Box::Display() {
    DrawFrame(style == 1 ? 15 : 8, style == 1 ? 8 : 15, 7);
}

void ThreeD_Box::DrawFrame(int upper_colour, int lower_colour, int face_colour) {
    const int L = left, T = top, W = width, H = height, D = depth;

    setlinestyle(0, 0, 1);
    setcolor(upper_colour);
    setfillstyle(1, upper_colour);
    // Each bevel is an L-shaped strip, mitred at the upper right and lower left corners where the
    // two meet. For a 50 by 50 box at (10, 10) with depth 2 this path starts (10, 10), (60, 10),
    // (58, 12), (12, 12).
    const int upper[14] = {L, T, L + W, T, L + W - D, T + D, L + D, T + D,
                           L + D, T + H - D, L, T + H, L, T};
    fillpoly(7, upper);

    setfillstyle(1, lower_colour);
    setcolor(lower_colour);
    const int lower[14] = {L + W, T, L + W, T + H, L, T + H, L + D, T + H - D,
                           L + W - D, T + H - D, L + W - D, T + D, L + W, T};
    fillpoly(7, lower);

    setfillstyle(1, face_colour);
    setcolor(face_colour);
    bar(L + D, T + D, L + W - D, T + H - D);

    setcolor(0);
    // The frame lies one pixel outside the box, so it takes up space beyond width and height.
    if (outline == 1) rectangle(L - 1, T - 1, L + W + 1, T + H + 1);
}

char* ThreeD_Box::TDText(const char* TEXT) {
    // The first text stays for the gadget's life. A failed copy leaves the
    // gadget without text (null result); the subclasses then draw no label.
    if (text == nullptr && TEXT != nullptr) {
        const std::size_t n = std::strlen(TEXT) + 1;
        text = static_cast<char*>(std::malloc(n));
        if (text != nullptr) std::memcpy(text, TEXT, n);
    }
    return text;
}

// The lookup goes through TDText, which stores the fallback when there is no text yet; a gadget
// must get its real text before it is first drawn, or that text is ignored.
const char* ThreeD_Box::label() {
    const char* t = TDText("");
    return t != nullptr ? t : "";
}

void ThreeD_Box::SetAttrib(unsigned value, unsigned type) {
    // Values are cut to 16 bits, so -1 is stored as 65535 and GetAttrib never returns a negative
    // number.
    const auto v = static_cast<std::uint16_t>(value);
    switch (type) {
        case ATTR_TOP: top = v; break;
        case ATTR_LEFT: left = v; break;
        case ATTR_WIDTH: width = v; break;
        case ATTR_HEIGHT: height = v; break;
        case ATTR_OUTLINE: outline = v; break;
        case ATTR_DEPTH: depth = v; break;
        case ATTR_STYLE: style = v; break;
        case ATTR_TCOLOR: tcolor = v; break;
        default: break;
    }
}

int ThreeD_Box::GetAttrib(unsigned type) {
    switch (type) {
        case ATTR_TOP: return top;
        case ATTR_LEFT: return left;
        case ATTR_WIDTH: return width;
        case ATTR_HEIGHT: return height;
        case ATTR_OUTLINE: return outline;
        case ATTR_DEPTH: return depth;
        case ATTR_STYLE: return style;
        case ATTR_TCOLOR: return tcolor;
        default: return 0;
    }
}

int ThreeD_Box::ChkMousePos(int MX, int MY) {
    // Unsigned comparison: a negative coordinate becomes a large number and
    // lies beyond every box.
    const unsigned x = static_cast<std::uint16_t>(MX);
    const unsigned y = static_cast<std::uint16_t>(MY);
    // The far edges wrap at 16 bits too: left 65530 with width 10 gives 4, which is below left, so
    // no point hits.
    const unsigned right = static_cast<std::uint16_t>(left + width);
    const unsigned bottom = static_cast<std::uint16_t>(top + height);
    return (x >= left && x <= right && y >= top && y <= bottom) ? 1 : 0;
}
