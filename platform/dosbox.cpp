// MS-DOS programs under DOSBox: the host's side of a run. What a run needs
// of the host is read here (look_up), the plan (dosbox_plan.cpp) made in a
// fresh temporary folder of the run's own, DOSBox started and its result
// file read back.
#include "dosbox.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "dos_drives.h"
#include "dos_machine.h"
#include "dos_path.h"
#include "host_fs.h"
#include "host_process.h"
#include "host_text.h"
#include "owner_check.h"

namespace dosbox {

namespace {

const char* const FOLDER_PREFIX = "tarnwick-dosbox-";
// The most of the result file read: its words are far shorter.
constexpr std::size_t kResultLimit = 64;

std::string dosbox_command() { return dos_machine::dosbox_command(dos_machine::process_env()); }

// Characters that DOSBox's command line takes literally in a mount path.
bool plain_host_path(const std::string& path) {
    for (char c : path) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  std::strchr("/._-+", c) != nullptr;
        if (!ok || c == '\0') return false;
    }
    return !path.empty();
}

// A descriptor that closes itself.
struct Fd {
    int fd = -1;
    explicit Fd(int f = -1) : fd(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// Removes everything in the folder open on `dir`, walking descriptors: a
// folder is entered with O_NOFOLLOW, a link is removed, never followed, and
// no path name is looked up again. 0, or the errno of the first failure.
int remove_contents(int dir, int depth = 0) {
    const int listing = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return errno != 0 ? errno : EIO;
    DIR* d = ::fdopendir(listing);
    if (!d) {
        const int err = errno;
        ::close(listing);
        return err != 0 ? err : EIO;
    }
    std::vector<std::string> names;
    int first = 0;
    for (;;) {
        errno = 0;
        const struct dirent* e = ::readdir(d);
        if (!e) {
            if (errno != 0) first = errno;
            break;
        }
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    }
    ::closedir(d);
    for (const std::string& name : names) {
        if (::unlinkat(dir, name.c_str(), 0) == 0 || errno == ENOENT) continue;
        int err = errno;
        if ((err == EISDIR || err == EPERM) && depth < 64) {
            const Fd sub(::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            err = sub.fd < 0 ? errno : remove_contents(sub.fd, depth + 1);
            if (err == 0 && ::unlinkat(dir, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) err = errno;
        }
        if (err != 0 && first == 0) first = err;
    }
    return first;
}

// True when `name` in the folder `base` is still the folder open on `fd`.
bool still_named(int base, const char* name, int fd) {
    struct stat at, held;
    return ::fstatat(base, name, &at, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(fd, &held) == 0 && held.st_nlink > 0 &&
           at.st_dev == held.st_dev && at.st_ino == held.st_ino;
}

// Removes the run's folder `name` in `base`, open on `fd`, and what is in
// it; tried twice. 0 once it is gone, else the errno of the first failure.
int remove_run_folder(int base, const char* name, int fd) {
    int first = 0;
    for (int attempt = 0; attempt < 2; ++attempt) {
        int err = remove_contents(fd);
        // Only the very folder is taken away by its name.
        if (err == 0 && still_named(base, name, fd) && ::unlinkat(base, name, AT_REMOVEDIR) != 0 && errno != ENOENT)
            err = errno;
        if (err == 0 && !still_named(base, name, fd)) return 0;
        if (first == 0) first = err != 0 ? err : EIO;
    }
    return first;
}

// A name such as a run gives its folder: the prefix, a process number, '-'
// and six characters.
bool run_folder_name(const char* name) {
    const std::size_t prefix = std::strlen(FOLDER_PREFIX);
    if (std::strncmp(name, FOLDER_PREFIX, prefix) != 0) return false;
    const char* p = name + prefix;
    const char* digits = p;
    while (*p >= '0' && *p <= '9') ++p;
    return p != digits && *p == '-' && std::strlen(p + 1) == 6;
}

// Folders of earlier runs that no run holds any more (killed, or ended
// without removing them): every run holds a lock on its folder while it
// lasts, so one whose lock can be taken is left over, whichever process
// (or PID namespace) made it. Only our own real folders, never links.
void remove_stale_runs(int base) {
    const int listing = ::openat(base, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return;
    DIR* dir = ::fdopendir(listing);
    if (!dir) {
        ::close(listing);
        return;
    }
    std::vector<std::string> names;
    while (const struct dirent* e = ::readdir(dir))
        if (run_folder_name(e->d_name)) names.push_back(e->d_name);
    ::closedir(dir);
    for (const std::string& name : names) {
        const Fd fd(::openat(base, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat st;
        if (fd.fd < 0 || ::fstat(fd.fd, &st) != 0 || st.st_uid != ::geteuid()) continue;
        if (::flock(fd.fd, LOCK_EX | LOCK_NB) != 0) continue;
        if (still_named(base, name.c_str(), fd.fd)) remove_run_folder(base, name.c_str(), fd.fd);
    }
}

// The folder of the run in progress (see run_folder): a plain pointer, so
// that it is set before any constructor runs.
const char* g_run_folder = "";

bool failed_at(const std::string& path, host_fs::Failure* why) {
    why->error = errno != 0 ? errno : EIO;
    why->path = path;
    return false;
}

// The run's folder: open, locked, and the path DOSBox is given for it.
struct RunFolder {
    int fd = -1;
    std::string path;
};

// `path`, a host path inside the run's folder, as a path relative to it.
std::string inside(const RunFolder& run, const std::string& path) { return path.substr(run.path.size() + 1); }

// The folder holding the entry `rel` (relative to the run's folder), opened
// one name at a time without following a link, each made when missing
// (with make); -1 with *why set when that fails. *name gets the entry's
// own name.
int open_parent(const RunFolder& run, const std::string& rel, bool make, std::string* name, host_fs::Failure* why) {
    int dir = ::fcntl(run.fd, F_DUPFD_CLOEXEC, 0);
    if (dir < 0) {
        failed_at(run.path, why);
        return -1;
    }
    std::size_t start = 0;
    for (std::size_t slash; (slash = rel.find('/', start)) != std::string::npos; start = slash + 1) {
        const std::string part = rel.substr(start, slash - start);
        const std::string shown = run.path + "/" + rel.substr(0, slash);
        if (make && ::mkdirat(dir, part.c_str(), 0700) != 0 && errno != EEXIST) {
            failed_at(shown, why);
            ::close(dir);
            return -1;
        }
        const int next = ::openat(dir, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int err = errno;
        ::close(dir);
        if (next < 0) {
            errno = err;
            failed_at(shown, why);
            return -1;
        }
        dir = next;
    }
    *name = rel.substr(start);
    return dir;
}

// A new file with exactly `content` (never through a link, never over
// another); its close is checked too, as a full disk may only show there.
bool write_file(const RunFolder& run, const std::string& path, const std::string& content, host_fs::Failure* why) {
    std::string name;
    const Fd dir(open_parent(run, inside(run, path), true, &name, why));
    if (dir.fd < 0) return false;
    const int fd = ::openat(dir.fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return failed_at(path, why);
    for (std::size_t done = 0; done < content.size();) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            failed_at(path, why);
            ::close(fd);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0 && errno != EINTR) return failed_at(path, why);
    return true;
}

// Makes the plan's mounts, links and batch file in the run's folder, every
// step relative to its descriptor, and the result file as it stands before
// DOSBox runs: the room the batch's last write needs is taken now, when a
// full disk can still stop the run.
bool make(const RunFolder& run, const Plan& plan, host_fs::Failure* why) {
    for (const Mount& m : plan.mounts) {
        std::string name;
        const Fd dir(open_parent(run, inside(run, m.folder), true, &name, why));
        if (dir.fd < 0) return false;
        bool made = m.link_to.empty() ? ::mkdirat(dir.fd, name.c_str(), 0700) == 0
                                      : ::symlinkat(m.link_to.c_str(), dir.fd, name.c_str()) == 0;
        if (!made) return failed_at(m.folder, why);
    }
    for (const Link& l : plan.links) {
        std::string name;
        const Fd dir(open_parent(run, inside(run, l.file), true, &name, why));
        if (dir.fd < 0) return false;
        if (::symlinkat(l.target.c_str(), dir.fd, name.c_str()) != 0) return failed_at(l.file, why);
    }
    return write_file(run, plan.batch_file, plan.batch, why) &&
           write_file(run, plan.result_file, plan.result_as_made, why);
}

// The result file's text; false with *why set when it cannot be read.
bool read_result(const RunFolder& run, const std::string& path, std::string* text, host_fs::Failure* why) {
    std::string name;
    const Fd dir(open_parent(run, inside(run, path), false, &name, why));
    if (dir.fd < 0) return false;
    struct stat st;
    host_fs::Opening how;
    const int fd = host_fs::open_regular(dir.fd, name, false, &st, &how);
    if (fd < 0) {
        // Anything but a regular file in our own folder is none DOSBox wrote.
        errno = how.error != 0 ? how.error : EINVAL;
        return failed_at(path, why);
    }
    const int err = host_fs::read_up_to(fd, kResultLimit, text);
    ::close(fd);
    if (err != 0) {
        errno = err;
        return failed_at(path, why);
    }
    if (text->size() > kResultLimit) text->resize(kResultLimit);
    return true;
}

Outcome host_failure(const host_fs::Failure& why, std::string reason = {}) {
    Outcome o = failed_run(dos::error_from_errno(why.error), std::move(reason));
    o.host = why;
    return o;
}

// The listing of `folder`; null with host->failure set when it cannot be
// read.
std::shared_ptr<const host_fs::Listing> listing_of(const std::string& folder, Host* host) {
    host_fs::Failure why;
    std::shared_ptr<const host_fs::Listing> listing = host_fs::cached_list(folder, &why);
    if (!listing) host->failure = {why.error != 0 ? why.error : EIO, why.path.empty() ? folder : why.path};
    return listing;
}

// True when `name` is in the listing of `folder` and another entry there has
// the same name when case is ignored; false with host->failure set when the
// folder cannot be listed.
bool has_case_twin(const std::string& folder, const std::string& name, Host* host) {
    std::shared_ptr<const host_fs::Listing> listing = listing_of(folder, host);
    if (!listing) return false;
    const std::string upper = dos::to_upper(name);
    for (const host_fs::Name& e : listing->names()) {
        if (e.host_name != name && dos::to_upper(e.host_name) == upper) return true;
    }
    return false;
}

// True when the host path's name, or that of a folder on its way below the
// current drive's root, has a case twin; false with host->failure set when a
// folder on its way cannot be listed.
bool twin_on_way(const Request& request, std::string path, Host* host) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    std::vector<std::string> parts;
    if (!parts_below_root(request, path, &parts)) return false;
    std::string at = path;
    for (std::size_t i = parts.size(); i-- > 0;) {
        if (has_case_twin(host_fs::parent(at), parts[i], host)) return true;
        if (host->failure.error != 0) return false;
        at = host_fs::parent(at);
    }
    return false;
}

}  // namespace

Host look_up(const Request& request, const std::string& folder) {
    Host host;
    host.command = dosbox_command();
    host.folder = folder;
    std::vector<std::string> paths = request.host_args;
    paths.push_back(request.program_host_path);
    for (const std::string& path : paths) {
        if (path.empty() || host.files.count(path)) continue;
        HostFile& file = host.files[path];
        struct stat st;
        if (::stat(path.c_str(), &st) != 0) {
            // Only a file that is not there is no file; any other failure
            // leaves the plan without an answer.
            if (errno == ENOENT || errno == ENOTDIR) continue;
            host.failure = {errno, path};
            return host;
        }
        file.regular = S_ISREG(st.st_mode);
        if (!file.regular) continue;
        std::shared_ptr<const host_fs::Listing> listing = listing_of(host_fs::parent(path), &host);
        if (!listing) return host;
        if (const host_fs::Name* e = listing->find_host(path.substr(path.rfind('/') + 1))) file.dos_name = e->dos_name;
        file.case_twin = twin_on_way(request, path, &host);
        if (host.failure.error != 0) return host;
    }
    if (!request.cwd_host_path.empty()) host.cwd_case_twin = twin_on_way(request, request.cwd_host_path, &host);
    return host;
}

namespace {

Outcome run_in(const Request& request, const RunFolder& run) {
    const std::string& folder = run.path;
    const Host host = look_up(request, folder);
    if (host.failure.error != 0) return host_failure(host.failure);
    const Plan p = plan(request, host);
    if (p.dos_error != 0) return failed_run(p.dos_error, p.reason);
    host_fs::Failure why;
    if (!make(run, p, &why)) return host_failure(why, "DOSBox's temporary folder could not be filled");

    std::fflush(nullptr);
    int spawn_errno = 0;
    int status = host_process::run(p.command[0], p.command, "", true, &spawn_errno, true);
    if (status == -1 && spawn_errno != 0) {
        return failed_run(dos::ERR_FILE_NOT_FOUND, "cannot start DOSBox (" + host_text::quoted(p.command[0]) + ": " +
                                                       std::strerror(spawn_errno) +
                                                       "); install the Debian package dosbox, or name its command "
                                                       "in TARNWICK_DOSBOX");
    }
    if (status == -1) {
        return failed_run(dos::ERR_GENERAL_FAILURE, std::string("waiting for DOSBox failed (") + std::strerror(errno) +
                                                        "): it was stopped, and " + request.program +
                                                        "'s exit code is not known");
    }
    std::string result;
    if (!read_result(run, p.result_file, &result, &why)) {
        return host_failure(why, request.program + " ran, but its exit code could not be read back");
    }
    return outcome(request, p, result);
}

}  // namespace

namespace {

// A folder the run's folder may go in: the folder and those on its way from
// / are this user's or root's and nobody else may change them (sticky
// folders such as /tmp may take others' names, never take ours), and DOSBox
// can mount a path in it.
struct Base {
    int fd = -1;
    std::string path;  // its real path
    ~Base() {
        if (fd >= 0) ::close(fd);
    }
};

// True with *base opened when `path` will do; else false with *unsafe set
// when another user could change it (why, in words), or *error when it
// could not be looked at.
bool open_base(const std::string& path, bool sticky, Base* base, std::string* unsafe, host_fs::Failure* error) {
    owner_check::SafeFolder walk;
    if (!owner_check::open_safe_folder(path, &walk, sticky)) {
        if (walk.why.empty()) {
            error->error = walk.error;
            error->path = walk.at;
        } else {
            *unsafe = host_text::quoted(walk.at) + " " + walk.why;
        }
        return false;
    }
    if (!plain_host_path(walk.real_path)) {
        ::close(walk.fd);
        error->error = EINVAL;
        error->path = walk.real_path;
        return false;
    }
    base->fd = walk.fd;
    base->path = walk.real_path;
    return true;
}

// A private folder under the home, made when missing.
std::string home_base() {
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') return {};
    const std::string cache = host_fs::join(home, ".cache");
    const std::string folder = cache + "/tarnwick";
    if (::mkdir(cache.c_str(), 0700) != 0 && errno != EEXIST) return {};
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
    return folder;
}

bool g_base_said = false;  // the word on a TMPDIR passed over was given

// Where the run's folder goes: TMPDIR (/tmp when it is unset, or names a
// path DOSBox's MOUNT could not take) when nobody else can change it, else a
// folder of the user's own: $XDG_RUNTIME_DIR, then ~/.cache/tarnwick. *note
// says, on the first run only, that TMPDIR was passed over and why.
bool choose_base(Base* base, std::string* note, host_fs::Failure* error) {
    const char* tmp = std::getenv("TMPDIR");
    const std::string first = tmp && plain_host_path(tmp) ? tmp : "/tmp";
    std::string unsafe;
    if (open_base(first, true, base, &unsafe, error)) return true;
    if (unsafe.empty()) return false;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    for (int place = 0; place < 2; ++place) {
        const std::string own = place == 0 ? (runtime && runtime[0] == '/' ? runtime : "") : home_base();
        std::string own_unsafe;
        host_fs::Failure own_error;
        if (own.empty() || !open_base(own, false, base, &own_unsafe, &own_error)) continue;
        if (!g_base_said) {
            *note = "TMPDIR " + host_text::quoted(first) + " is passed over: " + unsafe +
                    ", so another user could change what DOSBox runs there; DOSBox's temporary folders go in " +
                    host_text::quoted(base->path);
            g_base_said = true;
        }
        return true;
    }
    error->error = EACCES;
    error->path = first;
    *note = "no safe folder for DOSBox's temporary folder: TMPDIR " + host_text::quoted(first) + ": " + unsafe +
            "; set TMPDIR to a folder of your own";
    return false;
}

// A fresh name for a run's folder: the prefix, our process number and six
// random characters.
std::string fresh_name() {
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[6] = {};
    if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        const unsigned long mix =
            static_cast<unsigned long>(std::clock()) ^ static_cast<unsigned long>(::time(nullptr));
        for (std::size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<unsigned char>(mix >> (i * 5));
    }
    std::string name = FOLDER_PREFIX + std::to_string(::getpid()) + "-";
    for (unsigned char b : bytes) name += kChars[b % (sizeof kChars - 1)];
    return name;
}

}  // namespace

Outcome run(const Request& request) {
    Base base;
    std::string base_note;
    host_fs::Failure error;
    if (!choose_base(&base, &base_note, &error)) {
        Outcome o = host_failure(error, "DOSBox's temporary folder could not be made");
        if (error.error == EACCES && !base_note.empty()) o.reason = std::move(base_note);
        return o;
    }
    remove_stale_runs(base.fd);
    // Made with O_EXCL's guarantee (mkdirat), opened without following a
    // link, locked for as long as the run lasts; a remover of left-over
    // folders that took it between the two (its lock free) made us try again.
    // The folder's path is made before the folder, so that from its making
    // on, run_folder() can name it without allocating.
    std::string path;
    const std::size_t name_at = base.path.size() + 1;
    Fd held;
    for (int attempt = 0;; ++attempt) {
        path = base.path + "/" + fresh_name();
        const char* name = path.c_str() + name_at;
        if (::mkdirat(base.fd, name, 0700) != 0) {
            if (errno == EEXIST && attempt < 100) continue;
            Outcome o = host_failure({errno, path}, "DOSBox's temporary folder could not be made");
            o.note = std::move(base_note);
            return o;
        }
        g_run_folder = path.c_str();
        Fd fd(::openat(base.fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        int locked = -1;
        while (fd.fd >= 0 && (locked = ::flock(fd.fd, LOCK_EX)) != 0 && errno == EINTR) {
        }
        const int err = errno != 0 ? errno : EIO;
        struct stat st;
        if (locked == 0 && ::fstat(fd.fd, &st) == 0 && st.st_uid == ::geteuid() && still_named(base.fd, name, fd.fd)) {
            std::swap(held.fd, fd.fd);
            break;
        }
        // Not ours to use: what was made goes (unless a remover took it).
        if (fd.fd >= 0 && still_named(base.fd, name, fd.fd)) ::unlinkat(base.fd, name, AT_REMOVEDIR);
        g_run_folder = "";
        if (locked != 0 || attempt >= 100) {
            Outcome o = host_failure({err, path}, "DOSBox's temporary folder could not be made");
            o.note = std::move(base_note);
            return o;
        }
    }
    const RunFolder folder{held.fd, path};
    Outcome result = run_in(request, folder);
    if (int err = remove_run_folder(base.fd, path.c_str() + name_at, held.fd)) {
        result.note = "DOSBox's temporary folder " + host_text::quoted(folder.path) + " could not be removed (" +
                      std::strerror(err) + "); the next DOSBox run removes it";
    }
    if (!base_note.empty()) result.note = result.note.empty() ? base_note : base_note + "; " + result.note;
    g_run_folder = "";
    return result;
}

const char* run_folder() { return g_run_folder; }

}  // namespace dosbox
