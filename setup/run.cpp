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
    "or copy your own DOOM.WAD or DOOM2.WAD into ~/.local/share/games/doom, or name one with --iwad.\n";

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

// How a user types the menu's name: "tarnwick" when PATH finds the one
// beside this program (or there is none beside it), else its full path.
std::string menu_command(const std::string& beside, const Getenv& env) {
    if (beside.empty()) return "tarnwick";
    const std::string on_path = named_engine("tarnwick", engine_dirs(env, SystemPlaces{{}, {}, {}}));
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

}  // namespace

int run(const std::vector<std::string>& args, const Getenv& env, const SystemPlaces& system, const std::string& menu,
        std::ostream& out, std::ostream& err) {
    const Streams s{out, err};
    Options o;
    if (int rc = parse(s, args, &o); rc != 0) return rc < 0 ? 0 : rc;
    const std::string home = env("HOME").value_or("");
    if (home.empty() && (o.folder.empty() || o.desktop)) return fail(s, "HOME is not set; name the FOLDER");

    // The engine.
    const std::vector<std::string> dirs = engine_dirs(env, system);
    std::vector<std::string> engines;
    std::string engine;
    if (!o.engine.empty()) {
        engine = named_engine(o.engine, dirs);
        if (engine.empty())
            return fail(s, "no DOOM engine \"" + o.engine + "\" (an executable file" +
                        (o.engine.find('/') == std::string::npos ? " on PATH or in /usr/games" : "") + ").\n" +
                        kEnginePackages);
    } else {
        engines = find_engines(dirs);
        if (engines.empty()) {
            std::string names;
            for (const std::string& n : known_engines()) names += (names.empty() ? "" : ", ") + n;
            return fail(s, "no DOOM engine found (looked for " + names + " on PATH and in /usr/games).\n" +
                        kEnginePackages);
        }
        engine = engines.front();
    }
    // The shim runs in the DOOM folder: a path found through a relative PATH
    // entry must not depend on where this program ran.
    engine = fs::absolute(engine).lexically_normal().string();

    // The IWAD.
    std::vector<std::string> iwads;
    std::string iwad;
    if (!o.iwad.empty()) {
        switch (wad_kind(o.iwad)) {
            case WadKind::Iwad:
                break;
            case WadKind::Pwad:
                return fail(s, o.iwad + " is an add-on (a PWAD), not an IWAD: put it into the ADDONS folder.\n" +
                            kIwadPackages);
            case WadKind::Other:
                return fail(s, o.iwad + " is no IWAD (no such file, or no IWAD header).\n" + kIwadPackages);
        }
        iwad = fs::absolute(o.iwad).lexically_normal().string();
    } else {
        const std::vector<std::string> places = iwad_places(env, system);
        iwads = find_iwads(places);
        if (iwads.empty()) {
            std::string where;
            for (const std::string& p : places) where += "\n  " + p;
            return fail(s, "no IWAD found; looked in:" + where + "\n" + kIwadPackages);
        }
        iwad = fs::absolute(iwads.front()).lexically_normal().string();
    }

    // The folder.
    const fs::path folder = fs::absolute(o.folder.empty() ? fs::path(home) / "DOOM" : fs::path(o.folder))
                                .lexically_normal();
    std::error_code ec;
    const bool folder_made = !fs::exists(folder, ec);
    fs::create_directories(folder, ec);
    if (!fs::is_directory(folder, ec)) return fail(s, "cannot make the folder " + folder.string());
    std::string why;
    const std::string doom_dir = dos_path_of(folder.string(), home, &why);
    if (doom_dir.empty()) return fail(s, why);

    // ADDONS, or a folder the menu takes for it.
    std::string addons_name = "ADDONS";
    for (const std::string& n : same_dos_name(folder, addons_name)) {
        if (!fs::is_directory(folder / n, ec))
            return fail(s, (folder / n).string() + " is no folder; move it away first");
        addons_name = n;
    }
    const bool addons_made = !fs::exists(folder / addons_name, ec);

    std::vector<Target> targets = {
        {folder, "TARNWICK.INI", ini_text(doom_dir, doom_dir + "\\ADDONS"),
         fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read, {}},
        {folder, "DOOM.EXE", shim_text(engine, iwad), fs::perms::owner_all | fs::perms::group_read |
         fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec, {}},
    };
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
    if (ec) return fail(s, "cannot make " + (folder / addons_name).string() + ": " + ec.message());
    for (const Target& t : targets)
        if (const std::string r = write(t); !r.empty()) return fail(s, r);

    out << "Engine: " << engine << "\n";
    list_choices(s, "engines", engines);
    out << "IWAD:   " << iwad << "\n";
    list_choices(s, "IWADs", iwads);
    out << "Made in " << folder.string() << ":\n"
        << "  TARNWICK.INI  DoomDir=" << doom_dir << ", AddOns=" << doom_dir << "\\ADDONS\n"
        << "  DOOM.EXE      runs the engine with the IWAD and the menu's choices\n"
        << "  " << std::left << std::setw(14) << addons_name + "/" << (addons_made ? "empty: " : "kept: ")
        << "put your add-on .wad files here\n";
    if (o.desktop) out << "  desktop entry " << (targets.back().folder / targets.back().name).string() << "\n";
    // A DOOM folder deeper than this leaves no room for an add-on's name in
    // the 126 characters of a DOS command line.
    if (doom_dir.size() + 7 > 78)
        err << "tarnwick-setup: warning: " << doom_dir
            << "\\ADDONS is too long a DOS path for the game's command line; "
               "an add-on from it cannot be started. A shorter FOLDER works.\n";
    out << "Put at least one add-on .wad into " << addons_name << ", then start the menu with:\n"
        << "  cd " << sh_quote(folder.string()) << " && " << menu_command(menu, env) << "\n";
    return 0;
}

}  // namespace setup
