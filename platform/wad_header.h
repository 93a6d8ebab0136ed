// The header of a WAD file, read by one rule for every program that looks at
// one (the menu's level detection, tarnwick-setup, wadtool): the magic
// "IWAD" or "PWAD", the number of lumps and where their directory starts,
// both little-endian 32-bit fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace wad {

constexpr std::size_t kHeaderBytes = 12;
// A directory entry: offset, size, an 8-byte name padded with NULs.
constexpr std::size_t kEntryBytes = 16;
// No real WAD comes near this many lumps; it bounds a directory read to
// 16 MB, where a huge sparse file could otherwise hold one of 32 GB of zeros.
constexpr std::uint32_t kMaxLumps = 1u << 20;

enum class Kind { Iwad, Pwad };
struct Header {
    Kind kind;
    std::uint32_t lumps;
    std::uint32_t directory;  // offset of the first entry
};

// The header of a file of `file_size` bytes from its first `length` bytes
// (at most kHeaderBytes are read). None unless the magic is "IWAD" or
// "PWAD", there are at most kMaxLumps lumps, and the directory starts after
// the header, below 2^31 (the fields are signed), and ends inside the file.
std::optional<Header> read_header(const unsigned char* bytes, std::size_t length, std::uint64_t file_size);

// One directory entry: where its lump lies and its name as stored, the
// 8 bytes up to the first NUL with their case kept (the engines upper-case
// it when they look a lump up).
struct Entry {
    std::uint32_t offset;
    std::uint32_t size;
    std::string name;
};
// The entry in the kEntryBytes bytes at `bytes`.
Entry read_entry(const unsigned char* bytes);

// A little-endian 32-bit field.
std::uint32_t le32(const unsigned char* p);

}  // namespace wad
