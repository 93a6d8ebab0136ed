// build/tarnwick-engine, run by tarnwick-setup's DOOM.EXE with a stand-in
// chocolate-doom, with host calls made to fail (inject.c): every call of the
// watched functions failed once, and a kill and a stop request sent at each
// of them. The player's configuration must be byte for byte as it was or as
// the game saved it (with the player's own end screen and limit values),
// the saves untouched, nothing left behind (a run killed leaves its copy to
// the next run, which removes it), and the game's status reported: its exit
// code, or the runner's failure with the reason on standard error. The
// table goes to standard output and tests/engine_fault_sweep.txt in the
// build folder.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "fault_log.h"
#include "setup.h"
#include "tempdir.h"

namespace fs = std::filesystem;

namespace {

// Saves as an engine does at its end, over the file it was given (no file
// of its own beside it, which a stop request could leave): every line it
// read but fullscreen, then "fullscreen 0"; exits 7.
const char kStandIn[] = R"(#!/bin/sh
cfg=
prev=
for a in "$@"; do
    case $prev in -extraconfig) cfg=$a ;; esac
    prev=$a
done
new=$(grep -v '^fullscreen ' "$cfg")
printf '%s\nfullscreen 0\n' "$new" >"$cfg"
exit 7
)";

const char kPlayers[] = "fullscreen 1\nshow_endoom 1\nscreen_width 640\n";
// What the stand-in saves, with the player's own show_endoom and no vanilla limits of the game's.
const char kSaved[] = "screen_width 640\nshow_endoom 1\nfullscreen 0\n";
const char kSave[] = "a saved game of 24 bytes and more";

struct EngineRun {
    int exit_code = -1;  // 128 + signal
    std::string err;
    std::map<std::string, unsigned long> counts;
};

class EngineWorld {
public:
    EngineWorld() {
        const std::string engine = t.write("bin/chocolate-doom", kStandIn);
        ::chmod(engine.c_str(), 0755);
        const std::string shim =
            t.write("doom/DOOM.EXE", setup::shim_text(TARNWICK_BINARY_DIR "/tarnwick-engine", engine, t / "doom.wad"));
        ::chmod(shim.c_str(), 0755);
        t.write("doom/DOOMSAV0.DSG", kSave);
    }
    std::string cfg_dir() const { return t / "home/.local/share/chocolate-doom"; }
    std::string cfg() const { return cfg_dir() + "/chocolate-doom.cfg"; }
    void reset() {
        std::error_code ec;
        fs::remove_all(t / "home", ec);
        t.write("home/.local/share/chocolate-doom/chocolate-doom.cfg", kPlayers);
    }
    EngineRun run(const std::string& func, unsigned long call, int err, int sig) const {
        const std::string log = t / "fault.log", err_file = t / "err.txt";
        std::remove(log.c_str());
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        if (pid == 0) {
            const std::map<std::string, std::string> env = {
                {"HOME", t / "home"},        {"PATH", "/usr/bin:/bin"},
                {"FAULT_PROGRAM", "tarnwick-engine"}, {"FAULT_LOG", log},
                {"FAULT_FUNC", func},        {"FAULT_CALL", std::to_string(call)},
                {"FAULT_ERRNO", std::to_string(err)}, {"FAULT_SIGNAL", std::to_string(sig)},
                {"LD_PRELOAD", FAULT_INJECT_LIBRARY},
            };
            for (const char* gone : {"XDG_DATA_HOME", "FAULT_REPEAT", "FAULT_PATH"}) ::unsetenv(gone);
            for (const auto& [k, v] : env) ::setenv(k.c_str(), v.c_str(), 1);
            const std::string folder = t / "doom";
            if (::chdir(folder.c_str()) != 0) ::_exit(125);
            ::umask(022);
            ::dup2(::open("/dev/null", O_RDONLY), 0);
            ::dup2(::open("/dev/null", O_WRONLY), 1);
            ::dup2(::open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
            ::alarm(10);  // a run that hangs ends with SIGALRM
            const std::string shim = folder + "/DOOM.EXE";
            ::execl(shim.c_str(), shim.c_str(), "-warp", "1", "1", static_cast<char*>(nullptr));
            ::_exit(126);
        }
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        EngineRun r;
        r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        r.err = read_host_file(err_file);
        r.counts = call_counts(read_host_file(log));
        return r;
    }
    // Names in a folder other than `keep`.
    static std::vector<std::string> others(const std::string& dir, const std::vector<std::string>& keep) {
        std::vector<std::string> found;
        std::error_code ec;
        for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
            const std::string n = it->path().filename().string();
            if (std::find(keep.begin(), keep.end(), n) == keep.end()) found.push_back(n);
        }
        return found;
    }

    TempDir t;
};

}  // namespace

TEST(EngineFaultSweep, EveryCallFailedOnceAndAKillAndAStopRequestAtEachStep) {
    const std::vector<std::pair<std::string, std::vector<int>>> plan = {
        {"opendir", {EIO, EMFILE}}, {"readdir", {EIO}}, {"stat", {EIO}},   {"fstatat", {EIO}},
        {"open", {EIO, EMFILE}},    {"read", {EIO}},    {"write", {EIO, ENOSPC}}, {"fsync", {EIO, ENOSPC}},
        {"rename", {EIO, ENOSPC}},  {"chmod", {EIO}},   {"mkdir", {EIO}},   {"unlink", {EIO}},
        {"realpath", {EIO}},        {"waitpid", {EINTR, ECHILD}},
    };
    EngineWorld w;
    w.reset();
    const EngineRun base = w.run("", 0, 0, 0);
    ASSERT_EQ(base.exit_code, 7) << base.err;
    ASSERT_EQ(base.err, "");
    ASSERT_EQ(read_host_file(w.cfg()), kSaved);

    std::ostringstream table;
    table << "function  fault    calls  runs  saved  kept  failed  bad\n";
    std::vector<std::string> bad_runs;
    unsigned long total = 0;
    const auto sweep = [&](const std::string& func, int err, int sig) {
        const unsigned long calls = base.counts.count(func) ? base.counts.at(func) : 0;
        unsigned long runs = 0, saved = 0, kept = 0, failed = 0, bad = 0;
        for (unsigned long call = 1; call <= calls; ++call) {
            w.reset();
            const EngineRun r = w.run(func, call, err, sig);
            ++runs;
            // A run killed leaves its copy; the next one, fault-free, removes it.
            if (sig == SIGKILL) {
                const EngineRun next = w.run("", 0, 0, 0);
                if (next.exit_code != 7) bad_runs.push_back("the run after a kill: exit " + std::to_string(next.exit_code));
                if (read_host_file(w.cfg()) != kSaved) bad_runs.push_back("the run after a kill did not save");
            }
            const std::string now = read_host_file(w.cfg());
            std::string why;
            if (r.exit_code == 128 + SIGALRM) {
                why = "hangs";
            } else if (now != kPlayers && now != kSaved) {
                why = "the player's file is neither as it was nor as the game saved it: " + now;
            } else if (read_host_file(w.t / "doom/DOOMSAV0.DSG") != kSave) {
                why = "the save changed";
            } else if (!EngineWorld::others(w.cfg_dir(), {"chocolate-doom.cfg"}).empty()) {
                why = "left behind: " + EngineWorld::others(w.cfg_dir(), {"chocolate-doom.cfg"})[0];
            } else if (!EngineWorld::others(w.t / "doom", {"DOOM.EXE", "DOOMSAV0.DSG"}).empty()) {
                why = "left in the DOOM folder: " + EngineWorld::others(w.t / "doom", {"DOOM.EXE", "DOOMSAV0.DSG"})[0];
            } else if (sig == SIGKILL && r.exit_code != 128 + SIGKILL && r.exit_code != 7) {
                why = "killed, yet exit " + std::to_string(r.exit_code);
            } else if (sig == SIGTERM && r.exit_code != 128 + SIGTERM && r.exit_code != 7) {
                why = "stopped, yet exit " + std::to_string(r.exit_code);
            } else if (sig == 0 && r.exit_code != 7 && (r.exit_code != 1 && r.exit_code != 127)) {
                why = "exit " + std::to_string(r.exit_code) + ", neither the game's nor the runner's";
            } else if (sig == 0 && r.exit_code != 7 && r.err.find(std::strerror(err)) == std::string::npos) {
                why = "fails without the reason";
            } else if (sig == 0 && r.exit_code == 7 && now == kPlayers && r.err.find("is as it was") == std::string::npos) {
                why = "what the game saved was dropped without a word";
            }
            if (!why.empty()) {
                ++bad;
                if (bad_runs.size() < 20)
                    bad_runs.push_back(func + " call " + std::to_string(call) + " " +
                                       (sig ? strsignal(sig) : std::strerror(err)) + ": " + why + "; stderr: " + r.err);
            } else if (r.exit_code != 7 && r.exit_code < 128) {
                ++failed;
            } else if (now == kSaved) {
                ++saved;
            } else {
                ++kept;
            }
        }
        total += runs;
        char row[200];
        std::snprintf(row, sizeof row, "%-9s %-8s %5lu %5lu %6lu %5lu %7lu %4lu\n", func.c_str(),
                      sig == SIGKILL ? "SIGKILL" : sig == SIGTERM ? "SIGTERM" : strerrorname_np(err), calls, runs,
                      saved, kept, failed, bad);
        table << row;
    };
    for (const auto& [func, errors] : plan)
        for (int err : errors) sweep(func, err, 0);
    for (const auto& [func, errors] : plan)
        for (int sig : {SIGKILL, SIGTERM}) sweep(func, 0, sig);
    table << total << " runs\n";
    std::printf("%s", table.str().c_str());
    std::ofstream(TARNWICK_BINARY_DIR "/tests/engine_fault_sweep.txt") << table.str();
    for (const std::string& b : bad_runs) ADD_FAILURE() << b;
}

TEST(EngineFaults, AStopRequestOrInterruptBeforeTheGameEndsTheRunnerByThatSignal) {
    EngineWorld w;
    // Ctrl+C must reach the menu as SIGINT, a hang-up as SIGHUP: never another signal.
    for (int sig : {SIGINT, SIGHUP, SIGTERM, SIGQUIT, SIGUSR1}) {
        SCOPED_TRACE(strsignal(sig));
        w.reset();
        const EngineRun r = w.run("open", 1, 0, sig);
        EXPECT_EQ(r.exit_code, 128 + sig) << r.err;
        EXPECT_EQ(read_host_file(w.cfg()), kPlayers) << "the game started";
        EXPECT_EQ(EngineWorld::others(w.cfg_dir(), {"chocolate-doom.cfg"}), std::vector<std::string>{});
    }
}
