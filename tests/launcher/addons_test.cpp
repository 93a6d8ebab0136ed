/*
 * Exercises FillDirArray, which scans a DOS directory for .wad files, leaves their names in the
 * global Wad_Files and returns how many it found. The fixture maps drive C: to a temporary folder,
 * so a test writes host files there and then scans by DOS path. Wad_Files is heap memory that
 * outlives a scan, so it must be freed before the next one. A scan that finds nothing ends the
 * process, so those cases run in a child whose exit code and two output streams are compared.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "dos_drives.h"
#include "dos_env.h"
#include "tarnwick.h"
#include "tempdir.h"

namespace {

// The same text on standard output for each failing case; what tells the cases apart goes to
// standard error.
const char* const NOT_FOUND = "Wad Files not found....  Program Terminating.\n";

class AddonsTest : public ::testing::Test {
protected:
    // Each name is an allocation of its own, so the names go first, up to the null entry, and then
    // the array that holds them.
    void TearDown() override {
        if (Wad_Files) {
            for (char** p = Wad_Files; *p; ++p) delete[] *p;
            delete[] Wad_Files;
            // Makes a second call harmless: one test calls TearDown itself, and the framework
            // calls it again at the end.
            Wad_Files = nullptr;
        }
    }
    // Runs the scan and returns the list up to its null entry.
    std::vector<std::string> scan(const char* dir, int* count) {
        *count = FillDirArray(dir);
        // Only for directories with something to list: an empty result does not come back here, it
        // ends the program.
        std::vector<std::string> names;
        for (char** p = Wad_Files; *p; ++p) names.push_back(*p);
        return names;
    }
    // Must stay declared before drives, whose initializer already uses its path.
    TempDir t;
    DosDrives drives{{{'C', t.path()}}, t.path()};
};

}  // namespace

TEST_F(AddonsTest, TwoFilesThenTheNullEntry) {
    // Written in reverse order, so the expected list shows sorting by name and not the order of
    // creation.
    t.write("GAMES/B.WAD", "b");
    t.write("GAMES/A.WAD", "a");
    int n = 0;
    EXPECT_EQ(scan("C:\\GAMES", &n), (std::vector<std::string>{"A.WAD", "B.WAD"}));
    EXPECT_EQ(n, 2);
    EXPECT_EQ(Wad_Files[2], nullptr);
}

TEST_F(AddonsTest, OneFile) {
    t.write("GAMES/ONLY.WAD", "o");
    int n = 0;
    EXPECT_EQ(scan("C:\\GAMES", &n), (std::vector<std::string>{"ONLY.WAD"}));
    EXPECT_EQ(n, 1);
}

TEST_F(AddonsTest, OnlyOrdinaryFilesOfAnyCaseByDosName) {
    t.write("W/lower.wad", "");
    t.write("W/UPPER.WAD", "");
    t.write("W/Mixed.Wad", "");
    // Blanks are dropped and six characters kept before the "~1", so the list has LONGAD~1.WAD.
    t.write("W/long add-on name.wad", "");
    t.write("W/.y.wad", "");  // hidden
    t.write("W/readme.txt", "");
    t.write("W/ro.wad", "");
    chmod((t / "W/ro.wad").c_str(), 0444);  // read-only files are found
    // A directory and a FIFO match the name pattern but are not ordinary files, so neither may
    // appear.
    t.make_dir("W/X.WAD");
    mkfifo((t / "W/fifo.wad").c_str(), 0644);
    int n = 0;
    EXPECT_EQ(scan("C:\\W", &n),
              (std::vector<std::string>{"LONGAD~1.WAD", "LOWER.WAD", "MIXED.WAD", "RO.WAD", "UPPER.WAD"}));
    EXPECT_EQ(n, 5);
}

TEST_F(AddonsTest, EmptyDirectoryMeansTheRootOfTheCurrentDrive) {
    t.write("ROOT.WAD", "");
    t.write("SUB/SUB.WAD", "");
    // With SUB as the current directory, SUB.WAD would turn up if the empty name meant "here" and
    // not the root.
    ASSERT_EQ(dos::chdir("SUB"), 0);
    int n = 0;
    EXPECT_EQ(scan("", &n), (std::vector<std::string>{"ROOT.WAD"}));
}

TEST_F(AddonsTest, VeryLongDirectoryIsSearchedWhole) {
    std::string host = "", dos = "C:";
    for (int i = 0; i < 35; ++i) {
        // "D" and seven digits make eight characters, a full DOS name that needs no shortening.
        // Each level adds 9 with its backslash: 2 + 35 * 9 = 317 characters.
        host += "/D" + std::to_string(1000000 + i);
        dos += "\\D" + std::to_string(1000000 + i);
    }
    ASSERT_GT(dos.size(), 300u);
    t.write(host.substr(1) + "/DEEP.WAD", "");
    int n = 0;
    EXPECT_EQ(scan(dos.c_str(), &n), (std::vector<std::string>{"DEEP.WAD"}));
}

TEST_F(AddonsTest, NothingToListEndsTheProgram) {
    t.write("NOWADS/readme.txt", "");
    t.make_dir("NOWADS/X.WAD");
    t.make_dir("EMPTY");
    // Add-ons unpacked into folders of their own, one level down.
    for (const char* f : {"PACKS/Long Name/a.wad", "PACKS/B/b.WAD", "PACKS/C/c.wad", "PACKS/D/d.wad",
                          "PACKS/E/deeper/e.wad", "PACKS/readme.txt", "ONE/X/x.wad"})
        t.write(f, "");
    // Longer than the 255 bytes a Linux file name may have; it must still read as a folder that
    // does not exist.
    const std::string long_dir = "C:\\" + std::string(400, 'x');
    const std::string hint = "; paths are DOS paths on the drive map (C: is the home folder unless TARNWICK_DRIVE_C "
                             "says otherwise, TARNWICK_DRIVE_<LETTER>=FOLDER maps a drive; C: is " + t.path() +
                             ", set by TARNWICK_DRIVE_C); give AddOns (in TARNWICK.INI or with -AddOns) as such a "
                             "path, e.g. C:\\DOOM\\ADDONS\n";
    struct Case {
        std::string dir, err;
    };
    // In PACKS four subfolders hold a .wad file directly: B, C and D are named and Long Name is
    // the "1 more". E does not count, its file being two levels down. The case given as a host
    // path is taken as a path on C:, so the temporary folder's path shows up twice in it.
    const Case cases[] = {
        {"C:\\NOWADS", "C:\\NOWADS (host path " + t / "NOWADS" + ") holds no *.wad file: put the add-ons (.wad files) there"},
        {"EMPTY", "EMPTY (host path " + t / "EMPTY" + ") holds no *.wad file: put the add-ons (.wad files) there"},
        {"", "C:\\ (host path " + t.path() + ") holds no *.wad file: put the add-ons (.wad files) there"},
        {"C:\\MISSING", "C:\\MISSING (host path " + t / "MISSING" + ") does not exist"},
        {"/home/u/wads", "/home/u/wads (host path " + t / "home/u/wads" +
                             ") does not exist (\"/home/u/wads\" looks like a Linux path)"},
        {t / "NOWADS", t / "NOWADS" + " (host path " + t / t.path().substr(1) + "/NOWADS) does not exist (\"" +
                           t / "NOWADS" + "\" looks like a Linux path; on the drive map that folder is "
                           "C:\\NOWADS: AddOns=C:\\NOWADS)"},
        {"C:PACKS", "C:PACKS (host path " + t / "PACKS" + ") holds no *.wad file, but its subfolders C:PACKS\\B, "
                    "C:PACKS\\C, C:PACKS\\D and 1 more hold .wad files: give one of them as AddOns, or move the "
                    "files into the folder itself (C:PACKS has no backslash: a shell takes the backslashes out of "
                    "a path not in quotes, so -AddOns C:\\DOOM\\ADDONS arrives as C:DOOMADDONS; put the path in "
                    "single quotes: -AddOns 'C:\\DOOM\\ADDONS')"},
        {"C:\\ONE\\", "C:\\ONE\\ (host path " + t / "ONE" + ") holds no *.wad file, but its subfolder "
                        "C:\\ONE\\X holds .wad files: give one of them as AddOns, or move the files into the folder "
                        "itself"},
        {"Q:\\", "Q:\\ (on no mapped drive) is on a drive that is not mapped"},
        {long_dir, long_dir + " (host path " + t / std::string(400, 'x') + ") does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dir);
        ChildResult r = run_in_child([&] { FillDirArray(c.dir.c_str()); });
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.out, NOT_FOUND);
        EXPECT_EQ(r.err, "The Tarnwick!: the add-on folder " + c.err + hint);
    }
}

TEST_F(AddonsTest, MoreThanTheListHoldsIsSaidBeforeTheMenu) {
    const std::string dir = t.make_dir("MANY");
    const unsigned cap = ListBox::MaxEntries;
    // Runs to cap inclusive, one file more than fits: 32768 files for 32767 places.
    for (unsigned i = 0; i <= cap; ++i) {
        std::FILE* f = std::fopen((dir + "/" + std::to_string(i) + ".wad").c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    int n = 0;
    std::string out = capture_stdout([&] { n = FillDirArray("C:\\MANY"); });
    // The return value counts the files found, not the entries kept.
    EXPECT_EQ(n, static_cast<int>(cap) + 1);
    EXPECT_EQ(out, "Too many WAD files: 32768 found, 1 left out (the list holds 32767).\n");
    // Frees the first list before the second scan puts a new one in Wad_Files.
    TearDown();

    // As many as the list holds: nothing to say.
    ASSERT_EQ(std::remove((dir + "/0.wad").c_str()), 0);
    out = capture_stdout([&] { n = FillDirArray("C:\\MANY"); });
    EXPECT_EQ(n, static_cast<int>(cap));
    EXPECT_EQ(out, "");
}
