// What tarnwick-setup's DOOM.EXE needs to know of each engine it starts,
// and the rules for the game's private copy of the player's configuration.
// Pure: no host calls.
#pragma once

#include <string>
#include <vector>

namespace setup {

struct EngineTraits {
    const char* name;
    // The configuration file, in ${XDG_DATA_HOME:-~/.local/share}/NAME/, that
    // holds show_endoom (and the vanilla limits), and the option that makes the
    // engine read and save another file in its place; "" when the menu needs
    // nothing of it (no end screen that waits for a key).
    const char* config_file;
    const char* config_option;
    bool vanilla_limits;  // vanilla_savegame_limit and vanilla_demo_limit
    // The option naming the folder its saves are loaded from and written to,
    // "" when none is known.
    const char* save_option;
};

// The traits of the engine at `path`: by its file name, else by the name of
// the file a link there leads to (`resolved_name`, "" when unknown); null
// when it is no engine of the table.
const EngineTraits* engine_traits(const std::string& file_name, const std::string& resolved_name = {});
const std::vector<EngineTraits>& engine_table();

// The keys the game's copy sets for the menu: show_endoom 0 and, where the
// engine has them, no vanilla size limits. The player's own stay theirs.
std::vector<std::string> menu_keys(const EngineTraits& engine);

// A configuration line's key: its first word ("" for a blank line).
std::string config_key(const std::string& line);
// The lines of a configuration text, without their line ends; a last line
// without one counts.
std::vector<std::string> lines_of(const std::string& text);

// The game's copy of the player's file: every line but those of menu_keys,
// then "KEY 0" for each of them.
std::string game_copy(const std::string& player, const EngineTraits& engine);

// Whether what the game left in its copy is a whole file the engine wrote:
// it ends with a line end, every line is a key and a value, and every key
// the game was given is there (an engine writes all of its keys). "" when
// it is, else why not.
std::string incomplete(const std::string& saved, const std::string& given);

// What goes back into the player's file: what the game saved, its lines of
// menu_keys replaced by the player's own (none when the player had none).
std::string merged_back(const std::string& saved, const std::string& player, const EngineTraits& engine);

}  // namespace setup
