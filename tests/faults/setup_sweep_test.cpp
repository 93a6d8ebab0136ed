// build/tarnwick-setup run with host calls made to fail (inject.c): from
// each of five starting states, every call of the watched functions failed
// once. A run must not crash or hang, change or lose a file of the user's,
// end with 0 for a folder the menu cannot use, or fail without the system's
// reason on standard error. The table goes to standard output and to
// tests/setup_fault_sweep.txt in the build folder.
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

// Filled by position in the tests, so the order of the fields matters: {func, call, 0, "",
// SIGKILL} reaches `sig` by way of `err` and `path`. SetupWorld::run() hands the fields to the
// child as FAULT_* variables, and a plain {} names no function, which gives an ordinary run.
struct Fault {
    std::string func;  // "" for none
    // Counted from 1: the sweeps go from 1 up to the number of calls a run without a fault made.
    unsigned long call = 0;
    int err = EIO;
    std::string path;
    int sig = 0;  // sent at the call instead of failing it
};

// Where the child's standard output leads: to out.txt, to /dev/full, where a write fails with
// ENOSPC, or to a pipe with no reader, where it fails with EPIPE.
enum class Out { Captured, DevFull, ClosedPipe };

struct Result {
    int exit_code = -1;  // 128 + signal (SIGALRM: it hung)
    std::string out, err;
    // Calls per function, taken from the fault log. A function may have no entry, so the tests ask
    // count() before at().
    std::map<std::string, unsigned long> counts;
};

// A file that is missing or cannot be opened reads as "", just like an empty one; callers that
// must tell these apart need a check of their own. Binary mode keeps the bytes as they are for the
// comparisons.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A home with a stand-in engine and an IWAD beside it; `state` says what the
// DOOM folder holds before the run.
enum class State { Fresh, Rerun, UsersIni, UsersVariantForced, DosGame };

// Indexed by the value of a State, so the order must stay that of the enum.
const char* const kStateNames[] = {"fresh home", "re-run", "user's TARNWICK.INI", "user's tarnwick.ini, --force",
                                   "MS-DOS game's folder"};
// lost_file() watches over this text only as long as setup::origin_of() does not take it for Made.
const char kUsersIni[] = "DoomDir=C:\\MINE\nAddOns=D:\\MYWADS\n";

// The engine and the IWAD are placed once, outside the home folder, so reset() can delete the home
// between runs and leave them alone. The constructor makes no home: reset() must come before
// run(), whose child changes into that folder.
class SetupWorld {
public:
    SetupWorld() {
        const std::string engine = t.write("bin/chocolate-doom", "#!/bin/sh\n");
        ::chmod(engine.c_str(), 0755);
        // The length is given because the literal holds NUL bytes; without it the string would end
        // after "IWAD". The 12 bytes are a bare WAD header: the type, a count of 0 lumps, and a
        // directory offset of 0x0c = 12, just past the header.
        t.write("wads/doom.wad", std::string("IWAD\0\0\0\0\x0c\0\0\0", 12));
    }
    std::string home() const { return t / "home"; }
    std::string doom() const { return t / "home/DOOM"; }

    // Puts the home folder into `state`.
    void reset(State state) {
        // Takes the error that would otherwise be thrown. A home that does not exist yet, as at
        // the first reset, is no error for remove_all.
        std::error_code ec;
        fs::remove_all(home(), ec);
        t.make_dir("home");
        if (state == State::Rerun) {
            // The earlier run is made without --desktop, so the state holds its folder but no
            // desktop entry from it. A failed ASSERT leaves reset() alone; the calling test goes
            // on.
            const Result r = run({}, {});
            ASSERT_EQ(r.exit_code, 0) << r.err;
        } else if (state == State::UsersIni) {
            t.write("home/DOOM/TARNWICK.INI", kUsersIni);
        } else if (state == State::UsersVariantForced) {
            t.write("home/DOOM/tarnwick.ini", kUsersIni);
        } else if (state == State::DosGame) {
            // 8 bytes, counted because of the NULs among them, and 120 zeros make a file of 128
            // bytes. It starts with "MZ", by which unusable() accepts it in place of the shim.
            t.write("home/DOOM/DOOM.EXE", std::string("MZ\x90\0\3\0\0\0", 8) + std::string(120, '\0'));
        }
    }
    static std::vector<std::string> args(State state) {
        // With --desktop in each state, a run that ends with 0 can meet the desktop entry check in
        // unusable(). UsersIni gets no --force, so its plain run is expected to be refused.
        std::vector<std::string> a{"--desktop"};
        if (state == State::UsersVariantForced) a.push_back("--force");
        return a;
    }

    // `more`: environment variables set over the world's own.
    Result run(const std::vector<std::string>& args, const Fault& fault, Out out = Out::Captured,
               const std::map<std::string, std::string>& more = {}) const {
        const std::string log = t / "fault.log", out_file = t / "out.txt", err_file = t / "err.txt";
        // A log left by the run before would otherwise be counted as this one's if the child ends
        // without writing its own.
        std::remove(log.c_str());
        // Empties the stdio buffers before the fork, so the child does not start with a copy of
        // output still waiting in the parent.
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        if (pid == 0) {
            // Set in the child, so the test process keeps its own environment. LD_PRELOAD takes
            // effect at execv: the calls made before it, to set up the descriptors, are not the
            // ones failed or counted. PATH holds the world's bin folder alone, so engines
            // installed on the machine are not found through it.
            const std::map<std::string, std::string> env = {
                {"HOME", home()},
                {"PATH", t / "bin"},
                {"DOOMWADDIR", t / "wads"},
                {"XDG_DATA_DIRS", t / "share"},
                {"FAULT_PROGRAM", "tarnwick-setup"},
                {"FAULT_LOG", log},
                {"FAULT_FUNC", fault.func},
                {"FAULT_CALL", std::to_string(fault.call)},
                {"FAULT_ERRNO", std::to_string(fault.err)},
                {"FAULT_PATH", fault.path},
                {"FAULT_SIGNAL", std::to_string(fault.sig)},
                {"LD_PRELOAD", FAULT_INJECT_LIBRARY},
            };
            // Values inherited from the tester's shell would leak in: XDG_DATA_HOME could move the
            // desktop entry away from where unusable() looks, and DOOMWADPATH could offer other
            // IWADs.
            for (const char* gone : {"XDG_DATA_HOME", "DOOMWADPATH", "FAULT_REPEAT"}) ::unsetenv(gone);
            for (const auto& [k, v] : env) ::setenv(k.c_str(), v.c_str(), 1);
            // Comes last and overwrites, so a test can replace a value of the world, as with an
            // empty DOOMWADDIR, or bring back a variable unset above.
            for (const auto& [k, v] : more) ::setenv(k.c_str(), v.c_str(), 1);
            // 125 here and 126 after a failed execv are neither 0 nor 1, so a child that could not
            // be started does not pass for a result of tarnwick-setup. _exit keeps the forked copy
            // from running the test program's exit handlers.
            if (::chdir(home().c_str()) != 0) ::_exit(125);
            ::umask(022);
            ::dup2(::open("/dev/null", O_RDONLY), 0);
            if (out == Out::DevFull) {
                ::dup2(::open("/dev/full", O_WRONLY), 1);
            } else if (out == Out::ClosedPipe) {
                // The pipe is made in the child and its read end closed at once, so no process can
                // read from it. A write then raises SIGPIPE or, where that is ignored, returns
                // EPIPE.
                int p[2];
                if (::pipe(p) != 0) ::_exit(125);
                ::close(p[0]);
                ::dup2(p[1], 1);
            } else {
                ::dup2(::open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
            }
            ::dup2(::open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
            ::alarm(10);  // a run that hangs ends with SIGALRM
            // execv wants char* without const and a null pointer at the end. The pointers lead
            // into `args`, which lives until the program is replaced. The alarm set above stays
            // pending across execv and so limits the program itself.
            std::vector<char*> argv{const_cast<char*>("tarnwick-setup")};
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(TARNWICK_BINARY_DIR "/tarnwick-setup", argv.data());
            ::_exit(126);
        }
        int status = 0;
        // A signal to the parent can interrupt the wait; without another try `status` would be
        // read before the child had ended.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        Result r;
        // Follows the shell's convention: SIGKILL (9) gives 137, SIGALRM (14) gives 142.
        r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        // out.txt is not removed between runs, so with another kind of output it could still hold
        // the text of an earlier one.
        r.out = out == Out::Captured ? slurp(out_file) : "";
        r.err = slurp(err_file);
        r.counts = call_counts(slurp(log));
        return r;
    }

    // Every regular file under the home folder with its text.
    std::map<std::string, std::string> files() const {
        std::map<std::string, std::string> all;
        std::error_code ec;
        // increment(ec) stops the walk on an error instead of throwing, and the map then holds
        // what was read so far. Links are left out, and the iterator does not descend into linked
        // folders by default.
        for (auto it = fs::recursive_directory_iterator(home(), ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec))
            if (it->is_regular_file(ec) && !it->is_symlink(ec)) all[it->path().string()] = slurp(it->path().string());
        return all;
    }

    // Why the folder is no folder the menu can use, "" when it is.
    std::string unusable() const {
        // Gives the first reason met, so a later one also says that the checks before it passed. A
        // test that expects "no desktop entry" relies on this order.
        struct stat st {};
        const std::string exe = doom() + "/DOOM.EXE";
        if (::stat(exe.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return "DOOM.EXE is missing";
        const std::string game = slurp(exe);
        // The newline in the search makes "iwad=" count only at the start of a line after the
        // first.
        const bool shim = setup::origin_of(game) == setup::Origin::Made && game.find("\niwad=") != std::string::npos;
        // rfind with position 0 looks at the start of the text alone, so it is a test for a
        // prefix.
        if (!shim && game.rfind("MZ", 0) != 0) return "DOOM.EXE is neither the shim nor the MS-DOS game";
        // Asked of the shim alone: the MS-DOS game is accepted without an executable bit, as
        // reset() writes it without asking for one.
        if (shim && (st.st_mode & S_IXUSR) == 0) return "DOOM.EXE is not executable";
        if (setup::origin_of(slurp(doom() + "/TARNWICK.INI")) != setup::Origin::Made) return "TARNWICK.INI is not ours";
        if (!fs::is_directory(doom() + "/ADDONS")) return "ADDONS is missing";
        // Written for runs with --desktop; a folder made without it gets no further than this.
        if (!fs::exists(home() + "/.local/share/applications/tarnwick-DOOM.desktop")) return "no desktop entry";
        // This iterator throws if the folder cannot be opened; DOOM.EXE and ADDONS were found in
        // it above, so it exists by now.
        for (const auto& e : fs::directory_iterator(doom()))
            if (e.path().filename().string().rfind(".tarnwick-setup-", 0) == 0) return "a temporary file is left";
        return {};
    }

    TempDir t;
};

// A file of the user's before the run that is neither where it was nor
// kept beside under a backup name ("" when none).
std::string lost_file(const std::map<std::string, std::string>& before, const std::map<std::string, std::string>& after) {
    // Looks for the same text first at the old path, then under a name that begins with the path
    // and ".tarnwick-old". TARNWICK.INI may thus become TARNWICK.INI.tarnwick-old, with or without
    // a further ending, but a backup whose text differs does not count. The first loss in path
    // order is returned.
    for (const auto& [path, text] : before) {
        if (setup::origin_of(text) == setup::Origin::Made) continue;  // its own, free to rewrite
        auto it = after.find(path);
        if (it != after.end() && it->second == text) continue;
        bool kept = false;
        for (const auto& [p, t] : after)
            if (p.rfind(path + ".tarnwick-old", 0) == 0 && t == text) kept = true;
        if (!kept) return path;
    }
    return {};
}

std::string reason(int err) { return std::strerror(err); }

}  // namespace

TEST(SetupFaults, StandardOutputThatCannotBeWrittenFailsWithTheReason) {
    SetupWorld w;
    // The exit code must be 1 in both cases: a program ended by SIGPIPE (13) would give 141 and
    // write no reason.
    for (auto [out, err] : {std::pair{Out::DevFull, ENOSPC}, std::pair{Out::ClosedPipe, EPIPE}}) {
        for (const std::vector<std::string>& args : {std::vector<std::string>{}, std::vector<std::string>{"--help"}}) {
            SCOPED_TRACE(reason(err) + (args.empty() ? "" : " --help"));
            w.reset(State::Fresh);
            const Result r = w.run(args, {}, out);
            EXPECT_EQ(r.exit_code, 1);  // not 0, nor 128 + SIGPIPE
            EXPECT_EQ(r.err, "tarnwick-setup: standard output: " + reason(err) + "\n");
        }
    }
}

TEST(SetupFaults, AFailedListingIsNoEmptyFolder) {
    SetupWorld w;
    // The readdir faults come at the first and at a later call, so a listing that fails at once
    // and one cut short are both tried.
    for (const Fault& f : {Fault{"opendir", 1, EIO, "DOOM"}, Fault{"opendir", 1, EMFILE, "DOOM"},
                           Fault{"readdir", 1, EIO, "DOOM"}, Fault{"readdir", 3, EIO, "DOOM"}}) {
        SCOPED_TRACE(f.func + " " + std::to_string(f.call) + " " + reason(f.err));
        w.reset(State::UsersIni);
        const Result r = w.run({}, f);
        // The user's INI alone gets a run without --force refused with 1, so this code does not
        // show that the failed listing was noticed. The reason looked for next does.
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_NE(r.err.find(reason(f.err)), std::string::npos) << r.err;
        EXPECT_EQ(slurp(w.doom() + "/TARNWICK.INI"), kUsersIni);
    }
}

TEST(SetupFaults, AFailureThatWouldChangeTheChoiceOrTheFolderEndsTheRun) {
    SetupWorld w;
    // A second engine and IWAD that an error on the first would silently put in their place.
    const std::string second = w.t.write("bin/crispy-doom", "#!/bin/sh\n");
    ::chmod(second.c_str(), 0755);
    // With another IWAD in the same folder, and one in wads2 for the DOOMWADPATH case, a run that
    // skipped over the error could still find a game and end with 0.
    w.t.write("wads/zdoom.wad", std::string("IWAD\0\0\0\0\x0c\0\0\0", 12));
    w.t.write("wads2/zdoom.wad", std::string("IWAD\0\0\0\0\x0c\0\0\0", 12));
    // The IWAD named as a file of DOOMWADPATH, another one in its next place.
    const std::map<std::string, std::string> file_first = {{"DOOMWADDIR", ""},
                                                           {"DOOMWADPATH", w.t / "wads/doom.wad:" + w.t / "wads2"}};
    // `said` is looked for as a part of standard error. `env` goes to run() as `more` and stays
    // empty where a case leaves it out. Call numbers above 1, such as the fifth realpath, depend
    // on the order of calls in tarnwick-setup and may need adjusting when that changes.
    struct Case {
        Fault fault;
        std::string said;
        std::map<std::string, std::string> env;
    } cases[] = {
        {{"stat", 1, EIO, "chocolate-doom"}, "cannot examine " + w.t / "bin/chocolate-doom" + ": Input/output error"},
        {{"access", 1, EIO, "chocolate-doom"}, "cannot examine " + w.t / "bin/chocolate-doom" + ": Input/output error"},
        {{"access", 1, ENOMEM, "chocolate-doom"},
         "cannot examine " + w.t / "bin/chocolate-doom" + ": Cannot allocate memory"},
        {{"stat", 1, EIO, "doom.wad"}, "cannot examine " + w.t / "wads/doom.wad" + ": Input/output error", file_first},
        {{"open", 1, EIO, "doom.wad"}, "cannot open " + w.t / "wads/doom.wad" + ": Input/output error"},
        {{"read", 1, EIO, "doom.wad"}, "cannot read " + w.t / "wads/doom.wad" + ": Input/output error"},
        {{"realpath", 5, EIO, "home"}, "cannot resolve HOME " + w.home() + ": Input/output error"},
        {{"chmod", 2, EPERM}, "cannot write " + w.doom() + "/DOOM.EXE: Operation not permitted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault.func + " " + c.fault.path + " " + reason(c.fault.err));
        w.reset(State::Fresh);
        const Result r = w.run({}, c.fault, Out::Captured, c.env);
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        EXPECT_NE(w.unusable(), "");
    }
}

TEST(SetupFaults, AFailureToFindTheProgramsBesideIsSaidAndNothingGuessed) {
    SetupWorld w;
    const std::string bin = TARNWICK_BINARY_DIR;
    // The folder beside the binaries' own: with binaries in /x/build this is
    // /x/libexec/tarnwick/start-menu.
    const std::string start = fs::path(bin).parent_path().string() + "/libexec/tarnwick/start-menu";
    struct Case {
        Fault fault;
        std::string said;
    } cases[] = {
        {{"readlink", 1, EIO, "/proc/self/exe"},
         "cannot find where tarnwick-setup is installed: /proc/self/exe: Input/output error"},
        {{"access", 1, EIO, bin + "/tarnwick"}, "cannot examine " + bin + "/tarnwick: Input/output error"},
        {{"access", 1, EIO, "tarnwick-engine"}, "cannot examine " + bin + "/tarnwick-engine: Input/output error"},
        {{"access", 1, EIO, "start-menu"}, "cannot examine " + start + ": Input/output error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault.func + " " + c.fault.path);
        w.reset(State::Fresh);
        const Result r = w.run({"--desktop"}, c.fault);
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        // The run was asked for an entry, so its absence shows that none was written with a
        // guessed path.
        EXPECT_FALSE(fs::exists(w.home() + "/.local/share/applications/tarnwick-DOOM.desktop"));
    }
}

// The temporaries of tarnwick-setup's own in a folder (links named like one left out).
std::vector<std::string> temporaries(const std::string& dir) {
    // A folder that does not exist gives an empty list, which suits the applications folder before
    // a run has made it.
    std::vector<std::string> found;
    std::error_code ec;
    for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        if (it->path().filename().string().rfind(".tarnwick-setup-", 0) == 0 && !it->is_symlink())
            found.push_back(it->path().string());
    return found;
}

TEST(SetupFaults, NoTemporaryStaysAfterAFailedStepAndAKilledRunsGoWithTheNextRun) {
    SetupWorld w;
    const std::string apps = w.home() + "/.local/share/applications";
    const auto left = [&] {
        std::vector<std::string> all = temporaries(w.doom());
        for (const std::string& a : temporaries(apps)) all.push_back(a);
        return all;
    };
    // A link named as a leftover of a process that is gone.
    const pid_t dead = ::fork();
    // The child must be waited for as well: until then it remains as a zombie and its process
    // number still counts as in use. For process 4321 the link is named .tarnwick-setup-4321-LINK.
    if (dead == 0) ::_exit(0);
    ::waitpid(dead, nullptr, 0);
    const std::string link = ".tarnwick-setup-" + std::to_string(dead) + "-LINK";
    for (State state : {State::Fresh, State::Rerun}) {
        w.reset(state);
        // A run without a fault supplies the number of calls; the loops below then repeat the run
        // from the same state, with the fault at call 1, 2 and so on up to that number.
        const Result base = w.run({"--desktop"}, {});
        ASSERT_EQ(base.exit_code, 0) << base.err;
        // With a count of 0 the fstat loop would not run at all and the test would pass without
        // having tried it.
        ASSERT_GT(base.counts.count("fstat") ? base.counts.at("fstat") : 0, 0u);
        // A temporary whose status could not be read, or whose removal failed once, goes all the same.
        for (const auto& [func, err] : {std::pair{"fstat", EIO}, std::pair{"unlink", EIO}}) {
            const unsigned long calls = base.counts.count(func) ? base.counts.at(func) : 0;
            for (unsigned long call = 1; call <= calls; ++call) {
                SCOPED_TRACE(std::string(kStateNames[static_cast<int>(state)]) + ": " + func + " call " +
                             std::to_string(call));
                w.reset(state);
                // The exit code is left open, since what matters at this point is that no
                // temporary stays, whether the run went through or not.
                w.run({"--desktop"}, {func, call, err});
                EXPECT_EQ(left(), std::vector<std::string>{});
            }
        }
        // A run killed at any write or rename: the next one removes what it left,
        // only its own files: a link named like one, and what it leads to, stay.
        for (const char* func : {"write", "rename", "fsync"}) {
            const unsigned long calls = base.counts.count(func) ? base.counts.at(func) : 0;
            for (unsigned long call = 1; call <= calls; ++call) {
                SCOPED_TRACE(std::string(kStateNames[static_cast<int>(state)]) + ": killed at " + func + " call " +
                             std::to_string(call));
                w.reset(state);
                const Result killed = w.run({"--desktop"}, {func, call, 0, "", SIGKILL});
                // Proves that the signal struck at this call; otherwise the check for leftovers
                // would be made after an ordinary run.
                EXPECT_EQ(killed.exit_code, 128 + SIGKILL);
                // Written after the killed run because reset() empties the home. It lies outside
                // both folders, so it could be harmed only through the links.
                const std::string mine = w.t.write("home/mine.txt", "the user's");
                // The run may have been killed before it made this folder, and the link needs a
                // place.
                fs::create_directories(apps);
                for (const std::string& dir : {w.doom(), apps})
                    if (fs::is_directory(dir)) fs::create_symlink(mine, dir + "/" + link);
                // The second pass meets the links again with the leftovers already gone: they must
                // not make a later run fail either.
                for (int again = 0; again < 2; ++again) {
                    const Result next = w.run({"--desktop"}, {});
                    EXPECT_EQ(next.exit_code, 0) << next.err;
                    EXPECT_EQ(left(), std::vector<std::string>{});
                }
                for (const std::string& dir : {w.doom(), apps}) EXPECT_TRUE(fs::is_symlink(dir + "/" + link));
                EXPECT_EQ(slurp(mine), "the user's");
            }
        }
    }
}

TEST(SetupFaults, AFailureAfterTheIniWasPlacedSaysWhatIsLeft) {
    SetupWorld w;
    w.reset(State::Fresh);
    // The second file written, DOOM.EXE, on a full disk.
    const Result r = w.run({}, {"write", 2, ENOSPC});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("cannot write " + w.doom() + "/DOOM.EXE: No space left on device"), std::string::npos) << r.err;
    // Names what was finished before the fault, so the user knows the folder is incomplete and
    // what it holds.
    EXPECT_NE(r.err.find("already in place: " + w.doom() + "/ADDONS, " + w.doom() + "/TARNWICK.INI;"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("run tarnwick-setup again to finish it"), std::string::npos) << r.err;
    // The file whose write failed must not appear under its final name, not even in part.
    EXPECT_FALSE(fs::exists(w.doom() + "/DOOM.EXE"));
    EXPECT_EQ(w.run({}, {}).exit_code, 0);
    // Neither run had --desktop, so this is the expected answer: it says that DOOM.EXE,
    // TARNWICK.INI and ADDONS passed the checks before it.
    EXPECT_EQ(w.unusable(), "no desktop entry");
}

TEST(SetupFaultSweep, EveryCallFailedOnceFromEachStartingState) {
    const std::vector<std::pair<std::string, std::vector<int>>> plan = {
        {"opendir", {EIO, EMFILE}}, {"readdir", {EIO}},           {"stat", {EIO}},
        {"fstatat", {EIO}},         {"open", {EIO, EMFILE}},      {"read", {EIO}},
        {"write", {EIO, ENOSPC}},   {"fsync", {EIO}},             {"rename", {EIO, ENOSPC, EINVAL}},
        {"chmod", {EIO, EPERM}},    {"mkdir", {EIO, ENOSPC}},     {"unlink", {EIO}},
        {"realpath", {EIO}},        {"fopen", {EIO}},             {"stdout", {ENOSPC, EPIPE}},
        {"malloc", {ENOMEM}},       {"access", {EIO}},
    };
    SetupWorld w;
    std::ostringstream table;
    table << "state                         function  error   calls  runs  done  refused  failed  bad\n";
    std::vector<std::string> bad_runs;
    unsigned long total = 0;
    for (State state : {State::Fresh, State::Rerun, State::UsersIni, State::UsersVariantForced, State::DosGame}) {
        const auto args = SetupWorld::args(state);
        w.reset(state);
        const Result base = w.run(args, {});
        // UsersIni is the one state refused without a fault, as the user's file is in the way and
        // --force is not given. Its message in base.err is what later tells a refusal from a
        // failure.
        const bool base_ok = state != State::UsersIni;
        ASSERT_EQ(base.exit_code, base_ok ? 0 : 1) << base.err;
        for (const auto& [func, errors] : plan) {
            // Each error of the function gets its own pass over the calls: 7 calls and two errors
            // make 14 runs.
            const unsigned long calls = base.counts.count(func) ? base.counts.at(func) : 0;
            for (int err : errors) {
                unsigned long runs = 0, done = 0, refused = 0, failed = 0, bad = 0;
                for (unsigned long call = 1; call <= calls; ++call) {
                    w.reset(state);
                    // Taken after reset(), so it holds the starting state of this very run for
                    // lost_file() to compare.
                    const auto before = w.files();
                    const Result r = w.run(args, {func, call, err});
                    ++runs;
                    std::string why;
                    // Must come before the test for signals in general, which 128 + SIGALRM would
                    // also meet.
                    if (r.exit_code == 128 + SIGALRM) {
                        why = "hangs";
                    } else if (r.exit_code >= 128 || r.exit_code < 0) {
                        why = "ends by signal " + std::to_string(r.exit_code - 128);
                    } else if (r.exit_code != 0 && r.exit_code != 1) {
                        why = "exit code " + std::to_string(r.exit_code);
                    } else if (const std::string lost = lost_file(before, w.files()); !lost.empty()) {
                        why = "the user's " + lost + " changed or lost";
                    } else if (r.exit_code == 0 && !w.unusable().empty()) {
                        why = "exit code 0, but " + w.unusable();
                    } else if (r.exit_code == 1 && r.err.find(reason(err)) == std::string::npos &&
                               r.err != base.err) {
                        // A run that ends with 1 must give the system's text for the error, unless
                        // it says exactly what the plain run said: that is the same refusal, which
                        // the fault did not alter.
                        why = "fails without the reason";
                    }
                    if (!why.empty()) {
                        // `bad` counts them without limit, while details are kept for the first 20
                        // over the whole sweep. A bad run enters none of the other columns, so
                        // done, refused, failed and bad add up to runs.
                        ++bad;
                        if (bad_runs.size() < 20)
                            bad_runs.push_back(std::string(kStateNames[static_cast<int>(state)]) + ": " + func +
                                               " call " + std::to_string(call) + " " + reason(err) + ": " + why +
                                               "; stderr: " + r.err);
                    } else if (r.exit_code == 0) {
                        ++done;
                    } else if (r.err == base.err) {
                        ++refused;  // as without the fault
                    } else {
                        ++failed;
                    }
                }
                total += runs;
                char row[256];
                // The widths match the heading above, so a change to one needs the other.
                // strerrorname_np is a GNU extension that gives the symbol, such as EIO, where
                // strerror gives the sentence.
                std::snprintf(row, sizeof row, "%-29s %-9s %-7s %5lu %5lu %5lu %8lu %7lu %4lu\n",
                              kStateNames[static_cast<int>(state)], func.c_str(), strerrorname_np(err), calls, runs,
                              done, refused, failed, bad);
                table << row;
            }
        }
    }
    table << total << " runs\n";
    std::printf("%s", table.str().c_str());
    std::ofstream(TARNWICK_BINARY_DIR "/tests/setup_fault_sweep.txt") << table.str();
    // Reported after the table is printed and saved, so the full sweep can be read even when runs
    // went wrong.
    for (const std::string& b : bad_runs) ADD_FAILURE() << b;
}
