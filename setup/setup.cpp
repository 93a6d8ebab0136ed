/*
 * Finds DOOM engines and IWADs on the host and builds the texts of the files that make a DOOM
 * folder: the settings file, the start script and the desktop entry. The search half turns
 * environment and system places into ordered folder lists, then tests the files there, so earlier
 * places win. The text half only builds and reads back strings, and writing them to disk is left
 * to the caller. A made text is passed through stamped, which puts a checksum after the marker;
 * origin_of later uses it to tell an untouched file from an edited one, and shim_choice reads the
 * engine and IWAD back from a start script. Functions with an optional error pointer keep the
 * first failure they meet there and carry on with a plain "not found" result.
 */
#include "setup.h"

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

// Gives at least one part, and keeps empty ones: "a::b" gives "a", "" and "b", and an empty text
// gives one empty part. Callers that read search paths therefore drop empty parts themselves.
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
    return error == ENOENT || error == ENOTDIR || error == EACCES || error == ELOOP || error == ENAMETOOLONG;
}

// An executable regular file at `path`; a failure to look that says more
// than "nothing there" goes to *error.
bool executable_file(const std::string& path, std::string* error = nullptr) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        // Only the first message is kept, so a long search reports the failure met first, and the
        // paths that just hold nothing usable stay silent.
        if (error && error->empty() && !nothing_there(errno))
            *error = "cannot examine " + host_text::quoted(path) + ": " + std::strerror(errno);
        return false;
    }
    // The type test is needed as well, since folders usually carry the execute permission too.
    // stat follows links, so a link to a program counts.
    return S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

bool regular_file(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The same file reached twice (a link, a folder named twice) counts once.
std::string identity(const std::string& path) {
    std::error_code ec;
    const fs::path real = fs::canonical(path, ec);
    // A path that cannot be resolved stands for itself, so it is still compared, just by its
    // spelling.
    return ec ? path : real.string();
}

std::string lower(std::string s) {
    // ASCII letters only, so the result does not change with the locale.
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

bool ends_with_wad(const std::string& name) {
    // Longer than four, so a file called just ".wad" is not taken: "a.wad" is the shortest kind of
    // name that passes.
    return name.size() > 4 && lower(name.substr(name.size() - 4)) == ".wad";
}

// The lump's name as the engines take it: upper case.
std::string lump_name(const unsigned char* entry) { return dos::to_upper(wad::read_entry(entry).name); }

}  // namespace

const std::vector<std::string>& known_engines() {
    // The order is the order of preference, because find_engines goes through the names before the
    // folders.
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

// Names are the outer loop: an engine early in the list comes first even when it lies in the last
// folder. When two paths lead to one file (/bin linked to /usr/bin, say), the first path found is
// kept. The set is only touched for files that passed the test.
std::vector<std::string> find_engines(const std::vector<std::string>& dirs, std::string* error) {
    std::vector<std::string> found;
    std::set<std::string> seen;
    for (const std::string& name : known_engines())
        for (const std::string& dir : dirs) {
            const std::string path = host_fs::join(dir, name);
            if (executable_file(path, error) && seen.insert(identity(path)).second) found.push_back(path);
        }
    return found;
}

std::string resolved(const std::string& path, std::string* error) {
    const fs::path p(path);
    const std::string last = p.filename().string();
    // The folder part resolved (links and ".." as the system takes them);
    // the last part kept, so a link there (an alternative) stays one.
    const bool whole = last.empty() || last == "." || last == "..";
    // "../games/woof" resolves "../games" and puts "woof" back. A path ending in "/", "." or ".."
    // has no last name worth keeping and is resolved whole, and a bare name has an empty parent,
    // which realpath gets as ".".
    const fs::path dir = whole ? p : p.parent_path();
    char* real = ::realpath(dir.empty() ? "." : dir.c_str(), nullptr);
    if (real == nullptr) {
        if (error && error->empty()) *error = "cannot resolve " + host_text::quoted(path) + ": " + std::strerror(errno);
        return {};
    }
    std::string out = real;
    // realpath allocated this buffer, as it was given none, so it must be freed here once copied.
    std::free(real);
    return whole ? out : host_fs::join(out, last);
}

// A name with a slash is a path, relative to the working folder if not absolute, and the folders
// are not searched for it. Any other name is looked up in them, first match wins, and it need not
// be one of known_engines. An empty result means not found or failed; *error tells which when the
// failure was worth a message.
std::string named_engine(const std::string& name, const std::vector<std::string>& dirs, std::string* error) {
    if (name.empty()) return {};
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

// The player's own variables come first and the system's folders last, and find_iwads keeps that
// order. The places are not checked here, so they may be missing or may name a file.
std::vector<std::string> iwad_places(const Getenv& env, const SystemPlaces& system) {
    std::vector<std::string> places;
    if (auto dir = env("DOOMWADDIR"); dir && !dir->empty()) places.push_back(*dir);
    if (auto path = env("DOOMWADPATH"))
        for (const std::string& p : split(*path, ':'))
            if (!p.empty()) places.push_back(p);
    std::string data_home;
    // HOME only matters when XDG_DATA_HOME is unset or empty.
    if (auto d = env("XDG_DATA_HOME"); d && !d->empty()) {
        data_home = *d;
    } else if (auto home = env("HOME"); home && !home->empty()) {
        data_home = host_fs::join(*home, ".local/share");
    }
    if (!data_home.empty()) places.push_back(host_fs::join(data_home, "games/doom"));
    std::string data_dirs = system.data_dirs;
    // A set XDG_DATA_DIRS replaces the system's list and is not added to it.
    if (auto d = env("XDG_DATA_DIRS"); d && !d->empty()) data_dirs = *d;
    for (const std::string& d : split(data_dirs, ':'))
        if (!d.empty()) places.push_back(host_fs::join(d, "games/doom"));
    places.insert(places.end(), system.iwad_dirs.begin(), system.iwad_dirs.end());
    return places;
}

WadKind wad_kind(const std::string& path, std::string* error) {
    // Returns Other so that a failing branch can return its result directly. It reads errno, so
    // nothing that may change errno should come between the failed call and this one.
    const auto say = [&](const char* what) {
        if (error && error->empty() && !nothing_there(errno))
            *error = std::string(what) + " " + host_text::quoted(path) + ": " + std::strerror(errno);
        return WadKind::Other;
    };
    // Only a regular file is read, and a pipe or device never waited on.
    int fd;
    do {
        // O_NONBLOCK keeps the open from waiting for a writer when the path is a pipe, O_NOCTTY
        // keeps a terminal from becoming the controlling one, and O_CLOEXEC keeps the descriptor
        // out of programs started later.
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    // ENXIO comes from special files such as sockets, which are no WAD and not worth a message.
    if (fd < 0) return errno == ENXIO ? WadKind::Other : say("cannot open");
    struct stat st;
    unsigned char h[12];
    std::size_t got = 0;
    WadKind kind = WadKind::Other;
    // Looks at the opened descriptor, not at the path again, so the type and size belong to the
    // very file that is read.
    if (::fstat(fd, &st) != 0) {
        say("cannot examine");
    } else if (S_ISREG(st.st_mode)) {
        bool ok = true;
        // A read may give fewer bytes than asked for, so it repeats until 12 are there or the file
        // ends. A shorter file is no error: the count goes to wad_kind_of with the bytes.
        while (got < sizeof h) {
            const ssize_t n = ::read(fd, h + got, sizeof h - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                say("cannot read");
                ok = false;
            }
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        if (ok) kind = wad_kind_of(h, got, static_cast<std::uint64_t>(st.st_size));
    }
    ::close(fd);
    return kind;
}

WadKind wad_kind_of(const unsigned char* header, std::size_t length, std::uint64_t file_size) {
    const std::optional<wad::Header> h = wad::read_header(header, length, file_size);
    if (!h) return WadKind::Other;
    return h->kind == wad::Kind::Iwad ? WadKind::Iwad : WadKind::Pwad;
}

// `directory` must hold `entries` whole entries of kEntryBytes each. E1M1 decides at once, even
// after a MAP01, while MAP01 only counts once no E1M1 has turned up in the whole range.
IwadLevels iwad_levels_of(const unsigned char* directory, std::size_t entries) {
    bool map01 = false;
    for (std::size_t i = 0; i < entries; ++i) {
        const std::string name = lump_name(directory + wad::kEntryBytes * i);
        if (name == "E1M1") return IwadLevels::Episodes;
        if (name == "MAP01") map01 = true;
    }
    return map01 ? IwadLevels::Maps : IwadLevels::None;
}

// wad_kind opens and closes the file itself, so it is opened a second time here to read the
// directory.
IwadLevels iwad_levels(const std::string& path, std::string* error) {
    if (wad_kind(path, error) != WadKind::Iwad) return IwadLevels::None;
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    // Closes the descriptor too, so each failing return below goes through it. The error number is
    // passed in by value, because building the message or closing may change errno.
    const auto fail = [&](const char* what, int e) {
        if (error && error->empty()) *error = std::string(what) + " " + host_text::quoted(path) + ": " + std::strerror(e);
        if (fd >= 0) ::close(fd);
        return IwadLevels::None;
    };
    if (fd < 0) return fail("cannot open", errno);
    // Exactly `n` bytes from `offset`; a file that ends first is an error too.
    const auto read_at = [&](unsigned char* to, std::size_t n, std::uint64_t offset) {
        std::size_t got = 0;
        while (got < n) {
            const ssize_t r = ::pread(fd, to + got, n - got, static_cast<off_t>(offset + got));
            if (r < 0 && errno == EINTR) continue;
            // A result of 0 from pread is the end of the file and sets no errno, so EIO stands in
            // for it; 0 from this function means that all bytes came.
            if (r <= 0) return r < 0 ? errno : EIO;
            got += static_cast<std::size_t>(r);
        }
        return 0;
    };
    unsigned char h[12];
    if (const int e = read_at(h, sizeof h, 0); e != 0) return fail("cannot read", e);
    // The header gives the number of entries at byte 4 and the directory's offset at byte 8. Both
    // are kept in 64 bits, so stepping the offset forward cannot wrap around at 4 GiB.
    std::uint64_t left = wad::le32(h + 4);
    std::uint64_t at = wad::le32(h + 8);
    // The directory in parts: an IWAD's may hold thousands of entries.
    std::vector<unsigned char> part(16 * 1024);
    bool map01 = false;
    while (left > 0) {
        // The buffer holds 16384 / 16 = 1024 entries, so a directory of 2306 is read as 1024, 1024
        // and 258.
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, part.size() / 16));
        if (const int e = read_at(part.data(), 16 * n, at); e != 0) return fail("cannot read", e);
        switch (iwad_levels_of(part.data(), n)) {
            case IwadLevels::Episodes: ::close(fd); return IwadLevels::Episodes;
            // Only noted, since a later part may still hold E1M1, which takes precedence.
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
    // The order of a folder listing is not fixed, so sorting makes the choice repeatable. It goes
    // by bytes: "DOOM2.WAD" comes before "doom.wad".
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
        // A place may be a WAD itself and not a folder, as an entry of DOOMWADPATH can be.
        if (regular_file(place)) {
            consider(place);
            continue;
        }
        for (const std::string& n : wad_files(place, error)) consider(host_fs::join(place, n));
    }
    return found;
}

// Shared by the made texts and by marker_end, which searches for exactly these words. With other
// words here, files made earlier would count as the user's own.
const char kMarker[] = "Made by tarnwick-setup";

namespace {

const char kCheck[] = " (check ";
// A 64-bit sum takes 16 hex digits. origin_of relies on this fixed width to cut the check part out
// again.
constexpr std::size_t kCheckDigits = 16;

// FNV-1a: enough to tell an edit, which is all it is for.
std::uint64_t text_sum(const std::string& text) {
    std::uint64_t h = 14695981039346656037ULL;
    // Unsigned, so that a byte above 127 is not sign-extended into the upper bits of the sum.
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ULL;
    }
    return h;
}

std::string hex(std::uint64_t v) {
    static const char digits[] = "0123456789abcdef";
    std::string out(kCheckDigits, '0');
    // Fills from the last digit backwards and leaves leading zeros in place: 0xab gives fourteen
    // zeros and then "ab".
    for (std::size_t i = kCheckDigits; i-- > 0; v >>= 4) out[i] = digits[v & 15];
    return out;
}

// Where the marker ends, in the file's first three lines (after "#!/bin/sh"
// at most); npos when it is not there.
std::size_t marker_end(const std::string& text) {
    std::size_t line = 0;
    for (int i = 0; i < 3 && line < text.size(); ++i) {
        const std::size_t end = text.find('\n', line);
        const std::size_t at = text.find(kMarker, line);
        // The search runs on past the line's end, so a hit beyond it is not accepted yet; it
        // counts when its own line is reached within the three.
        if (at != std::string::npos && (end == std::string::npos || at < end)) return at + std::strlen(kMarker);
        if (end == std::string::npos) break;
        line = end + 1;
    }
    return std::string::npos;
}

}  // namespace

// The sum covers the text as it was before the check part went in, so origin_of has to remove that
// part before it sums again. A text without the marker comes back unchanged, with no check value.
std::string stamped(const std::string& text) {
    const std::size_t at = marker_end(text);
    if (at == std::string::npos) return text;
    return text.substr(0, at) + kCheck + hex(text_sum(text)) + ")" + text.substr(at);
}

Origin origin_of(const std::string& text) {
    const std::size_t at = marker_end(text);
    if (at == std::string::npos) return Origin::User;
    const std::size_t len = std::strlen(kCheck);
    // The length test has to come before the look at the closing bracket, which would otherwise
    // read past the end of a cut-off file.
    if (text.compare(at, len, kCheck) != 0 || text.size() < at + len + kCheckDigits + 1 ||
        text[at + len + kCheckDigits] != ')')
        return Origin::MadeChanged;  // no check value: nothing tells that it is as it was made
    const std::string sum = text.substr(at + len, kCheckDigits);
    // Cuts out 25 characters: 8 of " (check ", 16 digits and the bracket. What is left is the text
    // that stamped summed, if nobody has edited it.
    const std::string rest = text.substr(0, at) + text.substr(at + len + kCheckDigits + 1);
    return sum == hex(text_sum(rest)) ? Origin::Made : Origin::MadeChanged;
}

std::string sh_quote(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        // Nothing is special to sh inside single quotes except the quote that ends them. So the
        // word is closed, an escaped quote added and the word opened again: it's becomes
        // 'it'\''s'. sh_word undoes this.
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

namespace {

// `path` made absolute with "." and empty parts dropped; empty when it holds
// "..", whose meaning depends on the links before it.
fs::path plain_absolute(const std::string& path) {
    std::error_code ec;
    // Makes the path absolute without following links, which is what lets dos_path_of keep the
    // path as the user named it.
    const fs::path abs = fs::absolute(path, ec);
    if (ec) return {};
    fs::path out = "/";
    for (const fs::path& part : abs.relative_path()) {
        if (part == "..") return {};
        if (part.empty() || part == ".") continue;
        out /= part;
    }
    return out;
}

}  // namespace

// Finds the drive whose root lies closest above the folder, then the DOS name of each part below
// that root. Unlike in the search functions, `error` must not be null here, and it is overwritten
// on failure; the result is then empty.
std::string dos_path_of(const std::string& folder, const std::string& home, std::string* error) {
    std::error_code ec;
    const fs::path real = fs::canonical(folder, ec);
    if (ec) {
        *error = "cannot resolve " + host_text::quoted(folder) + ": " + ec.message();
        return {};
    }
    const fs::path home_real = home.empty() ? fs::path() : fs::canonical(home, ec);
    if (ec) {
        // Without the home folder's real path, drive C: cannot be told from Z:.
        *error = "cannot resolve HOME " + host_text::quoted(home) + ": " + ec.message();
        return {};
    }
    // The menu's default map, the home folder by its real path.
    std::string roots[dos_machine::kDrives];
    for (int d = 0; d < dos_machine::kDrives; ++d) roots[d] = dos_machine::default_folder(d, home_real.string());
    fs::path walk = real;
    // A folder named inside the home folder keeps that path on drive C: even
    // when links there lead elsewhere: the links lead the menu there as well,
    // and the real place may lie in a folder (/tmp, say) whose short names
    // change as other entries come and go.
    const fs::path given = plain_absolute(folder), given_home = home.empty() ? fs::path() : plain_absolute(home);
    if (!given.empty() && !given_home.empty()) {
        const fs::path rel = given.lexically_relative(given_home);
        // "." is the home folder itself and a leading ".." is a place outside it; both keep the
        // real path.
        if (!rel.empty() && *rel.begin() != ".." && rel != ".") {
            walk = given;
            // The root changes together with the path walked. If the home folder is itself reached
            // through a link, the path as given does not lie below the home folder's real path,
            // and C: would not match it.
            roots[dos_machine::kDriveC] = given_home.string();
        }
    }
    std::vector<std::string> parts;
    const int drive = dos_machine::closest_drive(roots, walk.string(), &parts);
    if (drive < 0) {
        *error = "cannot find the drive of " + host_text::quoted(walk.string());
        return {};
    }
    const std::string root = roots[drive];
    if (parts.empty()) {
        *error = host_text::quoted(real.string()) + " is the root of drive " + std::string(1, static_cast<char>('A' + drive)) +
                 ":; choose a folder inside it";
        return {};
    }
    std::vector<std::string> names;
    host_fs::Failure why;
    // `names` is filled part by part, so after a failure its size is the index of the part that
    // got no DOS name, which the message below uses.
    if (!dos_machine::dos_names_below(root, parts, &names, &why)) {
        if (why.error != 0)
            *error = "cannot list " + host_text::quoted(why.path) + ": " + std::strerror(why.error);
        else
            *error = "cannot list " + host_text::quoted(why.path) + " to find the DOS name of " +
                     host_text::quoted(parts[names.size()]);
        return {};
    }
    return dos_machine::dos_path(drive, names);
}

std::string ini_text(const std::string& doom_dir, const std::string& add_ons) {
    return std::string("% ") + kMarker +
           ": the DOOM folder and its add-on folder as DOS paths\n"
           "% (C: is your home folder, Z: is /). tarnwick-setup --force rewrites this file.\n"
           "DoomDir=" + doom_dir + "\nAddOns=" + add_ons + "\n";
}

// shim_choice reads the engine= and iwad= lines back, so each must stay one line holding a single
// word from sh_quote. "$0" gives the runner the script's own path, from which it knows the DOOM
// folder, and the quoted "$@" keeps arguments with spaces whole. exec replaces the shell, so the
// runner's exit code and signals reach the caller directly.
std::string shim_text(const std::string& runner, const std::string& engine, const std::string& iwad) {
    return std::string("#!/bin/sh\n# ") + kMarker +
           ": starts the engine with the IWAD and the menu's arguments,\n"
           "# the saves in this folder. Run again, tarnwick-setup keeps the engine and IWAD named here.\n"
           "engine=" + sh_quote(engine) + "\n"
           "iwad=" + sh_quote(iwad) + "\n"
           "exec " + sh_quote(runner) + " \"$engine\" \"$iwad\" \"$0\" \"$@\"\n";
}

namespace {

// One word of sh's at `at` in `text`, in single quotes (each ' written
// '\\''), as sh_quote writes them; false when it is not one.
bool sh_word(const std::string& text, std::size_t* at, std::string* word) {
    word->clear();
    std::size_t i = *at;
    bool any = false;
    // Each turn takes one quoted piece and an escaped quote after it, if there is one: 'it'\''s'
    // gives "it", then a quote, then "s".
    while (i < text.size() && text[i] == '\'') {
        const std::size_t end = text.find('\'', i + 1);
        if (end == std::string::npos) return false;
        *word += text.substr(i + 1, end - i - 1);
        i = end + 1;
        any = true;
        if (text.compare(i, 2, "\\'") == 0) {
            *word += '\'';
            i += 2;
        }
    }
    *at = i;
    // Tells the empty word '' (true) from no quoted word at all (false). `at` only moves when no
    // quote was left open, while `word` may hold a part after a failure.
    return any;
}

}  // namespace

// Reads the two choices from a start script, line by line, without running it. A line counts only
// when its quoted word reaches the line's end, so a value edited into another form is ignored, and
// a later valid line replaces an earlier one. Both must be found and not empty for true.
bool shim_choice(const std::string& text, std::string* engine, std::string* iwad) {
    engine->clear();
    iwad->clear();
    std::size_t line = 0;
    while (line < text.size()) {
        std::size_t end = text.find('\n', line);
        // A last line without a line break still counts; `line` then moves past the end and the
        // loop stops.
        if (end == std::string::npos) end = text.size();
        const std::string l = text.substr(line, end - line);
        std::size_t at = 0;
        std::string word;
        if (l.rfind("engine=", 0) == 0 && (at = 7, sh_word(l, &at, &word)) && at == l.size()) {
            *engine = word;
        } else if (l.rfind("iwad=", 0) == 0 && (at = 5, sh_word(l, &at, &word)) && at == l.size()) {
            *iwad = word;
        } else if (l.rfind("exec '", 0) == 0 && engine->empty()) {
            // The form without a runner: exec 'ENGINE' -iwad 'IWAD' "$@"
            at = 5;
            // The exec line of shim_text also starts with a quoted word, the runner, but by then
            // the engine is known and this branch is skipped. Both words must be read before
            // either is stored, and what follows the IWAD is not looked at.
            std::string e, w;
            if (sh_word(l, &at, &e) && l.compare(at, 7, " -iwad ") == 0 && (at += 7, sh_word(l, &at, &w))) {
                *engine = e;
                *iwad = w;
            }
        }
        line = end + 1;
    }
    return !engine->empty() && !iwad->empty();
}

std::string desktop_string(const std::string& text) {
    std::string out;
    for (char c : text) {
        // A raw line break would end the value and start a new line in the entry, so it must be
        // written as an escape, and the backslash doubled to keep the two apart.
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            default: out += c;
        }
    }
    return out;
}

// Two layers, in this order: the quoting of the Exec key, then the escaping of any string value.
// So a$b first becomes "a\$b" and in the file "a\\$b", with the double quotes.
std::string desktop_exec_arg(const std::string& arg) {
    // Reserved characters of the Exec key's quoting rules.
    static const std::string reserved = " \t\n\"'\\><~|&;$*?#()`";
    std::string word;
    // An empty argument needs the quotes too, or it would vanish from the command line.
    const bool quote = arg.empty() || arg.find_first_of(reserved) != std::string::npos;
    for (char c : arg) {
        // A single % starts a field code in Exec, so it is doubled whether or not the word is
        // quoted: 100% becomes 100%%.
        if (c == '%') {
            word += "%%";
        } else if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) {
            word += '\\';
            word += c;
        } else {
            word += c;
        }
    }
    if (quote) word = "\"" + word + "\"";
    return desktop_string(word);
}

// The marker stands in a comment on the first line, where marker_end looks for it. An empty
// `option` adds nothing, not an empty argument. desktop_string escapes only a few characters, so
// what desktop_problem reports should be ruled out first.
std::string desktop_text(const std::string& folder, const std::string& program, const std::string& icon,
                         const std::string& option) {
    const std::string name = fs::path(folder).filename().string();
    return "# " + std::string(kMarker) + "\n"
           "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=The Tarnwick! (" + desktop_string(name) + ")\n"
           "GenericName=DOOM launcher\n"
           "Comment=Start DOOM with the add-ons in " + desktop_string(folder) + "\n"
           "Exec=" + desktop_exec_arg(program) + (option.empty() ? "" : " " + desktop_exec_arg(option)) + "\n"
           "Path=" + desktop_string(folder) + "\n"
           "Icon=" + desktop_string(icon) + "\n"
           "Terminal=true\n"
           "Categories=Game;ActionGame;\n";
}

// Builds a file name from the folder's path so that different folders get different names. With
// home /home/u, /home/u/games/doom gives tarnwick-games-doom.desktop and /srv/doom gives
// tarnwick--srv-doom.desktop. The path is only tidied as text and no links are followed; the home
// folder itself counts as outside.
std::string desktop_file_name(const std::string& folder, const std::string& home) {
    fs::path rel = fs::path(folder).lexically_normal();
    bool in_home = false;
    if (!home.empty()) {
        const fs::path r = rel.lexically_relative(fs::path(home).lexically_normal());
        if (!r.empty() && *r.begin() != ".." && r != ".") {
            rel = r;
            in_home = true;
        }
    }
    // Outside the home folder the path starts with an empty part, so that
    // /x and ~/x differ.
    std::string id = in_home ? "tarnwick" : "tarnwick-";
    static const char digits[] = "0123456789abcdef";
    for (const fs::path& part : rel) {
        if (part == "/" || part.empty()) continue;
        id += '-';
        for (char c : part.string()) {
            // '-' is not kept, because it separates the parts: a-b becomes a_2db, while a/b
            // becomes a-b.
            const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
            if (keep) {
                id += c;
            } else if (c == '_') {
                // No clash with the hex form, as a hex digit is never an underscore.
                id += "__";
            } else {
                // Unsigned, because a negative char shifted right would index before the start of
                // `digits`. A space (0x20) becomes _20.
                const auto b = static_cast<unsigned char>(c);
                id += '_';
                id += digits[b >> 4];
                id += digits[b & 15];
            }
        }
    }
    return id + ".desktop";
}

// An empty result means that the text can go into an entry; otherwise it is the message to show.
std::string desktop_problem(const std::string& text) {
    // A control character, and bytes that are not UTF-8, have no way into
    // an entry's one-line values.
    if (host_text::quoted(text) == text) return {};
    return host_text::quoted(text) + " holds a control character or a byte that is not UTF-8, which a desktop entry "
                                     "cannot hold";
}

}  // namespace setup
