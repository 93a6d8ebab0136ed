// The plan of running an MS-DOS program under DOSBox, and the reading of its
// result: pure, from the request and what the host says of its files,
// without touching anything. dosbox.h reads the host, makes what the plan
// names and starts DOSBox.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "host_failure.h"

namespace dosbox {

struct Request {
    char drive = 'C';                    // current DOS drive letter
    std::string drive_root;              // host folder that drive maps to
    std::string cwd;                     // current directory on it, DOS form, no leading backslash ("" at the root)
    std::string cwd_host_path;           // the host folder it resolved to ("" when not known: entered as named)
    std::string program;                 // program file as named by the caller ("DOOM.EXE")
    std::string program_host_path;       // the host file it resolved to
    std::vector<std::string> args;       // arguments after the first, as given (DOS forms)
    std::vector<std::string> host_args;  // per argument: the host path it names, or "" when it is no DOS path
};

// What the host says of a file the request names.
struct HostFile {
    bool regular = false;  // a regular file (links followed)
    std::string dos_name;  // the DOS name its folder lists it under; "" when it is not listed there
    // Below the current drive's root, its name or that of a folder on its
    // way is shared with a sibling when case is ignored (MAP.WAD and
    // map.wad): DOSBox may open either.
    bool case_twin = false;
};

// What a plan needs besides the request.
struct Host {
    std::string command = "dosbox";          // DOSBox's command, looked up on PATH
    std::string folder;                      // the run's own empty folder: everything made goes in it
    std::map<std::string, HostFile> files;   // by host path; a file not here is no regular file
    // The current folder's name, or that of a folder on its way below the
    // drive's root, is shared with a sibling when case is ignored (DOOM and
    // doom): DOSBox may enter either.
    bool cwd_case_twin = false;
    // When the host could not say what a file is (a failed stat, a folder
    // that could not be listed): nothing may be planned then, as a file
    // taken for missing would be passed on unlinked.
    host_fs::Failure failure;
};

// A drive DOSBox mounts: the spare drive on a folder made in the run's
// folder, the current drive through a link there to its host folder, so no
// user-chosen folder name ever appears on DOSBox's command line.
struct Mount {
    char drive = 'C';     // the DOS drive inside DOSBox
    std::string folder;   // the host folder mounted, inside the run's folder
    std::string link_to;  // for a link: the host folder it leads to; "" for a folder of its own
};

// A file DOSBox could not reach as the caller named it (a long name, another
// drive, a DOS device name such as CON.WAD, a case twin, a name like an
// alias), given to the program through a link on the spare drive; the
// current folder too, when DOSBox could not enter it as named.
struct Link {
    std::string dos_path;  // what the program is given: "Y:\DOOM\ADDONS\EVITER~1.WAD"
    std::string file;      // the link itself: the spare folder's host path for it
    std::string target;    // the host file (or folder) it leads to
};

struct Plan {
    int dos_error = 0;          // non-zero: the program cannot be run this way (dos::DosError)
    std::string reason;         // why, when the number alone does not say
    char spare = 'Y';           // the spare drive's letter
    // The current folder as the batch enters it: "C:\DOOM" as named, or
    // "Y:\~CWD", a link to its host folder, when DOSBox could not reach it
    // as named (a case twin on its way, a long name, a name like an alias).
    std::string cwd;
    std::vector<Mount> mounts;  // the current drive, then the spare drive
    std::vector<Link> links;    // in the order made; folders on their way are made as needed
    std::string program;        // the program as the batch names it
    std::string tail;           // the command tail as the program gets it
    std::string batch;          // the batch file's text
    std::string batch_file;     // its host path, in the spare folder
    std::string result_file;    // host path of the file the batch writes the ERRORLEVEL to
    // Its text as made, before DOSBox runs: still there after the run when
    // DOSBox never got to the program.
    std::string result_as_made;
    std::vector<std::string> command;  // DOSBox's command line, argv[0] included
};

// The plan for running the request under DOSBox: pure, it reads and makes
// nothing.
Plan plan(const Request& request, const Host& host);

// The end of a run: the program's exit code (0-255), or -1 with a DOS error
// number and, when the number alone would leave the user guessing, the
// reason in words.
struct Outcome {
    int exit_code = -1;
    int dos_error = 0;
    std::string reason;
    // When a host call failed (the run's folder could not be made or filled,
    // a file could not be looked up, the result could not be read): what it
    // was; dos_error is the number for its errno.
    host_fs::Failure host;
    // To be said whatever the result: the run's folder could not be removed
    // (where it is and why; a later run removes it). "" when it went.
    std::string note;
};

// What the result file's text (`result`, "" when there is none) says of the
// planned run.
Outcome outcome(const Request& request, const Plan& plan, const std::string& result);

// The end of a run that failed with this DOS error number and reason.
Outcome failed_run(int dos_error, std::string reason = {});

// The host path below the current drive's root, split in its parts (none
// for the root itself); false when it is not under it.
bool parts_below_root(const Request& request, const std::string& host, std::vector<std::string>* parts);

}  // namespace dosbox
