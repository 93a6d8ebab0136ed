/*
 * Builds WAD files in memory as byte strings, with lumps stored in the order given.
 */
#include "wad_file.h"

std::string le32(std::uint32_t v) {
    std::string s;
    // Lowest byte first: 0x01020304 becomes 04 03 02 01.
    for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

std::string make_wad(const char* kind, const std::vector<Lump>& lumps) {
    std::string body;
    std::string dir;
    for (const Lump& l : lumps) {
        // The offset counts the 12 header bytes and must be taken before this lump's data is
        // appended: after one 40-byte lump, the next starts at 52.
        dir += le32(static_cast<std::uint32_t>(12 + body.size())) + le32(static_cast<std::uint32_t>(l.data.size()));
        std::string name = l.name;
        // Pads short names with zero bytes and cuts longer ones to 8.
        name.resize(8, '\0');
        dir += name;
        body += l.data;
    }
    return std::string(kind) + le32(static_cast<std::uint32_t>(lumps.size())) +
           le32(static_cast<std::uint32_t>(12 + body.size())) + body + dir;
}

std::vector<Lump> map_lumps(const std::string& marker, char tag) {
    std::vector<Lump> lumps{{marker, ""}};
    for (const char* n : {"THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES", "SEGS", "SSECTORS", "NODES", "SECTORS",
                          "REJECT", "BLOCKMAP"}) {
        lumps.push_back({n, std::string(40, tag) + n});
    }
    return lumps;
}
