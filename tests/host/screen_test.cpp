// What the window shows, which backend starts, and how a window's polls wait.
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "framebuffer.h"
#include "graphics.h"
#include "host_fixture.h"
#include "pointer.h"
#include "video.h"
#include "sdl_api.h"
#include "video_sdl.h"

namespace {

class Screen : public HostTest {};

TEST_F(Screen, ThePointerIsDrawnOverTheShownImageOnly) {
    fb::Pixels& px = fb::pixels();
    px.fill(7);
    const fb::Pixels before = px;
    std::vector<std::uint32_t> out(640 * 480);

    pointer::compose(px, out.data(), false, 100, 100);
    EXPECT_EQ(out[100 * 640 + 100], 0xAAAAAAu);

    pointer::compose(px, out.data(), true, 100, 100);
    EXPECT_EQ(out[100 * 640 + 100], 0x000000u) << "dark outline at the tip";
    EXPECT_EQ(out[105 * 640 + 102], 0xFFFFFFu) << "white inside";
    EXPECT_EQ(out[100 * 640 + 105], 0xAAAAAAu) << "screen beside the arrow";
    EXPECT_EQ(out[99 * 640 + 100], 0xAAAAAAu) << "nothing above the hot spot";
    int drawn = 0;
    for (std::size_t i = 0; i < out.size(); ++i) drawn += out[i] != 0xAAAAAAu;
    EXPECT_GT(drawn, 50);
    EXPECT_TRUE(px == before) << "the framebuffer never holds the pointer";

    // At the bottom right corner the arrow is clipped, not wrapped.
    pointer::compose(px, out.data(), true, 639, 479);
    EXPECT_EQ(out[479 * 640 + 639], 0x000000u);
    EXPECT_EQ(out[0], 0xAAAAAAu);
}

TEST(ScreenParts, ThePictureLiesCentredAtTheLargestWholeScaleThatFits) {
    struct Case {
        int w, h, scale, x, y;
    };
    const Case cases[] = {
        {640, 480, 1, 0, 0},       {1280, 960, 2, 0, 0},     {1300, 1000, 2, 10, 20}, {1279, 959, 1, 319, 239},
        {2000, 960, 2, 360, 0},    {1920, 1080, 2, 320, 60}, {500, 400, 1, -70, -40},
    };
    for (const Case& c : cases) {
        const video_sdl::Layout l = video_sdl::Layout::of(c.w, c.h);
        EXPECT_EQ(l.scale, c.scale) << c.w << "x" << c.h;
        EXPECT_EQ(l.x, c.x) << c.w << "x" << c.h;
        EXPECT_EQ(l.y, c.y) << c.w << "x" << c.h;
    }
}

TEST(ScreenParts, TheDifferenceOfTwoScreensHoldsEveryChangedPixel) {
    fb::Pixels a{}, b{};
    EXPECT_TRUE(fb::difference(a, b).empty());
    b[5 * 640 + 7] = 3;
    b[7 * 640 + 10] = 15;
    b[7 * 640 + 630] = 15;
    b[9 * 640 + 2] = 1;
    const fb::Area d = fb::difference(a, b);
    EXPECT_EQ(d.x, 2);
    EXPECT_EQ(d.y, 5);
    EXPECT_EQ(d.w, 629);
    EXPECT_EQ(d.h, 5);
    b = a;
    b[479 * 640] = 2;
    const fb::Area corner = fb::difference(a, b);
    EXPECT_EQ(corner.x, 0);
    EXPECT_EQ(corner.y, 479);
    EXPECT_EQ(corner.w, 1);
    EXPECT_EQ(corner.h, 1);
}

TEST_F(Screen, TheBackendIsChosenByTarnwickVideo) {
    std::string why;
    EXPECT_EQ(video::probe(why), 0);
    EXPECT_TRUE(why.empty());

    setenv("TARNWICK_VIDEO", "vga", 1);
    EXPECT_LT(video::probe(why), 0);
    EXPECT_NE(why.find("\"vga\""), std::string::npos) << why;

    // The window backend without any display to open it on.
    setenv("TARNWICK_VIDEO", "sdl", 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    setenv("SDL_VIDEODRIVER", "x11", 1);
    EXPECT_EQ(video::probe(why), grNotDetected);
    EXPECT_EQ(why.rfind("no display available (", 0), 0u) << why;
    EXPECT_EQ(why.back(), ')') << why;
    setenv("TARNWICK_VIDEO", "headless", 1);
}

// SDL's offscreen driver, asked for by name: a real window backend that
// needs no display.
TEST_F(Screen, TheWindowOpensHiddenAndShowsOnlyFramesThatChangeSomething) {
    setenv("TARNWICK_VIDEO", "sdl", 1);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    std::string why;
    if (video::probe(why) != grOk) GTEST_SKIP() << why;
    fb::pixels().fill(1);
    fb::touch();
    video_sdl::backend().open("test");
    SDL_Window* win = nullptr;
    for (Uint32 id = 1; id < 100 && win == nullptr; ++id) win = sdl::api().GetWindowFromID(id);
    ASSERT_NE(win, nullptr);
    EXPECT_TRUE(sdl::api().GetWindowFlags(win) & SDL_WINDOW_HIDDEN) << "no picture yet, so not shown yet";

    std::uint64_t frames = video_sdl::backend().frames_shown();
    video_sdl::backend().pause(20);
    EXPECT_EQ(video_sdl::backend().frames_shown(), ++frames) << "the first frame";
    EXPECT_TRUE(sdl::api().GetWindowFlags(win) & SDL_WINDOW_SHOWN) << "shown with its first frame";

    struct Step {
        const char* what;
        void (*act)();
        bool shown;
    };
    const Step steps[] = {
        {"the same pixels drawn again", [] { fb::pixels().fill(1); fb::touch(); }, false},
        {"one pixel changed", [] { fb::pixels()[1000] = 4; fb::touch(); }, true},
        {"the pointer shown", [] { call(0); call(1); }, true},
        {"the pointer moved", [] { mousedrv::host_move(50, 60); }, true},
        {"the pointer moved to where it is", [] { mousedrv::host_move(50, 60); }, false},
        {"nothing", [] {}, false},
    };
    for (const Step& step : steps) {
        step.act();
        // Longer than a display frame, so a changed screen falls due.
        video_sdl::backend().pause(40);
        if (step.shown) ++frames;
        EXPECT_EQ(video_sdl::backend().frames_shown(), frames) << step.what;
    }
    video_sdl::backend().close();
    setenv("TARNWICK_VIDEO", "headless", 1);
}

TEST_F(Screen, APollAskedAgainWithNothingNewSleepsUntilTheNextEvent) {
    setenv("TARNWICK_VIDEO", "sdl", 1);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    std::string why;
    if (video::probe(why) != grOk) GTEST_SKIP() << why;
    video_sdl::backend().open("test");
    call(0);
    video_sdl::backend().pause(20);  // the first frame is out; nothing is queued

    // The event is sent a while after the first round is over, so a slow
    // first round cannot be taken for one that waited; a first round that
    // does wait gets it after two seconds.
    std::atomic<bool> first_round_done{false};
    std::atomic<bool> sent{false};
    std::thread later([&] {
        for (int i = 0; i < 2000 && !first_round_done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        sent = true;
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = 30;
        e.motion.y = 40;
        sdl::api().PushEvent(&e);
    });
    // The menu's round: the mouse, then the keyboard, answered at once the
    // first time; the mouse asked again waits for the event.
    EXPECT_EQ(call(3).cx, 320);
    EXPECT_EQ(bioskey(1), 0);
    EXPECT_FALSE(sent) << "the first round does not wait";
    first_round_done = true;
    const MouseRegs r = call(3);
    EXPECT_TRUE(sent) << "the second read waited for the event";
    EXPECT_EQ(r.cx, 30);
    EXPECT_EQ(r.dx, 40);
    // A pause still ends on time with nothing arriving.
    const auto t0 = std::chrono::steady_clock::now();
    video_sdl::backend().pause(50);
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(50));
    later.join();
    video_sdl::backend().close();
    setenv("TARNWICK_VIDEO", "headless", 1);
}

}  // namespace
