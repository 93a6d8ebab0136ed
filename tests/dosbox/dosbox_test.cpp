// The DOSBox layer with a real DOSBox and a DOS stand-in for DOOM.EXE that
// records its directory, its command tail and the files the tail names.
#include <fcntl.h>
#include <sys/mount.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>

#include "dos_drives.h"
#include "dos_env.h"
#include "dos_launch.h"
#include "dosbox.h"
#include "program_run.h"
#include "tempdir.h"

namespace fs = std::filesystem;

namespace {

#define NEED_DOSBOX() \
    if (!on_path("dosbox")) GTEST_SKIP() << "dosbox is not installed (Debian package dosbox)"

// What the DOS program wrote: its directory, its tail, the files it opened.
struct Ran {
    std::string dir;
    std::string tail;
    std::vector<std::string> opened;
};

Ran read_ran(const std::string& path) {
    Ran ran;
    std::vector<std::string> lines = crlf_lines(read_host_file(path));
    if (lines.size() >= 2) {
        ran.dir = lines[0];
        ran.tail = lines[1];
        ran.opened.assign(lines.begin() + 2, lines.end());
    }
    return ran;
}

// Standard error of fn, as text.
std::string capture_stderr(const std::function<void()>& fn, const std::string& file) {
    std::fflush(stderr);
    int saved = ::dup(2);
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, 2);
    ::close(fd);
    fn();
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    return read_host_file(file);
}

class DosBoxTest : public ::testing::Test {
protected:
    DosBoxTest() {
        t.make_dir("c/DOOM/ADDONS");
        t.make_dir("home");
        t.make_dir("tmp");
        fs::copy_file(DOS_DOOM_EXE, doom_exe);
    }

    dosbox::Request request(std::vector<std::string> args) const {
        dosbox::Request r;
        r.drive = 'C';
        r.drive_root = t / "c";
        r.cwd = "DOOM";
        r.program = "DOOM.EXE";
        r.program_host_path = doom_exe;
        r.host_args.assign(args.size(), "");
        r.args = std::move(args);
        return r;
    }

    Ran ran() const { return read_ran(t / "c/DOOM/RAN.TXT"); }

    TempDir t;
    std::string doom_exe = t / "c/DOOM/DOOM.EXE";
    ScopedEnv home{"HOME", (t / "home").c_str()};
    ScopedEnv video{"SDL_VIDEODRIVER", "dummy"};
    ScopedEnv audio{"SDL_AUDIODRIVER", "dummy"};
    ScopedEnv tmpdir{"TMPDIR", (t / "tmp").c_str()};
    ScopedEnv command{"TARNWICK_DOSBOX", nullptr};
};

}  // namespace

TEST_F(DosBoxTest, TailAndDirectoryReachTheProgramAndTheTempFolderGoes) {
    NEED_DOSBOX();
    // '%' would be a batch variable and a quoted '>' no redirection: both
    // must arrive as typed, like the doubled blank.
    dosbox::Outcome rc = dosbox::run(request({"-devparm", "-warp", "1", "3", "", "-skill", "4", "50%", "\"a > b\""}));
    EXPECT_EQ(rc.exit_code, 0);
    Ran r = ran();
    EXPECT_EQ(r.dir, "C:\\DOOM");
    EXPECT_EQ(r.tail, " -devparm -warp 1 3  -skill 4 50% \"a > b\"");
    EXPECT_TRUE(fs::is_empty(t / "tmp"));
    EXPECT_FALSE(fs::exists(t / "c/DOOM/a "));
}

TEST_F(DosBoxTest, ATempFolderDosBoxCouldNotMountIsNotUsed) {
    NEED_DOSBOX();
    // A quote in TMPDIR would end DOSBox's MOUNT path early; /tmp serves instead.
    const std::string odd = t.make_dir("tmp/odd \"name\"");
    ScopedEnv tmp{"TMPDIR", odd.c_str()};
    const dosbox::Outcome rc = dosbox::run(request({"-x"}));
    EXPECT_EQ(rc.exit_code, 0) << rc.reason;
    EXPECT_EQ(ran().tail, " -x");
}

TEST_F(DosBoxTest, ExitCodesComeBack) {
    NEED_DOSBOX();
    for (int code : {1, 9, 10, 128, 255}) {
        t.write("c/DOOM/EXITCODE.TXT", std::to_string(code));
        EXPECT_EQ(dosbox::run(request({"-skill", "2"})).exit_code, code);
    }
}

TEST_F(DosBoxTest, RootDirectoryAndComProgram) {
    NEED_DOSBOX();
    fs::rename(doom_exe, t / "c/GAME.COM");
    dosbox::Request r = request({"-x"});
    r.cwd = "";
    r.program = "game.com";
    r.program_host_path = t / "c/GAME.COM";
    // An MZ file runs whatever its name; DOS goes by the header.
    t.write("c/EXITCODE.TXT", "3");
    EXPECT_EQ(dosbox::run(r).exit_code, 3);
    Ran got = read_ran(t / "c/RAN.TXT");
    EXPECT_EQ(got.dir, "C:\\");
    EXPECT_EQ(got.tail, " -x");
}

TEST_F(DosBoxTest, LongNamedAddOnsReachTheRightFile) {
    NEED_DOSBOX();
    t.write("c/DOOM/ADDONS/EVITERNITY2.WAD", "PWAD-two");
    t.write("c/DOOM/ADDONS/EVITERNITY.WAD", "PWAD-one");
    t.write("c/DOOM/ADDONS/PLAIN.WAD", "PWAD-pln");
    t.write("c/My Add-ons/Big Map.wad", "PWAD-big");
    t.write("d/OTHER.WAD", "PWAD-oth");
    DosDrives drives({{'C', t / "c"}, {'D', t / "d"}}, t.path());
    ASSERT_EQ(dos::chdir("C:\\DOOM"), 0);
    dos::FindRecord rec;
    ASSERT_EQ(dos::find_first("C:\\MY*", &rec, dos::FA_DIREC), 0);
    std::string folder = rec.name;
    ASSERT_EQ(dos::find_first("C:\\" + folder + "\\*.WAD", &rec, 0), 0);
    std::string big = "C:\\" + folder + "\\" + rec.name;

    struct Case {
        std::string arg;
        std::string reaches;  // the word the program was given
        std::string content;
    };
    std::vector<Case> cases = {
        {"C:\\DOOM\\ADDONS\\EVITER~1.WAD", "Y:\\DOOM\\ADDONS\\EVITER~1.WAD", "PWAD-one"},
        {"\\DOOM\\ADDONS\\EVITER~2.WAD", "Y:\\DOOM\\ADDONS\\EVITER~2.WAD", "PWAD-two"},
        {"C:\\DOOM\\ADDONS\\PLAIN.WAD", "C:\\DOOM\\ADDONS\\PLAIN.WAD", "PWAD-pln"},
        {"C:\\doom\\addons\\plain.wad", "C:\\doom\\addons\\plain.wad", "PWAD-pln"},
        {big, "Y" + big.substr(1), "PWAD-big"},
        {"D:\\OTHER.WAD", "Y:\\OTHER.WAD", "PWAD-oth"},
        {"C:\\My Add-ons\\Big Map.wad", "Y:\\~TW1\\" + rec.name, "PWAD-big"},
    };
    // Three at a time, to stay within the 126 characters of a command tail.
    for (std::size_t first = 0; first < cases.size(); first += 3) {
        std::vector<Case> group(cases.begin() + first, cases.begin() + std::min(first + 3, cases.size()));
        std::vector<std::string> argv{" ", "-file"};
        for (const Case& c : group) argv.push_back(c.arg);
        ASSERT_EQ(dos::spawn("DOOM.EXE", argv), 0) << "last error " << dos::last_error();
        Ran r = ran();
        EXPECT_EQ(r.dir, "C:\\DOOM");
        ASSERT_EQ(r.opened.size(), group.size()) << r.tail;
        for (std::size_t i = 0; i < group.size(); ++i) {
            const std::string& line = r.opened[i];
            EXPECT_EQ(line.rfind("+" + group[i].reaches, 0), 0u) << group[i].arg << " -> " << line;
            EXPECT_EQ(line.substr(line.size() - 8), group[i].content) << group[i].arg << " -> " << line;
        }
    }
    EXPECT_TRUE(fs::is_empty(t / "tmp"));
    EXPECT_EQ(read_host_file(t / "d/OTHER.WAD"), "PWAD-oth");  // only the link went away
}

// DOS would open a device for CON.WAD or nul.wad (the console: the game
// would wait for ever), and DOSBox either of two case twins.
TEST_F(DosBoxTest, DeviceNamesAndCaseTwinsReachTheirOwnFiles) {
    NEED_DOSBOX();
    t.write("c/DOOM/ADDONS/CON.WAD", "PWAD-con");
    t.write("c/DOOM/ADDONS/nul.wad", "PWAD-nul");
    t.write("c/DOOM/ADDONS/MAP.WAD", "PWAD-MAP");
    t.write("c/DOOM/ADDONS/map.wad", "PWAD-map");
    DosDrives drives({{'C', t / "c"}}, t.path());
    ASSERT_EQ(dos::chdir("C:\\DOOM"), 0);
    // The DOS names the menu shows: the twin that is no 8.3 name in upper case has an alias.
    std::map<std::string, std::string> dos_names;
    dos::FindRecord rec;
    for (int rc = dos::find_first("C:\\DOOM\\ADDONS\\*.WAD", &rec, 0); rc == 0; rc = dos::find_next(&rec)) {
        dos_names[read_host_file(dos::host_path("C:\\DOOM\\ADDONS\\" + rec.name))] = rec.name;
    }
    ASSERT_EQ(dos_names.size(), 4u);
    EXPECT_EQ(dos_names["PWAD-map"], "MAP~1.WAD");
    std::vector<std::string> argv{" ", "-file"};
    std::vector<std::string> contents;
    for (const auto& [content, name] : dos_names) {
        argv.push_back((name == "NUL.WAD" ? "c:\\doom\\addons\\" : "C:\\DOOM\\ADDONS\\") +
                       (name == "NUL.WAD" ? std::string("nul.wad") : name));
        contents.push_back(content);
    }
    ASSERT_EQ(dos::spawn("DOOM.EXE", argv), 0) << "last error " << dos::last_error();
    Ran r = ran();
    ASSERT_EQ(r.opened.size(), contents.size()) << r.tail;
    for (std::size_t i = 0; i < contents.size(); ++i) {
        const std::string& line = r.opened[i];
        EXPECT_EQ(line.substr(line.size() - 8), contents[i]) << argv[i + 2] << " -> " << line;
    }
    EXPECT_TRUE(fs::is_empty(t / "tmp"));
}

// Doom and doom side by side at the drive's root: DOSBox, told CD \DOOM,
// may enter either, and need not know our DOOM~1; nor need its aliases of
// long names be ours. Each run starts the game in the folder it was started
// from, with that folder's add-on.
TEST_F(DosBoxTest, ACaseTwinOfTheCurrentFolderIsNotEnteredInstead) {
    NEED_DOSBOX();
    fs::rename(t / "c/DOOM", t / "c/Doom");
    t.make_dir("c/doom/ADDONS");
    fs::copy_file(DOS_DOOM_EXE, t / "c/doom/DOOM.EXE");
    t.write("c/Doom/ADDONS/A.WAD", "PWAD-Doo");
    t.write("c/doom/ADDONS/A.WAD", "PWAD-doo");
    t.make_dir("c/Doom Games/DOOM");
    t.make_dir("c/Doom Gallery/DOOM");
    fs::copy_file(DOS_DOOM_EXE, t / "c/Doom Games/DOOM/DOOM.EXE");
    fs::copy_file(DOS_DOOM_EXE, t / "c/Doom Gallery/DOOM/DOOM.EXE");
    t.write("c/Doom Games/DOOM/A.WAD", "PWAD-Gms");
    t.write("c/Doom Gallery/DOOM/A.WAD", "PWAD-Gly");
    DosDrives drives({{'C', t / "c"}}, t.path());
    struct Case {
        std::string cwd;
        std::string host;  // the folder below c
        const char* content;
    };
    std::vector<Case> cases = {{"C:\\DOOM", "Doom", "PWAD-Doo"}, {"C:\\DOOM~1", "doom", "PWAD-doo"}};
    // Below folders of long names, by our aliases for them (DOSBox's may differ).
    dos::FindRecord rec;
    for (int rc = dos::find_first("C:\\DOOMGA*", &rec, dos::FA_DIREC); rc == 0; rc = dos::find_next(&rec)) {
        const std::string host = fs::path(dos::host_path("C:\\" + rec.name)).filename();
        cases.push_back({"C:\\" + rec.name + "\\DOOM", host + "/DOOM", host == "Doom Games" ? "PWAD-Gms" : "PWAD-Gly"});
    }
    ASSERT_EQ(cases.size(), 4u);
    // Twice each: nothing of one run leads the next astray.
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.cwd + " round " + std::to_string(round));
            ASSERT_EQ(dos::chdir(c.cwd), 0);
            const std::string ran_file = t / ("c/" + c.host + "/RAN.TXT");
            for (const Case& other : cases) fs::remove(t / ("c/" + other.host + "/RAN.TXT"));
            const std::string addon = c.cwd + (c.host.find('/') == std::string::npos ? "\\ADDONS" : "") + "\\A.WAD";
            ASSERT_EQ(dos::spawn("DOOM.EXE", {" ", "-file", addon}), 0)
                << "last error " << dos::last_error();
            ASSERT_TRUE(fs::exists(ran_file)) << "the game did not start in " << c.host;
            const Ran r = read_ran(ran_file);
            ASSERT_EQ(r.opened.size(), 1u) << r.tail;
            EXPECT_EQ(r.opened[0].substr(r.opened[0].size() - 8), c.content) << r.opened[0];
            EXPECT_TRUE(fs::is_empty(t / "tmp"));
        }
    }
}

// TMPDIR on a file system with no room: the launch fails before DOSBox, says
// why, and leaves nothing there. With room for the batch file only, the
// result's room was taken before DOSBox ran, so the game's exit code comes back.
TEST_F(DosBoxTest, AFullTmpdirIsSaidAndLeavesNothing) {
    NEED_DOSBOX();
    const fs::path mnt = t / "small";
    fs::create_directory(mnt);
    if (::mount("tarnwick-test", mnt.c_str(), "tmpfs", 0, "size=64k") != 0) {
        GTEST_SKIP() << "cannot mount a tmpfs here (" << std::strerror(errno) << "): the test needs root";
    }
    struct Unmount {
        std::string at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{mnt};
    ScopedEnv small{"TMPDIR", mnt.c_str()};
    // Fill it up to one free page, and then to none.
    std::string filler(4096, 'x');
    std::ofstream fill(mnt / "filler", std::ios::binary);
    while (fill.write(filler.data(), filler.size()) && fill.flush()) {
    }
    fill.close();
    ASSERT_EQ(::truncate((mnt / "filler").c_str(), static_cast<off_t>(fs::file_size(mnt / "filler") - 4096)), 0);
    std::ofstream((mnt / "last"), std::ios::binary) << filler;
    ASSERT_TRUE(fs::exists(mnt / "last"));

    dosbox::Outcome rc = dosbox::run(request({"-skill", "1"}));
    EXPECT_EQ(rc.exit_code, -1);
    EXPECT_EQ(rc.host.error, ENOSPC) << rc.host.path << " " << rc.reason;
    EXPECT_NE(rc.reason.find("DOSBox's temporary folder could not be "), std::string::npos) << rc.reason;
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(mnt)) left.push_back(e.path().filename());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"filler", "last"}));

    // From no room to room for all, page by page: room for the batch file
    // but not the result makes the run fail before DOSBox starts, never
    // after the game ran; with room for both, the game's code comes back.
    fs::remove(mnt / "last");
    t.write("c/DOOM/EXITCODE.TXT", "7");
    int ran = 0;
    for (int pages = 1; pages <= 8; ++pages) {
        SCOPED_TRACE(std::to_string(pages) + " pages free");
        ASSERT_EQ(::truncate((mnt / "filler").c_str(), static_cast<off_t>(fs::file_size(mnt / "filler") - 4096)), 0);
        fs::remove(t / "c/DOOM/RAN.TXT");
        rc = dosbox::run(request({"-skill", "1"}));
        if (rc.exit_code == -1) {
            EXPECT_EQ(rc.host.error, ENOSPC) << rc.reason;
            EXPECT_FALSE(fs::exists(t / "c/DOOM/RAN.TXT")) << "the game ran";
            EXPECT_EQ(ran, 0) << "failed with more room than a run that went well";
        } else {
            EXPECT_EQ(rc.exit_code, 7) << rc.reason;
            ++ran;
        }
        left.clear();
        for (const auto& e : fs::directory_iterator(mnt)) left.push_back(e.path().filename());
        EXPECT_EQ(left, std::vector<std::string>{"filler"});
    }
    EXPECT_GT(ran, 0);
}

TEST_F(DosBoxTest, MissingDosBoxFailsWithErrorTwoAndAHint) {
    ScopedEnv missing{"TARNWICK_DOSBOX", (t / "no-such-dosbox").c_str()};
    dosbox::Outcome rc;
    std::string err = capture_stderr([&] { rc = dosbox::run(request({"-skill", "1"})); }, t / "err");
    EXPECT_EQ(rc.exit_code, -1);
    EXPECT_EQ(rc.dos_error, 2);
    EXPECT_NE(rc.reason.find("install the Debian package dosbox"), std::string::npos) << rc.reason;
    EXPECT_EQ(rc.reason.find('\n'), std::string::npos) << rc.reason;
    EXPECT_EQ(err, "") << "the caller says it";
    EXPECT_TRUE(fs::is_empty(t / "tmp"));
}

TEST_F(DosBoxTest, DosBoxEndingWithoutAResultIsAFailure) {
    ScopedEnv fake{"TARNWICK_DOSBOX", "true"};
    dosbox::Outcome rc = dosbox::run(request({}));
    EXPECT_EQ(rc.exit_code, -1);
    EXPECT_EQ(rc.dos_error, 31);
    EXPECT_NE(rc.reason.find("DOSBox ended before DOOM.EXE did"), std::string::npos) << rc.reason;
}

TEST_F(DosBoxTest, ShellCharactersAreRefusedBeforeDosBoxStarts) {
    // The command must not run at all: it would fail the test if it did.
    ScopedEnv fake{"TARNWICK_DOSBOX", (t / "no-such-dosbox").c_str()};
    for (std::string arg : {"a>PWNED", "x|y", "<in", "two\r\nlines"}) {
        dosbox::Outcome rc = dosbox::run(request({"-file", arg}));
        EXPECT_EQ(rc.exit_code, -1) << arg;
        EXPECT_EQ(rc.dos_error, 87) << arg;
        EXPECT_EQ(rc.reason.find("install"), std::string::npos) << arg;
    }
}

TEST(DosProgram, RecognisedByHeaderOrComName) {
    TempDir t;
    struct Case {
        const char* name;
        const char* bytes;
        bool dos;
    };
    for (const Case& c : std::vector<Case>{{"DOOM.EXE", "MZ\x90", true},
                                           {"game", "MZ", true},
                                           {"TOOL.com", "\xEB\xFE", true},
                                           {"DOOM.EXE", "\x7f" "ELF", false},
                                           {"doom.sh", "#!/bin/sh", false},
                                           {"M", "M", false},
                                           {"COM", "", false}}) {
        std::string path = t.write(std::string("x/") + c.name, c.bytes);
        EXPECT_EQ(dosbox::is_dos_program(path), c.dos) << c.name;
        fs::remove(path);
    }
    EXPECT_FALSE(dosbox::is_dos_program(t / "missing.exe"));
    // A pipe nobody writes is no program, and never waited on.
    ASSERT_EQ(mkfifo((t / "PIPE.EXE").c_str(), 0600), 0);
    EXPECT_FALSE(dosbox::is_dos_program(t / "PIPE.EXE"));
}
