#include "world.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "snapshot.h"
#include "tempdir.h"

namespace menutest {

namespace {

void write_file(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

}  // namespace

World::World() {
    std::string tmpl = (fs::temp_directory_path() / "tarnwick-menu-XXXXXX").string();
    // mkdtemp writes the real name over the XXXXXX in place, so root_ is taken from `tmpl` only
    // afterwards.
    if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root_ = tmpl;
    // Also makes C and C/DOOM on the way, which the INI file and the game copied below need.
    fs::create_directories(addons());
    write_file(drive_c() / "TARNWICK.INI", "DoomDir=C:\\DOOM\nAddOns=C:\\DOOM\\ADDONS\n");
    const fs::path game = drive_c() / "DOOM" / "DOOM.EXE";
    fs::copy_file(TARNWICK_BINARY_DIR "/tests/bin/fake_doom", game);
    fs::permissions(game, fs::perms::owner_all, fs::perm_options::add);
}

World::~World() {
    std::error_code ec;
    // The error_code form does not throw on a failed removal, which would end the program from a
    // destructor.
    fs::remove_all(root_, ec);
}

void World::add_wad(const std::string& name, const std::string& bytes) const {
    write_file(addons() / name, bytes);
}

void World::add_level_wad(const std::string& name, const std::string& level) const {
    std::string bytes(400, '\0');
    // Overwrites as many bytes as it puts in, so the size stays 400 for names of up to 100
    // characters: "E2M5" fills bytes 300 to 303.
    bytes.replace(300, level.size(), level);
    add_wad(name, bytes);
}

void World::run_as(uid_t uid) {
    user_ = uid;
    for (const auto& e : fs::recursive_directory_iterator(root_))
        if (::lchown(e.path().c_str(), uid, uid) != 0) throw std::runtime_error("lchown failed");
    if (::chown(root_.c_str(), uid, uid) != 0 || ::chmod(root_.c_str(), 0755) != 0)
        throw std::runtime_error("chown failed");
}

RunResult World::run(const std::string& script, const Env& env, const std::vector<std::string>& args,
                     const std::function<void(int pid)>& while_running) const {
    const fs::path script_file = file("script.txt");
    const fs::path log_file = file("game.log");
    write_file(script_file, script);
    fs::remove(log_file);

    Env full = {
        {"TARNWICK_VIDEO", "headless"},           {"TARNWICK_SCRIPT", script_file.string()},
        {"TARNWICK_DRIVE_C", drive_c().string()}, {"TARNWICK_MOUSE", std::nullopt},
        {"FAKE_DOOM_LOG", log_file.string()},     {"FAKE_DOOM_EXIT", std::nullopt},
        {"FAKE_DOOM_SIGNAL", std::nullopt},       {"FAKE_DOOM_SLEEP", std::nullopt},
    };
    for (const auto& [k, v] : env) full[k] = v;

    std::vector<std::string> argv;
    if (user_ != 0) {
        const std::string id = std::to_string(user_);
        argv = {"/usr/bin/setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups"};
    }
    argv.push_back(TARNWICK_BINARY_DIR "/tarnwick");
    argv.insert(argv.end(), args.begin(), args.end());
    RunResult r{run_program(argv, drive_c().string(), full, 60, while_running), {}};
    if (fs::exists(log_file)) r.games = parse_game_log(read_host_file(log_file));
    return r;
}

std::vector<GameRun> parse_game_log(const std::string& log) {
    std::vector<GameRun> games;
    std::istringstream in(log);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("cwd=", 0) == 0) {
            // Each cwd= line opens a new run and the arg= lines after it belong to that run. Other
            // lines, and arguments before the first cwd=, are dropped.
            games.push_back({line.substr(4), {}});
        } else if (line.rfind("arg=", 0) == 0 && !games.empty()) {
            games.back().args.push_back(line.substr(4));
        }
    }
    return games;
}

// The rectangle must lie inside a snapshot that is ok(), as at() checks no bounds. Corners (10,
// 10) and (12, 11) cover 3 * 2 = 6 pixels.
int Snapshot::count(int colour, int left, int top, int right, int bottom) const {
    int n = 0;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) n += at(x, y) == colour;
    return n;
}

Snapshot read_snapshot(const fs::path& png) {
    Snapshot snap;
    std::vector<std::uint8_t> px;
    int w = 0;
    int h = 0;
    // A picture of another size is treated like a missing one: `pixels` stays empty and ok() is
    // false.
    if (read_indexed_png(png.string(), px, w, h) && w == 640 && h == 480)
        snap.pixels = std::move(px);
    read_png_text(png.string(), "Title", &snap.title);
    return snap;
}

int highlighted_row(const Snapshot& s) {
    int row = -1;
    for (int r = 0; r < 25; ++r)
        if (s.at(305, 98 + 12 * r + 6) == 15) {
            if (row != -1) return -2;
            row = r;
        }
    return row;
}

}  // namespace menutest
