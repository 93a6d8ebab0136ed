// The program tarnwick-setup, apart from its start (main.cpp).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iomanip>
#include <ostream>
#include <string>
#include <vector>

#include "dos_program.h"
#include "engines.h"
#include "host_fs.h"
#include "host_text.h"
#include "owner_check.h"
#include "setup.h"
#include "runner.h"
#include "user_files.h"

// The careful file code is shared with the menu; here it is setup's own.
namespace setup {
using namespace user_files;
}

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

// A failure after something was put in place: what is there, and that a
// re-run finishes the folder.
int fail_after(const Streams& s, const std::vector<std::string>& done, const std::string& what) {
    fail(s, what);
    if (done.empty()) return 1;
    std::string list;
    for (const std::string& d : done) list += (list.empty() ? "" : ", ") + d;
    s.err << "tarnwick-setup: already in place: " << list
          << "; the folder is not ready for the menu: run tarnwick-setup again to finish it\n";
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
                return usage_error(s, "unknown option " + host_text::quoted(a));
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
    return host_text::shell_word(beside);
}

// The desktop entries' start-menu of the installation `menu` belongs to
// (GAMES/tarnwick, LIBEXEC/tarnwick/start-menu under one prefix), "" when
// there is none; a failure to look that says more goes to *error.
std::string start_menu_beside(const std::string& menu, std::string* error) {
    if (menu.empty()) return {};
    const fs::path start = (fs::path(menu).parent_path().parent_path() / "libexec/tarnwick/start-menu");
    if (::access(start.c_str(), X_OK) == 0) return start.string();
    const int e = errno;
    if (e != ENOENT && e != ENOTDIR && e != EACCES && e != ELOOP && e != ENAMETOOLONG)
        *error = "cannot examine " + host_text::quoted(start.string()) + ": " + std::strerror(e);
    return {};
}

// Host names among a folder's `names` that the menu takes for `name`: the
// one its lookup (host_fs::Listing::find) answers, then each that would
// answer once those before it were gone (its case twins).
std::vector<std::string> named_like(const std::vector<std::string>& names, const std::string& name) {
    std::vector<std::string> found;
    std::vector<std::string> left = names;
    for (;;) {
        host_fs::Listing::Entries entries;
        for (const std::string& n : left) entries.add(n, false);
        const host_fs::Listing listing(std::move(entries));
        const host_fs::Name* e = listing.find(name);
        if (e == nullptr) return found;
        found.emplace_back(e->host_name);
        left.erase(std::find(left.begin(), left.end(), found.back()));
    }
}

// The largest file read to see whether it is one of ours; ours are far smaller.
constexpr std::size_t kReadLimit = 64 * 1024;

// A file to be written, and what stands at its name and at the names the
// menu takes for it.
struct Target {
    const Folder* folder;
    std::string name;
    std::string text;
    mode_t mode;
    Existing at_name;               // what stands at `name` itself
    std::vector<Existing> variants;  // other names the menu takes for it
};

// Whether an existing file may go without a copy kept: ours, unchanged, in
// trusted hands.
bool ours(const Existing& e) {
    return e.kind == Existing::File && e.whole && origin_of(e.text) == Origin::Made &&
           host_fs::others_may_change(e.st).empty();
}

// "" when the file may be replaced; otherwise why not.
std::string refusal(const Folder& dir, const Existing& e, bool force) {
    const std::string path = shown(dir, e.name);
    switch (e.kind) {
        case Existing::None:
            return {};
        case Existing::Folder:
            return path + " is a folder; move it away first";
        case Existing::Other:
            if (force) return {};
            return path + " is " + (S_ISLNK(e.st.st_mode) ? "a link" : "no regular file") +
                   ", not a file tarnwick-setup made; left alone (--force replaces it, keeping it beside)";
        case Existing::File:
            break;
    }
    if (force || ours(e)) return {};
    if (const std::string why = host_fs::others_may_change(e.st); !why.empty())
        return path + " " + why + ": another user could change it; left alone (--force replaces it, keeping a copy)";
    if (e.whole && origin_of(e.text) == Origin::MadeChanged)
        return path + " was changed since tarnwick-setup made it; left alone (--force replaces it, keeping a copy)";
    return path + " exists and was not made by tarnwick-setup; left alone (--force replaces it, keeping a copy)";
}

// What stands at the names of the target; "" or why not.
std::string look(Target* t, const std::vector<std::string>& names) {
    for (const std::string& n : named_like(names, t->name)) {
        Existing e;
        if (std::string why = examine(*t->folder, n, kReadLimit, &e); !why.empty()) return why;
        if (n == t->name)
            t->at_name = std::move(e);
        else
            t->variants.push_back(std::move(e));
    }
    return {};
}

// Why a walk from / found `path` no safe place for `what` the menu runs or
// reads, with the fix.
std::string chain_refusal(const std::string& path, const owner_check::SafeFolder& walk, const char* what) {
    const std::string fix = owner_check::fix(walk.at, walk.st, walk.why);
    const std::string where = walk.at == path ? host_text::quoted(walk.at)
                                          : host_text::quoted(walk.at) + ", a folder on the way to " +
                                                host_text::quoted(path) + ",";
    return where + " " + walk.why + ": another user could change " + what + " in it and have it run as you. "
           "Refused; " + fix + " (--force uses it anyway)";
}

// Opens the folder at the real path `path` for files the menu runs, after
// a walk from / finds that no other user could change it or a folder on the
// way (with --force, whatever the walk finds); "" or why not.
std::string open_checked(const std::string& path, bool force, const char* what, Folder* out) {
    owner_check::SafeFolder walk;
    if (owner_check::open_safe_folder(path, &walk)) {
        out->fd = Fd(walk.fd);
        out->path = path;
        out->st = walk.st;
        return {};
    }
    if (!walk.why.empty() && !force) return chain_refusal(path, walk, what);
    if (walk.why.empty() && walk.error != ENOENT)
        return "cannot open " + host_text::quoted(walk.at) + ": " + std::strerror(walk.error);
    return open_folder(path, out);
}

// Before anything is made for `path` (a real path): a refusal when a folder
// already there on its way is one another user could change; "" otherwise.
std::string check_before_making(const fs::path& path, bool force, const char* what) {
    if (force) return {};
    fs::path existing = path;
    std::error_code ec;
    while (existing.has_relative_path() && !fs::is_directory(existing, ec)) existing = existing.parent_path();
    owner_check::SafeFolder walk;
    if (owner_check::open_safe_folder(existing.string(), &walk, existing != path)) {
        ::close(walk.fd);
        return {};
    }
    if (!walk.why.empty()) return chain_refusal(path.string(), walk, what);
    return {};  // said when the folder is made or opened
}

// The real path of `given` (made absolute): the links of the part that
// exists resolved by the system, as every later use of it will find them,
// so that `link/..` is the folder above the link's target, not the folder
// the link is in.
fs::path real_folder(const fs::path& given) {
    std::error_code ec;
    const fs::path real = fs::weakly_canonical(fs::absolute(given), ec);
    return ec ? fs::absolute(given).lexically_normal() : real;
}

// The host name of an MS-DOS DOOM.EXE in `folder` (the original game's), ""
// when there is none; *error says why the folder could not be looked at.
std::string original_game(const fs::path& folder, std::string* error) {
    Folder dir;
    std::vector<std::string> names;
    int open_error = 0;
    if (std::string e = open_folder(folder.string(), &dir, &open_error); !e.empty()) {
        if (open_error != ENOENT) *error = e;  // no folder yet: nothing kept
        return {};
    }
    if (std::string e = list_names(dir, &names); !e.empty()) {
        *error = e;
        return {};
    }
    for (const std::string& n : named_like(names, "DOOM.EXE")) {
        Existing e;
        if (std::string why = examine(dir, n, 2, &e); !why.empty()) {
            *error = why;
            return {};
        }
        if (e.kind == Existing::File && dosbox::is_dos_program(n, e.text)) return n;
    }
    return {};
}

// Whether the DOSBox the menu would start (TARNWICK_DOSBOX, else dosbox on PATH) is there.
bool dosbox_installed(const Getenv& env) {
    return !named_engine(dos_machine::dosbox_command(env), path_dirs(env)).empty();
}

// The engine: the one named, else the first found (all found in *found).
int choose_engine(const Streams& s, const Options& o, const std::vector<std::string>& dirs,
                  std::vector<std::string>* found, std::string* engine) {
    std::string why;
    if (!o.engine.empty()) {
        *engine = named_engine(o.engine, dirs, &why);
        if (!why.empty()) return fail(s, why);
        if (engine->empty()) {
            return fail(s, "no DOOM engine " + host_text::quoted(o.engine) + " (an executable file" +
                        (o.engine.find('/') == std::string::npos ? " on PATH or in /usr/games" : "") + ").\n" +
                        kEnginePackages);
        }
    } else {
        *found = find_engines(dirs, &why);
        if (!why.empty()) return fail(s, why);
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
    *engine = resolved(*engine, &why);
    return engine->empty() ? fail(s, why) : 0;
}

const char kMapsOnly[] =
    "holds DOOM II's levels (MAP01, and no E1M1); the menu starts DOOM's levels\n"
    "(Episode 1 Level 3 is E1M3), which it does not have";
const char kDoomIwad[] =
    "Use a DOOM IWAD instead: Freedoom Phase 1 (freedoom1.wad: sudo apt install freedoom)\n"
    "or your own DOOM.WAD, copied into ~/.local/share/games/doom or named with --iwad.\n";

// The IWAD: the one named, else the first DOOM IWAD found (the DOOM ones in
// *found, those with DOOM II's levels only in *skipped).
int choose_iwad(const Streams& s, const Options& o, const Getenv& env, const SystemPlaces& system,
                std::vector<std::string>* found, std::vector<std::string>* skipped, std::string* iwad) {
    std::string why;
    if (!o.iwad.empty()) {
        switch (wad_kind(o.iwad, &why)) {
            case WadKind::Iwad:
                break;
            case WadKind::Pwad:
                return fail(s, host_text::quoted(o.iwad) +
                            " is an add-on (a PWAD), not an IWAD: put it into the ADDONS folder.\n" + kIwadPackages);
            case WadKind::Other:
                if (!why.empty()) return fail(s, why);
                return fail(s, host_text::quoted(o.iwad) + " is no IWAD (no such file, or no IWAD header).\n" +
                            kIwadPackages);
        }
        const IwadLevels levels = iwad_levels(o.iwad, &why);
        if (!why.empty()) return fail(s, why);
        if (levels == IwadLevels::Maps)
            return fail(s, host_text::quoted(o.iwad) + " " + kMapsOnly + ".\n" + kDoomIwad);
        *iwad = o.iwad;
    } else {
        const std::vector<std::string> places = iwad_places(env, system);
        const std::vector<std::string> all = find_iwads(places, &why);
        if (!why.empty()) return fail(s, why);
        for (const std::string& w : all) {
            const IwadLevels levels = iwad_levels(w, &why);
            if (!why.empty()) return fail(s, why);
            (levels == IwadLevels::Maps ? skipped : found)->push_back(w);
        }
        if (found->empty()) {
            if (skipped->empty()) {
                why = "no IWAD found; looked in:";
                for (const std::string& p : places) why += "\n  " + host_text::quoted(p);
            } else {
                why = "no DOOM IWAD found; each IWAD found " + std::string(kMapsOnly) + ":";
                for (const std::string& w : *skipped) why += "\n  " + host_text::quoted(w);
            }
            return fail(s, why + "\n" + (skipped->empty() ? kIwadPackages : kDoomIwad));
        }
        *iwad = found->front();
    }
    *iwad = resolved(*iwad, &why);
    return iwad->empty() ? fail(s, why) : 0;
}

std::string list_choices(const char* what, const std::vector<std::string>& found) {
    if (found.size() < 2) return {};
    std::string text = "  (" + std::to_string(found.size()) + " " + what + " found:";
    for (const std::string& f : found) text += "\n     " + host_text::quoted(f);
    return text + "\n   --" + (std::string(what) == "engines" ? "engine" : "iwad") + " picks another)\n";
}

// The engine and IWAD the folder's DOOM.EXE (one of ours) names, each only
// while still installed; *gone says which of them no longer is. "" or why
// DOOM.EXE could not be read.
std::string kept_choice(const fs::path& folder, const Getenv& env, const SystemPlaces& system, std::string* engine,
                        std::string* iwad, std::string* gone) {
    Folder dir;
    int open_error = 0;
    if (std::string e = open_folder(folder.string(), &dir, &open_error); !e.empty())
        return open_error == ENOENT || open_error == ENOTDIR ? std::string() : e;
    std::vector<std::string> names;
    if (std::string e = list_names(dir, &names); !e.empty()) return e;
    for (const std::string& n : named_like(names, "DOOM.EXE")) {
        Existing e;
        if (std::string why = examine(dir, n, kReadLimit, &e); !why.empty()) return why;
        std::string named_engine_path, named_iwad;
        if (e.kind != Existing::File || origin_of(e.text) == Origin::User ||
            !shim_choice(e.text, &named_engine_path, &named_iwad))
            continue;
        std::string why;
        if (!named_engine(named_engine_path, engine_dirs(env, system), &why).empty())
            *engine = named_engine_path;
        else if (why.empty())
            *gone += "  (" + host_text::quoted(named_engine_path) + ", which DOOM.EXE named, is no longer installed)\n";
        else
            return why;
        if (wad_kind(named_iwad, &why) == WadKind::Iwad && iwad_levels(named_iwad, &why) != IwadLevels::Maps)
            *iwad = named_iwad;
        else if (why.empty())
            *gone += "  (" + host_text::quoted(named_iwad) + ", which DOOM.EXE named, is no IWAD there any more)\n";
        else
            return why;
        break;
    }
    return {};
}

// Where the engine kept saved games before: the Chocolate family in
// DATA/ENGINE/savegames/IWAD/. Said with how to bring them over; never moved.
std::string saves_elsewhere(const std::string& engine, const std::string& iwad, const Getenv& env,
                            const std::string& folder) {
    const EngineTraits* t = traits_of(engine);
    if (t == nullptr || std::string(t->save_option) != "-savedir" || !*t->config_file) return {};
    const std::string data = data_home(env);
    if (data.empty()) return {};
    const std::string dir = host_fs::join(host_fs::join(host_fs::join(data, t->name), "savegames"),
                                          fs::path(iwad).filename().string());
    std::vector<std::string> saves;
    for (const host_fs::Entry& e : host_fs::list(dir))
        if (!e.is_dir && e.host_name.size() > 4 &&
            (e.host_name.compare(e.host_name.size() - 4, 4, ".dsg") == 0 ||
             e.host_name.compare(e.host_name.size() - 4, 4, ".DSG") == 0))
            saves.push_back(e.host_name);
    if (saves.empty()) return {};
    return "Saved games of " + std::string(t->name) + " from before are in " + host_text::quoted(dir) +
           "; the menu's are now the DOOM folder's. To bring them over (a save there of the same name is kept):\n"
           "  cp -n " + host_text::shell_word(dir) + "/*.dsg " + host_text::shell_word(folder) + "/\n";
}

struct Beside {
    const std::string& menu;
    const std::string& runner;
    const std::string& self_error;
};

int run_checked(const Streams& s, Options o, const Getenv& env, const SystemPlaces& system, const Beside& beside,
                std::vector<std::string>* done);

}  // namespace

int run(const std::vector<std::string>& args, const Getenv& env, const SystemPlaces& system, const std::string& menu,
        std::ostream& out, std::ostream& err, const std::string& runner, const std::string& self_error) {
    const Streams s{out, err};
    user_files::set_writer("tarnwick-setup");
    // What was put in place so far, to say what a failure leaves.
    std::vector<std::string> done;
    try {
        Options o;
        if (int rc = parse(s, args, &o); rc != 0) return rc < 0 ? 0 : rc;
        return run_checked(s, o, env, system, Beside{menu, runner, self_error}, &done);
    } catch (const std::bad_alloc&) {
        return fail_after(s, done, std::strerror(ENOMEM));
    } catch (const std::exception& e) {
        // A filesystem error names the paths it failed on, unquoted.
        return fail_after(s, done, host_text::quoted(e.what()));
    }
}

namespace {

// What one run works out, step by step, and what it then writes. The
// targets point at the folders here, so it stays where it was made.
struct Run {
    const Streams& s;
    Options o;
    const Getenv& env;
    const SystemPlaces& system;
    const Beside& beside;
    std::string home;
    // The folder as given (the menu's DOS path keeps the way it was named
    // inside the home), and resolved once: the folder written and printed.
    fs::path given_folder, folder_path;

    // The game: the MS-DOS game's own DOOM.EXE, or an engine and an IWAD.
    std::string dos_game;
    std::vector<std::string> engines, iwads, skipped_iwads;
    std::string engine, iwad;
    // A re-run keeps what the folder's DOOM.EXE names while it is installed.
    std::string kept_engine, kept_iwad, gone;

    // What the desktop entry starts, and whether one is made.
    std::string program, option;
    bool desktop = false;

    bool folder_made = false;
    Folder folder;
    std::string doom_dir;
    std::vector<std::string> names;
    std::string addons_name = "ADDONS";
    bool addons_made = true;
    Folder apps;
    std::vector<std::string> app_names;
    std::vector<Target> targets;
    // Every refusal is said before anything is written.
    std::vector<std::string> refusals;
    std::vector<std::string> kept;  // files replaced, kept under these names
};

// Run without a FOLDER in the original game's own folder: the player most
// likely meant that one.
void note_game_here(const Run& r) {
    if (!r.o.folder.empty()) return;
    std::error_code ec;
    const fs::path here = fs::current_path(ec);
    std::string unread;
    if (!ec && here != r.folder_path && !original_game(here, &unread).empty())
        r.s.err << "tarnwick-setup: note: this folder, " << host_text::quoted(here.string())
                << ", holds the MS-DOS game's DOOM.EXE; this run makes " << host_text::quoted(r.folder_path.string())
                << ". To set up the menu for that game: tarnwick-setup .\n";
}

// The original game's DOOM.EXE stays as it is; otherwise a shim for an
// engine and an IWAD replaces DOOM.EXE.
int choose_game(Run& r) {
    const Streams& s = r.s;
    std::string why;
    r.dos_game = original_game(r.folder_path, &why);
    if (!why.empty()) return fail(s, why);
    if (!r.dos_game.empty()) {
        if (!r.o.engine.empty() || !r.o.iwad.empty())
            s.err << "tarnwick-setup: --engine and --iwad are not used: "
                  << host_text::quoted((r.folder_path / r.dos_game).string())
                  << " is the MS-DOS game's own, and it is kept\n";
        return 0;
    }
    if (std::string e = kept_choice(r.folder_path, r.env, r.system, &r.kept_engine, &r.kept_iwad, &r.gone); !e.empty())
        return fail(s, e);
    if (r.o.engine.empty() && !r.kept_engine.empty()) r.o.engine = r.kept_engine;
    if (r.o.iwad.empty() && !r.kept_iwad.empty()) r.o.iwad = r.kept_iwad;
    if (!r.beside.self_error.empty()) return fail(s, r.beside.self_error);
    if (r.beside.runner.empty())
        return fail(s, "tarnwick-engine, which DOOM.EXE runs, is not installed beside tarnwick-setup; "
                       "reinstall the package");
    if (int rc = choose_engine(s, r.o, engine_dirs(r.env, r.system), &r.engines, &r.engine); rc != 0) return rc;
    return choose_iwad(s, r.o, r.env, r.system, &r.iwads, &r.skipped_iwads, &r.iwad);
}

// What the desktop entry starts: an installed menu has start-menu beside
// it, which keeps the terminal open when the menu ends with an error; else
// the menu itself. A name a desktop entry cannot hold: the rest is made,
// without the entry.
int choose_desktop(Run& r) {
    const std::string& menu = r.beside.menu;
    r.program = menu.empty() ? "tarnwick" : menu;
    std::string start_error;
    if (const std::string start = start_menu_beside(menu, &start_error); !start.empty()) {
        r.program = start;
        r.option = "--here";
    }
    if (r.o.desktop && !start_error.empty()) return fail(r.s, start_error);
    r.desktop = r.o.desktop;
    if (!r.desktop) return 0;
    if (!r.beside.self_error.empty()) return fail(r.s, r.beside.self_error);
    for (const std::string& text : {r.folder_path.string(), r.program})
        if (std::string p = desktop_problem(text); !p.empty() && r.desktop) {
            r.s.err << "tarnwick-setup: " << p << "; no desktop entry made\n";
            r.desktop = false;
        }
    return 0;
}

// The DOOM folder, and every folder on the way from /: made if need be,
// opened, its DOS path and its names.
int open_doom_folder(Run& r) {
    const Streams& s = r.s;
    if (std::string e = check_before_making(r.folder_path, r.o.force, "DOOM.EXE"); !e.empty()) return fail(s, e);
    if (std::string e = make_folders(r.folder_path.string(), &r.folder_made); !e.empty()) return fail(s, e);
    if (std::string e = open_checked(r.folder_path.string(), r.o.force, "DOOM.EXE", &r.folder); !e.empty()) {
        if (r.folder_made) ::rmdir(r.folder_path.c_str());
        return fail(s, e);
    }
    // What an earlier run that died left there.
    remove_leftovers(r.folder);
    std::string why;
    // The menu's DOS path keeps the way the folder was named inside the home.
    r.doom_dir = dos_path_of(r.given_folder.string(), r.home, &why);
    if (r.doom_dir.empty()) return fail(s, why);
    if (std::string e = list_names(r.folder, &r.names); !e.empty()) return fail(s, e);
    return 0;
}

// ADDONS, or a folder the menu takes for it (a link to one will do).
int find_addons(Run& r) {
    for (const std::string& n : named_like(r.names, r.addons_name)) {
        struct stat st;
        if (::fstatat(r.folder.fd.get(), n.c_str(), &st, 0) != 0) {
            if (errno == ENOENT) continue;
            return fail(r.s, "cannot examine " + shown(r.folder, n) + ": " + std::strerror(errno));
        }
        if (!S_ISDIR(st.st_mode)) {
            r.refusals.push_back(shown(r.folder, n) + " is no folder; move it away first");
            continue;
        }
        if (const std::string u = host_fs::others_may_change(st); !u.empty() && !r.o.force)
            r.refusals.push_back(shown(r.folder, n) + " " + u + ": another user could change the add-ons in it. "
                                 "Refused (--force uses it anyway)");
        // The one the menu takes, its lookup's answer, comes first.
        if (r.addons_made) r.addons_name = n;
        r.addons_made = false;
    }
    return 0;
}

// The files to write (TARNWICK.INI, DOOM.EXE, the desktop entry) and what
// stands at their names now.
int plan_targets(Run& r) {
    const Streams& s = r.s;
    r.targets.push_back({&r.folder, "TARNWICK.INI", ini_text(r.doom_dir, r.doom_dir + "\\ADDONS"), 0644, {}, {}});
    if (r.dos_game.empty()) {
        r.targets.push_back({&r.folder, "DOOM.EXE", shim_text(r.beside.runner, r.engine, r.iwad), 0755, {}, {}});
    } else if (!r.o.force) {
        // The game kept must be one nobody else can change either.
        struct stat st;
        if (::fstatat(r.folder.fd.get(), r.dos_game.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return fail(s, "cannot examine " + shown(r.folder, r.dos_game) + ": " + std::strerror(errno));
        if (const std::string u = host_fs::others_may_change(st); !u.empty())
            r.refusals.push_back(shown(r.folder, r.dos_game) + " " + u +
                                 ": another user could change it and have it run as you. Refused (--force uses it "
                                 "anyway)");
    }
    if (r.desktop) {
        // A relative XDG_DATA_HOME is ignored, as the XDG rules say.
        const auto data_home = r.env("XDG_DATA_HOME");
        const fs::path apps_path = real_folder(
            (data_home && !data_home->empty() && (*data_home)[0] == '/' ? fs::path(*data_home)
                                                                         : fs::path(r.home) / ".local/share") /
            "applications");
        bool made = false;
        if (std::string e = check_before_making(apps_path, r.o.force, "a desktop entry"); !e.empty()) return fail(s, e);
        if (std::string e = make_folders(apps_path.string(), &made); !e.empty()) return fail(s, e);
        if (std::string e = open_checked(apps_path.string(), r.o.force, "a desktop entry", &r.apps); !e.empty())
            return fail(s, e);
        remove_leftovers(r.apps);
        r.targets.push_back({&r.apps, desktop_file_name(r.folder_path.string(), r.home),
                             desktop_text(r.folder_path.string(), r.program, "tarnwick", r.option), 0644, {}, {}});
        if (std::string e = list_names(r.apps, &r.app_names); !e.empty()) return fail(s, e);
    }
    for (Target& t : r.targets)
        if (std::string e = look(&t, t.folder == &r.apps ? r.app_names : r.names); !e.empty()) return fail(s, e);
    return 0;
}

// Every file in the way that may not be replaced, said at once; then the run
// ends with nothing written (a folder it made only just goes again).
int say_refusals(Run& r) {
    for (const Target& t : r.targets) {
        if (std::string e = refusal(*t.folder, t.at_name, r.o.force); !e.empty()) r.refusals.push_back(e);
        for (const Existing& v : t.variants)
            if (std::string e = refusal(*t.folder, v, r.o.force); !e.empty()) r.refusals.push_back(e);
    }
    if (r.refusals.empty()) return 0;
    for (const std::string& e : r.refusals) fail(r.s, e);
    if (r.folder_made) ::rmdir(r.folder_path.c_str());
    return 1;
}

// ADDONS and the files, each put in place whole; *done says what stands.
int write_files(Run& r, std::vector<std::string>* done) {
    if (r.addons_made) {
        if (std::string e = make_folder(r.folder, r.addons_name); !e.empty()) return fail_after(r.s, *done, e);
        done->push_back(shown(r.folder, r.addons_name));
    }
    for (Target& t : r.targets) {
        std::string copy;
        const OldFile what = ours(t.at_name) ? OldFile::Remove : OldFile::Keep;
        if (std::string e = place(*t.folder, t.name, stamped(t.text), t.mode, t.at_name, what, &copy); !e.empty())
            return fail_after(r.s, *done, e);
        if (!copy.empty()) r.kept.push_back(shown(*t.folder, copy));
        // The name the menu would find first goes only once the new file stands.
        for (const Existing& v : t.variants) {
            copy.clear();
            if (std::string e = take_away(*t.folder, v, ours(v) ? OldFile::Remove : OldFile::Keep, &copy); !e.empty())
                return fail_after(r.s, *done, e);
            if (!copy.empty()) r.kept.push_back(shown(*t.folder, copy));
        }
        done->push_back(shown(*t.folder, t.name));
    }
    return 0;
}

// What was chosen and made, what to look out for, and how to start the menu.
void report(const Run& r) {
    std::ostream& out = r.s.out;
    const std::size_t add_ons = wad_files(host_fs::join(r.folder_path.string(), r.addons_name)).size();
    if (r.dos_game.empty()) {
        const char* kept_note = " (kept: the one DOOM.EXE named; --engine picks another)\n";
        out << "Engine: " << host_text::quoted(r.engine) << (r.engine == r.kept_engine ? kept_note : "\n")
            << list_choices("engines", r.engines);
        out << "IWAD:   " << host_text::quoted(r.iwad)
            << (r.iwad == r.kept_iwad ? " (kept: the one DOOM.EXE named; --iwad picks another)\n" : "\n")
            << list_choices("IWADs", r.iwads);
        if (!r.gone.empty()) out << r.gone;
        if (!r.skipped_iwads.empty()) {
            out << "  (left out, DOOM II's levels only:";
            for (const std::string& w : r.skipped_iwads) out << "\n     " << host_text::quoted(w);
            out << ")\n";
        }
    } else {
        out << "Game:   " << shown(r.folder, r.dos_game) << ", the MS-DOS game: the menu runs it in DOSBox\n";
    }
    out << "Made in " << host_text::quoted(r.folder_path.string()) << ":\n"
        << "  TARNWICK.INI  DoomDir=" << r.doom_dir << ", AddOns=" << r.doom_dir << "\\ADDONS\n";
    if (r.dos_game.empty())
        out << "  DOOM.EXE      runs the engine with the IWAD and the menu's choices\n";
    else
        out << "  " << std::left << std::setw(14) << host_text::quoted(r.dos_game) << "kept as it is\n";
    out << "  " << std::left << std::setw(14) << host_text::quoted(r.addons_name) + "/";
    if (add_ons > 0)
        out << "kept: " << add_ons << (add_ons == 1 ? " add-on\n" : " add-ons\n");
    else
        out << (r.addons_made ? "empty: " : "kept: ") << "put your add-on .wad files here\n";
    if (r.desktop)
        out << "  desktop entry " << host_text::quoted((fs::path(r.apps.path) / r.targets.back().name).string())
            << "\n";
    for (const std::string& k : r.kept) out << "Kept the file replaced as " << k << "\n";
    if (r.dos_game.empty()) out << saves_elsewhere(r.engine, r.iwad, r.env, r.folder_path.string());
    if (!r.dos_game.empty() && !dosbox_installed(r.env))
        r.s.err << "tarnwick-setup: DOSBox is not installed, and the menu needs it for this DOOM.EXE: "
                   "sudo apt install dosbox\n";
    // A DOOM folder deeper than this leaves no room for an add-on's name in
    // the 126 characters of a DOS command line.
    if (r.doom_dir.size() + 7 > 78)
        r.s.err << "tarnwick-setup: warning: " << r.doom_dir
                << "\\ADDONS is too long a DOS path for the game's command line; "
                   "an add-on from it cannot be started. A shorter FOLDER works.\n";
    if (add_ons == 0)
        out << "Put at least one add-on .wad into " << host_text::quoted(r.addons_name)
            << ", then start the menu with:\n";
    else
        out << "Start the menu with:\n";
    out << "  cd " << host_text::shell_word(r.folder_path.string()) << " && " << menu_command(r.beside.menu, r.env)
        << "\n";
}

int run_checked(const Streams& s, Options o, const Getenv& env, const SystemPlaces& system, const Beside& beside,
                std::vector<std::string>* done) {
    Run r{s, std::move(o), env, system, beside};
    r.home = env("HOME").value_or("");
    if (r.home.empty() && (r.o.folder.empty() || r.o.desktop)) return fail(s, "HOME is not set; name the FOLDER");
    r.given_folder = r.o.folder.empty() ? fs::path(r.home) / "DOOM" : fs::path(r.o.folder);
    r.folder_path = real_folder(r.given_folder);
    note_game_here(r);
    for (int (*step)(Run&) : {choose_game, choose_desktop, open_doom_folder, find_addons, plan_targets, say_refusals})
        if (int rc = step(r); rc != 0) return rc;
    if (int rc = write_files(r, done); rc != 0) return rc;
    report(r);
    return 0;
}

}  // namespace

}  // namespace setup
