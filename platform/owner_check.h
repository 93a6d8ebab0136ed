// Whether another local user could change a folder or a file this user is
// about to run or write in: the folder itself and every folder on the way to
// it from /, as OpenSSH's StrictModes looks at a key's folders. Shared by the
// menu (DOOM.EXE's folder, DOSBox's temporary folder) and tarnwick-setup.
#pragma once

#include <sys/stat.h>

#include <string>

namespace owner_check {

// Why a folder on the way to a file of ours is unsafe, "" when it is not:
// it belongs to another user than this one or root, or others may write it
// without the sticky bit (a sticky folder such as /tmp is fine when it is
// root's or ours: nobody can take our entries out of it).
std::string folder_on_way_problem(const struct stat& st);

// A folder opened by walking its real path from / one name at a time
// (openat with O_NOFOLLOW at each step, so a link swapped in on the way
// stops the walk rather than leading elsewhere), each folder examined on
// its descriptor as it is reached.
struct SafeFolder {
    int fd = -1;             // the folder (O_RDONLY | O_DIRECTORY | O_CLOEXEC); the caller closes it
    std::string real_path;   // its real path: what the walk opened
    struct stat st {};       // its status
    // When the walk stopped: the errno of a failure to resolve or open
    // (ENOENT, ELOOP for a link swapped in, ...), or 0 with `why` set.
    int error = 0;
    std::string at;   // the folder it stopped at (a real path)
    std::string why;  // why another user could change it: "belongs to user 1001 (bob)", "may be written by ..."
    bool at_end = false;  // `at` is the folder asked for itself, not one on the way
};

// Opens `path` (links followed, to its real path) as above; true with
// out->fd set when neither it nor any folder on the way can be changed by
// another user. A folder on the way is safe when it belongs to this user or
// root and only its owner may write it, or, as /tmp, it is sticky and
// belongs to this user or root (others may add names there but not take
// ours). The folder itself must belong to this user or root and be written
// by its owner only (host_fs::others_may_change), or, with `sticky_end`,
// may be sticky like the folders on the way. False with error or why set.
bool open_safe_folder(const std::string& path, SafeFolder* out, bool sticky_end = false);

// open_safe_folder for a folder that must be this user's own: the open
// descriptor (O_DIRECTORY, close-on-exec) with its status in *st, or -1
// with the reason in *why (the folder quoted, and what is wrong or the
// system's reason), with the errno of a failure to look in *error (0 for an
// unsafe folder).
int open_own_folder(const std::string& path, struct stat* st, std::string* why, int* error = nullptr);

// What this user can do about a file or folder at `path` with this status
// that others could change (`why`, as host_fs::others_may_change says it):
// take the write permission of others away when it is this user's own and
// not a shared sticky place, else use a folder of their own (another's, or
// root's, is not theirs to change).
std::string fix(const std::string& path, const struct stat& st, const std::string& why);

}  // namespace owner_check
