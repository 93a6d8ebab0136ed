// The launch request and the game launch.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "diagnostics.h"
#include "dos_drives.h"
#include "dos_launch.h"
#include "dos_path.h"
#include "host_process.h"
#include "host_text.h"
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

std::string Save_Slot_Argument(const char* saved_game) {
    // "Saved Game N" is the game's slot N - 1 (doomsav0.dsg to doomsav5.dsg).
    if (saved_game[0] >= '1' && saved_game[0] <= '9' && saved_game[1] == '\0') {
        return std::string(1, static_cast<char>(saved_game[0] - 1));
    }
    return saved_game;
}

namespace {

// The DOS path of DOOM.EXE in the current directory of the current drive.
std::string Doom_Exe_Here() {
    const std::string cur = dos::getcurdir();
    return dos::on_drive(static_cast<char>('A' + dos::getdisk()), cur + (cur.empty() ? "" : "\\") + "DOOM.EXE");
}

// What makes the DOOM.EXE at `exe` (a DOS path) one another user could
// change: "C:\DOOM\DOOM.EXE (host path ...) lies in /srv/doom, which may be
// written by ...".
std::string Untrusted_Text(const std::string& exe, const dos::Untrusted& u) {
    const std::string what = u.folder ? " lies in " + host_text::quoted(u.path) + ", which " : " ";
    return With_Host_Path(exe) + what + u.why + ": another user could put a program of theirs in its place";
}

// The environment variable that lets a player run a DOOM.EXE others could
// change, on purpose (a shared installation they trust).
const char kTrustShared[] = "TARNWICK_TRUST_SHARED_DOOM";

bool Trust_Shared() {
    const char* v = std::getenv(kTrustShared);
    return v && std::strcmp(v, "1") == 0;
}

// The standard-error line after "Error loading DOOM!  Error Number - ( n )":
// what was looked for, where, and what to do.
void Explain_Launch_Failure(int gerr, int error, const std::string& doom_dos_dir, bool entered) {
    const std::string exe = Doom_Exe_Here();
    const std::string host = dos::host_path(exe);
    struct stat st;
    const bool exists = !host.empty() && ::stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    // An MS-DOS DOOM.EXE that DOSBox could not run: why (DOSBox missing,
    // the command tail, or DOSBox ending first) was said as the launch failed.
    if (gerr == -1 && exists && (error == dos::ERR_FILE_NOT_FOUND || error == dos::ERR_GENERAL_FAILURE ||
                                 error == dos::ERR_INVALID_PARAMETER)) {
        return;
    }
    std::string text;
    if (const dos::Untrusted& u = dos::spawn_refusal(); gerr == -1 && !u.path.empty()) {
        const char* setup_hint = u.fix.rfind("use", 0) == 0 ? " (tarnwick-setup makes one)" : "";
        Explain(Untrusted_Text(exe, u) + ". Not run; " + u.fix + setup_hint + ", or set " + kTrustShared +
                    "=1 to run it all the same",
                true);
        return;
    }
    if (gerr != -1) {
        text = Describe_Game_End(gerr) + " (the error number shown is left over from before and means nothing here)";
    } else if (error == dos::ERR_FILE_NOT_FOUND) {
        text = "DOOM.EXE not found: looked for " + With_Host_Path(exe);
        if (!entered) {
            text += "; the DOOM directory " + With_Host_Path(doom_dos_dir) + " does not exist" +
                    Path_Form_Hint(DoomDir, "DoomDir");
        }
        text += "; " + Drive_Map_Hint() +
                "; tarnwick-setup makes a DOOM folder whose DOOM.EXE starts an installed engine, and its "
                "TARNWICK.INI";
    } else if (error == dos::ERR_ACCESS_DENIED) {
        text = With_Host_Path(exe) + " is not executable: make it so with chmod +x " + host_text::shell_word(host);
    } else if (error == dos::ERR_BAD_FORMAT) {
        text = With_Host_Path(exe) + " is neither a Linux program (ELF or #! script) nor an MS-DOS program";
    } else if (error == dos::ERR_NO_MEMORY) {
        text = "the game's command line is longer than the " + std::to_string(dos::MAX_COMMAND_TAIL) +
               " characters DOS allows: use a shorter add-on folder or file name";
    } else {
        text = With_Host_Path(exe) + " could not be started (DOS error " + std::to_string(error) + ")";
    }
    Explain(text, true);
}

}  // namespace

void Run_Doom() {
    std::string path = std::string(DoomDir) + "\\DOOM.EXE";
    dos::PathParts parts = dos::split_path(path);
    int flags = parts.flags;
    if (!(flags & dos::DRIVE) || !(flags & dos::DIRECTORY)) {
        std::printf("Error loading DOOM!\n");
        Explain("DoomDir \"" + host_text::quoted(DoomDir) +
                "\" has no drive: give the DOS path of the folder that holds DOOM.EXE, drive letter first, "
                "such as C:\\DOOM (TARNWICK.INI line DoomDir=C:\\DOOM, or -DoomDir C:\\DOOM)" +
                Path_Form_Hint(DoomDir, "DoomDir"));
        End_Program(1);
    }

    int curdrv = dos::getdisk();
    std::string CurDir = dos::getcurdir();

    // Only an upper-case letter names a drive; anything else gives a number
    // that names none, and the drive stays as it is.
    int doomdrv = parts.drive[0] - 'A';
    dos::setdisk(doomdrv);
    std::string dir = parts.dir;
    dir.pop_back();
    // On failure the launch goes on from where we are; a host failure is said.
    const bool entered = dos::chdir(dir) == 0;
    if (!entered) Explain_Host_Error();

    std::vector<std::string> args;
    if (static_cast<signed char>(parms5[0]) < '7') {
        // A save made in an add-on's map loads only with that add-on: the
        // same -file as a new game, left out with "NO Add-On's".
        args = {" ", "-loadgame", Save_Slot_Argument(parms5)};
        if (parms6 == 0) args.insert(args.end(), {"-file", parms3});
    } else if (parms6 == 0) {
        args = {" ", "-devparm", "-warp", parms1, parms2, "-file", parms3, "-skill", parms4};
    } else {
        args = {" ", "-devparm", "-warp", parms1, parms2, "-skill", parms4};
    }
    // A DOOM.EXE someone else could change would run their program as this
    // user: refused, unless the player said they trust it.
    dos::on_untrusted_program([](const dos::Untrusted& u) {
        if (!Trust_Shared()) return false;
        Explain("warning: " + Untrusted_Text(Doom_Exe_Here(), u) + " (run as " + kTrustShared + "=1 asks)");
        return true;
    });
    Saved_Games_Before_Game();
    int gerr = dos::spawn("DOOM.EXE", args);
    // Whatever way the game ended, what it saved was made with this add-on.
    Saved_Games_After_Game();
    // Said at once, before the message on standard output.
    if (!dos::spawn_note().empty()) Explain(dos::spawn_note());
    if (gerr == -1 && !dos::spawn_reason().empty()) Explain(dos::spawn_reason());
    // Asked to stop while the game ran: the game was stopped too; end as
    // after a failed game, whatever it returned.
    const int stop = host_process::stop_request();

    if (gerr != 0 || stop != 0) {
        const int error = dos::last_error();
        std::printf("Error loading DOOM!  Error Number - ( %d )", error);
        if (stop != 0)
            Explain(std::string("asked to stop (SIG") + sigabbrev_np(stop) + ") while the game ran");
        else if (gerr != -1 || !Explain_Host_Error(true))
            Explain_Launch_Failure(gerr, error, parts.drive + dir, entered);
        dos::setdisk(curdrv);
        dos::chdir("\\" + CurDir);
        End_Program(1);
    }
    dos::setdisk(curdrv);
    if (dos::chdir("\\" + CurDir) != 0) Explain_Host_Error();
    parms6 = 0;
}
