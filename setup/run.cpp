// The program tarnwick-setup, apart from its start (main.cpp).
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <ostream>
#include <string>
#include <vector>

#include "dos_program.h"
#include "host_text.h"
#include "setup.h"

namespace fs = std::filesystem;

namespace setup {

namespace {

const char kUsage[] =
    "Usage: tarnwick-setup [--engine NAME|PATH] [--iwad FILE] [--desktop] [--force] [FOLDER]\n"
    "Makes FOLDER (default: DOOM in your home folder) ready for The Tarnwick!: TARNWICK.INI,\n"
    "a DOOM.EXE that starts an installed DOOM engine with an IWAD, and an empty ADDONS folder.\n"
    "  --engine NAME|PATH  the engine to use (default: the first one found)\n"
    "  --iwad FILE         the IWAD to use (default: the first one found)\n"
    "  --desktop           also add a desktop entry that starts the menu in FOLDER\n"
    "  --force             replace TARNWICK.INI, DOOM.EXE or the desktop entry even when\n"
    "                      tarnwick-setup did not make them\n"
    "  --help, --version   say how to use it, or which version it is\n";

const char kEnginePackages[] =
    "Install one, for example: sudo apt install chocolate-doom\n"
    "(other Debian packages with DOOM engines: crispy-doom, dsda-doom, woof-doom, prboom-plus),\n"
    "or name one with --engine.\n";
const char kIwadPackages[] =
    "Install the free Freedoom IWADs: sudo apt install freedoom\n"
    "or copy your own DOOM.WAD into ~/.local/share/games/doom, or name one with --iwad.\n";

// Where the program writes: its report and its complaints.
struct Streams {
    std::ostream& out;
    std::ostream& err;
};

struct Options {
    std::string engine, iwad, folder;
    bool desktop = false, force = false;
};

int usage_error(const Streams& s, const std::string& what) {
    s.err << "tarnwick-setup: " << what << "\n" << kUsage;
    return 2;
}

int fail(const Streams& s, const std::string& what) {
    s.err << "tarnwick-setup: " << what << "\n";
    return 1;
}

// 0 with the options filled, -1 when the run is done (help, version), or
// the exit code to end with.
int parse(const Streams& s, const std::vector<std::string>& args, Options* o) {
    bool options_end = false;
    bool have_folder = false;
    const std::size_t argc = args.size();
    for (std::size_t i = 0; i < argc; ++i) {
        std::string a = args[i];
        if (!options_end && a.size() > 1 && a[0] == '-') {
            if (a == "--") {
                options_end = true;
                continue;
            }
            std::string value;
            const std::size_t eq = a.find('=');
            const bool inline_value = a.rfind("--", 0) == 0 && eq != std::string::npos;
            if (inline_value) {
                value = a.substr(eq + 1);
                a = a.substr(0, eq);
            }
            if (a == "--engine" || a == "--iwad") {
                if (!inline_value) {
                    if (i + 1 >= argc) return usage_error(s, a + " needs a value");
                    value = args[++i];
                }
                if (value.empty()) return usage_error(s, a + " needs a value");
                (a == "--engine" ? o->engine : o->iwad) = value;
                continue;
            }
            if (inline_value) return usage_error(s, a + " takes no value");
            if (a == "--desktop") {
                o->desktop = true;
            } else if (a == "--force") {
                o->force = true;
            } else if (a == "--help" || a == "-h") {
                s.out << kUsage;
                return -1;
            } else if (a == "--version") {
                s.out << "tarnwick-setup " TARNWICK_VERSION "\n";
                return -1;
            } else {
                return usage_error(s, "unknown option " + a);
            }
            continue;
        }
        if (have_folder) return usage_error(s, "one FOLDER only");
        o->folder = a;
        have_folder = true;
    }
    return 0;
}

// The user's PATH alone: where a shell finds "tarnwick" and the menu finds DOSBox.
std::vector<std::string> path_dirs(const Getenv& env) { return engine_dirs(env, SystemPlaces{{}, {}, {}}); }

// How a user types the menu's name: "tarnwick" when PATH finds the one
// beside this program (or there is none beside it), else its full path.
std::string menu_command(const std::string& beside, const Getenv& env) {
    if (beside.empty()) return "tarnwick";
    const std::string on_path = named_engine("tarnwick", path_dirs(env));
    std::error_code ec;
    if (!on_path.empty() && fs::equivalent(on_path, beside, ec)) return "tarnwick";
    return sh_quote(beside);
}

// Host names in `folder` that the menu takes for `name` (DOS lookups ignore case).
std::vector<std::string> same_dos_name(const fs::path& folder, const std::string& name) {
    std::vector<std::string> found;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
        const std::string n = e.path().filename().string();
        if (n.size() != name.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < n.size() && same; ++i)
            same = std::toupper(static_cast<unsigned char>(n[i])) == std::toupper(static_cast<unsigned char>(name[i]));
        if (same) found.push_back(n);
    }
    return found;
}

// A file to be written: refused when one of the names it replaces was not
// made here (unless forced) or is a folder.
struct Target {
    fs::path folder;
    std::string name;
    std::string text;
    fs::perms mode;
    std::vector<std::string> replaces;
};

std::string check(Target* t, bool force) {
    std::error_code ec;
    for (const std::string& n : same_dos_name(t->folder, t->name)) {
        const fs::path p = t->folder / n;
        if (fs::is_directory(fs::symlink_status(p, ec))) return p.string() + " is a folder; move it away first";
        if (!force && !made_here(p.string()))
            return p.string() + " exists and was not made by tarnwick-setup; left alone (--force replaces it)";
        t->replaces.push_back(n);
    }
    return {};
}

// Written beside the final name, then renamed over it, so no half-written file is left.
std::string write(const Target& t) {
    const fs::path final_path = t.folder / t.name;
    const fs::path tmp = t.folder / (".tarnwick-setup-" + std::to_string(::getpid()) + "-" + t.name);
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << t.text;
        out.close();
        if (!out) {
            std::error_code ec;
            fs::remove(tmp, ec);
            return "cannot write " + final_path.string();
        }
    }
    std::error_code ec;
    fs::permissions(tmp, t.mode, ec);
    for (const std::string& n : t.replaces)
        if (n != t.name) fs::remove(t.folder / n, ec);
    fs::rename(tmp, final_path, ec);
    if (ec) {
        fs::remove(tmp, ec);
        return "cannot write " + final_path.string() + ": " + ec.message();
    }
    return {};
}

void list_choices(const Streams& s, const char* what, const std::vector<std::string>& found) {
    if (found.size() < 2) return;
    s.out << "  (" << found.size() << " " << what << " found:";
    for (const std::string& f : found) s.out << "\n     " << f;
    s.out << "\n   --" << (std::string(what) == "engines" ? "engine" : "iwad") << " picks another)\n";
}

// The host name of an MS-DOS DOOM.EXE in `folder` (the original game's), "" when there is none.
std::string original_game(const fs::path& folder) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return {};
    for (const std::string& n : same_dos_name(folder, "DOOM.EXE"))
        if (fs::is_regular_file(folder / n, ec) && dosbox::is_dos_program((folder / n).string())) return n;
    return {};
}

// Whether the DOSBox the menu would start (TARNWICK_DOSBOX, else dosbox on PATH) is there.
bool dosbox_installed(const Getenv& env) {
    std::string command = env("TARNWICK_DOSBOX").value_or("");
    if (command.empty()) command = "dosbox";
    return !named_engine(command, path_dirs(env)).empty();
}

// The engine: the one named, else the first found (all found in *found).
int choose_engine(const Streams& s, const Options& o, const std::vector<std::string>& dirs,
                  std::vector<std::string>* found, std::string* engine) {
    if (!o.engine.empty()) {
        *engine = named_engine(o.engine, dirs);
        if (engine->empty())
            return fail(s, "no DOOM engine " + host_text::quoted(o.engine) + " (an executable file" +
                        (o.engine.find('/') == std::string::npos ? " on PATH or in /usr/games" : "") + ").\n" +
                        kEnginePackages);
    } else {
        *found = find_engines(dirs);
        if (found->empty()) {
            std::string names;
            for (const std::string& n : known_engines()) names += (names.empty() ? "" : ", ") + n;
            return fail(s, "no DOOM engine found (looked for " + names + " on PATH and in /usr/games).\n" +
                        kEnginePackages);
        }
        *engine = found->front();
    }
    // The shim runs in the DOOM folder: a path found through a relative PATH
    // entry must not depend on where this program ran.
    *engine = fs::absolute(*engine).lexically_normal().string();
    return 0;
}

const char kMapsOnly[] =
    "holds DOOM II's levels (MAP01, and no E1M1); the menu starts DOOM's levels\n"
    "(Episode 1 Level 3 is E1M3), which it does not have";

// The IWAD: the one named, else the first DOOM IWAD found (the DOOM ones in
// *found, those with DOOM II's levels only in *skipped).
int choose_iwad(const Streams& s, const Options& o, const Getenv& env, const SystemPlaces& system,
                std::vector<std::string>* found, std::vector<std::string>* skipped, std::string* iwad) {
    if (!o.iwad.empty()) {
        switch (wad_kind(o.iwad)) {
            case WadKind::Iwad:
                break;
            case WadKind::Pwad:
                return fail(s, host_text::quoted(o.iwad) +
                            " is an add-on (a PWAD), not an IWAD: put it into the ADDONS folder.\n" + kIwadPackages);
            case WadKind::Other:
                return fail(s, host_text::quoted(o.iwad) + " is no IWAD (no such file, or no IWAD header).\n" +
                            kIwadPackages);
        }
        if (iwad_levels(o.iwad) == IwadLevels::Maps)
            return fail(s, host_text::quoted(o.iwad) + " " + kMapsOnly + ".\n" + kIwadPackages);
        *iwad = fs::absolute(o.iwad).lexically_normal().string();
        return 0;
    }
    const std::vector<std::string> places = iwad_places(env, system);
    for (const std::string& w : find_iwads(places))
        (iwad_levels(w) == IwadLevels::Maps ? skipped : found)->push_back(w);
    if (found->empty()) {
        std::string why;
        if (skipped->empty()) {
            why = "no IWAD found; looked in:";
            for (const std::string& p : places) why += "\n  " + host_text::quoted(p);
        } else {
            why = "no DOOM IWAD found; each IWAD found " + std::string(kMapsOnly) + ":";
            for (const std::string& w : *skipped) why += "\n  " + host_text::quoted(w);
        }
        return fail(s, why + "\n" + kIwadPackages);
    }
    *iwad = fs::absolute(found->front()).lexically_normal().string();
    return 0;
}

}  // namespace

int run(const std::vector<std::string>& args, const Getenv& env, const SystemPlaces& system, const std::string& menu,
        std::ostream& out, std::ostream& err) {
    const Streams s{out, err};
    Options o;
    if (int rc = parse(s, args, &o); rc != 0) return rc < 0 ? 0 : rc;
    const std::string home = env("HOME").value_or("");
    if (home.empty() && (o.folder.empty() || o.desktop)) return fail(s, "HOME is not set; name the FOLDER");
    const fs::path folder = fs::absolute(o.folder.empty() ? fs::path(home) / "DOOM" : fs::path(o.folder))
                                .lexically_normal();

    // The original game's DOOM.EXE stays as it is; otherwise a shim for an
    // engine and an IWAD replaces DOOM.EXE.
    const std::string dos_game = original_game(folder);
    std::vector<std::string> engines, iwads, skipped_iwads;
    std::string engine, iwad;
    if (!dos_game.empty()) {
        if (!o.engine.empty() || !o.iwad.empty())
            err << "tarnwick-setup: --engine and --iwad are not used: " << host_text::quoted((folder / dos_game).string())
                << " is the MS-DOS game's own, and it is kept\n";
    } else {
        if (int rc = choose_engine(s, o, engine_dirs(env, system), &engines, &engine); rc != 0) return rc;
        if (int rc = choose_iwad(s, o, env, system, &iwads, &skipped_iwads, &iwad); rc != 0) return rc;
    }

    // The folder.
    std::error_code ec;
    const bool folder_made = !fs::exists(folder, ec);
    fs::create_directories(folder, ec);
    if (!fs::is_directory(folder, ec)) return fail(s, "cannot make the folder " + host_text::quoted(folder.string()));
    std::string why;
    const std::string doom_dir = dos_path_of(folder.string(), home, &why);
    if (doom_dir.empty()) return fail(s, why);

    // ADDONS, or a folder the menu takes for it.
    std::string addons_name = "ADDONS";
    for (const std::string& n : same_dos_name(folder, addons_name)) {
        if (!fs::is_directory(folder / n, ec))
            return fail(s, host_text::quoted((folder / n).string()) + " is no folder; move it away first");
        addons_name = n;
    }
    const bool addons_made = !fs::exists(folder / addons_name, ec);

    std::vector<Target> targets = {
        {folder, "TARNWICK.INI", ini_text(doom_dir, doom_dir + "\\ADDONS"),
         fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read, {}},
    };
    if (dos_game.empty())
        targets.push_back({folder, "DOOM.EXE", shim_text(engine, iwad),
                           fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec,
                           {}});
    fs::path desktop_dir;
    if (o.desktop) {
        const auto data_home = env("XDG_DATA_HOME");
        desktop_dir = (data_home && !data_home->empty() ? fs::path(*data_home) : fs::path(home) / ".local/share") /
                      "applications";
        fs::create_directories(desktop_dir, ec);
        targets.push_back({desktop_dir, desktop_file_name(folder.string(), home),
                           desktop_text(folder.string(), menu.empty() ? "tarnwick" : menu, "tarnwick"),
                           fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                               fs::perms::others_read,
                           {}});
    }
    // Every refusal is said before anything is written.
    bool refused = false;
    for (Target& t : targets) {
        const std::string r = check(&t, o.force);
        if (!r.empty()) {
            fail(s, r);
            refused = true;
        }
    }
    if (refused) {
        if (folder_made) fs::remove(folder, ec);
        return 1;
    }

    fs::create_directory(folder / addons_name, ec);
    if (ec) return fail(s, "cannot make " + host_text::quoted((folder / addons_name).string()) + ": " + ec.message());
    for (const Target& t : targets)
        if (const std::string r = write(t); !r.empty()) return fail(s, r);
    const std::size_t add_ons = wad_files((folder / addons_name).string()).size();

    if (dos_game.empty()) {
        out << "Engine: " << host_text::quoted(engine) << "\n";
        list_choices(s, "engines", engines);
        out << "IWAD:   " << host_text::quoted(iwad) << "\n";
        list_choices(s, "IWADs", iwads);
        if (!skipped_iwads.empty()) {
            out << "  (left out, DOOM II's levels only:";
            for (const std::string& w : skipped_iwads) out << "\n     " << host_text::quoted(w);
            out << ")\n";
        }
    } else {
        out << "Game:   " << host_text::quoted((folder / dos_game).string())
            << ", the MS-DOS game: the menu runs it in DOSBox\n";
    }
    out << "Made in " << host_text::quoted(folder.string()) << ":\n"
        << "  TARNWICK.INI  DoomDir=" << doom_dir << ", AddOns=" << doom_dir << "\\ADDONS\n";
    if (dos_game.empty())
        out << "  DOOM.EXE      runs the engine with the IWAD and the menu's choices\n";
    else
        out << "  " << std::left << std::setw(14) << host_text::quoted(dos_game) << "kept as it is\n";
    out << "  " << std::left << std::setw(14) << host_text::quoted(addons_name) + "/";
    if (add_ons > 0)
        out << "kept: " << add_ons << (add_ons == 1 ? " add-on\n" : " add-ons\n");
    else
        out << (addons_made ? "empty: " : "kept: ") << "put your add-on .wad files here\n";
    if (o.desktop)
        out << "  desktop entry " << host_text::quoted((targets.back().folder / targets.back().name).string()) << "\n";
    if (!dos_game.empty() && !dosbox_installed(env))
        err << "tarnwick-setup: DOSBox is not installed, and the menu needs it for this DOOM.EXE: "
               "sudo apt install dosbox\n";
    // A DOOM folder deeper than this leaves no room for an add-on's name in
    // the 126 characters of a DOS command line.
    if (doom_dir.size() + 7 > 78)
        err << "tarnwick-setup: warning: " << doom_dir
            << "\\ADDONS is too long a DOS path for the game's command line; "
               "an add-on from it cannot be started. A shorter FOLDER works.\n";
    if (add_ons == 0)
        out << "Put at least one add-on .wad into " << host_text::quoted(addons_name) << ", then start the menu with:\n";
    else
        out << "Start the menu with:\n";
    out << "  cd " << sh_quote(folder.string()) << " && " << menu_command(menu, env) << "\n";
    return 0;
}

}  // namespace setup
