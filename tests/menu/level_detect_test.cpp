// Level detection in-process: files that must not change the marks, and the
// map markers found in a WAD's directory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

#include "dos_env.h"
#include "graphics.h"
#include "tarnwick.h"
#include "tempdir.h"
#include "wad_file.h"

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

namespace {

// What the last 200 bytes alone give: the first 'E' x 'M' y, or "".
std::string tail_name(const std::string& bytes) {
    if (bytes.size() < 200) return {};
    for (std::size_t x = bytes.size() - 200; x + 3 < bytes.size(); ++x) {
        if (bytes[x] == 'E' && bytes[x + 2] == 'M') return bytes.substr(x, 4);
    }
    return {};
}

std::vector<Lump> operator+(std::vector<Lump> a, const std::vector<Lump>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Textures, patch names and patches: what commonly follows a map.
std::vector<Lump> graphics_lumps(int patches) {
    std::vector<Lump> lumps{{"TEXTURE1", std::string(3000, 't')}, {"PNAMES", std::string(500, 'p')}};
    for (int i = 0; i < patches; ++i) lumps.push_back({"WALL" + std::to_string(10 + i), std::string(600, 'w')});
    return lumps;
}

// The WAD's count and directory offset replaced.
std::string with_header(std::string wad, std::uint32_t count, std::uint32_t offset) {
    return wad.replace(4, 8, le32(count) + le32(offset));
}

// A WAD of one entry at `offset` whose name, 8 bytes into the entry, is
// E1M1; the bytes before are the header's and then zeros.
std::string directory_at(std::uint32_t offset) {
    std::string bytes = "PWAD" + le32(1) + le32(offset) + std::string(20, '\0') + std::string(300, 'x');
    bytes.replace(offset + 8, 5, std::string("E1M1\0", 5));
    return bytes;
}

class Detection : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        setenv("TARNWICK_VIDEO", "headless", 1);
        if (MainScreen != nullptr) return;
        static char a[] = "A.WAD";
        static char* files[] = {a, nullptr};
        Wad_Files = files;
        SetupScreen();
        Wad_Files = nullptr;
    }
    void SetUp() override {
        ASSERT_EQ(Init_Graphics(), 0);
        DisplayScreen();
        dir.make_dir("ADDONS");
        drives.emplace(std::map<char, std::string>{{'C', dir.path()}}, dir.path());
    }
    void TearDown() override {
        drives.reset();
        if (ERed != 0) paint(0);
        ERed = 0;
        LRed = 0;
        closegraph();
    }
    static void paint(unsigned colour) {
        SEBtn[ERed - 1].SetAttrib(colour, ATTR_TCOLOR);
        SLBtn[LRed - 1].SetAttrib(colour, ATTR_TCOLOR);
    }
    // ERed and LRed after detecting `bytes`, starting from the marks E2M5.
    std::pair<int, int> detect(const std::string& bytes) {
        dir.write("ADDONS/T.WAD", bytes);
        ERed = 2;
        LRed = 5;
        paint(12);
        FindLevel("C:\\ADDONS", "T.WAD");
        return {ERed, LRed};
    }
    TempDir dir;
    std::optional<DosDrives> drives;
};

}  // namespace

TEST_F(Detection, MapMarkerInTheDirectoryWhenTheLastBytesHoldNoName) {
    const std::string textures_after = make_wad("PWAD", map_lumps("E2M4", 'a') + graphics_lumps(6));
    const std::string music_far = make_wad("PWAD", std::vector<Lump>{{"D_E1M1", std::string(5000, 'm')}} +
                                                       map_lumps("E3M7", 'a') + graphics_lumps(3));
    struct Case {
        const char* what;
        std::string bytes;
        std::pair<int, int> marks;
    };
    const Case cases[] = {
        {"map before textures and patches", textures_after, {2, 4}},
        {"music lump named after a level, far from the end", music_far, {3, 7}},
        {"music lump alone is no map",
         make_wad("PWAD", std::vector<Lump>{{"D_E1M1", std::string(5000, 'm')}} + graphics_lumps(12)), {0, 0}},
        {"no level of the menu first",
         make_wad("PWAD", map_lumps("E4M1", 'a') + map_lumps("E1M0", 'b') + map_lumps("E1M2", 'c') +
                              graphics_lumps(2)),
         {1, 2}},
        {"longer name is no marker",
         make_wad("PWAD", map_lumps("E1M1X", 'a') + map_lumps("e1m3", 'b') + graphics_lumps(2)), {0, 0}},
        {"IWAD", make_wad("IWAD", map_lumps("E1M9", 'a') + graphics_lumps(2)), {1, 9}},
        // The last 200 bytes decide where they hold a name, as they always did.
        {"tail name first", make_wad("PWAD", map_lumps("E1M1", 'a') + graphics_lumps(2)) + "E3M3" +
                                std::string(100, '\0'), {3, 3}},
        {"no WAD, no name", std::string(5000, 'x'), {0, 0}},
        {"short file", "E1M", {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (std::string(c.what) != "tail name first") {
            ASSERT_EQ(tail_name(c.bytes), "");
        }
        EXPECT_EQ(detect(c.bytes), c.marks);
    }
}

TEST_F(Detection, DirectoryThatDoesNotFitTheFileMeansNoLevel) {
    const std::string good = make_wad("PWAD", map_lumps("E2M4", 'a') + graphics_lumps(4));
    const std::uint32_t count = 11 + 2 + 4;
    const std::uint32_t offset = static_cast<std::uint32_t>(good.size() - 16 * count);
    ASSERT_EQ(detect(good), std::make_pair(2, 4));
    struct Case {
        const char* what;
        std::string bytes;
        std::pair<int, int> marks;
    };
    const Case cases[] = {
        {"one entry too many", with_header(good, count + 1, offset), {0, 0}},
        {"fewer entries still fit", with_header(good, 1, offset), {2, 4}},
        {"no entries", with_header(good, 0, offset), {0, 0}},
        {"offset past the end", with_header(good, count, static_cast<std::uint32_t>(good.size())), {0, 0}},
        {"offset one byte late", with_header(good, count, offset + 1), {0, 0}},
        {"offset inside the header", with_header(good, count, 4), {0, 0}},
        // Entries read from there would name the map of the data after the header.
        {"directory at 4, its name in the first lump", directory_at(4), {0, 0}},
        {"directory at 11, its name in the first lump", directory_at(11), {0, 0}},
        {"directory at 12, its name in the first lump", directory_at(12), {1, 1}},
        {"negative count", with_header(good, 0x80000000u, offset), {0, 0}},
        {"count whose size wraps 32 bits", with_header(good, 0x10000001u, offset), {0, 0}},
        {"largest offset", with_header(good, 1, 0xFFFFFFFFu), {0, 0}},
        {"not a WAD", std::string("XWAD") + good.substr(4), {0, 0}},
        {"header cut short", good.substr(0, 10) + std::string(300, 'x'), {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(detect(c.bytes), c.marks);
    }
}

// The last 200 bytes are searched as plain bytes: 'E', any byte, 'M', any
// byte, the first such name from the front of the block.
TEST_F(Detection, NamesInTheLastTwoHundredBytesAndOnlyThere) {
    // `name` followed by `after` bytes, in a file of at least 400 bytes.
    const auto ending = [](const std::string& name, std::size_t after) {
        return std::string(400, 'x') + name + std::string(after, 'x');
    };
    struct Case {
        const char* what;
        std::string bytes;
        std::pair<int, int> marks;
    };
    const Case cases[] = {
        {"starting 201 bytes before the end", ending("E1M2", 197), {0, 0}},
        {"starting 200 bytes before the end", ending("E1M2", 196), {1, 2}},
        {"starting 199 bytes before the end", ending("E1M2", 195), {1, 2}},
        {"in the last 4 bytes", ending("E3M9", 0), {3, 9}},
        {"only its E, M and episode in the last 3 bytes", ending("E3M", 0), {0, 0}},
        {"a file of exactly 200 bytes", "E2M7" + std::string(196, 'x'), {2, 7}},
        {"a file of 199 bytes", "E2M7" + std::string(195, 'x'), {0, 0}},
        {"the first of two names", ending("E1M2" + std::string(50, 'x') + "E3M4", 100), {1, 2}},
        {"the first name is no level of the menu", ending("EXM1E1M2", 100), {0, 0}},
        {"a WAD without a map whose end names E4M1", make_wad("PWAD", graphics_lumps(2)) + ending("E4M1", 100),
         {0, 0}},
        {"lower case", ending("e1m1", 100), {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(detect(c.bytes), c.marks);
    }
}

// A huge sparse file can hold a directory of gigabytes of zeros that fits
// the file; reading it would freeze the menu. No real WAD has more than 2^20
// lumps, so a larger directory is not read.
TEST_F(Detection, DirectoryOfMoreThanAMillionLumpsIsNotRead) {
    auto wad = [](std::uint32_t count) {
        std::string bytes = "PWAD" + le32(count) + le32(12) + std::string(16 * std::size_t{count}, '\0');
        bytes.replace(bytes.size() - 8, 4, "E1M4");  // the last entry's name
        return bytes + std::string(300, 'x');         // not in the last 200 bytes
    };
    EXPECT_EQ(detect(wad((1u << 20) + 1)), std::make_pair(0, 0));
    EXPECT_EQ(detect(wad(1u << 20)), std::make_pair(1, 4));
}

// The labels on screen follow ERed and LRed: the previous file's marks go
// when this one names no level.
TEST_F(Detection, MarksOnScreenFollowTheFileLookedAtLast) {
    auto red = [](Selector& s) { return s.GetAttrib(ATTR_TCOLOR) == 12; };
    detect(make_wad("PWAD", map_lumps("E3M8", 'a') + graphics_lumps(2)));
    for (int e = 1; e <= 3; ++e) EXPECT_EQ(red(SEBtn[e - 1]), e == 3) << e;
    for (int l = 1; l <= 9; ++l) EXPECT_EQ(red(SLBtn[l - 1]), l == 8) << l;
    FindLevel("C:\\ADDONS", "T.WAD");  // the same file again: the same marks
    dir.write("ADDONS/N.WAD", make_wad("PWAD", graphics_lumps(2)));
    EXPECT_EQ(std::make_pair(ERed, LRed), std::make_pair(3, 8));
    FindLevel("C:\\ADDONS", "N.WAD");
    EXPECT_EQ(std::make_pair(ERed, LRed), std::make_pair(0, 0));
    for (int e = 1; e <= 3; ++e) EXPECT_FALSE(red(SEBtn[e - 1])) << e;
    for (int l = 1; l <= 9; ++l) EXPECT_FALSE(red(SLBtn[l - 1])) << l;
}
