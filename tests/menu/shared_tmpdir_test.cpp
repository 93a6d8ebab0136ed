// DOSBox's temporary folder against another local user (uid 65534) who
// controls TMPDIR: the program runs as a player (not root), a stand-in
// DOSBox runs whatever batch it finds in the folder it is given, and the
// other user renames the player's folder aside and puts their own in its
// place, as fast as they can.
#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>

#include "tempdir.h"
#include "world.h"

using menutest::World;

namespace {

constexpr uid_t kPlayer = 4242;
constexpr uid_t kAttacker = 65534;

// Runs the batch it is given as DOSBox would, as far as this test needs:
// a batch that names the other user "runs" their program as the player.
const char kStandIn[] = R"sh(#!/bin/sh
spare=
for a in "$@"; do
    case $a in "MOUNT Y \""*) spare=${a#MOUNT Y \"}; spare=${spare%\"} ;; esac
done
echo "$spare" >> "$STAND_IN_LOG"
sleep 0.2
grep -q THEIRS "$spare/~TWRUN.BAT" && echo "their batch ran" >> "$PROOF"
printf '0\r\n' > "$spare/~TWRES.TXT"
)sh";

// `what` in a child process as the other user; its process id.
pid_t as_attacker(const std::function<void()>& what) { return fork_as_user(kAttacker, what); }

void put(const std::string& path, const std::string& text) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd >= 0) {
        if (::write(fd, text.data(), text.size()) < 0) {
        }
        ::fchmod(fd, 0666);
        ::close(fd);
    }
}

// Until `stop` exists: every run folder in `tmp`, once the player had a
// moment to fill it and start DOSBox, is renamed aside and one of the other
// user's put under its name, its current drive a link to the player's home,
// so that a removal that follows it empties the home.
void racer(const std::string& tmp, const std::string& home, const std::string& stop) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    std::map<std::string, Clock::time_point> seen;
    for (int n = 0; ::access(stop.c_str(), F_OK) != 0 && Clock::now() < deadline;) {
        DIR* d = ::opendir(tmp.c_str());
        if (!d) continue;
        std::vector<std::string> names;
        while (const dirent* e = ::readdir(d))
            if (std::strncmp(e->d_name, "tarnwick-dosbox-", 16) == 0 && !std::strstr(e->d_name, ".aside"))
                names.push_back(e->d_name);
        ::closedir(d);
        for (const std::string& name : names) {
            const std::string at = tmp + "/" + name;
            struct stat st;
            if (::lstat(at.c_str(), &st) != 0 || st.st_uid == kAttacker) continue;
            const auto first = seen.emplace(name, Clock::now()).first->second;
            if (Clock::now() - first < std::chrono::milliseconds(50)) continue;
            if (::rename(at.c_str(), (at + ".aside" + std::to_string(++n)).c_str()) != 0) continue;
            ::mkdir(at.c_str(), 0777);
            ::chmod(at.c_str(), 0777);
            ::mkdir((at + "/spare").c_str(), 0777);
            ::chmod((at + "/spare").c_str(), 0777);
            put(at + "/spare/~TWRUN.BAT", "THEIRS\r\n");
            put(at + "/spare/~TWRES.TXT", "0\r\n");
            if (::symlink(home.c_str(), (at + "/drive").c_str()) != 0) {
            }
        }
    }
}

struct DosBoxTmp : ::testing::Test {
    void SetUp() override {
        w.add_wad("A.WAD", "PWAD");
        const std::string exe = (w.drive_c() / "DOOM/DOOM.EXE").string();
        std::filesystem::remove(exe);
        std::ofstream(exe, std::ios::binary) << "MZ" << std::string(62, '\0');
        std::ofstream(w.file("dosbox"), std::ios::binary) << kStandIn;
        std::filesystem::permissions(w.file("dosbox"), std::filesystem::perms::owner_all);
        std::filesystem::create_directories(w.file("home"));
        for (int i = 0; i < 300; ++i) std::ofstream(w.file("home/file-" + std::to_string(i))) << i;
        std::filesystem::create_directory(w.file("run"));
        std::filesystem::permissions(w.file("run"), std::filesystem::perms::owner_all);
        w.run_as(kPlayer);
    }
    menutest::Env env(const std::string& tmp, bool runtime = true) const {
        return {{"TARNWICK_DOSBOX", w.file("dosbox").string()},
                {"STAND_IN_LOG", w.file("dosbox.log").string()},
                {"PROOF", w.file("proof").string()},
                {"TMPDIR", tmp},
                {"HOME", w.file("home").string()},
                {"XDG_RUNTIME_DIR", runtime ? std::optional<std::string>(w.file("run").string()) : std::nullopt}};
    }
    int home_files() const {
        int n = 0;
        for (int i = 0; i < 300; ++i) n += std::filesystem::exists(w.file("home/file-" + std::to_string(i)));
        return n;
    }
    // The folders the stand-in DOSBox was given, one a run.
    std::vector<std::string> given() const {
        std::vector<std::string> folders;
        std::ifstream in(w.file("dosbox.log"));
        for (std::string line; std::getline(in, line);) folders.push_back(line);
        return folders;
    }
    World w;
};

}  // namespace

TEST_F(DosBoxTmp, ATmpdirAnotherUserControlsIsPassedOverAndTheirBatchNeverRuns) {
    struct Case {
        const char* name;
        uid_t owner;
        mode_t mode;
    } cases[] = {
        {"theirs, sticky", kAttacker, 01777},
        {"theirs", kAttacker, 0755},
        {"root's, open to all without the sticky bit", 0, 0777},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string tmp = w.file(std::string("tmp-") + std::to_string(c.owner) + "-" + std::to_string(c.mode));
        ASSERT_EQ(::mkdir(tmp.c_str(), 0700), 0);
        ASSERT_EQ(::chown(tmp.c_str(), c.owner, c.owner), 0);
        ASSERT_EQ(::chmod(tmp.c_str(), c.mode), 0);
        const std::string stop = tmp + ".stop";
        const pid_t pid = as_attacker([&] { racer(tmp, w.file("home").string(), stop); });
        std::filesystem::remove(w.file("dosbox.log"));
        for (int run = 0; run < 3; ++run) {
            SCOPED_TRACE(run);
            const menutest::RunResult r = w.run("key Enter\nkey Esc\n", env(tmp));
            EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
            EXPECT_NE(r.err.find("TMPDIR " + tmp + " is passed over: " + tmp), std::string::npos) << r.err;
            EXPECT_NE(r.err.find("DOSBox's temporary folders go in " + w.file("run").string()), std::string::npos);
        }
        std::ofstream(stop).flush();
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_EQ(read_host_file(w.file("proof")), "") << "the other user's batch ran as the player";
        EXPECT_EQ(home_files(), 300) << "the player's files were removed";
        for (const std::string& folder : given()) EXPECT_EQ(folder.rfind(w.file("run").string() + "/", 0), 0u) << folder;
        EXPECT_EQ(given().size(), 3u);
        EXPECT_TRUE(std::filesystem::is_empty(w.file("run")));
    }
}

// Safe places are used as they are; without XDG_RUNTIME_DIR a private
// folder under the home serves, said once per run of the program.
TEST_F(DosBoxTmp, ASafeTmpdirIsUsedAndTheHomeServesWhenNothingElseDoes) {
    const std::string sticky = w.file("sticky"), own = w.file("own");
    ASSERT_EQ(::mkdir(sticky.c_str(), 01777), 0);
    ASSERT_EQ(::chmod(sticky.c_str(), 01777), 0);
    ASSERT_EQ(::mkdir(own.c_str(), 0700), 0);
    ASSERT_EQ(::chown(own.c_str(), kPlayer, kPlayer), 0);
    for (const std::string& tmp : {sticky, own}) {
        SCOPED_TRACE(tmp);
        std::filesystem::remove(w.file("dosbox.log"));
        const menutest::RunResult r = w.run("key Enter\nkey Esc\n", env(tmp));
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.err, "");
        ASSERT_EQ(given().size(), 1u);
        EXPECT_EQ(given()[0].rfind(tmp + "/tarnwick-dosbox-", 0), 0u) << given()[0];
    }
    const std::string theirs = w.file("theirs");
    ASSERT_EQ(::mkdir(theirs.c_str(), 01777), 0);
    ASSERT_EQ(::chown(theirs.c_str(), kAttacker, kAttacker), 0);
    std::filesystem::remove(w.file("dosbox.log"));
    // Two games in one run of the program: one word.
    const menutest::RunResult r = w.run("key Enter\nkey Enter\nkey Esc\n", env(theirs, false));
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const std::string cache = w.file("home/.cache/tarnwick");
    EXPECT_NE(r.err.find("DOSBox's temporary folders go in " + cache), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "said once: " << r.err;
    ASSERT_EQ(given().size(), 2u);
    for (const std::string& folder : given()) EXPECT_EQ(folder.rfind(cache + "/tarnwick-dosbox-", 0), 0u) << folder;
    struct stat st {};
    ASSERT_EQ(::stat(cache.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_EQ(st.st_uid, kPlayer);
}
