// Shared set-up of the gadget tests: headless graphics on a fresh screen,
// and small pixel probes.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "framebuffer.h"
#include "graphics.h"

class Screen : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TARNWICK_VIDEO", "headless", 1);
        ASSERT_GE(registerfarbgidriver(&EGAVGA_driver_image), 0);
        ASSERT_GE(registerfarbgifont(&BOLD_font_image), 0);
        int d = 9, m = 2;
        initgraph(&d, &m, "");
        ASSERT_EQ(graphresult(), grOk);
    }
    void TearDown() override { closegraph(); }

    static int px(int x, int y) { return getpixel(x, y); }
    static void paint(int c) {
        setfillstyle(1, c);
        bar(0, 0, 639, 479);
    }
    struct Box {
        int l = 640, t = 480, r = -1, b = -1;
        bool empty() const { return r < 0; }
    };
    // Bounding box of the pixels of colour c inside (l, t)-(r, b).
    static Box ink(int c, int l = 0, int t = 0, int r = 639, int b = 479) {
        Box k;
        for (int y = t; y <= b; ++y)
            for (int x = l; x <= r; ++x)
                if (px(x, y) == c) {
                    k.l = std::min(k.l, x), k.r = std::max(k.r, x);
                    k.t = std::min(k.t, y), k.b = std::max(k.b, y);
                }
        return k;
    }
};
