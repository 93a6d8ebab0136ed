// Level detection: the first ExMy name in the last 200 bytes of an add-on
// file marks that episode and level label in light red.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dos_drives.h"
#include "tarnwick.h"

namespace {

constexpr int kBlock = 200;
constexpr unsigned kMarked = 12;   // light red
constexpr unsigned kUnmarked = 0;  // black

void paint_marks(unsigned colour) {
    SEBtn[ERed - 1].SetAttrib(colour, ATTR_TCOLOR);
    SLBtn[LRed - 1].SetAttrib(colour, ATTR_TCOLOR);
    SLBtn[LRed - 1].DisplaySel();
    SEBtn[ERed - 1].DisplaySel();
}

}  // namespace

void FindLevel(const char* Wad_Directory, const char* File_Name) {
    const std::size_t dir_len = std::strlen(Wad_Directory);
    const std::size_t name_len = std::strlen(File_Name);
    char* Wad_Temp = static_cast<char*>(std::malloc(dir_len + 1 + name_len + 1));
    if (Wad_Temp == nullptr) {
        std::puts("Wad_Temp Error");
        std::exit(2);
    }
    std::memcpy(Wad_Temp, Wad_Directory, dir_len);
    Wad_Temp[dir_len] = '\\';
    std::memcpy(Wad_Temp + dir_len + 1, File_Name, name_len + 1);

    // The DOS layer opens regular files only, so a pipe or device put in
    // place of the file cannot block the menu.
    std::FILE* WAD = dos::fopen(Wad_Temp, "rb");
    std::free(Wad_Temp);
    if (WAD == nullptr) return;

    unsigned char DATA[kBlock];
    if (std::fseek(WAD, -kBlock, SEEK_END) != 0) {
        std::fclose(WAD);
        return;
    }
    const std::size_t testmeout = std::fread(DATA, kBlock, 1, WAD);
    if (testmeout == 0) {
        std::fclose(WAD);
        return;
    }

    unsigned NE = 0;
    unsigned NL = 0;
    for (unsigned x = 0; x <= kBlock - 4; ++x) {
        if (DATA[x] == 'E' && DATA[x + 2] == 'M') {
            NE = DATA[x + 1];
            NL = DATA[x + 3];
            break;
        }
    }
    std::fclose(WAD);

    // A name that is no episode 1-3 and level 1-9 of the menu is ignored:
    // the marks stay as they were.
    if (NE < '1' || NE > '3' || NL < '1' || NL > '9') return;

    if (ERed != 0 && LRed != 0) paint_marks(kUnmarked);
    ERed = static_cast<int>(NE) - '0';
    LRed = static_cast<int>(NL) - '0';
    paint_marks(kMarked);
}
