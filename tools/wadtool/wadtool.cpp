// wadtool: copies maps out of a WAD into a new add-on WAD (a PWAD).
//
//   wadtool SOURCE.WAD OUT.WAD MAP[=NEWNAME]...
//
// Each MAP (E1M1 ...) is copied with its lumps; "E1M1=E2M5" stores it under
// the name E2M5, so the add-on replaces that level. The lump directory is
// written at the end of the file, so the last map's name lies in its last
// 200 bytes, where the menu's level detection looks; the tool checks that
// the first ExMy found there is that name.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "host_text.h"
#include "wad_header.h"

namespace {

struct Lump {
    std::string name;
    std::string data;
};

// Lumps that belong to the map whose marker precedes them.
bool is_map_lump(const std::string& name) {
    for (const char* n : {"THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES", "SEGS", "SSECTORS", "NODES", "SECTORS",
                          "REJECT", "BLOCKMAP", "BEHAVIOR"}) {
        if (name == n) return true;
    }
    return false;
}

bool is_level_name(const std::string& name) {
    return name.size() == 4 && name[0] == 'E' && name[1] >= '1' && name[1] <= '9' && name[2] == 'M' &&
           name[3] >= '1' && name[3] <= '9';
}

void put32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

bool fail(const std::string& message) {
    std::fprintf(stderr, "wadtool: %s\n", message.c_str());
    return false;
}

bool read_wad(const std::string& path, std::vector<Lump>* lumps) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail("cannot read " + host_text::quoted(path));
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::optional<wad::Header> header =
        wad::read_header(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), bytes.size());
    if (!header) return fail(host_text::quoted(path) + " is not a WAD file, or its lump directory is broken");
    for (std::uint64_t i = 0; i < header->lumps; ++i) {
        const std::size_t at = static_cast<std::size_t>(header->directory + wad::kEntryBytes * i);
        wad::Entry entry = wad::read_entry(reinterpret_cast<const unsigned char*>(bytes.data()) + at);
        const std::uint64_t pos = entry.offset, size = entry.size;
        if (pos > bytes.size() || size > bytes.size() - pos) return fail(host_text::quoted(path) + ": lump outside the file");
        lumps->push_back({std::move(entry.name), bytes.substr(static_cast<std::size_t>(pos), static_cast<std::size_t>(size))});
    }
    return true;
}

// The first "E?M?" among the last 200 bytes, as the menu searches them.
std::string detected_level(const std::string& file) {
    std::size_t start = file.size() - 200;
    for (std::size_t x = start; x + 3 < file.size(); ++x) {
        if (file[x] == 'E' && file[x + 2] == 'M') return file.substr(x, 4);
    }
    return {};
}

bool build(const std::string& source, const std::string& target, const std::vector<std::string>& maps) {
    std::vector<Lump> lumps;
    if (!read_wad(source, &lumps)) return false;
    std::vector<Lump> out;
    std::string last;
    for (const std::string& mapping : maps) {
        std::size_t eq = mapping.find('=');
        std::string from = mapping.substr(0, eq);
        std::string to = eq == std::string::npos ? from : mapping.substr(eq + 1);
        if (!is_level_name(from) || !is_level_name(to)) return fail("not a map name ExMy: " + host_text::quoted(mapping));
        std::size_t i = 0;
        while (i < lumps.size() && lumps[i].name != from) ++i;
        if (i == lumps.size()) return fail(host_text::quoted(source) + " holds no map " + host_text::quoted(from));
        out.push_back({to, lumps[i].data});
        for (++i; i < lumps.size() && is_map_lump(lumps[i].name); ++i) out.push_back(lumps[i]);
        last = to;
    }

    std::string file = "PWAD";
    put32(file, static_cast<std::uint32_t>(out.size()));
    put32(file, 0);  // directory offset, set below
    std::vector<std::uint32_t> offsets;
    for (const Lump& l : out) {
        offsets.push_back(static_cast<std::uint32_t>(file.size()));
        file += l.data;
    }
    std::uint32_t table = static_cast<std::uint32_t>(file.size());
    for (int i = 0; i < 4; ++i) file[8 + static_cast<std::size_t>(i)] = static_cast<char>((table >> (8 * i)) & 0xFF);
    for (std::size_t i = 0; i < out.size(); ++i) {
        put32(file, offsets[i]);
        put32(file, static_cast<std::uint32_t>(out[i].data.size()));
        std::string name = out[i].name;
        name.resize(8, '\0');
        file += name;
    }
    if (file.size() < 200 || detected_level(file) != last) {
        return fail(host_text::quoted(target) + ": the last 200 bytes would not name " + last + " first");
    }
    std::ofstream o(target, std::ios::binary | std::ios::trunc);
    o << file;
    o.close();
    if (!o) return fail("cannot write " + host_text::quoted(target));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: wadtool SOURCE.WAD OUT.WAD MAP[=NEWNAME]...\n");
        return 2;
    }
    std::vector<std::string> maps(argv + 3, argv + argc);
    return build(argv[1], argv[2], maps) ? 0 : 1;
}
