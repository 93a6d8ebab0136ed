// What a window's frame sends and when, without a window: the screens are
// made here and the clock is passed in.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "framebuffer.h"
#include "pointer.h"
#include "window_frames.h"

namespace {

using window_frames::Screen;
using window_frames::Shown;

// Microseconds, the unit in which the steps below give their times.
constexpr std::int64_t kRefresh = 16000;

// The screen points at the fixture's own pixels, so a copied Fixture would still show those of the
// one it was copied from.
struct Fixture {
    fb::Pixels pixels{};
    Screen s{&pixels, 1, false, 0, 0};

    void draw(std::size_t at, std::uint8_t colour) {
        pixels[at] = colour;
        // The version goes up even when the colour was already there, so a step can redraw the
        // same pixels and expect no frame.
        ++s.version;
    }
};

// The steps share one window and run in order, each starting from what the earlier ones drew and
// sent. With a frame sent at T + 1000, a pixel drawn at T + 5000 is due at T + 17000, so 12000
// remain.
TEST(WindowFrames, AChangedScreenIsDueOneRefreshAfterTheLastFrameAndAMovedPointerMayWaitOneMore) {
    Fixture f;
    // Drawing colour 1 later therefore changes nothing, or undoes an earlier drawing.
    f.pixels.fill(1);
    Shown shown;
    shown.set_refresh_us(kRefresh);

    struct Step {
        const char* what;
        std::function<void(Fixture&, Shown&)> act;
        // Both waits count from `now`: 0 is due at once, -1 means nothing to send.
        std::int64_t now, frame, wake;
        bool send;  // a frame is shown at `now`
    };
    // Times from a steady clock that has long been running.
    constexpr std::int64_t T = 1000000;
    // After the frame at T + 17000, a pointer shown at T + 20000 leaves 13000 until a frame may go
    // and 29000 until the wake-up. At T + 40000 both are 0, although the longer wait would run to
    // T + 49000: once the refresh is over, a pointer change is due like a drawing.
    const Step steps[] = {
        {"a new window: all of it, at once", [](Fixture&, Shown&) {}, T + 1000, 0, 0, true},
        {"nothing changed", [](Fixture&, Shown&) {}, T + 2000, -1, -1, false},
        {"the same pixels drawn again", [](Fixture& w, Shown&) { w.draw(0, 1); }, T + 3000, -1, -1, false},
        {"one pixel drawn, within the refresh", [](Fixture& w, Shown&) { w.draw(1000, 4); }, T + 5000, 12000, 12000,
         false},
        {"the same, once the refresh is over", [](Fixture&, Shown&) {}, T + 17000, 0, 0, true},
        {"the pointer shown: it may wait for a wake-up",
         [](Fixture& w, Shown&) {
             w.s.pointer = true;
             w.s.x = 50;
         },
         T + 20000, 13000, 13000 + kRefresh, false},
        {"the pointer, due", [](Fixture&, Shown&) {}, T + 40000, 0, 0, true},
        {"the pointer moved to where it is", [](Fixture& w, Shown&) { w.s.x = 50; }, T + 41000, -1, -1, false},
        {"the pointer moved and something drawn: the drawing's time",
         [](Fixture& w, Shown&) {
             w.s.x = 60;
             w.draw(2000, 5);
         },
         T + 46000, 10000, 10000, false},
        {"the pointer moved back and the drawing undone",
         [](Fixture& w, Shown&) {
             w.s.x = 50;
             w.draw(2000, 1);
         },
         T + 47000, -1, -1, false},
        {"the pointer hidden", [](Fixture& w, Shown&) { w.s.pointer = false; }, T + 50000, 6000, 6000 + kRefresh,
         false},
        {"the pointer hidden, due", [](Fixture&, Shown&) {}, T + 60000, 0, 0, true},
        {"a hidden pointer moved", [](Fixture& w, Shown&) { w.s.x = 300; }, T + 61000, -1, -1, false},
        {"exposed: all of it, on the drawing's time", [](Fixture&, Shown& s) { s.expose(); }, T + 62000, 14000, 14000,
         false},
        {"exposed, once the refresh is over", [](Fixture&, Shown&) {}, T + 80000, 0, 0, true},
        {"a display at 50 Hz",
         [](Fixture& w, Shown& s) {
             s.set_refresh_us(20000);
             w.draw(7, 9);
         },
         T + 90000, 10000, 10000, false},
    };
    for (const Step& step : steps) {
        step.act(f, shown);
        EXPECT_EQ(shown.until_frame(f.s, step.now), step.frame) << step.what;
        EXPECT_EQ(shown.until_wake(f.s, step.now), step.wake) << step.what;
        // A step that sends nothing leaves its change pending for the next one. When a frame goes,
        // take brings the shown copy up to date and sent starts the next refresh at `now`.
        if (step.send) {
            shown.take(f.s);
            shown.sent(step.now);
            EXPECT_TRUE(shown.pixels() == f.pixels) << step.what;
            EXPECT_EQ(shown.until_frame(f.s, step.now), -1) << step.what << ": shown";
        }
    }
}

// Each case takes two frames from a new window: the first sets what is shown, the second must hold
// just the difference. No clock is involved, as take does not wait for the refresh.
TEST(WindowFrames, AFrameSendsWhatWasDrawnAndWhereThePointerWasAndIsJoinedWhereTheyOverlap) {
    const fb::Area tip_at_100 = pointer::covered(100, 100);
    struct Case {
        const char* what;
        std::size_t drawn_at;  // a pixel drawn there, or none when 0
        bool pointer;
        // The pointer's new column; its row stays 100.
        int x;
        // In the order sent: where the pointer was comes before where it is.
        std::vector<fb::Area> parts;
    };
    // Pixels are indexed as y * 640 + x, so 400 * 640 + 500 is the one-pixel area at (500, 400).
    // The pixel at (103, 105) in the last case lies under the pointer and adds no part of its own.
    const Case cases[] = {
        {"nothing new", 0, true, 100, {}},
        {"a pixel drawn away from the pointer", 400 * 640 + 500, true, 100, {{500, 400, 1, 1}}},
        {"the pointer moved a little: one part", 0, true, 104, {fb::join(tip_at_100, pointer::covered(104, 100))}},
        {"the pointer moved far: two parts", 0, true, 300, {tip_at_100, pointer::covered(300, 100)}},
        {"the pointer hidden: where it was", 0, false, 100, {tip_at_100}},
        {"drawn under the moved pointer: one part",
         105 * 640 + 103,
         true,
         102,
         {fb::join(tip_at_100, pointer::covered(102, 100))}},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.s.pointer = true;
        f.s.x = 100;
        f.s.y = 100;
        Shown shown;
        // This take also records the pointer at (100, 100), the place the second frame has to
        // repaint.
        EXPECT_TRUE(shown.take(f.s).whole) << "a new window sends all of it";
        if (c.drawn_at != 0) f.draw(c.drawn_at, 3);
        f.s.pointer = c.pointer;
        f.s.x = c.x;
        const window_frames::Frame frame = shown.take(f.s);
        EXPECT_FALSE(frame.whole) << c.what;
        // Stops here on a mismatch, since the loop indexes both lists by the expected size.
        ASSERT_EQ(frame.parts.size(), c.parts.size()) << c.what;
        for (std::size_t i = 0; i < c.parts.size(); ++i) {
            EXPECT_EQ(frame.parts[i].x, c.parts[i].x) << c.what << ", part " << i;
            EXPECT_EQ(frame.parts[i].y, c.parts[i].y) << c.what << ", part " << i;
            EXPECT_EQ(frame.parts[i].w, c.parts[i].w) << c.what << ", part " << i;
            EXPECT_EQ(frame.parts[i].h, c.parts[i].h) << c.what << ", part " << i;
        }
        EXPECT_TRUE(shown.pixels() == f.pixels) << c.what << ": the window shows the drawing";
        EXPECT_EQ(shown.pointer(), c.pointer) << c.what;
        EXPECT_EQ(shown.x(), c.x) << c.what;
        // Nothing changed since the last take, so a part left here would be sent twice.
        EXPECT_TRUE(shown.take(f.s).parts.empty()) << c.what << ": sent once";
    }
}

}  // namespace
