// The program itself (headless, scripted) launching an MS-DOS DOOM.EXE in
// DOSBox: the game's exit code decides between the menu and exit code 1.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

#include "tempdir.h"

namespace fs = std::filesystem;

namespace {

bool dosbox_installed() {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        if (!dir.empty() && ::access((dir + "/dosbox").c_str(), X_OK) == 0) return true;
    }
    return false;
}

struct ProgramRun {
    int exit_code = -1;
    std::string out, err;
};

// Runs the program in `cwd` with the extra environment, stdin from /dev/null.
ProgramRun run_program(const std::string& cwd, const std::map<std::string, std::string>& env, const TempDir& t) {
    std::string out = t / "stdout", err = t / "stderr";
    pid_t pid = fork();
    if (pid == 0) {
        for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
        int in = open("/dev/null", O_RDONLY);
        int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || o < 0 || e < 0 || chdir(cwd.c_str()) != 0) _exit(125);
        dup2(in, 0);
        dup2(o, 1);
        dup2(e, 2);
        execl(TARNWICK_PROGRAM, "tarnwick", static_cast<char*>(nullptr));
        _exit(126);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ProgramRun r;
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = read_host_file(out);
    r.err = read_host_file(err);
    return r;
}

class DosGameTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!dosbox_installed()) GTEST_SKIP() << "dosbox is not installed (Debian package dosbox)";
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
        return run_program(t / "C", {{"TARNWICK_VIDEO", "headless"},
                                     {"TARNWICK_SCRIPT", t / "script"},
                                     {"TARNWICK_DRIVE_C", t / "C"},
                                     {"HOME", t / "home"},
                                     {"TMPDIR", t / "tmp"},
                                     {"SDL_VIDEODRIVER", "dummy"},
                                     {"SDL_AUDIODRIVER", "dummy"}},
                           t);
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
    EXPECT_EQ(read_host_file(t / "C/DOOM/RAN.TXT"), "C:\\DOOM\r\n -loadgame 2\r\n");
}

TEST_F(DosGameTest, MissingDosBoxEndsWithErrorTwoAndTheHint) {
    t.write("script", "key Enter\nkey Esc\n");
    ProgramRun r = run_program(t / "C", {{"TARNWICK_VIDEO", "headless"},
                                  {"TARNWICK_SCRIPT", t / "script"},
                                  {"TARNWICK_DRIVE_C", t / "C"},
                                  {"TARNWICK_DOSBOX", t / "no-such-dosbox"}},
                        t);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.out.find("Error loading DOOM!  Error Number - ( 2 )"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("install the Debian package dosbox"), std::string::npos) << r.err;
}
