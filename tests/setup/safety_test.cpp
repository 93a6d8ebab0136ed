// The built tarnwick-setup against another local user (uid 65534, reached
// with setpriv or setresuid in a child) and against the user's own changes: what it refuses, what it
// keeps, what it never writes, and how it prints names.
#include <gtest/gtest.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

#include <filesystem>
#include <fstream>

#include "program_run.h"
#include "setup.h"
#include "tempdir.h"

namespace fs = std::filesystem;

namespace {

const std::string kSetup = TARNWICK_BINARY_DIR "/tarnwick-setup";
// Serves as user and group id alike. The tests give files to this user or act as it, which the
// system allows only to a process with the right to change ids and owners, such as root.
constexpr uid_t kAttacker = 65534;

mode_t mode_of(const std::string& path) {
    // The zeroed struct makes a failed lstat give mode 0, which no test expects. lstat looks at a
    // link itself and not at its target, and the mask drops the file type: 0100644 gives 0644.
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st.st_mode & 07777;
}

class Safety : public ::testing::Test {
protected:
    void SetUp() override {
        // The attacker must reach the folders under the test's own.
        ::chmod(t.path().c_str(), 0755);
        t.make_dir("home");
        const std::string engine = t.write("bin/chocolate-doom", "#!/bin/sh\n");
        ::chmod(engine.c_str(), 0755);
        t.write("wads/doom.wad", std::string("IWAD\0\0\0\0\x0c\0\0\0", 12));
        bashrc = t.write("home/.bashrc", "# the user's own\n");
    }
    ProgramEnv env() const {
        return {{"HOME", home()},          {"PATH", t / "bin" + ":/usr/bin:/bin"}, {"DOOMWADDIR", t / "wads"},
                {"DOOMWADPATH", std::nullopt}, {"XDG_DATA_HOME", std::nullopt},   {"XDG_DATA_DIRS", t / "share"}};
    }
    std::string home() const { return t / "home"; }
    ProgramRun setup(const std::vector<std::string>& args, const std::string& umask = "022") const {
        std::vector<std::string> argv{"/bin/sh", "-c", "umask " + umask + " && exec \"$0\" \"$@\"", kSetup};
        argv.insert(argv.end(), args.begin(), args.end());
        return run_program(argv, home(), env(), 20);
    }
    // A shell command run as the other user.
    void as_attacker(const std::string& command) const {
        const ProgramRun r = run_program({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                                          "/bin/sh", "-c", command},
                                         home(), {}, 20);
        ASSERT_EQ(r.exit_code, 0) << command << ": " << r.err;
    }
    // `what` done in a child process as the other user.
    pid_t as_attacker_in_background(const std::function<void()>& what) const { return fork_as_user(kAttacker, what); }
    void as_attacker(const std::function<void()>& what) const {
        int status = 0;
        ::waitpid(as_attacker_in_background(what), &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    void bashrc_untouched() const {
        EXPECT_EQ(read_host_file(bashrc), "# the user's own\n");
        EXPECT_EQ(mode_of(bashrc), 0644u);
    }

    TempDir t;
    std::string bashrc;
};

}  // namespace

TEST_F(Safety, AFolderOrFileAnotherUserCouldChangeIsRefusedWithTheFix) {
    t.make_dir("home/pub");
    ::chmod((t / "home/pub").c_str(), 01777);
    // The open folder lets the other user create one inside it. Its mode is a harmless 755, so the
    // owner is the sole reason to refuse it.
    as_attacker("mkdir pub/theirs && chmod 755 pub/theirs");
    // prepare is a plain function pointer, so the lambdas can capture nothing and get their folder
    // as an argument. Each fragment in said must appear in the error output.
    struct Case {
        std::string folder;
        void (*prepare)(const std::string& folder);
        std::vector<std::string> said;
    } cases[] = {
        {t / "home/pub/theirs", [](const std::string&) {}, {"theirs belongs to user 65534 (nobody)", "a folder of your own"}},
        {t / "home/open", [](const std::string& f) { fs::create_directory(f); ::chmod(f.c_str(), 0777); },
         {"open may be written by its group and others (mode 0777)", "chmod go-w '" + t / "home/open'"}},
        {t / "home/group", [](const std::string& f) { fs::create_directory(f); ::chmod(f.c_str(), 0775); },
         {"group may be written by its group (mode 0775)"}},
        {t / "home/exe",
         [](const std::string& f) {
             fs::create_directory(f);
             std::ofstream(f + "/DOOM.EXE") << "#!/bin/sh\n# Made by tarnwick-setup\n";
             // The file is made first and given away afterwards. An ASSERT in here leaves just the
             // lambda, and the loop goes on with the failure recorded.
             ASSERT_EQ(::chown((f + "/DOOM.EXE").c_str(), kAttacker, kAttacker), 0);
         },
         {"DOOM.EXE belongs to user 65534"}},
        {t / "home/ini",
         [](const std::string& f) {
             fs::create_directory(f);
             std::ofstream(f + "/TARNWICK.INI") << "DoomDir=C:\\INI\n";
             ::chmod((f + "/TARNWICK.INI").c_str(), 0666);
         },
         {"TARNWICK.INI may be written by its group and others (mode 0666)"}},
        // Its own stamped file is no longer only the user's once others may write it.
        {t / "home/stamped",
         [](const std::string& f) {
             fs::create_directory(f);
             // The stamp is correct, so nothing but the group's write permission can cause the
             // refusal.
             std::ofstream(f + "/TARNWICK.INI") << setup::stamped(setup::ini_text("C:\\STAMPED", "C:\\STAMPED\\ADDONS"));
             ::chmod((f + "/TARNWICK.INI").c_str(), 0664);
         },
         {"TARNWICK.INI may be written by its group (mode 0664)"}},
        {t / "home/addons",
         [](const std::string& f) {
             fs::create_directories(f + "/ADDONS");
             ASSERT_EQ(::chown((f + "/ADDONS").c_str(), kAttacker, kAttacker), 0);
         },
         {"ADDONS belongs to user 65534"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        // Prepared right before its own runs, so each case meets the state it describes.
        c.prepare(c.folder);
        const ProgramRun refused = setup({c.folder});
        EXPECT_EQ(refused.exit_code, 1);
        for (const std::string& s : c.said) EXPECT_NE(refused.err.find(s), std::string::npos) << refused.err;
        // Existence alone would be the wrong test, because one case puts a DOOM.EXE there itself.
        // That file has no exec line, whereas a shim from setup does.
        EXPECT_FALSE(fs::exists(c.folder + "/DOOM.EXE") && read_host_file(c.folder + "/DOOM.EXE").find("exec ") !=
                                                              std::string::npos);
        // --force takes it, keeping any file it replaces.
        const ProgramRun forced = setup({"--force", c.folder});
        EXPECT_EQ(forced.exit_code, 0) << forced.err;
        EXPECT_NE(read_host_file(c.folder + "/DOOM.EXE").find("exec "), std::string::npos);
    }
    EXPECT_EQ(read_host_file(t / "home/ini/TARNWICK.INI.tarnwick-old"), "DoomDir=C:\\INI\n");
    // An unchanged file of its own is normally rewritten without a copy. This one is kept, since
    // its stamp does not prove who wrote it while others could.
    EXPECT_TRUE(fs::exists(t / "home/stamped/TARNWICK.INI.tarnwick-old"));

    // The same for the folder of desktop entries, and for an MS-DOS game kept as it is.
    const std::string apps = t.make_dir("home/.local/share/applications");
    ::chmod(apps.c_str(), 0777);
    ProgramRun refused = setup({"--desktop", t / "home/desk"});
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_NE(refused.err.find("applications may be written by its group and others"), std::string::npos) << refused.err;
    // The refusal has to come before the entry is written, not after.
    EXPECT_TRUE(fs::is_empty(apps));
    ::chmod(apps.c_str(), 0755);
    const std::string game = t.write("home/dosgame/DOOM.EXE", std::string("MZ\x90\0", 4));
    ::chmod(game.c_str(), 0666);
    // The game's own program would be left in place and started later, so its permissions count
    // although setup does not write it.
    refused = setup({t / "home/dosgame"});
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_NE(refused.err.find("DOOM.EXE may be written by its group and others (mode 0666): another user could"),
              std::string::npos)
        << refused.err;
    EXPECT_FALSE(fs::exists(t / "home/dosgame/TARNWICK.INI"));
    bashrc_untouched();
}

TEST_F(Safety, LinksAnotherUserPlantsNeverLeadAWriteOutOfTheFolder) {
    // A folder others may write, taken with --force. The other user has made
    // links to the user's ~/.bashrc at the names it writes (and at names a
    // temporary file could be given after a process id), and while it runs
    // turns every temporary file it sees into such a link.
    const std::string folder = t.make_dir("home/shared");
    ::chmod(folder.c_str(), 01777);
    const std::string target = bashrc;
    // The links must belong to the other user, so they are made in a child. It is waited for, so
    // they are all in place before setup starts.
    as_attacker([&] {
        for (const char* name : {"DOOM.EXE", "TARNWICK.INI"}) {
            if (::symlink(target.c_str(), (folder + "/" + name).c_str()) != 0) ::_exit(1);
            // Process ids mostly count upwards, so a setup started soon after this child falls in
            // the range: a child with id 5000 covers 5000 to 7999. A temporary file with a
            // predictable name would then open one of the links.
            for (pid_t p = ::getpid(); p < ::getpid() + 3000; ++p)
                if (::symlink(target.c_str(), (folder + "/.tarnwick-setup-" + std::to_string(p) + "-" + name).c_str()))
                    ::_exit(1);
        }
    });
    const ProgramRun refused = setup({folder});
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_NE(refused.err.find("may be written by its group and others"), std::string::npos) << refused.err;
    // Success is required here: the links must be dealt with, not just cause a failure.
    const ProgramRun forced = setup({"--force", folder});
    EXPECT_EQ(forced.exit_code, 0) << forced.err;
    bashrc_untouched();
    // symlink_status does not follow links. Without it, a link to .bashrc would pass as a regular
    // file.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder + "/DOOM.EXE")));
    EXPECT_TRUE(fs::is_symlink(folder + "/DOOM.EXE.tarnwick-old"));  // the link kept as it was

    // In a folder of its own (a quick listing) without the sticky bit, so
    // that the other user may rename over the user's files, the racer.
    const std::string race = t.make_dir("home/race");
    ::chmod(race.c_str(), 0777);
    // The racer is a separate process, so the two share no variables; the appearance of this file
    // is the signal to stop.
    const std::string stop = t / "stop";
    const pid_t racer = as_attacker_in_background([&] {
        // n grows with each listing, so a link left over from a failed rename does not block the
        // next one by its name.
        for (unsigned n = 0; ::access(stop.c_str(), F_OK) != 0; ++n) {
            std::error_code ec;
            for (const auto& e : fs::directory_iterator(race, ec)) {
                const std::string name = e.path().filename().string();
                // Entries that are links already are skipped, so the racer does not spend its time
                // replacing its own.
                if (name.rfind(".tarnwick-setup-", 0) != 0 || fs::is_symlink(e.path(), ec)) continue;
                const std::string link = race + "/.planted" + std::to_string(n);
                // rename puts the link in place of the temporary file in one step, so there is no
                // moment at which the name is missing.
                if (::symlink(target.c_str(), link.c_str()) == 0) ::rename(link.c_str(), e.path().c_str());
            }
        }
    });
    // Who wins differs from run to run, hence the 30 tries and the two accepted outcomes. The
    // checks inside are EXPECTs: an ASSERT would leave the test with the racer still running.
    for (int i = 0; i < 30; ++i) {
        // A run the racer beats says so: it never reports success for a
        // folder whose file is not the one it made. The racer wins either
        // after the file was put in place or while an old one was examined.
        const ProgramRun r = setup({"--force", race});
        if (r.exit_code == 0) {
            EXPECT_EQ(setup::origin_of(read_host_file(race + "/DOOM.EXE")), setup::Origin::Made);
        } else {
            EXPECT_EQ(r.exit_code, 1);
            EXPECT_TRUE(r.err.find("was replaced by someone else while tarnwick-setup wrote it") != std::string::npos ||
                        r.err.find("changed while tarnwick-setup ran; left as it is") != std::string::npos)
                << r.err;
        }
    }
    // This has to come before the waitpid, which would otherwise wait for a child that never ends.
    t.write("stop", "");
    int status = 0;
    ::waitpid(racer, &status, 0);
    bashrc_untouched();
}

TEST_F(Safety, AFileTheUserChangedIsTheirsAndForceKeepsItBeside) {
    const std::string folder = home() + "/DOOM";
    ASSERT_EQ(setup({}).exit_code, 0);
    const std::string ini = folder + "/TARNWICK.INI";
    { std::ofstream(ini, std::ios::app) << "AddOns=D:\\MYWADS\n"; }
    // The stream above is closed by its block, so the added line is in the file before it is read
    // back.
    const std::string edited = read_host_file(ini);
    const ProgramRun again = setup({});
    EXPECT_EQ(again.exit_code, 1);
    EXPECT_NE(again.err.find("TARNWICK.INI was changed since tarnwick-setup made it; left alone"), std::string::npos)
        << again.err;
    EXPECT_EQ(read_host_file(ini), edited);

    // A name the menu takes for the same file goes only after the new one stands.
    t.write("home/DOOM/doom.exe", "#!/bin/sh\nexec my-port\n");
    // With its own shim gone, doom.exe is the one file here that the menu would take for the game.
    fs::remove(folder + "/DOOM.EXE");
    const ProgramRun forced = setup({"--force"});
    ASSERT_EQ(forced.exit_code, 0) << forced.err;
    EXPECT_EQ(read_host_file(ini + ".tarnwick-old"), edited);
    // The copy keeps the user's lower-case spelling and does not take the name of the new file.
    EXPECT_EQ(read_host_file(folder + "/doom.exe.tarnwick-old"), "#!/bin/sh\nexec my-port\n");
    EXPECT_FALSE(fs::exists(folder + "/doom.exe"));
    EXPECT_NE(forced.out.find("Kept the file replaced as " + ini + ".tarnwick-old"), std::string::npos) << forced.out;
    EXPECT_EQ(setup::origin_of(read_host_file(ini)), setup::Origin::Made);
    // Its own unchanged files it rewrites freely, with no copy.
    ASSERT_EQ(setup({}).exit_code, 0);
    // A further copy would get a number after its name. That there is none shows the plain run
    // replaced its own files without keeping them.
    EXPECT_FALSE(fs::exists(ini + ".tarnwick-old.2"));
}

TEST_F(Safety, ModesFollowTheUmask) {
    struct Case {
        std::string umask;
        // The expected modes are 0777 for the program and 0666 for the ini with the umask's bits
        // removed: 027 leaves 0750 and 0640.
        mode_t exe, ini;
    } cases[] = {{"022", 0755, 0644}, {"077", 0700, 0600}, {"027", 0750, 0640}};
    for (const Case& c : cases) {
        // A folder for each umask, so that the files are new and no mode is carried over from an
        // earlier run.
        const std::string folder = home() + "/u" + c.umask;
        ASSERT_EQ(setup({folder}, c.umask).exit_code, 0);
        EXPECT_EQ(mode_of(folder + "/DOOM.EXE"), c.exe) << c.umask;
        EXPECT_EQ(mode_of(folder + "/TARNWICK.INI"), c.ini) << c.umask;
    }
}

TEST_F(Safety, APipeOrADeviceWhereTheIniGoesIsNeitherWaitedOnNorRead) {
    const std::string folder = t.make_dir("home/DOOM");
    // Opening a pipe for reading normally waits until someone opens it for writing, which nobody
    // does here. setup has to look at the file's type before it opens it in that way.
    ASSERT_EQ(::mkfifo((folder + "/TARNWICK.INI").c_str(), 0644), 0);
    ProgramRun r = setup({});
    EXPECT_EQ(r.exit_code, 1);  // not 128 + SIGALRM
    EXPECT_NE(r.err.find("TARNWICK.INI is no regular file"), std::string::npos) << r.err;
    fs::remove(folder + "/TARNWICK.INI");
    // Reading from /dev/zero never reaches an end, so following the link to see what the file
    // holds would not finish.
    fs::create_symlink("/dev/zero", folder + "/TARNWICK.INI");
    r = setup({});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("TARNWICK.INI is a link"), std::string::npos) << r.err;
}

TEST_F(Safety, TheEngineIsThePathTheSystemResolves) {
    // link/.. is where the link leads, not the folder it stands in.
    const std::string real = t.write("deep/games/port", "#!/bin/sh\n");
    const std::string decoy = t.write("deep/port", "#!/bin/sh\n");
    for (const std::string& p : {real, decoy}) ::chmod(p.c_str(), 0755);
    t.make_dir("deep/games/sub");
    fs::create_directory_symlink(t / "deep/games/sub", t / "deep/link");
    const ProgramRun r = setup({"--engine", t / "deep/link/../port"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(read_host_file(home() + "/DOOM/DOOM.EXE").find("\nengine='" + real + "'\n"), std::string::npos);
}

TEST_F(Safety, NamesWithControlCharactersArePrintedQuoted) {
    // An escape sequence that sets a terminal's title. Printed raw, a file's name would act on the
    // user's terminal.
    const std::string esc = "\x1b]0;owned\x07";
    t.write("wads/" + esc + ".wad", std::string("IWAD\0\0\0\0\x0c\0\0\0", 12));
    // With the ordinary IWAD gone, setup has to choose the one with the odd name and print it.
    fs::remove(t / "wads/doom.wad");
    const std::string folder = home() + "/" + esc + "games";
    const ProgramRun r = setup({folder});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find('\x07'), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("$'\\033'"), std::string::npos) << r.out;
    // The printed command still takes the user there.
    const std::size_t cd = r.out.find("  cd ");
    ASSERT_NE(cd, std::string::npos);
    // The 5 is the length of the searched text with its two leading blanks, so the piece runs from
    // the quoted folder up to the && after it.
    const std::string command = r.out.substr(cd + 5, r.out.find(" && ", cd) - cd - 5);
    // bash, because the $'...' quoting is not understood by every sh. Starting in / shows that the
    // command needs no particular working folder.
    const ProgramRun there = run_program({"/bin/bash", "-c", "cd " + command + " && pwd"}, "/");
    EXPECT_EQ(there.out, folder + "\n");
}

TEST_F(Safety, DesktopEntriesOneForEachFolderValidOrRefused) {
    for (const char* name : {"DOOM 2", "DOOM.2", "Süß 100% \"$x\" `y` \\z"}) {
        const ProgramRun r = setup({"--desktop", home() + "/" + name});
        ASSERT_EQ(r.exit_code, 0) << name << r.err;
    }
    std::vector<std::string> entries;
    for (const auto& e : fs::directory_iterator(home() + "/.local/share/applications"))
        entries.push_back(e.path().string());
    EXPECT_EQ(entries.size(), 3u);
    if (on_path("desktop-file-validate")) {
        for (const std::string& e : entries) {
            const ProgramRun v = run_program({"/usr/bin/desktop-file-validate", e}, "/");
            EXPECT_EQ(v.exit_code, 0) << e << v.out << v.err;
            EXPECT_EQ(v.out, "") << e;
        }
    }
    // A name an entry's one-line values cannot hold: the folder is made,
    // without an entry, and the run says so.
    for (const std::string bad : {"bad\x1b[2Jname", "bad\xff", "bad\nname", "bad\tname"}) {
        const ProgramRun r = setup({"--desktop", home() + "/" + bad});
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_NE(r.err.find("which a desktop entry cannot hold; no desktop entry made"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find('\x1b'), std::string::npos);
        EXPECT_TRUE(fs::exists(home() + "/" + bad + "/DOOM.EXE"));
        EXPECT_EQ(r.out.find("desktop entry"), std::string::npos) << r.out;
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(home() + "/.local/share/applications"), fs::directory_iterator()), 3);
}

// The folders above FOLDER, walked from / as a player (not root) runs it:
// one another user could change refuses the run, with a fix that fits;
// FOLDER is its real path, written and printed as such.
TEST_F(Safety, EveryFolderOnTheWayFromTheRootIsCheckedAndTheRealFolderIsTheOneMade) {
    constexpr uid_t kPlayer = 4242;
    const std::string player = t.make_dir("player");
    const auto mine = [&](const std::string& path) { ASSERT_EQ(::lchown(path.c_str(), kPlayer, kPlayer), 0); };
    mine(player);
    const auto run = [&](const std::vector<std::string>& args, const ProgramEnv& extra = {}) {
        std::vector<std::string> argv{"/usr/bin/setpriv", "--reuid=4242", "--regid=4242", "--clear-groups", kSetup};
        argv.insert(argv.end(), args.begin(), args.end());
        ProgramEnv e = env();
        e["HOME"] = player;
        for (const auto& [k, v] : extra) e[k] = v;
        return run_program(argv, player, e, 20);
    };
    const std::string shared = t.make_dir("shared"), sticky_theirs = t.make_dir("theirs"),
                      sticky_root = t.make_dir("public");
    ::chmod(shared.c_str(), 0777);
    ::chmod(sticky_root.c_str(), 01777);
    ::chmod(sticky_theirs.c_str(), 01777);
    ASSERT_EQ(::chown(sticky_theirs.c_str(), kAttacker, kAttacker), 0);
    struct Case {
        std::string folder;
        std::vector<std::string> said;  // none: made
    } cases[] = {
        // The other user could rename the player's folder aside and put theirs in its place.
        {shared + "/doom", {shared + ", a folder on the way to " + shared + "/doom, may be written by its group and others "
                            "(mode 0777)", "Refused; use a folder of your own"}},
        {sticky_theirs + "/doom", {"theirs, a folder on the way to", "belongs to user 65534 (nobody)"}},
        {sticky_root + "/doom", {}},
        // Root's shared folder itself: not the player's to change.
        {sticky_root, {sticky_root + " may be written by its group and others (mode 1777)",
                       "Refused; use a folder of your own (--force"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        if (c.said.empty() || c.folder != sticky_root) {
            const std::string doom = c.folder;
            if (c.folder.rfind(sticky_root, 0) == 0) {
                ::mkdir(doom.c_str(), 0755);
                mine(doom);
            }
        }
        const ProgramRun r = run({c.folder});
        if (c.said.empty()) {
            EXPECT_EQ(r.exit_code, 0) << r.err;
            EXPECT_TRUE(fs::exists(c.folder + "/DOOM.EXE"));
            continue;
        }
        EXPECT_EQ(r.exit_code, 1) << r.out;
        for (const std::string& s : c.said) EXPECT_NE(r.err.find(s), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("chmod go-w"), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(c.folder + "/DOOM.EXE"));
        EXPECT_FALSE(fs::exists(c.folder) && c.folder != sticky_root) << "left behind";
    }

    // A link at FOLDER's name, and a link followed by "..": the folder the
    // system finds is the one made, and the one printed.
    const std::string real = t.make_dir("player/games/doom");
    mine(t / "player/games");
    mine(real);
    ASSERT_EQ(::symlink(real.c_str(), (player + "/DOOM").c_str()), 0);
    ASSERT_EQ(::lchown((player + "/DOOM").c_str(), kPlayer, kPlayer), 0);
    for (const std::string& given : {player + "/DOOM", player + "/DOOM/../doom"}) {
        SCOPED_TRACE(given);
        const ProgramRun r = run({given});
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_NE(r.out.find("Made in " + real + ":\n"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("  cd '" + real + "' && "), std::string::npos) << r.out;
        EXPECT_TRUE(fs::exists(real + "/DOOM.EXE"));
        EXPECT_FALSE(fs::exists(player + "/doom"));
    }

    // A relative XDG_DATA_HOME is ignored: the entry goes under the home.
    const ProgramRun r = run({"--desktop", real}, {{"XDG_DATA_HOME", "relative"}});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_FALSE(fs::exists(player + "/relative"));
    EXPECT_FALSE(fs::is_empty(player + "/.local/share/applications"));
}
