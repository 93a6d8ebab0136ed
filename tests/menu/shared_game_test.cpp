// A DOOM.EXE another local user could change is not run: the file itself,
// the folders above it, the file a link leads to. The program runs as a
// player (not root), the other user (uid 65534) as setpriv makes them.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <grp.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

#include "tempdir.h"
#include "world.h"

using menutest::World;

namespace {

constexpr uid_t kPlayer = 4242;
constexpr uid_t kAttacker = 65534;

void owner(const std::string& path, uid_t uid) { ASSERT_EQ(::lchown(path.c_str(), uid, static_cast<gid_t>(-1)), 0); }

const char kRefused[] = "Error loading DOOM!  Error Number - ( 5 )";

// `what` in a child process as the other user; its process id.
pid_t as_attacker(const std::function<void()>& what) { return fork_as_user(kAttacker, what); }

}  // namespace

TEST(SharedGame, ADoomExeOthersCouldChangeIsNotRunAndTheFixIsSaid) {
    struct Case {
        const char* name;
        std::function<void(const World&)> prepare;
        std::vector<std::string> said;  // on standard error; none: the game runs and nothing is said
    } cases[] = {
        {"the player's own", [](const World&) {}, {}},
        {"written by others", [](const World& w) { ::chmod((w.drive_c() / "DOOM/DOOM.EXE").c_str(), 0757); },
         {"DOOM.EXE) may be written by others (mode 0757): another user could put a program of theirs in its place",
          "Not run; take their write permission away with: chmod go-w '"}},
        {"written by its group", [](const World& w) { ::chmod((w.drive_c() / "DOOM/DOOM.EXE").c_str(), 0775); },
         {"may be written by its group (mode 0775)"}},
        {"another user's", [](const World& w) { owner((w.drive_c() / "DOOM/DOOM.EXE").c_str(), kAttacker); },
         {"belongs to user 65534 (nobody)", "Not run; use a folder of your own (tarnwick-setup makes one)",
          "or set TARNWICK_TRUST_SHARED_DOOM=1 to run it all the same"}},
        {"root's", [](const World& w) { owner((w.drive_c() / "DOOM/DOOM.EXE").c_str(), 0); }, {}},
        {"in a folder others may write", [](const World& w) { ::chmod((w.drive_c() / "DOOM").c_str(), 0777); },
         {"DOOM.EXE) lies in ", "which may be written by its group and others (mode 0777)",
          "chmod go-w"}},
        {"below another user's folder", [](const World& w) { owner(w.drive_c().c_str(), kAttacker); },
         {"/C, which belongs to user 65534 (nobody)", "use a folder of your own"}},
        // As /tmp: others may add names there, not take the player's.
        {"below a sticky folder of root's",
         [](const World& w) {
             owner(w.drive_c().c_str(), 0);
             ::chmod(w.drive_c().c_str(), 01777);
         },
         {}},
        {"below a sticky folder of another user's",
         [](const World& w) {
             owner(w.drive_c().c_str(), kAttacker);
             ::chmod(w.drive_c().c_str(), 01777);
         },
         {"belongs to user 65534 (nobody)"}},
        // A link is followed: the file it leads to, and that file's folders.
        {"a link into a folder others may write",
         [](const World& w) {
             const std::string shared = (w.root() / "shared").string();
             ::mkdir(shared.c_str(), 0777);
             ::chmod(shared.c_str(), 0777);
             ::rename((w.drive_c() / "DOOM/DOOM.EXE").c_str(), (shared + "/doom").c_str());
             ASSERT_EQ(::symlink((shared + "/doom").c_str(), (w.drive_c() / "DOOM/DOOM.EXE").c_str()), 0);
         },
         {"/shared, which may be written by its group and others (mode 0777)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        w.add_wad("A.WAD", "PWAD");
        w.run_as(kPlayer);
        c.prepare(w);
        const menutest::RunResult r = w.run("key Enter\nkey Esc\n");
        if (c.said.empty()) {
            EXPECT_EQ(r.exit_code, 0) << r.err;
            EXPECT_EQ(r.games.size(), 1u);
            EXPECT_EQ(r.err, "");
            continue;
        }
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.out.find(kRefused), 0u) << r.out;
        EXPECT_TRUE(r.games.empty());
        for (const std::string& s : c.said) EXPECT_NE(r.err.find(s), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;

        // Run on purpose: one warning line, and the game.
        const menutest::RunResult trusted = w.run("key Enter\nkey Esc\n", {{"TARNWICK_TRUST_SHARED_DOOM", "1"}});
        EXPECT_EQ(trusted.exit_code, 0) << trusted.err;
        EXPECT_EQ(trusted.games.size(), 1u);
        EXPECT_EQ(trusted.err.rfind("The Tarnwick!: warning: C:\\DOOM\\DOOM.EXE (host path ", 0), 0u) << trusted.err;
        EXPECT_NE(trusted.err.find(c.said[0]), std::string::npos) << trusted.err;
        EXPECT_NE(trusted.err.find("(run as TARNWICK_TRUST_SHARED_DOOM=1 asks)\n"), std::string::npos);
        EXPECT_EQ(trusted.err.find('\n'), trusted.err.size() - 1) << "one line";
    }
}

// The other user swaps their program in and out under DOOM.EXE's name in a
// folder they may write, as fast as they can, while the player starts the
// game again and again: their program never runs.
TEST(SharedGame, AProgramSwappedInUnderTheNameNeverRuns) {
    World w;
    w.add_wad("A.WAD", "PWAD");
    w.run_as(kPlayer);
    const std::string doom = (w.drive_c() / "DOOM").string();
    ::chmod(doom.c_str(), 0777);
    const std::string proof = (w.root() / "attacker-ran").string();
    const std::string stop = (w.root() / "stop").string();
    const pid_t racer = as_attacker([&] {
        const std::string theirs = doom + "/THEIRS.EXE";
        const int fd = ::open(theirs.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0755);
        const std::string text = "#!/bin/sh\necho ran >> " + proof + "\n";
        if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) ::_exit(1);
        ::close(fd);
        const std::string mine = doom + "/DOOM.EXE";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (::access(stop.c_str(), F_OK) != 0 && std::chrono::steady_clock::now() < deadline)
            ::renameat2(AT_FDCWD, theirs.c_str(), AT_FDCWD, mine.c_str(), RENAME_EXCHANGE);
    });
    int refused = 0;
    for (int i = 0; i < 60; ++i) {
        const menutest::RunResult r = w.run("key Enter\nkey Esc\n");
        refused += r.exit_code == 1 && r.out.find(kRefused) == 0;
    }
    ::close(::open(stop.c_str(), O_WRONLY | O_CREAT, 0644));
    int status = 0;
    ::waitpid(racer, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(read_host_file(proof), "") << "the other user's program ran as the player";
    EXPECT_EQ(refused, 60);
}
