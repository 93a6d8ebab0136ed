// The drawing calls a menu redraw is made of, the real redraw, and a frame
// shown in the window.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "framebuffer.h"
#include "graphics.h"
#include "mouse_driver.h"
#include "tarnwick.h"
#include "video_sdl.h"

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

// The whole menu as the program draws it: the screen built from 200
// add-on names, then DisplayScreen with every gadget.
void BM_DisplayScreen(benchmark::State& state) {
    static std::vector<std::string> names;
    static std::vector<char*> list;
    if (MainScreen == nullptr) {
        for (int i = 0; i < 200; ++i) names.push_back("ADDON" + std::to_string(i) + ".WAD");
        for (auto& n : names) list.push_back(n.data());
        list.push_back(nullptr);
        Wad_Files = list.data();
        SetupScreen();
        Wad_Files = nullptr;
    }
    if (Init_Graphics() != 0) {
        state.SkipWithError("no graphics");
        return;
    }
    cleardevice();
    for (auto _ : state) {
        DisplayScreen();
        benchmark::DoNotOptimize(fb::pixels().data());
    }
}
BENCHMARK(BM_DisplayScreen);

// One frame put into a real window by the window backend (with the
// pointer), as the screen is shown after a change. Needs a display.
void BM_WindowFrame(benchmark::State& state) {
    if (const video::Error e = video_sdl::backend().probe(); e.failed()) {
        state.SkipWithError(("no window: " + e.reason).c_str());
        return;
    }
    video_sdl::backend().open("bench");
    MouseRegs show{1, 0, 0, 0};
    mouse_int33(show);
    std::uint8_t& pixel = fb::pixels()[0];
    for (auto _ : state) {
        pixel ^= 1;
        fb::touch();
        video_sdl::backend().show_now();
    }
    video_sdl::backend().close();
}
BENCHMARK(BM_WindowFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // The drawing benchmarks draw unseen; the window one opens its own window.
    setenv("TARNWICK_VIDEO", "headless", 1);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
