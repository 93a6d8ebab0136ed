// WAD files for tests: a header, the lumps' data, then the directory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Lump {
    std::string name, data;
    bool operator==(const Lump&) const = default;
};

// Little-endian 32-bit field.
std::string le32(std::uint32_t v);

// kind is "IWAD" or "PWAD"; the directory follows the last lump's data.
std::string make_wad(const char* kind, const std::vector<Lump>& lumps);

// A map marker and the ten lumps of a map after it, each holding 40 bytes of
// `tag` and its own name.
std::vector<Lump> map_lumps(const std::string& marker, char tag);
