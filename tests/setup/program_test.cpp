// The built tarnwick-setup in a temporary home with stand-in engines (shell
// scripts that log how they were started) and IWADs, then the menu started
// in the folder it made, as its printed command says.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "program_run.h"
#include "setup.h"
#include "tempdir.h"

namespace fs = std::filesystem;

namespace {

// The macro has to be a string literal, since it is joined to the program's name at compile time.
// Both programs are run as built, by full path, so PATH has no say in which one is tested.
const std::string kSetup = TARNWICK_BINARY_DIR "/tarnwick-setup";
const std::string kMenu = TARNWICK_BINARY_DIR "/tarnwick";

// The length is given because the text holds NULs, at the first of which a plain C string would
// end. This is a bare header: no lumps, and a directory offset of 12, right at its end. It names
// no levels, and setup is expected to accept it all the same.
std::string iwad_bytes() { return std::string("IWAD\0\0\0\0\x0c\0\0\0", 12); }

// Each test gets its own object and so its own temporary folder, with the home folder, bin for
// engines and wads for IWADs side by side in it. setup() and menu() start the real programs there
// with env(), and what the menu launched is read back from the log that the engines write.
class Home : public ::testing::Test {
protected:
    // The IWAD's name has an apostrophe and spaces on purpose: it has to survive the quoting in
    // DOOM.EXE in every test that starts the engine with it.
    void SetUp() override {
        t.make_dir("home");
        engine("chocolate-doom");
        t.write("wads/it's doom2.wad", iwad_bytes());
    }

    // A stand-in engine: logs its working folder and each argument on a line.
    std::string engine(const std::string& name) {
        // The braces send all the output to the log through one redirection, and "$@" in quotes
        // keeps an argument with spaces on one line. The log is appended to, so a test that starts
        // engines more than once has to remove it in between.
        const std::string path = t.write("bin/" + name,
                                         "#!/bin/sh\n{ echo \"engine=" + name + "\"; echo \"cwd=$(pwd)\"; "
                                         "for a in \"$@\"; do echo \"arg=$a\"; done; } >> '" + log() + "'\n");
        chmod(path.c_str(), 0755);
        return path;
    }
    std::string home() const { return t / "home"; }
    std::string log() const { return t / "engine.log"; }
    std::string iwad() const { return t / "wads/it's doom2.wad"; }

    ProgramEnv env() const {
        return {{"HOME", home()},
                {"PATH", t / "bin" + ":/usr/bin:/bin"},
                {"DOOMWADDIR", t / "wads"},
                {"DOOMWADPATH", std::nullopt},
                {"XDG_DATA_HOME", std::nullopt},
                {"XDG_DATA_DIRS", t / "share"},
                {"TARNWICK_DRIVE_C", std::nullopt},
                {"TARNWICK_DRIVE_Z", std::nullopt}};
    }
    // Runs in home(), so a relative folder argument ends up below it. The method's name doesn't
    // get in the way of setup::stamped and the like, because a name before :: is looked up among
    // namespaces and types, not functions.
    ProgramRun setup(const std::vector<std::string>& args) const {
        std::vector<std::string> argv{kSetup};
        argv.insert(argv.end(), args.begin(), args.end());
        return run_program(argv, home(), env(), 60);
    }
    // The menu, headless, started in `folder` with the user's default drives.
    ProgramRun menu(const std::string& folder, const std::string& script) const {
        // The script lies beside the home folder, not in the DOOM folder, and each call overwrites
        // the last one.
        const std::string file = t.write("script.txt", script);
        ProgramEnv e = env();
        e["TARNWICK_VIDEO"] = "headless";
        e["TARNWICK_SCRIPT"] = file;
        e["TARNWICK_MOUSE"] = "0";
        return run_program({kMenu}, folder, e, 60);
    }
    // One log line becomes one element, so tests can compare the engine's name, its folder and its
    // arguments in order.
    std::vector<std::string> engine_log() const {
        std::vector<std::string> lines;
        std::istringstream in(read_host_file(log()));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    TempDir t;
};

// Owner, group and others must all have the execute bit: 0744 leaves 0100 after the mask and
// fails.
bool executable_by_all(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && (st.st_mode & 0111) == 0111;
}

}  // namespace

TEST_F(Home, AFolderWithALongNameRunsTheEngineWithTheIwadAndTheMenusArguments) {
    // Needs quoting in the shell and a short name in DOS, as My Games has a space and is no 8.3
    // name.
    const std::string folder = home() + "/My Games/doom";
    engine("tarnwick");  // another program of the menu's name on PATH: not the one printed
    const ProgramRun r = setup({folder});
    ASSERT_EQ(r.exit_code, 0) << r.err << r.out;
    EXPECT_NE(r.out.find("Engine: " + t / "bin/chocolate-doom"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("IWAD:   " + iwad()), std::string::npos) << r.out;
    const std::string command = "cd '" + folder + "' && '" + kMenu + "'";
    EXPECT_NE(r.out.find(command), std::string::npos) << r.out;

    // The whole file is compared. The expected text goes through setup::stamped as well, so the
    // mark has to fit the content.
    EXPECT_EQ(read_host_file(folder + "/TARNWICK.INI"),
              setup::stamped("% Made by tarnwick-setup: the DOOM folder and its add-on folder as DOS paths\n"
              "% (C: is your home folder, Z: is /). tarnwick-setup --force rewrites this file.\n"
              "DoomDir=C:\\MYGAME~1\\DOOM\n"
              "AddOns=C:\\MYGAME~1\\DOOM\\ADDONS\n"));
    const std::string shim = read_host_file(folder + "/DOOM.EXE");
    // The check in the second line depends on the text, so the shim is tested in pieces: origin_of
    // judges the mark, and the searches look at the fixed parts around it.
    EXPECT_EQ(setup::origin_of(shim), setup::Origin::Made) << shim;
    // rfind with position 0 can match just at the start of the text, so this asks whether the shim
    // begins with these words.
    EXPECT_EQ(shim.rfind("#!/bin/sh\n# Made by tarnwick-setup (check ", 0), 0u) << shim;
    EXPECT_NE(shim.find("): starts the engine with the IWAD and the menu's arguments,\n"), std::string::npos) << shim;
    EXPECT_NE(shim.find("\nengine='" + t / "bin/chocolate-doom" + "'\niwad='" + t / "wads/it'\\''s doom2.wad" +
                        "'\n"), std::string::npos) << shim;
    EXPECT_TRUE(executable_by_all(folder + "/DOOM.EXE"));
    ASSERT_TRUE(fs::is_directory(folder + "/ADDONS"));
    EXPECT_TRUE(fs::is_empty(folder + "/ADDONS"));

    // Listed as MAP01.WAD and S__ERT~1.WAD; the second is started.
    const std::string addon = folder + "/ADDONS/S\xC3\xBC\xC3\x9F" "er Tod.wad";
    // Four bytes are enough here: the menu lists and starts these files without a full WAD header.
    // The path is relative to the temporary folder, unlike addon above.
    t.write("home/My Games/doom/ADDONS/map01.wad", "PWAD");
    t.write("home/My Games/doom/ADDONS/S\xC3\xBC\xC3\x9F" "er Tod.wad", "PWAD");
    // Down moves from the first add-on to the second, Enter starts it and Esc leaves the menu,
    // which has to end with code 0 once the engine is done.
    const ProgramRun m = menu(folder, "key Down\nwait 1000\nkey Enter\nwait 1000\nkey Esc\nwait 1000\n");
    ASSERT_EQ(m.exit_code, 0) << m.err << m.out;
    // Then the player's configuration for the run, with the end screen off.
    std::vector<std::string> lines = engine_log();
    // Two lines for the engine and its folder, then 14 arguments. The count is asserted first, so
    // the last line can be taken off without the vector being empty. That line is the value after
    // -extraconfig, which isn't compared.
    ASSERT_EQ(lines.size(), 16u);
    lines.pop_back();
    // The IWAD comes first because DOOM.EXE puts it before what the menu passes on. The add-on
    // arrives under its real name, not as S__ERT~1.WAD.
    EXPECT_EQ(lines, (std::vector<std::string>{"engine=chocolate-doom", "cwd=" + folder, "arg=-iwad", "arg=" + iwad(),
                                               "arg=-devparm", "arg=-warp", "arg=1", "arg=1", "arg=-file",
                                               "arg=" + addon, "arg=-skill", "arg=1", "arg=-savedir",
                                               "arg=" + folder, "arg=-extraconfig"}));
}

TEST_F(Home, TheWarningOfATooLongFolderComesWhereAnAddOnNoLongerFits) {
    // DOS paths of 71 and 72 characters, 8.3 names throughout; an add-on
    // with a full 8.3 name starts from the first and not from the second.
    const std::string base = home() + "/AAAAAAAA/BBBBBBBB/CCCCCCCC/DDDDDDDD/EEEEEEEE/FFFFFFFF/GGGGGGGG/";
    for (const std::string last : {"HHHHH", "HHHHHH"}) {
        SCOPED_TRACE(last);
        const bool too_long = last.size() == 6;
        const std::string folder = base + last;
        const ProgramRun r = setup({folder});
        ASSERT_EQ(r.exit_code, 0) << r.err;
        // Setup still succeeds with the longer folder and just warns. The warning must begin at
        // the very length where the menu refuses below, so a change to the limit in one program
        // has to be matched in the other.
        EXPECT_EQ(r.err.find("is too long a DOS path for the game's command line") != std::string::npos, too_long)
            << r.err;
        // write takes a path relative to the temporary folder, so that folder's path and the slash
        // after it are cut off.
        t.write(folder.substr(t.path().size() + 1) + "/ADDONS/ABCDEFGH.WAD", "PWAD");
        fs::remove(log());
        const ProgramRun m = menu(folder, "key Enter\nwait 1000\nkey Esc\nwait 1000\n");
        // The engine writes the log as soon as it starts, so a missing log means it was never
        // started. The first round's log was removed above, or it would still be there in the
        // second.
        EXPECT_EQ(fs::exists(log()), !too_long) << m.err;
        if (too_long) {
            EXPECT_NE(m.err.find("longer than the 126 characters DOS allows"), std::string::npos) << m.err;
        }
    }
}

TEST_F(Home, AfterADoubleDashAFolderMayStartWithADash) {
    // Without the double dash this would be the option, applied to the default folder. Here it is
    // a relative folder name, taken from home().
    const ProgramRun r = setup({"--", "--force"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(fs::exists(home() + "/--force/DOOM.EXE"));
}

TEST_F(Home, DefaultFolderWithADesktopEntryAndTheEngineNamed) {
    engine("woof");
    // chocolate-doom is on PATH as well, so finding woof in DOOM.EXE shows that the option
    // decided.
    const ProgramRun r = setup({"--engine", "woof", "--desktop"});
    ASSERT_EQ(r.exit_code, 0) << r.err << r.out;
    const std::string folder = home() + "/DOOM";
    EXPECT_NE(read_host_file(folder + "/DOOM.EXE").find("\nengine='" + t / "bin/woof" + "'\n"), std::string::npos);
    EXPECT_NE(read_host_file(folder + "/TARNWICK.INI").find("DoomDir=C:\\DOOM\nAddOns=C:\\DOOM\\ADDONS\n"),
              std::string::npos);
    const std::string entry = home() + "/.local/share/applications/tarnwick-DOOM.desktop";
    // Exec names the program without a folder to work in, so Path is what makes the menu start in
    // the DOOM folder, as the cd of the printed command does. Like the other files, the entry is
    // stamped, so a later run can tell it from a user's own.
    EXPECT_EQ(read_host_file(entry),
              setup::stamped("# Made by tarnwick-setup\n"
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=The Tarnwick! (DOOM)\n"
              "GenericName=DOOM launcher\n"
              "Comment=Start DOOM with the add-ons in " + folder + "\n"
              "Exec=" + setup::desktop_exec_arg(kMenu) + "\n"
              "Path=" + folder + "\n"
              "Icon=tarnwick\n"
              "Terminal=true\n"
              "Categories=Game;ActionGame;\n"));
    EXPECT_NE(r.out.find(entry), std::string::npos);

    // XDG_DATA_HOME moves it.
    ProgramEnv e = env();
    // run_program is called directly, because setup() passes env() as it is. The relative folder
    // "games" must come out as a full path in the entry.
    e["XDG_DATA_HOME"] = t / "data";
    const ProgramRun moved = run_program({kSetup, "--desktop", "games"}, home(), e, 60);
    ASSERT_EQ(moved.exit_code, 0) << moved.err;
    EXPECT_NE(read_host_file(t / "data/applications/tarnwick-games.desktop").find("Path=" + home() + "/games\n"),
              std::string::npos);
}

TEST_F(Home, OfCaseTwinsOfTheAddOnsFolderTheReportNamesTheOneTheMenuTakes) {
    // ADDONS is the menu's (its DOS name is ADDONS; addons is ADDONS~1).
    t.write("home/DOOM/ADDONS/ONE.WAD", "PWAD");
    // Stays empty, so the count below tells the two folders apart: the single add-on is in ADDONS.
    // This needs a file system that distinguishes case.
    fs::create_directories(t / "home/DOOM/addons");
    const ProgramRun r = setup({});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("  ADDONS/       kept: 1 add-on\n"), std::string::npos) << r.out;
}

TEST_F(Home, RunWithoutAFolderInTheMsDosGamesFolderSaysHowToSetUpThatOne) {
    // MZ is how an MS-DOS program begins, which sets this file apart from a shell script. The
    // length is given to keep the NUL at the end.
    const std::string game = t.write("home/dosgame/DOOM.EXE", std::string("MZ\x90\0", 4));
    // Started in the game's folder and not in home(), hence no call of setup(). The working folder
    // brings the note but doesn't change the target, which stays home/DOOM.
    const ProgramRun r = run_program({kSetup}, t / "home/dosgame", env(), 60);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find("note: this folder, " + t / "home/dosgame" + ", holds the MS-DOS game's DOOM.EXE; this run "
                         "makes " + home() + "/DOOM. To set up the menu for that game: tarnwick-setup .\n"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(t / "home/dosgame/TARNWICK.INI"));
    // Elsewhere, or given the folder, nothing of the kind.
    const ProgramRun given = run_program({kSetup, "."}, t / "home/dosgame", env(), 60);
    // Naming the folder makes it the target, and the game's own DOOM.EXE there is no reason to
    // refuse.
    ASSERT_EQ(given.exit_code, 0) << given.err;
    EXPECT_EQ(given.err.find("note:"), std::string::npos) << given.err;
    EXPECT_EQ(setup({}).err.find("note:"), std::string::npos);
}

TEST_F(Home, OwnFilesAreRewrittenOthersOnlyWithForce) {
    const std::string folder = home() + "/DOOM";
    // The steps of this test build on each other: each starts from the files the one before left
    // behind, so they can't be reordered or taken out singly.
    ASSERT_EQ(setup({}).exit_code, 0);
    t.write("home/DOOM/ADDONS/keep.wad", "PWAD");

    // Its own files: a second run with another IWAD rewrites them; ADDONS stays.
    t.write("wads/another.wad", iwad_bytes());
    // Goes through without --force because DOOM.EXE and TARNWICK.INI still carry the mark of the
    // first run. The IWAD is named, since a re-run otherwise keeps the one DOOM.EXE has.
    const ProgramRun again = setup({"--iwad", t / "wads/another.wad"});
    ASSERT_EQ(again.exit_code, 0) << again.err;
    EXPECT_NE(read_host_file(folder + "/DOOM.EXE").find("another.wad"), std::string::npos);
    EXPECT_TRUE(fs::exists(folder + "/ADDONS/keep.wad"));
    // Its add-on is counted, not asked for again.
    EXPECT_NE(again.out.find("ADDONS/       kept: 1 add-on\n"), std::string::npos) << again.out;
    EXPECT_EQ(again.out.find("Put at least one add-on"), std::string::npos) << again.out;
    EXPECT_NE(again.out.find("Start the menu with:\n  cd "), std::string::npos) << again.out;

    // A user's own shim, under a name the menu takes for DOOM.EXE, and a
    // TARNWICK.INI of their own: both refused, nothing written.
    fs::remove(folder + "/DOOM.EXE");
    // A working shim but without the mark, which is all that makes it a stranger's file.
    const std::string mine = "#!/bin/sh\nexec my-port \"$@\"\n";
    t.write("home/DOOM/doom.exe", mine);
    t.write("home/DOOM/TARNWICK.INI", "DoomDir=C:\\DOOM\n");
    const std::string before_ini = read_host_file(folder + "/TARNWICK.INI");
    // Asks for the desktop entry too, to show that the run is all or nothing: no entry and no
    // DOOM.EXE may appear, though neither of those names is taken.
    const ProgramRun refused = setup({"--desktop"});
    EXPECT_EQ(refused.exit_code, 1);
    // Both files have to be reported by the same run, not just the first one met.
    for (const char* name : {"doom.exe", "TARNWICK.INI"})
        EXPECT_NE(refused.err.find(folder + "/" + std::string(name) +
                                   " exists and was not made by tarnwick-setup; left alone (--force"),
                  std::string::npos)
            << refused.err;
    EXPECT_EQ(read_host_file(folder + "/doom.exe"), mine);
    EXPECT_EQ(read_host_file(folder + "/TARNWICK.INI"), before_ini);
    EXPECT_FALSE(fs::exists(folder + "/DOOM.EXE"));
    EXPECT_FALSE(fs::exists(home() + "/.local/share/applications/tarnwick-DOOM.desktop"));

    // --force replaces them; the menu would otherwise still find the user's file.
    const ProgramRun forced = setup({"--force"});
    ASSERT_EQ(forced.exit_code, 0) << forced.err;
    // Writing DOOM.EXE wouldn't touch doom.exe where case matters, so the old file has to be
    // removed as a step of its own.
    EXPECT_FALSE(fs::exists(folder + "/doom.exe"));
    EXPECT_NE(read_host_file(folder + "/DOOM.EXE").find("Made by tarnwick-setup"), std::string::npos);
    EXPECT_NE(read_host_file(folder + "/TARNWICK.INI").find("AddOns=C:\\DOOM\\ADDONS"), std::string::npos);

    // A case twin beside ours: the menu takes it for DOOM.EXE once ours is
    // gone, so it is refused as well, and --force takes it away too.
    t.write("home/DOOM/doom.exe", mine);
    // Unlike before, DOOM.EXE is present and setup's own; the twin alone is enough for a refusal.
    const ProgramRun twin = setup({});
    EXPECT_EQ(twin.exit_code, 1);
    EXPECT_NE(twin.err.find(folder + "/doom.exe exists and was not made by tarnwick-setup"), std::string::npos)
        << twin.err;
    EXPECT_EQ(read_host_file(folder + "/doom.exe"), mine);
    const ProgramRun twin_forced = setup({"--force"});
    ASSERT_EQ(twin_forced.exit_code, 0) << twin_forced.err;
    EXPECT_FALSE(fs::exists(folder + "/doom.exe"));
    EXPECT_TRUE(fs::exists(folder + "/DOOM.EXE"));

    // A folder where a file must go is never replaced.
    fs::remove(folder + "/DOOM.EXE");
    fs::create_directory(folder + "/DOOM.EXE");
    // --force covers files, not folders. The empty folder must also stay empty, or the fs::remove
    // that follows would throw.
    const ProgramRun blocked = setup({"--force"});
    EXPECT_EQ(blocked.exit_code, 1);
    EXPECT_NE(blocked.err.find("DOOM.EXE is a folder"), std::string::npos) << blocked.err;
    // Nor is a file taken for the add-ons folder.
    fs::remove(folder + "/DOOM.EXE");
    // Renamed, not deleted, because keep.wad is still in it. This frees the name for the file
    // written next, whose lower case shows that the add-ons folder is looked for in any case.
    fs::rename(folder + "/ADDONS", folder + "/MINE");
    t.write("home/DOOM/addons", "not a folder");
    // Here as well --force doesn't help: the message asks the user to move the file, and the run
    // ends with code 1.
    const ProgramRun no_folder = setup({"--force"});
    EXPECT_EQ(no_folder.exit_code, 1);
    EXPECT_NE(no_folder.err.find("addons is no folder; move it away first"), std::string::npos) << no_folder.err;
}
