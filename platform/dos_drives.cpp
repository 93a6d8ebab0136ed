#include "dos_drives.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "dos_machine.h"
#include "dos_path.h"
#include "host_fs.h"

namespace dos {

namespace {

constexpr int DRIVES = dos_machine::kDrives;

struct DriveMap {
    bool ready = false;
    std::string root[DRIVES];  // canonical host folder, "" when unmapped
    host_fs::Failure root_error[DRIVES];  // why a drive's folder could not be mapped
    std::vector<std::string> cwd[DRIVES];  // DOS names from the root
    int current = 2;
};

DriveMap g_map;
int g_last_error = 0;
host_fs::Failure g_host_error;

// A folder or file the host could not look at (not merely one that is not there).
bool host_failure(int err) { return err != 0 && err != ENOENT && err != ENOTDIR; }

// The folder with links resolved; "" when it is none, with *error set when
// the host could not look (see host_failure).
std::string canonical_dir(const std::string& path, host_fs::Failure* error) {
    if (path.empty()) return {};
    std::unique_ptr<char, decltype(&std::free)> real(realpath(path.c_str(), nullptr), &std::free);
    if (!real) {
        if (host_failure(errno)) *error = host_fs::Failure{errno, path};
        return {};
    }
    int status = host_fs::dir_status(real.get());
    if (host_failure(status)) *error = host_fs::Failure{status, real.get()};
    if (status != 0) return {};
    return real.get();
}

// The mapped drive whose folder holds the canonical host folder `real` most
// closely, with the host names of the folders below its root; -1 when no
// drive holds it.
int closest_drive(const std::string& real, std::vector<std::string>* parts) {
    return dos_machine::closest_drive(g_map.root, real, parts);
}

void init_map() {
    g_map = DriveMap{};
    g_map.ready = true;
    const dos_machine::Getenv env = dos_machine::process_env();
    for (int d = 0; d < DRIVES; ++d)
        g_map.root[d] = canonical_dir(dos_machine::configured_folder(d, env), &g_map.root_error[d]);

    // A working folder that cannot be resolved leaves the first mapped drive
    // current, at its root.
    host_fs::Failure here_error;
    std::vector<std::string> parts;
    const int best = closest_drive(canonical_dir(".", &here_error), &parts);
    if (best < 0) {
        for (int d = 0; d < DRIVES; ++d) {
            if (!g_map.root[d].empty()) {
                g_map.current = d;
                break;
            }
        }
        return;
    }
    g_map.current = best;
    // The working folder in DOS names; stop where a folder cannot be listed.
    dos_machine::dos_names_below(g_map.root[best], parts, &g_map.cwd[best]);
}

DriveMap& map() {
    if (!g_map.ready) init_map();
    return g_map;
}

bool mapped(int drive) {
    return drive >= 0 && drive < DRIVES && !map().root[drive].empty();
}

// A DOS path taken apart: the drive it names and its components from that
// drive's root, "." and ".." applied.
struct Parsed {
    int drive = -1;
    std::vector<std::string> parts;
};

bool parse(const std::string& path, Parsed* out) {
    DriveMap& m = map();
    std::size_t pos = 0;
    out->drive = m.current;
    if (const char letter = drive_of(path); letter != '\0') {
        out->drive = letter - 'A';
        pos = 2;
    }
    if (!mapped(out->drive)) {
        const host_fs::Failure* why = out->drive >= 0 && out->drive < DRIVES ? &m.root_error[out->drive] : nullptr;
        if (why && why->error != 0) {
            set_host_error(*why);
        } else {
            set_last_error(ERR_INVALID_DRIVE);
        }
        return false;
    }
    out->parts.clear();
    if (pos < path.size() && (path[pos] == '\\' || path[pos] == '/')) {
        ++pos;
    } else {
        out->parts = m.cwd[out->drive];
    }
    while (pos <= path.size()) {
        std::size_t sep = path.find_first_of("\\/", pos);
        if (sep == std::string::npos) sep = path.size();
        std::string part = path.substr(pos, sep - pos);
        pos = sep + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (out->parts.empty()) {
                set_last_error(ERR_PATH_NOT_FOUND);
                return false;
            }
            out->parts.pop_back();
            continue;
        }
        out->parts.push_back(part);
    }
    return true;
}

// Walks the parts of `parsed` from the drive's root, filling the host path
// and the DOS names met on the way. Parts that do not exist fail the walk, or
// are appended as given when `allow_missing` (then *exists is false).
bool walk(const Parsed& parsed, bool allow_missing, std::string* host, std::vector<std::string>* dos_parts,
          bool* exists) {
    *host = map().root[parsed.drive];
    if (dos_parts) dos_parts->clear();
    *exists = true;
    for (std::size_t i = 0; i < parsed.parts.size(); ++i) {
        const std::string& part = parsed.parts[i];
        const host_fs::Name* e = nullptr;
        std::shared_ptr<const host_fs::Listing> listing;
        if (*exists) {
            host_fs::Failure why;
            listing = host_fs::cached_list(*host, &why);
            // A folder that went away is as good as missing; one that cannot
            // be read is an error, never taken for an empty one.
            if (!listing && host_failure(why.error)) {
                set_host_error(why);
                return false;
            }
            if (listing) e = listing->find(part);
        }
        bool last = i + 1 == parsed.parts.size();
        if (!e) {
            if (!allow_missing) {
                set_last_error(last ? ERR_FILE_NOT_FOUND : ERR_PATH_NOT_FOUND);
                return false;
            }
            *exists = false;
            *host = host_fs::join(*host, part);
            if (dos_parts) dos_parts->push_back(to_upper(part));
            continue;
        }
        if (!last && !e->is_dir) {
            set_last_error(ERR_PATH_NOT_FOUND);
            return false;
        }
        *host = host_fs::join(*host, e->host_name);
        if (dos_parts) dos_parts->emplace_back(e->dos_name);
    }
    return true;
}

// True when `host` is a folder; else false with the last error set: 3, or
// the host's reason when it could not look.
bool is_folder(const std::string& host) {
    int status = host_fs::dir_status(host);
    if (status == 0) return true;
    if (host_failure(status)) {
        set_host_error(status, host);
    } else {
        set_last_error(ERR_PATH_NOT_FOUND);
    }
    return false;
}

std::string join_dos(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& p : parts) {
        if (!out.empty()) out += '\\';
        out += p;
    }
    return out;
}

// Text-mode reading: carriage returns dropped, Ctrl-Z ends the file.
struct TextCookie {
    int fd;
    bool ended;
};

ssize_t text_read(void* cookie, char* buf, size_t size) {
    auto* c = static_cast<TextCookie*>(cookie);
    if (c->ended || size == 0) return 0;
    char raw[4096];
    for (;;) {
        ssize_t n = ::read(c->fd, raw, std::min(size, sizeof raw));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n;
        size_t out = 0;
        for (ssize_t i = 0; i < n; ++i) {
            if (raw[i] == '\x1A') {
                c->ended = true;
                break;
            }
            if (raw[i] != '\r') buf[out++] = raw[i];
        }
        if (out > 0 || c->ended) return static_cast<ssize_t>(out);
    }
}

int text_close(void* cookie) {
    auto* c = static_cast<TextCookie*>(cookie);
    int rc = ::close(c->fd);
    delete c;
    return rc;
}

}  // namespace

int last_error() { return g_last_error; }
void set_last_error(int error) {
    g_last_error = error;
    g_host_error = host_fs::Failure{};
}

const host_fs::Failure& host_error() { return g_host_error; }
void set_host_error(int host_errno, const std::string& host_path) {
    g_last_error = error_from_errno(host_errno);
    g_host_error = host_fs::Failure{host_errno, host_path};
}
void set_host_error(const host_fs::Failure& why) { set_host_error(why.error, why.path); }

int error_from_errno(int host_errno) {
    switch (host_errno) {
    case 0: return ERR_NONE;
    case ENOENT: return ERR_FILE_NOT_FOUND;
    case ENOTDIR: return ERR_PATH_NOT_FOUND;
    case EMFILE:
    case ENFILE: return ERR_TOO_MANY_OPEN;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS: return ERR_ACCESS_DENIED;
    case ENOMEM:
    case E2BIG: return ERR_NO_MEMORY;
    case ENOEXEC: return ERR_BAD_FORMAT;
    default: return ERR_GENERAL_FAILURE;
    }
}

void reset_drives() { init_map(); }

int getdisk() { return map().current; }

void setdisk(int drive) {
    if (mapped(drive)) map().current = drive;
}

bool drive_mapped(int drive) { return mapped(drive); }

std::string drive_root(int drive) { return mapped(drive) ? map().root[drive] : std::string(); }

std::string getcurdir() { return getcurdir(map().current); }

std::string getcurdir(int drive) { return mapped(drive) ? join_dos(map().cwd[drive]) : std::string(); }

int chdir(const std::string& path) {
    Parsed parsed;
    if (after_drive(path).empty()) {
        set_last_error(ERR_PATH_NOT_FOUND);
        return -1;
    }
    if (!parse(path, &parsed)) return -1;
    std::string host;
    std::vector<std::string> names;
    bool exists = false;
    if (!walk(parsed, false, &host, &names, &exists)) {
        if (g_host_error.error == 0) set_last_error(ERR_PATH_NOT_FOUND);
        return -1;
    }
    if (!is_folder(host)) return -1;
    map().cwd[parsed.drive] = names;
    return 0;
}

std::string host_path(const std::string& dos_path) {
    Parsed parsed;
    if (!parse(dos_path, &parsed)) return {};
    std::string host;
    bool exists = false;
    if (!walk(parsed, true, &host, nullptr, &exists)) return {};
    return host;
}

std::string dos_path_of(const std::string& host_folder) {
    map();
    host_fs::Failure ignored;
    std::vector<std::string> parts, names;
    const int drive = closest_drive(canonical_dir(host_folder, &ignored), &parts);
    if (drive < 0 || !dos_machine::dos_names_below(g_map.root[drive], parts, &names)) return {};
    return dos_machine::dos_path(drive, names);
}

std::string host_name(const std::string& dos_path) {
    Parsed parsed;
    if (!parse(dos_path, &parsed)) return {};
    if (parsed.parts.empty()) {
        set_last_error(ERR_PATH_NOT_FOUND);
        return {};
    }
    std::string host;
    bool exists = false;
    if (!walk(parsed, false, &host, nullptr, &exists)) return {};
    return host.substr(host.rfind('/') + 1);
}

std::FILE* fopen(const std::string& dos_path, const char* mode) {
    std::string m = mode ? mode : "";
    bool text = m == "r" || m == "rt";
    if (!text && m != "rb") {
        set_last_error(ERR_BAD_ACCESS_CODE);
        return nullptr;
    }
    Parsed parsed;
    if (!parse(dos_path, &parsed)) return nullptr;
    if (parsed.parts.empty()) {
        set_last_error(ERR_ACCESS_DENIED);
        return nullptr;
    }
    std::string host;
    bool exists = false;
    if (!walk(parsed, false, &host, nullptr, &exists)) return nullptr;

    // A pipe put in place of the file cannot hang the open before it is refused.
    struct stat st;
    host_fs::Opening how;
    const int fd = host_fs::open_regular(AT_FDCWD, host, true, &st, &how);
    if (fd < 0) {
        if (how.error != 0) {
            set_host_error(how.error, host);
        } else if (S_ISDIR(st.st_mode)) {
            set_host_error(EISDIR, host);
        } else {
            set_last_error(ERR_FILE_NOT_FOUND);
        }
        return nullptr;
    }

    std::FILE* f = nullptr;
    if (text) {
        auto* cookie = new TextCookie{fd, false};
        cookie_io_functions_t io{text_read, nullptr, nullptr, text_close};
        f = ::fopencookie(cookie, "r", io);
        if (!f) {
            delete cookie;
        }
    } else {
        f = ::fdopen(fd, "rb");
    }
    if (!f) {
        int err = errno;
        ::close(fd);
        set_host_error(err, host);
    }
    return f;
}

int find_first(const std::string& pattern, FindRecord* record, unsigned attrib) {
    *record = FindRecord{};
    PathParts split = split_path(pattern);
    std::string folder = split.drive + split.dir;
    Parsed parsed;
    if (!parse(folder.empty() ? std::string(".") : folder, &parsed)) return -1;
    std::string host;
    bool exists = false;
    if (!walk(parsed, false, &host, nullptr, &exists)) {
        if (g_host_error.error == 0) set_last_error(ERR_PATH_NOT_FOUND);
        return -1;
    }
    if (!is_folder(host)) return -1;
    host_fs::Failure why;
    record->listing = host_fs::cached_list(host, &why);
    if (!record->listing) {
        if (host_failure(why.error)) {
            set_host_error(why);
        } else {
            set_last_error(ERR_PATH_NOT_FOUND);
        }
        return -1;
    }
    record->folder = host;
    record->wanted = split.name + split.ext;
    record->mask = attrib;
    return find_next(record);
}

int find_next(FindRecord* record) {
    if (record->listing && !record->wanted.empty()) {
        const std::vector<host_fs::Name>& names = record->listing->names();
        const Wildcard wanted(record->wanted);
        for (std::size_t i = record->next; i < names.size(); ++i) {
            const host_fs::Name& e = names[i];
            if (e.is_dir && !(record->mask & FA_DIREC)) continue;
            if (e.hidden && !(record->mask & FA_HIDDEN)) continue;
            if (!wanted.matches(e.dos_name)) continue;
            record->name = e.dos_name;
            record->found = i;
            record->next = i + 1;
            return 0;
        }
    }
    set_last_error(ERR_NO_MORE_FILES);
    return -1;
}

namespace {

// The entry a search reported last, with what the file itself tells now; a
// match removed since the search began keeps what the folder told.
host_fs::Entry reported(const FindRecord& record) {
    host_fs::Entry details;
    if (!record.listing || record.next == 0) return details;
    const host_fs::Name& e = record.listing->names()[record.found];
    if (!host_fs::entry_details(record.folder, e, &details)) {
        details.is_dir = e.is_dir;
        details.hidden = e.hidden;
    }
    return details;
}

}  // namespace

unsigned FindRecord::attrib() const {
    host_fs::Entry e = reported(*this);
    return (e.is_dir ? FA_DIREC : 0u) | (e.hidden ? FA_HIDDEN : 0u) | (e.read_only ? FA_RDONLY : 0u);
}

std::uint32_t FindRecord::size() const {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(reported(*this).size, UINT32_MAX));
}

}  // namespace dos
