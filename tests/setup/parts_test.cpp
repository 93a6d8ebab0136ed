// tarnwick-setup's parts: quoting, WAD headers, where engines and IWADs are
// looked for, DOS names of folders, the desktop entry's escapes, and the
// refusals of the whole run.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "program_run.h"
#include "setup.h"
#include "tempdir.h"

namespace fs = std::filesystem;

namespace {

// A WAD header: magic, lump count, directory offset, then `extra` bytes.
std::string wad(const std::string& magic, std::uint32_t lumps, std::uint32_t dir, std::size_t extra = 0) {
    std::string h = magic;
    // Both numbers go out lowest byte first, whatever the host's own byte order: 12 becomes the
    // bytes 0C 00 00 00. With a four-letter magic the header comes to 12 bytes.
    for (std::uint32_t v : {lumps, dir})
        for (int i = 0; i < 4; ++i) h += static_cast<char>((v >> (8 * i)) & 0xFF);
    return h + std::string(extra, '\0');
}

// A WAD whose directory (right after the header) holds lumps of these
// names, each empty.
std::string wad_of(const std::string& magic, const std::vector<std::string>& names) {
    // The offset 12 is the header's own length, so the first entry follows it at once and the lump
    // count has to match the number of names.
    std::string w = wad(magic, static_cast<std::uint32_t>(names.size()), 12);
    // An entry is 16 bytes: eight zero bytes for the lump's position and size, then the name,
    // filled up with NULs or cut to eight. "E1M1" gets four NULs. A name passed with eight bytes
    // keeps them all, even those after an inner NUL.
    for (const std::string& n : names) w += std::string(8, '\0') + (n + std::string(8, '\0')).substr(0, 8);
    return w;
}

// The map is captured by value, because callers pass temporaries that are gone before the lookup
// runs. A variable missing from the map reads as unset (nullopt), one mapped to "" as set but
// empty; the tests depend on that difference.
setup::Getenv env_of(const std::map<std::string, std::string>& vars) {
    return [vars](const std::string& name) -> std::optional<std::string> {
        auto it = vars.find(name);
        if (it == vars.end()) return std::nullopt;
        return it->second;
    };
}

// The mode is what makes this file an engine: a/woof in the Engines test is written without the
// chmod and has to be passed over.
std::string executable(const TempDir& t, const std::string& rel) {
    const std::string path = t.write(rel, "#!/bin/sh\n");
    chmod(path.c_str(), 0755);
    return path;
}

// With no system folders at all, a run sees just the engines and IWADs its environment map leads
// to, and not what is installed on the machine running the tests.
const setup::SystemPlaces kNoSystem{{}, "", {}};

}  // namespace

TEST(ShQuote, EveryTextReachesTheProgramAsOneWordUnchanged) {
    // A single quote can't stand inside single quotes, so the quoted part is closed, an escaped
    // quote added and a new part opened. The shell sees 'it'\''s'.
    EXPECT_EQ(setup::sh_quote("it's"), "'it'\\''s'");
    // The literal of the UTF-8 name is split before "er" because a hex escape takes in as many hex
    // digits as follow: unsplit, the e would become part of \x9F.
    const std::string texts[] = {"plain", "it's", "'", "'''", "a b  c", "$HOME", "`id`", "$(id)", "\"q\"",
                                 "back\\slash", "new\nline", "*?[a]", "~", "", "S\xC3\xBC\xC3\x9F" "er Tod", "-n"};
    for (const std::string& text : texts) {
        // printf repeats its format for each argument, so the bar shows where a word ends. If "a b
        // c" were split, the output would be a|b|c| and not the text with one bar after it.
        const ProgramRun r = run_program({"/bin/sh", "-c", "printf '%s|' " + setup::sh_quote(text)}, "/");
        EXPECT_EQ(r.exit_code, 0) << text;
        EXPECT_EQ(r.out, text + "|") << text;
    }
}

TEST(WadKind, TheHeaderDecides) {
    TempDir t;
    // A directory entry takes 16 bytes, so two lumps from offset 12 need a file of 44 bytes: 32
    // extra bytes are just enough, 31 are not. The PWAD's single entry at offset 20 likewise ends
    // exactly at byte 36, the end of its file.
    struct Case {
        std::string bytes;
        setup::WadKind kind;
    } cases[] = {
        {wad("IWAD", 0, 12), setup::WadKind::Iwad},
        {wad("IWAD", 2, 12, 32), setup::WadKind::Iwad},
        {wad("PWAD", 1, 20, 24), setup::WadKind::Pwad},
        {wad("IWAD", 2, 12, 31), setup::WadKind::Other},  // directory runs past the end
        {wad("IWAD", 0, 4), setup::WadKind::Other},       // directory inside the header
        {wad("iwad", 0, 12), setup::WadKind::Other},
        {"IWAD", setup::WadKind::Other},  // too short for a header
        {"", setup::WadKind::Other},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string path = t.write("w" + std::to_string(n++) + ".wad", c.bytes);
        // n has moved on by now, so a failure labelled 1 is about w0.wad, the first case.
        EXPECT_EQ(setup::wad_kind(path), c.kind) << n;
    }
    // What can't be read as a file is Other too, with no separate error: callers get a kind for a
    // missing path and for a folder, whatever its extension.
    EXPECT_EQ(setup::wad_kind(t / "missing.wad"), setup::WadKind::Other);
    EXPECT_EQ(setup::wad_kind(t.make_dir("folder.wad")), setup::WadKind::Other);
    // A pipe nobody writes to is never waited on (the alarm ends a test that waits).
    ASSERT_EQ(::mkfifo((t / "pipe.wad").c_str(), 0644), 0);
    ::alarm(10);
    // Opening a pipe for reading normally blocks until someone opens it for writing, so wad_kind
    // has to avoid a plain blocking open here.
    EXPECT_EQ(setup::wad_kind(t / "pipe.wad"), setup::WadKind::Other);
    ::alarm(0);
}

TEST(Iwads, LevelsByTheDirectorysNames) {
    TempDir t;
    // 3000 entries make a directory of 48,000 bytes. MAP01 lies near its start and E1M1 some
    // 40,000 bytes in, so an answer given at the first level name found would be Maps; the
    // expected Episodes needs the search to go on.
    std::vector<std::string> long_dir(3000, "THINGS");
    long_dir[5] = "MAP01";
    long_dir[2500] = "E1M1";  // past the first part read
    // E1M1 decides over MAP01 wherever both occur, and without either there are no levels to speak
    // of. Names match in any case but in full, up to the first NUL, so MAP01X and E1M10 don't
    // count. The cut file has 20 of the 28 bytes its header calls for, and a PWAD gets None even
    // with MAP01 in it.
    struct Case {
        std::string bytes;
        setup::IwadLevels levels;
    } cases[] = {
        {wad_of("IWAD", {"PLAYPAL", "E1M1", "THINGS"}), setup::IwadLevels::Episodes},
        {wad_of("IWAD", {"PLAYPAL", "MAP01", "THINGS"}), setup::IwadLevels::Maps},
        {wad_of("IWAD", {"map01"}), setup::IwadLevels::Maps},
        {wad_of("IWAD", {"MAP01", "E1M1"}), setup::IwadLevels::Episodes},
        {wad_of("IWAD", {std::string("MAP01\0XY", 8)}), setup::IwadLevels::Maps},  // bytes after the NUL
        {wad_of("IWAD", {"MAP01X", "E1M10"}), setup::IwadLevels::None},
        {wad_of("IWAD", {"MAP02", "E2M1"}), setup::IwadLevels::None},
        {wad_of("IWAD", {}), setup::IwadLevels::None},
        {wad_of("IWAD", long_dir), setup::IwadLevels::Episodes},
        {wad_of("PWAD", {"MAP01"}), setup::IwadLevels::None},
        {wad_of("IWAD", {"MAP01"}).substr(0, 20), setup::IwadLevels::None},  // directory cut short
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string path = t.write("w" + std::to_string(n++) + ".wad", c.bytes);
        // As in the WadKind test, the label is one higher than the number in the file's name.
        EXPECT_EQ(setup::iwad_levels(path), c.levels) << n;
    }
}

TEST(Iwads, PlacesInTheEnginesOrderAndEachFileOnce) {
    TempDir t;
    // The empty piece between the two colons of DOOMWADPATH is dropped. "/unused" must not turn up
    // in the result, because XDG_DATA_DIRS is set and takes the place of the system's value.
    const auto places = setup::iwad_places(
        env_of({{"DOOMWADDIR", t / "dir"}, {"DOOMWADPATH", t / "p1" + "::" + t / "p2/doom.wad"}, {"HOME", t / "home"},
                {"XDG_DATA_DIRS", t / "s1" + ":" + t / "s2"}}),
        setup::SystemPlaces{{}, "/unused", {t / "debian"}});
    // Nothing has been created in the temporary folder yet, so the list is made from the variables
    // alone. A place may be a folder or a single file, such as p2/doom.wad; find_iwads sorts out
    // what exists.
    EXPECT_EQ(places, (std::vector<std::string>{t / "dir", t / "p1", t / "p2/doom.wad",
                                                t / "home/.local/share/games/doom", t / "s1/games/doom",
                                                t / "s2/games/doom", t / "debian"}));
    // XDG_DATA_HOME replaces ~/.local/share; unset XDG_DATA_DIRS takes the
    // system's; an empty DOOMWADDIR names no place.
    EXPECT_EQ(setup::iwad_places(env_of({{"XDG_DATA_HOME", t / "data"}, {"HOME", t / "home"}, {"DOOMWADDIR", ""}}),
                                 setup::SystemPlaces{{}, t / "shared", {}}),
              (std::vector<std::string>{t / "data/games/doom", t / "shared/games/doom"}));

    // b.WAD is written before a.wad so that the order expected below can't come from the order of
    // creation. The extension counts in either case, but both it and the header must fit: c.wad
    // fails by its magic, d.txt by its name.
    t.write("dir/b.WAD", wad("IWAD", 0, 12));
    t.write("dir/a.wad", wad("IWAD", 0, 12));
    t.write("dir/c.wad", wad("PWAD", 0, 12));
    t.write("dir/d.txt", wad("IWAD", 0, 12));
    t.write("dir/.wad", wad("IWAD", 0, 12));  // no name before the extension
    t.write("p2/doom.wad", wad("IWAD", 0, 12));
    fs::create_directory_symlink(t / "dir", t / "again");
    // Files are sorted within a place, while the places keep their order. "again" leads to the
    // same folder as "dir", so its files are known already and stay listed under the path that
    // came first.
    EXPECT_EQ(setup::find_iwads({t / "dir", t / "missing", t / "p2/doom.wad", t / "again"}),
              (std::vector<std::string>{t / "dir/a.wad", t / "dir/b.WAD", t / "p2/doom.wad"}));
}

TEST(Engines, KnownNamesInPreferenceOrderOnPathThenTheGamesFolders) {
    TempDir t;
    // The empty piece in PATH, which a shell would read as the current folder, is left out. The
    // system's folders come after those of PATH.
    EXPECT_EQ(setup::engine_dirs(env_of({{"PATH", t / "a" + "::" + t / "b"}}), setup::SystemPlaces{{"/usr/games"}}),
              (std::vector<std::string>{t / "a", t / "b", "/usr/games"}));
    executable(t, "a/crispy-doom");
    executable(t, "b/chocolate-doom");
    executable(t, "b/crispy-doom");
    t.write("a/woof", "not executable");
    t.make_dir("a/prboom-plus");  // a folder, searchable but no program
    fs::create_directory_symlink(t / "b", t / "c");
    // The engine's name ranks before the folder: chocolate-doom from b comes ahead of crispy-doom
    // from a. Two crispy-doom files in different folders are both listed, but c is a link to b and
    // adds nothing.
    EXPECT_EQ(setup::find_engines({t / "a", t / "b", t / "c"}),
              (std::vector<std::string>{t / "b/chocolate-doom", t / "a/crispy-doom", t / "b/crispy-doom"}));
    // For a named engine the folders are searched in the order given, so b wins here although
    // find_engines above had a first.
    EXPECT_EQ(setup::named_engine("crispy-doom", {t / "b", t / "a"}), t / "b/crispy-doom");
    EXPECT_EQ(setup::named_engine("my-port", {t / "a"}), "");
    // A name with a slash is taken as a path and needs no folders to search, but it must be
    // executable all the same.
    EXPECT_EQ(setup::named_engine(t / "a/woof", {}), "");
    EXPECT_EQ(setup::named_engine("prboom-plus", {t / "a"}), "");
    // The path comes back with its ".." resolved.
    EXPECT_EQ(setup::named_engine(t / "a/../a/crispy-doom", {}), t / "a/crispy-doom");
}

TEST(DosPath, FoldersByTheNamesTheMenuResolves) {
    TempDir t;
    t.make_dir("home/My Games/doom");
    t.make_dir("home/DOOM");
    t.make_dir("home/.hidden games");
    t.make_dir("outside/Long Name");
    // A DOOM folder kept elsewhere, reached through a link in the home folder.
    std::filesystem::create_symlink(t / "outside/Long Name", t / "home/Linked");
    std::string error;
    // Long names become six characters, a tilde and a number, after spaces and a leading dot are
    // dropped: "My Games" gives MYGAME~1, ".hidden games" HIDDEN~1. The link keeps the name it has
    // in the home folder; following it would lead outside and to drive Z:.
    struct Case {
        std::string folder, dos;
    } cases[] = {
        {t / "home/DOOM", "C:\\DOOM"},
        {t / "home/My Games/doom", "C:\\MYGAME~1\\DOOM"},
        {t / "home/.hidden games", "C:\\HIDDEN~1"},
        {t / "home/DOOM/../My Games", "C:\\MYGAME~1"},
        {t / "home/Linked", "C:\\LINKED"},
    };
    for (const Case& c : cases) EXPECT_EQ(setup::dos_path_of(c.folder, t / "home", &error), c.dos) << c.folder;
    // Outside the home folder: drive Z:, the whole path from /.
    const std::string z = setup::dos_path_of(t / "outside/Long Name", t / "home", &error);
    EXPECT_EQ(z.substr(0, 3), "Z:\\");
    // Just the two ends are compared, since the middle depends on where the temporary folder lies.
    // The tail is 17 characters: 8 for \OUTSIDE and 9 for \LONGNA~1.
    EXPECT_EQ(z.substr(z.size() - 17), "\\OUTSIDE\\LONGNA~1");
    EXPECT_EQ(setup::dos_path_of(t / "home", t / "home", &error), "");
    EXPECT_NE(error.find("root of drive C:"), std::string::npos);
    EXPECT_EQ(setup::dos_path_of(t / "missing", t / "home", &error), "");
}

TEST(Desktop, ExecArgumentsAndNamesAreEscaped) {
    // A space, a dollar sign or a double quote makes the argument quoted; a percent sign is just
    // doubled, since a single one starts a field code in Exec. For a"b the quoting gives a\"b, and
    // escaping that as a string doubles the backslash.
    struct Case {
        std::string arg, exec;
    } exec_cases[] = {
        {"/usr/games/tarnwick", "/usr/games/tarnwick"},
        {"/opt/my games/tarnwick", "\"/opt/my games/tarnwick\""},
        {"/opt/100%/tarnwick", "/opt/100%%/tarnwick"},
        {"/opt/$x/t", "\"/opt/\\\\$x/t\""},  // \$ inside quotes, its backslash escaped again as a string
        {"/opt/a\"b", "\"/opt/a\\\\\"b\""},
    };
    for (const Case& c : exec_cases) EXPECT_EQ(setup::desktop_exec_arg(c.arg), c.exec) << c.arg;
    // A raw line break would end the entry's line, so it is written as a backslash and an n.
    EXPECT_EQ(setup::desktop_string("a\\b\nc"), "a\\\\b\\nc");

    // The path below the home folder is used, with each slash turned into a dash. Other special
    // characters become an underscore and their hex code (space _20, dot _2e, dash _2d), and an
    // underscore is doubled, so no two of these folders share a name. Outside the home folder the
    // leading slash counts too, hence the two dashes of /srv/doom.
    struct Name {
        std::string folder, file;
    } names[] = {
        {"/home/u/DOOM", "tarnwick-DOOM.desktop"},
        {"/home/u/My Games/doom", "tarnwick-My_20Games-doom.desktop"},
        // Names that one entry would otherwise serve: each folder has its own.
        {"/home/u/DOOM 2", "tarnwick-DOOM_202.desktop"},
        {"/home/u/DOOM.2", "tarnwick-DOOM_2e2.desktop"},
        {"/home/u/DOOM_2", "tarnwick-DOOM__2.desktop"},
        {"/home/u/a-b", "tarnwick-a_2db.desktop"},
        {"/home/u/a/b", "tarnwick-a-b.desktop"},
        {"/home/u/srv/doom", "tarnwick-srv-doom.desktop"},
        {"/srv/doom", "tarnwick--srv-doom.desktop"},
    };
    for (const Name& n : names) EXPECT_EQ(setup::desktop_file_name(n.folder, "/home/u"), n.file) << n.folder;
}

TEST(Run, RefusalsNameWhatToInstallAndWriteNothing) {
    TempDir t;
    executable(t, "bin/chocolate-doom");
    const std::string doom2 = t.write("wads/doom2.wad", wad_of("IWAD", {"MAP01"}));
    t.write("maps/DOOM2.WAD", wad_of("IWAD", {"MAP01"}));
    t.write("wads/freedoom1.wad", wad_of("IWAD", {"E1M1"}));
    const std::string pwad = t.write("wads/addon.wad", wad("PWAD", 0, 12));
    const std::map<std::string, std::string> base = {{"HOME", t / "home"}, {"PATH", t / "bin"},
                                                     {"DOOMWADDIR", t / "wads"}};
    // Changes can add or replace a variable but not take one away, which is why the case without
    // HOME spells out its whole map.
    const auto with = [&](std::map<std::string, std::string> changes) {
        std::map<std::string, std::string> vars = base;
        for (auto& [k, v] : changes) vars[k] = v;
        return vars;
    };
    // Code 2 is for a command line that can't be understood, 1 for a request that can't be carried
    // out. Every text in said must occur in the error output.
    struct Case {
        std::vector<std::string> args;
        std::map<std::string, std::string> env;
        int code;
        std::vector<std::string> said;
    } cases[] = {
        {{}, with({{"PATH", t / "nothing"}}), 1,
         {"no DOOM engine found", "sudo apt install chocolate-doom", "crispy-doom"}},
        {{"--engine", "woof"}, base, 1, {"no DOOM engine woof (", "sudo apt install chocolate-doom"}},
        {{}, with({{"DOOMWADDIR", t / "nothing"}}), 1, {"no IWAD found", t / "nothing", "sudo apt install freedoom"}},
        {{"--iwad", pwad}, base, 1, {"is an add-on (a PWAD)", "sudo apt install freedoom"}},
        {{"--iwad", t / "none.wad"}, base, 1, {"is no IWAD"}},
        {{"--iwad", doom2}, base, 1, {"doom2.wad holds DOOM II's levels (MAP01, and no E1M1)", "freedoom"}},
        {{}, with({{"DOOMWADDIR", t / "maps"}}), 1, {"no DOOM IWAD found", "DOOM II's levels", t / "maps/DOOM2.WAD"}},
        {{"--frobnicate"}, base, 2, {"unknown option --frobnicate", "Usage: tarnwick-setup"}},
        {{"--engine"}, base, 2, {"--engine needs a value"}},
        {{"--iwad="}, base, 2, {"--iwad needs a value"}},
        {{"--force=yes"}, base, 2, {"--force takes no value"}},
        {{"one", "two"}, base, 2, {"one FOLDER only"}},
        {{"--desktop"}, base, 1, {"tarnwick-DOOM.desktop exists and was not made by tarnwick-setup"}},
        {{"--desktop", t / "home/DOOM"}, {{"PATH", t / "bin"}, {"DOOMWADDIR", t / "wads"}}, 1, {"HOME is not set"}},
    };
    // This entry carries no mark of tarnwick-setup, so the --desktop case has to leave it alone.
    // It must exist before the loop starts.
    t.write("home/.local/share/applications/tarnwick-DOOM.desktop", "[Desktop Entry]\nName=Mine\n");
    for (const Case& c : cases) {
        // Fresh streams for each case, or a message from an earlier one could satisfy the search.
        std::ostringstream out, err;
        const std::string label = c.args.empty() ? "(no arguments)" : c.args[0];
        EXPECT_EQ(setup::run(c.args, env_of(c.env), kNoSystem, "", out, err), c.code) << label;
        for (const std::string& s : c.said)
            EXPECT_NE(err.str().find(s), std::string::npos) << label << ": " << err.str();
        // A refusal has to come before the folder is made. This also gives the next case the same
        // starting state.
        EXPECT_FALSE(fs::exists(t / "home/DOOM")) << label;
    }
    // The same with everything there makes the folder.
    std::ostringstream out, err;
    // The foreign desktop entry is still there but doesn't matter, as this run doesn't ask for
    // one.
    EXPECT_EQ(setup::run({}, env_of(base), kNoSystem, "", out, err), 0) << err.str();
    EXPECT_TRUE(fs::exists(t / "home/DOOM/DOOM.EXE"));
    EXPECT_NE(out.str().find("cd '" + t / "home/DOOM" + "' && tarnwick"), std::string::npos) << out.str();
    // The DOOM IWAD, though DOOM II's sorts first; the other is said to be left out.
    EXPECT_NE(read_host_file(t / "home/DOOM/DOOM.EXE").find("'" + t / "wads/freedoom1.wad'"), std::string::npos);
    EXPECT_NE(out.str().find("left out, DOOM II's levels only:\n     " + doom2), std::string::npos) << out.str();
    // One engine and one DOOM IWAD: no others to choose from are listed; with
    // a second of each, both are.
    EXPECT_EQ(out.str().find(" found:"), std::string::npos) << out.str();
    // In a new folder: a re-run would keep the engine and IWAD its DOOM.EXE names.
    fs::remove_all(t / "home/DOOM");
    const std::string crispy = executable(t, "bin/crispy-doom");
    // Despite its name this file holds E1M1, and the directory decides, so it counts as a second
    // DOOM IWAD.
    const std::string second = t.write("wads/freedoom2.wad", wad_of("IWAD", {"E1M1"}));
    // The stream is used again, so the first run's text has to go before the new one is searched.
    out.str("");
    EXPECT_EQ(setup::run({}, env_of(base), kNoSystem, "", out, err), 0) << err.str();
    EXPECT_NE(out.str().find("  (2 engines found:\n     " + t / "bin/chocolate-doom" + "\n     " + crispy +
                             "\n   --engine picks another)\n"),
              std::string::npos)
        << out.str();
    // The count takes in the IWAD in use but not doom2.wad, which has been left out for its
    // levels.
    EXPECT_NE(out.str().find("  (2 IWADs found:\n     " + t / "wads/freedoom1.wad" + "\n     " + second +
                             "\n   --iwad picks another)\n"),
              std::string::npos)
        << out.str();
}
