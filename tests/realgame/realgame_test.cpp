// The demo world for real: wadtool's add-ons, the demo rebuilt from scratch
// reaching the menu, and Freedoom in chocolate-doom started from the menu;
// then a folder made by tarnwick-setup, with chocolate-doom and crispy-doom,
// and a saved game of an add-on's map. The menu runs headless and scripted;
// the game gets a display of its own from Xvfb.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <sstream>
#include <thread>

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
                        {"SDL_VIDEODRIVER", "x11"},    {"SDL_AUDIODRIVER", "dummy"}, {"HOME", t / "home"},
                        {"REALGAME_GAME_WINDOW", GAME_WINDOW}};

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

namespace {

// Which list row carries the highlight in a snapshot (the inverted bar,
// white at its right end); -1 for none, -2 for more than one.
int highlighted_row(const std::vector<std::uint8_t>& px) {
    int row = -1;
    for (int r = 0; r < 25; ++r)
        if (px[static_cast<std::size_t>(98 + 12 * r + 6) * 640 + 305] == 15) {
            if (row != -1) return -2;
            row = r;
        }
    return row;
}

}  // namespace

namespace {
std::size_t count_of(const std::string& text, const std::string& what);
}  // namespace

// The new user's evening: saved in an add-on's map (BRAVO.WAD, whose E3M2
// replaces the IWAD's), quit, back at the list's first entry; "Saved Game 1"
// chosen puts BRAVO.WAD back on the screen, and Enter loads the save with it:
// the game plays on in the add-on's map (it saves again there) instead of
// crashing in the IWAD's.
TEST(RealGame, ASaveInAnAddOnsMapLoadsWithThatAddOnWhenChosenInTheMenu) {
    if (const std::string missing = missing_for_a_game(); !missing.empty()) GTEST_SKIP() << missing;
    if (!on_path("xdotool")) GTEST_SKIP() << "xdotool is not installed (Debian package xdotool)";
    TempDir t;
    ASSERT_TRUE(make_demo(t / "demo"));
    const std::string doom = make_wrapped_demo(t);
    Xvfb x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    const std::string c = t / "demo/C", log = t / "game.log";
    // BRAVO.WAD (the second entry), Episode 3, Level 2; then the menu back.
    t.write("script", "key Down\nkey e\nkey e\nkey l\nkey Enter\nsnap " + (t / "back.png") +
                          "\nkey g\nsnap " + (t / "chosen.png") + "\nkey Enter\nkey Esc\n");
    ProgramRun r = run_program({TARNWICK_PROGRAM}, c,
                               {{"TARNWICK_VIDEO", "headless"}, {"TARNWICK_SCRIPT", t / "script"},
                                {"TARNWICK_DRIVE_C", c}, {"TARNWICK_MOUSE", "0"}, {"REALGAME_LOG", log},
                                {"DISPLAY", x.display()}, {"WAYLAND_DISPLAY", std::nullopt},
                                {"SDL_VIDEODRIVER", "x11"}, {"SDL_AUDIODRIVER", "dummy"}, {"HOME", t / "home"},
                                {"REALGAME_GAME_WINDOW", GAME_WINDOW},
                                // The game's own save keys: F2, the slot, a name, Return.
                                {"REALGAME_KEYS_1", "F2 Return t Return"},
                                {"REALGAME_WAIT_FOR_1", doom + "/doomsav0.dsg"},
                                {"REALGAME_KEYS_2", "F2 Down Return u Return"},
                                {"REALGAME_WAIT_FOR_2", doom + "/doomsav1.dsg"}},
                               240);
    const std::string console = read_host_file(log);
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err << console;
    EXPECT_EQ(r.out.find("Error loading DOOM!"), std::string::npos) << r.out;
    const std::string first = read_host_file(doom + "/doomsav0.dsg");
    ASSERT_GT(first.size(), 43u) << console;
    EXPECT_EQ(first[41], 3);  // episode
    EXPECT_EQ(first[42], 2);  // map

    for (const auto& [png, row] : {std::pair<std::string, int>{"back.png", 0}, {"chosen.png", 1}}) {
        std::vector<std::uint8_t> px;
        int w = 0, h = 0;
        ASSERT_TRUE(read_indexed_png(t / png, px, w, h)) << png;
        ASSERT_EQ(w * h, 640 * 480);
        EXPECT_EQ(highlighted_row(px), row) << png;
    }
    EXPECT_NE(console.find("=== args: -loadgame 0 -file " + doom + "/ADDONS/BRAVO.WAD\n"), std::string::npos)
        << console;
    EXPECT_EQ(console.find("Could not load savegame"), std::string::npos) << console;
    const std::string second = read_host_file(doom + "/doomsav1.dsg");
    ASSERT_GT(second.size(), 43u) << "the loaded game did not play on\n" << console;
    EXPECT_EQ(second.substr(0, 2), std::string("U\0", 2));
    EXPECT_EQ(second[41], 3);
    EXPECT_EQ(second[42], 2);

    // A new run of the menu, as the player's next evening: the list starts at
    // its first entry again, and the record still brings BRAVO.WAD with the
    // save; the game loads it and plays on (it saves a third time there).
    t.write("script", "key g\nsnap " + (t / "chosen2.png") + "\nkey Enter\nkey Esc\n");
    r = run_program({TARNWICK_PROGRAM}, c,
                    {{"TARNWICK_VIDEO", "headless"}, {"TARNWICK_SCRIPT", t / "script"}, {"TARNWICK_DRIVE_C", c},
                     {"TARNWICK_MOUSE", "0"}, {"REALGAME_LOG", log}, {"DISPLAY", x.display()},
                     {"WAYLAND_DISPLAY", std::nullopt}, {"SDL_VIDEODRIVER", "x11"}, {"SDL_AUDIODRIVER", "dummy"},
                     {"HOME", t / "home"}, {"REALGAME_GAME_WINDOW", GAME_WINDOW},
                     {"REALGAME_KEYS_3", "F2 Down Down Return v Return"},
                     {"REALGAME_WAIT_FOR_3", doom + "/doomsav2.dsg"}},
                    240);
    const std::string console2 = read_host_file(log);
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err << console2;
    std::vector<std::uint8_t> px;
    int w = 0, h = 0;
    ASSERT_TRUE(read_indexed_png(t / "chosen2.png", px, w, h));
    EXPECT_EQ(highlighted_row(px), 1) << "the record brings BRAVO.WAD in a new run";
    EXPECT_EQ(count_of(console2, "=== args: -loadgame 0 -file " + doom + "/ADDONS/BRAVO.WAD\n"), 2u) << console2;
    const std::string third = read_host_file(doom + "/doomsav2.dsg");
    ASSERT_GT(third.size(), 43u) << "the game loaded in the new run did not play on\n" << console2;
    EXPECT_EQ(third[41], 3);
    EXPECT_EQ(third[42], 2);
}

namespace {

// Output of a shell command line.
std::string shell_output(const std::string& command) {
    std::string out;
    if (std::FILE* p = popen(command.c_str(), "r")) {
        char buf[256];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        pclose(p);
    }
    return out;
}

// Waits up to `seconds` for `ready`, checking every 100 ms.
bool wait_for(const std::function<bool()>& ready, int seconds) {
    for (int i = 0; i < seconds * 10; ++i) {
        if (ready()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return ready();
}

std::size_t count_of(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The first file named `name` below `folder`, "" when there is none.
std::string find_file(const std::string& folder, const std::string& name) {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (it->path().filename() == name) return it->path().string();
    }
    return "";
}

// A game seen through its own window on the test's X server: keys typed
// into it as a player would, half a second apart.
struct GameWindow {
    std::string display, title, id;
    // The window the engine keeps (not the first one it opens and replaces),
    // once there is one.
    bool find() {
        const std::string out = shell_output("DISPLAY=" + display + " " GAME_WINDOW " '" + title + "' 30");
        id = out.substr(0, out.find('\n'));
        return !id.empty();
    }
    // Types the keys; returns when the last key was typed, before the pause
    // after it.
    void keys(const std::vector<std::string>& names) const {
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(500));
            (void)!std::system(("DISPLAY=" + display + " xdotool key --window " + id + " " + names[i]).c_str());
        }
    }
    std::string geometry() const {
        const std::string out = shell_output("DISPLAY=" + display + " xdotool getwindowgeometry " + id);
        const std::size_t at = out.find("Geometry: ");
        return at == std::string::npos ? "" : out.substr(at + 10, out.find('\n', at) - at - 10);
    }
};

// An end screen left up waits for a key, for ever: a game quit by its menu
// that is still there this long after has stayed. (A quit takes up to about
// two seconds here, more on a busy machine: the time is printed, not held to
// that.)
constexpr double kEndsByItself = 20.0;

// A player's evening in a folder made by tarnwick-setup for `engine`: a
// save made in an add-on's map (E1M3 there is Freedoom's E1M4) is loaded
// through "Saved Game 1" with the add-on on screen; the game runs on in the
// add-on's map and, quit by its own menu, brings the menu back at once. The
// player's own window size and end screen setting are kept.
// `same_map` checks, the engine's own way, that the game after the load was
// in the add-on's map, given both saves and the second game's console.
using MapCheck = std::function<void(const std::string& first, const std::string& second, const std::string& console)>;
void SavedGameInAnAddOnsMap(const std::string& engine, const std::string& title, const MapCheck& same_map) {
    if (!fs::exists(FREEDOOM_IWAD)) GTEST_SKIP() << FREEDOOM_IWAD << " missing (Debian package freedoom)";
    if (!have(("/usr/games/" + engine).c_str())) GTEST_SKIP() << engine << " is not installed";
    if (!on_path("Xvfb") || !on_path("xdotool")) GTEST_SKIP() << "Xvfb or xdotool is not installed";
    TempDir t;
    const std::string home = t.make_dir("home"), folder = home + "/DOOM", log = t / "game.log";
    // The engine under its own name, its arguments and console in the log.
    // Without sound effects, which it would first resample one by one.
    const std::string wrapper = t.write("bin/" + engine,
                                        "#!/bin/sh\necho \"=== args: $*\" >>\"$REALGAME_LOG\"\n"
                                        "exec stdbuf -oL -eL /usr/games/" + engine +
                                            " -nosfx \"$@\" >>\"$REALGAME_LOG\" 2>&1\n");
    chmod(wrapper.c_str(), 0755);
    const std::string cfg = t.write("home/.local/share/" + engine + "/" + engine + ".cfg",
                                    "fullscreen 0\nwindow_width 640\nwindow_height 480\nshow_endoom 1\n");
    Xvfb x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    ProgramEnv env{{"HOME", home},          {"XDG_DATA_HOME", std::nullopt}, {"PATH", t / "bin" + ":/usr/bin:/bin"},
                   {"DISPLAY", x.display()}, {"WAYLAND_DISPLAY", std::nullopt}, {"SDL_VIDEODRIVER", "x11"},
                   {"SDL_AUDIODRIVER", "dummy"}, {"REALGAME_LOG", log}, {"TARNWICK_DRIVE_C", std::nullopt}};

    ProgramRun made = run_program({TARNWICK_SETUP, "--engine", wrapper, "--iwad", FREEDOOM_IWAD}, home, env, 60);
    ASSERT_EQ(made.exit_code, 0) << made.out << made.err;
    const std::string addon = folder + "/ADDONS/S\xC3\xBC\xC3\x9F" "er Tod.wad";
    ProgramRun wad = run_program({WADTOOL, FREEDOOM_IWAD, addon, "E1M4=E1M3"}, home, {}, 60);
    ASSERT_EQ(wad.exit_code, 0) << wad.err;

    const auto started = [&](std::size_t games) {
        return [&, games] { return count_of(read_host_file(log), "\nST_Init") >= games; };
    };
    GameWindow window{x.display(), title, ""};
    std::chrono::steady_clock::time_point quit;

    // The save: the add-on's E1M3 played, saved into the first slot with the
    // game's own keys (F2, the slot, a name), then quit by its menu. Without
    // monsters nothing in the map changes until it is saved again.
    std::string save0;
    ProgramRun a = run_program(
        {folder + "/DOOM.EXE", "-warp", "1", "3", "-skill", "3", "-nomonsters", "-file", addon}, folder, env, 150,
        [&](int) {
            if (!wait_for(started(1), 90) || !window.find()) return;
            std::this_thread::sleep_for(std::chrono::seconds(2));
            window.keys({"F2", "Return", "t", "Return"});
            wait_for([&] { return !(save0 = find_file(folder, "doomsav0.dsg")).empty(); }, 20);
            std::this_thread::sleep_for(std::chrono::seconds(1));
            window.keys({"F10", "y"});
            quit = std::chrono::steady_clock::now();
        });
    const double first_quit = std::chrono::duration<double>(std::chrono::steady_clock::now() - quit).count();
    std::string console = read_host_file(log);
    ASSERT_EQ(a.exit_code, 0) << a.err << console;
    ASSERT_EQ(save0, folder + "/doomsav0.dsg") << "the save is the DOOM folder's\n" << console;
    const std::string first = read_host_file(save0);
    ASSERT_GT(first.size(), 43u);
    EXPECT_EQ(first[41], 1);  // episode
    EXPECT_EQ(first[42], 3);  // map
    EXPECT_LT(first_quit, kEndsByItself) << "the game stayed after its quit";

    // The menu: "Saved Game 1" with the add-on, the only one, on screen. The
    // game is left to run, saves again (second slot) and is quit by its menu.
    const std::string back = t / "back.png";
    t.write("script", "key g\nkey Enter\nsnap " + back + "\nkey Esc\n");
    ProgramEnv menu_env = env;
    menu_env["TARNWICK_VIDEO"] = "headless";
    menu_env["TARNWICK_SCRIPT"] = t / "script";
    menu_env["TARNWICK_MOUSE"] = "0";
    std::string save1, size;
    double menu_back = -1;
    ProgramRun m = run_program({TARNWICK_PROGRAM}, folder, menu_env, 150, [&](int) {
        if (!wait_for(started(2), 90) || !window.find()) return;
        std::this_thread::sleep_for(std::chrono::seconds(3));
        size = window.geometry();
        window.keys({"F2", "Down", "Return", "u", "Return"});
        wait_for([&] { return !(save1 = find_file(folder, "doomsav1.dsg")).empty(); }, 20);
        std::this_thread::sleep_for(std::chrono::seconds(1));
        window.keys({"F10", "y"});
        quit = std::chrono::steady_clock::now();
        if (wait_for([&] { return fs::exists(back); }, static_cast<int>(kEndsByItself)))
            menu_back = std::chrono::duration<double>(std::chrono::steady_clock::now() - quit).count();
    });
    console = read_host_file(log);
    ASSERT_EQ(m.exit_code, 0) << m.out << m.err << console;
    EXPECT_EQ(m.out.find("Error loading DOOM!"), std::string::npos) << m.out;
    EXPECT_NE(console.find("=== args: -iwad " FREEDOOM_IWAD " -loadgame 0 -file " + addon + " -savedir " + folder +
                           " -extraconfig "),
              std::string::npos) << console;
    ASSERT_FALSE(save1.empty()) << "the loaded game did not play on\n" << console;
    const std::string second = read_host_file(save1);
    ASSERT_GT(second.size(), 43u);
    same_map(first, second, console.substr(console.rfind("=== args:")));
    EXPECT_EQ(second[41], 1);
    EXPECT_EQ(second[42], 3);
    std::printf("%s: quit to the shell after %.2f s, to the menu after %.2f s\n", engine.c_str(), first_quit,
                menu_back);
    EXPECT_GE(menu_back, 0.0) << "the menu did not come back";
    EXPECT_LT(menu_back, kEndsByItself) << "the menu came back only after " << menu_back << " s";
    EXPECT_EQ(size, "640x480") << "the player's window size";
    EXPECT_EQ(count_of(read_host_file(cfg), "\nshow_endoom 1\n"), 1u) << read_host_file(cfg);
    EXPECT_NE(read_host_file(cfg).find("\nfullscreen                    0\n"), std::string::npos) << read_host_file(cfg) << m.err;
}

}  // namespace

TEST(RealGame, ChocolateDoomLoadsASaveMadeInAnAddOnsMapAndComesBackAtOnce) {
    // Its console does not name the map's file; a save of the same map with
    // nothing moving in it has the same size (sectors, lines, things).
    SavedGameInAnAddOnsMap("chocolate-doom", "Chocolate Doom",
                           [](const std::string& first, const std::string& second, const std::string& console) {
                               EXPECT_EQ(second.size(), first.size()) << console;
                           });
}

TEST(RealGame, CrispyDoomLoadsASaveMadeInAnAddOnsMapAndComesBackAtOnce) {
    // Its console names the file each map comes from.
    SavedGameInAnAddOnsMap("crispy-doom", "Crispy Doom", [](const std::string&, const std::string&,
                                                            const std::string& console) {
        EXPECT_NE(console.find("P_SetupLevel: E1M3 (S\xC3\xBC\xC3\x9F" "er Tod.wad)"), std::string::npos) << console;
    });
}

// Freedoom's own E1M5, whose save is larger than the original game's limit:
// saved through tarnwick-setup's DOOM.EXE with chocolate-doom, it is the DOOM
// folder's, and "Saved Game 1" loads it, in chocolate-doom and, after
// tarnwick-setup --engine crispy-doom, in crispy-doom.
TEST(RealGame, ASaveOfFreedoomsE1M5IsTheDoomFoldersAndLoadsInBothEngines) {
    if (!fs::exists(FREEDOOM_IWAD)) GTEST_SKIP() << FREEDOOM_IWAD << " missing (Debian package freedoom)";
    for (const char* e : {"chocolate-doom", "crispy-doom"})
        if (!have((std::string("/usr/games/") + e).c_str())) GTEST_SKIP() << e << " is not installed";
    if (!on_path("Xvfb") || !on_path("xdotool")) GTEST_SKIP() << "Xvfb or xdotool is not installed";
    TempDir t;
    const std::string home = t.make_dir("home"), folder = home + "/DOOM", log = t / "game.log";
    for (const std::string engine : {"chocolate-doom", "crispy-doom"}) {
        const std::string wrapper = t.write("bin/" + engine,
                                            "#!/bin/sh\necho \"=== args: $*\" >>\"$REALGAME_LOG\"\n"
                                            "exec stdbuf -oL -eL /usr/games/" + engine +
                                                " -nosfx \"$@\" >>\"$REALGAME_LOG\" 2>&1\n");
        chmod(wrapper.c_str(), 0755);
    }
    Xvfb x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    ProgramEnv env{{"HOME", home},          {"XDG_DATA_HOME", std::nullopt}, {"PATH", t / "bin" + ":/usr/bin:/bin"},
                   {"DISPLAY", x.display()}, {"WAYLAND_DISPLAY", std::nullopt}, {"SDL_VIDEODRIVER", "x11"},
                   {"SDL_AUDIODRIVER", "dummy"}, {"REALGAME_LOG", log}, {"TARNWICK_DRIVE_C", std::nullopt}};
    ProgramRun made = run_program({TARNWICK_SETUP, "--engine", t / "bin/chocolate-doom", "--iwad", FREEDOOM_IWAD},
                                  home, env, 60);
    ASSERT_EQ(made.exit_code, 0) << made.out << made.err;
    t.write("home/DOOM/ADDONS/any.wad", std::string("PWAD\0\0\0\0\x0c\0\0\0", 12));
    const auto started = [&](std::size_t games) {
        return [&, games] { return count_of(read_host_file(log), "\nST_Init") >= games; };
    };
    std::string save;
    GameWindow window{x.display(), "Chocolate Doom", ""};
    ProgramRun a = run_program(
        {folder + "/DOOM.EXE", "-warp", "1", "5", "-skill", "3", "-nomonsters"}, folder, env, 150, [&](int) {
            if (!wait_for(started(1), 90) || !window.find()) return;
            std::this_thread::sleep_for(std::chrono::seconds(2));
            window.keys({"F2", "Return", "t", "Return"});
            wait_for([&] { return !(save = find_file(folder, "doomsav0.dsg")).empty(); }, 20);
            std::this_thread::sleep_for(std::chrono::seconds(1));
            window.keys({"F10", "y"});
        });
    std::string console = read_host_file(log);
    ASSERT_EQ(a.exit_code, 0) << a.err << console;
    EXPECT_EQ(console.find("Savegame buffer overrun"), std::string::npos) << console;
    ASSERT_EQ(save, folder + "/doomsav0.dsg") << console;
    const std::string bytes = read_host_file(save);
    ASSERT_GT(bytes.size(), 43u);
    EXPECT_EQ(bytes[41], 1);
    EXPECT_EQ(bytes[42], 5);
    std::printf("E1M5's save: %zu bytes (the original game's limit is 180224)\n", bytes.size());

    // "Saved Game 1" from the menu, in each engine.
    for (const std::string engine : {"chocolate-doom", "crispy-doom"}) {
        SCOPED_TRACE(engine);
        if (engine == "crispy-doom") {
            ProgramRun again = run_program({TARNWICK_SETUP, "--engine", t / "bin/crispy-doom"}, home, env, 60);
            ASSERT_EQ(again.exit_code, 0) << again.out << again.err;
            EXPECT_NE(again.out.find("IWAD:   " FREEDOOM_IWAD " (kept: the one DOOM.EXE named"), std::string::npos)
                << again.out;
        }
        const std::size_t games = count_of(read_host_file(log), "\nST_Init");
        t.write("script", "key g\nkey Enter\nkey Esc\n");
        ProgramEnv menu_env = env;
        menu_env["TARNWICK_VIDEO"] = "headless";
        menu_env["TARNWICK_SCRIPT"] = t / "script";
        menu_env["TARNWICK_MOUSE"] = "0";
        GameWindow w{x.display(), engine == "crispy-doom" ? "Crispy Doom" : "Chocolate Doom", ""};
        const auto began = std::chrono::steady_clock::now();
        double loaded = -1;
        ProgramRun m = run_program({TARNWICK_PROGRAM}, folder, menu_env, 150, [&](int) {
            if (!wait_for(started(games + 1), 90) || !w.find()) return;
            loaded = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
            std::this_thread::sleep_for(std::chrono::seconds(2));
            w.keys({"F10", "y"});
        });
        console = read_host_file(log);
        const std::string last = console.substr(console.rfind("=== args:"));
        ASSERT_EQ(m.exit_code, 0) << m.out << m.err << last;
        EXPECT_NE(last.find("-loadgame 0 "), std::string::npos) << last;
        EXPECT_NE(last.find(" -savedir " + folder + " -extraconfig "), std::string::npos) << last;
        EXPECT_EQ(last.find("Couldn't"), std::string::npos) << last;
        EXPECT_EQ(last.find("Could not load"), std::string::npos) << last;
        if (engine == "crispy-doom") {
            EXPECT_NE(last.find("P_SetupLevel: E1M5"), std::string::npos) << last;
        }
        std::printf("%s: \"Saved Game 1\" (E1M5) in the game's window after %.2f s\n", engine.c_str(), loaded);
    }
}
