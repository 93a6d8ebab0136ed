// DOS drives, directories and files on top of host folders.
//
// Drives A: to Z: map onto host folders: TARNWICK_DRIVE_<LETTER>=FOLDER maps a
// drive, an empty value unmaps it; the defaults are C: = $HOME and Z: = /.
// The map is read on first use. At that moment the current drive becomes the
// mapped drive whose folder holds the host's working folder most closely, with
// that folder as its current directory; every other drive starts at its root.
// The host's working folder itself never changes.
//
// Names: lookups ignore case; names are reported upper-case; host names that
// are no valid 8.3 names are reported (and can be used) as aliases (see
// dos_names in dos_path.h). Host names starting with '.' are hidden. Only
// regular files (or links to them) and folders are seen; sockets, pipes and
// devices are never listed or opened.
//
// A folder's listing is read once and kept while the folder is unchanged (see
// host_fs::cached_list), so a path lookup costs about the same in a folder
// of a hundred thousand entries as in one of ten.
//
// Failing calls set the DOS-style last error number (see DosError), kept apart
// from errno.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "host_failure.h"

namespace host_fs {
class Listing;
}

namespace dos {

// DOS error numbers used by this layer.
enum DosError : int {
    ERR_NONE = 0,
    ERR_FILE_NOT_FOUND = 2,
    ERR_PATH_NOT_FOUND = 3,
    ERR_TOO_MANY_OPEN = 4,
    ERR_ACCESS_DENIED = 5,
    ERR_NO_MEMORY = 8,  // also: command tail too long
    ERR_BAD_FORMAT = 11,
    ERR_BAD_ACCESS_CODE = 12,
    ERR_INVALID_DRIVE = 15,
    ERR_NO_MORE_FILES = 18,
    ERR_GENERAL_FAILURE = 31,
    ERR_INVALID_PARAMETER = 87,
};

// Longest command tail a program can be given; a longer one fails with
// ERR_NO_MEMORY.
inline constexpr std::size_t MAX_COMMAND_TAIL = 126;

// The DOS error number closest to a host errno value.
int error_from_errno(int host_errno);

int last_error();
// Sets the last error number and forgets the host's reason.
void set_last_error(int error);

// The host's reason for the last failure, when the host refused something
// (a folder that could not be listed, a file that could not be opened or
// read): its errno and the host path it was about. error is 0 when the
// failure was the layer's own (a name not found, a bad drive).
const host_fs::Failure& host_error();
// Sets the last error number from a host errno, with the reason kept.
void set_host_error(int host_errno, const std::string& host_path);
void set_host_error(const host_fs::Failure& why);

// Re-reads the drive map from the environment and the host working folder,
// forgetting every current directory. For tests that change the environment.
void reset_drives();

// Current drive number, 0 for A:.
int getdisk();
// Selects drive `drive` (0 = A:); a number naming no mapped drive (negative,
// 26 and above, or unmapped) changes nothing.
void setdisk(int drive);
// True when the drive number names a mapped drive.
bool drive_mapped(int drive);
// Host folder drive `drive` maps to, "" when unmapped.
std::string drive_root(int drive);

// Current directory of the current drive, DOS names joined by '\', with no
// leading backslash; "" at the root.
std::string getcurdir();
// Current directory of drive `drive` in the same form ("" when unmapped).
std::string getcurdir(int drive);

// Changes the current directory of the drive the path names (the current
// drive when it names none); the current drive does not change. Relative
// paths start at that drive's current directory; "." and ".." work. 0 on
// success, -1 (last error 3 or 15) when the path names no directory; an empty
// path fails.
int chdir(const std::string& path);

// Host path that a DOS path names: existing parts resolved case-insensitively
// and through aliases, parts that do not exist appended as given. "" (and
// last error 3 or 15) when the drive is unmapped or the path leaves the
// drive's root or passes through something that is not a folder.
std::string host_path(const std::string& dos_path);

// The DOS path of an existing host folder on the current drive map: the
// drive whose folder holds it most closely, then each folder by the DOS name
// it is listed by ('/home/u/My Maps' is C:\MYMAPS~1 with C: at /home/u). ""
// when no mapped drive holds it or it is no folder.
std::string dos_path_of(const std::string& host_folder);

// The host name of the existing entry a DOS path names (its last part, a
// file or a folder), looked up like every other path: case-insensitively and
// through aliases. So the alias C:\ADDONS\EVITER~1.WAD gives
// "Eviternity Episode One.wad". "" (and the last error set) when the path
// names nothing or names a drive's root.
std::string host_name(const std::string& dos_path);

// Opens a regular file by DOS path. Modes "r" and "rt" read text (carriage
// returns dropped, Ctrl-Z ends the file), "rb" reads binary. Null (with the
// last error set, and host_error() when the host refused) when the path
// names no regular file or the mode is not one of those. A read error shows
// as one (ferror), never as the end of the file.
std::FILE* fopen(const std::string& dos_path, const char* mode);

// Attribute bits of directory entries and search masks.
enum Attrib : unsigned {
    FA_NORMAL = 0x00,
    FA_RDONLY = 0x01,  // no write permission for this user
    FA_HIDDEN = 0x02,  // host name starts with '.'
    FA_SYSTEM = 0x04,  // never set here
    FA_LABEL = 0x08,   // never set here
    FA_DIREC = 0x10,
    FA_ARCH = 0x20,    // never set here
};

// One directory search. find_first fills it; find_next moves it on.
struct FindRecord {
    std::string name;  // DOS name, at most 12 characters
    // Attrib bits of the entry found and its size in bytes, clipped to 32
    // bits: read from the file when asked (0 when it is gone by then), so a
    // search that wants names only costs no call per file.
    unsigned attrib() const;
    std::uint32_t size() const;
    // Search state: the folder's listing, what is looked for, and where in
    // the listing (ascending name order) the search stands.
    std::string folder;
    std::shared_ptr<const host_fs::Listing> listing;
    std::string wanted;
    unsigned mask = 0;
    std::size_t next = 0;   // where the search goes on
    std::size_t found = 0;  // the entry reported last, when next > 0
};

// Starts a search for `pattern` (a DOS path whose last part may hold
// wildcards). Files are found whatever their read-only bit; hidden entries
// and folders only when `attrib` holds FA_HIDDEN / FA_DIREC. Matches come in
// ascending order of their DOS names ("." and ".." are not reported).
// 0 when an entry was found, -1 otherwise (last error 18, or 3 / 15 when the
// folder cannot be searched; when the host could not list a folder on the
// way, the number for its errno and host_error()).
int find_first(const std::string& pattern, FindRecord* record, unsigned attrib);
// Next match of the search: 0 when found, -1 (last error 18) at the end.
int find_next(FindRecord* record);

}  // namespace dos
