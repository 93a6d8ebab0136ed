// tarnwick-icon OUT.png: draws the desktop icon with the program's own
// graphics layer (headless) and writes it as a 48x48 palette PNG. A raised
// grey box like the menu's, a sunken black face, and a light red "T!", the
// colour the menu marks a detected level with.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "graphics.h"
#include "host_text.h"
#include "snapshot.h"

namespace {

constexpr int kSize = 48;

void bevel(int left, int top, int right, int bottom, int light, int dark) {
    for (int i = 0; i < 2; ++i) {
        setcolor(light);
        line(left + i, top + i, right - i, top + i);
        line(left + i, top + i, left + i, bottom - i);
        setcolor(dark);
        line(right - i, top + i, right - i, bottom - i);
        line(left + i, bottom - i, right - i, bottom - i);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tarnwick-icon OUT.png\n");
        return 2;
    }
    setenv("TARNWICK_VIDEO", "headless", 1);
    unsetenv("TARNWICK_SCRIPT");
    int driver = 0;
    int mode = 0;
    initgraph(&driver, &mode, "");
    if (graphresult() != 0) {
        std::fprintf(stderr, "tarnwick-icon: %s\n", grapherrormsg(graphresult()).c_str());
        return 1;
    }

    setfillstyle(1, 7);
    bar(0, 0, kSize - 1, kSize - 1);
    bevel(0, 0, kSize - 1, kSize - 1, 15, 8);
    setfillstyle(1, 0);
    bar(6, 6, kSize - 7, kSize - 7);
    bevel(5, 5, kSize - 6, kSize - 6, 8, 15);
    settextstyle(0, 0, 2);
    settextjustify(1, 1);
    setcolor(4);
    outtextxy(kSize / 2 + 1, kSize / 2 + 1, "T!");
    setcolor(12);
    outtextxy(kSize / 2, kSize / 2, "T!");

    std::vector<std::uint8_t> px;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) px.push_back(static_cast<std::uint8_t>(getpixel(x, y)));
    }
    closegraph();
    std::string error;
    if (!write_indexed_png(argv[1], px.data(), kSize, kSize, &error)) {
        std::fprintf(stderr, "tarnwick-icon: %s: %s\n", host_text::quoted(argv[1]).c_str(), error.c_str());
        return 1;
    }
    return 0;
}
