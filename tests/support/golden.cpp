/*
 * Compares the framebuffer with a stored picture, one byte per pixel, or rewrites that picture
 * when the environment asks for it. An unreadable golden or one of the wrong size fails before any
 * pixel is compared. Otherwise a single pass counts the mismatches, remembers the first and builds
 * the diff picture, which is written only if something differs.
 */
#include "golden.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <vector>

#include "framebuffer.h"
#include "snapshot.h"

namespace {

std::string golden_path(const std::string& name) { return std::string(TARNWICK_GOLDEN_DIR) + "/" + name + ".png"; }

std::string output_dir() {
    const std::string dir = std::string(TARNWICK_BINARY_DIR) + "/golden-out";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    return dir;
}

// Unset, empty and exactly "0" mean no; any other value, even "no", turns rewriting on.
bool updating() {
    const char* v = std::getenv("TARNWICK_UPDATE_GOLDENS");
    return v && *v && std::string(v) != "0";
}

}  // namespace

::testing::AssertionResult MatchesGolden(const std::string& name) {
    const fb::Pixels& actual = fb::pixels();
    const std::string path = golden_path(name);
    std::string error;
    if (updating()) {
        if (!write_snapshot(path, &error)) return ::testing::AssertionFailure() << error;
        return ::testing::AssertionSuccess() << "rewrote " << path;
    }

    std::vector<std::uint8_t> expected;
    int w = 0, h = 0;
    const std::string out = output_dir();
    const std::string actual_path = out + "/" + name + ".actual.png";
    if (!read_indexed_png(path, expected, w, h)) {
        // With no golden to compare against, the current picture is still saved so that it can be
        // looked at.
        write_snapshot(actual_path, nullptr);
        return ::testing::AssertionFailure() << "no readable golden image " << path << " (actual picture in "
                                             << actual_path << "; tools/update-goldens writes the goldens)";
    }
    // The loop below indexes the framebuffer by the golden's size, so the dimensions must agree
    // first.
    if (w != fb::kWidth || h != fb::kHeight) {
        return ::testing::AssertionFailure() << path << " is " << w << "x" << h << ", not " << fb::kWidth << "x"
                                             << fb::kHeight;
    }

    std::vector<std::uint8_t> diff(expected.size());
    std::size_t mismatches = 0;
    std::size_t first = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (expected[i] != actual[i]) {
            // The count is tested before it goes up, so only the first mismatch sets the index.
            if (mismatches++ == 0) first = i;
            diff[i] = 14;
        } else {
            // Matching pixels of colour 0 stay 0 and all other matching ones become 8, which keeps
            // the shapes visible behind the marked differences.
            diff[i] = expected[i] == 0 ? 0 : 8;
        }
    }
    const std::string diff_path = out + "/" + name + ".diff.png";
    if (mismatches == 0) {
        std::error_code ec;  // drop the pictures of an earlier failure
        std::filesystem::remove(actual_path, ec);
        std::filesystem::remove(diff_path, ec);
        return ::testing::AssertionSuccess();
    }

    write_snapshot(actual_path, nullptr);
    write_indexed_png(diff_path, diff.data(), fb::kWidth, fb::kHeight, nullptr);
    // Pixels are stored row by row: in a picture 640 wide, index 1290 is x = 10, y = 2.
    const int fx = static_cast<int>(first % fb::kWidth), fy = static_cast<int>(first / fb::kWidth);
    return ::testing::AssertionFailure() << mismatches << " pixels differ from " << path << "; first at (" << fx
                                         << ", " << fy << "): expected " << int(expected[first]) << ", got "
                                         << int(actual[first]) << ". Actual: " << actual_path
                                         << ", diff: " << diff_path;
}
