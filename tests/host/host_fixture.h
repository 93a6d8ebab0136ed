// Shared set-up of the host tests: headless backend without a script, empty
// keyboard buffer, mouse driver as at power-on.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#include "keyboard.h"
#include "mouse_driver.h"
#include "script.h"

class HostTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TARNWICK_VIDEO", "headless", 1);
        unsetenv("TARNWICK_MOUSE");
        script::stop();
        kbd::clear();
        mousedrv::power_on();
    }
    void TearDown() override {
        script::stop();
        kbd::clear();
        unsetenv("TARNWICK_MOUSE");
    }

    static MouseRegs call(std::uint16_t ax, std::uint16_t cx = 0, std::uint16_t dx = 0) {
        MouseRegs r{ax, 0, cx, dx};
        mouse_int33(r);
        return r;
    }
};
