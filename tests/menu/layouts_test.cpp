// DOOM folders as users lay them out by hand, not as tarnwick-setup makes
// them: links in place of folders and files, names in other cases, case twins,
// folders above the DOOM folder that are links. Each layout goes through the
// menu (headless), the desktop entry's start script, a re-run of
// tarnwick-setup in it and the menu again, then (DOOM.EXE made an MS-DOS
// program) the menu through DOSBox; each is checked for what the user sees:
// the game started in the DOOM folder with the add-on chosen, the re-run
// ending well without touching what it did not make.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "program_run.h"
#include "tempdir.h"
#include "world.h"

namespace {

namespace fs = std::filesystem;

void put(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

const std::string kChosen = "PWAD the add-on chosen";
const std::string kMsDos = std::string("MZ") + std::string(62, '\0');

// A stand-in DOSBox that finds, as DOSBox does (names matched whatever their
// case, links followed), the program its batch runs and the file given to
// it after -file, from the drives it was told to mount, and notes
// "folder: " with the host folder the batch enters ("folder <its real path>"),
// "program: " and "add-on: " with what each is ("file <its bytes but NULs>"),
// or why one could not be found, a name matching more than one entry included.
// Then it writes the result as the batch would for a game that ended with 0.
const char kStandInDosBox[] = R"sh(#!/bin/sh
log=$STAND_IN_LOG
for a in "$@"; do
    case $a in
        "MOUNT "[A-Z]" \""*) d=${a#MOUNT }; d=${d%% *}; f=${a#MOUNT ? \"}; f=${f%\"}; eval "mount_$d=\$f" ;;
        "CALL "?:*) c=${a#CALL }; call_drive=${c%%:*}; call_name=${c#?:\\} ;;
    esac
done
eval "spare=\$mount_$call_drive"
batch=$(tr -d '\r' < "$spare/$call_name")
# What a DOS path names: "file <bytes>", or why not.
find_dos() {
    drive=${1%%:*}; rest=${1#?:}; rest=${rest#\\}
    eval "dir=\$mount_$drive"
    [ -n "$dir" ] || { echo "no drive $drive"; return; }
    old_ifs=$IFS; IFS='\'; set -f
    for part in $rest; do
        n=$(ls -a "$dir/" | grep -cixF -- "$part")
        [ "$n" = 1 ] || { IFS=$old_ifs; echo "$part: $n matches"; return; }
        dir="$dir/$(ls -a "$dir/" | grep -ixF -- "$part")"
    done
    IFS=$old_ifs; set +f
    if [ -d "$dir" ]; then echo "folder $(cd "$dir" && pwd -P)"; else echo "file $(tr -d '\0' < "$dir")"; fi
}
drive=$(printf '%s\n' "$batch" | sed -n 2p); drive=${drive%:}
cd_to=$(printf '%s\n' "$batch" | sed -n 3p); cd_to=${cd_to#CD }
line=$(printf '%s\n' "$batch" | sed -n 6p)
program=${line%% *}
case $program in
    ?:*) ;;
    *) program="$drive:$cd_to\\$program" ;;
esac
echo "folder: $(find_dos "$drive:$cd_to")" >> "$log"
echo "program: $(find_dos "$program")" >> "$log"
addon=${line#* -file }; addon=${addon%% *}
echo "add-on: $(find_dos "$addon")" >> "$log"
printf '0\r\n' > "$spare/~TWRES.TXT"
)sh";
const std::string kOther = "PWAD another add-on";

// A home folder with a stand-in engine on PATH and an IWAD, its DOOM folder
// made by tarnwick-setup with one add-on, A.WAD, in ADDONS.
class Home {
public:
    Home() {
        // Rows whose DOOM folder lies outside the home reach it through Z:,
        // by the DOS names of /tmp's entries. A long name there has an alias
        // that moves as other programs make and remove folders beside it, so
        // the rows live in a folder with an 8.3 name of its own.
        ::mkdir("/tmp/TWLAYOUT", 0755);
        char tmpl[] = "/tmp/TWLAYOUT/XXXXXX";
        if (::mkdtemp(tmpl) == nullptr) throw std::runtime_error("mkdtemp failed");
        root_ = tmpl;
        fs::create_directories(root_ / "bin");
        fs::copy_file(TARNWICK_BINARY_DIR "/tests/bin/fake_doom", root_ / "bin/chocolate-doom");
        fs::create_symlink(TARNWICK_BINARY_DIR "/tarnwick", root_ / "bin/tarnwick");
        put(root_ / "wads/doom.wad", std::string("IWAD\0\0\0\0\x0c\0\0\0", 12));
        fs::create_directories(home());
    }
    ~Home() {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    fs::path root() const { return root_; }
    // The home folder as the user's HOME names it (a row may make it a link).
    fs::path home() const { return root_ / "home"; }
    fs::path doom() const { return home() / "DOOM"; }

    ProgramEnv env() const {
        return {{"HOME", home().string()},
                {"PATH", (root_ / "bin").string() + ":/usr/bin:/bin"},
                {"DOOMWADDIR", (root_ / "wads").string()},
                {"XDG_DATA_DIRS", (root_ / "share").string()},
                {"XDG_DATA_HOME", std::nullopt},
                {"DOOMWADPATH", std::nullopt},
                {"TARNWICK_DRIVE_C", std::nullopt},
                {"TARNWICK_VIDEO", "headless"},
                {"TARNWICK_SCRIPT", (root_ / "script.txt").string()},
                {"TARNWICK_MOUSE", "0"},
                {"FAKE_DOOM_LOG", (root_ / "game.log").string()},
                {"FAKE_DOOM_EXIT", std::nullopt},
                {"FAKE_DOOM_SIGNAL", std::nullopt},
                {"FAKE_DOOM_SLEEP", std::nullopt}};
    }

    ProgramRun setup() const {
        return run_program({TARNWICK_BINARY_DIR "/tarnwick-setup", "--desktop"}, home().string(), env(), 60);
    }

    // The menu started in `cwd` (by `argv`): Enter starts the game with the
    // first add-on, Esc leaves after it.
    menutest::RunResult menu(const fs::path& cwd,
                             const std::vector<std::string>& argv = {TARNWICK_BINARY_DIR "/tarnwick"}) const {
        put(root_ / "script.txt", "key Enter\nwait 1000\nkey Esc\nwait 1000\n");
        fs::remove(root_ / "game.log");
        menutest::RunResult r{run_program(argv, cwd.string(), env(), 60), {}};
        if (fs::exists(root_ / "game.log")) r.games = menutest::parse_game_log(read_host_file(root_ / "game.log"));
        return r;
    }

    // Every file and link below the root but the logs, with its text or target.
    std::map<std::string, std::string> contents() const {
        std::map<std::string, std::string> all;
        for (auto it = fs::recursive_directory_iterator(root_); it != fs::recursive_directory_iterator(); ++it) {
            const std::string name = it->path().filename().string();
            if (name == "game.log" || name == "script.txt" || it->path().string().find("/.local/") != std::string::npos)
                continue;
            if (it->is_symlink()) {
                all[it->path().string()] = "-> " + fs::read_symlink(it->path()).string();
            } else if (it->is_regular_file()) {
                all[it->path().string()] = read_host_file(it->path());
            }
        }
        return all;
    }

private:
    fs::path root_;
};

// Moves `from` to `to` (made as needed) and leaves a link to it at `from`.
void move_and_link(const fs::path& from, const fs::path& to, const fs::path& link_text) {
    fs::create_directories(to.parent_path());
    fs::rename(from, to);
    fs::create_symlink(link_text, from);
}

std::string upper(std::string name) {
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

// Names in one folder that differ only in case, "" when none.
std::string case_twins(const fs::path& folder) {
    std::map<std::string, std::string> seen;
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string up = upper(e.path().filename().string());
        if (seen.count(up)) return seen[up] + " and " + e.path().filename().string();
        seen[up] = e.path().filename().string();
    }
    return {};
}

// The game was started once, in the DOOM folder, with the chosen add-on.
void expect_game(const menutest::RunResult& r, const fs::path& doom) {
    ASSERT_EQ(r.exit_code, 0) << r.err << r.out;
    ASSERT_EQ(r.games.size(), 1u) << r.err;
    std::error_code ec;
    EXPECT_TRUE(fs::equivalent(r.games[0].cwd, doom, ec)) << r.games[0].cwd << " is not " << doom;
    const std::vector<std::string>& args = r.games[0].args;
    std::string file;
    for (std::size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == "-file") file = args[i + 1];
    ASSERT_FALSE(file.empty()) << "no -file";
    EXPECT_EQ(read_host_file(file), kChosen) << file;
}

}  // namespace

TEST(Layouts, EachLayoutStartsTheGameThroughTheMenuTheStartScriptAndASetupReRun) {
    struct Layout {
        const char* what;
        std::function<void(const Home&)> lay_out;
        bool twins;  // case twins are part of the layout
        // What a re-run of tarnwick-setup says as it ends with 1 ("" when it ends with 0).
        const char* setup_says = "";
        // Why the run through DOSBox is not tried ("" when it is).
        const char* no_dosbox = "";
    };
    const Layout layouts[] = {
        {"as tarnwick-setup makes it", [](const Home&) {}, false},
        {"ADDONS a link to a folder elsewhere",
         [](const Home& h) { move_and_link(h.doom() / "ADDONS", h.home() / "wads", "../wads"); }, false},
        {"ADDONS a link by its full path",
         [](const Home& h) { move_and_link(h.doom() / "ADDONS", h.root() / "shared/wads", h.root() / "shared/wads"); },
         false},
        {"DOOM.EXE a link to the game kept elsewhere",
         [](const Home& h) { move_and_link(h.doom() / "DOOM.EXE", h.home() / "games/doom-start", "../games/doom-start"); },
         false, "DOOM/DOOM.EXE is a link, not a file tarnwick-setup made; left alone"},
        {"the add-on a link to a file elsewhere",
         [](const Home& h) {
             move_and_link(h.doom() / "ADDONS/A.WAD", h.home() / "wads/alpha.wad", "../../wads/alpha.wad");
         },
         false},
        {"TARNWICK.INI, DOOM.EXE, ADDONS and the add-on in lower case",
         [](const Home& h) {
             fs::rename(h.doom() / "ADDONS/A.WAD", h.doom() / "ADDONS/a.wad");
             for (const char* name : {"TARNWICK.INI", "DOOM.EXE", "ADDONS"}) {
                 std::string lower = name;
                 for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                 fs::rename(h.doom() / name, h.doom() / lower);
             }
         },
         false},
        {"names in mixed case",
         [](const Home& h) {
             fs::rename(h.doom() / "TARNWICK.INI", h.doom() / "Tarnwick.Ini");
             fs::rename(h.doom() / "DOOM.EXE", h.doom() / "Doom.exe");
             fs::rename(h.doom() / "ADDONS", h.doom() / "AddOns");
         },
         false},
        {"a case twin of the DOOM folder just below the drive's root",
         [](const Home& h) {
             put(h.home() / "doom/ADDONS/A.WAD", kOther);
             put(h.home() / "doom/TARNWICK.INI", "DoomDir=C:\\doom\nAddOns=C:\\doom\\ADDONS\n");
         },
         true},
        {"case twins of ADDONS and of the add-on in the DOOM folder",
         [](const Home& h) {
             put(h.doom() / "addons/A.WAD", kOther);
             put(h.doom() / "ADDONS/a.wad", kOther);
         },
         true},
        {"the DOOM folder a link to a folder elsewhere",
         [](const Home& h) { move_and_link(h.doom(), h.root() / "games/doom", h.root() / "games/doom"); }, false},
        {"the home folder a link",
         [](const Home& h) { move_and_link(h.home(), h.root() / "real-home", "real-home"); }, false},
    };
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.what);
        Home h;
        const ProgramRun made = h.setup();
        ASSERT_EQ(made.exit_code, 0) << made.err;
        put(h.doom() / "ADDONS/A.WAD", kChosen);
        l.lay_out(h);
        // Where the DOOM folder's entries really are (the twins rows add
        // their own beside them).
        const fs::path doom = fs::canonical(h.doom());

        {
            SCOPED_TRACE("the menu");
            expect_game(h.menu(h.doom()), doom);
        }
        {
            SCOPED_TRACE("the desktop entry's start script");
            // Not beside an installed menu: it takes the one on PATH.
            fs::copy_file(TARNWICK_BINARY_DIR "/start-menu", h.root() / "start-menu");
            expect_game(h.menu(h.root(), {"/bin/sh", (h.root() / "start-menu").string()}), doom);
        }
        {
            SCOPED_TRACE("tarnwick-setup run again, then the menu");
            const auto before = h.contents();
            const ProgramRun again = h.setup();
            if (*l.setup_says == '\0') {
                EXPECT_EQ(again.exit_code, 0) << again.err << again.out;
                // The folder by the path the user gave it, not by where links lead.
                std::string ini;
                for (const auto& e : fs::directory_iterator(h.doom()))
                    if (upper(e.path().filename().string()) == "TARNWICK.INI") ini = read_host_file(e.path());
                EXPECT_NE(ini.find("\nDoomDir=C:\\DOOM\n"), std::string::npos) << ini;
            } else {
                EXPECT_EQ(again.exit_code, 1) << again.err << again.out;
                EXPECT_NE(again.err.find(l.setup_says), std::string::npos) << again.err;
            }
            if (!l.twins) {
                EXPECT_EQ(case_twins(h.doom()), "");
                EXPECT_EQ(case_twins(h.home()), "");
            }
            // Only what it made may differ: the INI, DOOM.EXE, the desktop entry.
            for (const auto& [path, text] : before) {
                if (text.rfind("% Made by tarnwick-setup", 0) == 0 || text.rfind("#!/bin/sh\n# Made by", 0) == 0)
                    continue;
                const auto after = h.contents();
                auto it = after.find(path);
                EXPECT_TRUE(it != after.end() && it->second == text) << path << " changed or gone";
            }
            expect_game(h.menu(h.doom()), doom);
        }
        if (*l.no_dosbox == '\0') {
            SCOPED_TRACE("the menu through DOSBox");
            // DOOM.EXE made an MS-DOS program, through a link when it is one.
            for (const auto& e : fs::directory_iterator(h.doom()))
                if (upper(e.path().filename().string()) == "DOOM.EXE")
                    std::ofstream(e.path(), std::ios::binary | std::ios::trunc) << kMsDos;
            put(h.root() / "dosbox", kStandInDosBox);
            fs::permissions(h.root() / "dosbox", fs::perms::owner_all);
            fs::create_directories(h.root() / "tmp");
            fs::remove(h.root() / "dosbox.log");
            put(h.root() / "script.txt", "key Enter\nwait 1000\nkey Esc\nwait 1000\n");
            ProgramEnv env = h.env();
            env["TARNWICK_DOSBOX"] = (h.root() / "dosbox").string();
            env["STAND_IN_LOG"] = (h.root() / "dosbox.log").string();
            env["TMPDIR"] = (h.root() / "tmp").string();
            const ProgramRun r = run_program({TARNWICK_BINARY_DIR "/tarnwick"}, h.doom().string(), env, 60);
            EXPECT_EQ(r.exit_code, 0) << r.err << r.out;
            EXPECT_EQ(read_host_file(h.root() / "dosbox.log"),
                      "folder: folder " + doom.string() + "\nprogram: file MZ\nadd-on: file " + kChosen + "\n")
                << r.err;
        }
    }
}
