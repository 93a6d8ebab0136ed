// Writing into a user's folder: new files only where none is, replacements
// only of the very file examined, copies kept, modes under the umask, reads
// that never wait on a pipe; and the stamp that tells an edited file.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

#include <filesystem>
#include <fstream>

#include "setup.h"
#include "tempdir.h"
#include "user_files.h"

namespace fs = std::filesystem;

// As tarnwick-setup names itself in what it says and in its temporary files.
static const bool g_writer_named = (user_files::set_writer("tarnwick-setup"), true);

// The kernel's randomness, or zeros while a test wants to know the names of
// temporary files in advance (this definition stands in for the C library's).
static bool g_zero_random = false;
extern "C" ssize_t getrandom(void* buf, size_t n, unsigned flags) {
    if (!g_zero_random) return ::syscall(SYS_getrandom, buf, n, flags);
    std::memset(buf, 0, n);
    return static_cast<ssize_t>(n);
}

// The kernel's renameat2; while g_taken_over names a file, that file is moved
// onto the name just renamed to, as another user could do in a folder open
// to them (this definition too stands in for the C library's).
static std::string g_taken_over;
extern "C" int renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned flags) {
    if (::syscall(SYS_renameat2, from_dir, from, to_dir, to, flags) != 0) return -1;
    if (!g_taken_over.empty()) {
        ::renameat(AT_FDCWD, g_taken_over.c_str(), to_dir, to);
        g_taken_over.clear();
    }
    return 0;
}

namespace {

struct Umask {
    explicit Umask(mode_t m) : old(::umask(m)) {}
    ~Umask() { ::umask(old); }
    mode_t old;
};

mode_t mode_of(const std::string& path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st.st_mode & 07777;
}

// The folder's entries but the given ones: no temporary file left behind.
std::vector<std::string> others(const std::string& folder, const std::vector<std::string>& expected) {
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string n = e.path().filename().string();
        if (std::find(expected.begin(), expected.end(), n) == expected.end()) left.push_back(n);
    }
    return left;
}

struct Dir : ::testing::Test {
    void SetUp() override {
        ASSERT_EQ(user_files::open_folder(t.path(), &dir), "");
    }
    user_files::Existing examined(const std::string& name) {
        user_files::Existing e;
        EXPECT_EQ(user_files::examine(dir, name, 1024, &e), "");
        return e;
    }
    TempDir t;
    user_files::Folder dir;
};

}  // namespace

TEST_F(Dir, ANewFileTakesTheModeLessTheUmaskAndOnlyAFreeName) {
    struct Case {
        mode_t umask, wanted, got;
    } cases[] = {
        {022, 0755, 0755}, {077, 0755, 0700}, {077, 0644, 0600}, {0277, 0755, 0700},  // the owner's bits stay
        {002, 0644, 0644},
    };
    int n = 0;
    for (const Case& c : cases) {
        Umask mask(c.umask);
        const std::string name = "F" + std::to_string(n++);
        ASSERT_EQ(user_files::place(dir, name, "text", c.wanted, {}, user_files::OldFile::Remove), "");
        EXPECT_EQ(mode_of(t / name), c.got) << std::oct << c.umask << " " << c.wanted;
        EXPECT_EQ(read_host_file(t / name), "text");
    }
    // Something that appeared after the folder was examined stays.
    t.write("TAKEN", "the user's");
    const std::string why = user_files::place(dir, "TAKEN", "ours", 0644, {}, user_files::OldFile::Remove);
    EXPECT_NE(why.find("TAKEN appeared while tarnwick-setup ran"), std::string::npos) << why;
    EXPECT_EQ(read_host_file(t / "TAKEN"), "the user's");
    EXPECT_EQ(others(t.path(), {"F0", "F1", "F2", "F3", "F4", "TAKEN"}), std::vector<std::string>{});
}

TEST_F(Dir, AReplacementTakesOnlyTheFileExaminedUnchanged) {
    // Replaced as examined: without a copy, or with one under a free name.
    t.write("A", "one");
    ASSERT_EQ(user_files::place(dir, "A", "two", 0644, examined("A"), user_files::OldFile::Remove), "");
    EXPECT_EQ(read_host_file(t / "A"), "two");
    std::string kept;
    t.write("A.tarnwick-old", "an older copy");
    ASSERT_EQ(user_files::place(dir, "A", "three", 0644, examined("A"), user_files::OldFile::Keep, &kept), "");
    EXPECT_EQ(kept, "A.tarnwick-old.2");
    EXPECT_EQ(read_host_file(t / "A.tarnwick-old.2"), "two");
    EXPECT_EQ(read_host_file(t / "A.tarnwick-old"), "an older copy");

    // Between the look and the write the user saves a file of their own over
    // it (a new file renamed into place), or edits it where it is: kept.
    struct Change {
        const char* what;
        void (*apply)(const TempDir&);
        const char* left;
    } changes[] = {
        {"saved anew", [](const TempDir& d) { d.write("B.new", "the user's"); fs::rename(d / "B.new", d / "B"); },
         "the user's"},
        {"edited", [](const TempDir& d) { std::ofstream(d / "B", std::ios::app) << " and more"; }, "ours and more"},
        {"made a link", [](const TempDir& d) { fs::remove(d / "B"); fs::create_symlink("/etc/passwd", d / "B"); },
         nullptr},
        {"removed", [](const TempDir& d) { fs::remove(d / "B"); }, nullptr},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        t.write("B", "ours");
        const user_files::Existing e = examined("B");
        c.apply(t);
        const std::string why = user_files::place(dir, "B", "new", 0644, e, user_files::OldFile::Remove);
        EXPECT_NE(why.find("B changed while tarnwick-setup ran"), std::string::npos) << why;
        if (c.left) {
            EXPECT_EQ(read_host_file(t / "B"), c.left);
        } else {
            EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(t / "B")));
        }
        std::error_code ec;
        fs::remove(t / "B", ec);
    }
    EXPECT_EQ(others(t.path(), {"A", "A.tarnwick-old", "A.tarnwick-old.2"}), std::vector<std::string>{});

    // Edited past the part that was read, the size kept and within the same
    // second: the time's nanoseconds tell it.
    t.write("L", std::string(5000, 'x'));
    const user_files::Existing long_file = examined("L");
    {
        std::fstream f(t / "L", std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(4000);
        f << 'y';
    }
    timespec times[2] = {{0, UTIME_OMIT}, long_file.st.st_mtim};
    times[1].tv_nsec = (times[1].tv_nsec + 1) % 1000000000;
    ASSERT_EQ(::utimensat(AT_FDCWD, (t / "L").c_str(), times, 0), 0);
    EXPECT_NE(user_files::place(dir, "L", "new", 0644, long_file, user_files::OldFile::Remove).find("L changed while"),
              std::string::npos);
    EXPECT_EQ(read_host_file(t / "L").substr(4000, 1), "y");
    fs::remove(t / "L");

    // Taking a name away: the same rule.
    t.write("C", "ours");
    user_files::Existing c = examined("C");
    t.write("C.new", "the user's");
    fs::rename(t / "C.new", t / "C");
    EXPECT_NE(user_files::take_away(dir, c, user_files::OldFile::Remove).find("changed while"), std::string::npos);
    EXPECT_EQ(read_host_file(t / "C"), "the user's");
    ASSERT_EQ(user_files::take_away(dir, examined("C"), user_files::OldFile::Keep, &kept), "");
    EXPECT_FALSE(fs::exists(t / "C"));
    EXPECT_EQ(read_host_file(t / kept), "the user's");
    // Gone meanwhile: said, never taken for done.
    t.write("D", "ours");
    const user_files::Existing d = examined("D");
    fs::remove(t / "D");
    EXPECT_NE(user_files::take_away(dir, d, user_files::OldFile::Remove).find("D changed while"), std::string::npos);
}

TEST_F(Dir, ATemporaryFileIsAlwaysANewOne) {
    // Whatever stands at the temporary name, a link to a file of the user's
    // here, is never opened: every try finds the name taken.
    t.write("MINE", "the user's");
    ASSERT_EQ(::link((t / "MINE").c_str(), (t / (".tarnwick-setup-" + std::to_string(::getpid()) + "-AAAAAAAAAAAA")).c_str()), 0);
    g_zero_random = true;
    const std::string why = user_files::place(dir, "F", "ours", 0644, {}, user_files::OldFile::Remove);
    g_zero_random = false;
    EXPECT_NE(why.find("cannot write"), std::string::npos) << why;
    EXPECT_EQ(read_host_file(t / "MINE"), "the user's");
    EXPECT_FALSE(fs::exists(t / "F"));
}

TEST_F(Dir, AFileTakenOverRightAfterItWasPlacedIsSaid) {
    g_taken_over = t.write("THEIRS", "someone else's");
    const std::string why = user_files::place(dir, "F", "ours", 0644, {}, user_files::OldFile::Remove);
    EXPECT_TRUE(g_taken_over.empty());
    EXPECT_NE(why.find("F was replaced by someone else while tarnwick-setup wrote it"), std::string::npos) << why;
}

TEST_F(Dir, AWriteThatFailsLeavesNoTemporaryFile) {
    // A file size limit makes the write fail (EFBIG) after the file was made.
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit old_limit {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    const struct rlimit small = {4, old_limit.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string why = user_files::place(dir, "F", "longer than four bytes", 0644, {}, user_files::OldFile::Remove);
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_NE(why.find("cannot write"), std::string::npos) << why;
    EXPECT_NE(why.find(std::strerror(EFBIG)), std::string::npos) << why;
    EXPECT_EQ(others(t.path(), {}), std::vector<std::string>{});
}

TEST_F(Dir, ExaminingNeverFollowsALinkNorWaitsOnAPipe) {
    ASSERT_EQ(::mkfifo((t / "FIFO").c_str(), 0644), 0);
    fs::create_symlink("/dev/zero", t / "ZERO");
    t.make_dir("SUB");
    t.write("BIG", std::string(5000, 'x'));
    struct Case {
        const char* name;
        user_files::Existing::Kind kind;
    } cases[] = {{"FIFO", user_files::Existing::Other}, {"ZERO", user_files::Existing::Other},
                 {"SUB", user_files::Existing::Folder}, {"BIG", user_files::Existing::File},
                 {"NONE", user_files::Existing::None}};
    for (const Case& c : cases) EXPECT_EQ(examined(c.name).kind, c.kind) << c.name;
    const user_files::Existing big = examined("BIG");
    EXPECT_FALSE(big.whole);
    EXPECT_EQ(big.text.size(), 1024u);
}

TEST(Stamp, TellsAFileMadeHereFromOneChangedSince) {
    const std::string ini = setup::stamped(setup::ini_text("C:\\DOOM", "C:\\DOOM\\ADDONS"));
    const std::string shim = setup::stamped(setup::shim_text("/usr/games/tarnwick-engine", "/usr/games/chocolate-doom", "/w/doom.wad"));
    struct Case {
        std::string text;
        setup::Origin origin;
    } cases[] = {
        {ini, setup::Origin::Made},
        {shim, setup::Origin::Made},
        {ini + "AddOns=D:\\MYWADS\n", setup::Origin::MadeChanged},
        {ini.substr(0, ini.size() - 1), setup::Origin::MadeChanged},
        {setup::ini_text("C:\\DOOM", "C:\\DOOM\\ADDONS"), setup::Origin::MadeChanged},  // unstamped
        {"DoomDir=C:\\DOOM\n", setup::Origin::User},
        {"a\nb\nc\n% Made by tarnwick-setup\n", setup::Origin::User},  // not in the first lines
        {"", setup::Origin::User},
    };
    for (const Case& c : cases) EXPECT_EQ(setup::origin_of(c.text), c.origin) << c.text;
}
