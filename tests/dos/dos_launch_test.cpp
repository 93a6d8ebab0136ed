/*
 * Runs dos::spawn on a real program inside a temporary folder and judges it by three things: the
 * return value, the DOS last error, and the log the program writes about its own start. The
 * fixture maps C: and D: into that folder and makes C:\DOOM current before each test, so the
 * relative DOS names in the tests resolve there. An empty log shows that nothing was started.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "dos_drives.h"
#include "dos_env.h"
#include "dos_launch.h"
#include "tempdir.h"

namespace fs = std::filesystem;

namespace {

// Handed to a shell unquoted, this name would create a file called pwned, which the first test
// looks for.
const char* const ADDON = "my map;$(touch pwned) & 'x'.wad";

class DosLaunchTest : public ::testing::Test {
protected:
    void SetUp() override {
        t.make_dir("c/DOOM/ADDONS");
        fs::copy_file(TARNWICK_BINARY_DIR "/tests/bin/fake_doom", t / "c/DOOM/DOOM.EXE");
        t.write(std::string("c/DOOM/ADDONS/") + ADDON, "PWAD");
        t.make_dir("d");
        drives.emplace(std::map<char, std::string>{{'C', t / "c"}, {'D', t / "d"}}, t.path());
        ASSERT_EQ(dos::chdir("C:\\DOOM"), 0);
    }
    void TearDown() override { drives.reset(); }

    std::vector<std::string> log() const {
        std::vector<std::string> lines;
        std::istringstream in(read_host_file(log_path));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    // The order of these members matters: log_path is built from t, and log_env takes its pointer
    // from log_path.
    TempDir t;
    std::string log_path = t / "log";
    ScopedEnv log_env{"FAKE_DOOM_LOG", log_path.c_str()};
    std::optional<DosDrives> drives;
};

}  // namespace

// The leading " " opens the command tail and is not an argument of its own. Paths on a mapped
// drive arrive as host paths, while the unmapped Q: and the drive-relative C:NAME arrive as
// written.
TEST_F(DosLaunchTest, RunsInTheCurrentDirectoryWithPathsAsHostPaths) {
    dos::FindRecord rec;
    ASSERT_EQ(dos::find_first("ADDONS\\MYMAP*.WAD", &rec, 0), 0);
    dos::set_last_error(18);
    int rc = dos::spawn("doom.exe", {" ", "-warp", "1", "C:\\DOOM\\ADDONS\\" + rec.name, "\\DOOM\\NEW.WAD",
                                     "c:/doom", "Q:\\X", "a b", "$(x);|&", "C:NAME"});
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(dos::last_error(), 18);  // a successful run leaves it alone
    std::string doom = t / "c/DOOM";
    EXPECT_EQ(log(), (std::vector<std::string>{"cwd=" + doom, "arg=-warp", "arg=1",
                                               "arg=" + doom + "/ADDONS/" + ADDON, "arg=" + doom + "/NEW.WAD",
                                               "arg=" + doom, "arg=Q:\\X", "arg=a b", "arg=$(x);|&",
                                               "arg=C:NAME", "end"}));
    EXPECT_FALSE(fs::exists(doom + "/pwned"));
    EXPECT_FALSE(fs::exists(t / "pwned"));
}

// Exit codes fill the low byte, 0 to 255, so signal 9 comes back as 0x109 and cannot be mistaken
// for one.
TEST_F(DosLaunchTest, ResultIsTheExitCodeOrASignalInTheHighByte) {
    for (const char* code : {"0", "1", "255"}) {
        ScopedEnv exit_env("FAKE_DOOM_EXIT", code);
        EXPECT_EQ(dos::spawn("DOOM.EXE", {" "}), std::atoi(code));
    }
    ScopedEnv sig("FAKE_DOOM_SIGNAL", "9");
    int rc = dos::spawn("DOOM.EXE", {" ", "-x"});
    EXPECT_NE(rc >> 8, 0);
    EXPECT_EQ(rc, 0x100 | 9);
}

TEST_F(DosLaunchTest, CommandTailHoldsAtMost126Characters) {
    std::string arg125(125, 'x');  // " " + 125 = 126
    EXPECT_EQ(dos::spawn("DOOM.EXE", {" ", arg125}), 0);
    EXPECT_EQ(dos::spawn("DOOM.EXE", {" ", arg125 + "x"}), -1);
    EXPECT_EQ(dos::last_error(), dos::ERR_NO_MEMORY);
    // The space between two arguments counts too: 1 + 62 + 1 + 63 = 127, one over the limit.
    EXPECT_EQ(dos::spawn("DOOM.EXE", {" ", std::string(62, 'a'), std::string(63, 'b')}), -1);
    EXPECT_EQ(log().size(), 3u);  // only the first one ran
}

TEST_F(DosLaunchTest, FailuresToStartAreToldApartFromExitCodes) {
    t.write("c/DOOM/PLAIN.EXE", "not a program");
    // With the execute bit set, only the contents can be at fault, which sets this case apart from
    // NOEXEC.EXE below.
    chmod((t / "c/DOOM/PLAIN.EXE").c_str(), 0755);
    fs::copy_file(t / "c/DOOM/DOOM.EXE", t / "c/DOOM/NOEXEC.EXE");
    chmod((t / "c/DOOM/NOEXEC.EXE").c_str(), 0644);
    t.make_dir("c/DOOM/DIR.EXE");
    struct Case {
        const char* program;
        int error;
    };
    const Case cases[] = {
        {"MISSING.EXE", dos::ERR_FILE_NOT_FOUND},
        {"DIR.EXE", dos::ERR_FILE_NOT_FOUND},
        {"Q:\\DOOM.EXE", dos::ERR_FILE_NOT_FOUND},
        {"PLAIN.EXE", dos::ERR_BAD_FORMAT},
        {"NOEXEC.EXE", dos::ERR_ACCESS_DENIED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        EXPECT_EQ(dos::spawn(c.program, {" "}), -1);
        EXPECT_EQ(dos::last_error(), c.error);
    }
    // No search along a path: DOOM.EXE is not in the current directory here.
    ASSERT_EQ(dos::chdir("\\"), 0);
    EXPECT_EQ(dos::spawn("DOOM.EXE", {" "}), -1);
    EXPECT_EQ(dos::last_error(), dos::ERR_FILE_NOT_FOUND);
    EXPECT_TRUE(log().empty());
}

TEST_F(DosLaunchTest, ScriptRunsWithoutShellAfterOutputIsFlushed) {
    t.write("c/DOOM/RUN.BAT", "#!/bin/sh\necho \"child:$#:$1\"\nexit 7\n");
    chmod((t / "c/DOOM/RUN.BAT").c_str(), 0755);
    int rc = 0;
    std::string out = capture_stdout([&] {
        // Left in the buffer without a newline, this text must be flushed by spawn before the
        // child writes, or it would come out after the child's line. The $# of 1 shows that "one
        // two" stays one argument.
        std::printf("before|");
        rc = dos::spawn("RUN.BAT", {" ", "one two"});
    });
    EXPECT_EQ(rc, 7);
    EXPECT_EQ(out, "before|child:1:one two\n");
}
