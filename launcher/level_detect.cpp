// Level detection: the first ExMy name in the last 200 bytes of an add-on
// file marks that episode and level label in light red. Where those bytes
// hold no level of the menu, the WAD directory is read and its first map
// marker counts, so maps followed by textures, music or patches are found.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "diagnostics.h"
#include "dos_drives.h"
#include "host_fs.h"
#include "tarnwick.h"
#include "wad_header.h"

namespace {

constexpr int kBlock = 200;
constexpr std::size_t kEntry = wad::kEntryBytes;
constexpr std::size_t kChunk = 1024;  // directory entries read at a time
constexpr unsigned kMarked = 12;   // light red
constexpr unsigned kUnmarked = 0;  // black

void Paint_Marks(unsigned colour) {
    SEBtn[ERed - 1].SetAttrib(colour, ATTR_TCOLOR);
    SLBtn[LRed - 1].SetAttrib(colour, ATTR_TCOLOR);
    SLBtn[LRed - 1].DisplaySel();
    SEBtn[ERed - 1].DisplaySel();
}

bool Menu_Level(unsigned episode, unsigned level) {
    return episode >= '1' && episode <= '3' && level >= '1' && level <= '9';
}

// The first directory entry named exactly ExMy (a level of the menu): its
// episode and level digits in *NE and *NL. False for a file whose header
// wad::read_header refuses, that has no such marker, and when it cannot be
// read (*read_error set).
// The directory is read once, front to back, a chunk at a time.
bool Find_Map_Marker(std::FILE* WAD, unsigned* NE, unsigned* NL, int* read_error) {
    unsigned char bytes[wad::kHeaderBytes];
    if (std::fseek(WAD, 0, SEEK_END) != 0) return false;
    const long end = std::ftell(WAD);
    if (end < static_cast<long>(sizeof bytes) || std::fseek(WAD, 0, SEEK_SET) != 0 ||
        host_fs::read_bytes(WAD, bytes, sizeof bytes, read_error) != sizeof bytes)
        return false;
    const std::optional<wad::Header> header = wad::read_header(bytes, sizeof bytes, static_cast<std::uint64_t>(end));
    if (!header) return false;
    const std::uint32_t count = header->lumps;
    if (std::fseek(WAD, static_cast<long>(header->directory), SEEK_SET) != 0) return false;

    std::vector<unsigned char> chunk;
    for (std::uint32_t done = 0; done < count;) {
        const std::size_t n = std::min<std::size_t>(kChunk, count - done);
        chunk.resize(n * kEntry);
        if (host_fs::read_bytes(WAD, chunk.data(), kEntry * n, read_error) != kEntry * n) return false;
        for (std::size_t i = 0; i < n; ++i) {
            const std::string name = wad::read_entry(chunk.data() + i * kEntry).name;
            if (name.size() == 4 && name[0] == 'E' && name[2] == 'M' &&
                Menu_Level(static_cast<unsigned char>(name[1]), static_cast<unsigned char>(name[3]))) {
                *NE = static_cast<unsigned char>(name[1]);
                *NL = static_cast<unsigned char>(name[3]);
                return true;
            }
        }
        done += static_cast<std::uint32_t>(n);
    }
    return false;
}

}  // namespace

void FindLevel(const char* Wad_Directory, const char* File_Name) {
    const std::size_t dir_len = std::strlen(Wad_Directory);
    const std::size_t name_len = std::strlen(File_Name);
    char* Wad_Temp = static_cast<char*>(std::malloc(dir_len + 1 + name_len + 1));
    if (Wad_Temp == nullptr) {
        std::puts("Wad_Temp Error");
        Explain_Errno("level detection", ENOMEM);
        End_Program(2);
    }
    std::memcpy(Wad_Temp, Wad_Directory, dir_len);
    Wad_Temp[dir_len] = '\\';
    std::memcpy(Wad_Temp + dir_len + 1, File_Name, name_len + 1);

    // The DOS layer opens regular files only, so a pipe or device put in
    // place of the file cannot block the menu.
    std::FILE* WAD = dos::fopen(Wad_Temp, "rb");
    const std::string wad_path = Wad_Temp;  // for a message
    std::free(Wad_Temp);
    // A file that is there but cannot be read leaves the marks alone, with a word.
    if (WAD == nullptr) {
        Explain_Host_Error();
        return;
    }

    unsigned char DATA[kBlock];
    unsigned NE = 0;
    unsigned NL = 0;
    int read_error = 0;
    if (std::fseek(WAD, -kBlock, SEEK_END) == 0 && host_fs::read_bytes(WAD, DATA, sizeof DATA, &read_error) == sizeof DATA) {
        for (unsigned x = 0; x <= kBlock - 4; ++x) {
            if (DATA[x] == 'E' && DATA[x + 2] == 'M') {
                NE = DATA[x + 1];
                NL = DATA[x + 3];
                break;
            }
        }
    }
    // A name that is no episode 1-3 and level 1-9 of the menu counts as none.
    if (read_error == 0 && !Menu_Level(NE, NL) && !Find_Map_Marker(WAD, &NE, &NL, &read_error)) NE = NL = 0;
    std::fclose(WAD);
    // A file that cannot be read names no level we know of: the marks stay.
    if (read_error != 0) {
        const std::string host = dos::host_path(wad_path);
        Explain_Errno(host.empty() ? wad_path : host, read_error);
        return;
    }

    // The marks always belong to the file looked at last: one that names no
    // level clears them.
    if (ERed != 0 && LRed != 0) Paint_Marks(kUnmarked);
    ERed = 0;
    LRed = 0;
    if (NE == 0) return;
    ERed = static_cast<int>(NE) - '0';
    LRed = static_cast<int>(NL) - '0';
    Paint_Marks(kMarked);
}
