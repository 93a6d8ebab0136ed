// The launch request and the game launch.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dos_drives.h"
#include "dos_launch.h"
#include "dos_path.h"
#include "tarnwick.h"

namespace {

// Placeholders until the menu first fills the request in.
char InitParms1[] = "DON'T EXIT";
char InitParms2[] = "LEVEL";
char InitParms3[] = "WADFILE.WAD";
char InitParms4[] = "SKILLLEVEL";
char InitParms5[] = "SAVEGAMES";

}  // namespace

char* parms1 = InitParms1;
char* parms2 = InitParms2;
char* parms3 = InitParms3;
char* parms4 = InitParms4;
char* parms5 = InitParms5;
int parms6 = 0;

void Run_Doom() {
    std::string path = std::string(DoomDir) + "\\DOOM.EXE";
    dos::PathParts parts = dos::split_path(path);
    int flags = parts.flags;
    if (!(flags & dos::DRIVE) || !(flags & dos::DIRECTORY)) {
        std::printf("Error loading DOOM!\n");
        std::exit(1);
    }

    int curdrv = dos::getdisk();
    std::string CurDir = dos::getcurdir();

    // Only an upper-case letter names a drive; anything else gives a number
    // that names none, and the drive stays as it is.
    int doomdrv = parts.drive[0] - 'A';
    dos::setdisk(doomdrv);
    std::string dir = parts.dir;
    dir.pop_back();
    dos::chdir(dir);  // on failure the launch goes on from where we are

    std::vector<std::string> args;
    if (static_cast<signed char>(parms5[0]) < '7') {
        args = {" ", "-loadgame", parms5};
    } else if (parms6 == 0) {
        args = {" ", "-devparm", "-warp", parms1, parms2, "-file", parms3, "-skill", parms4};
    } else {
        args = {" ", "-devparm", "-warp", parms1, parms2, "-skill", parms4};
    }
    int gerr = dos::spawn("DOOM.EXE", args);
    // Asked to stop while the game ran: the game was stopped too; end as
    // after a failed game, whatever it returned.
    const int stop = dos::stop_request();

    if (gerr != 0 || stop != 0) {
        if (stop != 0)
            std::fprintf(stderr, "The Tarnwick!: asked to stop (SIG%s) while the game ran\n", sigabbrev_np(stop));
        std::printf("Error loading DOOM!  Error Number - ( %d )", dos::last_error());
        dos::setdisk(curdrv);
        dos::chdir("\\" + CurDir);
        std::exit(1);
    }
    dos::setdisk(curdrv);
    dos::chdir("\\" + CurDir);
    parms6 = 0;
}
