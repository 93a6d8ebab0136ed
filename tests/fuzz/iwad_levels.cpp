// An IWAD directory of any bytes: DOOM's levels when some entry is named
// E1M1, DOOM II's when none is and one is named MAP01 (names end at a NUL,
// any case); never a read past the entries given.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "setup.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::size_t entries = size / 16;
    // Exactly the entries, so ASan sees any over-read.
    const std::vector<unsigned char> dir(data, data + 16 * entries);
    const setup::IwadLevels got = setup::iwad_levels_of(dir.data(), entries);
    bool e1m1 = false, map01 = false;
    for (std::size_t i = 0; i < entries; ++i) {
        const std::string raw(reinterpret_cast<const char*>(dir.data() + 16 * i + 8), 8);
        std::string name = raw.substr(0, raw.find('\0'));
        for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        e1m1 = e1m1 || name == "E1M1";
        map01 = map01 || name == "MAP01";
    }
    const setup::IwadLevels want = e1m1    ? setup::IwadLevels::Episodes
                                   : map01 ? setup::IwadLevels::Maps
                                           : setup::IwadLevels::None;
    if (got != want) std::abort();
    return 0;
}
