#include "runner.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <new>
#include <optional>

#include "engines.h"
#include "host_fs.h"
#include "host_process.h"
#include "host_text.h"
#include "owner_check.h"
#include "user_files.h"

// The careful file code is shared with the menu; here it is setup's own.
namespace setup {
using namespace user_files;
}

namespace fs = std::filesystem;

namespace setup {

namespace {

// The signals held until the game runs: the stop requests host_process
// passes on, and the terminal's.
constexpr int kHeld[] = {SIGTERM, SIGHUP,    SIGINT,  SIGQUIT, SIGUSR1,   SIGUSR2,
                         SIGALRM, SIGVTALRM, SIGPROF, SIGPOLL, SIGSTKFLT, SIGPWR};

// The largest configuration file read; an engine's is a few kilobytes.
constexpr std::size_t kConfigLimit = 16 * 1024 * 1024;

std::string failed(const std::string& what, const std::string& path, int error) {
    return what + " " + host_text::quoted(path) + ": " + std::strerror(error);
}

// All of what `fd` holds, up to kConfigLimit; 0 or the errno (EFBIG when larger).
int read_all(int fd, std::string* out) {
    if (const int e = host_fs::read_up_to(fd, kConfigLimit, out); e != 0) return e;
    return out->size() > kConfigLimit ? EFBIG : 0;
}

// The game's private copy of the player's configuration, in the player's
// own configuration folder; removed on every way out of the runner.
struct Copy {
    const EngineTraits* engine = nullptr;
    Folder folder;
    std::string file;       // the player's file, in folder
    Existing player;        // as examined before the game
    std::string own;        // what it held ("" when there was none)
    bool through_link = false;
    std::string name;       // the copy's name in folder, "" when none was made
    std::string given;      // what the game was given

    std::string path() const { return host_fs::join(folder.path, name); }
    std::string shown_file() const { return shown(folder, file); }

    ~Copy() { remove(); }
    // The copy goes; a removal that fails is tried again, then said.
    std::string remove() {
        if (name.empty()) return {};
        int e = 0;
        for (int tries = 0; tries < 2; ++tries) {
            e = ::unlinkat(folder.fd.get(), name.c_str(), 0) == 0 ? 0 : errno;
            if (e == 0 || e == ENOENT) break;
        }
        const std::string gone = name;
        name.clear();
        if (e == 0 || e == ENOENT) return {};
        return failed("cannot remove the game's copy", host_fs::join(folder.path, gone), e) +
               " (the next game removes it)";
    }
};

// Makes the game's copy: "" or why not (the game does not start then).
std::string prepare(Copy* c, const EngineTraits& engine, const Getenv& env) {
    c->engine = &engine;
    c->file = engine.config_file;
    const std::string home = data_home(env);
    if (home.empty()) return "no home folder to find " + c->file + " in (HOME is not set)";
    const std::string dir = host_fs::join(home, engine.name);
    bool made = false;
    if (std::string e = make_folders(dir, &made); !e.empty()) return e;
    std::string why;
    struct stat st {};
    const int fd = owner_check::open_own_folder(dir, &st, &why);
    if (fd < 0) return why;
    c->folder.fd = Fd(fd);
    c->folder.path = dir;
    c->folder.st = st;
    remove_leftovers(c->folder, kCopyPrefix);
    remove_leftovers(c->folder, kTemporaryPrefix);

    if (std::string e = examine(c->folder, c->file, kConfigLimit, &c->player); !e.empty()) return e;
    switch (c->player.kind) {
        case Existing::None:
            break;
        case Existing::File:
            if (!c->player.whole) return c->shown_file() + " is larger than a configuration file can be";
            c->own = c->player.text;
            break;
        case Existing::Folder:
            return c->shown_file() + " is a folder, not a configuration file";
        case Existing::Other: {
            if (!S_ISLNK(c->player.st.st_mode)) return c->shown_file() + " is no regular file";
            // A link the player made (to a file kept elsewhere) is read through,
            // never written through.
            struct stat lst;
            host_fs::Opening how;
            const int lfd = host_fs::open_regular(c->folder.fd.get(), c->file, true, &lst, &how);
            if (lfd < 0 && how.error != 0 && how.error != ENOENT)
                return failed(how.examining ? "cannot examine" : "cannot open", host_fs::join(dir, c->file), how.error);
            if (lfd < 0 && how.error == 0) return c->shown_file() + " leads to no regular file";
            if (lfd >= 0) {
                const Fd linked(lfd);
                if (const int e = read_all(lfd, &c->own); e != 0)
                    return failed("cannot read", host_fs::join(dir, c->file), e);
            }
            c->through_link = true;
            break;
        }
    }
    c->given = game_copy(c->own, engine);
    Fd out;
    if (const int e = make_temporary(c->folder, &c->name, &out, kCopyPrefix); e != 0)
        return failed("cannot make the game's copy of", host_fs::join(dir, c->file), e);
    int e = write_all(out.get(), c->given);
    if (e == 0 && ::close(out.release()) != 0 && errno != EINTR) e = errno;
    if (e != 0) return failed("cannot write the game's copy", c->path(), e);
    return {};
}

// After the game: what it saved goes back, or the reason it does not is said.
void finish(Copy* c, bool ended_by_itself, std::ostream& err) {
    const auto say = [&](const std::string& what) {
        err << "tarnwick-engine: " << what << "; " << c->shown_file() << " is as it was\n";
    };
    std::string saved;
    int read_error = 0;
    struct stat st;
    host_fs::Opening how;
    const int fd = host_fs::open_regular(c->folder.fd.get(), c->name, false, &st, &how);
    if (fd < 0) {
        read_error = how.error != 0 ? how.error : EINVAL;
    } else {
        const Fd in(fd);
        read_error = read_all(fd, &saved);
    }
    if (read_error == 0 && saved == c->given) return;  // the game saved nothing
    if (!ended_by_itself) return say("the game was stopped, so what it saved in its settings is not kept");
    if (read_error != 0) return say(failed("cannot read what the game saved in", c->path(), read_error));
    if (const std::string why = incomplete(saved, c->given); !why.empty())
        return say("what the game saved in its settings is not whole (" + why + ")");
    const std::string text = merged_back(saved, c->own, *c->engine);
    if (text == c->own) return;
    if (c->through_link) return say(c->shown_file() + " is a link: what the game saved is not written through it");
    const mode_t mode = c->player.kind == Existing::File ? (c->player.st.st_mode & 07777) : 0644;
    if (std::string e = place(c->folder, c->file, text, mode, c->player, OldFile::Remove); !e.empty()) return say(e);
}

}  // namespace

std::string data_home(const Getenv& env) {
    if (auto d = env("XDG_DATA_HOME"); d && !d->empty() && (*d)[0] == '/') return *d;
    if (auto h = env("HOME"); h && !h->empty() && (*h)[0] == '/') return host_fs::join(*h, ".local/share");
    if (const struct passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/')
        return host_fs::join(pw->pw_dir, ".local/share");
    return {};
}

// DOOM.EXE's own path as the script got it: the menu runs the very file it
// checked through its descriptor, so the script may be named /dev/fd/N (or
// /proc/self/fd/N); that descriptor, still open here, names the file.
std::string script_file(const std::string& given) {
    for (const char* prefix : {"/dev/fd/", "/proc/self/fd/"}) {
        const std::size_t n = std::strlen(prefix);
        if (given.compare(0, n, prefix) != 0 || given.size() == n ||
            given.find_first_not_of("0123456789", n) != std::string::npos)
            continue;
        char target[PATH_MAX];
        const ssize_t len = ::readlink(("/proc/self/fd/" + given.substr(n)).c_str(), target, sizeof target - 1);
        if (len > 0 && target[0] == '/') return std::string(target, static_cast<std::size_t>(len));
    }
    return given;
}

const EngineTraits* traits_of(const std::string& engine) {
    std::error_code ec;
    const fs::path real = fs::canonical(engine, ec);
    return engine_traits(fs::path(engine).filename().string(), ec ? std::string() : real.filename().string());
}

void hold_stop_requests() {
    sigset_t held;
    sigemptyset(&held);
    for (int sig : kHeld) sigaddset(&held, sig);
    sigprocmask(SIG_BLOCK, &held, nullptr);
}

RunnerEnd run_engine(const std::vector<std::string>& args, const Getenv& env, std::ostream& err) {
    const auto fail = [&](const std::string& what, int code = kRunnerFailed) {
        err << "tarnwick-engine: " << what << "\n";
        return RunnerEnd{code, 0};
    };
    if (args.size() < 3) return fail("usage: tarnwick-engine ENGINE IWAD DOOM.EXE [ARGUMENTS...]");
    try {
        const std::string& engine = args[0];
        const std::string folder = fs::absolute(script_file(args[2])).lexically_normal().parent_path().string();
        const EngineTraits* traits = traits_of(engine);
        std::vector<std::string> argv{engine, "-iwad", args[1]};
        argv.insert(argv.end(), args.begin() + 3, args.end());
        // The saves are the DOOM folder's, as the MS-DOS game keeps them.
        if (traits && *traits->save_option) {
            argv.push_back(traits->save_option);
            argv.push_back(folder);
        }
        Copy copy;
        if (traits && *traits->config_file) {
            if (std::string e = prepare(&copy, *traits, env); !e.empty()) {
                const std::string gone = copy.remove();
                return fail(e + "; the game is not started, and your settings are as they were" +
                            (gone.empty() ? "" : "\ntarnwick-engine: " + gone));
            }
            argv.push_back(traits->config_option);
            argv.push_back(copy.path());
        }

        // A stop request or an interrupt that came meanwhile: the game never starts.
        sigset_t pending;
        sigemptyset(&pending);
        sigpending(&pending);
        for (int sig : kHeld)
            if (sigismember(&pending, sig) == 1) {
                if (std::string e = copy.remove(); !e.empty()) err << "tarnwick-engine: " << e << "\n";
                return RunnerEnd{128 + sig, sig};
            }

        int spawn_errno = 0;
        const int status = host_process::run(engine, argv, "", false, &spawn_errno, true);
        const int wait_errno = errno;
        if (copy.engine != nullptr && status != -1)
            finish(&copy, WIFEXITED(status) && host_process::stop_request() == 0, err);
        if (std::string e = copy.remove(); !e.empty()) err << "tarnwick-engine: " << e << "\n";
        if (status == -1) {
            if (spawn_errno != 0) return fail(failed("cannot start", engine, spawn_errno), kEngineNotStarted);
            return fail(failed("cannot wait for", engine, wait_errno) + " (it was ended)");
        }
        if (WIFSIGNALED(status)) return RunnerEnd{128 + WTERMSIG(status), WTERMSIG(status)};
        return RunnerEnd{WEXITSTATUS(status), 0};
    } catch (const std::bad_alloc&) {
        return fail(std::strerror(ENOMEM));
    } catch (const std::exception& e) {
        return fail(host_text::quoted(e.what()));
    }
}

}  // namespace setup
