// Graphics start-up and the title, in-process on the headless backend.
#include <gtest/gtest.h>

#include <cstdlib>

#include "golden.h"
#include "graphics.h"
#include "screen_fixture.h"
#include "tarnwick.h"

TEST(GraphicsStart, EveryStartEntersTheModeAndTheTitleRestoresTheSettings) {
    setenv("TARNWICK_VIDEO", "headless", 1);
    ASSERT_EQ(Init_Graphics(), 0);
    closegraph();
    ASSERT_EQ(Init_Graphics(), 0) << "a start after a game";
    EXPECT_EQ(ScrMaxX, 639);
    EXPECT_EQ(ScrMaxY, 479);

    // The selectors' hit test measures in whatever text settings are in
    // force, so the title must leave them exactly as it found them.
    setcolor(5);
    settextstyle(0, 0, 2);
    settextjustify(2, 0);
    Show_Title();
    textsettingstype t{};
    gettextsettings(&t);
    EXPECT_EQ(getcolor(), 5);
    EXPECT_EQ(t.font, 0);
    EXPECT_EQ(t.direction, 0);
    EXPECT_EQ(t.charsize, 2);
    EXPECT_EQ(t.horiz, 2);
    EXPECT_EQ(t.vert, 0);
    closegraph();
}

using TitleTest = Screen;

TEST_F(TitleTest, GoldenTitle) {
    Show_Title();
    const Box title = ink(1);
    ASSERT_FALSE(title.empty()) << "the title in blue";
    EXPECT_EQ(title.t, 15) << "top of the title";
    EXPECT_GE(title.b - title.t + 1, 30);
    EXPECT_LE(title.b - title.t + 1, 40);
    EXPECT_LE(std::abs((title.l + title.r) / 2 - 319), 4) << "centred";
    EXPECT_TRUE(MatchesGolden("graphics_title"));
}
