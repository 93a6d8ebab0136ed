// ThreeD_Box: the root gadget. Position, size, look attributes and an owned
// label, addressed by attribute number.
#pragma once

#include <cstdint>

// Attribute numbers for SetAttrib / GetAttrib.
enum : unsigned {
    ATTR_TOP = 1,
    ATTR_LEFT = 2,
    ATTR_WIDTH = 3,
    ATTR_HEIGHT = 4,
    ATTR_OUTLINE = 5,
    ATTR_DEPTH = 6,
    ATTR_STYLE = 7,
    ATTR_TCOLOR = 8,
};

class ThreeD_Box {
public:
    // A 50x50 raised box at (0, 0), depth 2, outline on, text colour 0, no text.
    ThreeD_Box();
    ThreeD_Box(unsigned t, unsigned l, unsigned w, unsigned h, unsigned ol, unsigned d, unsigned s,
               unsigned tc);
    virtual ~ThreeD_Box();
    ThreeD_Box(const ThreeD_Box&) = delete;
    ThreeD_Box& operator=(const ThreeD_Box&) = delete;

    // Draws the bevelled box (style 1 raised, else sunken), face 7, and the
    // black outline frame when outline is 1. Leaves colour 0, solid fill 7,
    // solid thin lines.
    void Display();
    // Stores a copy of TEXT the first time; always returns the stored text
    // (never replaced afterwards).
    char* TDText(const char* TEXT);
    // Value first, attribute number (1-8) second; other numbers are ignored.
    void SetAttrib(unsigned value, unsigned type);
    // The attribute's value, or 0 for a number outside 1-8.
    int GetAttrib(unsigned type);
    // 1 when left <= MX <= left + width and top <= MY <= top + height,
    // compared as unsigned 16-bit numbers; else 0.
    virtual int ChkMousePos(int MX, int MY);

protected:
    // The bevelled rectangle shared by the box and the check box: the
    // upper-left bevel, the lower-right bevel and the face, each one flat
    // colour, then the black outline frame when outline is 1. Leaves colour
    // 0, solid fill in the face colour and solid thin lines.
    void DrawFrame(int upper_colour, int lower_colour, int face_colour);
    // The stored label, or "" when the gadget has none (its copy failed).
    const char* label();

private:
    void DELETE_TEXT();

    std::uint16_t top;
    std::uint16_t left;
    std::uint16_t width;
    std::uint16_t height;
    std::uint16_t outline;
    std::uint16_t depth;
    std::uint16_t style;
    std::uint16_t tcolor;
    char* text;
};
