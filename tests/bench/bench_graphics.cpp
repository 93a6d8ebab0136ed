// The drawing calls a menu redraw is made of.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "framebuffer.h"
#include "graphics.h"

namespace {

void start() {
    int d = 9, m = 2;
    initgraph(&d, &m, "");
}

void BM_Cleardevice(benchmark::State& state) {
    start();
    for (auto _ : state) {
        cleardevice();
        benchmark::DoNotOptimize(fb::pixels().data());
    }
}
BENCHMARK(BM_Cleardevice);

void BM_FullScreenBar(benchmark::State& state) {
    start();
    setfillstyle(1, 7);
    for (auto _ : state) {
        bar(0, 0, 639, 479);
        benchmark::DoNotOptimize(fb::pixels().data());
    }
}
BENCHMARK(BM_FullScreenBar);

// The upper-left bevel of the menu frame (600x450, depth 2).
void BM_BevelFillpoly(benchmark::State& state) {
    start();
    const int L = 20, T = 10, W = 600, H = 450, D = 2;
    const int pts[] = {L, T, L + W, T, L + W - D, T + D, L + D, T + D, L + D, T + H - D, L, T + H, L, T};
    setcolor(15);
    setfillstyle(1, 15);
    for (auto _ : state) {
        fillpoly(7, pts);
        benchmark::DoNotOptimize(fb::pixels().data());
    }
}
BENCHMARK(BM_BevelFillpoly);

void BM_LabelFont0(benchmark::State& state) {
    start();
    settextstyle(0, 0, 1);
    settextjustify(1, 1);
    setcolor(14);
    for (auto _ : state) {
        outtextxy(320, 240, "Enter to Run DOOM");
        benchmark::DoNotOptimize(fb::pixels().data());
    }
}
BENCHMARK(BM_LabelFont0);

void BM_TitleFont10(benchmark::State& state) {
    start();
    settextstyle(10, 0, 4);
    settextjustify(1, 1);
    setcolor(1);
    for (auto _ : state) {
        outtextxy(319, 32, "The Tarnwick!");
        benchmark::DoNotOptimize(fb::pixels().data());
    }
}
BENCHMARK(BM_TitleFont10);

// The list box highlight: one row of 187x13 pixels.
void BM_XorPutimageRow(benchmark::State& state) {
    start();
    std::vector<std::uint8_t> img(imagesize(0, 0, 186, 12), 0xFF);
    img[0] = 186;
    img[1] = 0;
    img[2] = 12;
    img[3] = 0;
    for (auto _ : state) {
        putimage(118, 98, img.data(), XOR_PUT);
        benchmark::DoNotOptimize(fb::pixels().data());
    }
}
BENCHMARK(BM_XorPutimageRow);

// Roughly what a full menu redraw draws: the frame, a list box with 25
// rows, two arrow buttons, two text buttons, 30 selectors, a check box and
// the title.
void bevel(int L, int T, int W, int H, int D, int ul, int lr, int face) {
    setlinestyle(0, 0, 1);
    setcolor(ul);
    setfillstyle(1, ul);
    const int a[] = {L, T, L + W, T, L + W - D, T + D, L + D, T + D, L + D, T + H - D, L, T + H, L, T};
    fillpoly(7, a);
    setcolor(lr);
    setfillstyle(1, lr);
    const int b[] = {L + W, T, L + W, T + H, L, T + H, L + D, T + H - D, L + W - D, T + H - D, L + W - D, T + D, L + W, T};
    fillpoly(7, b);
    setfillstyle(1, face);
    bar(L + D, T + D, L + W - D, T + H - D);
}

void BM_MenuLikeRedraw(benchmark::State& state) {
    start();
    for (auto _ : state) {
        cleardevice();
        bevel(20, 10, 600, 450, 2, 15, 8, 7);
        bevel(115, 95, 200, 306, 3, 8, 15, 0);
        settextstyle(0, 0, 1);
        settextjustify(0, 2);
        setcolor(14);
        for (int r = 0; r < 25; ++r) outtextxy(126, 101 + 12 * r, "EVITER~1.WAD");
        for (int i = 0; i < 2; ++i) {
            bevel(60, 95 + 270 * i, 32, 33, 2, 15, 8, 7);
            setlinestyle(0, 0, 3);
            line(67, 105 + 270 * i, 76, 96 + 270 * i);
            line(85, 105 + 270 * i, 76, 96 + 270 * i);
            setlinestyle(0, 0, 1);
            for (int k = 0; k < 10; ++k) line(73 + k % 3, 106 + 270 * i, 73 + k % 3, 115 + 270 * i);
        }
        settextjustify(1, 1);
        for (int i = 0; i < 2; ++i) {
            bevel(150 + 200 * i, 420, 156, 26, 2, 15, 8, 7);
            setcolor(8);
            outtextxy(229 + 200 * i, 434, "Enter to Run DOOM");
            setcolor(0);
            outtextxy(228 + 200 * i, 433, "Enter to Run DOOM");
        }
        settextjustify(0, 1);
        for (int i = 0; i < 30; ++i) {
            const int L = 340 + 155 * (i % 2), T = 60 + 22 * (i / 2);
            setfillstyle(1, 8);
            setcolor(8);
            fillellipse(L, T, 5, 5);
            setfillstyle(1, 7);
            setcolor(15);
            sector(L, T, 220, 359, 5, 5);
            setcolor(7);
            sector(L, T, 219, 360, 4, 4);
            setfillstyle(1, 15);
            setcolor(15);
            fillellipse(L, T, 3, 3);
            setcolor(0);
            outtextxy(L + 20, T, "Episode 1");
        }
        bevel(430, 395, 12, 12, 2, 8, 7, 15);
        outtextxy(450, 401, "NO Add-On's");
        settextstyle(10, 0, 4);
        settextjustify(1, 1);
        setcolor(8);
        outtextxy(321, 34, "The Tarnwick!");
        setcolor(1);
        outtextxy(319, 32, "The Tarnwick!");
        benchmark::DoNotOptimize(fb::pixels().data());
    }
}
BENCHMARK(BM_MenuLikeRedraw);

}  // namespace

int main(int argc, char** argv) {
    setenv("TARNWICK_VIDEO", "headless", 1);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
