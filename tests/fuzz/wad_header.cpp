// WAD headers of any bytes and file sizes: IWAD or PWAD only with that magic
// and a lump directory inside the file; never a read past the bytes given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "setup.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 8) return 0;
    std::uint64_t file_size = 0;
    std::memcpy(&file_size, data, 8);
    // The header bytes in a buffer of their own size, so ASan sees any over-read.
    const std::vector<unsigned char> header(data + 8, data + size);
    const setup::WadKind kind = setup::wad_kind_of(header.data(), header.size(), file_size);
    if (kind == setup::WadKind::Other) return 0;
    if (header.size() < 12) std::abort();
    if (std::memcmp(header.data(), kind == setup::WadKind::Iwad ? "IWAD" : "PWAD", 4) != 0) std::abort();
    std::uint64_t lumps = 0, dir = 0;
    for (int i = 3; i >= 0; --i) {
        lumps = (lumps << 8) | header[4 + i];
        dir = (dir << 8) | header[8 + i];
    }
    if (dir < 12 || dir + 16 * lumps > file_size) std::abort();
    return 0;
}
