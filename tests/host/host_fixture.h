// Shared set-up of the host tests: the platform as at start, the headless
// backend chosen, without a script.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "keyboard.h"
#include "mouse_driver.h"
#include "platform_state.h"
#include "script.h"
#include "video.h"

class HostTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TARNWICK_VIDEO", "headless", 1);
        unsetenv("TARNWICK_MOUSE");
        platform_state::reset();
        std::string why;
        ASSERT_EQ(video::probe(why), grOk) << why;
    }
    void TearDown() override {
        platform_state::reset();
        unsetenv("TARNWICK_MOUSE");
    }

    static MouseRegs call(std::uint16_t ax, std::uint16_t cx = 0, std::uint16_t dx = 0) {
        MouseRegs r{ax, 0, cx, dx};
        mouse_int33(r);
        return r;
    }
};
