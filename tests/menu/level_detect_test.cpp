// Level detection in-process: files that must not change the marks.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dos_env.h"
#include "tarnwick.h"
#include "tempdir.h"

namespace {

struct MarksKept : ::testing::Test {
    TempDir dir;
    void SetUp() override {
        dir.make_dir("ADDONS");
        ERed = 2;
        LRed = 5;
    }
    void TearDown() override {
        ERed = 0;
        LRed = 0;
    }
};

}  // namespace

// A pipe put where an add-on was must neither block the menu nor be read.
TEST_F(MarksKept, PipeInPlaceOfTheAddOn) {
    ASSERT_EQ(mkfifo((dir / "ADDONS/PIPE.WAD").c_str(), 0600), 0);
    DosDrives drives({{'C', dir.path()}}, dir.path());
    alarm(20);
    FindLevel("C:\\ADDONS", "PIPE.WAD");
    alarm(0);
    EXPECT_EQ(ERed, 2);
    EXPECT_EQ(LRed, 5);
}

TEST_F(MarksKept, MissingFileAndFolderInPlaceOfTheAddOn) {
    dir.make_dir("ADDONS/DIR.WAD");
    DosDrives drives({{'C', dir.path()}}, dir.path());
    FindLevel("C:\\ADDONS", "GONE.WAD");
    FindLevel("C:\\ADDONS", "DIR.WAD");
    EXPECT_EQ(ERed, 2);
    EXPECT_EQ(LRed, 5);
}
