// The real chocolate-doom and crispy-doom through tarnwick-engine on a really
// full disk: the player's configuration folder and the DOOM folder on a
// small file system of their own (tmpfs, and ext2 with 1 KB blocks on a loop
// file), filled to a given free space. The game plays a demo of no tics and
// quits by itself, saving its settings. The player's file must be byte for
// byte as it was or as the game saved it on a roomy disk, never cut; the game
// always gets a copy with show_endoom 0 (else its end screen waits for a key
// and the run hangs) or does not start; nothing is left behind; the save in
// the DOOM folder is untouched. Skipped where mounting is not allowed. The
// table goes to standard output and tests/full_disk_sweep.txt in the build
// folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "program_run.h"
#include "setup.h"
#include "tempdir.h"

namespace fs = std::filesystem;

namespace {

const char kIwad[] = "/usr/share/games/doom/freedoom1.wad";
// A demo of E1M1 with no tics: the game quits as it ends (and saves its settings).
const char kNoTics[] = "\x6d\x02\x01\x01\0\0\0\0\0\x01\0\0\0\x80";
const char kSave[] = "a saved game the full disk must leave alone";

void put(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

struct Engine {
    const char* name;
    // The player's own file: fewer keys than the game saves, and a name of
    // their own (without one the game makes up a new one each time).
    std::string player;
};

// A mounted file system of its own at `dir`, unmounted at the end.
class SmallDisk {
public:
    SmallDisk(const std::string& dir, const std::string& kind, const std::string& image) : dir_(dir) {
        fs::create_directories(dir);
        if (kind == "tmpfs") {
            mounted_ = ::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=256k,mode=0700") == 0;
            if (!mounted_) why_ = std::string("mount tmpfs: ") + std::strerror(errno);
            return;
        }
        const std::string make = "truncate -s 512K '" + image + "' && mkfs.ext2 -q -F -b 1024 -m 0 '" + image +
                                 "' >/dev/null 2>&1 && mount -o loop '" + image + "' '" + dir + "' 2>/dev/null";
        mounted_ = std::system(make.c_str()) == 0;
        if (!mounted_) why_ = "mkfs.ext2 or a loop mount is not available here";
        if (mounted_) ::chmod(dir.c_str(), 0700);
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    const std::string& why() const { return why_; }

    // Fills the disk until `left` bytes are free (as near as its blocks allow);
    // the free bytes it then has.
    unsigned long long fill(unsigned long long left) const {
        const std::string filler = dir_ + "/filler";
        const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const std::string block(1024, 'x');
        off_t size = 0;
        for (ssize_t n; (n = ::write(fd, block.data(), block.size())) > 0;) size += n;
        ::fsync(fd);
        if (left > 0 && ::ftruncate(fd, size > static_cast<off_t>(left) ? size - static_cast<off_t>(left) : 0) != 0)
            ADD_FAILURE() << "cannot make room on the small disk: " << std::strerror(errno);
        ::fsync(fd);
        ::close(fd);
        return free_bytes();
    }
    unsigned long long free_bytes() const {
        struct statvfs v {};
        ::statvfs(dir_.c_str(), &v);
        return static_cast<unsigned long long>(v.f_bavail) * v.f_frsize;
    }

private:
    std::string dir_;
    bool mounted_ = false;
    std::string why_;
};

struct Outcome {
    ProgramRun run;
    std::string cfg;
    std::string left;  // a name left beside the player's file, "" when none
    bool save_kept = false;
};

// One run of the game on a fresh small disk with `left` bytes free (none
// filled when `left` is -1); *free_left the free bytes before the game.
Outcome play(const TempDir& t, const Engine& e, const std::string& kind, long long left,
             unsigned long long* free_left, std::string* skip) {
    const std::string disk = t / "disk";
    SmallDisk d(disk, kind, t / "disk.img");
    if (!d.mounted()) {
        *skip = d.why();
        return {};
    }
    const std::string cfg_dir = disk + "/data/" + e.name;
    const std::string cfg = cfg_dir + "/" + e.name + ".cfg";
    fs::create_directories(cfg_dir);
    fs::create_directories(disk + "/doom");
    put(cfg, e.player);
    put(disk + "/doom/DOOMSAV0.DSG", kSave);
    put(disk + "/doom/NOTICS.LMP", std::string(kNoTics, sizeof kNoTics - 1));
    const std::string shim = disk + "/doom/DOOM.EXE";
    put(shim, setup::shim_text(TARNWICK_ENGINE, std::string("/usr/games/") + e.name, kIwad));
    ::chmod(shim.c_str(), 0755);
    *free_left = left < 0 ? d.free_bytes() : d.fill(static_cast<unsigned long long>(left));
    Outcome o;
    o.run = run_program({shim, "-playdemo", "NOTICS.LMP", "-nosound", "-nomusic"}, disk + "/doom",
                        {{"HOME", t / "home"},
                         {"XDG_DATA_HOME", disk + "/data"},
                         {"SDL_VIDEODRIVER", "dummy"},
                         {"SDL_AUDIODRIVER", "dummy"},
                         {"DISPLAY", std::nullopt}},
                        30);
    o.cfg = read_host_file(cfg);
    for (const auto& entry : fs::directory_iterator(cfg_dir)) {
        const std::string n = entry.path().filename().string();
        if (n.rfind(".tarnwick", 0) == 0) o.left = n;
    }
    o.save_kept = read_host_file(disk + "/doom/DOOMSAV0.DSG") == kSave;
    return o;
}

}  // namespace

TEST(FullDisk, ThePlayersSettingsAreAsTheyWereOrAsTheGameSavedThemNeverCut) {
    if (::access(kIwad, R_OK) != 0) GTEST_SKIP() << "Freedoom is not installed";
    const std::vector<Engine> engines = {
        {"chocolate-doom",
         "fullscreen 0\nwindow_width 640\nshow_endoom 1\nvanilla_savegame_limit 1\nplayer_name \"Tarn\"\n"},
        {"crispy-doom", "fullscreen 0\nwindow_width 640\nshow_endoom 1\nplayer_name \"Tarn\"\n"},
    };
    const std::vector<std::pair<std::string, std::vector<long long>>> disks = {
        {"tmpfs", {0, 4096, 8192, 12288, 16384, 20480, 24576, 28672, 32768, 49152}},
        {"ext2", {0, 1024, 2048, 3072, 4096, 5120, 6144, 8192, 12288, 16384, 18432, 20480, 22528, 24576, 32768}},
    };
    TempDir t;
    std::string table = "engine          disk   free before  exit  saved  kept  not started  bad\n";
    std::vector<std::string> bad_runs;
    bool any = false;
    for (const Engine& e : engines) {
        if (::access((std::string("/usr/games/") + e.name).c_str(), X_OK) != 0) continue;
        for (const auto& [kind, levels] : disks) {
            unsigned long long free_left = 0;
            std::string skip;
            // What the game saves with room to spare.
            const Outcome roomy = play(t, e, kind, -1, &free_left, &skip);
            if (!skip.empty()) {
                table += std::string(e.name) + " " + kind + ": skipped, " + skip + "\n";
                continue;
            }
            any = true;
            EXPECT_EQ(roomy.run.exit_code, 0) << e.name << " " << kind << ": " << roomy.run.err;
            EXPECT_NE(roomy.cfg, e.player) << e.name << ": the game saved nothing";
            EXPECT_NE(roomy.cfg.find("\nshow_endoom 1\n"), std::string::npos) << roomy.cfg;
            for (long long level : levels) {
                const Outcome o = play(t, e, kind, level, &free_left, &skip);
                std::string why;
                if (o.run.exit_code == 128 + SIGALRM)
                    why = "hangs (the end screen waits: the game's copy lacked show_endoom 0)";
                else if (o.cfg != e.player && o.cfg != roomy.cfg)
                    why = "the player's file is neither as it was nor as the game saved it:\n" + o.cfg;
                else if (!o.left.empty())
                    why = "left behind: " + o.left;
                else if (!o.save_kept)
                    why = "the save changed";
                else if (o.run.exit_code != 0 && o.run.err.find("the game is not started") == std::string::npos)
                    why = "exit " + std::to_string(o.run.exit_code) + " without the reason";
                else if (o.run.exit_code == 0 && o.cfg == e.player && o.run.err.find("is as it was") == std::string::npos)
                    why = "what the game saved was dropped without a word";
                const bool started = o.run.exit_code == 0;
                char row[160];
                std::snprintf(row, sizeof row, "%-15s %-6s %11llu %5d %6d %5d %12d %4d\n", e.name, kind.c_str(),
                              free_left, o.run.exit_code, started && o.cfg == roomy.cfg,
                              started && o.cfg == e.player, !started, !why.empty());
                table += row;
                if (!why.empty())
                    bad_runs.push_back(std::string(e.name) + " on " + kind + " with " + std::to_string(free_left) +
                                       " bytes free: " + why + "\nstderr: " + o.run.err);
            }
        }
    }
    std::printf("%s", table.c_str());
    std::FILE* f = std::fopen(TARNWICK_BINARY_DIR "/tests/full_disk_sweep.txt", "w");
    if (f) {
        std::fputs(table.c_str(), f);
        std::fclose(f);
    }
    for (const std::string& b : bad_runs) ADD_FAILURE() << b;
    if (!any) GTEST_SKIP() << "no engine, or no file system could be mounted:\n" << table;
}
