// Snapshots: the index-valued PNGs the golden images and `snap` are made of.
#include <cstdio>
#include <string>
#include <vector>

#include "screen_fixture.h"
#include "snapshot.h"

using Gfx = Screen;

TEST_F(Gfx, SnapshotRoundTripsTheIndices) {
    for (int c = 0; c < 16; ++c) {
        setfillstyle(1, c);
        // Sixteen bars of 40 columns fill the 640-pixel width. Their tops step down by 10 rows, so
        // a flipped or shifted picture would not compare equal.
        bar(c * 40, c * 10, c * 40 + 39, 479);
    }
    const std::string path = std::string(TARNWICK_BINARY_DIR) + "/graphics_snapshot_roundtrip.png";
    std::string error;
    ASSERT_TRUE(write_snapshot(path, &error)) << error;
    std::vector<std::uint8_t> back;
    int w = 0, h = 0;
    ASSERT_TRUE(read_indexed_png(path, back, w, h));
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    EXPECT_TRUE(std::equal(back.begin(), back.end(), fb::pixels().begin()));
    // Deleting the file cleans up and also sets the stage for the next check, which reads the same
    // path and must fail.
    std::remove(path.c_str());

    EXPECT_FALSE(read_indexed_png(path, back, w, h)) << "missing file";
    EXPECT_FALSE(write_snapshot("/nonexistent-dir/x.png", &error));
    EXPECT_NE(error.find("/nonexistent-dir/x.png"), std::string::npos);
}
