// The player's engine configuration as tarnwick-engine reads it: the game's
// copy sets each of the menu's keys once to 0 and keeps every other line;
// what goes back holds the player's own lines for those keys and the game's
// for the rest; a copy the game did not change is whole.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engines.h"

namespace {

bool menu_key(const std::vector<std::string>& keys, const std::string& line) {
    for (const std::string& k : keys)
        if (setup::config_key(line) == k) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const setup::EngineTraits& engine = setup::engine_table()[data[0] % 3];  // the three with a copy
    const std::string player(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::vector<std::string> keys = setup::menu_keys(engine);

    const std::string copy = setup::game_copy(player, engine);
    std::vector<std::string> others, own;
    for (const std::string& l : setup::lines_of(player)) (menu_key(keys, l) ? own : others).push_back(l);
    std::vector<std::string> copy_others;
    std::size_t zeros = 0;
    for (const std::string& l : setup::lines_of(copy)) {
        if (!menu_key(keys, l)) {
            copy_others.push_back(l);
        } else if (l == setup::config_key(l) + " 0") {
            ++zeros;
        } else {
            __builtin_trap();  // a menu key not set to 0
        }
    }
    if (copy_others != others || zeros != keys.size()) __builtin_trap();

    // What the game saved unchanged goes back as the player's other lines and own ones.
    const std::string back = setup::merged_back(copy, player, engine);
    std::vector<std::string> back_others, back_own;
    for (const std::string& l : setup::lines_of(back)) (menu_key(keys, l) ? back_own : back_others).push_back(l);
    if (back_others != others) __builtin_trap();
    std::vector<std::string> a = own, b = back_own;
    if (a.size() != b.size()) __builtin_trap();
    for (const std::string& l : a) {
        bool found = false;
        for (std::string& m : b)
            if (m == l) {
                m = "\x01taken";
                found = true;
                break;
            }
        if (!found) __builtin_trap();
    }
    // A copy whose every line is a key and a value is whole as given.
    bool all_valued = true;
    for (const std::string& l : setup::lines_of(copy))
        if (!setup::config_key(l).empty() && l.find_first_of(" \t\r", l.find(setup::config_key(l))) == std::string::npos)
            all_valued = false;
    if (all_valued && !setup::incomplete(copy, copy).empty()) __builtin_trap();
    return 0;
}
