#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "dos_drives.h"
#include "dos_env.h"
#include "tarnwick.h"
#include "tempdir.h"

namespace fs = std::filesystem;

namespace {

// The pointers as they were before any test replaced them, kept for TearDown to put back.
char* const Initial[] = {parms1, parms2, parms3, parms4, parms5};
char* const InitialDoomDir = DoomDir;

// Reports the current drive and directory when the process ends, so that a
// child that ends inside Run_Doom shows what it restored.
void ReportDriveAtExit() { std::printf("[%c:\\%s]", 'A' + dos::getdisk(), dos::getcurdir().c_str()); }

class RunDoomTest : public ::testing::Test {
protected:
    // The launcher starts in C:\LAUNCH, apart from the game's C:\DOOM, so a launch that does not
    // return to its own directory is noticed. Both drives have a DOOM folder, so the logged
    // directory tells which drive was used.
    void SetUp() override {
        add_doom("c/DOOM");
        add_doom("d/DOOM");
        t.write("c/DOOM/ADDONS/X.WAD", "PWAD");
        t.make_dir("c/LAUNCH");
        t.make_dir("d/WORK");
        start_in(t / "c/LAUNCH");
        // "7" is none of the saved games 1 to 6, so the default request starts a new game with
        // -warp and -skill.
        request("1", "3", "C:\\DOOM\\ADDONS\\X.WAD", "4", "7", 0);
        set_doom_dir("C:\\DOOM");
    }
    // The globals point into text and doom_dir, which die with the fixture, so they must not keep
    // those addresses after the test.
    void TearDown() override {
        drives.reset();
        parms1 = Initial[0];
        parms2 = Initial[1];
        parms3 = Initial[2];
        parms4 = Initial[3];
        parms5 = Initial[4];
        parms6 = 0;
        DoomDir = InitialDoomDir;
    }

    // Takes a host path below the temporary folder, such as "c/DOOM". The copy keeps the execute
    // permission, and it throws if the folder already has a DOOM.EXE.
    void add_doom(const std::string& rel) {
        t.make_dir(rel);
        fs::copy_file(TARNWICK_BINARY_DIR "/tests/bin/fake_doom", t / (rel + "/DOOM.EXE"));
    }
    // Replaces the whole drive map, so directories that earlier launches set on a drive are
    // forgotten. host_cwd decides both the current drive and its directory: the folder d/WORK
    // means D: with \WORK.
    void start_in(const std::string& host_cwd) {
        drives.reset();
        drives.emplace(std::map<char, std::string>{{'C', t / "c"}, {'D', t / "d"}}, host_cwd);
    }
    void request(const char* p1, const char* p2, const std::string& p3, const char* p4, const char* p5, int p6) {
        // Frees the strings of the previous request, so all five pointers have to be set again
        // below. The copies are needed because the globals are writable char pointers and the
        // arguments are not.
        text = {p1, p2, p3, p4, p5};
        parms1 = text[0].data();
        parms2 = text[1].data();
        parms3 = text[2].data();
        parms4 = text[3].data();
        parms5 = text[4].data();
        parms6 = p6;
    }
    // The string is kept in a member because DoomDir only points to it.
    void set_doom_dir(const std::string& dir) {
        doom_dir = dir;
        DoomDir = doom_dir.data();
    }
    // The games run so far, each as its "cwd=" line and argument lines.
    std::vector<std::vector<std::string>> games() const {
        // Begins with one open entry, and every "end" line opens another, so the last entry is
        // never a finished game. Two games give three entries, cut to two; an empty log gives one,
        // cut to none.
        std::vector<std::vector<std::string>> runs(1);
        std::istringstream in(read_host_file(log_path));
        for (std::string line; std::getline(in, line);) {
            // An argument "end" cannot be mistaken for this line, since arguments are logged with
            // "arg=" in front.
            if (line == "end") {
                runs.emplace_back();
            } else {
                runs.back().push_back(line);
            }
        }
        runs.pop_back();
        return runs;
    }
    // Builds an expected entry in the form games() returns, for comparing whole games at once.
    std::vector<std::string> game(const std::string& cwd, std::vector<std::string> args) const {
        std::vector<std::string> lines{"cwd=" + cwd};
        for (const std::string& a : args) lines.push_back("arg=" + a);
        return lines;
    }
    // The exit handler is registered inside the child, so the test process itself does not print
    // the drive when it ends.
    ChildResult run_in_child_reporting() {
        return run_in_child([] {
            std::atexit(ReportDriveAtExit);
            Run_Doom();
        });
    }

    // The order of these members matters: log_path is built from t, and log_env from log_path.
    TempDir t;
    std::string log_path = t / "log";
    // The game finds its log file through this variable, which it inherits from the test process.
    ScopedEnv log_env{"FAKE_DOOM_LOG", log_path.c_str()};
    // Optional so that start_in() can replace the map in the middle of a test.
    std::optional<DosDrives> drives;
    std::vector<std::string> text;
    std::string doom_dir;
};

}  // namespace

TEST_F(RunDoomTest, InitialRequest) {
    // Looks at the saved pointers because SetUp has already put its own request in the globals.
    EXPECT_STREQ(Initial[0], "DON'T EXIT");
    EXPECT_STREQ(Initial[1], "LEVEL");
    EXPECT_STREQ(Initial[2], "WADFILE.WAD");
    EXPECT_STREQ(Initial[3], "SKILLLEVEL");
    EXPECT_STREQ(Initial[4], "SAVEGAMES");
}

TEST_F(RunDoomTest, ArgumentListForms) {
    // saved goes to parms5 and no_addon to parms6.
    struct Case {
        const char* saved;
        int no_addon;
        std::vector<std::string> args;
    };
    std::string wad = t / "c/DOOM/ADDONS/X.WAD";
    // The first character of saved picks the form: "1" to "6" load slots 0 to 5, "7" and "8" start
    // a new game. 0xB0 is -80 as a signed character, below the digits, so it counts as a saved
    // game and is passed on unchanged.
    const Case cases[] = {
        {"7", 0, {"-devparm", "-warp", "1", "3", "-file", wad, "-skill", "4"}},
        {"7", 1, {"-devparm", "-warp", "1", "3", "-skill", "4"}},
        // "Saved Game N" is the game's slot N - 1, doomsav0.dsg to doomsav5.dsg,
        // loaded with the add-on it was made in unless "NO Add-On's" is checked.
        {"1", 0, {"-loadgame", "0", "-file", wad}},
        {"2", 1, {"-loadgame", "1"}},
        {"6", 0, {"-loadgame", "5", "-file", wad}},
        {"6", 1, {"-loadgame", "5"}},
        {"\xb0", 0, {"-loadgame", "\xb0", "-file", wad}},  // compared as a signed character
        {"8", 0, {"-devparm", "-warp", "1", "3", "-file", wad, "-skill", "4"}},
    };
    std::vector<std::vector<std::string>> expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saved);
        request("1", "3", "C:\\DOOM\\ADDONS\\X.WAD", "4", c.saved, c.no_addon);
        Run_Doom();
        // Cleared by the launch even when the case set it to 1, so "no add-on" holds for one game
        // only.
        EXPECT_EQ(parms6, 0);
        // Drives count from A: as 0, so 2 is C: and 3 is D:.
        EXPECT_EQ(dos::getdisk(), 2);
        EXPECT_EQ(dos::getcurdir(), "LAUNCH");
        expected.push_back(game(t / "c/DOOM", c.args));
    }
    // Compared once at the end, since the log holds all the games in the order they ran.
    EXPECT_EQ(games(), expected);
    EXPECT_STREQ(DoomDir, "C:\\DOOM");  // every launch forms the path afresh
}

TEST_F(RunDoomTest, StartedOnAnotherDriveGetsItBack) {
    start_in(t / "d/WORK");
    Run_Doom();
    EXPECT_EQ(dos::getdisk(), 3);
    EXPECT_EQ(dos::getcurdir(), "WORK");
    // Each DOS drive has a current directory of its own. The launcher returns to D:\WORK, while C:
    // stays in the game's folder.
    EXPECT_EQ(dos::getcurdir(2), "DOOM");  // the game's drive is left there
    ASSERT_EQ(games().size(), 1u);
    EXPECT_EQ(games()[0][0], "cwd=" + t / "c/DOOM");
}

TEST_F(RunDoomTest, DoomDirForms) {
    // "C:": the directory part "\" becomes empty, so C:'s current one is used.
    add_doom("c/LAUNCH");
    set_doom_dir("C:");
    Run_Doom();
    // Lower case: drive number 34 selects nothing; \doom applies to drive D.
    start_in(t / "d/WORK");
    set_doom_dir("c:\\doom");
    Run_Doom();
    EXPECT_EQ(dos::getdisk(), 3);
    EXPECT_EQ(dos::getcurdir(), "WORK");
    // C: is still at its root: start_in() made a fresh map, and this launch changed directory on
    // D: only.
    EXPECT_EQ(dos::getcurdir(2), "");
    // A long directory.
    std::string host = "c", dos = "C:";
    // Gives a path of 2 + 35 * 9 = 317 characters, each folder name being exactly eight long.
    for (int i = 0; i < 35; ++i) {
        host += "/D" + std::to_string(1000000 + i);
        dos += "\\D" + std::to_string(1000000 + i);
    }
    add_doom(host);
    set_doom_dir(dos);
    Run_Doom();
    std::vector<std::vector<std::string>> runs = games();
    // Must stop the test here if a launch is missing, because the entries are then read by index.
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0][0], "cwd=" + t / "c/LAUNCH");
    EXPECT_EQ(runs[1][0], "cwd=" + t / "d/DOOM");
    EXPECT_EQ(runs[2][0], "cwd=" + t / host);
}

TEST_F(RunDoomTest, AddOnNameWithBlanksAndShellCharactersArrivesIntact) {
    // Has a blank, quotes and command substitution, which a shell would split or carry out if the
    // command line went through one.
    const std::string name = "my map; $(touch pwned) `x` & 'y'.wad";
    t.write("c/DOOM/ADDONS/" + name, "PWAD");
    dos::FindRecord rec;
    // The launcher wants a DOS name, and this file's own is not one, so its short name is looked
    // up by pattern.
    ASSERT_EQ(dos::find_first("C:\\DOOM\\ADDONS\\MYMAP*.WAD", &rec, 0), 0);
    request("2", "5", "C:\\DOOM\\ADDONS\\" + rec.name, "3", "7", 0);
    Run_Doom();
    ASSERT_EQ(games().size(), 1u);
    // Entry 6 is the add-on: after cwd come -devparm, -warp, 2, 5 and -file. The short name has
    // become the host's full name again.
    EXPECT_EQ(games()[0][6], "arg=" + t / "c/DOOM/ADDONS/" + name);
    // The game runs in c/DOOM, so that is where a shell's touch would have left the file.
    EXPECT_FALSE(fs::exists(t / "c/DOOM/pwned"));
}

TEST_F(RunDoomTest, FailuresEndTheProgramWithDriveAndDirectoryRestored) {
    // games_run is the total in the log after the case, not the number the case itself adds.
    struct Case {
        const char* doom_dir;
        std::string addon;
        const char* exit_code;  // of the game
        const char* signal;
        const char* output;
        std::size_t games_run;
        std::string err;  // the line on standard error
    };
    // The path alone has 15 + 120 = 135 characters, over the limit of 126 before any other
    // argument is counted.
    const std::string long_addon = "C:\\DOOM\\ADDONS\\" + std::string(120, 'X');
    const std::string map = "; paths are DOS paths on the drive map (C: is the home folder unless TARNWICK_DRIVE_C "
                            "says otherwise, TARNWICK_DRIVE_<LETTER>=FOLDER maps a drive; C: is " + t / "c" +
                            ", set by TARNWICK_DRIVE_C)";
    const std::string no_drive = " has no drive: give the DOS path of the folder that holds DOOM.EXE, drive letter "
                                 "first, such as C:\\DOOM (TARNWICK.INI line DoomDir=C:\\DOOM, or -DoomDir C:\\DOOM)";
    const std::string stale = " (the error number shown is left over from before and means nothing here)";
    const std::string setup = "; tarnwick-setup makes a DOOM folder whose DOOM.EXE starts an installed engine, and "
                              "its TARNWICK.INI";
    // Needs a name of its own because a case keeps only a pointer to its characters.
    const std::string linux_doom = t / "c/DOOM";
    // A directory without a drive gives no error number. With C:\NODIR the launcher stays in
    // C:\LAUNCH and looks for DOOM.EXE there, hence error 2 and that path in the message. C:\X.WAD
    // is never created, yet games start with it: whether the add-on exists is left to the game.
    const Case cases[] = {
        {"DOOM", "C:\\X.WAD", nullptr, nullptr, "Error loading DOOM!\n[C:\\LAUNCH]", 0, "DoomDir \"DOOM\"" + no_drive},
        {"", "C:\\X.WAD", nullptr, nullptr, "Error loading DOOM!\n[C:\\LAUNCH]", 0, "DoomDir \"\"" + no_drive},
        {"C:\\NODIR", "C:\\X.WAD", nullptr, nullptr, "Error loading DOOM!  Error Number - ( 2 )[C:\\LAUNCH]", 0,
         "DOOM.EXE not found: looked for C:\\LAUNCH\\DOOM.EXE (host path " + t / "c/LAUNCH/DOOM.EXE" +
             "); the DOOM directory C:\\NODIR (host path " + t / "c/NODIR" + ") does not exist" + map + setup},
        // A Linux path gets its DOS form; one without backslashes the advice to quote it.
        {linux_doom.c_str(), "C:\\X.WAD", nullptr, nullptr, "Error loading DOOM!\n[C:\\LAUNCH]", 0,
         "DoomDir \"" + linux_doom + "\"" + no_drive + " (\"" + linux_doom +
             "\" looks like a Linux path; on the drive map that folder is C:\\DOOM: DoomDir=C:\\DOOM)"},
        {"C:NODIR", "C:\\X.WAD", nullptr, nullptr, "Error loading DOOM!  Error Number - ( 2 )[C:\\LAUNCH]", 0,
         "DOOM.EXE not found: looked for C:\\LAUNCH\\DOOM.EXE (host path " + t / "c/LAUNCH/DOOM.EXE" +
             "); the DOOM directory C:NODIR (host path " + t / "c/LAUNCH/NODIR" + ") does not exist (C:NODIR has "
             "no backslash: a shell takes the backslashes out of a path not in quotes, so -DoomDir C:\\DOOM arrives "
             "as C:DOOM; put the path in single quotes: -DoomDir 'C:\\DOOM')" + map + setup},
        {"C:\\DOOM", long_addon, nullptr, nullptr, "Error loading DOOM!  Error Number - ( 8 )[C:\\LAUNCH]", 0,
         "the game's command line is longer than the 126 characters DOS allows: use a shorter add-on folder or "
         "file name"},
        // The game ran and failed: whatever error number is left over, and
        // the game's own result on standard error.
        {"C:\\DOOM", "C:\\X.WAD", "1", nullptr, "Error loading DOOM!  Error Number - ( 18 )[C:\\LAUNCH]", 1,
         "the game ended with exit code 1" + stale},
        {"C:\\DOOM", "C:\\X.WAD", "255", nullptr, "Error loading DOOM!  Error Number - ( 18 )[C:\\LAUNCH]", 2,
         "the game ended with exit code 255" + stale},
        {"C:\\DOOM", "C:\\X.WAD", nullptr, "9", "Error loading DOOM!  Error Number - ( 18 )[C:\\LAUNCH]", 3,
         "the game was ended by signal 9 (SIGKILL, Killed)" + stale},
        {"C:\\DOOM", "C:\\X.WAD", nullptr, "11", "Error loading DOOM!  Error Number - ( 18 )[C:\\LAUNCH]", 4,
         "the game was ended by signal 11 (SIGSEGV, Segmentation fault)" + stale},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.doom_dir);
        ScopedEnv exit_env("FAKE_DOOM_EXIT", c.exit_code);
        ScopedEnv signal_env("FAKE_DOOM_SIGNAL", c.signal);
        set_doom_dir(c.doom_dir);
        request("1", "1", c.addon, "1", "7", 0);
        // A recognizable leftover. A failure to load replaces it with 2 or 8, but a game that
        // started and failed does not, so 18 is still there to be printed.
        dos::set_last_error(18);
        ChildResult r = run_in_child_reporting();
        // The launcher's own exit code, which stays 1 even when the game ended with 255 or by a
        // signal.
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.out, c.output);
        EXPECT_EQ(r.err, "The Tarnwick!: " + c.err + "\n");
        EXPECT_EQ(games().size(), c.games_run);
    }
}

TEST_F(RunDoomTest, SavedGameWithAddOnKeepsTheTailLimit) {
    // ' -loadgame 0 -file ' is 19 characters: a 107-character path fills the
    // 126 exactly, one more is error 8, and without the add-on it runs.
    const std::string dir = "C:\\DOOM\\ADDONS\\";
    // dir has 15 characters and ".WAD" 4, so 88 X's make 107 and 89 make 108. The DOS path is what
    // counts, not the longer host path the game receives.
    const std::string fits = dir + std::string(107 - dir.size() - 4, 'X') + ".WAD";
    const std::string over = dir + std::string(108 - dir.size() - 4, 'X') + ".WAD";
    request("1", "1", fits, "1", "1", 0);
    Run_Doom();
    ASSERT_EQ(games().size(), 1u);
    // The directory line and four arguments: -loadgame, 0, -file and the path.
    EXPECT_EQ(games()[0].size(), 5u);

    request("1", "1", over, "1", "1", 0);
    ChildResult r = run_in_child_reporting();
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "Error loading DOOM!  Error Number - ( 8 )[C:\\LAUNCH]");
    EXPECT_NE(r.err.find("longer than the 126 characters"), std::string::npos) << r.err;
    // Still the one game from before: the command line was refused before anything started.
    EXPECT_EQ(games().size(), 1u);

    // The same path, too long a moment ago, does no harm now that the last argument leaves the
    // add-on out.
    request("1", "1", over, "1", "1", 1);
    Run_Doom();
    ASSERT_EQ(games().size(), 2u);
    EXPECT_EQ(games()[1], game(t / "c/DOOM", {"-loadgame", "0"}));
}

TEST_F(RunDoomTest, DoomExeThatCannotRunSaysWhy) {
    const std::string exe = t / "c/DOOM/DOOM.EXE";
    struct Case {
        const char* what;
        std::string bytes;  // "" keeps the program
        mode_t mode;
        std::string output, err;
    };
    // The cases share one DOOM.EXE, so their order matters: the first needs the real program with
    // its execute bit gone, the second overwrites it with text. The second is executable, so that
    // its contents are the cause, error 11, and not the permission, error 5.
    const Case cases[] = {
        {"no execute bit", "", 0644, "Error loading DOOM!  Error Number - ( 5 )[C:\\LAUNCH]",
         "C:\\DOOM\\DOOM.EXE (host path " + exe + ") is not executable: make it so with chmod +x '" + exe + "'"},
        {"no program", "just text", 0755, "Error loading DOOM!  Error Number - ( 11 )[C:\\LAUNCH]",
         "C:\\DOOM\\DOOM.EXE (host path " + exe + ") is neither a Linux program (ELF or #! script) nor an "
         "MS-DOS program"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.bytes.empty()) t.write("c/DOOM/DOOM.EXE", c.bytes);
        // Set after the write, so the mode of the case holds however the file was written.
        ASSERT_EQ(chmod(exe.c_str(), c.mode), 0);
        ChildResult r = run_in_child_reporting();
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.out, c.output);
        EXPECT_EQ(r.err, "The Tarnwick!: " + c.err + "\n");
    }
}
