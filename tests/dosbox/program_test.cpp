// The program itself (headless, scripted) launching an MS-DOS DOOM.EXE in
// DOSBox: the game's exit code decides between the menu and exit code 1.
#include <gtest/gtest.h>

#include <filesystem>

#include "program_run.h"
#include "tempdir.h"

namespace fs = std::filesystem;

namespace {

// Runs the real menu program and setup tool as child processes on a throwaway folder tree, with
// real DOSBox behind them, and judges each run by its exit code, its printed text and the files it
// leaves. SetUp builds a drive C, run() feeds it a key script, and the tests compare RAN.TXT, the
// record of the game's folder, command line and add-on. The last test stands outside the fixture,
// since it needs the game inside a home folder prepared by the setup tool.
class DosGameTest : public ::testing::Test {
protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp and keeps the test body from running, so no test of this
        // fixture sees a half-built drive.
        if (!on_path("dosbox")) GTEST_SKIP() << "dosbox is not installed (Debian package dosbox)";
        t.write("C/TARNWICK.INI", "DoomDir=C:\\DOOM\nAddOns=C:\\DOOM\\ADDONS\n");
        t.make_dir("home");
        t.make_dir("tmp");
        t.make_dir("C/DOOM");
        fs::copy_file(DOS_DOOM_EXE, t / "C/DOOM/DOOM.EXE");
        // The only add-on, so the first entry: its DOS name is an alias.
        t.write("C/DOOM/ADDONS/EVITERNITY.WAD", "PWAD-evi");
    }

    // The script sits outside C, so the emulated drive holds just what the test put there. HOME
    // and TMPDIR also point into the test's own tree, which lets a test check for leftovers.
    ProgramRun run(const std::string& script) {
        t.write("script", script);
        return run_program({TARNWICK_PROGRAM}, t / "C",
                           {{"TARNWICK_VIDEO", "headless"},
                            {"TARNWICK_SCRIPT", t / "script"},
                            {"TARNWICK_DRIVE_C", t / "C"},
                            {"HOME", t / "home"},
                            {"TMPDIR", t / "tmp"},
                            {"SDL_VIDEODRIVER", "dummy"},
                            {"SDL_AUDIODRIVER", "dummy"}});
    }

    TempDir t;
};

}  // namespace

TEST_F(DosGameTest, ExitCodeZeroBringsTheMenuBack) {
    // Each key steps a value that starts at 1: one e gives episode 2, two l give level 3, one s
    // gives skill 2, hence "-warp 2 3" and "-skill 2" below.
    ProgramRun r = run("key e\nkey l\nkey l\nkey s\nkey Enter\nkey Esc\n");
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("Press any KEY to continue..."), std::string::npos) << r.out;
    std::string ran = read_host_file(t / "C/DOOM/RAN.TXT");
    // EVITERNITY has ten letters, over the eight DOS allows, so it appears as EVITER~1 on Y:. The
    // last line ends with the eight bytes SetUp wrote, which proves the game could open the file
    // by that name.
    EXPECT_EQ(ran,
              "C:\\DOOM\r\n"
              " -devparm -warp 2 3 -file Y:\\DOOM\\ADDONS\\EVITER~1.WAD -skill 2\r\n"
              "+Y:\\DOOM\\ADDONS\\EVITER~1.WAD PWAD-evi\r\n");
    // The launch must clear its temporary files once the game has ended.
    EXPECT_TRUE(fs::is_empty(t / "tmp"));
}

TEST_F(DosGameTest, NonZeroExitCodeEndsTheProgramWithOne) {
    // The game ends with the code in this file; the program turns that 5 into its own exit code 1.
    t.write("C/DOOM/EXITCODE.TXT", "5");
    ProgramRun r = run("key Enter\nkey Esc\n");
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    EXPECT_NE(r.out.find("Error loading DOOM!  Error Number - ("), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Press any KEY to continue..."), std::string::npos) << r.out;
    // Tells a game that ran and failed from one that never started.
    EXPECT_TRUE(fs::exists(t / "C/DOOM/RAN.TXT"));
}

TEST_F(DosGameTest, SavedGameFormUnderDosBox) {
    // Two presses of g reach the second saved game. This form passes no -devparm, -warp or -skill.
    ProgramRun r = run("key g\nkey g\nkey Enter\nkey Esc\n");
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    // Saved Game 2: slot 1, with the add-on reached through its link.
    EXPECT_EQ(read_host_file(t / "C/DOOM/RAN.TXT"),
              "C:\\DOOM\r\n"
              " -loadgame 1 -file Y:\\DOOM\\ADDONS\\EVITER~1.WAD\r\n"
              "+Y:\\DOOM\\ADDONS\\EVITER~1.WAD PWAD-evi\r\n");
}

TEST_F(DosGameTest, MissingDosBoxEndsWithErrorTwoAndTheHint) {
    t.write("script", "key Enter\nkey Esc\n");
    // Calls run_program directly because run() has no way to add TARNWICK_DOSBOX.
    ProgramRun r = run_program({TARNWICK_PROGRAM}, t / "C",
                               {{"TARNWICK_VIDEO", "headless"},
                                {"TARNWICK_SCRIPT", t / "script"},
                                {"TARNWICK_DRIVE_C", t / "C"},
                                {"TARNWICK_DOSBOX", t / "no-such-dosbox"}});
    EXPECT_EQ(r.exit_code, 1);
    // 2 is the DOS error for a file not found, which could suggest that the game is missing; the
    // checks on standard error pin the cause to DOSBox.
    EXPECT_NE(r.out.find("Error loading DOOM!  Error Number - ( 2 )"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("install the Debian package dosbox"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("DOOM.EXE not found"), std::string::npos) << r.err;  // it was found
}

// tarnwick-setup in the folder of the original game: its DOOM.EXE is kept
// byte for byte, forced or not, and the menu started there runs it in DOSBox.
TEST(OriginalGameFolder, SetUpKeepsTheDosGameAndTheMenuRunsItInDosBox) {
    if (!on_path("dosbox")) GTEST_SKIP() << "dosbox is not installed (Debian package dosbox)";
    TempDir t;
    const std::string folder = t / "home/DOOM";
    t.make_dir("home/DOOM");
    t.make_dir("tmp");
    t.make_dir("no-dosbox");
    fs::copy_file(DOS_DOOM_EXE, folder + "/DOOM.EXE");
    // Taken before the first setup run, as the reference for each later comparison.
    const std::string game = read_host_file(folder + "/DOOM.EXE");
    // No engine or IWAD anywhere: the game needs none.
    const ProgramEnv env = {{"HOME", t / "home"},          {"PATH", "/usr/bin:/bin"},
                            {"DOOMWADDIR", t / "none"},      {"DOOMWADPATH", std::nullopt},
                            {"XDG_DATA_HOME", t / "none"},   {"XDG_DATA_DIRS", t / "none"},
                            {"TARNWICK_DRIVE_C", std::nullopt}, {"TARNWICK_DOSBOX", std::nullopt},
                            {"TMPDIR", t / "tmp"},           {"SDL_VIDEODRIVER", "dummy"},
                            {"SDL_AUDIODRIVER", "dummy"}};
    // The first two runs must find the folder from the home folder alone; the third names it and
    // asks for another engine. They share one folder, so the later runs meet what the earlier ones
    // left.
    const std::vector<std::vector<std::string>> runs = {{}, {"--force"}, {"--force", "--engine", "woof", folder}};
    for (const std::vector<std::string>& args : runs) {
        std::vector<std::string> argv{TARNWICK_SETUP};
        argv.insert(argv.end(), args.begin(), args.end());
        const ProgramRun r = run_program(argv, t / "home", env, 60);
        const std::string label = args.empty() ? "(no arguments)" : args[0] + " " + std::to_string(args.size());
        ASSERT_EQ(r.exit_code, 0) << label << r.out << r.err;
        EXPECT_NE(r.out.find("the MS-DOS game: the menu runs it in DOSBox"), std::string::npos) << label << r.out;
        EXPECT_EQ(r.err.find("sudo apt install dosbox"), std::string::npos) << label << r.err;
        EXPECT_EQ(read_host_file(folder + "/DOOM.EXE"), game) << label;
        // A DOS program is not run by the host directly, so setup must not mark it executable.
        EXPECT_EQ(fs::status(folder + "/DOOM.EXE").permissions() & fs::perms::owner_exec, fs::perms::none) << label;
    }
    EXPECT_NE(read_host_file(folder + "/TARNWICK.INI").find("DoomDir=C:\\DOOM\nAddOns=C:\\DOOM\\ADDONS\n"),
              std::string::npos);

    // Without DOSBox the package to install is named.
    ProgramEnv bare = env;
    // An empty folder as the whole PATH hides an installed DOSBox.
    bare["PATH"] = t / "no-dosbox";
    const ProgramRun r = run_program({TARNWICK_SETUP}, t / "home", bare, 60);
    // A missing DOSBox brings a hint, not a failure.
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find("DOSBox is not installed"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("sudo apt install dosbox"), std::string::npos) << r.err;
    EXPECT_EQ(read_host_file(folder + "/DOOM.EXE"), game);

    // The menu in that folder, on the user's default drives (C: is the home).
    t.write("home/DOOM/ADDONS/ALPHA.WAD", "PWAD-alp");
    t.write("script", "key Enter\nkey Esc\n");
    ProgramEnv menu = env;
    menu["TARNWICK_VIDEO"] = "headless";
    menu["TARNWICK_SCRIPT"] = t / "script";
    const ProgramRun m = run_program({TARNWICK_PROGRAM}, folder, menu, 60);
    EXPECT_EQ(m.exit_code, 0) << m.out << m.err;
    // No key changes a setting, so the starting values 1 1 and 1 show. ALPHA fits in eight letters
    // and keeps its real path on C:, with no alias on Y:.
    EXPECT_EQ(read_host_file(folder + "/RAN.TXT"),
              "C:\\DOOM\r\n"
              " -devparm -warp 1 1 -file C:\\DOOM\\ADDONS\\ALPHA.WAD -skill 1\r\n"
              "+C:\\DOOM\\ADDONS\\ALPHA.WAD PWAD-alp\r\n");
}
