// Bad input of every kind a user's machine can hold, against the real
// program: broken configuration files, a flood of arguments, add-on folders
// full of things that are no files, broken and huge WAD files, games that
// crash, hang or flood the terminal. Every row must end with its message and
// exit code, within the guard time, without burning a core, and leave every
// file of drive C: as it was.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tempdir.h"
#include "world.h"

namespace {

using namespace std::string_literals;
using menutest::Env;
using menutest::RunResult;
using menutest::World;
namespace fs = std::filesystem;

const char kNotice[] = "Press any KEY to continue...";

// Everything that says a file is unchanged: kind, permissions, size, link
// target and content (of a huge file, its first and last megabyte).
std::map<std::string, std::string> fingerprint(const fs::path& folder) {
    std::map<std::string, std::string> prints;
    std::function<void(const fs::path&)> walk = [&](const fs::path& dir) {
        std::error_code ec;
        for (const fs::directory_entry& e : fs::directory_iterator(dir, ec)) {
            struct stat st;
            if (::lstat(e.path().c_str(), &st) != 0) continue;
            std::ostringstream p;
            p << std::oct << st.st_mode << std::dec << " " << st.st_size;
            if (S_ISLNK(st.st_mode)) {
                p << " -> " << fs::read_symlink(e.path(), ec).string();
            } else if (S_ISREG(st.st_mode)) {
                std::ifstream in(e.path(), std::ios::binary);
                std::string head(1 << 20, '\0'), tail(1 << 20, '\0');
                in.read(head.data(), static_cast<std::streamsize>(head.size()));
                head.resize(static_cast<std::size_t>(in.gcount()));
                in.clear();
                if (st.st_size > (2 << 20)) {
                    in.seekg(-static_cast<std::streamoff>(tail.size()), std::ios::end);
                    in.read(tail.data(), static_cast<std::streamsize>(tail.size()));
                }
                p << " " << std::hash<std::string>{}(head) << " " << std::hash<std::string>{}(tail);
            } else if (S_ISDIR(st.st_mode)) {
                walk(e.path());
            }
            prints[e.path().string()] = p.str();
        }
    };
    walk(folder);
    return prints;
}

void make_socket(const fs::path& path) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    ASSERT_LT(path.string().size(), sizeof addr.sun_path);
    std::strcpy(addr.sun_path, path.c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << std::strerror(errno);
    ::close(fd);
}

void write_sparse(const fs::path& path, std::uint64_t size, const std::string& head, const std::string& tail) {
    std::ofstream out(path, std::ios::binary);
    out << head;
    out.close();
    fs::resize_file(path, size);
    std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(static_cast<std::streamoff>(size - tail.size()));
    f << tail;
}

std::string le32(std::uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(v >> (8 * i));
    return s;
}

// Looks at every add-on of the list (the level detection reads each), then leaves.
const std::string kLookAtEach = [] {
    std::string s;
    for (int i = 0; i < 8; ++i) s += "key ?\nwait 50\nkey Down\nwait 50\n";
    return s + "key Esc\nwait 100\n";
}();
const std::string kStartGame = "key Enter\nwait 100\nkey Esc\nwait 100\n";

// Command-line settings that point the program at the world's folders, for
// rows whose configuration file sets nothing useful.
const std::vector<std::string> kDirsArgs = {"-DoomDir", "C:\\DOOM", "-AddOns", "C:\\DOOM\\ADDONS"};

// Names with shell characters, quotes and a line end.
const char* const kShellNames[] = {"$(touch PWNED).wad", "; touch PWNED #.wad", "`touch PWNED`.wad",
                                   "a|b&c>d<e.wad",      "it's \"quoted\".wad", "-rf *.wad",
                                   "new\nline.wad"};

struct Row {
    const char* name;
    std::function<void(World&)> setup;  // beyond one plain add-on, MAP.WAD
    std::string script = kLookAtEach;
    std::vector<std::string> args;
    Env env;
    int exit_code = 0;
    const char* message = kNotice;     // on standard output
    std::function<void(const World&, const RunResult&)> more;  // further checks
    bool kill_game_after_2s = false;   // the game never ends by itself
    bool terminate_program_after_2s = false;  // SIGTERM to the program while the game runs
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

std::vector<Row> rows() {
    std::vector<Row> r;
    // Configuration files.
    r.push_back({"IniBinary", [](World& w) {
                     std::string bytes;
                     std::uint32_t x = 12345;
                     for (int i = 0; i < 8192; ++i) {
                         x = x * 1103515245 + 12345;
                         bytes += static_cast<char>((x >> 16) | 0x80);  // never a Ctrl-Z
                     }
                     std::ofstream(w.drive_c() / "TARNWICK.INI", std::ios::binary) << bytes;
                 },
                 kLookAtEach, kDirsArgs, {}, 0, "Invalid option in TARNWICK.INI: "});
    r.push_back({"IniWithNulBytes", [](World& w) {
                     std::ofstream(w.drive_c() / "TARNWICK.INI", std::ios::binary)
                         << "Doom\0Dir=C:\\X\nAddOns=C:\\DOOM\\ADDONS\0 junk\nDoomDir=C:\\DOOM\n"s;
                 },
                 kStartGame, {}, {}, 0, "Invalid option in TARNWICK.INI: Doom \n",
                 [](const World&, const RunResult& res) { EXPECT_EQ(res.games.size(), 1u); }});
    r.push_back({"IniWithAOneMegabyteLine", [](World& w) {
                     std::ofstream(w.drive_c() / "TARNWICK.INI", std::ios::binary)
                         << "AddOns=C:\\DOOM\\ADDONS\nDoomDir=C:\\DOOM\n%" << std::string(1 << 20, 'x') << "\n";
                 },
                 kStartGame, {}, {}, 0, "Invalid option in TARNWICK.INI: xxxxxxxx",
                 [](const World&, const RunResult& res) { EXPECT_EQ(res.games.size(), 1u); }});
    // Ten thousand arguments, the last two setting the add-on folder.
    {
        std::vector<std::string> many(9998, "-nonsense");
        many.push_back("-AddOns");
        many.push_back("C:\\DOOM\\ADDONS");
        r.push_back({"TenThousandArguments", nullptr, kStartGame, many, {}, 0, "Invalid Argument: \"-nonsense\"\n",
                     [](const World&, const RunResult& res) { EXPECT_EQ(res.games.size(), 1u); }});
    }
    // Add-on folders.
    r.push_back({"AddOnFolderWithFifoAndSocket", [](World& w) {
                     ASSERT_EQ(::mkfifo((w.addons() / "PIPE.WAD").c_str(), 0600), 0);
                     make_socket(w.addons() / "SOCK.WAD");
                 }});
    r.push_back({"AddOnFolderWithLinkLoops", [](World& w) {
                     fs::create_symlink("LOOP.WAD", w.addons() / "LOOP.WAD");
                     fs::create_symlink("B.WAD", w.addons() / "A.WAD");
                     fs::create_symlink("A.WAD", w.addons() / "B.WAD");
                     fs::create_directory_symlink(".", w.addons() / "SELF.WAD");
                     fs::create_symlink("GONE.WAD", w.addons() / "BROKEN.WAD");
                 }});
    r.push_back({"AddOnFolderWithFoldersNamedWad", [](World& w) {
                     fs::create_directories(w.addons() / "DIR.WAD" / "INNER.WAD");
                     fs::create_directories(w.addons() / "a long folder.wad");
                 }});
    r.push_back({"AddOnFolderWithUnreadableFiles", [](World& w) {
                     w.add_level_wad("LOCKED.WAD", "E1M1");
                     fs::permissions(w.addons() / "LOCKED.WAD", fs::perms::none);
                     w.add_level_wad("NOREAD.WAD", "E2M2");
                     fs::permissions(w.addons() / "NOREAD.WAD", fs::perms::owner_write);
                 }});
    // Only strangely named add-ons: the game gets the first of them by its host path.
    r.push_back({"AddOnNamesWithShellCharactersQuotesAndALineEnd",
                 [](World& w) {
                     fs::remove(w.addons() / "MAP.WAD");
                     for (const char* n : kShellNames) w.add_level_wad(n, "E1M1");
                 },
                 "key ?\nwait 50\nkey Down\nwait 50\nkey ?\nwait 50\n" + kStartGame, {}, {}, 0, kNotice,
                 [](const World& w, const RunResult& res) {
                     const std::string log = read_host_file(w.file("game.log"));
                     bool named = false;
                     for (const char* n : kShellNames)
                         named = named || log.find("arg=" + (w.addons() / n).string() + "\n") != std::string::npos;
                     EXPECT_TRUE(named) << log;
                     EXPECT_EQ(res.games.size(), 1u);
                     EXPECT_FALSE(fs::exists(w.drive_c() / "PWNED") || fs::exists(w.drive_c() / "DOOM" / "PWNED") ||
                                  fs::exists(w.addons() / "PWNED"));
                 }});
    // WAD files.
    r.push_back({"WadEmptyAndTruncated", [](World& w) {
                     w.add_wad("EMPTY.WAD", "");
                     w.add_wad("TRUNC.WAD", "PWAD\x05");
                     w.add_wad("HEADER.WAD", "PWAD" + le32(3) + le32(12));
                 }});
    r.push_back({"WadWithALumpCountOfTwoToThe31", [](World& w) {
                     w.add_wad("HUGECNT.WAD", "PWAD" + le32(0x80000000u) + le32(12) + std::string(400, 'x'));
                     w.add_wad("NEGCNT.WAD", "IWAD" + le32(0xFFFFFFFFu) + le32(0xFFFFFFF0u) + std::string(400, 'y'));
                 }});
    r.push_back({"WadWithItsDirectoryPastTheEnd", [](World& w) {
                     w.add_wad("PASTEND.WAD", "PWAD" + le32(10) + le32(1000000000) + std::string(400, 'z'));
                     w.add_wad("STRADDLE.WAD", "PWAD" + le32(100) + le32(300) + std::string(400, 'z'));
                 }});
    r.push_back({"WadOfTwoGigabytesSparse", [](World& w) {
                     std::string dir = le32(12) + le32(0) + "E3M7\0\0\0\0"s;
                     write_sparse(w.addons() / "SPARSE.WAD", (std::uint64_t{1} << 31) + 400,
                                  "PWAD" + le32(1) + le32(0x7FFFFFF0u), dir);
                 },
                 kLookAtEach + "key Enter\nwait 100\nkey Esc\nwait 100\n"});
    // A directory of 2^31 - 1 lumps that fits a 64 GB sparse file: 32 GB of zeros.
    r.push_back({"WadOfSixtyFourGigabytesSparseWithAHugeDirectory", [](World& w) {
                     write_sparse(w.addons() / "HUGEDIR.WAD", std::uint64_t{1} << 36,
                                  "PWAD" + le32(0x7FFFFFFFu) + le32(12), "");
                 }});
    // Games that misbehave.
    r.push_back({"GameCrashingBySignal", nullptr, kStartGame, {}, {{"FAKE_DOOM_SIGNAL", "11"}}, 1,
                 "Error loading DOOM!"});
    r.push_back({"GameNeverEndingUntilKilled", nullptr, kStartGame, {}, {{"FAKE_DOOM_SLEEP", "3600"}}, 1,
                 "Error loading DOOM!", nullptr, true});
    r.push_back({"ProgramTerminatedWhileTheGameNeverEnds", nullptr, kStartGame, {}, {{"FAKE_DOOM_SLEEP", "3600"}}, 1,
                 "Error loading DOOM!", nullptr, false, true});
    r.push_back({"GamePrintingMegabytes", nullptr, kStartGame, {}, {{"FAKE_DOOM_PRINT", "20000000"}}, 0, kNotice,
                 [](const World&, const RunResult& res) { EXPECT_GE(res.out.size(), 20000000u); }});
    return r;
}

class BadInput : public ::testing::TestWithParam<Row> {};

struct GamePids {
    pid_t game = 0;
    pid_t parent = 0;
};

// The game's pid and its parent's, once it has started.
GamePids wait_for_game(const fs::path& pid_file) {
    for (int i = 0; i < 400; ++i) {
        long game = 0, parent = 0;
        std::ifstream in(pid_file);
        if (in >> game >> parent) return {static_cast<pid_t>(game), static_cast<pid_t>(parent)};
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return {};
}

// True when the process is gone (or a zombie, waiting for its reaper).
bool gone(pid_t pid) {
    for (int i = 0; i < 40; ++i) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        std::size_t paren = text.rfind(')');
        if (!stat || paren == std::string::npos || text.compare(paren, 4, ") Z ") == 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

}  // namespace

TEST_P(BadInput, ClearMessageNoCrashNoHangNoSpinNoFileChanged) {
    const Row& row = GetParam();
    World w;
    w.add_level_wad("MAP.WAD", "E2M5");
    if (row.setup) row.setup(w);
    if (HasFatalFailure()) return;
    const auto before = fingerprint(w.drive_c());

    std::thread killer;
    GamePids pids;
    if (row.kill_game_after_2s || row.terminate_program_after_2s) {
        killer = std::thread([&] {
            pids = wait_for_game(w.file("game.pid"));
            std::this_thread::sleep_for(std::chrono::seconds(2));
            if (pids.game == 0) return;
            if (row.kill_game_after_2s) ::kill(pids.game, SIGKILL);
            if (row.terminate_program_after_2s) ::kill(pids.parent, SIGTERM);
        });
    }
    const auto start = std::chrono::steady_clock::now();
    Env env = row.env;
    env["FAKE_DOOM_PID_FILE"] = w.file("game.pid").string();
    const RunResult r = w.run(row.script, env, row.args);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (killer.joinable()) killer.join();
    if (pids.game != 0) {
        EXPECT_TRUE(gone(pids.game)) << "the game outlived the program";
        ::kill(pids.game, SIGKILL);
    }

    // A run ended by the guard's SIGALRM (142) or any other signal is a hang or a crash.
    EXPECT_EQ(r.exit_code, row.exit_code) << r.err << r.out.substr(0, 2000);
    EXPECT_NE(r.out.find(row.message), std::string::npos) << r.out.substr(0, 2000);
    EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
    // Waiting (for the game, for input) must not spin: the time on the CPU
    // stays well below the time it took.
    if (row.kill_game_after_2s || row.terminate_program_after_2s) {
        EXPECT_GE(wall, 2.0);
        EXPECT_LT(r.cpu_seconds, 1.0) << "wall " << wall;
    }
    EXPECT_LT(r.cpu_seconds, 10.0) << "wall " << wall;
    EXPECT_EQ(fingerprint(w.drive_c()), before);
    if (row.more) row.more(w, r);
}

INSTANTIATE_TEST_SUITE_P(Table, BadInput, ::testing::ValuesIn(rows()),
                         [](const ::testing::TestParamInfo<Row>& row) { return std::string(row.param.name); });
