// WAD headers of any bytes and file sizes: a header only with the magic IWAD
// or PWAD, at most wad::kMaxLumps lumps and a lump directory after the
// header and inside the file; tarnwick-setup's kind agrees; never a read past
// the bytes given. A directory entry read from the same bytes names what
// they hold up to the first NUL.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "setup.h"
#include "wad_header.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 8) return 0;
    std::uint64_t file_size = 0;
    std::memcpy(&file_size, data, 8);
    // The header bytes in a buffer of their own size, so ASan sees any over-read.
    const std::vector<unsigned char> bytes(data + 8, data + size);
    const std::optional<wad::Header> header = wad::read_header(bytes.data(), bytes.size(), file_size);
    // A directory entry's name: at most 8 bytes, the stored ones up to a NUL.
    if (bytes.size() >= wad::kEntryBytes) {
        const wad::Entry e = wad::read_entry(bytes.data());
        if (e.name.size() > 8 || e.name.find('\0') != std::string::npos) std::abort();
        if (std::memcmp(e.name.data(), bytes.data() + 8, e.name.size()) != 0) std::abort();
        if (e.name.size() < 8 && bytes[8 + e.name.size()] != 0) std::abort();
        if (e.offset != wad::le32(bytes.data()) || e.size != wad::le32(bytes.data() + 4)) std::abort();
    }
    const setup::WadKind kind = setup::wad_kind_of(bytes.data(), bytes.size(), file_size);
    if (!header) {
        if (kind != setup::WadKind::Other) std::abort();
        return 0;
    }
    if (kind != (header->kind == wad::Kind::Iwad ? setup::WadKind::Iwad : setup::WadKind::Pwad)) std::abort();
    if (bytes.size() < 12) std::abort();
    if (std::memcmp(bytes.data(), header->kind == wad::Kind::Iwad ? "IWAD" : "PWAD", 4) != 0) std::abort();
    std::uint64_t lumps = 0, dir = 0;
    for (int i = 3; i >= 0; --i) {
        lumps = (lumps << 8) | bytes[4 + i];
        dir = (dir << 8) | bytes[8 + i];
    }
    if (lumps != header->lumps || dir != header->directory) std::abort();
    if (lumps > wad::kMaxLumps || dir < 12 || dir > 0x7FFFFFFF || dir + 16 * lumps > file_size) std::abort();
    return 0;
}
