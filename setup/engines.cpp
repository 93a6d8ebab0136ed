/*
 * Describes the engines by name and does the text work for the configuration a game runs with.
 * game_copy makes the text the game is given, incomplete compares what the game left with that
 * text, and merged_back turns it into the player's file again. merged_back does not check its
 * input, so incomplete has to come before it. All of them split lines and find keys with the same
 * helpers, so they agree on which lines belong to the menu.
 */
#include "engines.h"

#include <algorithm>
#include <set>

namespace setup {

const std::vector<EngineTraits>& engine_table() {
    // Save-folder options from each engine's own documentation: -savedir in
    // the Chocolate family and GZDoom, -save in the Boom family (Woof!,
    // PrBoom+, DSDA-Doom). Odamex documents none for single-player saves.
    static const std::vector<EngineTraits> table = {
        {"chocolate-doom", "chocolate-doom.cfg", "-extraconfig", true, "-savedir"},
        // Crispy Doom has no vanilla limits (it reads the keys, never saves them).
        {"crispy-doom", "crispy-doom.cfg", "-extraconfig", false, "-savedir"},
        {"woof", "woof.cfg", "-config", false, "-save"},
        {"dsda-doom", "", "", false, "-save"},
        {"prboom-plus", "", "", false, "-save"},
        {"prboom", "", "", false, "-save"},
        {"odamex", "", "", false, ""},
        {"gzdoom", "", "", false, "-savedir"},
    };
    return table;
}

// Two passes, so that a file name match anywhere in the table beats a link's target: a file named
// woof that leads to gzdoom gets woof's traits.
const EngineTraits* engine_traits(const std::string& file_name, const std::string& resolved_name) {
    for (const EngineTraits& e : engine_table())
        if (file_name == e.name) return &e;
    for (const EngineTraits& e : engine_table())
        if (resolved_name == e.name) return &e;
    return nullptr;
}

std::vector<std::string> menu_keys(const EngineTraits& engine) {
    std::vector<std::string> keys{"show_endoom"};
    if (engine.vanilla_limits) {
        keys.push_back("vanilla_savegame_limit");
        keys.push_back("vanilla_demo_limit");
    }
    return keys;
}

namespace {

// '\r' counts as blank, so a line with a DOS line end does not carry it in its key.
bool blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

bool is_menu_key(const std::vector<std::string>& keys, const std::string& line) {
    return std::find(keys.begin(), keys.end(), config_key(line)) != keys.end();
}

}  // namespace

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    // "a\n\nb" gives "a", "" and "b", while "a\n" gives only "a". After a last line without '\n',
    // from is one past the size, hence '<' and not '!='.
    while (from < text.size()) {
        std::size_t end = text.find('\n', from);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(from, end - from));
        from = end + 1;
    }
    return lines;
}

std::string config_key(const std::string& line) {
    std::size_t at = 0;
    while (at < line.size() && blank(line[at])) ++at;
    std::size_t end = at;
    while (end < line.size() && !blank(line[end])) ++end;
    return line.substr(at, end - at);
}

std::string game_copy(const std::string& player, const EngineTraits& engine) {
    const std::vector<std::string> keys = menu_keys(engine);
    std::string out;
    for (const std::string& line : lines_of(player))
        if (!is_menu_key(keys, line)) out += line + "\n";
    // Added even when the player's file has no such line, so incomplete will expect these keys in
    // the saved text as well.
    for (const std::string& k : keys) out += k + " 0\n";
    return out;
}

std::string incomplete(const std::string& saved, const std::string& given) {
    if (saved.empty()) return "it is empty";
    if (saved.back() != '\n') return "it ends in the middle of a line";
    std::set<std::string> keys;
    for (const std::string& line : lines_of(saved)) {
        const std::string key = config_key(line);
        if (key.empty()) continue;
        // Only blanks stand before the key, so find() hits the key itself and `at` is the place
        // right after it.
        const std::size_t at = line.find(key) + key.size();
        if (at >= line.size() || !blank(line[at])) return "a line holds no value: " + key;
        keys.insert(key);
    }
    for (const std::string& line : lines_of(given)) {
        const std::string key = config_key(line);
        if (!key.empty() && keys.count(key) == 0) return "it lacks " + key;
    }
    return {};
}

std::string merged_back(const std::string& saved, const std::string& player, const EngineTraits& engine) {
    const std::vector<std::string> keys = menu_keys(engine);
    std::vector<std::string> own;
    for (const std::string& line : lines_of(player))
        if (is_menu_key(keys, line)) own.push_back(line);
    // Each of the player's own lines where the game's line for that key stood.
    std::string out;
    std::set<std::string> placed;
    for (const std::string& line : lines_of(saved)) {
        if (!is_menu_key(keys, line)) {
            out += line + "\n";
            continue;
        }
        const std::string key = config_key(line);
        // A key the game saved twice is handled at its first line, and later ones are dropped. If
        // the player had no line for it, nothing takes its place.
        if (!placed.insert(key).second) continue;
        for (const std::string& o : own)
            if (config_key(o) == key) out += o + "\n";
    }
    // Keys the game did not save at all: the player's lines for them go to the end instead of
    // being lost.
    for (const std::string& o : own)
        if (placed.count(config_key(o)) == 0) out += o + "\n";
    return out;
}

}  // namespace setup
