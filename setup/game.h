// tarnwick-setup's search for the game: the DOOM engines installed, the
// IWADs where the engines look for them, and what a WAD file holds.
#pragma once

#include <cstddef>
#include <cstdint>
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

}  // namespace setup
