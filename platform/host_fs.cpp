/*
 * Turns a host folder into a Listing that pairs host names with DOS names, and opens and reads
 * host files. A folder read goes through read_names into Listing::Entries, which the Listing
 * constructor takes over and puts in DOS name order for the binary search in find. cached_list
 * keeps listings in a global map and serves one again only while the folder's stamp and the kinds
 * its links lead to are unchanged; list reads afresh and stats the entries it returns. Failures
 * travel as errno values, for folder reads together with the host path concerned.
 */
#include "host_fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <numeric>
#include <unordered_map>

#include "dos_path.h"
#include "host_text.h"

namespace host_fs {

namespace {

// Devices, sockets, pipes and broken links all count as other, which read_names leaves out of the
// listing.
enum class Kind { other, file, dir };

Kind kind_of(mode_t mode) {
    if (S_ISREG(mode)) return Kind::file;
    if (S_ISDIR(mode)) return Kind::dir;
    return Kind::other;
}

// Gone since the folder was read, or a link to nothing (or to itself): not there.
bool not_there(int error) { return error == ENOENT || error == ELOOP; }

// What a link (followed) is now in *kind: other when it is broken. 0, or the
// errno when it could not be examined.
int link_kind(int dir_fd, const char* name, Kind* kind) {
    struct stat st;
    *kind = Kind::other;
    // Flag 0 makes fstatat follow the link, so the kind is that of its target.
    if (::fstatat(dir_fd, name, &st, 0) == 0) {
        *kind = kind_of(st.st_mode);
        return 0;
    }
    return not_there(errno) ? 0 : errno;
}

// A link met in a folder and what it led to; it can change without the
// folder changing.
struct Link {
    std::string name;
    Kind kind;
};

// Reads the names of a folder's folders and regular files (links followed),
// in the folder's own order. Stats only the entries whose kind the folder
// does not tell (links, and file systems that do not say). Links met go into
// *links when given. 0, or the errno value of the failure with *where the
// host path it is about (the folder or an entry): an end of the folder is
// never taken for its error, nor the reverse.
int read_names(const std::string& folder, Listing::Entries* out, std::vector<Link>* links, std::string* where) {
    *where = folder;
    *out = Listing::Entries{};
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return errno;
    int fd = ::dirfd(dir);
    int error = 0;
    for (;;) {
        // readdir returns null both at the end and on failure; only an errno cleared beforehand
        // tells the two apart.
        errno = 0;
        dirent* d = ::readdir(dir);
        if (!d) {
            error = errno;
            break;
        }
        if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0) continue;
        Kind kind = Kind::other;
        bool link = d->d_type == DT_LNK;
        if (d->d_type == DT_REG) {
            kind = Kind::file;
        } else if (d->d_type == DT_DIR) {
            kind = Kind::dir;
        } else if (d->d_type == DT_UNKNOWN) {
            struct stat st;
            if (::fstatat(fd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                // An entry deleted between readdir and this stat is skipped, so a busy folder
                // still gives a listing.
                if (not_there(errno)) continue;
                error = errno;
                *where = join(folder, d->d_name);
                break;
            }
            link = S_ISLNK(st.st_mode);
            // For a link this gives other, as the stat did not follow it; link_kind below then
            // puts in the target's kind.
            kind = kind_of(st.st_mode);
        }
        if (link) {
            error = link_kind(fd, d->d_name, &kind);
            if (error != 0) {
                *where = join(folder, d->d_name);
                break;
            }
            // Recorded before the skip of other kinds, so a broken link is remembered too and its
            // later mending makes links_unchanged fail.
            if (links) links->push_back(Link{d->d_name, kind});
        }
        if (kind == Kind::other) continue;
        out->add(d->d_name, kind == Kind::dir);
    }
    ::closedir(dir);
    // A partly read folder is never handed out: on failure the caller gets no names at all.
    if (error != 0) *out = Listing::Entries{};
    return error;
}

bool same_time(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// Device and inode catch another folder put under the same path; the change time catches a
// modification time that was set back.
bool same_stamp(const Stamp& a, const Stamp& b) {
    return a.dev == b.dev && a.ino == b.ino && same_time(a.ctime, b.ctime) && same_time(a.mtime, b.mtime);
}

int stat_stamp(const std::string& folder, Stamp* out) {
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0) return errno != 0 ? errno : EIO;
    if (!S_ISDIR(st.st_mode)) return ENOTDIR;
    out->dev = static_cast<std::uint64_t>(st.st_dev);
    out->ino = static_cast<std::uint64_t>(st.st_ino);
    out->ctime = st.st_ctim;
    out->mtime = st.st_mtim;
    return 0;
}

// The cast comes before the multiplication so that the product is computed in 64 bits.
std::int64_t nanoseconds(const timespec& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Built from the host's clock and stat on first use; set_cache_inputs assigns through this same
// reference.
CacheInputs& inputs() {
    static CacheInputs in = host_cache_inputs();
    return in;
}

// True when every change after `now` will give the folder other times than
// `stamp`: its last change lies more than two clock ticks (or, on a file
// system keeping whole seconds, two seconds) before now.
bool settled(const Stamp& stamp, const timespec& now) {
    bool whole_seconds = stamp.ctime.tv_nsec == 0 && stamp.mtime.tv_nsec == 0;
    // With a tick of 4 ms the margin is 8 ms: a folder last changed 5 ms ago is not settled, one
    // changed 10 ms ago is. Both times having zero nanoseconds is taken as a sign of whole-second
    // stamps.
    std::int64_t margin = whole_seconds ? std::int64_t{2000000000} : 2 * inputs().tick_ns;
    std::int64_t last = std::max(nanoseconds(stamp.ctime), nanoseconds(stamp.mtime));
    return last + margin < nanoseconds(now);
}

// An entry that is not settled is stored but not served: a second change within the same clock
// tick could leave its stamp as it was. The next cached_list call reads the folder again and
// replaces it.
struct Cached {
    Stamp stamp;
    bool settled = false;
    std::vector<Link> links;
    std::shared_ptr<const Listing> listing;
    // The value of g_use at the last hit or read; the smallest one is evicted first.
    std::uint64_t used = 0;
};

// A few folders are enough: the ones on the way to the add-ons and the DOOM
// directory.
constexpr std::size_t kMaxCached = 32;

std::unordered_map<std::string, Cached> g_cache;
std::uint64_t g_use = 0;
std::uint64_t g_reads = 0;

// Retargeting a link's far end leaves this folder's own times alone, so the stamp cannot show it.
// Each link is followed again and its kind compared; a target replaced by another of the same kind
// still counts as unchanged, as the listing holds only names and kinds.
bool links_unchanged(const std::string& folder, const std::vector<Link>& links) {
    if (links.empty()) return true;
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    // A link that cannot be examined counts as changed: reading the folder
    // again tells why.
    bool same = std::all_of(links.begin(), links.end(), [&](const Link& l) {
        Kind now = Kind::other;
        return link_kind(fd, l.name.c_str(), &now) == 0 && now == l.kind;
    });
    ::close(fd);
    return same;
}

}  // namespace

std::vector<Entry> list(const std::string& folder, Failure* why) {
    Listing::Entries found;
    std::vector<Entry> entries;
    std::string where;
    if (int error = read_names(folder, &found, nullptr, &where)) {
        if (why) *why = Failure{error, where};
        return entries;
    }
    const Listing listing(std::move(found));
    entries.reserve(listing.names().size());
    for (const Name& n : listing.names()) {
        Entry e;
        // Cleared so that the errno tested after a failed entry_details comes from that call.
        errno = 0;
        if (entry_details(folder, n, &e)) {
            entries.push_back(std::move(e));
        } else if (!not_there(errno)) {
            // One that cannot be examined fails the listing; one that
            // vanished since the folder was read is left out.
            if (why) *why = Failure{errno != 0 ? errno : EIO, join(folder, n.host_name)};
            return {};
        }
    }
    return entries;
}

// Returns false with errno as stat left it, which list relies on to tell a vanished entry from a
// failure. Size and access are looked up now, through links, while is_dir is the kind found when
// the folder was read.
bool entry_details(const std::string& folder, const Name& name, Entry* out) {
    std::string path = join(folder, name.host_name);
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return false;
    out->host_name = name.host_name;
    out->dos_name = name.dos_name;
    out->is_dir = name.is_dir;
    out->hidden = name.hidden;
    out->read_only = ::access(path.c_str(), W_OK) != 0;
    out->size = S_ISDIR(st.st_mode) ? 0 : static_cast<std::uint64_t>(st.st_size);
    return true;
}

// Packs names end to end in blocks that are never moved or grown, so the views in names_ stay
// valid as more are added. A name that does not fit starts a new block and the rest of the old one
// is left unused; one longer than 64 KiB gets a block of its own size.
void Listing::Entries::add(std::string_view host_name, bool is_dir) {
    constexpr std::size_t kBlock = 64 * 1024;
    if (host_name.size() > room_) {
        room_ = std::max(kBlock, host_name.size());
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(room_));
        free_ = blocks_.back().get();
    }
    // Before the first block free_ has nothing to point at, and an empty name allocates none, so
    // memcpy is not called for it.
    if (!host_name.empty()) std::memcpy(free_, host_name.data(), host_name.size());
    names_.emplace_back(free_, host_name.size());
    dirs_.push_back(is_dir);
    free_ += host_name.size();
    room_ -= host_name.size();
}

// Taking over the blocks moves only their owning pointers, not the characters, so the host name
// views made by add stay good for as long as this Listing holds them.
Listing::Listing(Entries entries) : host_text_(std::move(entries.blocks_)) {
    const std::vector<std::string_view>& host = entries.names_;
    dos::FolderNames dos = dos::folder_names(host);
    // Moved into the member before any view is cut from it: moving a short std::string can
    // relocate its characters.
    dos_text_ = std::move(dos.text);
    names_.resize(host.size());
    for (std::size_t k = 0; k < dos.order.size(); ++k) {
        // Position k in DOS order maps to index i in reading order; spans, dirs_ and the host
        // names all go by i. With order {2, 0, 1}, names_[0] describes the third entry read.
        const std::uint32_t i = dos.order[k];
        Name& n = names_[k];
        n.host_name = host[i];
        n.dos_name = std::string_view(dos_text_).substr(dos.spans[i].at, dos.spans[i].size);
        n.is_dir = entries.dirs_[i];
        n.hidden = !host[i].empty() && host[i][0] == '.';
    }
}

namespace {

// ASCII comparison without regard to case, as of upper-cased texts.
int compare_upper(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char x = static_cast<unsigned char>(dos::upper(a[i]));
        const unsigned char y = static_cast<unsigned char>(dos::upper(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

}  // namespace

// An index into names_ sorted by host name without regard to case, made on the first call that
// needs it; lookups that find a DOS name do without the sort.
const std::vector<std::uint32_t>& Listing::by_host() const {
    if (!by_host_made_) {
        by_host_.resize(names_.size());
        std::iota(by_host_.begin(), by_host_.end(), std::uint32_t{0});
        // Host names that differ only in case: the first in byte order answers.
        std::sort(by_host_.begin(), by_host_.end(), [&](std::uint32_t a, std::uint32_t b) {
            int c = compare_upper(names_[a].host_name, names_[b].host_name);
            return c != 0 ? c < 0 : names_[a].host_name < names_[b].host_name;
        });
        by_host_made_ = true;
    }
    return by_host_;
}

// Tries the DOS name first, then the host name in any case, so a name that is one entry's DOS name
// and another's host name gives the former. The first search needs names_ in ascending order of
// dos_name.
const Name* Listing::find(std::string_view name) const {
    const std::string up = dos::to_upper(name);
    auto dos = std::lower_bound(names_.begin(), names_.end(), up,
                                [](const Name& n, const std::string& key) { return n.dos_name < key; });
    if (dos != names_.end() && dos->dos_name == up) return &*dos;
    const std::vector<std::uint32_t>& index = by_host();
    auto host = std::lower_bound(index.begin(), index.end(), name, [&](std::uint32_t i, std::string_view key) {
        return compare_upper(names_[i].host_name, key) < 0;
    });
    // lower_bound lands on the first of several case variants, so with MAP.WAD and map.wad both
    // present, "Map.wad" gives MAP.WAD.
    if (host != index.end() && compare_upper(names_[*host].host_name, name) == 0) return &names_[*host];
    return nullptr;
}

const Name* Listing::find_host(std::string_view host_name) const {
    const std::vector<std::uint32_t>& index = by_host();
    auto it = std::lower_bound(index.begin(), index.end(), host_name, [&](std::uint32_t i, std::string_view key) {
        return compare_upper(names_[i].host_name, key) < 0;
    });
    // Names differing only in case stand side by side in the index, so walking that run is enough
    // to find the exact spelling.
    for (; it != index.end() && compare_upper(names_[*it].host_name, host_name) == 0; ++it) {
        if (names_[*it].host_name == host_name) return &names_[*it];
    }
    return nullptr;
}

// Uses the coarse clock because it advances in ticks, as the kernel's usual file times do, so the
// margin in settled can be counted in ticks.
CacheInputs host_cache_inputs() {
    CacheInputs in;
    in.stamp = stat_stamp;
    in.now = [] {
        timespec t{};
        ::clock_gettime(CLOCK_REALTIME_COARSE, &t);
        return t;
    };
    timespec res{};
    ::clock_getres(CLOCK_REALTIME_COARSE, &res);
    // At least 1 ms, which also covers a clock_getres that failed and left res at zero.
    in.tick_ns = std::max<std::int64_t>(nanoseconds(res), 1000000);
    return in;
}

// Stamps taken through the former inputs mean nothing to the new ones, so every cached listing
// goes.
void set_cache_inputs(CacheInputs in) {
    inputs() = std::move(in);
    g_cache.clear();
}

// Returns a shared listing, or null with *why filled in. Even a hit costs one stamp and a look at
// each link; a failure drops the folder's entry, so no old listing outlives it.
std::shared_ptr<const Listing> cached_list(const std::string& folder, Failure* why) {
    // The clock before the stamp: a change between the two cannot pass for settled.
    const timespec now = inputs().now();
    Stamp stamp;
    if (int error = inputs().stamp(folder, &stamp)) {
        g_cache.erase(folder);
        if (why) *why = Failure{error, folder};
        return nullptr;
    }
    auto it = g_cache.find(folder);
    if (it != g_cache.end() && it->second.settled && same_stamp(it->second.stamp, stamp) &&
        links_unchanged(folder, it->second.links)) {
        it->second.used = ++g_use;
        return it->second.listing;
    }

    Cached fresh;
    Listing::Entries names;
    ++g_reads;
    std::string where;
    if (int error = read_names(folder, &names, &fresh.links, &where)) {
        if (it != g_cache.end()) g_cache.erase(it);
        if (why) *why = Failure{error, where};
        return nullptr;
    }
    // The stamp is the one taken before the read: a change made during the read gives the folder
    // other times, and the next call reads it again.
    fresh.stamp = stamp;
    fresh.settled = settled(stamp, now);
    fresh.listing = std::make_shared<const Listing>(std::move(names));
    fresh.used = ++g_use;
    // Only a new folder can push another out; replacing an entry does not make the map grow.
    if (it == g_cache.end() && g_cache.size() >= kMaxCached) {
        g_cache.erase(std::min_element(g_cache.begin(), g_cache.end(), [](const auto& a, const auto& b) {
            return a.second.used < b.second.used;
        }));
    }
    // A second reference taken before fresh is moved away. Callers share ownership in the same
    // way, so a listing they hold survives eviction.
    std::shared_ptr<const Listing> listing = fresh.listing;
    g_cache[folder] = std::move(fresh);
    return listing;
}

// Counts the reads started by cached_list, failed ones included; hits and calls of list leave it
// alone.
std::uint64_t folder_reads() { return g_reads; }

// Returns a descriptor the caller must close, or -1. With -1, how->error is the errno, or 0 when
// the name opened but is no regular file; the second field of Opening is set when a call after the
// open failed. With follow_link false, a link as the last part of the name fails with ELOOP.
int open_regular(int dir_fd, const std::string& name, bool follow_link, struct stat* st, Opening* how) {
    *how = Opening{};
    int fd;
    // Flags the compiler sees as constants: a fortified openat with others
    // goes by another name.
    do {
        // O_NONBLOCK keeps the open of a pipe without a writer from hanging before its type can be
        // checked.
        fd = follow_link ? ::openat(dir_fd, name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)
                         : ::openat(dir_fd, name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        how->error = errno;
        return -1;
    }
    if (::fstat(fd, st) != 0) {
        *how = Opening{errno, true};
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(st->st_mode)) {
        ::close(fd);
        return -1;
    }
    // The descriptor goes to the caller in blocking mode, with its other status flags kept.
    const int status = ::fcntl(fd, F_GETFL);
    if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
        *how = Opening{errno, true};
        ::close(fd);
        return -1;
    }
    return fd;
}

// Reads up to one byte past the limit, so the caller can tell a longer file: with limit 10, a text
// of 11 bytes means there was more. On an error, what was read so far stays in *text.
int read_up_to(int fd, std::size_t limit, std::string* text) {
    text->clear();
    // Adding one to SIZE_MAX would wrap to 0 and read nothing.
    const std::size_t most = limit == SIZE_MAX ? limit : limit + 1;
    char buf[16 * 1024];
    while (text->size() < most) {
        const ssize_t n = ::read(fd, buf, std::min(sizeof buf, most - text->size()));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) break;
        text->append(buf, static_cast<std::size_t>(n));
    }
    return 0;
}

// Returns fewer than n bytes at the end of the file or on an error; only the latter sets *error,
// and an error already held there is kept.
std::size_t read_bytes(std::FILE* f, void* buf, std::size_t n, int* error) {
    auto* at = static_cast<unsigned char*>(buf);
    std::size_t got = 0;
    for (int interrupted = 0;;) {
        errno = 0;
        const std::size_t part = std::fread(at + got, 1, n - got, f);
        got += part;
        if (got == n || !std::ferror(f)) return got;
        const int err = errno != 0 ? errno : EIO;
        // Counts interruptions in a row without progress: any bytes read set it back to 1, and the
        // eleventh ends the read with EINTR.
        interrupted = part > 0 ? 1 : interrupted + 1;
        if (err != EINTR || interrupted > 10) {
            if (*error == 0) *error = err;
            return got;
        }
        // The stream's error flag stays set until cleared, and would make the next short read look
        // like a failure.
        std::clearerr(f);
    }
}

// Adds a slash only where needed: "/" and "a" give "/a", "/a" and "b" give "/a/b", and an empty
// folder gives the bare name.
std::string join(const std::string& folder, std::string_view name) {
    std::string out = folder;
    if (!out.empty() && out.back() != '/') out += '/';
    out += name;
    return out;
}

// "/a/b" gives "/a"; "/a" and a name without any slash both give "/".
std::string parent(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

// Gives 0 for a folder, links followed, ENOTDIR for anything else that exists, or stat's errno.
int dir_status(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return errno != 0 ? errno : EIO;
    return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

// Returns a phrase to follow the path in a message, or "" when the owner is this user or root and
// neither group nor others have the write bit. A foreign owner is reported first, whatever the
// mode, since an owner can change it.
std::string others_may_change(const struct stat& st) {
    const uid_t me = ::geteuid();
    if (st.st_uid != me && st.st_uid != 0) {
        std::string who = "user " + std::to_string(st.st_uid);
        // An owner without a passwd entry is named by number alone.
        if (const struct passwd* pw = ::getpwuid(st.st_uid)) who += " (" + host_text::quoted(pw->pw_name) + ")";
        return "belongs to " + who;
    }
    const bool group = (st.st_mode & S_IWGRP) != 0, others = (st.st_mode & S_IWOTH) != 0;
    if (!group && !others) return {};
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    // Mode 0775 gives "may be written by its group (mode 0775)"; 0777 names its group and others.
    return std::string("may be written by ") + (group && others ? "its group and others" : group ? "its group" : "others") +
           " (mode " + mode + ")";
}

}  // namespace host_fs
