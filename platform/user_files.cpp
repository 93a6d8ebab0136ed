#include "user_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <time.h>
#include <unistd.h>

#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host_fs.h"
#include "host_text.h"

namespace user_files {

Fd::~Fd() {
    if (fd_ >= 0) ::close(fd_);
}

Fd& Fd::operator=(Fd&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.release();
    }
    return *this;
}

namespace {

std::string& writer() {
    static std::string name = "tarnwick";
    return name;
}

std::string failed(const std::string& what, const std::string& path, int error) {
    return what + " " + host_text::quoted(path) + ": " + std::strerror(error);
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Unchanged since examined: the same file, size and modification time (not
// the change time, which a rename moves on).
bool unchanged(const struct stat& a, const struct stat& b) {
    return same_file(a, b) && a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// A name nobody can guess, for a file of our own in the folder: the prefix,
// this process's id (so that a later run tells a leftover of a run that
// died from a file still in use) and random letters.
std::string random_name(const char* prefix = kTemporaryPrefix) {
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[12];
    if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        // Without the kernel's randomness: the clock and the process, which
        // O_EXCL still makes safe, only easier to collide with.
        struct timespec ts {};
        ::clock_gettime(CLOCK_REALTIME, &ts);
        static unsigned long counter = 0;
        unsigned long long v = static_cast<unsigned long long>(ts.tv_nsec) ^
                               (static_cast<unsigned long long>(ts.tv_sec) << 20) ^
                               (static_cast<unsigned long long>(::getpid()) << 40) ^ (++counter * 0x9E3779B97F4A7C15ULL);
        for (unsigned char& b : bytes) {
            b = static_cast<unsigned char>(v);
            v = v * 6364136223846793005ULL + 1442695040888963407ULL;
        }
    }
    std::string name = std::string(prefix) + std::to_string(::getpid()) + "-";
    for (unsigned char b : bytes) name += kLetters[b % (sizeof kLetters - 1)];
    return name;
}

}  // namespace

int make_temporary(const Folder& dir, std::string* name, Fd* out, const char* prefix) {
    for (int tries = 0; tries < 100; ++tries) {
        *name = random_name(prefix);
        const int fd = ::openat(dir.fd.get(), name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            *out = Fd(fd);
            return 0;
        }
        if (errno != EEXIST && errno != EINTR) return errno;
    }
    return EEXIST;
}

int write_all(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return EIO;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

namespace {

// Removes our temporary file, if the name still is it (when its status is
// unknown, a failure to look at it, the name alone: made with O_EXCL in a
// folder only we may write, it is ours). A failed removal is tried once more;
// what still stays goes with the next run (remove_leftovers).
void drop_temporary(const Folder& dir, const std::string& name, const struct stat& ours) {
    for (int tries = 0; tries < 2; ++tries) {
        struct stat st;
        if (::fstatat(dir.fd.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) return;
        } else if (ours.st_ino != 0 && !same_file(st, ours)) {
            return;
        }
        if (::unlinkat(dir.fd.get(), name.c_str(), 0) == 0 || errno == ENOENT) return;
    }
}

// renameat2 with a flag; EINVAL/ENOSYS/ENOTSUP/EPERM... say the folder's file
// system does not know the flag.
int rename_with(const Folder& dir, const std::string& from, const std::string& to, unsigned flags) {
    for (;;) {
        if (::renameat2(dir.fd.get(), from.c_str(), dir.fd.get(), to.c_str(), flags) == 0) return 0;
        if (errno != EINTR) return errno;
    }
}

bool unsupported(int error) { return error == EINVAL || error == ENOSYS || error == ENOTSUP; }

// Moves `from` to a name no entry has yet: `to` itself, or nothing when it
// is taken. Where renameat2 has no RENAME_NOREPLACE, a hard link and the
// removal of the old name do the same.
int rename_new(const Folder& dir, const std::string& from, const std::string& to) {
    int e = rename_with(dir, from, to, RENAME_NOREPLACE);
    if (!unsupported(e)) return e;
    if (::linkat(dir.fd.get(), from.c_str(), dir.fd.get(), to.c_str(), 0) != 0) return errno;
    if (::unlinkat(dir.fd.get(), from.c_str(), 0) != 0) {
        const int err = errno;
        ::unlinkat(dir.fd.get(), to.c_str(), 0);
        return err;
    }
    return 0;
}

// Moves `from` to the first free backup name of `name`.
int keep_beside(const Folder& dir, const std::string& from, const std::string& name, std::string* kept_as) {
    for (int n = 1; n < 1000; ++n) {
        const std::string to = name + ".tarnwick-old" + (n == 1 ? "" : "." + std::to_string(n));
        const int e = rename_new(dir, from, to);
        if (e == 0) {
            if (kept_as) *kept_as = to;
            return 0;
        }
        if (e != EEXIST) return e;
    }
    return EEXIST;
}

// Whether the file `old` examined is still as it was: its descriptor reads
// the same bytes, and `st` (what now stands where it was put) is that file.
bool still_as_examined(const Existing& old, const struct stat& st) {
    if (old.kind != Existing::File) return unchanged(st, old.st);
    struct stat now;
    if (::fstat(old.fd.get(), &now) != 0 || !unchanged(now, old.st) || !same_file(st, old.st)) return false;
    std::string again(old.text.size() + 1, '\0');
    std::size_t got = 0;
    while (got < again.size()) {
        const ssize_t n = ::pread(old.fd.get(), &again[got], again.size() - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    again.resize(got);
    return old.whole ? again == old.text : again.compare(0, old.text.size(), old.text) == 0;
}

// After a placement: the name holds our file, not one someone else put in
// its place on the way (only a folder others may write allows that).
std::string ours_in_place(const Folder& dir, const std::string& name, const struct stat& ours) {
    struct stat st;
    if (::fstatat(dir.fd.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return failed("cannot examine what was written to", host_fs::join(dir.path, name), errno);
    if (same_file(st, ours)) return {};
    return shown(dir, name) + " was replaced by someone else while " + writer() + " wrote it; it is not the file made (run " +
           writer() + " again in a folder only you may write)";
}

std::string changed_meanwhile(const Folder& dir, const std::string& name) {
    return shown(dir, name) + " changed while " + writer() + " ran; left as it is (run " + writer() + " again)";
}

}  // namespace

void set_writer(const std::string& name) { writer() = name; }

mode_t current_umask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

std::string shown(const Folder& dir, const std::string& name) { return host_text::quoted(host_fs::join(dir.path, name)); }

std::string open_folder(const std::string& path, Folder* out, int* error) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    const int e = errno;
    if (error) *error = fd < 0 ? e : 0;
    if (fd < 0) return failed("cannot open the folder", path, e);
    out->fd = Fd(fd);
    out->path = path;
    if (::fstat(fd, &out->st) != 0) {
        if (error) *error = errno;
        return failed("cannot examine", path, errno);
    }
    return {};
}

std::string list_names(const Folder& dir, std::vector<std::string>* names) {
    names->clear();
    const int fd = ::openat(dir.fd.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return failed("cannot list", dir.path, errno);
    DIR* d = ::fdopendir(fd);
    if (d == nullptr) {
        const int e = errno;
        ::close(fd);
        return failed("cannot list", dir.path, e);
    }
    std::string error;
    for (;;) {
        errno = 0;
        const struct dirent* e = ::readdir(d);
        if (e == nullptr) {
            if (errno != 0) error = failed("cannot list", dir.path, errno);
            break;
        }
        const std::string n = e->d_name;
        if (n != "." && n != "..") names->push_back(n);
    }
    ::closedir(d);
    if (!error.empty()) names->clear();
    return error;
}

std::string examine(const Folder& dir, const std::string& name, std::size_t limit, Existing* out) {
    *out = Existing{};
    out->name = name;
    if (::fstatat(dir.fd.get(), name.c_str(), &out->st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return {};
        return failed("cannot examine", host_fs::join(dir.path, name), errno);
    }
    if (S_ISDIR(out->st.st_mode)) {
        out->kind = Existing::Folder;
        return {};
    }
    if (!S_ISREG(out->st.st_mode)) {
        out->kind = Existing::Other;
        return {};
    }
    // Should a pipe or device take the file's place meanwhile, the open does
    // not wait on it, and its status tells it apart.
    struct stat st;
    host_fs::Opening how;
    const int fd = host_fs::open_regular(dir.fd.get(), name, false, &st, &how);
    if (fd < 0) {
        if (how.examining) return failed("cannot examine", host_fs::join(dir.path, name), how.error);
        if (how.error == 0 || how.error == ELOOP || how.error == ENXIO) return changed_meanwhile(dir, name);
        return failed("cannot open", host_fs::join(dir.path, name), how.error);
    }
    out->fd = Fd(fd);
    if (!same_file(st, out->st)) return changed_meanwhile(dir, name);
    out->st = st;
    out->kind = Existing::File;
    std::string text;
    if (const int e = host_fs::read_up_to(fd, limit, &text); e != 0)
        return failed("cannot read", host_fs::join(dir.path, name), e);
    const std::size_t got = text.size();
    out->whole = got <= limit;
    text.resize(out->whole ? got : limit);
    out->text = std::move(text);
    return {};
}

std::string place(const Folder& dir, const std::string& name, const std::string& text, mode_t mode,
                  const Existing& old, OldFile what, std::string* kept_as) {
    const std::string target = host_fs::join(dir.path, name);
    std::string tmp;
    Fd fd;
    if (const int e = make_temporary(dir, &tmp, &fd); e != 0) return failed("cannot write", target, e);
    struct stat ours {};
    int e = ::fstat(fd.get(), &ours) == 0 ? 0 : errno;
    const mode_t owner = mode & S_IRWXU;
    if (e == 0 && ::fchmod(fd.get(), ((mode & ~current_umask()) | owner) & 07777) != 0) e = errno;
    if (e == 0) e = write_all(fd.get(), text);
    if (e == 0 && ::fsync(fd.get()) != 0 && errno != EINVAL && errno != EROFS) e = errno;
    if (e == 0 && ::close(fd.release()) != 0 && errno != EINTR) e = errno;
    if (e != 0) {
        drop_temporary(dir, tmp, ours);
        return failed("cannot write", target, e);
    }

    if (old.kind == Existing::None) {
        e = rename_new(dir, tmp, name);
        if (e != 0) {
            drop_temporary(dir, tmp, ours);
            if (e == EEXIST) return shown(dir, name) + " appeared while " + writer() + " ran; left as it is";
            return failed("cannot write", target, e);
        }
        return ours_in_place(dir, name, ours);
    }

    // The new file and the old one trade places at once; the old one, now
    // under our temporary name, must be the one examined, else they trade back.
    e = rename_with(dir, tmp, name, RENAME_EXCHANGE);
    if (e == ENOENT) {
        drop_temporary(dir, tmp, ours);
        return changed_meanwhile(dir, name);
    }
    if (unsupported(e)) {
        // A file system without the exchange: the check is made just before.
        struct stat now;
        if (::fstatat(dir.fd.get(), name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) {
            e = errno;
            drop_temporary(dir, tmp, ours);
            return failed("cannot examine", target, e);
        }
        if (!still_as_examined(old, now)) {
            drop_temporary(dir, tmp, ours);
            return changed_meanwhile(dir, name);
        }
        if (what == OldFile::Keep) {
            std::string backup;
            for (int n = 1; n < 1000; ++n) {
                backup = name + ".tarnwick-old" + (n == 1 ? "" : "." + std::to_string(n));
                if (::linkat(dir.fd.get(), name.c_str(), dir.fd.get(), backup.c_str(), 0) == 0) {
                    e = 0;
                    break;
                }
                e = errno;
                if (e != EEXIST) break;
            }
            if (e != 0) {
                drop_temporary(dir, tmp, ours);
                return failed("cannot keep a copy of", target, e);
            }
            if (kept_as) *kept_as = backup;
        }
        if (::renameat(dir.fd.get(), tmp.c_str(), dir.fd.get(), name.c_str()) != 0) {
            e = errno;
            drop_temporary(dir, tmp, ours);
            return failed("cannot write", target, e);
        }
        return ours_in_place(dir, name, ours);
    }
    if (e != 0) {
        drop_temporary(dir, tmp, ours);
        return failed("cannot write", target, e);
    }
    // From here the old file stands under our temporary name: whatever goes
    // wrong, out of memory included, it goes back.
    const auto put_back = [&] {
        if (rename_with(dir, tmp, name, RENAME_EXCHANGE) == 0) drop_temporary(dir, tmp, ours);
    };
    try {
        struct stat moved;
        const bool looked = ::fstatat(dir.fd.get(), tmp.c_str(), &moved, AT_SYMLINK_NOFOLLOW) == 0;
        const int look_error = errno;
        if (!looked || !still_as_examined(old, moved)) {
            put_back();
            return looked ? changed_meanwhile(dir, name) : failed("cannot examine", target, look_error);
        }
        e = what == OldFile::Keep ? keep_beside(dir, tmp, name, kept_as)
                                  : (::unlinkat(dir.fd.get(), tmp.c_str(), 0) == 0 ? 0 : errno);
        if (e != 0) {
            // The old file goes back; the new one is dropped.
            put_back();
            return failed(what == OldFile::Keep ? "cannot keep a copy of" : "cannot replace", target, e);
        }
    } catch (...) {
        put_back();
        throw;
    }
    return ours_in_place(dir, name, ours);
}

std::string take_away(const Folder& dir, const Existing& old, OldFile what, std::string* kept_as) {
    const std::string path = host_fs::join(dir.path, old.name);
    std::string tmp = random_name();
    int e = rename_new(dir, old.name, tmp);
    if (e == ENOENT) return changed_meanwhile(dir, old.name);
    if (e != 0) return failed("cannot remove", path, e);
    // From here the file stands under our temporary name: whatever goes
    // wrong, out of memory included, it goes back.
    try {
        struct stat moved;
        const bool looked = ::fstatat(dir.fd.get(), tmp.c_str(), &moved, AT_SYMLINK_NOFOLLOW) == 0;
        const int look_error = errno;
        if (!looked || !still_as_examined(old, moved)) {
            rename_new(dir, tmp, old.name);
            return looked ? changed_meanwhile(dir, old.name) : failed("cannot examine", path, look_error);
        }
        e = what == OldFile::Keep ? keep_beside(dir, tmp, old.name, kept_as)
                                  : (::unlinkat(dir.fd.get(), tmp.c_str(), 0) == 0 ? 0 : errno);
        if (e != 0) {
            rename_new(dir, tmp, old.name);
            return failed(what == OldFile::Keep ? "cannot keep a copy of" : "cannot remove", path, e);
        }
    } catch (...) {
        rename_new(dir, tmp, old.name);
        throw;
    }
    return {};
}

void remove_leftovers(const Folder& dir, const char* prefix) {
    std::vector<std::string> names;
    if (!list_names(dir, &names).empty()) return;
    const std::size_t len = std::strlen(prefix);
    for (const std::string& n : names) {
        if (n.compare(0, len, prefix) != 0) continue;
        // PREFIX, the process id, '-': a process that is gone.
        const std::size_t dash = n.find('-', len);
        if (dash == std::string::npos || dash == len) continue;
        const std::string digits = n.substr(len, dash - len);
        if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 9) continue;
        const pid_t pid = static_cast<pid_t>(std::stol(digits));
        if (pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
        // Only a regular file of this user's: a link is never followed, nor
        // anything of someone else's taken away.
        struct stat st;
        if (::fstatat(dir.fd.get(), n.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != ::geteuid())
            continue;
        ::unlinkat(dir.fd.get(), n.c_str(), 0);
    }
}

std::string make_folders(const std::string& path, bool* made) {
    *made = false;
    std::string at;
    std::size_t from = 0;
    while (from <= path.size()) {
        std::size_t end = path.find('/', from);
        if (end == std::string::npos) end = path.size();
        at = path.substr(0, end);
        from = end + 1;
        if (at.empty() || at.back() == '/' || end == 0) continue;
        if (::mkdir(at.c_str(), 0777) == 0) {
            *made = end == path.size();
            continue;
        }
        const int e = errno;
        if (e != EEXIST) return failed("cannot make the folder", at, e);
        struct stat st;
        if (::stat(at.c_str(), &st) != 0) return failed("cannot examine", at, errno);
        if (!S_ISDIR(st.st_mode)) return failed("cannot make the folder", path, ENOTDIR);
    }
    return {};
}

std::string make_folder(const Folder& dir, const std::string& name) {
    if (::mkdirat(dir.fd.get(), name.c_str(), 0777) != 0) return failed("cannot make the folder", host_fs::join(dir.path, name), errno);
    return {};
}

}  // namespace user_files
