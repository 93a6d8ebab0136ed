// A stop request or an interrupt at each step of a game's start, for every
// way a game is started: the menu's native DOOM.EXE (a program, and a '#!'
// script), the menu's DOSBox, and tarnwick-engine (what tarnwick-setup's
// DOOM.EXE runs). The injector (inject.c) sends the signal just before the
// child is started, just after (the child held at its start, its process id
// not yet known to the parent), or while it is waited for. Each time the
// game must not run to its end, and the program must end as it does when
// asked to stop.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fault_log.h"
#include "setup.h"
#include "world.h"

namespace fs = std::filesystem;

namespace {

const std::string kFakeGame = TARNWICK_BINARY_DIR "/tests/bin/fake_doom";

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

enum class Starter { NativeProgram, NativeScript, DosBox, Engine };

const char* name_of(Starter s) {
    switch (s) {
        case Starter::NativeProgram: return "native DOOM.EXE";
        case Starter::NativeScript: return "native '#!' DOOM.EXE";
        case Starter::DosBox: return "DOSBox";
        case Starter::Engine: return "tarnwick-engine";
    }
    return "";
}

// Where in the start the signal comes.
enum class Step {
    BeforeTheRunner,  // tarnwick-engine only: held from its start, before the game is started
    BeforeTheChild,   // just before fork / posix_spawn
    ChildHeld,        // just after, the child waiting at its start
    Running,          // as the child is waited for
};

const char* name_of(Step s) {
    switch (s) {
        case Step::BeforeTheRunner: return "before the runner starts the game";
        case Step::BeforeTheChild: return "just before the child";
        case Step::ChildHeld: return "child started, its id not yet known";
        case Step::Running: return "while it runs";
    }
    return "";
}

struct Ran {
    int exit_code = -1;  // 128 + signal; -2 when it hung
    std::string err;
    bool game_started = false;
    bool game_done = false;  // ran to its end
    std::map<std::string, unsigned long> counts;
};

// One DOS world per way of starting the game, the game a fake that sleeps
// two seconds and then notes it ran to its end.
class StartWorld : public menutest::World {
public:
    explicit StartWorld(Starter s) : starter_(s) {
        add_level_wad("B.WAD", "E2M5");
        const fs::path doom_exe = drive_c() / "DOOM" / "DOOM.EXE";
        if (s == Starter::NativeScript) {
            fs::remove(doom_exe);
            std::ofstream(doom_exe, std::ios::binary) << "#!/bin/sh\nexec " << kFakeGame << " \"$@\"\n";
            fs::permissions(doom_exe, fs::perms::owner_all);
        } else if (s == Starter::DosBox) {
            fs::remove(doom_exe);
            std::ofstream(doom_exe, std::ios::binary) << "MZ" << std::string(62, '\0');
            fs::create_directory(file("tmp"));
        } else if (s == Starter::Engine) {
            fs::remove(doom_exe);
            std::ofstream(doom_exe, std::ios::binary)
                << setup::shim_text(TARNWICK_BINARY_DIR "/tarnwick-engine", kFakeGame, file("doom.wad").string());
            fs::permissions(doom_exe, fs::perms::owner_all);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    // The function whose call the signal comes at, for this starter and step.
    std::string func(Step step) const {
        if (step == Step::BeforeTheRunner) return "realpath";
        if (step == Step::Running) return "waitpid";
        return starter_ == Starter::NativeScript ? "posix_spawn" : "fork";
    }

    Ran run(const std::string& func, int sig, bool after) const {
        const fs::path log = file("fault.log"), err = file("stderr.txt"), game_log = file("game.log"),
                       done = file("done");
        for (const fs::path& p : {log, err, game_log, done}) fs::remove(p);
        std::fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            // A group of its own: an interrupt goes to the program and its game, not to the test.
            setpgid(0, 0);
            std::map<std::string, std::string> env = {
                {"TARNWICK_VIDEO", "headless"},
                {"TARNWICK_SCRIPT", file("script.txt").string()},
                {"TARNWICK_DRIVE_C", drive_c().string()},
                {"HOME", root().string()},
                {"TMPDIR", root().string()},
                {"PATH", "/usr/bin:/bin"},
                {"FAKE_DOOM_LOG", game_log.string()},
                {"FAKE_DOOM_SLEEP", "2"},
                {"FAKE_DOOM_DONE", done.string()},
                {"FAULT_PROGRAM", starter_ == Starter::Engine ? "tarnwick-engine" : "tarnwick"},
                {"FAULT_LOG", log.string()},
                {"FAULT_FUNC", func},
                {"FAULT_CALL", func.empty() ? "0" : "1"},
                {"FAULT_SIGNAL", std::to_string(sig)},
                {"FAULT_AFTER", after ? "1" : "0"},
                {"FAULT_GROUP", "1"},
                {"LD_PRELOAD", FAULT_INJECT_LIBRARY},
            };
            if (starter_ == Starter::DosBox) {
                env["TARNWICK_DOSBOX"] = kFakeGame;
                env["TMPDIR"] = file("tmp").string();
            }
            for (const char* gone : {"TARNWICK_MOUSE", "FAKE_DOOM_EXIT", "FAKE_DOOM_SIGNAL", "FAKE_DOOM_SAVE", "FAULT_REPEAT",
                                     "FAULT_PATH", "XDG_DATA_HOME", "TARNWICK_DOSBOX"})
                unsetenv(gone);
            for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
            // The program starts with every signal at its default and none blocked.
            for (int s = 1; s < NSIG; ++s) signal(s, SIG_DFL);
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            dup2(open("/dev/null", O_RDONLY), 0);
            dup2(open("/dev/null", O_WRONLY), 1);
            dup2(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
            if (starter_ == Starter::Engine) {
                const std::string folder = (drive_c() / "DOOM").string();
                if (chdir(folder.c_str()) != 0) _exit(125);
                const std::string exe = folder + "/DOOM.EXE";
                execl(exe.c_str(), exe.c_str(), "-warp", "1", "1", static_cast<char*>(nullptr));
            } else {
                {
                    std::ofstream(file("script.txt"), std::ios::binary) << "key Down\nkey Enter\nkey Esc\n";
                }
                if (chdir(drive_c().c_str()) != 0) _exit(125);
                execl(TARNWICK_BINARY_DIR "/tarnwick", "tarnwick", static_cast<char*>(nullptr));
            }
            _exit(126);
        }
        // A run still going after ten seconds hangs (an alarm would be a stop request).
        int status = 0;
        bool hung = true;
        for (int i = 0; i < 1000; ++i) {
            const pid_t r = waitpid(pid, &status, WNOHANG);
            if (r == pid) {
                hung = false;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        kill(-pid, SIGKILL);  // the program, and a game it left behind
        if (hung) waitpid(pid, &status, 0);
        Ran r;
        r.exit_code = hung ? -2 : WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        r.err = slurp(err);
        r.game_started = slurp(game_log).find("end\n") != std::string::npos;
        r.game_done = fs::exists(done);
        r.counts = call_counts(slurp(log));
        return r;
    }

private:
    Starter starter_;
};

// Why a run signalled so is wrong, or "".
std::string wrong(Starter starter, int sig, const Ran& r) {
    const bool stop = sig != SIGINT && sig != SIGQUIT;
    if (r.exit_code == -2) return "hangs";
    if (r.game_done) return "the game ran to its end";
    if (starter == Starter::Engine) {
        // It ends as the game did, by the signal, as if the game had been started directly.
        if (r.exit_code != 128 + sig) return "exit " + std::to_string(r.exit_code) + ", not by the signal";
        return "";
    }
    if (r.exit_code != 1) return "exit " + std::to_string(r.exit_code);
    const std::string asked = std::string("asked to stop (SIG") + sigabbrev_np(sig) + ")";
    if (stop && r.err.find(asked) == std::string::npos) return "does not say it was " + asked;
    if (!stop && r.err.find("asked to stop") != std::string::npos) return "takes an interrupt for a stop request";
    return "";
}

}  // namespace

// Without a signal each game runs to its end, and the call each step names
// is the game's start: the first and only one.
TEST(StartSignals, WithoutASignalEachGameRunsToItsEnd) {
    for (Starter s : {Starter::NativeProgram, Starter::NativeScript, Starter::DosBox, Starter::Engine}) {
        SCOPED_TRACE(name_of(s));
        StartWorld w(s);
        Ran r = w.run("", 0, false);
        EXPECT_TRUE(r.game_started);
        EXPECT_TRUE(r.game_done);
        if (s == Starter::Engine) {
            EXPECT_EQ(r.exit_code, 0) << r.err;
            EXPECT_GE(r.counts["realpath"], 1u);
        }
        EXPECT_EQ(r.counts[w.func(Step::BeforeTheChild)], 1u);
        EXPECT_EQ(r.counts["waitpid"], 1u);
    }
}

// Every signal passed on, at every step, for every starter: one table. An
// interrupt (SIGINT, SIGQUIT) is the child's own, from the terminal to the
// whole group; before the child exists it is the program's alone, as with
// system(), so that step tries only the stop requests.
TEST(StartSignals, EverySignalAtEachStepOfTheStartStopsTheGame) {
    const int stops[] = {SIGTERM, SIGHUP, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGPOLL, SIGSTKFLT, SIGPWR};
    std::vector<std::string> bad;
    int runs = 0;
    for (Starter s : {Starter::NativeProgram, Starter::NativeScript, Starter::DosBox, Starter::Engine}) {
        StartWorld w(s);
        for (Step step : {Step::BeforeTheRunner, Step::BeforeTheChild, Step::ChildHeld, Step::Running}) {
            if (step == Step::BeforeTheRunner && s != Starter::Engine) continue;
            std::vector<int> sigs(std::begin(stops), std::end(stops));
            if (step != Step::BeforeTheChild) sigs.insert(sigs.end(), {SIGINT, SIGQUIT});
            for (int sig : sigs) {
                const Ran r = w.run(w.func(step), sig, step == Step::ChildHeld);
                ++runs;
                if (const std::string why = wrong(s, sig, r); !why.empty())
                    bad.push_back(std::string(name_of(s)) + ", " + name_of(step) + ", SIG" + sigabbrev_np(sig) +
                                  ": " + why + "; stderr: " + r.err);
            }
        }
    }
    EXPECT_EQ(runs, 4 * 34 + 12);
    for (const std::string& b : bad) ADD_FAILURE() << b;
}
