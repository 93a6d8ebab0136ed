// build/tarnwick run with host calls made to fail (tests/faults/inject.c):
// a few faults aimed at one file or folder each, then a sweep that fails
// every call of the watched functions in a short scripted run, one run per
// call, and checks that each run either absorbs the fault or ends with an
// exit code and a reason on standard error.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "wad_file.h"
#include "world.h"

namespace {

using menutest::GameRun;
using menutest::World;

// Down to B.WAD, detect its level, start it, leave: the scan, a WAD read, a
// launch and the closing notice in one short run.
const char* const kScript = "key Down\nkey ?\nkey Enter\nkey Esc\n";

struct Fault {
    std::string func;  // "" for none
    unsigned long call = 0;
    int err = EIO;
    std::string path;  // only calls about a path holding this
    bool repeat = false;
};

enum class Out { Captured, DevFull, ClosedPipe };

struct Options {
    Fault fault;
    bool terminal = false;  // standard input a terminal, with one key typed
    Out out = Out::Captured;
    std::string script = kScript;
    std::vector<std::string> args;  // after the program's name
};

struct Faulted {
    int exit_code = -1;  // 128 + signal when one ended it (SIGALRM: it hung)
    std::string out, err;
    std::vector<GameRun> games;
    std::vector<std::string> writes;  // files opened for writing
    std::map<std::string, unsigned long> counts;
    bool terminal_raw = false;  // the terminal was left without ICANON/ECHO
};

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string read_all(int fd) {
    std::string text;
    lseek(fd, 0, SEEK_SET);
    char buf[4096];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
    return text;
}

int temp_fd(const World& w, const char* name) {
    return open(w.file(name).c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
}

Faulted run_faulted(const World& w, const Options& o) {
    const std::string script = w.file("script.txt").string();
    const std::string game_log = w.file("game.log").string();
    const std::string fault_log = w.file("fault.log").string();
    {
        std::ofstream(script, std::ios::binary | std::ios::trunc) << o.script;
    }
    std::remove(game_log.c_str());
    std::remove(fault_log.c_str());
    int out = temp_fd(w, "stdout.txt");
    int err = temp_fd(w, "stderr.txt");
    int master = -1, slave = -1;
    if (o.terminal && openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) ADD_FAILURE() << "openpty";

    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        const std::map<std::string, std::string> env = {
            {"TARNWICK_VIDEO", "headless"},
            {"TARNWICK_SCRIPT", script},
            {"TARNWICK_DRIVE_C", w.drive_c().string()},
            {"HOME", w.root().string()},
            {"TMPDIR", w.root().string()},
            {"FAKE_DOOM_LOG", game_log},
            {"FAULT_LOG", fault_log},
            {"FAULT_FUNC", o.fault.func},
            {"FAULT_CALL", std::to_string(o.fault.call)},
            {"FAULT_ERRNO", std::to_string(o.fault.err)},
            {"FAULT_PATH", o.fault.path},
            {"FAULT_REPEAT", o.fault.repeat ? "1" : "0"},
            {"LD_PRELOAD", FAULT_INJECT_LIBRARY},
        };
        for (const char* gone : {"TARNWICK_MOUSE", "FAKE_DOOM_EXIT", "FAKE_DOOM_SIGNAL"}) unsetenv(gone);
        for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
        if (chdir(w.drive_c().c_str()) != 0) _exit(125);
        if (o.terminal) {
            setsid();
            ioctl(slave, TIOCSCTTY, 0);
            dup2(slave, 0);
        } else {
            int in = open("/dev/null", O_RDONLY);
            dup2(in, 0);
        }
        if (o.out == Out::DevFull) {
            dup2(open("/dev/full", O_WRONLY), 1);
        } else if (o.out == Out::ClosedPipe) {
            int p[2];
            if (pipe(p) != 0) _exit(125);
            close(p[0]);
            dup2(p[1], 1);
        } else {
            dup2(out, 1);
        }
        dup2(err, 2);
        alarm(5);  // a run that hangs ends with SIGALRM
        std::vector<char*> argv{const_cast<char*>("tarnwick")};
        for (const std::string& a : o.args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(TARNWICK_BINARY_DIR "/tarnwick", argv.data());
        _exit(126);
    }
    Faulted r;
    if (o.terminal) {
        // One key typed ahead, for the closing notice to take; the line end
        // lets a read that could not make the terminal raw end too.
        if (write(master, "k\n", 2) != 2) ADD_FAILURE() << "typing into the terminal";
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = read_all(out);
    r.err = read_all(err);
    close(out);
    close(err);
    if (o.terminal) {
        termios t{};
        tcgetattr(slave, &t);
        r.terminal_raw = (t.c_lflag & (ICANON | ECHO)) != (ICANON | ECHO);
        close(master);
        close(slave);
    }
    r.games = menutest::parse_game_log(slurp(game_log));
    std::istringstream log(slurp(fault_log));
    for (std::string line; std::getline(log, line);) {
        if (line.rfind("write ", 0) == 0) r.writes.push_back(line.substr(6));
        std::istringstream words(line);
        std::string word, func;
        unsigned long n = 0;
        if (words >> word >> func >> n && word == "count") r.counts[func] = n;
    }
    return r;
}

// A world with three add-ons, B.WAD naming a level, and a link to the third.
// Its folders are left to settle, so that every run keeps their listings
// alike (a listing read within a moment of a change is not kept) and a call
// number names the same call in every run.
struct FaultWorld : World {
    FaultWorld() {
        add_wad("A.WAD", std::string(400, '\0'));
        add_level_wad("B.WAD", "E2M5");
        add_wad("C.WAD", std::string(400, '\0'));
        std::filesystem::create_symlink("C.WAD", addons() / "LINKED.WAD");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::string game() const { return (drive_c() / "DOOM" / "DOOM.EXE").string(); }
};

std::string reason(int err) { return std::strerror(err); }

const char* const kNoWads = "Wad Files not found....  Program Terminating.\n";

}  // namespace

// The run every fault is compared with.
TEST(Faults, WithoutAFaultTheGameStartsWithTheSecondAddOn) {
    FaultWorld w;
    Faulted r = run_faulted(w, {});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    ASSERT_EQ(r.games.size(), 1u);
    EXPECT_EQ(r.games[0].args, (std::vector<std::string>{"-devparm", "-warp", "1", "1", "-file",
                                                          (w.addons() / "B.WAD").string(), "-skill", "1"}));
    EXPECT_GT(r.counts["readdir"], 0u);  // the injector is in place
}

TEST(Faults, AListingErrorFailsTheScanNamingTheFolder) {
    FaultWorld w;
    struct Case {
        Fault fault;
    } cases[] = {
        {{"opendir", 1, EACCES, "ADDONS"}},
        {{"readdir", 1, EIO, "ADDONS"}},
        {{"readdir", 7, EIO, "ADDONS"}},  // after the last of its six entries
        {{"stat", 1, EIO, "ADDONS"}},
        {{"fstatat", 1, EACCES, "LINKED.WAD"}},  // an entry that cannot be examined
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault.func + " " + std::to_string(c.fault.call) + " " + reason(c.fault.err));
        Faulted r = run_faulted(w, {c.fault});
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.out, kNoWads);
        EXPECT_NE(r.err.find(w.addons().string()), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(reason(c.fault.err)), std::string::npos) << r.err;
        EXPECT_TRUE(r.games.empty());
    }
}

TEST(Faults, AnAddOnThatCannotBeReadIsReportedAndTheGameIsTheSame) {
    FaultWorld w;
    const std::string wad = (w.addons() / "B.WAD").string();
    for (const Fault& f : {Fault{"open", 1, EIO, "B.WAD"}, Fault{"read", 1, EIO, "B.WAD"}}) {
        SCOPED_TRACE(f.func);
        Faulted r = run_faulted(w, {f});
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_NE(r.err.find(wad + ": " + reason(EIO)), std::string::npos) << r.err;
        ASSERT_EQ(r.games.size(), 1u);
        EXPECT_EQ(r.games[0].args[5], wad);
    }
}

// The same when the map marker is only in the WAD's directory, and reading
// its header or its directory fails (the file's reads are its end, its
// header, then the directory).
TEST(Faults, AnAddOnWhoseDirectoryCannotBeReadIsReported) {
    FaultWorld w;
    const std::string wad = (w.addons() / "B.WAD").string();
    w.add_wad("B.WAD", "PWAD" + le32(1) + le32(12) + le32(0) + le32(0) + std::string("E2M5\0\0\0\0", 8) +
                           std::string(300, 'x'));
    for (unsigned long call : {2, 3}) {
        SCOPED_TRACE(call);
        Faulted r = run_faulted(w, {{"read", call, EIO, "B.WAD"}});
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_NE(r.err.find(wad + ": " + reason(EIO)), std::string::npos) << r.err;
        ASSERT_EQ(r.games.size(), 1u);
        EXPECT_EQ(r.games[0].args[5], wad);
    }
}

TEST(Faults, AConfigurationReadErrorIsNotItsEnd) {
    FaultWorld w;
    const std::string ini = (w.drive_c() / "TARNWICK.INI").string();
    Faulted r = run_faulted(w, {{"read", 1, EIO, "TARNWICK.INI"}});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "The Tarnwick!: " + ini + ": " + reason(EIO) + "\n");
    EXPECT_TRUE(r.games.empty());

    // An interrupted read is tried again.
    r = run_faulted(w, {{"fgets", 1, EINTR}});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.games.size(), 1u);
}

TEST(Faults, AConfigurationFileThatCannotBeOpenedSaysWhy) {
    FaultWorld w;
    const std::string ini = (w.drive_c() / "TARNWICK.INI").string();
    Faulted r = run_faulted(w, {{"open", 1, EACCES, "TARNWICK.INI"}});
    // The defaults, C:\DOOM, hold no add-on.
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, std::string("Warning: Configuration file not found - TARNWICK.INI.\n"
                                 "--------          USING DEFAULTS.         -------- \n\n"
                                 "            PRESS ANY KEY TO CONTINUE\n") +
                         kNoWads);
    EXPECT_NE(r.err.find(ini + ": " + reason(EACCES) + "\n"), std::string::npos) << r.err;
}

TEST(Faults, AScriptReadErrorIsNotItsEnd) {
    FaultWorld w;
    Faulted r = run_faulted(w, {{"read", 1, EIO, "script.txt"}});
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_NE(r.err.find(w.file("script.txt").string()), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(reason(EIO)), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("input script ended"), std::string::npos) << r.err;
    EXPECT_TRUE(r.games.empty());
}

TEST(Faults, AGameThatCannotBeReadIsNoBadFormat) {
    FaultWorld w;
    struct Case {
        Fault fault;
        int dos_error;
    } cases[] = {
        {{"fopen", 1, EACCES, "DOOM.EXE"}, 5},
        {{"fopen", 1, EIO, "DOOM.EXE"}, 31},
        {{"stat", 1, EACCES, "DOOM.EXE"}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault.func + " " + reason(c.fault.err));
        Faulted r = run_faulted(w, {c.fault});
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.out, "Error loading DOOM!  Error Number - ( " + std::to_string(c.dos_error) + " )");
        EXPECT_NE(r.err.find(w.game() + ": " + reason(c.fault.err)), std::string::npos) << r.err;
        EXPECT_TRUE(r.games.empty());
    }
}

TEST(Faults, StandardOutputThatCannotBeWrittenEndsWithOneAfterTheGame) {
    FaultWorld w;
    for (auto [out, err] : {std::pair{Out::DevFull, ENOSPC}, std::pair{Out::ClosedPipe, EPIPE}}) {
        SCOPED_TRACE(reason(err));
        Options o;
        o.out = out;
        Faulted r = run_faulted(w, o);
        EXPECT_EQ(r.exit_code, 1) << r.err;  // not 0, nor 128 + SIGPIPE
        EXPECT_NE(r.err.find("standard output: " + reason(err)), std::string::npos) << r.err;
        EXPECT_EQ(r.games.size(), 1u);

        o.args = {"--help"};
        r = run_faulted(w, o);
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_NE(r.err.find("standard output: " + reason(err)), std::string::npos) << r.err;
    }
}

TEST(Faults, TheTerminalIsRestoredThroughAnInterruptionOrSaysItIsNot) {
    FaultWorld w;
    Options o;
    o.terminal = true;
    Faulted r = run_faulted(w, o);
    ASSERT_EQ(r.counts["tcsetattr"], 2u);  // raw for the closing notice's key, then back
    EXPECT_FALSE(r.terminal_raw);

    o.fault = {"tcsetattr", 2, EINTR};
    r = run_faulted(w, o);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_FALSE(r.terminal_raw);
    EXPECT_EQ(r.err, "");

    o.fault = {"tcsetattr", 2, EIO, "", true};
    r = run_faulted(w, o);
    EXPECT_TRUE(r.terminal_raw);
    EXPECT_NE(r.err.find("terminal"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(reason(EIO)), std::string::npos) << r.err;
}

// Every call of the watched functions in the scripted run, failed one at a
// time with the errors that call can give; malloc, with hundreds of calls,
// only every kMallocStride-th call from the first, which keeps the sweep to
// seconds. A run must absorb the fault (exit 0, the same game started) or end
// with one of the program's exit codes and a reason on standard error; it
// must not crash, hang, start the game with other arguments, fail without a
// word, leave the terminal raw without a word, or open a file for writing
// outside its own folder. The table goes to standard output and to
// tests/fault_sweep.txt in the build folder.
TEST(FaultSweep, EveryCallFailedOnceIsAbsorbedOrEndsWithAReason) {
    constexpr unsigned long kMallocStride = 7;
    const std::vector<std::pair<std::string, std::vector<int>>> plan = {
        {"opendir", {EIO, EACCES, EMFILE, ENOMEM}},
        {"readdir", {EIO}},
        {"stat", {EIO, EACCES, ENOMEM}},
        {"fstatat", {EIO, EACCES, ENOMEM}},
        {"open", {EIO, EACCES, EMFILE, EINTR}},
        {"fopen", {EIO, EACCES, EMFILE, ENOMEM}},
        {"fgets", {EIO, EINTR}},
        {"read", {EIO, EINTR}},
        {"posix_spawn", {EACCES, ENOMEM, EIO}},
        {"waitpid", {EINTR}},
        {"tcsetattr", {EINTR, EIO}},
        {"stdout", {ENOSPC, EPIPE}},
        {"malloc", {ENOMEM}},
    };
    FaultWorld w;
    Options o;
    o.terminal = true;
    const Faulted base = run_faulted(w, o);
    ASSERT_EQ(base.exit_code, 0) << base.err;
    ASSERT_EQ(base.games.size(), 1u);
    const std::string root = w.root().string() + "/";

    std::ostringstream table;
    table << "function     error   calls  runs  absorbed  reported  failed (exit code: runs)  bad\n";
    std::vector<std::string> bad_runs;
    unsigned long total_runs = 0;
    for (const auto& [func, errors] : plan) {
        const unsigned long calls = base.counts.count(func) ? base.counts.at(func) : 0;
        EXPECT_GT(calls, 0u) << func << " is never called: the sweep does not reach it";
        const unsigned long stride = func == "malloc" ? kMallocStride : 1;
        for (int err : errors) {
            unsigned long runs = 0, absorbed = 0, reported = 0, bad = 0;
            std::map<int, unsigned long> failed;
            for (unsigned long call = 1; call <= calls; call += stride) {
                o.fault = {func, call, err};
                const Faulted r = run_faulted(w, o);
                ++runs;
                std::string why;
                const bool said = !r.err.empty();
                if (r.exit_code == 128 + SIGALRM) {
                    why = "hangs";
                } else if (r.exit_code >= 128 || r.exit_code < 0) {
                    why = "ends by signal " + std::to_string(r.exit_code - 128);
                } else if (r.exit_code != 0 && r.exit_code > 3) {
                    why = "exit code " + std::to_string(r.exit_code);
                } else if (r.exit_code != 0 && !said) {
                    why = "exit code " + std::to_string(r.exit_code) + " without a reason";
                } else if (r.exit_code == 0 && r.games.size() != base.games.size()) {
                    why = "exit code 0 without the game";
                } else if (r.exit_code == 0 && r.out != base.out && !said) {
                    why = "other output without a reason";
                } else if (r.terminal_raw && r.err.find("terminal") == std::string::npos) {
                    why = "terminal left raw without a word";
                }
                for (const GameRun& g : r.games) {
                    if (g.cwd != base.games[0].cwd || g.args != base.games[0].args) why = "game started differently";
                }
                for (const std::string& path : r.writes) {
                    if (path.rfind(root, 0) != 0 && path.rfind("/dev/", 0) != 0) why = "writes " + path;
                }
                if (!why.empty()) {
                    ++bad;
                    if (bad_runs.size() < 20) {
                        bad_runs.push_back(func + " call " + std::to_string(call) + " " + std::strerror(err) +
                                           ": " + why + "; stdout: " + r.out.substr(0, 200) + "; stderr: " + r.err);
                    }
                } else if (r.exit_code != 0) {
                    ++failed[r.exit_code];
                } else if (said) {
                    ++reported;
                } else {
                    ++absorbed;
                }
            }
            total_runs += runs;
            std::string fails;
            for (const auto& [code, n] : failed) fails += (fails.empty() ? "" : ", ") + std::to_string(code) + ": " + std::to_string(n);
            char row[256];
            std::snprintf(row, sizeof row, "%-12s %-7s %5lu %5lu %9lu %9lu  %-24s %4lu\n", func.c_str(),
                          strerrorname_np(err), calls, runs, absorbed, reported, fails.empty() ? "-" : fails.c_str(), bad);
            table << row;
        }
    }
    table << total_runs << " runs; malloc every " << kMallocStride << "th call from the first\n";
    std::printf("%s", table.str().c_str());
    std::ofstream(TARNWICK_BINARY_DIR "/tests/fault_sweep.txt") << table.str();
    for (const std::string& b : bad_runs) ADD_FAILURE() << b;
}
