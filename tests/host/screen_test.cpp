// What the window shows, and which backend starts.
#include <string>
#include <vector>

#include "framebuffer.h"
#include "graphics.h"
#include "host_fixture.h"
#include "pointer.h"
#include "video.h"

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

}  // namespace
