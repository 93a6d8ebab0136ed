/*
 * Finds engines and IWADs on the host and tells which kind of levels an IWAD holds. engine_dirs
 * and iwad_places turn the environment and the system's defaults into ordered lists, which
 * find_engines and find_iwads then walk; where one file is reached twice, the path met first
 * stays. A search goes on past a path it cannot examine, so results and an error can come back
 * together. Code here writes *error only while it is empty: it keeps the first failure, and a
 * caller must pass in an empty string.
 */
#include "game.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>

#include "dos_path.h"
#include "host_fs.h"
#include "host_text.h"
#include "wad_header.h"

namespace fs = std::filesystem;

namespace setup {

namespace {

// Gives one part more than there are separators, empty ones included: "a::b" gives "a", "" and
// "b", and an empty text one empty part. Callers skip the empty ones themselves.
std::vector<std::string> split(const std::string& text, char sep) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(sep, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

// Whether a failure to look at a path only says that nothing usable is there.
bool nothing_there(int error) {
    // Such errors are ordinary when many folders are tried in turn. Others, an I/O error for one,
    // are worth telling the user.
    return error == ENOENT || error == ENOTDIR || error == EACCES || error == ELOOP || error == ENAMETOOLONG;
}

// An executable regular file at `path`; a failure to look that says more
// than "nothing there" goes to *error.
bool executable_file(const std::string& path, std::string* error = nullptr) {
    // stat() follows links, so a link to a program counts as the program.
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        if (error && error->empty() && !nothing_there(errno))
            *error = "cannot examine " + host_text::quoted(path) + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) return false;
    if (::access(path.c_str(), X_OK) == 0) return true;
    if (error && error->empty() && !nothing_there(errno))
        *error = "cannot examine " + host_text::quoted(path) + ": " + std::strerror(errno);
    return false;
}

// A regular file at `path`; a failure to look that says more than "nothing
// there" goes to *error.
bool regular_file(const std::string& path, std::string* error) {
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) return S_ISREG(st.st_mode);
    if (error && error->empty() && !nothing_there(errno))
        *error = "cannot examine " + host_text::quoted(path) + ": " + std::strerror(errno);
    return false;
}

// The same file reached twice (a link, a folder named twice) counts once.
std::string identity(const std::string& path) {
    std::error_code ec;
    const fs::path real = fs::canonical(path, ec);
    // A path that cannot be resolved stands for itself, so duplicates are then told apart by
    // spelling alone.
    return ec ? path : real.string();
}

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

bool ends_with_wad(const std::string& name) {
    // The size must exceed 4, so a file named just ".wad" is not taken.
    return name.size() > 4 && lower(name.substr(name.size() - 4)) == ".wad";
}

// The lump's name as the engines take it: upper case.
std::string lump_name(const unsigned char* entry) { return dos::to_upper(wad::read_entry(entry).name); }

}  // namespace

// This order leads in find_engines: each chocolate-doom found comes before the first crispy-doom,
// whatever their folders. engine_table in engines.cpp has a row for each of these names; a name
// added only here would get null from engine_traits.
const std::vector<std::string>& known_engines() {
    static const std::vector<std::string> names = {"chocolate-doom", "crispy-doom", "dsda-doom", "woof",
                                                   "prboom-plus",    "prboom",      "odamex",    "gzdoom"};
    return names;
}

std::vector<std::string> engine_dirs(const Getenv& env, const SystemPlaces& system) {
    std::vector<std::string> dirs;
    // An empty PATH entry means the working folder: never a place to pick a
    // game program from.
    if (auto path = env("PATH"))
        for (const std::string& d : split(*path, ':'))
            if (!d.empty()) dirs.push_back(d);
    dirs.insert(dirs.end(), system.engine_dirs.begin(), system.engine_dirs.end());
    return dirs;
}

std::vector<std::string> find_engines(const std::vector<std::string>& dirs, std::string* error) {
    std::vector<std::string> found;
    std::set<std::string> seen;
    for (const std::string& name : known_engines())
        for (const std::string& dir : dirs) {
            const std::string path = host_fs::join(dir, name);
            // The file is checked before its identity is noted, so an unusable path never hides a
            // good one. If /bin is a link to /usr/bin, woof is listed once, under the folder that
            // comes first. An engine name that links to another engine already found is left out
            // as well.
            if (executable_file(path, error) && seen.insert(identity(path)).second) found.push_back(path);
        }
    return found;
}

// If tools is a link to /opt/t, "tools/doom" becomes /opt/t/doom, even where doom is itself a
// link. The last part need not exist; named_engine checks the file afterwards. An empty result
// means the folder part could not be resolved.
std::string resolved(const std::string& path, std::string* error) {
    const fs::path p(path);
    const std::string last = p.filename().string();
    // The folder part resolved (links and ".." as the system takes them);
    // the last part kept, so a link there (an alternative) stays one.
    const bool whole = last.empty() || last == "." || last == "..";
    // A path ending in "/", "." or ".." has no last name to keep, so it is resolved whole. A bare
    // name has an empty parent, which stands for the working folder below.
    const fs::path dir = whole ? p : p.parent_path();
    char* real = ::realpath(dir.empty() ? "." : dir.c_str(), nullptr);
    if (real == nullptr) {
        if (error && error->empty()) *error = "cannot resolve " + host_text::quoted(path) + ": " + std::strerror(errno);
        return {};
    }
    std::string out = real;
    // realpath() allocated the buffer because it was given null, so it is released with free().
    std::free(real);
    return whole ? out : host_fs::join(out, last);
}

std::string named_engine(const std::string& name, const std::vector<std::string>& dirs, std::string* error) {
    if (name.empty()) return {};
    // A name with a slash is a path from the working folder and is not looked for in dirs. A bare
    // name is looked for only in dirs, and the first executable wins. Neither has to be one of
    // known_engines.
    if (name.find('/') != std::string::npos) {
        const std::string path = resolved(name, error);
        if (path.empty() || !executable_file(path, error)) return {};
        return path;
    }
    for (const std::string& dir : dirs) {
        const std::string path = host_fs::join(dir, name);
        if (executable_file(path, error)) return path;
    }
    return {};
}

std::vector<std::string> iwad_places(const Getenv& env, const SystemPlaces& system) {
    std::vector<std::string> places;
    if (auto dir = env("DOOMWADDIR"); dir && !dir->empty()) places.push_back(*dir);
    if (auto path = env("DOOMWADPATH"))
        for (const std::string& p : split(*path, ':'))
            if (!p.empty()) places.push_back(p);
    // Stays empty when neither variable is usable, and then no place of the user's own is added. A
    // relative XDG_DATA_HOME falls through to HOME.
    std::string data_home;
    // The XDG rules: a relative path in these variables is ignored.
    if (auto d = env("XDG_DATA_HOME"); d && !d->empty() && (*d)[0] == '/') {
        data_home = *d;
    } else if (auto home = env("HOME"); home && !home->empty()) {
        data_home = host_fs::join(*home, ".local/share");
    }
    if (!data_home.empty()) places.push_back(host_fs::join(data_home, "games/doom"));
    std::string data_dirs = system.data_dirs;
    // A set XDG_DATA_DIRS replaces the system's list and does not add to it.
    if (auto d = env("XDG_DATA_DIRS"); d && !d->empty()) data_dirs = *d;
    for (const std::string& d : split(data_dirs, ':'))
        if (!d.empty() && d[0] == '/') places.push_back(host_fs::join(d, "games/doom"));
    places.insert(places.end(), system.iwad_dirs.begin(), system.iwad_dirs.end());
    return places;
}

WadKind wad_kind(const std::string& path, std::string* error) {
    const auto say = [&](const char* what, int e) {
        if (error && error->empty() && !nothing_there(e))
            *error = std::string(what) + " " + host_text::quoted(path) + ": " + std::strerror(e);
        return WadKind::Other;
    };
    // Only a regular file is read, and a pipe or device never waited on.
    struct stat st;
    host_fs::Opening how;
    const int fd = host_fs::open_regular(AT_FDCWD, path, true, &st, &how);
    if (fd < 0) {
        // Not reported as failures: ENXIO is what open() gives for a socket, for example, and such
        // a path simply holds no WAD.
        if (how.error == 0 || how.error == ENXIO) return WadKind::Other;
        return say(how.examining ? "cannot examine" : "cannot open", how.error);
    }
    std::string h;
    const int e = host_fs::read_up_to(fd, wad::kHeaderBytes, &h);
    ::close(fd);
    if (e != 0) return say("cannot read", e);
    // A small file yields fewer bytes than a header, so the length really read goes along with
    // them.
    return wad_kind_of(reinterpret_cast<const unsigned char*>(h.data()), std::min(h.size(), wad::kHeaderBytes),
                       static_cast<std::uint64_t>(st.st_size));
}

WadKind wad_kind_of(const unsigned char* header, std::size_t length, std::uint64_t file_size) {
    const std::optional<wad::Header> h = wad::read_header(header, length, file_size);
    if (!h) return WadKind::Other;
    return h->kind == wad::Kind::Iwad ? WadKind::Iwad : WadKind::Pwad;
}

// E1M1 decides at once, while MAP01 is only remembered until the last entry: a directory with both
// counts as Episodes, in whatever order they stand. `directory` must hold `entries` whole entries.
IwadLevels iwad_levels_of(const unsigned char* directory, std::size_t entries) {
    bool map01 = false;
    for (std::size_t i = 0; i < entries; ++i) {
        const std::string name = lump_name(directory + wad::kEntryBytes * i);
        if (name == "E1M1") return IwadLevels::Episodes;
        if (name == "MAP01") map01 = true;
    }
    return map01 ? IwadLevels::Maps : IwadLevels::None;
}

IwadLevels iwad_levels(const std::string& path, std::string* error) {
    // wad_kind opens and closes the file by itself, and it is opened again below. The file may
    // change in between, so the reads that follow rely on their own checks.
    if (wad_kind(path, error) != WadKind::Iwad) return IwadLevels::None;
    struct stat st;
    host_fs::Opening how;
    const int fd = host_fs::open_regular(AT_FDCWD, path, true, &st, &how);
    const auto fail = [&](const char* what, int e) {
        // Unlike wad_kind, this also reports a missing file: it was there a moment ago. The
        // message is made before close(), and fail() closes the descriptor, so its callers must
        // not.
        if (error && error->empty()) *error = std::string(what) + " " + host_text::quoted(path) + ": " + std::strerror(e);
        if (fd >= 0) ::close(fd);
        return IwadLevels::None;
    };
    if (fd < 0) return how.error != 0 ? fail(how.examining ? "cannot examine" : "cannot open", how.error) : IwadLevels::None;
    // Exactly `n` bytes from `offset`; a file that ends first is an error too.
    const auto read_at = [&](unsigned char* to, std::size_t n, std::uint64_t offset) {
        std::size_t got = 0;
        while (got < n) {
            // pread() may return less than asked, so the loop continues from what it has. A return
            // of 0 is the file's end and becomes EIO, since errno is not set for it.
            const ssize_t r = ::pread(fd, to + got, n - got, static_cast<off_t>(offset + got));
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) return r < 0 ? errno : EIO;
            got += static_cast<std::size_t>(r);
        }
        return 0;
    };
    unsigned char h[12];
    if (const int e = read_at(h, sizeof h, 0); e != 0) return fail("cannot read", e);
    // Bytes 4 to 7 hold the number of entries, bytes 8 to 11 the directory's offset. Both are
    // widened to 64 bits, so adding 16 bytes per entry cannot wrap around.
    std::uint64_t left = wad::le32(h + 4);
    std::uint64_t at = wad::le32(h + 8);
    // The directory in parts: an IWAD's may hold thousands of entries.
    std::vector<unsigned char> part(16 * 1024);
    bool map01 = false;
    while (left > 0) {
        // The buffer takes 1024 entries of 16 bytes: a directory of 2500 is read as 1024, 1024 and
        // 452. Parts hold whole entries, so no name is cut in two.
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, part.size() / 16));
        if (const int e = read_at(part.data(), 16 * n, at); e != 0) return fail("cannot read", e);
        switch (iwad_levels_of(part.data(), n)) {
            case IwadLevels::Episodes: ::close(fd); return IwadLevels::Episodes;
            // No early return here: a later part may still hold E1M1, which outranks MAP01.
            case IwadLevels::Maps: map01 = true; break;
            case IwadLevels::None: break;
        }
        left -= n;
        at += 16 * n;
    }
    ::close(fd);
    return map01 ? IwadLevels::Maps : IwadLevels::None;
}

std::vector<std::string> wad_files(const std::string& folder, std::string* error) {
    std::vector<std::string> names;
    host_fs::Failure why;
    const std::vector<host_fs::Entry> entries = host_fs::list(folder, &why);
    if (why.error != 0 && !nothing_there(why.error) && error && error->empty())
        *error = "cannot list " + host_text::quoted(why.path) + ": " + std::strerror(why.error);
    for (const host_fs::Entry& e : entries)
        if (!e.is_dir && ends_with_wad(e.host_name)) names.push_back(e.host_name);
    // A folder lists its files in no fixed order; sorting makes the result, and so which duplicate
    // find_iwads keeps, the same each time.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> find_iwads(const std::vector<std::string>& places, std::string* error) {
    std::vector<std::string> found;
    std::set<std::string> seen;
    const auto consider = [&](const std::string& path) {
        if (wad_kind(path, error) == WadKind::Iwad && seen.insert(identity(path)).second) found.push_back(path);
    };
    for (const std::string& place : places) {
        // A place may be a WAD file itself, not only a folder. Such a file is judged by its header
        // alone and needs no .wad ending, unlike files found in a folder.
        if (regular_file(place, error)) {
            consider(place);
            continue;
        }
        for (const std::string& n : wad_files(place, error)) consider(host_fs::join(place, n));
    }
    return found;
}

}  // namespace setup
