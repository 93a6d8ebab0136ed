// Files in a folder of the user's, read and written as a careful installer
// does: every name is an entry of one folder held open, so a link or a
// renamed folder on the way cannot send a write elsewhere; a new file is
// written under a random temporary name made as mkstemp makes it (never
// through a link), its mode set on its descriptor under the user's umask,
// synced, then put in place; a file is replaced only while it still is the
// one that was examined, and what it held can be kept beside it.
//
// Errors come back as a text for the user: what could not be done, the path
// quoted for the terminal, and the system's reason. Shared by tarnwick-setup
// and the menu (its record of saved games), so both write the same way.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

namespace user_files {

// The program that writes, as messages name it ("changed while NAME ran");
// set once at start, before any write.
void set_writer(const std::string& name);

// A descriptor that closes itself.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd();
    Fd(Fd&& other) noexcept : fd_(other.release()) {}
    Fd& operator=(Fd&& other) noexcept;
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_ = -1;
};

// A folder held open, and the path it was opened by (for messages).
struct Folder {
    Fd fd;
    std::string path;
    struct stat st {};
};

// Opens the folder `path` (a link the user named is followed); "" or why
// not, with the errno in *error when given.
std::string open_folder(const std::string& path, Folder* out, int* error = nullptr);

// The names of the folder's entries ("." and ".." left out), or why not: a
// listing that fails part of the way is an error, never a short list.
std::string list_names(const Folder& dir, std::vector<std::string>* names);

// What stands at a name in the folder, as examined once.
struct Existing {
    enum Kind { None, File, Folder, Other } kind = None;  // Other: a link, pipe, device or socket
    std::string name;
    struct stat st {};
    Fd fd;             // File: open for reading
    std::string text;  // File: its first `limit` bytes
    bool whole = false;  // File: text holds all of it
};

// Examines `name` in `dir` without following a link and without waiting on
// a pipe or a device; a regular file is read, at most `limit` bytes. "" or why not.
std::string examine(const Folder& dir, const std::string& name, std::size_t limit, Existing* out);

// What to do with the file a placement replaces or takes away.
enum class OldFile { Remove, Keep };

// Puts `text` at `name` with `mode` (less the umask; the owner's bits of
// `mode` are always kept, as a file this user cannot use is no use). With
// `old` None the file is put in place only if nothing stands there;
// otherwise only in place of the very file `old` examined, unchanged since;
// with OldFile::Keep it then stays beside the new one under
// NAME.tarnwick-old (or NAME.tarnwick-old.2, ...), *kept_as naming it.
// "" or why not; on failure nothing at `name` has changed.
std::string place(const Folder& dir, const std::string& name, const std::string& text, mode_t mode,
                  const Existing& old, OldFile what, std::string* kept_as = nullptr);

// Takes the file `old` examined away from its name, if it still is that file
// unchanged: removed, or kept under a backup name as place() keeps one.
std::string take_away(const Folder& dir, const Existing& old, OldFile what, std::string* kept_as = nullptr);

// The start of the temporary names tarnwick-setup's files are written under
// (then the process's id, '-', random letters).
inline constexpr char kTemporaryPrefix[] = ".tarnwick-setup-";

// A new empty file of our own in `dir` under a temporary name made with
// O_EXCL (never through a link), mode 0600, open for writing; its name in
// *name. 0 or the errno.
int make_temporary(const Folder& dir, std::string* name, Fd* out, const char* prefix = kTemporaryPrefix);

// Writes all of `text` to `fd`; 0 or the errno (EIO for a write that wrote nothing).
int write_all(int fd, const std::string& text);

// Removes what earlier runs that died left in `dir` under temporary names
// with `prefix`: only regular files of this user's whose process is gone,
// never through a link.
void remove_leftovers(const Folder& dir, const char* prefix = kTemporaryPrefix);

// Makes the folder `path` and any missing folders above it (as mkdir -p),
// *made telling whether `path` itself was made. "" or why not.
std::string make_folders(const std::string& path, bool* made);

// Makes the folder `name` in `dir` (mode 0777 less the umask). "" or why not.
std::string make_folder(const Folder& dir, const std::string& name);

// The process's umask, read without changing it for long.
mode_t current_umask();

// The host path of `name` in `dir`, quoted for the terminal.
std::string shown(const Folder& dir, const std::string& name);

}  // namespace user_files
