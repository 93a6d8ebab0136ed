// build/tarnwick run with host calls made to fail (tests/faults/inject.c):
// a few faults aimed at one file or folder each, then a sweep that fails
// every call of the watched functions in a short scripted run, one run per
// call, and checks that each run either absorbs the fault or ends with an
// exit code and a reason on standard error.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <pty.h>
#include <sys/file.h>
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
#include <functional>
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
    std::map<std::string, std::string> env;  // more variables, or other values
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
        for (const auto& [k, v] : o.env) setenv(k.c_str(), v.c_str(), 1);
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
    // B.WAD names its level in its last bytes; the second form only in its
    // directory, read after its end and its header.
    const std::string directory_only = "PWAD" + le32(1) + le32(12) + le32(0) + le32(0) +
                                       std::string("E2M5\0\0\0\0", 8) + std::string(300, 'x');
    struct Case {
        const char* what;
        bool directory_only;
        Fault fault;
    };
    const Case cases[] = {
        {"open", false, {"open", 1, EIO, "B.WAD"}},
        {"read of its end", false, {"read", 1, EIO, "B.WAD"}},
        {"read of its header", true, {"read", 2, EIO, "B.WAD"}},
        {"read of its directory", true, {"read", 3, EIO, "B.WAD"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.directory_only) w.add_wad("B.WAD", directory_only);
        Faulted r = run_faulted(w, {c.fault});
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
        {{"open", 1, EACCES, "DOOM.EXE"}, 5},
        {{"open", 1, EIO, "DOOM.EXE"}, 31},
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

namespace {

// What one faulted run of a sweep came to: what is wrong with it ("" when
// nothing), and how it ended.
struct Judged {
    std::string why;
    int exit_code = 0;
    bool said = false;  // something on standard error
    std::string out, err;
};

// Fails each call (1 to its count in `counts`, every `stride(func)`-th) of
// each function of `plan` once with each of its errors, judging each run;
// the table of what came of them, a line per function and error. Bad runs
// (up to 20) go to *bad_runs, the number of runs to *total.
std::string sweep(const std::vector<std::pair<std::string, std::vector<int>>>& plan,
                  const std::map<std::string, unsigned long>& counts,
                  const std::function<unsigned long(const std::string&)>& stride,
                  const std::function<Judged(const Fault&)>& judge, std::vector<std::string>* bad_runs,
                  unsigned long* total) {
    std::ostringstream table;
    table << "function     error   calls  runs  absorbed  reported  failed (exit code: runs)  bad\n";
    for (const auto& [func, errors] : plan) {
        const unsigned long calls = counts.count(func) ? counts.at(func) : 0;
        EXPECT_GT(calls, 0u) << func << " is never called: the sweep does not reach it";
        for (int err : errors) {
            unsigned long runs = 0, absorbed = 0, reported = 0, bad = 0;
            std::map<int, unsigned long> failed;
            for (unsigned long call = 1; call <= calls; call += stride(func)) {
                const Judged j = judge({func, call, err});
                ++runs;
                if (!j.why.empty()) {
                    ++bad;
                    if (bad_runs->size() < 20) {
                        bad_runs->push_back(func + " call " + std::to_string(call) + " " + std::strerror(err) + ": " +
                                            j.why + "; stdout: " + j.out.substr(0, 200) + "; stderr: " + j.err);
                    }
                } else if (j.exit_code != 0) {
                    ++failed[j.exit_code];
                } else if (j.said) {
                    ++reported;
                } else {
                    ++absorbed;
                }
            }
            *total += runs;
            std::string fails;
            for (const auto& [code, n] : failed) {
                fails += (fails.empty() ? "" : ", ") + std::to_string(code) + ": " + std::to_string(n);
            }
            char row[256];
            std::snprintf(row, sizeof row, "%-12s %-7s %5lu %5lu %9lu %9lu  %-24s %4lu\n", func.c_str(),
                          strerrorname_np(err), calls, runs, absorbed, reported, fails.empty() ? "-" : fails.c_str(),
                          bad);
            table << row;
        }
    }
    return table.str();
}

}  // namespace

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
        {"fork", {EAGAIN, ENOMEM}},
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

    std::vector<std::string> bad_runs;
    unsigned long total_runs = 0;
    const auto judge = [&](const Fault& fault) {
        o.fault = fault;
        const Faulted r = run_faulted(w, o);
        std::string why;
        const bool said = !r.err.empty();
        // SIGALRM while a game runs is passed on to it: a hang there too.
        if (r.exit_code == 128 + SIGALRM || r.err.find("(SIGALRM)") != std::string::npos) {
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
        return Judged{why, r.exit_code, said, r.out, r.err};
    };
    std::ostringstream table;
    table << sweep(plan, base.counts,
                   [&](const std::string& func) { return func == "malloc" ? kMallocStride : 1; }, judge, &bad_runs,
                   &total_runs);
    table << total_runs << " runs; malloc every " << kMallocStride << "th call from the first\n";
    std::printf("%s", table.str().c_str());
    std::ofstream(TARNWICK_BINARY_DIR "/tests/fault_sweep.txt") << table.str();
    for (const std::string& b : bad_runs) ADD_FAILURE() << b;
}

// An error exit whose message could not be written says so too.
TEST(Faults, AnErrorExitWithStandardOutputLostSaysSo) {
    FaultWorld w;
    for (auto [out, err] : {std::pair{Out::DevFull, ENOSPC}, std::pair{Out::ClosedPipe, EPIPE}}) {
        SCOPED_TRACE(reason(err));
        Options o;
        o.out = out;
        o.env = {{"FAKE_DOOM_EXIT", "4"}};
        Faulted r = run_faulted(w, o);
        EXPECT_EQ(r.exit_code, 1) << r.err;
        EXPECT_EQ(r.games.size(), 1u);
        EXPECT_NE(r.err.find("the game ended with exit code 4"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("standard output: " + reason(err)), std::string::npos) << r.err;
    }
}

// A file name from a download printed on standard error cannot retitle or
// clear the terminal: its control characters are escaped as GNU ls does.
TEST(Faults, AHostNameOnStandardErrorHasItsControlCharactersEscaped) {
    World w;
    const std::string name = "\x1b]0;pwned\x07\x1b[2J.wad";
    w.add_wad(name, std::string(400, '\0'));
    Options o;
    o.script = "key ?\nkey Esc\n";
    o.fault = {"open", 1, EACCES, "pwned"};
    Faulted r = run_faulted(w, o);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find("'" + w.addons().string() + "/'$'\\033'']0;pwned'$'\\a\\033''[2J.wad': " + reason(EACCES)),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find_first_of("\x1b\x07"), std::string::npos) << r.err;
}

// ---- The launch through DOSBox ----

namespace {

// A stand-in DOSBox: notes its command line and what the run's folder holds
// (the batch file by its checksum), then writes the result as the batch file
// would for a game that ended with 0, and notes "ran".
const char* const kStandInDosBox = R"sh(#!/bin/sh
log=$STAND_IN_LOG
spare=
for a in "$@"; do
    echo "arg $a" >> "$log"
    case $a in "MOUNT Y \""*) spare=${a#MOUNT Y \"}; spare=${spare%\"} ;; esac
done
[ -n "$spare" ] || exit 0
(cd "${spare%/spare}" && find . -printf '%y %P -> %l\n' | LC_ALL=C sort) >> "$log"
echo "batch $(cksum < "$spare/~TWRUN.BAT")" >> "$log"
echo "runs $(sed -n 6p "$spare/~TWRUN.BAT" | tr -d '\r')" >> "$log"
echo "result $(tr -d '\r' < "$spare/~TWRES.TXT")" >> "$log"
printf 'RUN\r\n' > "$spare/~TWRES.TXT"
echo ran >> "$log"
printf '0\r\n' > "$spare/~TWRES.TXT"
)sh";

// The fault world with an MS-DOS DOOM.EXE, run by the stand-in DOSBox, and
// an add-on of a long name naming a level: the launch needs a link.
struct DosBoxWorld : FaultWorld {
    DosBoxWorld() {
        std::filesystem::remove(game());
        std::ofstream(game(), std::ios::binary) << "MZ" << std::string(62, '\0');
        add_level_wad("Big Level.wad", "E2M5");
        std::ofstream(file("dosbox"), std::ios::binary) << kStandInDosBox;
        std::filesystem::permissions(file("dosbox"), std::filesystem::perms::owner_all);
        std::filesystem::create_directory(tmp());
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::filesystem::path tmp() const { return file("tmp"); }

    // Down to BIGLEV~1.WAD, detect its level, start it, leave.
    Options options() const {
        Options o;
        o.script = "key Down\nkey Down\nkey ?\nkey Enter\nkey Esc\n";
        o.env = {{"TARNWICK_DOSBOX", file("dosbox").string()},
                 {"STAND_IN_LOG", file("dosbox.log").string()},
                 {"TMPDIR", tmp().string()}};
        return o;
    }

    struct Run {
        Faulted r;
        bool started = false;  // DOSBox was started
        bool ran = false;      // the game ran and ended with 0
        std::string setup;     // what DOSBox was given, the run's folder written as RUN
        std::vector<std::string> left;  // what the run left in TMPDIR (removed since)
    };

    Run run(const Options& o) const {
        const std::string log = file("dosbox.log").string();
        std::remove(log.c_str());
        Run run;
        run.r = run_faulted(*this, o);
        const std::string text = slurp(log);
        run.started = !text.empty();
        run.ran = text.find("\nran\n") != std::string::npos;
        run.setup = text.substr(0, text.find("\nran\n"));
        const std::string prefix = tmp().string() + "/tarnwick-dosbox-";
        for (std::size_t at; (at = run.setup.find(prefix)) != std::string::npos;) {
            run.setup.replace(at, run.setup.find('/', at + prefix.size()) - at, "RUN");
        }
        for (const auto& e : std::filesystem::directory_iterator(tmp())) {
            run.left.push_back(e.path().string());
            std::filesystem::remove_all(e.path());
        }
        return run;
    }
};

// Why a faulted run through DOSBox is wrong, or "": the checks of the
// general sweep, and DOSBox given what the fault-free run gave it or not
// started, a game that ran never reported as one that did not, and nothing
// left in TMPDIR without a word of where.
std::string dosbox_run_fault(const DosBoxWorld::Run& base, const DosBoxWorld::Run& run, const std::string& root) {
    const Faulted& r = run.r;
    const bool said = !r.err.empty();
    if (r.exit_code == 128 + SIGALRM || r.err.find("(SIGALRM)") != std::string::npos) return "hangs";
    if (r.exit_code >= 128 || r.exit_code < 0) return "ends by signal " + std::to_string(r.exit_code - 128);
    if (r.exit_code > 3) return "exit code " + std::to_string(r.exit_code);
    if (r.exit_code != 0 && !said) return "exit code " + std::to_string(r.exit_code) + " without a reason";
    if (r.exit_code == 0 && !run.ran) return "exit code 0 without the game";
    if (r.exit_code == 0 && r.out != base.r.out && !said) return "other output without a reason";
    if (run.started && run.setup != base.setup) return "DOSBox started differently: " + run.setup;
    if (run.ran && r.out.find("Error loading DOOM!") != std::string::npos &&
        r.err.find("exit code could not be read back") == std::string::npos &&
        r.err.find("exit code is not known") == std::string::npos &&
        r.err.find("out of memory") == std::string::npos) {
        return "the game ran and is reported as failed";
    }
    for (const std::string& left : run.left) {
        if (r.err.find(left) == std::string::npos) return "leaves " + left + " without a word";
    }
    for (const std::string& path : r.writes) {
        if (path.rfind(root, 0) != 0 && path.rfind("/dev/", 0) != 0) return "writes " + path;
    }
    return "";
}

}  // namespace

TEST(DosBoxFaults, WithoutAFaultTheStandInRunsTheGameThroughALink) {
    DosBoxWorld w;
    const DosBoxWorld::Run base = w.run(w.options());
    EXPECT_EQ(base.r.exit_code, 0) << base.r.err;
    EXPECT_EQ(base.r.err, "");
    EXPECT_TRUE(base.ran) << base.setup;
    EXPECT_NE(base.setup.find("runs DOOM.EXE -devparm -warp 1 1 -file Y:\\DOOM\\ADDONS\\BIGLEV~1.WAD -skill 1"),
              std::string::npos)
        << base.setup;
    EXPECT_NE(base.setup.find("l spare/DOOM/ADDONS/BIGLEV~1.WAD -> " + (w.addons() / "Big Level.wad").string()),
              std::string::npos)
        << base.setup;
    EXPECT_NE(base.setup.find("result READY"), std::string::npos) << base.setup;
    EXPECT_TRUE(base.left.empty());
    EXPECT_GE(base.r.counts.at("mkdir"), 1u);  // the injector sees the run's folder made
}

// One fault each where the DOSBox run used to go wrong: the launch ends with
// the host's reason, DOSBox is not started on a guess, and the folder goes.
TEST(DosBoxFaults, EachFailureOfTheRunSaysWhy) {
    DosBoxWorld w;
    const std::string wad = (w.addons() / "Big Level.wad").string();
    Options counting = w.options();
    counting.fault = {"stat", 0, EIO, "Big Level.wad"};
    const unsigned long wad_stats = w.run(counting).r.counts["stat"];
    ASSERT_GT(wad_stats, 0u);
    struct Case {
        Fault fault;
        int started;        // DOSBox was started all the same (1), not (0), or perhaps (-1)
        std::string error;  // on standard error
    } cases[] = {
        // The add-on's last lookup, as the run is planned: no "no such file".
        {{"stat", wad_stats, EIO, "Big Level.wad"}, 0, wad + ": " + reason(EIO)},
        {{"mkdir", 1, ENOSPC, "tarnwick-dosbox-"}, 0, "DOSBox's temporary folder could not be made"},
        {{"mkdir", 1, ENOSPC, "tarnwick-dosbox-"}, 0, w.tmp().string() + "/tarnwick-dosbox-"},
        {{"symlink", 2, ENOSPC}, 0, "BIGLEV~1.WAD: " + reason(ENOSPC)},
        {{"write", 1, ENOSPC, "~TWRUN.BAT"}, 0, "~TWRUN.BAT: " + reason(ENOSPC)},
        {{"close", 1, EIO, "~TWRUN.BAT"}, 0, "~TWRUN.BAT: " + reason(EIO)},
        {{"open", 1, ENOSPC, "~TWRES.TXT"}, 0, "~TWRES.TXT: " + reason(ENOSPC)},
        // After the game: its status could not be read back, and that is said.
        {{"read", 1, EIO, "~TWRES.TXT"}, 1, "DOOM.EXE ran, but its exit code could not be read back"},
        {{"read", 1, EIO, "~TWRES.TXT"}, 1, "~TWRES.TXT: " + reason(EIO)},
        {{"waitpid", 1, ECHILD, "", true}, -1, "waiting for DOSBox failed (" + reason(ECHILD) + ")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault.func + " " + std::to_string(c.fault.call) + " " + c.fault.path + " " + c.error);
        Options o = w.options();
        o.fault = c.fault;
        const DosBoxWorld::Run run = w.run(o);
        EXPECT_EQ(run.r.exit_code, 1) << run.r.err;
        EXPECT_EQ(run.r.out.rfind("Error loading DOOM!  Error Number - ( ", 0), 0u) << run.r.out;
        EXPECT_NE(run.r.err.find(c.error), std::string::npos) << run.r.err;
        if (c.started >= 0) {
            EXPECT_EQ(run.started, c.started == 1) << run.setup;
        }
        EXPECT_TRUE(run.left.empty()) << run.left[0];
    }
}

// A folder that cannot be removed is named, and the next run removes it;
// so is one left by a run that was killed.
TEST(DosBoxFaults, AFolderLeftBehindIsNamedAndTheNextRunRemovesIt) {
    DosBoxWorld w;
    Options o = w.options();
    o.fault = {"unlink", 1, EIO, "", true};
    Faulted r = run_faulted(w, o);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::vector<std::filesystem::path> left;
    for (const auto& e : std::filesystem::directory_iterator(w.tmp())) left.push_back(e.path());
    ASSERT_EQ(left.size(), 1u);
    EXPECT_NE(r.err.find("DOSBox's temporary folder " + left[0].string() + " could not be removed (" + reason(EIO) +
                         "); the next DOSBox run removes it"),
              std::string::npos)
        << r.err;

    // A run killed with its folder in place, under the number of a process
    // that runs (numbers are reused, and another PID namespace has others):
    // its lock is free, so it goes. A run still going holds its folder's lock,
    // whatever its number says from here.
    const std::filesystem::path killed = w.tmp() / ("tarnwick-dosbox-" + std::to_string(getppid()) + "-abcdef");
    std::filesystem::create_directories(killed / "spare");
    std::filesystem::create_directory_symlink(w.drive_c(), killed / "drive");
    const std::filesystem::path alive = w.tmp() / "tarnwick-dosbox-999999999-abcdef";
    std::filesystem::create_directory(alive);
    const int held = ::open(alive.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    const DosBoxWorld::Run run = w.run(w.options());
    ::close(held);
    EXPECT_EQ(run.r.exit_code, 0) << run.r.err;
    EXPECT_EQ(run.left, std::vector<std::string>{alive.string()});  // a running program's folder stays
    EXPECT_TRUE(std::filesystem::exists(w.drive_c() / "DOOM" / "DOOM.EXE"));  // the link went, not what it led to
}

// A signal that would end the program while DOSBox runs: DOSBox is stopped
// and waited for, and the folder goes; killed outright, the program takes
// DOSBox with it, and the next run removes the folder.
TEST(DosBoxFaults, NeitherDosBoxNorItsFolderOutlivesTheProgram) {
    DosBoxWorld w;
    const std::filesystem::path pid_file = w.file("dosbox.pid");
    std::ofstream(w.file("sleeper"), std::ios::binary) << "#!/bin/sh\necho $$ > " << pid_file.string()
                                                        << ".new\nmv " << pid_file.string() << ".new "
                                                        << pid_file.string() << "\nexec sleep 30\n";
    std::filesystem::permissions(w.file("sleeper"), std::filesystem::perms::owner_all);
    const menutest::Env env = {{"TARNWICK_DOSBOX", w.file("sleeper").string()}, {"TMPDIR", w.tmp().string()}};
    const auto dosbox_pid = [&] {
        for (int i = 0; i < 500 && !std::filesystem::exists(pid_file); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return static_cast<pid_t>(std::atol(slurp(pid_file.string()).c_str()));
    };
    // Gone, or a zombie nobody waits for.
    const auto ended = [](pid_t pid) {
        for (int i = 0; i < 200; ++i) {
            const std::string stat = slurp("/proc/" + std::to_string(pid) + "/stat");
            if (stat.empty() || stat.find(") Z ") != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    };
    for (int sig : {SIGUSR1, SIGALRM, SIGKILL}) {
        SCOPED_TRACE(sigabbrev_np(sig));
        std::filesystem::remove(pid_file);
        pid_t dosbox = 0;
        const menutest::RunResult r =
            w.World::run("key Down\nkey Down\nkey Enter\nkey Esc\n", env, {}, [&](int pid) {
                dosbox = dosbox_pid();
                kill(pid, sig);
            });
        ASSERT_GT(dosbox, 0);
        EXPECT_TRUE(ended(dosbox)) << "DOSBox outlived the program";
        if (ended(dosbox) == false) kill(dosbox, SIGKILL);
        std::vector<std::string> left;
        for (const auto& e : std::filesystem::directory_iterator(w.tmp())) left.push_back(e.path().string());
        if (sig == SIGKILL) {
            EXPECT_EQ(r.exit_code, 128 + SIGKILL);
            EXPECT_EQ(left.size(), 1u);
            // The next run, with the stand-in that ends, removes it.
            Options o = w.options();
            const DosBoxWorld::Run next = w.run(o);
            EXPECT_EQ(next.r.exit_code, 0) << next.r.err;
            EXPECT_TRUE(next.left.empty());
        } else {
            EXPECT_EQ(r.exit_code, 1) << r.err;
            EXPECT_NE(r.err.find(std::string("asked to stop (SIG") + sigabbrev_np(sig) + ")"), std::string::npos)
                << r.err;
            EXPECT_TRUE(left.empty()) << left[0];
        }
    }
}

// Every call of the watched functions in the scripted DOSBox launch, failed
// one at a time, malloc's too. The table goes to standard output and to
// tests/fault_sweep_dosbox.txt in the build folder.
TEST(DosBoxFaultSweep, EveryCallFailedOnceIsAbsorbedOrEndsWithAReason) {
    const std::vector<std::pair<std::string, std::vector<int>>> plan = {
        {"stat", {EIO, EACCES}},
        {"opendir", {EIO, EMFILE}},
        {"readdir", {EIO}},
        {"mkdir", {ENOSPC, EACCES}},
        {"symlink", {ENOSPC, EIO}},
        {"open", {ENOSPC, EIO}},
        {"fopen", {EIO, EMFILE}},
        {"write", {ENOSPC, EIO}},
        {"close", {EIO}},
        {"fclose", {EIO}},
        {"read", {EIO}},
        {"unlink", {EIO, EBUSY}},
        {"flock", {EINTR, ENOLCK}},
        {"waitpid", {ECHILD, EINTR}},
        {"malloc", {ENOMEM}},
    };
    DosBoxWorld w;
    const DosBoxWorld::Run base = w.run(w.options());
    ASSERT_EQ(base.r.exit_code, 0) << base.r.err;
    ASSERT_TRUE(base.ran);
    const std::string root = w.root().string() + "/";

    std::vector<std::string> bad_runs;
    unsigned long total_runs = 0;
    const auto judge = [&](const Fault& fault) {
        Options o = w.options();
        o.fault = fault;
        const DosBoxWorld::Run run = w.run(o);
        return Judged{dosbox_run_fault(base, run, root), run.r.exit_code, !run.r.err.empty(), run.r.out, run.r.err};
    };
    std::ostringstream table;
    table << sweep(plan, base.r.counts, [](const std::string&) { return 1ul; }, judge, &bad_runs, &total_runs);
    table << total_runs << " runs through the stand-in DOSBox\n";
    std::printf("%s", table.str().c_str());
    std::ofstream(TARNWICK_BINARY_DIR "/tests/fault_sweep_dosbox.txt") << table.str();
    for (const std::string& b : bad_runs) ADD_FAILURE() << b;
}
