// Add-on WAD scan: the names of the add-on directory's *.wad files.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dos_drives.h"
#include "tarnwick.h"

char** Wad_Files = nullptr;

int FillDirArray(const char* Wad_Dir) {
    std::string Temp = std::string(Wad_Dir ? Wad_Dir : "") + "\\*.wad";

    dos::FindRecord fileblock;
    if (dos::find_first(Temp, &fileblock, dos::FA_NORMAL) != 0) {
        std::printf("Wad Files not found....  Program Terminating.\n");
        std::exit(1);
    }
    unsigned fcountr = 1;
    while (dos::find_next(&fileblock) == 0) ++fcountr;

    // Twice the count: room for the names and the null entry, and then some
    // for files that appear before the second pass.
    unsigned room = 2 * fcountr;
    Wad_Files = new char*[room];
    Wad_Files[0] = nullptr;

    fcountr = 0;
    dos::FindRecord secfile;
    int test = dos::find_first(Temp, &secfile, dos::FA_NORMAL);
    while (test == 0 && fcountr + 1 < room) {
        Wad_Files[fcountr] = new char[secfile.name.size() + 1];
        std::strcpy(Wad_Files[fcountr], secfile.name.c_str());
        Wad_Files[fcountr + 1] = nullptr;
        ++fcountr;
        test = dos::find_next(&secfile);
    }
    return static_cast<int>(fcountr);
}
