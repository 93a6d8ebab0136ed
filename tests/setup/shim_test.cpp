// The DOOM.EXE tarnwick-setup writes, run through build/tarnwick-engine with
// stand-in engines: the saves in the DOOM folder, the player's configuration
// given as a private copy with the end screen off and no vanilla limits,
// what the game saved kept only when it is whole and the game ended by
// itself, the game's end passed through, and nothing left behind.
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
// line it read but fullscreen, then "fullscreen 0". STANDIN_SLEEP: waits
// first (a SIGTERM or SIGHUP is logged and, with STANDIN_SAVE_ON_TERM, the file saved
// before it exits 0; else it ends by SIGTERM). STANDIN_NOSAVE: saves nothing;
// STANDIN_CUT: saves a file cut in the middle of a line; STANDIN_DROP: leaves
// that key out. STANDIN_EXIT: its exit code; STANDIN_SIGNAL: ends by that
// signal instead.
const char kStandIn[] = R"(#!/bin/sh
log=$STANDIN_LOG
cfg=
prev=
for a in "$@"; do
    echo "arg=$a" >>"$log"
    case $prev in -extraconfig|-config) cfg=$a ;; esac
    prev=$a
done
[ -n "$cfg" ] && sed 's/^/cfg=/' "$cfg" >>"$log"
save() {
    [ -n "$cfg" ] || return 0
    { grep -v -e '^fullscreen ' -e "^${STANDIN_DROP:-none} " "$cfg"; echo 'fullscreen 0'; } >"$cfg.new"
    [ -n "$STANDIN_CUT" ] && printf 'screen_width 64' >>"$cfg.new"
    cat "$cfg.new" >"$cfg"
    rm "$cfg.new"
}
if [ -n "$STANDIN_SLEEP" ]; then
    if [ -n "$STANDIN_SAVE_ON_TERM" ]; then
        trap 'echo signal=TERM >>"$log"; save; exit 0' TERM HUP
    else
        trap 'echo signal=TERM >>"$log"; trap - TERM; kill -TERM $$' TERM HUP
    fi
    echo started >>"$log"
    sleep "$STANDIN_SLEEP" &
    wait
fi
[ -z "$STANDIN_NOSAVE" ] && save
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
        const std::string shim =
            t.write("doom/DOOM.EXE", setup::shim_text(TARNWICK_BINARY_DIR "/tarnwick-engine", engine, iwad));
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
    int wait_status(const std::string& shim, const std::vector<std::string>& extra) {
        std::vector<std::string> env{"HOME=" + t / "home", "STANDIN_LOG=" + log, "PATH=/usr/bin:/bin"};
        env.insert(env.end(), extra.begin(), extra.end());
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
    void wait_until_started() const {
        for (int i = 0; i < 500 && read_host_file(log).find("started\n") == std::string::npos; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    TempDir t;
    const std::string iwad = t / "wads/doom's.wad";
    const std::string log = t / "engine.log";
    const std::string cfg_dir = t / "home/.local/share/chocolate-doom";
    const std::string cfg = cfg_dir + "/chocolate-doom.cfg";
};

}  // namespace

TEST_F(Shim, EngineGetsTheDoomFolderForItsSavesAndACopyWithoutEndScreenOrLimits) {
    struct Case {
        const char* engine;
        const char* data_home;              // XDG_DATA_HOME under the temporary folder, or none
        std::optional<std::string> player;  // the player's file before, or none
        std::vector<std::string> args;      // after the menu's, without the copy's path
        std::vector<std::string> seen;      // what the engine read
        std::optional<std::string> after;   // the player's file after
    };
    const std::string doom = t / "doom";
    const Case cases[] = {
        {"chocolate-doom", nullptr, "fullscreen 1\nshow_endoom 1\nvanilla_savegame_limit 1\nkey_menu_quit 68\n",
         {"-savedir", doom, "-extraconfig"},
         {"cfg=fullscreen 1", "cfg=key_menu_quit 68", "cfg=show_endoom 0", "cfg=vanilla_savegame_limit 0",
          "cfg=vanilla_demo_limit 0"},
         "key_menu_quit 68\nshow_endoom 1\nvanilla_savegame_limit 1\nfullscreen 0\n"},
        // No file yet: the player's gets none of the menu's keys, the engine's defaults stay.
        {"crispy-doom", "data", std::nullopt, {"-savedir", doom, "-extraconfig"}, {"cfg=show_endoom 0"},
         "fullscreen 0\n"},
        {"woof", nullptr, "show_endoom                    2\nfullscreen 1\n", {"-save", doom, "-config"},
         {"cfg=fullscreen 1", "cfg=show_endoom 0"}, "show_endoom                    2\nfullscreen 0\n"},
        // Its end screen waits for no key: only the saves' folder.
        {"dsda-doom", nullptr, std::nullopt, {"-save", doom}, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.engine);
        fs::remove_all(t / "home");
        fs::remove_all(t / "data");
        fs::remove(log);
        const std::string dir = (c.data_home ? t / c.data_home : t / "home/.local/share") + "/" + c.engine;
        const std::string file = dir + "/" + c.engine + ".cfg";
        if (c.player) t.write(file.substr(t.path().size() + 1), *c.player);
        const std::string shim = make_shim(c.engine);
        ProgramEnv env;
        if (c.data_home) env["XDG_DATA_HOME"] = t / c.data_home;
        const ProgramRun r = run(shim, env);
        ASSERT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.err, "");

        std::vector<std::string> want{"arg=-iwad", "arg=" + iwad, "arg=-warp", "arg=1", "arg=1"};
        for (const std::string& a : c.args) want.push_back("arg=" + a);
        const std::vector<std::string> lines = logged();
        ASSERT_GE(lines.size(), want.size());
        EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + static_cast<long>(want.size())), want);
        std::vector<std::string> rest(lines.begin() + static_cast<long>(want.size()), lines.end());
        if (!c.seen.empty()) {
            ASSERT_FALSE(rest.empty());
            EXPECT_EQ(rest[0].rfind("arg=" + dir + "/.tarnwick-engine-", 0), 0u) << rest[0] << ": a private copy";
            rest.erase(rest.begin());
        }
        EXPECT_EQ(rest, c.seen);
        if (c.after) {
            EXPECT_EQ(read_host_file(file), *c.after);
            EXPECT_EQ(files_in(dir), std::vector<std::string>{std::string(c.engine) + ".cfg"}) << "nothing left over";
        } else {
            EXPECT_FALSE(fs::exists(dir));
        }
    }
}

TEST_F(Shim, TheGamesEndComesBackAsItsOwn) {
    const std::string shim = make_shim("chocolate-doom");
    t.write("home/.local/share/chocolate-doom/chocolate-doom.cfg", "show_endoom 1\n");

    // Exit codes, those above 128 too: the game's own, not a signal.
    for (int code : {3, 129, 130, 143, 192, 200}) {
        const int status = wait_status(shim, {"STANDIN_EXIT=" + std::to_string(code), "STANDIN_NOSAVE=1"});
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == code) << code << ": " << status;
    }
    // An engine that crashed, or was interrupted from the terminal: the menu
    // is told of that signal, as if the engine had been started directly.
    for (const char* sig : {"SEGV", "INT"}) {
        const int status = wait_status(shim, {std::string("STANDIN_SIGNAL=") + sig, "STANDIN_NOSAVE=1"});
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == (sig[0] == 'S' ? SIGSEGV : SIGINT)) << sig << status;
    }
    EXPECT_EQ(read_host_file(cfg), "show_endoom 1\n");
    EXPECT_EQ(files_in(cfg_dir), std::vector<std::string>{"chocolate-doom.cfg"});
    // An engine that cannot be started.
    fs::remove(t / "bin/chocolate-doom");
    const ProgramRun gone = run(shim);
    EXPECT_EQ(gone.exit_code, 127);
    EXPECT_NE(gone.err.find("cannot start " + t / "bin/chocolate-doom" + ": No such file or directory"),
              std::string::npos) << gone.err;
    EXPECT_EQ(files_in(cfg_dir), std::vector<std::string>{"chocolate-doom.cfg"});
}

TEST_F(Shim, AStopRequestEndsTheGameAndWhatItSavedStaysOutOfThePlayersFile) {
    const std::string shim = make_shim("chocolate-doom");
    for (bool saves : {false, true}) {
        for (int sig : {SIGTERM, SIGHUP}) {
            SCOPED_TRACE(std::to_string(sig) + (saves ? " saving" : ""));
            t.write("home/.local/share/chocolate-doom/chocolate-doom.cfg", "show_endoom 1\nfullscreen 1\n");
            fs::remove(log);
            ProgramEnv env{{"STANDIN_SLEEP", "30"}};
            if (saves) env["STANDIN_SAVE_ON_TERM"] = "1";
            const ProgramRun r = run(shim, env, [&](int pid) {
                wait_until_started();
                kill(pid, sig);
            });
            EXPECT_EQ(r.exit_code, saves ? 0 : 128 + SIGTERM) << r.err;
            EXPECT_EQ(logged().back(), "signal=TERM");
            EXPECT_EQ(read_host_file(cfg), "show_endoom 1\nfullscreen 1\n");
            EXPECT_EQ(files_in(cfg_dir), std::vector<std::string>{"chocolate-doom.cfg"});
            if (saves) {
                EXPECT_NE(r.err.find("the game was stopped"), std::string::npos) << r.err;
            }
        }
    }
}

TEST_F(Shim, WhatIsNotAWholeFileOrCannotBeReadNeverReplacesThePlayersFile) {
    const std::string shim = make_shim("chocolate-doom");
    const std::string mine = "show_endoom 1\nfullscreen 1\nscreen_width 640\n";
    struct Case {
        ProgramEnv env;
        std::string said;
    } cases[] = {
        {{{"STANDIN_CUT", "1"}}, "not whole (it ends in the middle of a line)"},
        {{{"STANDIN_DROP", "screen_width"}}, "not whole (it lacks screen_width)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        t.write("home/.local/share/chocolate-doom/chocolate-doom.cfg", mine);
        const ProgramRun r = run(shim, c.env);
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(cfg + " is as it was"), std::string::npos) << r.err;
        EXPECT_EQ(read_host_file(cfg), mine);
        EXPECT_EQ(files_in(cfg_dir), std::vector<std::string>{"chocolate-doom.cfg"});
    }
    // A player's file that cannot be read: the game does not start on the
    // engine's defaults, which it would save over the player's settings.
    fs::remove(cfg);
    fs::create_directory(cfg);
    fs::remove(log);
    const ProgramRun r = run(shim);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find(cfg + " is a folder"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("the game is not started"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(log));
    EXPECT_EQ(files_in(cfg_dir), std::vector<std::string>{"chocolate-doom.cfg"});
}

TEST_F(Shim, APlayersLinkIsReadThroughButNeverWrittenThrough) {
    const std::string shim = make_shim("chocolate-doom");
    const std::string kept = t.write("dotfiles/chocolate-doom.cfg", "show_endoom 1\nfullscreen 1\n");
    fs::create_directories(cfg_dir);
    fs::create_symlink(kept, cfg);
    const ProgramRun r = run(shim);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(logged().size(), 0u);
    EXPECT_NE(read_host_file(log).find("cfg=fullscreen 1\n"), std::string::npos);
    EXPECT_NE(r.err.find("is a link: what the game saved is not written through it"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::is_symlink(cfg));
    EXPECT_EQ(read_host_file(kept), "show_endoom 1\nfullscreen 1\n");
}

TEST_F(Shim, LeftoversOfARunThatDiedGoWithTheNextOnlyItsOwn) {
    const std::string shim = make_shim("chocolate-doom");
    t.write("home/.local/share/chocolate-doom/chocolate-doom.cfg", "show_endoom 1\n");
    // A process id that is gone: a child already waited for.
    const pid_t dead = fork();
    if (dead == 0) _exit(0);
    waitpid(dead, nullptr, 0);
    const std::string d = std::to_string(dead), live = std::to_string(getpid());
    t.write("home/.local/share/chocolate-doom/.tarnwick-engine-" + d + "-AAAA", "half");
    t.write("home/.local/share/chocolate-doom/.tarnwick-setup-" + d + "-BBBB", "half");
    t.write("home/.local/share/chocolate-doom/.tarnwick-engine-" + live + "-CCCC", "in use");
    t.write("elsewhere", "not ours");
    fs::create_symlink(t / "elsewhere", cfg_dir + "/.tarnwick-engine-" + d + "-LINK");
    const ProgramRun r = run(shim, {{"STANDIN_NOSAVE", "1"}});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::vector<std::string> left{".tarnwick-engine-" + d + "-LINK", ".tarnwick-engine-" + live + "-CCCC",
                                  "chocolate-doom.cfg"};
    std::sort(left.begin(), left.end());
    EXPECT_EQ(files_in(cfg_dir), left);
    EXPECT_EQ(read_host_file(t / "elsewhere"), "not ours");
}

TEST_F(Shim, AConfigurationFolderOthersCouldChangeIsRefused) {
    const std::string shim = make_shim("chocolate-doom");
    // Written by others, without the sticky bit; another user's; one on the way.
    struct Case {
        std::string data;
        std::function<void()> make;
        std::string said;
    } cases[] = {
        {t / "open", [&] { fs::create_directories(t / "open/chocolate-doom"); chmod((t / "open/chocolate-doom").c_str(), 0777); },
         "may be written by its group and others (mode 0777)"},
        {t / "theirs", [&] { fs::create_directories(t / "theirs/chocolate-doom");
                             if (chown((t / "theirs/chocolate-doom").c_str(), 65534, 65534) != 0) FAIL(); },
         "belongs to user 65534"},
        {t / "way/share", [&] { fs::create_directories(t / "way/share"); chmod((t / "way").c_str(), 0777); },
         t / "way" + " may be written by"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        c.make();
        fs::remove(log);
        const ProgramRun r = run(shim, {{"XDG_DATA_HOME", c.data}});
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(log)) << "the game started";
        EXPECT_EQ(files_in(c.data + "/chocolate-doom"), std::vector<std::string>{});
    }
    // A sticky folder of root's on the way (as /tmp) is fine; a relative
    // XDG_DATA_HOME is ignored.
    fs::create_directories(t / "sticky");
    chmod((t / "sticky").c_str(), 01777);
    EXPECT_EQ(run(shim, {{"XDG_DATA_HOME", t / "sticky/data"}}).exit_code, 0);
    EXPECT_EQ(read_host_file(t / "sticky/data/chocolate-doom/chocolate-doom.cfg"), "fullscreen 0\n");
    EXPECT_EQ(run(shim, {{"XDG_DATA_HOME", "data"}}).exit_code, 0);
    EXPECT_EQ(read_host_file(cfg), "fullscreen 0\n");
    EXPECT_FALSE(fs::exists(t / "doom/data"));
}

TEST(ShimText, NamesTheRunnerEngineAndIwadAndARerunReadsThemBack) {
    const std::string text = setup::shim_text("/usr/games/tarnwick-engine", "/usr/games/it's doom", "/w/doom.wad");
    EXPECT_EQ(text.substr(text.find("\nengine=")),
              "\nengine='/usr/games/it'\\''s doom'\niwad='/w/doom.wad'\n"
              "exec '/usr/games/tarnwick-engine' \"$engine\" \"$iwad\" \"$0\" \"$@\"\n");
    std::string engine, iwad;
    EXPECT_TRUE(setup::shim_choice(setup::stamped(text), &engine, &iwad));
    EXPECT_EQ(engine, "/usr/games/it's doom");
    EXPECT_EQ(iwad, "/w/doom.wad");
    // The earlier form, without the runner.
    EXPECT_TRUE(setup::shim_choice("#!/bin/sh\n# Made by tarnwick-setup\nexec '/usr/games/dsda-doom' -iwad '/w/x.wad' \"$@\"\n",
                                   &engine, &iwad));
    EXPECT_EQ(engine, "/usr/games/dsda-doom");
    EXPECT_EQ(iwad, "/w/x.wad");
    EXPECT_FALSE(setup::shim_choice("#!/bin/sh\nexec doom \"$@\"\n", &engine, &iwad));
}
