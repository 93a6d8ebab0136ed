// The files tarnwick-setup makes in a DOOM folder: TARNWICK.INI with the
// folder's DOS paths, the DOOM.EXE shim, and the stamp that tells a file it
// made and nobody changed from the user's own.
#pragma once

#include <string>

namespace setup {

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

}  // namespace setup
