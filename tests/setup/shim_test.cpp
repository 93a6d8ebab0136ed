// The DOOM.EXE tarnwick-setup writes, run with stand-in engines: the game's
// end screen off for the run, the player's own configuration read and what
// the game saves kept, stop requests and the game's end passed through.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <optional>
#include <sstream>
#include <thread>

#include "program_run.h"
#include "setup.h"
#include "tempdir.h"

namespace fs = std::filesystem;

namespace {

// Logs its arguments and the configuration file it was given (after
// -extraconfig or -config), then saves it as an engine does at its end: every
// line it read but fullscreen, then "fullscreen 0" (the player left full
// screen in the game). STANDIN_SLEEP: waits first, logging a SIGTERM and
// ending by it. STANDIN_NOSAVE: saves nothing. STANDIN_EXIT: its exit code;
// STANDIN_SIGNAL: ends by that signal instead.
const char kStandIn[] = R"(#!/bin/sh
log=$STANDIN_LOG
cfg=
prev=
for a in "$@"; do
    echo "arg=$a" >>"$log"
    case $prev in -extraconfig|-config) cfg=$a ;; esac
    prev=$a
done
sed 's/^/cfg=/' "$cfg" >>"$log"
if [ -n "$STANDIN_SLEEP" ]; then
    trap 'echo signal=TERM >>"$log"; trap - TERM; kill -TERM $$' TERM
    echo started >>"$log"
    sleep "$STANDIN_SLEEP" &
    wait
fi
if [ -z "$STANDIN_NOSAVE" ]; then
    { grep -v '^fullscreen ' "$cfg"; echo 'fullscreen 0'; } >"$cfg.new"
    cat "$cfg.new" >"$cfg"
    rm "$cfg.new"
fi
[ -n "$STANDIN_SIGNAL" ] && kill -s "$STANDIN_SIGNAL" $$
exit "${STANDIN_EXIT:-0}"
)";

class Shim : public ::testing::Test {
protected:
    void SetUp() override { t.make_dir("home"); }

    // DOOM.EXE for an engine of this name (a stand-in), in the folder doom/.
    std::string make_shim(const std::string& name) {
        const std::string engine = t.write("bin/" + name, kStandIn);
        chmod(engine.c_str(), 0755);
        const std::string shim = t.write("doom/DOOM.EXE", setup::shim_text(engine, iwad));
        chmod(shim.c_str(), 0755);
        return shim;
    }
    ProgramRun run(const std::string& shim, ProgramEnv extra = {}, const std::function<void(int)>& while_running = {}) {
        ProgramEnv env{{"HOME", t / "home"}, {"XDG_DATA_HOME", std::nullopt}, {"STANDIN_LOG", log}};
        for (auto& [k, v] : extra) env[k] = v;
        return run_program({shim, "-warp", "1", "1"}, t / "doom", env, 60, while_running);
    }
    std::vector<std::string> logged() const {
        std::vector<std::string> lines;
        std::istringstream in(read_host_file(log));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    // The shim's wait status, which tells an end by a signal from an exit code.
    int wait_status(const std::string& shim, const std::string& standin_signal) {
        std::vector<std::string> env{"HOME=" + t / "home", "STANDIN_LOG=" + log, "STANDIN_SIGNAL=" + standin_signal,
                                     "PATH=/usr/bin:/bin"};
        std::vector<char*> envp, argv{const_cast<char*>(shim.c_str()), nullptr};
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        // In the temporary folder, where a core dump would land.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string folder = t / "doom";
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        pid_t pid;
        const int failed = posix_spawn(&pid, shim.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (failed != 0) return -1;
        int status = -1;
        waitpid(pid, &status, 0);
        return status;
    }
    static std::vector<std::string> files_in(const std::string& dir) {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    TempDir t;
    const std::string iwad = t / "wads/doom's.wad";
    const std::string log = t / "engine.log";
};

}  // namespace

TEST_F(Shim, EngineReadsThePlayersConfigurationWithTheEndScreenOffAndWhatItSavesIsKept) {
    struct Case {
        const char* engine;
        const char* option;
        const char* data_home;               // XDG_DATA_HOME under the temporary folder, or none
        std::optional<std::string> player;   // the player's file before, or none
        std::vector<std::string> seen;       // what the engine read
        std::string after;                   // the player's file after
    };
    const Case cases[] = {
        {"chocolate-doom", "-extraconfig", nullptr, "fullscreen 1\nshow_endoom 1\nkey_menu_quit 68\n",
         {"cfg=fullscreen 1", "cfg=key_menu_quit 68", "cfg=show_endoom 0"},
         "key_menu_quit 68\nfullscreen 0\nshow_endoom 1\n"},
        // No file yet: none with show_endoom is made, the engine's default stays.
        {"crispy-doom", "-extraconfig", "data", std::nullopt, {"cfg=show_endoom 0"}, "fullscreen 0\n"},
        {"woof", "-config", nullptr, "show_endoom                    2\nfullscreen 1\n",
         {"cfg=fullscreen 1", "cfg=show_endoom 0"}, "fullscreen 0\nshow_endoom                    2\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.engine);
        fs::remove_all(t / "home");
        fs::remove_all(t / "data");
        fs::remove(log);
        const std::string dir =
            (c.data_home ? t / c.data_home : t / "home/.local/share") + "/" + c.engine;
        const std::string cfg = dir + "/" + c.engine + ".cfg";
        if (c.player) t.write(cfg.substr(t.path().size() + 1), *c.player);
        const std::string shim = make_shim(c.engine);
        ProgramEnv env;
        if (c.data_home) env["XDG_DATA_HOME"] = t / c.data_home;
        const ProgramRun r = run(shim, env);
        ASSERT_EQ(r.exit_code, 0) << r.err;

        const std::vector<std::string> lines = logged();
        ASSERT_GE(lines.size(), 7u);
        EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 6),
                  (std::vector<std::string>{"arg=-iwad", "arg=" + iwad, "arg=-warp", "arg=1", "arg=1",
                                            std::string("arg=") + c.option}));
        EXPECT_EQ(lines[6].rfind("arg=" + dir + "/", 0), 0u) << lines[6] << ": a file beside the player's";
        EXPECT_EQ(std::vector<std::string>(lines.begin() + 7, lines.end()), c.seen);
        EXPECT_EQ(read_host_file(cfg), c.after);
        EXPECT_EQ(files_in(dir), std::vector<std::string>{std::string(c.engine) + ".cfg"}) << "nothing left over";
    }
}

TEST_F(Shim, TheGamesEndAndStopRequestsPassThrough) {
    const std::string shim = make_shim("chocolate-doom");
    const std::string cfg = t.write("home/.local/share/chocolate-doom/chocolate-doom.cfg", "show_endoom 1\n");

    EXPECT_EQ(run(shim, {{"STANDIN_EXIT", "3"}}).exit_code, 3);
    EXPECT_EQ(run(shim, {{"STANDIN_EXIT", "200"}, {"STANDIN_NOSAVE", "1"}}).exit_code, 200);
    EXPECT_EQ(read_host_file(cfg), "fullscreen 0\nshow_endoom 1\n");

    // An engine that crashed: the menu is told of the signal, as if the
    // engine had been started directly.
    const int crashed = wait_status(shim, "SEGV");
    EXPECT_TRUE(WIFSIGNALED(crashed) && WTERMSIG(crashed) == SIGSEGV) << crashed;

    // A stop request while the game runs ends the game by it, and the shim
    // the same way; the game saved nothing, so the player's file is as it was.
    t.write("home/.local/share/chocolate-doom/chocolate-doom.cfg", "show_endoom 1\n");
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        fs::remove(log);
        const ProgramRun r = run(shim, {{"STANDIN_SLEEP", "30"}, {"STANDIN_NOSAVE", "1"}}, [&](int pid) {
            for (int i = 0; i < 500 && read_host_file(log).find("started\n") == std::string::npos; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            kill(pid, sig);
        });
        EXPECT_EQ(r.exit_code, 128 + SIGTERM) << r.err;
        EXPECT_EQ(logged().back(), "signal=TERM");
        EXPECT_EQ(read_host_file(cfg), "show_endoom 1\n");
        EXPECT_EQ(files_in(t / "home/.local/share/chocolate-doom"), std::vector<std::string>{"chocolate-doom.cfg"});
    }
}

TEST_F(Shim, OtherEnginesAreStartedAsThemselves) {
    // Their end screen waits for no key, or they have no end screen.
    EXPECT_EQ(setup::shim_text("/usr/games/dsda-doom", "/w/doom.wad"),
              "#!/bin/sh\n# Made by tarnwick-setup: starts the engine with the IWAD and the menu's arguments.\n"
              "exec '/usr/games/dsda-doom' -iwad '/w/doom.wad' \"$@\"\n");
    // A link under another name to an engine with an end screen is that engine.
    TempDir d;
    const std::string real = d.write("crispy-doom", "#!/bin/sh\n");
    fs::create_symlink(real, d / "doom");
    EXPECT_NE(setup::shim_text(d / "doom", "/w/doom.wad").find("-extraconfig"), std::string::npos);
}
