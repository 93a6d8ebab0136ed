// Text measuring and placement in both fonts, under every justification.
#include <cstring>
#include <string>

#include "screen_fixture.h"
#include "fonts.h"

using Gfx = Screen;

TEST_F(Gfx, BitmapFontMeasuresEightPixelsPerSize) {
    for (int size : {1, 2, 3}) {
        settextstyle(0, 0, size);
        EXPECT_EQ(textwidth("abc"), 24 * size);
        EXPECT_EQ(textwidth(""), 0);
        EXPECT_EQ(textheight("abc"), 8 * size);
    }
    settextstyle(0, 0, 1);
    EXPECT_EQ(textwidth("Enter to Run DOOM"), 136) << "17 characters";
}

TEST_F(Gfx, StrokedFontHeightDependsOnSizeOnly) {
    settextstyle(10, 0, 4);
    const int h = textheight("The Tarnwick!");
    EXPECT_EQ(textheight("a"), h);
    EXPECT_EQ(textheight("gjpqy"), h);
    EXPECT_EQ(textheight(""), h);
    EXPECT_GE(h, 30);
    EXPECT_LE(h, 40);
    settextstyle(10, 0, 2);
    EXPECT_LT(textheight("x"), h);
    EXPECT_GT(textwidth("The Tarnwick!"), textwidth("The"));
    settextstyle(10, 0, 4);
    EXPECT_EQ(textwidth("ii"), 2 * textwidth("i"));
}

TEST_F(Gfx, PcCharacterSetGlyphs) {
    const std::uint8_t* block = fonts::bitmap_glyph(0xDB);  // full block
    for (int r = 0; r < 8; ++r) EXPECT_EQ(block[r], 0xFF);
    const std::uint8_t* lower = fonts::bitmap_glyph(0xDC);  // lower half block
    EXPECT_EQ(lower[0], 0x00);
    EXPECT_EQ(lower[7], 0xFF);
    const std::uint8_t* space = fonts::bitmap_glyph(' ');
    for (int r = 0; r < 8; ++r) EXPECT_EQ(space[r], 0);
    // Every printable ASCII character has ink, and no two look the same.
    for (int c = 33; c < 127; ++c) {
        const std::uint8_t* g = fonts::bitmap_glyph(static_cast<unsigned char>(c));
        int ink = 0;
        for (int r = 0; r < 8; ++r) ink |= g[r];
        EXPECT_NE(ink, 0) << char(c);
        for (int d = 33; d < c; ++d)
            EXPECT_NE(std::memcmp(g, fonts::bitmap_glyph(static_cast<unsigned char>(d)), 8), 0) << char(c) << char(d);
    }
}

TEST_F(Gfx, TextSetsOnlyGlyphPixels) {
    paint(5);
    setcolor(14);
    outtextxy(100, 100, "A B");
    // The space between the letters keeps the background.
    for (int y = 100; y < 108; ++y)
        for (int x = 108; x < 116; ++x) ASSERT_EQ(px(x, y), 5);
    EXPECT_GT(count(14), 10);
    // Redrawing in the background colour erases it.
    setcolor(5);
    outtextxy(100, 100, "A B");
    EXPECT_EQ(count(5), 640 * 480);
}

// Where the text box lands for each justification: left at x, x - w/2 or
// x - w; top at y (top), y - h/2 (centre) or y - h (bottom).
TEST_F(Gfx, PlacementUnderEveryJustification) {
    const char block[] = "\xDB\xDB\xDB";  // ink fills the whole cells
    for (int size : {1, 2}) {
        for (int h = 0; h <= 2; ++h) {
            for (int v = 0; v <= 2; ++v) {
                cleardevice();
                settextstyle(0, 0, size);
                settextjustify(h, v);
                setcolor(15);
                outtextxy(300, 200, block);
                const int w = textwidth(block), ht = textheight(block);
                const int left = 300 - (h == 0 ? 0 : h == 1 ? w / 2 : w);
                const int top = 200 - (v == 2 ? 0 : v == 1 ? ht / 2 : ht);
                int l, t, r, b;
                ASSERT_TRUE(ink_box(15, l, t, r, b));
                EXPECT_EQ(l, left) << "font 0 size " << size << " justify " << h << "," << v;
                EXPECT_EQ(t, top) << "font 0 size " << size << " justify " << h << "," << v;
                EXPECT_EQ(r, left + w - 1);
                EXPECT_EQ(b, top + ht - 1);
            }
        }
    }
    // The stroked font: a capital's ink runs from the top of the text box to
    // its last row (the baseline), inside the measured width.
    for (int h = 0; h <= 2; ++h) {
        for (int v = 0; v <= 2; ++v) {
            cleardevice();
            settextstyle(10, 0, 4);
            settextjustify(h, v);
            outtextxy(300, 200, "HIH");
            const int w = textwidth("HIH"), ht = textheight("HIH");
            const int left = 300 - (h == 0 ? 0 : h == 1 ? w / 2 : w);
            const int top = 200 - (v == 2 ? 0 : v == 1 ? ht / 2 : ht);
            int l, t, r, b;
            ASSERT_TRUE(ink_box(15, l, t, r, b));
            EXPECT_EQ(t, top) << "font 10 justify " << h << "," << v;
            EXPECT_EQ(b, top + ht - 1) << "font 10 justify " << h << "," << v;
            EXPECT_GE(l, left);
            EXPECT_LE(l, left + 8) << "small left bearing";
            EXPECT_LT(r, left + w);
            EXPECT_GE(r, left + w - 8) << "small right bearing";
        }
    }
}

TEST_F(Gfx, MenuTextPositions) {
    // Left/top: the cell's top-left corner is the given point.
    setcolor(14);
    outtextxy(126, 101, "\xDB");
    int l, t, r, b;
    ASSERT_TRUE(ink_box(14, l, t, r, b));
    EXPECT_EQ(l, 126);
    EXPECT_EQ(t, 101);
    // Left, vertically centred (selector and check box labels): rows y-4 .. y+3.
    cleardevice();
    settextjustify(0, 1);
    outtextxy(360, 50, "\xDB");
    ASSERT_TRUE(ink_box(14, l, t, r, b));
    EXPECT_EQ(t, 46);
    EXPECT_EQ(b, 53);
    // Centred both ways (text buttons): a 17-character label at (cx, cy).
    cleardevice();
    settextjustify(1, 1);
    outtextxy(300, 300, std::string(17, '\xDB').c_str());
    ASSERT_TRUE(ink_box(14, l, t, r, b));
    EXPECT_EQ(l, 300 - 68);
    EXPECT_EQ(r, 300 + 67);
    EXPECT_EQ(t, 296);
}
