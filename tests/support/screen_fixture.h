// Shared set-up of the drawing tests (graphics layer and gadgets): headless
// graphics on a fresh screen, and small pixel probes.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "framebuffer.h"
#include "graphics.h"
#include "platform_state.h"

class Screen : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TARNWICK_VIDEO", "headless", 1);
        platform_state::reset();
        ASSERT_GE(registerfarbgidriver(&EGAVGA_driver_image), 0);
        ASSERT_EQ(registerfarbgifont(&BOLD_font_image), 10);
        int d = 9, m = 2;
        initgraph(&d, &m, "");
        ASSERT_EQ(graphresult(), grOk);
    }
    void TearDown() override { closegraph(); }

    static int px(int x, int y) { return fb::pixels()[static_cast<std::size_t>(y * fb::kWidth + x)]; }
    static void paint(int c) {
        setfillstyle(1, c);
        bar(0, 0, 639, 479);
    }
    struct Box {
        int l = fb::kWidth, t = fb::kHeight, r = -1, b = -1;
        bool empty() const { return r < 0; }
    };
    // Bounding box of the pixels of colour c inside (l, t)-(r, b).
    static Box ink(int c, int l = 0, int t = 0, int r = fb::kWidth - 1, int b = fb::kHeight - 1) {
        Box k;
        for (int y = t; y <= b; ++y)
            for (int x = l; x <= r; ++x)
                if (px(x, y) == c) {
                    k.l = std::min(k.l, x), k.r = std::max(k.r, x);
                    k.t = std::min(k.t, y), k.b = std::max(k.b, y);
                }
        return k;
    }
    // The same box as four numbers; false when there is no such pixel.
    static bool ink_box(int c, int& l, int& t, int& r, int& b) {
        const Box k = ink(c);
        l = k.l, t = k.t, r = k.r, b = k.b;
        return !k.empty();
    }
    static int count(int c) {
        int n = 0;
        for (std::uint8_t v : fb::pixels()) n += v == c;
        return n;
    }
};
