/*
 * Runs the closing screen with two queued keys and checks its exact text, and that it takes just
 * the first key and leaves 'b' to be read.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "dos_env.h"
#include "tarnwick.h"

TEST(ClosingNotice, PrintsTheTwelveTextsThenTakesOneKey) {
    StdinFrom keys("ab");
    std::string out = capture_stdout([] { Beg_Screen(); });
    EXPECT_EQ(out,
              "\n"
              " \n"
              "DOOM, do so first.  Id Software obviously spent a great deal of time\n"
              " \n"
              "  \n"
              "\n"
              "\tVeltrane Publishing\n"
              "\t1234 Example Lane, Suite 000\n"
              "\tNowhere City, XX 00000\n\n"
              "\nNote: This Program is NO way related to id Software.  Please do\n"
              "      not contact id for support of this program.\n"
              "\n\nPress any KEY to continue...\n\n");
    // Clears any end-of-file mark on stdin that would hide the remaining key.
    std::clearerr(stdin);
    EXPECT_EQ(std::getchar(), 'b');
}
