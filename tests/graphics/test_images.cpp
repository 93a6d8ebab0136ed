// Image blocks: size, layout, XOR and the other put operations.
#include <vector>

#include "screen_fixture.h"

using Gfx = Screen;

namespace {

// Builds an image block by hand: width - 1 and height - 1 as 16-bit little-endian numbers, then
// 0xFF throughout. With each plane bit set, every pixel has colour 15, so an XOR put inverts what
// lies beneath.
std::vector<std::uint8_t> all_bits_image(int w, int h) {
    std::vector<std::uint8_t> img(imagesize(0, 0, w - 1, h - 1), 0xFF);
    img[0] = static_cast<std::uint8_t>((w - 1) & 0xFF);
    img[1] = static_cast<std::uint8_t>((w - 1) >> 8);
    img[2] = static_cast<std::uint8_t>((h - 1) & 0xFF);
    img[3] = static_cast<std::uint8_t>((h - 1) >> 8);
    return img;
}

}  // namespace

TEST_F(Gfx, ImagesizeCountsHeaderAndFourPlanesPerRow) {
    // One to eight pixels share one byte per plane, so widths 1 and 8 both need four bytes a row
    // after the four-byte header; the ninth pixel adds four more.
    EXPECT_EQ(imagesize(0, 0, 0, 0), 4u + 4u);
    EXPECT_EQ(imagesize(0, 0, 7, 0), 4u + 4u);
    EXPECT_EQ(imagesize(0, 0, 8, 0), 4u + 8u);
    // 195 pixels round up to 25 bytes per plane, giving 4 + 4 * 25 * 13 = 1304 bytes.
    EXPECT_EQ(imagesize(0, 0, 194, 12), 4u + 4u * 25u * 13u);
    EXPECT_EQ(imagesize(194, 12, 0, 0), imagesize(0, 0, 194, 12));
}

TEST_F(Gfx, GetimageWritesWidthAndHeightMinusOneLittleEndian) {
    // A width of 300 stores 299, which is 0x2B then 0x01, so the high byte matters too.
    std::vector<std::uint8_t> img(imagesize(0, 0, 299, 1));
    getimage(0, 0, 299, 1, img.data());
    EXPECT_EQ(img[0] | (img[1] << 8), 299);
    EXPECT_EQ(img[2] | (img[3] << 8), 1);
}

TEST_F(Gfx, CopyRoundTripsEveryColour) {
    for (int c = 0; c < 16; ++c) putpixel(10 + c, 10, c);
    std::vector<std::uint8_t> img(imagesize(10, 10, 25, 11));
    getimage(10, 10, 25, 11, img.data());
    putimage(100, 200, img.data(), COPY_PUT);
    for (int c = 0; c < 16; ++c) EXPECT_EQ(px(100 + c, 200), c);
    // NOT_PUT writes the inverted source over the copy: colour 3 becomes 12, whatever was there
    // before.
    putimage(100, 200, img.data(), NOT_PUT);
    for (int c = 0; c < 16; ++c) EXPECT_EQ(px(100 + c, 200), 15 - c);
}

TEST_F(Gfx, XorPutTwiceRestoresTheScreen) {
    for (int c = 0; c < 16; ++c) {
        setfillstyle(1, c);
        bar(c * 40, 0, c * 40 + 39, 479);
    }
    setcolor(14);
    outtextxy(5, 5, "under the highlight");
    const auto before = fb::pixels();
    const auto img = all_bits_image(187, 13);
    putimage(123, 45, img.data(), XOR_PUT);
    EXPECT_NE(fb::pixels(), before);
    for (int c = 0; c < 16; ++c) {
        const int x = c * 40 + 20;
        // Only the bars whose middle lies under the block are checked, x 140 to 300, which are
        // colours 3 to 7.
        if (x >= 123 && x < 123 + 187) {
            EXPECT_EQ(px(x, 50), c ^ 15);
        }
    }
    // The pixels just left, right and below the block must keep their old colours.
    EXPECT_EQ(px(122, 50), before[50 * 640 + 122]);
    EXPECT_EQ(px(123 + 187, 50), before[50 * 640 + 123 + 187]);
    EXPECT_EQ(px(130, 45 + 13), before[58 * 640 + 130]);
    putimage(123, 45, img.data(), XOR_PUT);
    EXPECT_EQ(fb::pixels(), before);
}

TEST_F(Gfx, HighlightTurnsYellowOnBlackIntoBlueOnWhite) {
    settextstyle(0, 0, 1);
    setcolor(14);
    outtextxy(126, 101, "DOOM2.WAD");
    const auto img = all_bits_image(195, 13);
    putimage(118, 98, img.data(), XOR_PUT);
    int yellow = 0, ink = 0, paper = 0;
    for (int y = 98; y <= 110; ++y)
        for (int x = 118; x <= 312; ++x) {
            const int v = px(x, y);
            yellow += v == 14;
            ink += v == 1;
            paper += v == 15;
        }
    EXPECT_EQ(yellow, 0);
    EXPECT_GT(ink, 20);
    // 14 ^ 15 is 1 and 0 ^ 15 is 15, so letters and background must account for all 2535 pixels of
    // the block.
    EXPECT_EQ(ink + paper, 195 * 13);
}

TEST_F(Gfx, PutimageClipsAtTheEdges) {
    const auto img = all_bits_image(40, 30);
    for (auto [x, y] : std::vector<std::pair<int, int>>{{-20, 100}, {620, 100}, {300, -15}, {300, 465}, {-1000, -1000}}) {
        cleardevice();
        putimage(x, y, img.data(), XOR_PUT);
        int onscreen = 0;
        for (int yy = y; yy < y + 30; ++yy)
            for (int xx = x; xx < x + 40; ++xx) onscreen += xx >= 0 && xx < 640 && yy >= 0 && yy < 480;
        // On a cleared screen XOR with 15 leaves 15, so the count is the visible part of the
        // block. At (-20, 100) that is 20 * 30 = 600 pixels, and at (-1000, -1000) none.
        EXPECT_EQ(count(15), onscreen) << x << "," << y;
    }
}
