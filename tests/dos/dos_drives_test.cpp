/*
 * Runs a DOS file layer (drive letters, current directories, short names, wildcard searches,
 * fopen) against a real folder tree on the host. Before each test the fixture builds that tree in
 * a temporary folder and maps C: and D: onto two parts of it. The tests then call the dos::
 * functions with DOS paths and compare the result with a host path, a short name or an error code.
 * The mapping, the current drive and the last error are reached through free functions, so a test
 * that wants another mapping drops the fixture's one first. Some checks run in a forked child,
 * because root is not held to file permissions.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include "dos_drives.h"
#include "dos_env.h"
#include "host_fs.h"
#include "tempdir.h"

namespace {

// Drives are numbered from A = 0, so the tests start on drive 2 (C:) at its root, with D: as drive
// 3. The tree is built anew for each test, which may therefore change or delete what it likes.
class DosDrivesTest : public ::testing::Test {
protected:
    // The tree is complete before the drives are mapped onto it. An ASSERT that fails here ends
    // SetUp and skips the test body, but TearDown still runs.
    void SetUp() override {
        t.write("c/DOOM/DOOM.EXE", "x");
        t.write("c/DOOM/ADDONS/A.WAD", "a");
        t.write("c/DOOM/ADDONS/b.wad", "b");
        t.write("c/DOOM/ADDONS/Mixed.Wad", "m");
        t.write("c/DOOM/ADDONS/Eviternity.wad", "e");
        // The leading dot makes this a hidden file to a search: it appears as Y~1.WAD, and only
        // when FA_HIDDEN is asked for.
        t.write("c/DOOM/ADDONS/.y.wad", "hidden");
        t.write("c/DOOM/ADDONS/readonly.wad", "r");
        t.write("c/DOOM/ADDONS/notes.txt", "n");
        chmod((t / "c/DOOM/ADDONS/readonly.wad").c_str(), 0444);
        // A folder whose name fits *.WAD, so only the search attributes, not the pattern, can keep
        // it out of a list of files.
        t.make_dir("c/DOOM/ADDONS/X.WAD");
        t.make_dir("c/Long Folder Name");
        t.make_dir("c/LAUNCH");
        t.make_dir("d/WORK");
        // A relative link target is resolved from the link's own folder, so this one leads to the
        // A.WAD beside it, and the next one to nothing.
        ASSERT_EQ(symlink("A.WAD", (t / "c/DOOM/ADDONS/link.wad").c_str()), 0);
        ASSERT_EQ(symlink("nowhere", (t / "c/DOOM/ADDONS/dangling.wad").c_str()), 0);
        // Opening a pipe for reading blocks until a writer comes, so a lookup that opened this
        // entry to find out its type would hang the test.
        mkfifo((t / "c/DOOM/ADDONS/fifo.wad").c_str(), 0644);
        sock = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::string sp = t / "c/DOOM/ADDONS/sock.wad";
        // The address was zeroed and at most one byte less than the array is copied, so the path
        // stays null-terminated.
        std::strncpy(addr.sun_path, sp.c_str(), sizeof addr.sun_path - 1);
        // Binding is what creates the socket's entry in the folder.
        ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        // The second argument is the host folder to start in; being the root of C:, it makes C:
        // current with an empty current directory.
        drives.emplace(std::map<char, std::string>{{'C', t / "c"}, {'D', t / "d"}}, t / "c");
    }
    // The mapping goes while the tree it points to is still there, since t lives until the fixture
    // object is destroyed. For a test that has already dropped the mapping, the reset does
    // nothing.
    void TearDown() override {
        drives.reset();
        close(sock);
    }

    // Declared before the drives, so it is destroyed after them.
    TempDir t;
    // Stays -1 if SetUp stops before the socket is made; closing -1 just fails with EBADF.
    int sock = -1;
    // Optional so that a test can end this mapping with reset() and put its own in place.
    std::optional<DosDrives> drives;
};

// Any nonzero result ends the list, so a missing folder and a pattern without matches both give an
// empty vector. Tests that must tell them apart call find_first themselves and read last_error.
std::vector<std::string> search(const std::string& pattern, unsigned attrib) {
    std::vector<std::string> names;
    dos::FindRecord rec;
    for (int rc = dos::find_first(pattern, &rec, attrib); rc == 0; rc = dos::find_next(&rec)) names.push_back(rec.name);
    return names;
}

// Reads from the current position to the end; closing the file is left to the caller.
std::string read_all(std::FILE* f) {
    std::string out;
    // An int, since a char could not tell the byte 0xFF from EOF.
    int c;
    while ((c = std::fgetc(f)) != EOF) out += static_cast<char>(c);
    return out;
}

// Repeats the lookup `lookup` until a second run reads no folder from the
// disk (the folders on its way have been unchanged long enough to be kept);
// false when that does not happen within three seconds.
bool wait_until_kept(const std::function<void()>& lookup) {
    // 300 rounds with a 10 ms pause make the three seconds, to which the lookups add their own
    // time.
    for (int i = 0; i < 300; ++i) {
        lookup();
        // Counted after the first run, so that only the folders read by the second one decide.
        std::uint64_t before = host_fs::folder_reads();
        lookup();
        if (host_fs::folder_reads() == before) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// The exit status of `check` run in a child as another user (uid 65534), to
// whom root's files are not all open; 0 when it returned true.
int as_other_user(const std::function<bool()>& check) {
    // A forked child gets a copy of all unwritten stdio output; flushing first keeps that text
    // from being written a second time by the child.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The group ids are changed first, because a process that has given up root may no longer
        // change them. Status 2 tells a refused switch from a check that returned false, which
        // gives 1.
        if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0) ::_exit(2);
        ::_exit(check() ? 0 : 1);
    }
    int status = 0;
    // A child ended by a signal has no exit status and gives -1, so a crash in the check cannot
    // pass for success.
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST_F(DosDrivesTest, CurrentDriveHoldsTheHostFolderMostClosely) {
    // C: holds everything, D: holds t/d more closely.
    drives.reset();
    t.make_dir("d/Work Dir/deeper");
    // All three roots hold the start folder. That of D: is the deepest, so D: wins over C: and
    // over Z:, which holds the whole host.
    DosDrives nested({{'C', t.path()}, {'D', t / "d"}, {'Z', "/"}}, t / "d/Work Dir/deeper");
    EXPECT_EQ(dos::getdisk(), 3);
    // "Work Dir" has a space and so is no valid 8.3 name; the current directory is reported with
    // its alias.
    EXPECT_EQ(dos::getcurdir(), "WORKDI~1\\DEEPER");
    // The drives that were not chosen stand at their roots.
    EXPECT_EQ(dos::getcurdir(2), "");
    EXPECT_EQ(dos::getcurdir(25), "");
}

// Both roots are equally close, so the tie goes to the lower letter, both for the current drive
// and for the DOS path of a host folder.
TEST_F(DosDrivesTest, OfTwoDrivesOnTheSameFolderTheFirstLetterIsCurrent) {
    drives.reset();
    DosDrives twice({{'C', t / "d"}, {'D', t / "d"}}, t / "d/WORK");
    EXPECT_EQ(dos::getdisk(), 2);
    EXPECT_EQ(dos::getcurdir(), "WORK");
    EXPECT_EQ(dos::dos_path_of(t / "d/WORK"), "C:\\WORK");
}

// The start folder "/" lies above both roots and in neither. The lowest mapped letter is then
// taken, here D:, and not a fixed C:.
TEST_F(DosDrivesTest, NoDriveHoldingTheHostFolderGivesTheFirstMappedAtItsRoot) {
    drives.reset();
    DosDrives elsewhere({{'D', t / "d"}, {'E', t / "c"}}, "/");
    EXPECT_EQ(dos::getdisk(), 3);
    EXPECT_EQ(dos::getcurdir(), "");
}

TEST_F(DosDrivesTest, DefaultsAndUnmapping) {
    drives.reset();
    {
        // An unset variable (nullptr) and an empty one differ: unset gives the drive its default,
        // HOME for C: and "/" for Z:, while empty leaves it unmapped.
        ScopedEnv c("TARNWICK_DRIVE_C", nullptr);
        ScopedEnv z("TARNWICK_DRIVE_Z", nullptr);
        ScopedEnv d("TARNWICK_DRIVE_D", "");
        ScopedEnv e("TARNWICK_DRIVE_E", (t / "d").c_str());
        ScopedEnv f("TARNWICK_DRIVE_F", (t / "missing").c_str());
        ScopedEnv home("HOME", (t / "c").c_str());
        // The mapping is worked out again from the environment here, so the variables have to be
        // set before this call.
        dos::reset_drives();
        EXPECT_EQ(dos::drive_root(2), t / "c");
        EXPECT_EQ(dos::drive_root(25), "/");
        EXPECT_FALSE(dos::drive_mapped(3));
        EXPECT_EQ(dos::drive_root(4), t / "d");
        EXPECT_FALSE(dos::drive_mapped(5));  // a folder that does not exist maps nothing
        ScopedEnv unmap_z("TARNWICK_DRIVE_Z", "");
        dos::reset_drives();
        EXPECT_FALSE(dos::drive_mapped(25));
    }
    // By now the ScopedEnv objects of the block are gone, so this replaces the mapping made from
    // their values before other tests run.
    dos::reset_drives();
}

TEST_F(DosDrivesTest, SetdiskIgnoresNumbersNamingNoDrive) {
    EXPECT_EQ(dos::getdisk(), 2);
    // -1, 26 and 34 lie outside A to Z; 0, 1 and 4 are the letters A, B and E, which have no
    // folder. Each must leave C: current.
    for (int n : {-1, 0, 1, 4, 26, 34}) {
        dos::setdisk(n);
        EXPECT_EQ(dos::getdisk(), 2) << n;
    }
    dos::setdisk(3);
    EXPECT_EQ(dos::getdisk(), 3);
}

// The steps form one walk: each starts in the directory the step before left, so their order
// matters. A refused step must leave the directory as it was.
TEST_F(DosDrivesTest, ChdirSteps) {
    struct Step {
        const char* path;
        int result;
        const char* cwd_after;
    };
    // The refused paths are a missing folder, an empty path, a bare drive, a step above the root
    // and an ordinary file. Long host names are accepted as well as aliases, but the directory is
    // then reported by its alias.
    const Step steps[] = {
        {"DOOM", 0, "DOOM"},
        {"addons", 0, "DOOM\\ADDONS"},
        {"..", 0, "DOOM"},
        {"\\", 0, ""},
        {"\\doom\\addons\\", 0, "DOOM\\ADDONS"},
        {"x.wad", 0, "DOOM\\ADDONS\\X.WAD"},
        {"\\NOPE", -1, "DOOM\\ADDONS\\X.WAD"},
        {"", -1, "DOOM\\ADDONS\\X.WAD"},
        {"C:", -1, "DOOM\\ADDONS\\X.WAD"},
        {"\\..", -1, "DOOM\\ADDONS\\X.WAD"},
        {"\\DOOM\\DOOM.EXE", -1, "DOOM\\ADDONS\\X.WAD"},
        {"C:\\LONGFO~1", 0, "LONGFO~1"},
        {"\\long folder name\\.", 0, "LONGFO~1"},
        {"/DOOM/ADDONS", 0, "DOOM\\ADDONS"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.path);
        EXPECT_EQ(dos::chdir(s.path), s.result);
        EXPECT_EQ(dos::getcurdir(), s.cwd_after);
    }
}

// A chdir with a drive letter moves that drive's own directory without making the drive current;
// the move shows once setdisk goes there.
TEST_F(DosDrivesTest, EachDriveKeepsItsOwnDirectory) {
    ASSERT_EQ(dos::chdir("LAUNCH"), 0);
    ASSERT_EQ(dos::chdir("D:\\WORK"), 0);  // another drive: the current one stays
    EXPECT_EQ(dos::getdisk(), 2);
    EXPECT_EQ(dos::getcurdir(), "LAUNCH");
    dos::setdisk(3);
    EXPECT_EQ(dos::getcurdir(), "WORK");
    EXPECT_EQ(dos::chdir("Q:\\X"), -1);
    // A letter with no folder is reported as an invalid drive, not as a missing path.
    EXPECT_EQ(dos::last_error(), dos::ERR_INVALID_DRIVE);
    dos::setdisk(2);
    EXPECT_EQ(dos::getcurdir(), "LAUNCH");
}

TEST_F(DosDrivesTest, DosPathOfAHostFolderOnTheDriveThatHoldsItMostClosely) {
    drives.reset();
    t.make_dir("d/My Maps/e1");
    t.make_dir("d/plain");
    t.make_dir("dd");
    t.write("d/file.wad", "");
    ASSERT_EQ(symlink((t / "d/My Maps").c_str(), (t / "link").c_str()), 0);
    // C: holds the whole tree and D: a part of it, so a folder under t/d could be named on either
    // drive, and D: must be chosen.
    DosDrives nested({{'C', t.path()}, {'D', t / "d"}}, t.path());
    struct Case {
        std::string host, dos;
    };
    const Case cases[] = {
        {t / "d/My Maps/e1", "D:\\MYMAPS~1\\E1"},
        {t / "d/plain/", "D:\\PLAIN"},
        {t / "d", "D:\\"},
        {t / "link", "D:\\MYMAPS~1"},  // where the link leads
        {t / "c", "C:\\C"},
        {t / "dd", "C:\\DD"},  // beside D:'s folder, not in it
        {t / "d/file.wad", ""},          // no folder
        {t / "d/missing", ""},
        {"/", ""},                        // on no mapped drive
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(dos::dos_path_of(c.host), c.dos) << c.host;
}

TEST_F(DosDrivesTest, HostPathResolvesCaseAndAliases) {
    // The relative paths below start from here: addons\b.WAD means C:\DOOM\ADDONS\b.wad.
    ASSERT_EQ(dos::chdir("DOOM"), 0);
    std::string addons = t / "c/DOOM/ADDONS";
    EXPECT_EQ(dos::host_path("C:\\DOOM\\ADDONS\\eviter~1.wad"), addons + "/Eviternity.wad");
    EXPECT_EQ(dos::host_path("c:\\doom\\addons\\MIXED.WAD"), addons + "/Mixed.Wad");
    EXPECT_EQ(dos::host_path("addons\\b.WAD"), addons + "/b.wad");
    EXPECT_EQ(dos::host_path("\\DOOM\\NEW\\x.wad"), t / "c/DOOM/NEW/x.wad");  // missing parts as given
    EXPECT_EQ(dos::host_path("D:"), t / "d");  // its current directory
    // An empty result stands for a path that can lead nowhere: a drive without a folder, a step
    // above the root, or a way through an ordinary file.
    EXPECT_EQ(dos::host_path("Q:\\X"), "");
    EXPECT_EQ(dos::host_path("C:\\..\\etc"), "");
    EXPECT_EQ(dos::host_path("\\DOOM\\DOOM.EXE\\X"), "");
}

TEST_F(DosDrivesTest, HostNameOfAnEntryNamedByAliasOrName) {
    ASSERT_EQ(dos::chdir("DOOM"), 0);
    // EVITER~2.WAD names nothing because a single long name in the folder shortens to EVITER, and
    // it holds number 1.
    struct Case {
        const char* dos_path;
        const char* host_name;  // "" when the path names no entry
    } cases[] = {
        {"C:\\DOOM\\ADDONS\\EVITER~1.WAD", "Eviternity.wad"},
        {"addons\\\\eviter~1.wad", "Eviternity.wad"},  // doubled separator, lower case
        {"C:\\DOOM\\ADDONS\\MIXED.WAD", "Mixed.Wad"},
        {"C:\\DOOM\\ADDONS\\A.WAD", "A.WAD"},
        {"C:\\LONGFO~1", "Long Folder Name"},
        {"C:\\DOOM\\ADDONS\\EVITER~2.WAD", ""},
        {"C:\\DOOM\\ADDONS\\FIFO.WAD", ""},  // pipes are not entries
        {"C:\\", ""},
        {"D:", ""},
        {"Q:\\A.WAD", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(dos::host_name(c.dos_path), c.host_name) << c.dos_path;
}

TEST_F(DosDrivesTest, SearchListsOrdinaryFilesInNameOrder) {
    std::vector<std::string> files = search("C:\\DOOM\\ADDONS\\*.wad", dos::FA_NORMAL);
    // The link to A.WAD counts as an ordinary file. The folder, the dot file, the dangling link,
    // the pipe and the socket are left out.
    EXPECT_EQ(files, (std::vector<std::string>{"A.WAD", "B.WAD", "EVITER~1.WAD", "LINK.WAD", "MIXED.WAD",
                                               "READONLY.WAD"}));
    // The attributes add folders and hidden files to the ordinary ones instead of asking for those
    // alone. The order is that of the DOS names, so .y.wad comes last as Y~1.WAD.
    std::vector<std::string> all = search("C:\\DOOM\\ADDONS\\*.WAD", dos::FA_DIREC | dos::FA_HIDDEN);
    EXPECT_EQ(all, (std::vector<std::string>{"A.WAD", "B.WAD", "EVITER~1.WAD", "LINK.WAD", "MIXED.WAD",
                                             "READONLY.WAD", "X.WAD", "Y~1.WAD"}));
    ASSERT_EQ(dos::chdir("\\DOOM\\ADDONS"), 0);
    EXPECT_EQ(search("*.txt", 0), (std::vector<std::string>{"NOTES.TXT"}));
    // No "." or ".." entries are listed, although *.* matches names with and without an extension.
    EXPECT_EQ(search("\\DOOM\\*.*", dos::FA_DIREC), (std::vector<std::string>{"ADDONS", "DOOM.EXE"}));
}

TEST_F(DosDrivesTest, SearchAttributesAndErrors) {
    dos::FindRecord rec;
    ASSERT_EQ(dos::find_first("C:\\DOOM\\ADDONS\\R*.WAD", &rec, 0), 0);
    EXPECT_EQ(rec.name, "READONLY.WAD");
    EXPECT_EQ(rec.size(), 1u);
    // Read-only as a user who may not write it; root may write anything.
    for (const char* folder : {"", "c", "c/DOOM", "c/DOOM/ADDONS"}) ::chmod((t / folder).c_str(), 0755);
    ::chmod((t / "c/DOOM/ADDONS/b.wad").c_str(), 0666);
    // In the child, readonly.wad (mode 0444) must carry the read-only attribute, and b.wad, just
    // made writable for everyone, none.
    EXPECT_EQ(as_other_user([] {
                  dos::FindRecord r;
                  if (dos::find_first("C:\\DOOM\\ADDONS\\R*.WAD", &r, 0) != 0 || r.attrib() != dos::FA_RDONLY)
                      return false;
                  return dos::find_first("C:\\DOOM\\ADDONS\\B.WAD", &r, 0) == 0 && r.attrib() == 0;
              }),
              0);
    // The child searched with records in its own copy of memory, so this one still stands at
    // READONLY.WAD, the single match for R*.WAD.
    EXPECT_EQ(dos::find_next(&rec), -1);
    EXPECT_EQ(dos::last_error(), dos::ERR_NO_MORE_FILES);

    ASSERT_EQ(dos::find_first("C:\\DOOM\\ADDONS\\X.*", &rec, dos::FA_DIREC), 0);
    EXPECT_EQ(rec.attrib(), dos::FA_DIREC);

    // A folder without a match and a folder that does not exist both return -1; just the error
    // code tells them apart.
    EXPECT_EQ(dos::find_first("C:\\DOOM\\ADDONS\\*.EXE", &rec, 0), -1);
    EXPECT_EQ(dos::last_error(), dos::ERR_NO_MORE_FILES);
    EXPECT_EQ(dos::find_first("C:\\NOPE\\*.wad", &rec, 0), -1);
    EXPECT_EQ(dos::last_error(), dos::ERR_PATH_NOT_FOUND);
    EXPECT_EQ(dos::find_first("C:\\DOOM\\DOOM.EXE\\*.wad", &rec, 0), -1);
}

TEST_F(DosDrivesTest, FopenTextDropsCarriageReturnsAndStopsAtCtrlZ) {
    std::string big(5000, 'x');
    // The literal is split after \x1a because a hex escape takes in every hex digit that follows,
    // and the "a" and "f" of "after" would be read as part of it.
    t.write("c/TEXT.TXT", "a\r\nb\r\n" + big + "\r\n\x1a" "after");
    std::FILE* f = dos::fopen("\\text.txt", "rt");
    ASSERT_NE(f, nullptr);
    // In text mode each CR LF arrives as a plain newline, and the byte 0x1A ends the file, so
    // "after" is never seen.
    EXPECT_EQ(read_all(f), "a\nb\n" + big + "\n");
    std::fclose(f);
    f = dos::fopen("C:\\TEXT.TXT", "rb");
    ASSERT_NE(f, nullptr);
    // Binary mode hands over every byte, the 0x1A and what follows it included.
    EXPECT_EQ(read_all(f), "a\r\nb\r\n" + big + "\r\n\x1a" "after");
    std::fclose(f);
}

TEST_F(DosDrivesTest, AFolderOnTheWayThatCannotBeListedIsTheHostsErrorNotAMissingFile) {
    // Another user may pass through DOOM but not list it.
    for (const char* folder : {"", "c"}) ::chmod((t / folder).c_str(), 0755);
    ::chmod((t / "c/DOOM").c_str(), 0711);
    // Mode 0711 lets the child enter DOOM but not read its list of names, which is needed to match
    // a DOS name to a host one.
    EXPECT_EQ(as_other_user([&] {
                  const std::string host = dos::host_path("C:\\DOOM\\DOOM.EXE");
                  // The host error names the folder that refused, not the file that was asked for.
                  const bool said = host.empty() && dos::host_error().error == EACCES &&
                                    dos::host_error().path == t / "c/DOOM";
                  return said && dos::fopen("C:\\DOOM\\DOOM.EXE", "rb") == nullptr && dos::host_error().error == EACCES;
              }),
              0);
    ::chmod((t / "c/DOOM").c_str(), 0755);
}

TEST_F(DosDrivesTest, FopenOpensOnlyRegularFiles) {
    struct Case {
        const char* path;
        const char* mode;
        int error;
    };
    // The codes separate a missing file from a missing folder, and a folder given as a file from
    // both. Pipes, sockets and dangling links count as missing. Mode "w" is refused even for a
    // file that exists.
    const Case cases[] = {
        {"C:\\DOOM\\ADDONS\\FIFO.WAD", "rb", dos::ERR_FILE_NOT_FOUND},  // must not hang either
        {"C:\\DOOM\\ADDONS\\SOCK.WAD", "r", dos::ERR_FILE_NOT_FOUND},
        {"C:\\DOOM\\ADDONS\\DANGLING.WAD", "r", dos::ERR_FILE_NOT_FOUND},
        {"C:\\DOOM\\ADDONS\\X.WAD", "r", dos::ERR_ACCESS_DENIED},
        {"C:\\DOOM\\NONE.WAD", "r", dos::ERR_FILE_NOT_FOUND},
        {"C:\\NODIR\\NONE.WAD", "r", dos::ERR_PATH_NOT_FOUND},
        {"Q:\\NONE.WAD", "r", dos::ERR_INVALID_DRIVE},
        {"C:\\DOOM\\DOOM.EXE", "w", dos::ERR_BAD_ACCESS_CODE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Cleared so that a code left by the case before cannot pass for this one.
        dos::set_last_error(0);
        EXPECT_EQ(dos::fopen(c.path, c.mode), nullptr);
        EXPECT_EQ(dos::last_error(), c.error);
    }
    // A link to an ordinary file opens as the file it leads to, here A.WAD with its single byte.
    std::FILE* f = dos::fopen("c:\\doom\\addons\\link.wad", "r");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(read_all(f), "a");
    std::fclose(f);
}

// A folder's listing may be kept between lookups to save disk reads, and this test sets the
// limits: an unchanged folder is not read again, yet a change shows in the very next lookup.
TEST_F(DosDrivesTest, LookupsSeeEntriesAddedAndRemovedSinceTheLastOne) {
    const std::string addons = t / "c/DOOM/ADDONS";
    const std::string added = addons + "/New Add-on.wad";
    t.write("c/ELSEWHERE/T.WAD", "t");
    // The target lies outside ADDONS, so it can be removed later without changing the folder that
    // holds the link.
    ASSERT_EQ(symlink("../../ELSEWHERE/T.WAD", (addons + "/away.wad").c_str()), 0);
    const std::vector<std::string> before = {"A.WAD", "AWAY.WAD", "B.WAD", "EVITER~1.WAD", "LINK.WAD", "MIXED.WAD",
                                             "READONLY.WAD"};
    std::vector<std::string> with_added = before;
    // Index 6 is the place of READONLY.WAD; NEWADD~1.WAD goes in before it, which keeps the list
    // in name order.
    with_added.insert(with_added.begin() + 6, "NEWADD~1.WAD");
    auto opens = [](const char* path) {
        std::FILE* f = dos::fopen(path, "rb");
        if (f) std::fclose(f);
        return f != nullptr;
    };

    // First right after the folder changed, then once it has been still for
    // long enough that its listing is kept between lookups.
    for (bool kept : {false, true}) {
        SCOPED_TRACE(kept ? "kept listing" : "fresh folder");
        if (kept) {
            // The round before changed the folder, so its listing has to settle again before reads
            // are counted.
            ASSERT_TRUE(wait_until_kept([] { search("C:\\DOOM\\ADDONS\\*.WAD", 0); }));
            std::uint64_t reads = host_fs::folder_reads();
            EXPECT_EQ(dos::host_path("C:\\DOOM\\ADDONS\\EVITER~1.WAD"), addons + "/Eviternity.wad");
            EXPECT_TRUE(opens("C:\\DOOM\\ADDONS\\B.WAD"));
            EXPECT_EQ(host_fs::folder_reads(), reads) << "an unchanged folder is read again";
        }
        EXPECT_EQ(search("C:\\DOOM\\ADDONS\\*.WAD", 0), before);
        // While no entry has this alias, the last part comes back as it was typed. Once the file
        // exists, the same path gives its long host name.
        EXPECT_EQ(dos::host_path("C:\\DOOM\\ADDONS\\NEWADD~1.WAD"), addons + "/NEWADD~1.WAD");
        EXPECT_FALSE(opens("C:\\DOOM\\ADDONS\\NEWADD~1.WAD"));

        t.write("c/DOOM/ADDONS/New Add-on.wad", "new");
        EXPECT_EQ(dos::host_path("C:\\DOOM\\ADDONS\\NEWADD~1.WAD"), added);
        EXPECT_TRUE(opens("C:\\DOOM\\ADDONS\\newadd~1.wad"));
        EXPECT_EQ(search("C:\\DOOM\\ADDONS\\*.WAD", 0), with_added);

        // Removing the file also restores the folder for the second round, which expects the same
        // starting list.
        ASSERT_EQ(unlink(added.c_str()), 0);
        EXPECT_EQ(search("C:\\DOOM\\ADDONS\\*.WAD", 0), before);
        EXPECT_FALSE(opens("C:\\DOOM\\ADDONS\\NEWADD~1.WAD"));
    }

    // What changes without the folder changing: a link's target, a file's
    // size and its access rights.
    ASSERT_TRUE(wait_until_kept([] { search("C:\\DOOM\\ADDONS\\*.WAD", 0); }));
    { std::ofstream(addons + "/A.WAD", std::ios::app) << "more"; }
    chmod((addons + "/B.WAD").c_str(), 0444);
    // Leaves away.wad dangling while ADDONS itself is untouched, so even a kept listing must not
    // vouch for the link's target.
    ASSERT_EQ(unlink((t / "c/ELSEWHERE/T.WAD").c_str()), 0);
    dos::FindRecord rec;
    // One "?" before the dot fits one-letter names, so the search finds A.WAD and B.WAD and passes
    // over the rest.
    ASSERT_EQ(dos::find_first("C:\\DOOM\\ADDONS\\?.WAD", &rec, 0), 0);
    EXPECT_EQ(rec.name, "A.WAD");
    // The single byte "a" written by SetUp plus the four of "more".
    EXPECT_EQ(rec.size(), 5u);
    ASSERT_EQ(dos::find_next(&rec), 0);
    EXPECT_EQ(rec.name, "B.WAD");
    if (geteuid() != 0) {
        EXPECT_EQ(rec.attrib(), dos::FA_RDONLY);
    }
    std::vector<std::string> without_away = before;
    // Index 1 is AWAY.WAD, which drops out of the search as its target is gone.
    without_away.erase(without_away.begin() + 1);
    EXPECT_EQ(search("C:\\DOOM\\ADDONS\\*.WAD", 0), without_away);
    EXPECT_FALSE(opens("C:\\DOOM\\ADDONS\\AWAY.WAD"));
}

TEST_F(DosDrivesTest, FilesAddedInQuickSuccessionAreEachSeen) {
    // Changes closer together than the clock tick that stamps the folder
    // leave its times as they were.
    t.make_dir("c/QUICK");
    for (int i = 0; i < 100; ++i) {
        const std::string number = std::to_string(i);
        const std::string name = std::string("q").append(number).append(".wad");
        t.write("c/QUICK/" + name, "");
        std::vector<std::string> found = search("C:\\QUICK\\*.WAD", 0);
        // After file i there must be i + 1 names; a stale listing would give fewer.
        ASSERT_EQ(found.size(), static_cast<std::size_t>(i + 1));
        // Found under its own (lower-case) host name, not appended as given.
        ASSERT_EQ(dos::host_path(std::string("C:\\QUICK\\Q").append(number).append(".WAD")), t / ("c/QUICK/" + name));
    }
}
