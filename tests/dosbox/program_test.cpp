// The program itself (headless, scripted) launching an MS-DOS DOOM.EXE in
// DOSBox: the game's exit code decides between the menu and exit code 1.
#include <gtest/gtest.h>

#include <filesystem>

#include "program_run.h"
#include "tempdir.h"

namespace fs = std::filesystem;

namespace {

class DosGameTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!on_path("dosbox")) GTEST_SKIP() << "dosbox is not installed (Debian package dosbox)";
        t.write("C/TARNWICK.INI", "DoomDir=C:\\DOOM\nAddOns=C:\\DOOM\\ADDONS\n");
        t.make_dir("home");
        t.make_dir("tmp");
        t.make_dir("C/DOOM");
        fs::copy_file(DOS_DOOM_EXE, t / "C/DOOM/DOOM.EXE");
        // The only add-on, so the first entry: its DOS name is an alias.
        t.write("C/DOOM/ADDONS/EVITERNITY.WAD", "PWAD-evi");
    }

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
    ProgramRun r = run("key e\nkey l\nkey l\nkey s\nkey Enter\nkey Esc\n");
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("Press any KEY to continue..."), std::string::npos) << r.out;
    std::string ran = read_host_file(t / "C/DOOM/RAN.TXT");
    EXPECT_EQ(ran,
              "C:\\DOOM\r\n"
              " -devparm -warp 2 3 -file Y:\\DOOM\\ADDONS\\EVITER~1.WAD -skill 2\r\n"
              "+Y:\\DOOM\\ADDONS\\EVITER~1.WAD PWAD-evi\r\n");
    EXPECT_TRUE(fs::is_empty(t / "tmp"));
}

TEST_F(DosGameTest, NonZeroExitCodeEndsTheProgramWithOne) {
    t.write("C/DOOM/EXITCODE.TXT", "5");
    ProgramRun r = run("key Enter\nkey Esc\n");
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    EXPECT_NE(r.out.find("Error loading DOOM!  Error Number - ("), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Press any KEY to continue..."), std::string::npos) << r.out;
    EXPECT_TRUE(fs::exists(t / "C/DOOM/RAN.TXT"));
}

TEST_F(DosGameTest, SavedGameFormUnderDosBox) {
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
    ProgramRun r = run_program({TARNWICK_PROGRAM}, t / "C",
                               {{"TARNWICK_VIDEO", "headless"},
                                {"TARNWICK_SCRIPT", t / "script"},
                                {"TARNWICK_DRIVE_C", t / "C"},
                                {"TARNWICK_DOSBOX", t / "no-such-dosbox"}});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.out.find("Error loading DOOM!  Error Number - ( 2 )"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("install the Debian package dosbox"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("DOOM.EXE not found"), std::string::npos) << r.err;  // it was found
}
