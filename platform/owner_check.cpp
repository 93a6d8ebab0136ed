/*
 * Walks a resolved path down from /, opening each folder relative to the one before, and stops at
 * the first that another user could change. The walk leaves either an open descriptor or the
 * reason it stopped in a SafeFolder; open_own_folder turns that into a message and also requires
 * ownership. Reasons are plain text, and two functions here branch on how that text begins.
 */
#include "owner_check.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <cstdlib>
#include <memory>

#include "host_fs.h"
#include "host_text.h"

namespace owner_check {

namespace {

// Why another user could change the folder, "" when nobody could.
std::string folder_problem(const struct stat& st, bool sticky_ok) {
    return sticky_ok ? folder_on_way_problem(st) : host_fs::others_may_change(st);
}

// Takes over fd and closes it, so a stopped walk leaves no descriptor open; the constant false
// lets callers return the call itself.
bool stop(SafeFolder* out, int fd, const std::string& at, int error, std::string why = {}) {
    if (fd >= 0) ::close(fd);
    out->fd = -1;
    out->at = at;
    out->error = error;
    out->why = std::move(why);
    return false;
}

}  // namespace

std::string folder_on_way_problem(const struct stat& st) {
    const std::string owner = host_fs::others_may_change(st);
    // Tested before the sticky bit, since a folder's owner can remove entries from it even when it
    // is sticky. Relies on the exact wording from others_may_change.
    if (owner.rfind("belongs to", 0) == 0) return owner;
    // Written by others but sticky: only the owner of an entry may take it away.
    if (!owner.empty() && (st.st_mode & S_ISVTX) == 0) return owner;
    return {};
}

bool open_safe_folder(const std::string& path, SafeFolder* out, bool sticky_end) {
    *out = SafeFolder{};
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    // EIO stands in for an errno of 0, because error 0 means that why is set.
    if (!real) return stop(out, -1, path, errno != 0 ? errno : EIO);
    out->real_path = real.get();
    const std::string& full = out->real_path;

    int fd = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return stop(out, -1, "/", errno);
    std::string at = "/";
    std::size_t pos = 1;
    for (;;) {
        struct stat st;
        if (::fstat(fd, &st) != 0) return stop(out, fd, at, errno);
        if (!S_ISDIR(st.st_mode)) return stop(out, fd, at, ENOTDIR);
        const bool end = pos >= full.size();
        // For /a/b, / and a may be sticky, while b may be only with sticky_end.
        const std::string why = folder_problem(st, !end || sticky_end);
        if (!why.empty()) {
            out->at_end = end;
            out->st = st;
            return stop(out, fd, at, 0, why);
        }
        if (end) {
            out->fd = fd;
            out->st = st;
            return true;
        }
        std::size_t slash = full.find('/', pos);
        if (slash == std::string::npos) slash = full.size();
        const std::string name = full.substr(pos, slash - pos);
        // With /a/b, pos goes 1, 3, 5; 5 is past the size of 4, so b is the end. For / alone the
        // first pass is already the end.
        pos = slash + 1;
        int next;
        do {
            next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        } while (next < 0 && errno == EINTR);
        // Saved at once, as building the longer path could change errno.
        const int err = errno;
        at = host_fs::join(at, name);
        if (next < 0) return stop(out, fd, at, err);
        ::close(fd);
        fd = next;
    }
}

int open_own_folder(const std::string& path, struct stat* st, std::string* why, int* error) {
    if (error) *error = 0;
    SafeFolder walk;
    if (!open_safe_folder(path, &walk)) {
        if (walk.why.empty()) {
            *why = "cannot open the folder " + host_text::quoted(walk.at) + ": " + std::strerror(walk.error);
            if (error) *error = walk.error;
        } else {
            *why = host_text::quoted(walk.at) + " " + walk.why + ": another user could change what is in it";
        }
        return -1;
    }
    *st = walk.st;
    // The walk also accepts root's folders, so ownership is checked separately here.
    if (st->st_uid != ::geteuid()) {
        ::close(walk.fd);
        *why = host_text::quoted(walk.real_path) + " is not your own folder";
        return -1;
    }
    return walk.fd;
}

std::string fix(const std::string& path, const struct stat& st, const std::string& why) {
    if (why.empty()) return {};
    if (st.st_uid == ::geteuid() && !(st.st_mode & S_ISVTX) && why.rfind("belongs to", 0) != 0)
        return "take their write permission away with: chmod go-w " + host_text::shell_word(path);
    return "use a folder of your own";
}

}  // namespace owner_check
