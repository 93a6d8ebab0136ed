// Which of SDL's video drivers count as no display, and the reason given.
#include <gtest/gtest.h>

#include "display_check.h"

// An empty reason means the driver counts as a display. A request may be a comma-separated list
// and is matched without regard to case: DUMMY and x11,dummy both excuse the dummy driver, while
// x11,dummyish leaves offscreen with its reason.
TEST(DisplayCheck, DriversThatShowNothingAreNoDisplayUnlessAskedFor) {
    struct Case {
        const char* driver;
        const char* requested;
        // Null and the empty string give the same reason. With both x and wayland set the reason
        // names both, as for :5 and wayland-0.
        const char* x;
        const char* wayland;
        const char* reason;
    };
    const Case cases[] = {
        {"x11", nullptr, ":0", nullptr, ""},
        {"wayland", nullptr, nullptr, "wayland-0", ""},
        {"KMSDRM", nullptr, nullptr, nullptr, ""},
        {"offscreen", nullptr, nullptr, nullptr, "DISPLAY is not set"},
        {"offscreen", "", "", "", "DISPLAY is not set"},
        {"dummy", nullptr, ":5", nullptr, "cannot open display :5"},
        {"evdev", "x11", nullptr, "wayland-1", "cannot open Wayland display wayland-1"},
        {"offscreen", nullptr, ":5", "wayland-0", "cannot open display :5 nor Wayland display wayland-0"},
        {"offscreen", "x11", ":5", nullptr, "cannot open display :5"},
        // Asked for by name: the user knows nobody sees it.
        {"offscreen", "offscreen", nullptr, nullptr, ""},
        {"dummy", "DUMMY", nullptr, nullptr, ""},
        {"dummy", "x11,dummy", nullptr, nullptr, ""},
        {"offscreen", "x11,dummyish", nullptr, nullptr, "DISPLAY is not set"},
        {nullptr, nullptr, nullptr, nullptr, ""},
    };
    for (const Case& c : cases) {
        // Driver and request may be null, so the message puts words in their place.
        EXPECT_EQ(display_check::unseen_reason(c.driver, c.requested, c.x, c.wayland), c.reason)
            << (c.driver ? c.driver : "(none)") << " requested " << (c.requested ? c.requested : "(unset)");
    }
}
