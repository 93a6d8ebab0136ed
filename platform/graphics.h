// The graphics layer: a BGI-style API drawing into one 640x480 framebuffer of
// colour indices 0-15 (the standard 16-colour VGA palette).
//
// Contract shared by every caller:
//  * Coordinates are absolute screen pixels, x right, y down; there is no
//    viewport. Anything outside the screen is clipped, never written.
//  * The drawing state (colour, line style and thickness, fill style and
//    colour, text font/direction/size/justification) is global state of the
//    layer. initgraph() resets it to the defaults: colour 15, solid thin
//    lines, solid fill in colour 15, font 0, horizontal, size 1,
//    justification (0, 2) (left, top).
//  * Drawing never waits for the display; the backend shows the framebuffer
//    from the input polls and pauses.
#pragma once

#include <cstdint>
#include <string>

#include "graph_errors.h"

// The VGA driver and the bold stroked font held in the program image; the
// program registers these with registerfarbgidriver / registerfarbgifont.
struct BgiDriverImage { const char* name; };
struct BgiFontImage { const char* name; int font_number; };
extern const BgiDriverImage EGAVGA_driver_image;
extern const BgiFontImage BOLD_font_image;

// Registers the in-program VGA driver. Also chooses the video backend
// (video.h) and checks that it can start: returns the driver number (>= 0) or a negative error
// code whose grapherrormsg() text says why (for example "no display available").
int registerfarbgidriver(const void* driver);
// Registers the in-program bold font; returns its font number (10) or a negative code.
int registerfarbgifont(const void* font);

// Driver 9 (VGA), mode 2 (640x480x16), empty path: opens the screen, titled
// as window_title::get() says. When it cannot be opened, graphresult() and
// *graphdriver give the error code and grapherrormsg() the reason.
void initgraph(int* graphdriver, int* graphmode, const char* pathtodriver);
int graphresult();
// Leaves graphics mode: the window (if any) closes, so another program gets the screen.
void closegraph();
// Plain-words text for an error code. Returns a copy, never a static buffer.
std::string grapherrormsg(int errorcode);
// The drawing state at its defaults and no error held (platform_state::reset).
void graphics_reset();

int getmaxx();  // 639
int getmaxy();  // 479

void cleardevice();  // whole screen to colour 0
void setcolor(int color);
int getcolor();
void putpixel(int x, int y, int color);
int getpixel(int x, int y);  // 0 outside the screen

// linestyle 0 (solid) is the only style used; thickness 1 or 3.
void setlinestyle(int linestyle, unsigned upattern, int thickness);
// pattern 0 (empty: background colour) or 1 (solid) in colour `color`.
void setfillstyle(int pattern, int color);

// font 0: 8x8 bitmap, size n draws 8n x 8n cells. font 10: the stroked bold
// font scaled by size. direction 0 (horizontal) only.
void settextstyle(int font, int direction, int charsize);
// horiz 0 left, 1 centre, 2 right; vert 0 bottom, 1 centre, 2 top.
void settextjustify(int horiz, int vert);
struct textsettingstype {
    int font;
    int direction;
    int charsize;
    int horiz;
    int vert;
};
void gettextsettings(textsettingstype* texttypeinfo);

// Lines and rectangles in the current colour and line thickness; both end
// points included.
void line(int x1, int y1, int x2, int y2);
void rectangle(int left, int top, int right, int bottom);
// Filled rectangle in the fill style, both corners included, no outline.
void bar(int left, int top, int right, int bottom);
// Fills the closed polygon of numpoints x,y pairs with the fill style and
// outlines it in the current colour and line style.
void fillpoly(int numpoints, const int* polypoints);
void fillpoly(int numpoints, const std::int16_t* polypoints);
// Filled ellipse: interior in the fill style, outline in the current colour.
void fillellipse(int x, int y, int xradius, int yradius);
// Filled pie slice from stangle to endangle (degrees, counter-clockwise from
// three o'clock): filled with the fill style, outlined in the current colour.
void sector(int x, int y, int stangle, int endangle, int xradius, int yradius);

// Sets only the glyph pixels, in the current colour, font, size and justification.
void outtextxy(int x, int y, const char* textstring);
// Measured in the current font and size; textheight depends on font and size only.
int textwidth(const char* textstring);
int textheight(const char* textstring);

// Image blocks: two 16-bit words (width - 1, height - 1), then 4 bit planes per
// row (plane 0 first), each row of a plane ceil(width / 8) bytes, MSB leftmost.
// Data with every bit set is colour 15 in every pixel.
unsigned imagesize(int left, int top, int right, int bottom);
void getimage(int left, int top, int right, int bottom, void* bitmap);
enum putimage_ops { COPY_PUT = 0, XOR_PUT = 1, OR_PUT = 2, AND_PUT = 3, NOT_PUT = 4 };
void putimage(int left, int top, const void* bitmap, int op);
