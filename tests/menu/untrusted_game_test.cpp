// The warning before a DOOM.EXE another user could change is run: one line
// on standard error, the launch otherwise as always.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "world.h"

using menutest::World;

TEST(UntrustedGame, ADoomExeOthersCouldChangeIsRunWithOneWarningLine) {
    World w;
    w.add_wad("A.WAD", "PWAD");
    const std::string exe = (w.drive_c() / "DOOM" / "DOOM.EXE").string();
    struct stat st {};
    ASSERT_EQ(::stat(exe.c_str(), &st), 0);
    const mode_t mode = st.st_mode & 07777;
    struct Case {
        mode_t mode;
        uid_t owner;
        std::string said;  // "" for no warning
    } cases[] = {
        {mode, 0, ""},
        {mode | S_IWOTH, 0, "may be written by others (mode 0" },
        {mode | S_IWGRP, 0, "may be written by its group (mode 0"},
        {mode, 65534, "belongs to user 65534 (nobody)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        ASSERT_EQ(::chmod(exe.c_str(), c.mode), 0);
        ASSERT_EQ(::chown(exe.c_str(), c.owner, static_cast<gid_t>(-1)), 0);
        const menutest::RunResult r = w.run("key Enter\nkey Esc\n");
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.games.size(), 1u);
        if (c.said.empty()) {
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_EQ(r.err.rfind("The Tarnwick!: warning: C:\\DOOM\\DOOM.EXE (host path " + exe + ") " + c.said, 0),
                      0u)
                << r.err;
            EXPECT_NE(r.err.find(": another user could put a program of theirs in its place\n"), std::string::npos);
            EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line";
        }
    }
    // A folder in DOOM.EXE's place is no program anyone could change: no warning.
    ASSERT_EQ(::unlink(exe.c_str()), 0);
    ASSERT_EQ(::mkdir(exe.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(exe.c_str(), 0777), 0);
    const menutest::RunResult r = w.run("key Enter\nkey Esc\n");
    EXPECT_EQ(r.err.find("warning:"), std::string::npos) << r.err;
}
