// Shared set-up of the graphics tests: headless backend, fresh screen.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "framebuffer.h"
#include "graphics.h"

// Gives each test its own graphics session, opened in SetUp and closed in TearDown, with helpers
// that read the framebuffer array directly.
class Gfx : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TARNWICK_VIDEO", "headless", 1);
        ASSERT_GE(registerfarbgidriver(&EGAVGA_driver_image), 0);
        // The returned 10 is the font number that settextstyle takes later.
        ASSERT_EQ(registerfarbgifont(&BOLD_font_image), 10);
        int d = 9, m = 2;
        initgraph(&d, &m, "");
        ASSERT_EQ(graphresult(), grOk);
    }
    void TearDown() override { closegraph(); }

    // Rows are stored one after another without a bounds check, so x and y must be on the screen:
    // x -1 would read the end of the previous row.
    static int px(int x, int y) { return fb::pixels()[static_cast<std::size_t>(y * fb::kWidth + x)]; }
    static void fill_screen(int c) {
        setfillstyle(1, c);
        bar(0, 0, 639, 479);
    }
    // Pixels of colour c, as a bounding box; false when there are none.
    static bool ink_box(int c, int& l, int& t, int& r, int& b) {
        // Starts inside out, so the first match sets all four sides and r stays -1 if there is
        // none.
        l = fb::kWidth, t = fb::kHeight, r = -1, b = -1;
        for (int y = 0; y < fb::kHeight; ++y)
            for (int x = 0; x < fb::kWidth; ++x)
                if (px(x, y) == c) {
                    l = std::min(l, x), r = std::max(r, x), t = std::min(t, y), b = std::max(b, y);
                }
        return r >= 0;
    }
    static int count(int c) {
        int n = 0;
        for (std::uint8_t v : fb::pixels()) n += v == c;
        return n;
    }
};
