#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "dos_path.h"
#include "host_fs.h"
#include "tempdir.h"

TEST(HostFsList, FilesFoldersAndLinksToThemButNotLinksToNothing) {
    TempDir t;
    t.write("a.wad", "x");
    t.make_dir("sub");
    ASSERT_EQ(symlink((t / "a.wad").c_str(), (t / "link.wad").c_str()), 0);
    ASSERT_EQ(symlink((t / "gone").c_str(), (t / "broken.wad").c_str()), 0);
    // A link to itself: resolving it fails with ELOOP, not the ENOENT of broken.wad, and it must
    // be left out just the same.
    ASSERT_EQ(symlink((t / "loop").c_str(), (t / "loop").c_str()), 0);
    host_fs::Failure why;
    std::vector<std::string> names;
    for (const host_fs::Entry& e : host_fs::list(t.path(), &why)) names.push_back(e.host_name);
    // A directory hands out its entries in no fixed order, so they are sorted before the
    // comparison.
    std::sort(names.begin(), names.end());
    // Links left out are no failure of the listing: the error stays 0.
    EXPECT_EQ(why.error, 0);
    EXPECT_EQ(names, (std::vector<std::string>{"a.wad", "link.wad", "sub"}));
    ASSERT_NE(host_fs::cached_list(t.path(), &why), nullptr);
    EXPECT_EQ(host_fs::cached_list(t.path(), &why)->names().size(), 3u);
}

TEST(HostFsList, NamesThatDifferOnlyInCaseAreEachFoundByTheirOwn) {
    host_fs::Listing::Entries entries;
    const std::vector<std::string> names = {"Doom", "DOOM", "dOOM", "doom2"};
    for (const std::string& n : names) entries.add(n, true);
    const host_fs::Listing listing(std::move(entries));
    for (const std::string& n : names) {
        ASSERT_NE(listing.find_host(n), nullptr) << n;
        EXPECT_EQ(listing.find_host(n)->host_name, n);
    }
    // No entry is spelled in all lower case, so the exact lookup must not fall back to a twin.
    EXPECT_EQ(listing.find_host("doom"), nullptr);
    // Looked up as the menu does, without regard to case: one of them answers.
    ASSERT_NE(listing.find("doom"), nullptr);
    // Which twin answers is left open. Upper case makes the three alike, while doom2 would give
    // DOOM2 and fail.
    EXPECT_EQ(dos::to_upper(listing.find("doom")->host_name), "DOOM");
}

TEST(HostFsList, AFolderThatCannotBeListedIsAnErrorNamingIt) {
    TempDir t;
    const std::string file = t.write("plain", "x");
    struct Case {
        std::string folder;
        int error;
    } cases[] = {{t / "missing", ENOENT}, {file, ENOTDIR}};
    for (const Case& c : cases) {
        host_fs::Failure why;
        // An empty folder lists as empty too, so only the error tells the two apart.
        EXPECT_TRUE(host_fs::list(c.folder, &why).empty()) << c.folder;
        EXPECT_EQ(why.error, c.error) << c.folder;
        EXPECT_EQ(why.path, c.folder);
        // A fresh Failure, so that values left by the first call cannot satisfy the checks on the
        // second.
        host_fs::Failure cached;
        EXPECT_EQ(host_fs::cached_list(c.folder, &cached), nullptr);
        EXPECT_EQ(cached.error, c.error) << c.folder;
        EXPECT_EQ(cached.path, c.folder);
    }
    EXPECT_EQ(host_fs::dir_status(file), ENOTDIR);
    EXPECT_EQ(host_fs::dir_status(t / "missing"), ENOENT);
    EXPECT_EQ(host_fs::dir_status(t.path()), 0);
}

namespace {

constexpr std::int64_t kSecond = 1000000000;
constexpr std::int64_t kTick = 4000000;  // 4 ms: a kernel of 250 Hz
// A change on a file system that keeps nanoseconds, and one on a file system
// that keeps whole seconds.
constexpr std::int64_t kFine = 1700000000 * kSecond + 123456789;
constexpr std::int64_t kCoarse = 1700000000 * kSecond;

// Splits nanoseconds into seconds and remainder: kFine becomes 1700000000 s and 123456789 ns.
// Times must not be negative, as the remainder would then be negative too.
timespec at(std::int64_t ns) { return timespec{static_cast<time_t>(ns / kSecond), static_cast<long>(ns % kSecond)}; }

// While it lives the cache sees the folder's real entries, but the stamp and
// the clock the test sets.
struct FakeStampAndClock {
    host_fs::Stamp stamp;
    timespec now{};
    std::function<void()> on_stamp;  // runs as the stamp is read
    FakeStampAndClock() {
        // Both functions hold a pointer to this object, so it must stay where it is until the
        // destructor replaces them.
        host_fs::CacheInputs in;
        in.stamp = [this](const std::string& folder, host_fs::Stamp* out) {
            // The real stamp is still taken first, so a folder that cannot be read fails with its
            // own error; only a success is overwritten.
            if (int error = host_fs::host_cache_inputs().stamp(folder, out)) return error;
            *out = stamp;
            // Runs after the stamp is handed over, so a hook that moves the clock leaves that
            // stamp as it was.
            if (on_stamp) on_stamp();
            return 0;
        };
        in.now = [this] { return now; };
        in.tick_ns = kTick;
        host_fs::set_cache_inputs(in);
    }
    // Puts back the host's inputs, not those in force before, so two of these must not be nested.
    ~FakeStampAndClock() { host_fs::set_cache_inputs(host_fs::host_cache_inputs()); }
};

bool lists(const host_fs::Listing& l, const std::string& host_name) { return l.find_host(host_name) != nullptr; }

}  // namespace

// Each rule that lets the cache keep a folder's listing, played out on a
// stamp and a clock the test sets, so a broken rule fails on any file system.
// Between two reads a file is added to the folder (and in the last rows a
// link in it changes); the second read either keeps the first listing or
// reads the folder again.
TEST(HostFsCache, ListingKeptOnlyWhileTheFolderIsProvablyUnchanged) {
    enum Link { same, target_now_a_folder, target_gone };
    struct Row {
        const char* what;
        // The first stamp's two times, and the clock at the first read.
        std::int64_t ctime, mtime, first_read;
        std::uint64_t dev2, ino2;  // the second stamp's, beside 1 and 100
        std::int64_t ctime2, mtime2;
        Link link;
        bool kept;
    };
    const std::int64_t later = kFine + 5 * kSecond;
    // A listing is kept if device, inode and both times match, link targets are as before, and the
    // first read came late enough after the later of the two times. Late enough is over two ticks:
    // 8 ms is refused, 8 ms and 1 ns is kept. If both times fall on whole seconds it is over 2 s;
    // if only one does, ticks count, so 12 ms is enough.
    const Row rows[] = {
        {"unchanged, read long after its last change", kFine, kFine, later, 1, 100, kFine, kFine, same, true},
        {"another folder in its place, with the same times", kFine, kFine, later, 1, 101, kFine, kFine, same, false},
        {"another device, the same inode and times", kFine, kFine, later, 2, 100, kFine, kFine, same, false},
        {"changed ctime, mtime put back (tar x, rsync -t)", kFine, kFine, later, 1, 100, kFine + 1, kFine, same,
         false},
        {"changed mtime, same ctime", kFine, kFine, later, 1, 100, kFine, kFine + 1, same, false},
        {"read in the tick of its last change", kFine, kFine, kFine, 1, 100, kFine, kFine, same, false},
        {"read one tick after", kFine, kFine, kFine + kTick, 1, 100, kFine, kFine, same, false},
        {"read two ticks after", kFine, kFine, kFine + 2 * kTick, 1, 100, kFine, kFine, same, false},
        {"read just over two ticks after", kFine, kFine, kFine + 2 * kTick + 1, 1, 100, kFine, kFine, same, true},
        {"the ctime is the last change", kFine, kFine - kSecond, kFine + kTick, 1, 100, kFine, kFine - kSecond,
         same, false},
        {"the mtime is the last change (set ahead)", kFine, kFine + kSecond, kFine + kTick, 1, 100, kFine,
         kFine + kSecond, same, false},
        {"whole seconds, read 1.5 s after", kCoarse, kCoarse, kCoarse + kSecond * 3 / 2, 1, 100, kCoarse, kCoarse,
         same, false},
        {"whole seconds, read 2 s after", kCoarse, kCoarse, kCoarse + 2 * kSecond, 1, 100, kCoarse, kCoarse, same,
         false},
        {"whole seconds, read just over 2 s after", kCoarse, kCoarse, kCoarse + 2 * kSecond + 1, 1, 100, kCoarse,
         kCoarse, same, true},
        {"one time on a whole second, the other not", kCoarse, kFine - kSecond, kCoarse + 3 * kTick, 1, 100,
         kCoarse, kFine - kSecond, same, true},
        {"a link's target turned into a folder", kFine, kFine, later, 1, 100, kFine, kFine, target_now_a_folder,
         false},
        {"a link's target gone", kFine, kFine, later, 1, 100, kFine, kFine, target_gone, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        TempDir t;
        const std::string folder = t.make_dir("f");
        t.write("f/a.wad", "a");
        // The target lies outside f, so changing it leaves f's own entries and times alone; the
        // folder's stamp cannot reveal it.
        const std::string target = t.write("target.wad", "t");
        ASSERT_EQ(symlink(target.c_str(), (t / "f/link.wad").c_str()), 0);
        FakeStampAndClock fake;
        fake.stamp.dev = 1;
        fake.stamp.ino = 100;
        fake.stamp.ctime = at(r.ctime);
        fake.stamp.mtime = at(r.mtime);
        fake.now = at(r.first_read);
        const auto first = host_fs::cached_list(folder);
        ASSERT_NE(first, nullptr);
        ASSERT_FALSE(first->find_host("link.wad")->is_dir);

        // Added in each row, even where the stamp claims no change: whether the second listing
        // shows it tells a fresh read from a kept one.
        t.write("f/new.wad", "n");
        if (r.link != same) {
            // The name must be free before a folder can take it; for target_gone this is the whole
            // change.
            ASSERT_EQ(unlink(target.c_str()), 0);
        }
        if (r.link == target_now_a_folder) t.make_dir("target.wad");
        fake.stamp.dev = r.dev2;
        fake.stamp.ino = r.ino2;
        fake.stamp.ctime = at(r.ctime2);
        fake.stamp.mtime = at(r.mtime2);
        // At least a second after any first read. An age measured from this clock would pass the
        // rows read too early, so they prove that the first read's time counts.
        fake.now = at(later + kSecond);
        // A running count, so it is sampled after the first read and compared by difference.
        const std::uint64_t reads = host_fs::folder_reads();
        const auto second = host_fs::cached_list(folder);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(host_fs::folder_reads() - reads, r.kept ? 0u : 1u);
        // Compares pointers: a kept listing is the very same object, not an equal copy.
        EXPECT_EQ(second == first, r.kept);
        EXPECT_EQ(lists(*second, "new.wad"), !r.kept);
        if (r.link == target_gone) {
            EXPECT_FALSE(lists(*second, "link.wad"));
        } else if (r.link == target_now_a_folder) {
            EXPECT_TRUE(second->find_host("link.wad")->is_dir);
        }
    }
}

// The clock is read before the folder: a clock read after it could take a
// change made meanwhile, in the tick of the stamp, for settled.
TEST(HostFsCache, TheClockIsReadBeforeTheFolder) {
    TempDir t;
    const std::string folder = t.make_dir("f");
    FakeStampAndClock fake;
    fake.stamp.ctime = fake.stamp.mtime = at(kFine);
    fake.now = at(kFine);
    // Reading the stamp moves the clock on by 1 s. A clock read before it gives an age of 0, too
    // fresh to keep; one read after it would give 1 s, well over the 8 ms limit, and the listing
    // would be kept.
    fake.on_stamp = [&] { fake.now = at(kFine + kSecond); };
    ASSERT_NE(host_fs::cached_list(folder), nullptr);
    t.write("f/new.wad", "n");
    // Stamp and clock now stay put, so only the time noted at the first read can force a new one.
    fake.on_stamp = nullptr;
    const auto second = host_fs::cached_list(folder);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(lists(*second, "new.wad"));
}

// One process's listings of a folder over time, on the host's own stamps and
// clock: a link in it whose target (in another folder, so the folder itself
// never changes) comes, turns into a folder and goes. Each use sees the link
// as it is now, and a listing is kept again once nothing changed.
TEST(HostFsCache, ALinkThatStartsOrStopsLeadingSomewhereIsSeenAtTheNextUse) {
    TempDir t;
    const std::string folder = t.make_dir("f");
    t.write("f/a.wad", "a");
    t.make_dir("elsewhere");
    const std::string target = t / "elsewhere/target.wad";
    ASSERT_EQ(symlink(target.c_str(), (t / "f/link.wad").c_str()), 0);
    usleep(50000);  // the folder settles: its listing may be kept
    enum class Is { gone, file, dir };
    struct Step {
        const char* what;
        std::function<void()> change;
        Is link;
        bool read_again;
    };
    const Step steps[] = {
        {"first use: the link leads nowhere", [] {}, Is::gone, true},
        {"second use, nothing changed", [] {}, Is::gone, false},
        {"its target made", [&] { t.write("elsewhere/target.wad", "t"); }, Is::file, true},
        {"then nothing changed", [] {}, Is::file, false},
        {"its target replaced by a folder", [&] {
             ASSERT_EQ(unlink(target.c_str()), 0);
             t.make_dir("elsewhere/target.wad");
         },
         Is::dir, true},
        {"its target gone", [&] { ASSERT_EQ(rmdir(target.c_str()), 0); }, Is::gone, true},
        {"then nothing changed", [] {}, Is::gone, false},
        {"its target made again", [&] { t.write("elsewhere/target.wad", "t"); }, Is::file, true},
    };
    std::shared_ptr<const host_fs::Listing> last;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.change();
        const std::uint64_t reads = host_fs::folder_reads();
        const auto now = host_fs::cached_list(folder);
        ASSERT_NE(now, nullptr);
        EXPECT_EQ(host_fs::folder_reads() - reads, s.read_again ? 1u : 0u);
        if (!s.read_again) {
            EXPECT_EQ(now, last);
        }
        EXPECT_TRUE(lists(*now, "a.wad"));
        const host_fs::Name* link = now->find("LINK.WAD");
        EXPECT_EQ(link != nullptr, s.link != Is::gone);
        if (link != nullptr) {
            EXPECT_EQ(link->is_dir, s.link == Is::dir);
        }
        last = now;
    }
}

// A folder reached through a link (a DOOM folder kept elsewhere) that is
// pointed at another folder and back: each use lists the folder it leads to
// now, in the same process.
TEST(HostFsCache, AFolderThroughALinkPointedElsewhereIsListedAsItLeadsNow) {
    TempDir t;
    t.write("one/ONE.WAD", "1");
    t.write("two/TWO.WAD", "2");
    const std::string through = t / "doom";
    usleep(50000);
    const char* const leads[] = {"one", "two", "one", "two"};
    for (const char* to : leads) {
        SCOPED_TRACE(to);
        std::remove(through.c_str());
        ASSERT_EQ(symlink((t / to).c_str(), through.c_str()), 0);
        const auto now = host_fs::cached_list(through);
        ASSERT_NE(now, nullptr);
        ASSERT_EQ(now->names().size(), 1u);
        EXPECT_EQ(now->names()[0].host_name, std::string(to) == "one" ? "ONE.WAD" : "TWO.WAD");
    }
}

TEST(HostFsOpen, OnlyARegularFileOpensAndNothingElseIsWaitedOn) {
    TempDir t;
    t.write("ten.wad", "0123456789");
    t.make_dir("folder");
    ASSERT_EQ(mkfifo((t / "pipe").c_str(), 0600), 0);  // nobody writes it: a blocking open would hang
    ASSERT_EQ(symlink((t / "ten.wad").c_str(), (t / "link").c_str()), 0);
    struct Case {
        const char* name;
        bool follow_link;
        int error;       // how.error
        mode_t type;     // what stands there when it is no regular file
    };
    const Case cases[] = {
        {"ten.wad", false, 0, S_IFREG}, {"link", true, 0, S_IFREG},   {"link", false, ELOOP, 0},
        {"folder", true, 0, S_IFDIR},   {"pipe", true, 0, S_IFIFO},   {"missing", true, ENOENT, 0},
    };
    for (const Case& c : cases) {
        struct stat st {};
        host_fs::Opening how;
        const int fd = host_fs::open_regular(AT_FDCWD, t / c.name, c.follow_link, &st, &how);
        EXPECT_EQ(how.error, c.error) << c.name;
        EXPECT_FALSE(how.examining) << c.name;
        if (c.type == S_IFREG) {
            ASSERT_GE(fd, 0) << c.name;
            EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << c.name;  // reads wait as usual
            EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << c.name;
            close(fd);
        } else {
            EXPECT_EQ(fd, -1) << c.name;
            if (c.type != 0) {
                EXPECT_EQ(st.st_mode & S_IFMT, c.type) << c.name;
            }
        }
    }
}

TEST(HostFsOpen, AReadStopsOneByteBeyondItsLimit) {
    TempDir t;
    t.write("ten.wad", "0123456789");
    for (const std::size_t limit : {0u, 4u, 9u, 10u, 100u}) {
        struct stat st {};
        host_fs::Opening how;
        const int fd = host_fs::open_regular(AT_FDCWD, t / "ten.wad", true, &st, &how);
        ASSERT_GE(fd, 0);
        std::string text = "left over";
        EXPECT_EQ(host_fs::read_up_to(fd, limit, &text), 0);
        EXPECT_EQ(text, std::string("0123456789").substr(0, limit + 1)) << limit;
        close(fd);
    }
    // A read that fails says its errno.
    std::string text;
    EXPECT_EQ(host_fs::read_up_to(-1, 10, &text), EBADF);
}
