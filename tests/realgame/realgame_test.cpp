// The demo world for real: wadtool's add-ons, the demo rebuilt from scratch
// reaching the menu, and Freedoom in chocolate-doom started from the menu.
// The menu runs headless and scripted; the game gets a display of its own
// from Xvfb.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <filesystem>

#include "program_run.h"
#include "snapshot.h"
#include "tempdir.h"
#include "wad_file.h"

namespace fs = std::filesystem;

namespace {

std::uint32_t get32(const std::string& s, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + static_cast<std::size_t>(i)]);
    return v;
}

// The lumps of a WAD file, in directory order; also checks that the
// directory is the last thing in the file.
std::vector<Lump> read_wad(const std::string& bytes) {
    std::vector<Lump> lumps;
    std::uint32_t count = get32(bytes, 4), table = get32(bytes, 8);
    EXPECT_EQ(table + 16u * count, bytes.size()) << "directory at the end";
    for (std::uint32_t i = 0; i < count; ++i) {
        std::size_t e = table + 16u * i;
        std::string name = bytes.substr(e + 8, 8);
        lumps.push_back({name.substr(0, name.find('\0')), bytes.substr(get32(bytes, e), get32(bytes, e + 4))});
    }
    return lumps;
}

// What the menu's "?" finds: the first 'E' x 'M' y in the last 200 bytes.
std::string detected(const std::string& bytes) {
    if (bytes.size() < 200) return {};
    for (std::size_t x = bytes.size() - 200; x + 3 < bytes.size(); ++x) {
        if (bytes[x] == 'E' && bytes[x + 2] == 'M') return bytes.substr(x, 4);
    }
    return {};
}

bool have(const char* path) { return ::access(path, X_OK) == 0; }

// An X server of the test's own; it says its display number once it
// accepts clients.
class Xvfb {
public:
    Xvfb() {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "800x600x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        pollfd p{fds[0], POLLIN, 0};
        std::string number;
        char c;
        while (poll(&p, 1, 20000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (!number.empty()) display_ = ":" + number;
    }
    ~Xvfb() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

// Colour 12 (light red) pixels in the label of episode n and of level n.
int red_in(const std::vector<std::uint8_t>& px, int left, int right, int n) {
    int top = 100 + 20 * (n - 1) - 8, count = 0;
    for (int y = top; y <= top + 16; ++y) {
        for (int x = left; x <= right; ++x) count += px[static_cast<std::size_t>(y) * 640 + x] == 12;
    }
    return count;
}
int red_episode(const std::vector<std::uint8_t>& px, int n) { return red_in(px, 350, 460, n); }
int red_level(const std::vector<std::uint8_t>& px, int n) { return red_in(px, 505, 600, n); }

// Builds the demo world in `folder` as the build does.
bool make_demo(const std::string& folder) {
    std::string cmd = std::string("'") + MAKE_DEMO + "' '" + WADTOOL + "' '" + folder + "' '" + FREEDOOM_IWAD + "'";
    return std::system(cmd.c_str()) == 0;
}

const std::string kNotice = "Press any KEY to continue...";

// What a game in a window needs that this machine lacks, "" when nothing.
std::string missing_for_a_game() {
    if (!fs::exists(FREEDOOM_IWAD)) return FREEDOOM_IWAD + std::string(" missing (Debian package freedoom)");
    if (!have("/usr/games/chocolate-doom")) return "chocolate-doom is not installed";
    if (!on_path("Xvfb")) return "Xvfb is not installed (Debian package xvfb)";
    return "";
}

// The demo world in `root`/demo, its DOOM.EXE wrapped by the game wrapper
// (which logs how the game was started); returns the DOOM folder.
std::string make_wrapped_demo(const TempDir& root) {
    std::string doom = root / "demo/C/DOOM";
    fs::rename(doom + "/DOOM.EXE", doom + "/DEMO.EXE");
    fs::copy_file(GAME_WRAPPER, doom + "/DOOM.EXE");
    root.make_dir("home");
    return doom;
}

}  // namespace

TEST(WadTool, CopiesAndRenamesOneMapWithTheDirectoryLast) {
    TempDir t;
    std::vector<Lump> source{{"PLAYPAL", std::string(100, 'p')}};
    for (const Lump& l : map_lumps("E1M1", 'a')) source.push_back(l);
    for (const Lump& l : map_lumps("E1M2", 'b')) source.push_back(l);
    source.push_back({"ENDOOM", std::string(100, 'x')});
    t.write("SOURCE.WAD", make_wad("IWAD", source));

    ProgramRun r = run_program({WADTOOL, "SOURCE.WAD", "OUT.WAD", "E1M2=E3M4"}, t.path());
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::string out = read_host_file(t / "OUT.WAD");
    EXPECT_EQ(out.substr(0, 4), "PWAD");
    std::vector<Lump> expected = map_lumps("E3M4", 'b');
    EXPECT_EQ(read_wad(out), expected);
    EXPECT_EQ(detected(out), "E3M4");

    // Without a new name the map keeps its own.
    r = run_program({WADTOOL, "SOURCE.WAD", "SAME.WAD", "E1M1"}, t.path());
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(read_wad(read_host_file(t / "SAME.WAD")), map_lumps("E1M1", 'a'));
}

TEST(WadTool, RefusesWhatTheMenuCouldNotUse) {
    TempDir t;
    std::vector<Lump> tiny{{"E1M1", ""}, {"THINGS", "t"}};
    std::vector<Lump> decoy = map_lumps("E1M1", 'a');
    decoy.back().data += "E9M9";  // the map's last bytes would be found first
    t.write("TINY.WAD", make_wad("IWAD", tiny));
    t.write("DECOY.WAD", make_wad("IWAD", decoy));
    t.write("TEXT.WAD", "not a wad at all");
    t.write("GOOD.WAD", make_wad("IWAD", map_lumps("E1M1", 'a')));
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string message;
    };
    for (const Case& c : std::vector<Case>{
             {{"TINY.WAD", "O.WAD", "E1M1"}, 1, "last 200 bytes"},
             {{"DECOY.WAD", "O.WAD", "E1M1"}, 1, "last 200 bytes"},
             {{"TEXT.WAD", "O.WAD", "E1M1"}, 1, "not a WAD file"},
             {{"NONE.WAD", "O.WAD", "E1M1"}, 1, "cannot read"},
             {{"GOOD.WAD", "O.WAD", "E2M2"}, 1, "holds no map E2M2"},
             {{"GOOD.WAD", "O.WAD", "E1M1=MAP01"}, 1, "not a map name"},
             {{"GOOD.WAD", "O.WAD"}, 2, "usage"},
         }) {
        std::vector<std::string> argv{WADTOOL};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        ProgramRun r = run_program(argv, t.path());
        EXPECT_EQ(r.exit_code, c.code) << c.args[0];
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args[0] << ": " << r.err;
        EXPECT_FALSE(fs::exists(t / "O.WAD")) << c.args[0];
    }
}

TEST(Demo, RebuiltFromScratchReachesTheMenuAndMarksEachAddOn) {
    if (!fs::exists(FREEDOOM_IWAD)) GTEST_SKIP() << FREEDOOM_IWAD << " missing (Debian package freedoom)";
    TempDir t;
    t.write("demo/C/STALE.TXT", "left from an earlier build");
    ASSERT_TRUE(make_demo(t / "demo"));
    EXPECT_FALSE(fs::exists(t / "demo/C/STALE.TXT"));

    // The four add-ons in list order, each with the level it replaces.
    const int marks[4][2] = {{2, 5}, {3, 2}, {1, 7}, {3, 9}};
    std::string script;
    for (int i = 0; i < 4; ++i) script += "key ?\nsnap " + (t / ("m" + std::to_string(i) + ".png")) + "\nkey Down\n";
    script += "key Esc\n";
    t.write("script", script);
    std::string c = t / "demo/C";
    ProgramRun r = run_program({TARNWICK_PROGRAM}, c,
                               {{"TARNWICK_VIDEO", "headless"}, {"TARNWICK_SCRIPT", t / "script"},
                                {"TARNWICK_DRIVE_C", c}, {"TARNWICK_MOUSE", "0"}});
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find(kNotice), std::string::npos);
    for (int i = 0; i < 4; ++i) {
        std::vector<std::uint8_t> px;
        int w = 0, h = 0;
        ASSERT_TRUE(read_indexed_png(t / ("m" + std::to_string(i) + ".png"), px, w, h));
        ASSERT_EQ(w * h, 640 * 480);
        for (int n = 1; n <= 3; ++n) {
            EXPECT_EQ(red_episode(px, n) > 0, n == marks[i][0]) << "add-on " << i << ", episode " << n;
        }
        for (int n = 1; n <= 9; ++n) {
            EXPECT_EQ(red_level(px, n) > 0, n == marks[i][1]) << "add-on " << i << ", level " << n;
        }
    }
}

TEST(RealGame, FreedoomStartsWithTheChosenLevelSkillAndAddOnAndTheMenuComesBack) {
    if (const std::string missing = missing_for_a_game(); !missing.empty()) GTEST_SKIP() << missing;
    TempDir t;
    ASSERT_TRUE(make_demo(t / "demo"));
    const std::string doom = make_wrapped_demo(t);
    Xvfb x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";

    // Game 1: ALPHA.WAD (first entry), Episode 2, Level 5, Skill Level 4.
    // Game 2: the long-named add-on (fourth), Episode 3, Level 9, Skill 5.
    t.write("script",
            "key e\nkey l\nkey l\nkey l\nkey l\nkey s\nkey s\nkey s\nkey Enter\n"
            "snap " + (t / "back.png") + "\n"
            "key Down\nkey Down\nkey Down\nkey e\nkey l\nkey l\nkey l\nkey l\nkey s\nkey Enter\n"
            "key Esc\n");
    std::string c = t / "demo/C";
    std::string log = t / "game.log";
    ProgramRun r = run_program({TARNWICK_PROGRAM}, c,
                               {{"TARNWICK_VIDEO", "headless"}, {"TARNWICK_SCRIPT", t / "script"},
                                {"TARNWICK_DRIVE_C", c}, {"TARNWICK_MOUSE", "0"}, {"REALGAME_LOG", log},
                                {"DISPLAY", x.display()}, {"WAYLAND_DISPLAY", std::nullopt},
                                {"SDL_VIDEODRIVER", "x11"}, {"SDL_AUDIODRIVER", "dummy"},
                                {"HOME", t / "home"}});
    std::string console = read_host_file(log);
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err << console;
    EXPECT_NE(r.out.find(kNotice), std::string::npos);
    EXPECT_TRUE(fs::exists(t / "back.png")) << "the menu came back after the first game";

    std::vector<std::string> games;
    const std::string end = "=== game ended\n";
    for (std::size_t pos = 0, next; (next = console.find(end, pos)) != std::string::npos; pos = next + end.size()) {
        games.push_back(console.substr(pos, next - pos));
    }
    ASSERT_EQ(games.size(), 2u) << console;
    struct Expect {
        std::string addon, start;
    };
    const Expect expect[2] = {
        {"ALPHA.WAD", "startskill 3  deathmatch: 0  startmap: 5  startepisode: 2"},
        {"Delta, a long name.wad", "startskill 4  deathmatch: 0  startmap: 9  startepisode: 3"},
    };
    for (int i = 0; i < 2; ++i) {
        EXPECT_NE(games[i].find(" adding " + doom + "/ADDONS/" + expect[i].addon + "\n"), std::string::npos)
            << games[i];
        EXPECT_NE(games[i].find(expect[i].start), std::string::npos) << games[i];
        EXPECT_NE(games[i].find("Development mode ON."), std::string::npos) << games[i];
        EXPECT_NE(games[i].find("\nST_Init"), std::string::npos) << games[i];
    }
}

// "Saved Game 1" is the game's first slot, doomsav0.dsg. The game makes that
// save itself (E1M3, described "T"), started on its own; then the menu starts
// it with "Saved Game 1", and the game, once playing, saves again into its
// second slot. That second save can only exist if the first one was loaded:
// it holds E1M3, and the game at its title screen refuses to save.
TEST(RealGame, SavedGameOneLoadsTheGamesFirstSlot) {
    if (const std::string missing = missing_for_a_game(); !missing.empty()) GTEST_SKIP() << missing;
    if (!on_path("xdotool")) GTEST_SKIP() << "xdotool is not installed (Debian package xdotool)";
    TempDir t;
    ASSERT_TRUE(make_demo(t / "demo"));
    const std::string doom = make_wrapped_demo(t);
    Xvfb x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    std::string log = t / "game.log";
    ProgramEnv game_env{{"REALGAME_LOG", log},         {"DISPLAY", x.display()}, {"WAYLAND_DISPLAY", std::nullopt},
                        {"SDL_VIDEODRIVER", "x11"},    {"SDL_AUDIODRIVER", "dummy"}, {"HOME", t / "home"}};

    // The game's own save: F2 (save menu), Return (first slot), a name, Return.
    ProgramEnv save_env = game_env;
    save_env["REALGAME_KEYS"] = "F2 Return t Return";
    save_env["REALGAME_WAIT_FOR"] = doom + "/doomsav0.dsg";
    ProgramRun made = run_program({doom + "/DOOM.EXE", "-warp", "1", "3", "-skill", "3"}, doom, save_env, 120);
    ASSERT_EQ(made.exit_code, 0) << read_host_file(log);
    const std::string first = read_host_file(doom + "/doomsav0.dsg");
    ASSERT_GT(first.size(), 43u);
    ASSERT_EQ(first.substr(0, 2), std::string("T\0", 2));
    ASSERT_EQ(first[41], 1);  // episode
    ASSERT_EQ(first[42], 3);  // map
    fs::remove(log);

    // The menu: "g" moves from "Non-Saved Game" to "Saved Game 1".
    t.write("script", "key g\nkey Enter\nkey Esc\n");
    std::string c = t / "demo/C";
    ProgramEnv env = game_env;
    env["TARNWICK_VIDEO"] = "headless";
    env["TARNWICK_SCRIPT"] = t / "script";
    env["TARNWICK_DRIVE_C"] = c;
    env["TARNWICK_MOUSE"] = "0";
    env["REALGAME_KEYS"] = "F2 Down Return u Return";
    env["REALGAME_WAIT_FOR"] = doom + "/doomsav1.dsg";
    ProgramRun r = run_program({TARNWICK_PROGRAM}, c, env, 120);
    std::string console = read_host_file(log);
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err << console;
    EXPECT_NE(console.find("=== args: -loadgame 0 -file " + doom + "/ADDONS/ALPHA.WAD\n"), std::string::npos)
        << console;
    EXPECT_EQ(console.find("Could not load savegame"), std::string::npos) << console;
    const std::string second = read_host_file(doom + "/doomsav1.dsg");
    ASSERT_GT(second.size(), 43u) << console;
    EXPECT_EQ(second.substr(0, 2), std::string("U\0", 2));
    EXPECT_EQ(second[41], 1);
    EXPECT_EQ(second[42], 3);
}
