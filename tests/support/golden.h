// Golden images: compare the framebuffer with tests/golden/<name>.png.
//
//   EXPECT_TRUE(MatchesGolden("graphics_box"));
//
// With TARNWICK_UPDATE_GOLDENS=1 in the environment the golden file is
// (re)written from the framebuffer instead and the check passes. On a
// mismatch, <name>.actual.png and <name>.diff.png (differing pixels in
// yellow over a dimmed copy of the expected picture) are written to
// <build>/golden-out/ and named in the failure message.
#pragma once

#include <gtest/gtest.h>

#include <string>

::testing::AssertionResult MatchesGolden(const std::string& name);
