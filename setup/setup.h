// tarnwick-setup: makes a DOOM folder the menu can run in (TARNWICK.INI,
// a DOOM.EXE shim that starts an installed engine with an IWAD, and an empty
// ADDONS folder), and optionally a desktop entry for it. A plain Linux
// program beside the menu; these are its parts, apart from the command line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "dos_machine.h"

namespace setup {

// Reads an environment variable; nullopt when it is not set.
using dos_machine::Getenv;
using dos_machine::process_env;

// The fixed folders of the system that are searched besides those the
// environment names.
struct SystemPlaces {
    std::vector<std::string> engine_dirs = {"/usr/games", "/usr/local/games"};
    // XDG_DATA_DIRS when it is unset or empty.
    std::string data_dirs = "/usr/local/share:/usr/share";
    std::vector<std::string> iwad_dirs = {"/usr/share/games/doom", "/usr/local/share/games/doom"};
};

// The whole program: `args` without the program's name; `menu` the menu
// program beside this one ("" when there is none). Returns the exit code:
// 0 done, 1 no engine or IWAD, or a file that may not or cannot be written
// (nothing is written then), 2 a wrong command line.
// `runner` is the tarnwick-engine DOOM.EXE runs ("" when there is none
// beside this program); `self_error` why this program's own path could not
// be read (so neither could be looked for), which fails a run that needs them.
int run(const std::vector<std::string>& args, const Getenv& env, const SystemPlaces& system, const std::string& menu,
        std::ostream& out, std::ostream& err, const std::string& runner = "tarnwick-engine",
        const std::string& self_error = {});

// ---- Engines and IWADs ------------------------------------------------------

// The engine programs looked for, the preferred first.
const std::vector<std::string>& known_engines();
// Folders searched for engines: PATH's (empty entries skipped), then the
// games folders Debian installs into.
std::vector<std::string> engine_dirs(const Getenv& env, const SystemPlaces& system);
// Executable files named like a known engine, in the order of known_engines()
// and of `dirs` within a name; each file once, however often it is reached.
// The first failure to look that says more than "nothing there" (EIO, not
// ENOENT) goes to *error (when given and still empty): the choice would
// otherwise silently be another one.
std::vector<std::string> find_engines(const std::vector<std::string>& dirs, std::string* error = nullptr);
// The engine --engine names: a path (it holds a '/') must name an executable
// file and is made absolute with its folders resolved as the system resolves
// them (so "link/.." is where the link leads, not "."), a link in its last
// part kept; a bare name is looked for in `dirs`. "" when there is none;
// *error as for find_engines.
std::string named_engine(const std::string& name, const std::vector<std::string>& dirs,
                         std::string* error = nullptr);
// `path` absolute, its folders resolved as named_engine resolves them; ""
// with the reason in *error when a folder on the way cannot be resolved.
std::string resolved(const std::string& path, std::string* error);

// Where the engines look for IWADs, in their order: DOOMWADDIR, the entries
// of DOOMWADPATH (folders or files), the user's data folder
// ($XDG_DATA_HOME, default ~/.local/share) and the shared ones
// ($XDG_DATA_DIRS, default system.data_dirs), each with games/doom, then
// system.iwad_dirs (Debian's /usr/share/games/doom and
// /usr/local/share/games/doom).
std::vector<std::string> iwad_places(const Getenv& env, const SystemPlaces& system);

enum class WadKind { Iwad, Pwad, Other };
// A WAD's kind by its header as wad::read_header takes it: "IWAD" or "PWAD",
// a lump count and a directory that lies inside the file. Anything else (or
// unreadable) is Other. Only a regular file is read (a pipe or device is
// Other, never waited on); a failure to read one goes to *error as for
// find_engines.
WadKind wad_kind(const std::string& path, std::string* error = nullptr);
// The same from the file's first `length` bytes (at most 12 are read) and its size.
WadKind wad_kind_of(const unsigned char* header, std::size_t length, std::uint64_t file_size);
// The levels an IWAD holds, by the lump names of its directory: Episodes when
// it has E1M1 (DOOM), Maps when it has MAP01 and no E1M1 (DOOM II: the menu
// starts ExMy levels, which such an IWAD does not have), None otherwise.
enum class IwadLevels { None, Episodes, Maps };
// A file that cannot be read to its directory's end goes to *error as for
// find_engines (and is None).
IwadLevels iwad_levels(const std::string& path, std::string* error = nullptr);
// The same from `entries` directory entries of 16 bytes each (offset, size,
// an 8-byte name padded with NULs); names compared without regard to case.
IwadLevels iwad_levels_of(const unsigned char* directory, std::size_t entries);
// The names of the *.wad files (any case) in `folder`, in name order; a
// folder that cannot be listed goes to *error as for find_engines.
std::vector<std::string> wad_files(const std::string& folder, std::string* error = nullptr);
// The IWADs in `places`: a file entry itself, a folder's *.wad files (any
// case) in name order; each file once.
// A folder that cannot be listed, or a WAD that cannot be read, goes to *error
// as for find_engines.
std::vector<std::string> find_iwads(const std::vector<std::string>& places, std::string* error = nullptr);

// ---- The files made -----------------------------------------------------------

// The words that mark a file as made here, in one of its first three lines.
// A file is written stamped: the marker followed by " (check N)", N the sum
// of the rest of the text, so a later run tells a file it made and nobody
// changed (rewritten freely) from one the user edited (the user's own).
extern const char kMarker[];
std::string stamped(const std::string& text);
enum class Origin {
    User,         // no marker
    Made,         // stamped, unchanged
    MadeChanged,  // marked, but changed since (or made before files were stamped)
};
Origin origin_of(const std::string& text);

// `text` as one word for sh: in single quotes, each ' written as '\''.
std::string sh_quote(const std::string& text);

// The DOS path of an existing host folder on the menu's default drive map
// (C: is `home`, Z: is /): every part by the DOS name the menu lists it by,
// its alias when the host name is no 8.3 name. "" with the reason in
// `error` when the folder is the home folder or / itself, or cannot be read.
std::string dos_path_of(const std::string& folder, const std::string& home, std::string* error);

std::string ini_text(const std::string& doom_dir, const std::string& add_ons);
// DOOM.EXE: runs `runner` (tarnwick-engine) with the engine, the IWAD, its
// own path and the menu's arguments.
std::string shim_text(const std::string& runner, const std::string& engine, const std::string& iwad);
// The engine and the IWAD a DOOM.EXE of shim_text's names (an earlier form
// without the runner too); false when it names none.
bool shim_choice(const std::string& text, std::string* engine, std::string* iwad);

// The desktop entry for a DOOM folder: starts `program` there, with `option`
// as its one argument unless that is empty.
std::string desktop_text(const std::string& folder, const std::string& program, const std::string& icon,
                         const std::string& option = {});
// Its file name: "tarnwick-" and the folder's path from `home` (or "tarnwick--"
// and the path from /), folders joined by '-', ASCII letters and digits kept,
// '_' written "__" and every other byte '_' and two hex digits: each folder
// an entry of its own.
std::string desktop_file_name(const std::string& folder, const std::string& home);
// Why `text` cannot stand in a desktop entry ("" when it can): a control
// character (tabs and line ends too: a name shown on one line), or bytes
// that are not UTF-8.
std::string desktop_problem(const std::string& text);
// A string value of a desktop entry: \\, \n, \t and \r escaped.
std::string desktop_string(const std::string& text);
// One argument of a desktop entry's Exec key: quoted when it holds a blank or
// a reserved character, '%' doubled, then escaped as a string value.
std::string desktop_exec_arg(const std::string& arg);

}  // namespace setup
