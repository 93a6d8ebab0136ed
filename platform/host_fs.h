// Small host file-system helpers behind the DOS drives: folder listings with
// the DOS view of each entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <sys/stat.h>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host_failure.h"

namespace host_fs {

// One entry of a folder as a Listing holds it: views into the listing,
// valid while it lives.
struct Name {
    std::string_view host_name;
    std::string_view dos_name;  // upper-case 8.3 name or alias
    bool is_dir = false;
    bool hidden = false;  // host name starts with '.'
};

// An entry with what only the file itself tells (these change without the
// folder changing).
struct Entry {
    std::string host_name;
    std::string dos_name;
    bool is_dir = false;
    bool hidden = false;
    bool read_only = false;  // this user may not write it
    std::uint64_t size = 0;
};

// The folders and regular files (links followed) of a host folder, in no
// particular order; sockets, pipes, devices and links to nothing (or to
// themselves) are left out. A folder that cannot be opened or read to its
// end, or an entry that cannot be examined, gives no entries and *why (when
// given) says why (the folder, or the entry that could not be examined): a
// listing is never silently short.
std::vector<Entry> list(const std::string& folder, Failure* why = nullptr);

// One folder's names, with lookups in logarithmic time. The names live in
// large blocks of text and the entries in one array, so a folder of a
// hundred thousand entries costs a few allocations, not one per name.
class Listing {
public:
    // A folder's entries as it gives them, collected before the listing is
    // made; their names go into blocks that never move.
    class Entries {
    public:
        void add(std::string_view host_name, bool is_dir);

    private:
        friend class Listing;
        std::vector<std::unique_ptr<char[]>> blocks_;
        char* free_ = nullptr;  // the last block's room
        std::size_t room_ = 0;
        std::vector<std::string_view> names_;
        std::vector<bool> dirs_;
    };

    // Gives every entry its DOS name (dos::folder_names).
    explicit Listing(Entries entries);
    Listing(const Listing&) = delete;
    Listing& operator=(const Listing&) = delete;

    // In ascending order of DOS names.
    const std::vector<Name>& names() const { return names_; }
    // The entry `name` stands for: its DOS name (aliases included), else its
    // host name, both without regard to case; null when none.
    const Name* find(std::string_view name) const;
    // The entry whose host name is exactly `host_name`, null when none.
    const Name* find_host(std::string_view host_name) const;

private:
    // The entries in order of their host names without regard to case (then
    // in byte order), made on the first lookup by host name.
    const std::vector<std::uint32_t>& by_host() const;

    std::vector<std::unique_ptr<char[]>> host_text_;
    std::string dos_text_;
    std::vector<Name> names_;
    mutable std::vector<std::uint32_t> by_host_;
    mutable bool by_host_made_ = false;
};

// The listing of `folder` (what list would give, without sizes and access
// rights), shared with earlier calls while the folder is unchanged: the same
// folder (device and inode), the same change and modification times, and no
// link in it pointing elsewhere. A listing read within a moment of the
// folder's last change is never reused, since a change in the same clock tick
// keeps the times as they are. Null when the folder cannot be read in full,
// with *why (when given) saying why (ENOENT or ENOTDIR when it is no folder);
// a failed read is never kept.
std::shared_ptr<const Listing> cached_list(const std::string& folder, Failure* why = nullptr);

// The entry `name` of `folder` with its size and write permission read now;
// false when it is gone or cannot be examined (errno tells which).
bool entry_details(const std::string& folder, const Name& name, Entry* out);

// How many times cached_list has read a folder from the disk, for tests and
// measurements of the cache.
std::uint64_t folder_reads();

// What cached_list decides on. Tests replace these to play out every rule
// whatever timestamps the file system under them keeps; the program never does.
struct Stamp {
    std::uint64_t dev = 0;
    std::uint64_t ino = 0;
    timespec ctime{};
    timespec mtime{};
};
struct CacheInputs {
    // The folder's stamp (links followed): 0, ENOTDIR when it is no folder,
    // or the errno of the failure.
    std::function<int(const std::string& folder, Stamp* out)> stamp;
    // The coarse clock file times are stamped with, and its tick.
    std::function<timespec()> now;
    std::int64_t tick_ns = 0;
};
// The host's own: stat, and CLOCK_REALTIME_COARSE with its resolution (at
// least a millisecond).
CacheInputs host_cache_inputs();
// Puts `inputs` in force and empties the cache.
void set_cache_inputs(CacheInputs inputs);

// How open_regular ended when it gave no descriptor.
struct Opening {
    int error = 0;           // errno of the call that failed; 0 when none did
    bool examining = false;  // that call came after the open (fstat, fcntl)
};
// Opens `name` for reading, relative to the folder `dir_fd` (AT_FDCWD: a
// path as it stands), as a regular file only: the open never waits on a
// pipe or device put in its place (O_NONBLOCK, taken off once fstat shows a
// regular file). A link in the name's last part is followed only when
// `follow_link` (else ELOOP). The descriptor (close-on-exec) with *st its
// status; -1 when the host refused (how->error), or when no regular file
// stands there (how->error 0; *st says what does).
int open_regular(int dir_fd, const std::string& name, bool follow_link, struct stat* st, Opening* how);

// Reads `fd` to its end, or until more than `limit` bytes are read (then
// *text holds limit + 1 of them): 0, or the errno of a read that failed,
// with what came before it in *text. Interruptions are read through.
int read_up_to(int fd, std::size_t limit, std::string* text);

// fread of up to `n` bytes that tells a read error from the end of the file:
// interruptions (EINTR) are read through, up to ten in a row without progress;
// on any other error *error gets its errno (when it holds none yet) and the
// bytes read so far are returned.
std::size_t read_bytes(std::FILE* f, void* buf, std::size_t n, int* error);

// Why someone other than this user could change the file or folder with
// this status (put another program in its place, say): "" when it belongs to
// this user or root and neither its group nor others may write it; else
// "belongs to user 1001 (bob)" or "may be written by its group and others
// (mode 0775)".
std::string others_may_change(const struct stat& st);

// folder + '/' + name, without doubling the slash of "/".
std::string join(const std::string& folder, std::string_view name);

// The folder holding `path` (an absolute path without a trailing slash):
// "/" for "/x" and for a path with no slash in it.
std::string parent(const std::string& path);

// 0 when `path` is a folder (links followed), ENOTDIR when it is something
// else, ENOENT when there is nothing, or the errno of a failure to look.
int dir_status(const std::string& path);

}  // namespace host_fs
