// A throw-away DOS world for running build/tarnwick end to end: drive C: in a
// temporary folder with TARNWICK.INI, C:\DOOM\DOOM.EXE (the fake game, which
// logs its working folder and arguments) and the add-on folder C:\DOOM\ADDONS.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "program_run.h"

namespace menutest {

namespace fs = std::filesystem;

struct GameRun {
    std::string cwd;
    std::vector<std::string> args;
};

struct RunResult : ProgramRun {
    std::vector<GameRun> games;  // one per start of the fake DOOM.EXE, in order
};

// The runs the fake game logged (FAKE_DOOM_LOG), in order.
std::vector<GameRun> parse_game_log(const std::string& log);

// Environment overrides for one run: a value of nullopt removes the variable.
using Env = ProgramEnv;

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    fs::path root() const { return root_; }
    fs::path drive_c() const { return root_ / "C"; }
    fs::path addons() const { return drive_c() / "DOOM" / "ADDONS"; }
    fs::path file(const std::string& name) const { return root_ / name; }

    // Writes an add-on file with exactly these bytes.
    void add_wad(const std::string& name, const std::string& bytes) const;
    // An add-on of 400 bytes whose last 200 hold the level name (e.g. "E2M5").
    void add_level_wad(const std::string& name, const std::string& level) const;

    // From now on the world belongs to `uid` (its group the same number) and
    // the program runs as that user, not as root: for what another local
    // user can do to a player. The root folder is opened to others to pass.
    void run_as(uid_t uid);

    // Runs build/tarnwick headless with the script (one command a line),
    // stdin from /dev/null, in the root of drive C:; a run still going after
    // a minute is ended. `while_running` as for run_program.
    RunResult run(const std::string& script, const Env& env = {}, const std::vector<std::string>& args = {},
                  const std::function<void(int pid)>& while_running = {}) const;

private:
    fs::path root_;
    uid_t user_ = 0;
};

// Snapshot written by the script's `snap`: 640x480 colour indices, empty
// when the file is missing, and the window's title it recorded.
struct Snapshot {
    std::vector<std::uint8_t> pixels;
    std::string title;
    bool ok() const { return pixels.size() == 640u * 480u; }
    int at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * 640 + x]; }
    // Pixels of `colour` in the rectangle, both corners included.
    int count(int colour, int left, int top, int right, int bottom) const;
};
Snapshot read_snapshot(const fs::path& png);
// Which row of the add-on list carries the highlight (the inverted bar,
// white at its right end): -1 none, -2 more than one.
int highlighted_row(const Snapshot& s);

}  // namespace menutest
