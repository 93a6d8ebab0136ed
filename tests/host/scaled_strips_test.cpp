// A frame's pixel work without a window: the picture's parts scaled into
// bands, and the black around the picture.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "framebuffer.h"
#include "scaled_strips.h"

namespace {

using scaled_strips::Place;
using scaled_strips::Rect;

// Gives each pixel a colour of its own. Multiplying by an odd number and keeping the low 24 bits
// maps different indices below 2^24 to different values, and 640 x 480 is only 307200. A pixel
// taken from the wrong place therefore shows up. The top byte stays zero.
std::vector<std::uint32_t> test_picture() {
    std::vector<std::uint32_t> p(static_cast<std::size_t>(fb::kWidth) * fb::kHeight);
    for (std::size_t i = 0; i < p.size(); ++i) p[i] = static_cast<std::uint32_t>((i * 2654435761u) & 0xFFFFFF);
    return p;
}

// Plays the window: each band handed to put is copied onto a canvas, and the canvas is then
// compared pixel by pixel with the scaled part worked out independently.
TEST(ScaledStrips, BandsHoldThePartScaledAndNothingElseEachWithinItsSize) {
    const std::vector<std::uint32_t> picture = test_picture();
    struct Case {
        fb::Area area;
        Place place;
        std::int64_t most;
        int bands;  // how many, when it matters
    };
    // The limit counts pixels, not bytes. In the last row a picture row is 21 * 2 = 42 wide and 2
    // high, 84 pixels, so 252 holds three of them. In the row before it one scaled row is 63 * 3 =
    // 189 pixels, already over 100. A count of -1 is not checked.
    const Case cases[] = {
        {fb::kScreen, {0, 0, 1}, 48 * 1024, -1},
        {fb::kScreen, {0, 0, 2}, 48 * 1024, -1},
        {fb::kScreen, {7, 3, 3}, 48 * 1024, -1},
        {{0, 0, 1, 1}, {0, 0, 2}, 48 * 1024, 1},
        {{629, 470, 11, 10}, {5, 9, 2}, 48 * 1024, 1},  // the bottom right corner
        {{13, 17, 21, 19}, {1, 0, 3}, 100, 19},         // a band smaller than a scaled row: one row each
        {{13, 17, 21, 19}, {1, 0, 2}, 42 * 2 * 3, 7},   // three scaled rows a band: 6 bands of 3, one of 1
    };
    for (const Case& c : cases) {
        const int s = c.place.scale;
        const int width = c.place.x + fb::kWidth * s, height = c.place.y + fb::kHeight * s;
        // The fill has its top byte set, which no picture pixel has, so an untouched place differs
        // even from a black pixel that was sent.
        std::vector<std::uint32_t> canvas(static_cast<std::size_t>(width) * height, 0xFF000000u);
        std::vector<std::uint32_t> buffer;
        int bands = 0;
        const auto put = [&](const Rect& r, const std::uint32_t* px) {
            ++bands;
            EXPECT_EQ(r.w, c.area.w * s);
            EXPECT_EQ(r.h % s, 0);
            // A band may pass the limit only when it is a single scaled row, the least that can be
            // sent.
            EXPECT_TRUE(static_cast<std::int64_t>(r.w) * r.h <= c.most || r.h == s) << r.w << "x" << r.h;
            for (int y = 0; y < r.h; ++y)
                for (int x = 0; x < r.w; ++x) {
                    // The rectangle is in window coordinates with the place already added, while
                    // the band's pixels are packed with r.w to a row.
                    std::uint32_t& at = canvas[static_cast<std::size_t>(r.y + y) * width + r.x + x];
                    EXPECT_EQ(at, 0xFF000000u) << "sent twice";
                    at = px[static_cast<std::size_t>(y) * r.w + x];
                }
        };
        scaled_strips::each(picture.data(), c.area, c.place, c.most, buffer, put);
        if (c.bands >= 0) {
            EXPECT_EQ(bands, c.bands);
        }
        // Keeps only the first wrong pixel and ends both loops, so a bad case gives one message.
        std::string where;
        for (int y = 0; y < height && where.empty(); ++y)
            for (int x = 0; x < width && where.empty(); ++x) {
                const int sx = (x - c.place.x) / s, sy = (y - c.place.y) / s;
                // The comparison with the place is needed because division rounds toward zero:
                // with the place at 7 and scale 3, x = 6 gives -1 / 3 = 0 and would pass for
                // column 0.
                const bool inside = x >= c.place.x && y >= c.place.y && sx >= c.area.x && sx < c.area.x + c.area.w &&
                                    sy >= c.area.y && sy < c.area.y + c.area.h;
                const std::uint32_t want =
                    inside ? picture[static_cast<std::size_t>(sy) * fb::kWidth + sx] : 0xFF000000u;
                if (canvas[static_cast<std::size_t>(y) * width + x] != want)
                    where = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
            }
        EXPECT_EQ(where, "") << "area " << c.area.x << "," << c.area.y << " " << c.area.w << "x" << c.area.h
                             << " scale " << s;
    }
}

// Counts how often each window pixel is covered: once outside the picture, and not at all inside
// it, so neither a gap nor an overlap passes.
TEST(ScaledStrips, TheBlackAroundCoversTheWindowOutsideThePictureOnce) {
    struct Case {
        int width, height;
        Place place;
        std::size_t parts;
    };
    // In the third row the picture is 1280 x 960, leaving 10 columns on the left, 11 on the right
    // and 20 rows above and below. In the last it spans -20 to 620 and -40 to 440, past every
    // edge.
    const Case cases[] = {
        {640, 480, {0, 0, 1}, 0},      // the picture fills the window
        {1280, 960, {0, 0, 2}, 0},
        {1301, 1000, {10, 20, 2}, 4},  // centred, odd leftovers
        {700, 480, {30, 0, 1}, 2},     // wider only
        {600, 400, {-20, -40, 1}, 0},  // a window smaller than the picture
    };
    for (const Case& c : cases) {
        const std::vector<Rect> around = scaled_strips::around(c.width, c.height, c.place);
        EXPECT_EQ(around.size(), c.parts) << c.width << "x" << c.height;
        std::vector<int> hits(static_cast<std::size_t>(c.width) * c.height, 0);
        for (const Rect& r : around) {
            // A side with nothing to cover must be left out of the list, not given as an empty
            // rectangle.
            ASSERT_GT(r.w, 0);
            ASSERT_GT(r.h, 0);
            for (int y = r.y; y < r.y + r.h; ++y)
                for (int x = r.x; x < r.x + r.w; ++x) ++hits[static_cast<std::size_t>(y) * c.width + x];
        }
        const int s = c.place.scale;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const bool picture = x >= c.place.x && x < c.place.x + fb::kWidth * s && y >= c.place.y &&
                                     y < c.place.y + fb::kHeight * s;
                ASSERT_EQ(hits[static_cast<std::size_t>(y) * c.width + x], picture ? 0 : 1)
                    << "(" << x << ", " << y << ") of " << c.width << "x" << c.height;
            }
    }
}

}  // namespace
