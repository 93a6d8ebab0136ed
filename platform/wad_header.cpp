/*
 * Decodes little-endian fields, directory entries and the header of a WAD, refusing a header whose
 * directory would not lie inside the file.
 */
#include "wad_header.h"

#include <cstring>

namespace wad {

std::uint32_t le32(const unsigned char* p) {
    // Each byte is widened before its shift: left alone it would promote to signed int, where 0x80
    // << 24 does not fit.
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

Entry read_entry(const unsigned char* bytes) {
    const unsigned char* name = bytes + 8;
    // A name of eight characters has no NUL, so the count also stops at 8.
    std::size_t length = 0;
    while (length < 8 && name[length] != 0) ++length;
    return Entry{le32(bytes), le32(bytes + 4), std::string(reinterpret_cast<const char*>(name), length)};
}

std::optional<Header> read_header(const unsigned char* bytes, std::size_t length, std::uint64_t file_size) {
    if (length < kHeaderBytes) return std::nullopt;
    Kind kind;
    if (std::memcmp(bytes, "IWAD", 4) == 0) {
        kind = Kind::Iwad;
    } else if (std::memcmp(bytes, "PWAD", 4) == 0) {
        kind = Kind::Pwad;
    } else {
        return std::nullopt;
    }
    const std::uint32_t lumps = le32(bytes + 4);
    const std::uint32_t directory = le32(bytes + 8);
    if (lumps > kMaxLumps || directory > 0x7FFFFFFFu || directory < kHeaderBytes) return std::nullopt;
    // Summed in 64 bits so it cannot wrap: directory 12 with 2 lumps needs 12 + 32 = 44 bytes.
    if (std::uint64_t{directory} + std::uint64_t{lumps} * kEntryBytes > file_size) return std::nullopt;
    return Header{kind, lumps, directory};
}

}  // namespace wad
