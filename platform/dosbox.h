// Running an MS-DOS program (MZ executable or .COM file) under DOSBox.
// The DOS launch calls this when the program file is not a native executable.
#pragma once

#include <string>
#include <vector>

namespace dosbox {

struct Request {
    char drive = 'C';                    // current DOS drive letter
    std::string drive_root;              // host folder that drive maps to
    std::string cwd;                     // current directory on it, DOS form, no leading backslash ("" at the root)
    std::string program;                 // program file as named by the caller ("DOOM.EXE")
    std::string program_host_path;       // the host file it resolved to
    std::vector<std::string> args;       // arguments after the first, as given (DOS forms)
    std::vector<std::string> host_args;  // per argument: the host path it names, or "" when it is no DOS path
};

// What run() hands DOSBox. The spare drive's folder holds the batch file
// and the links to files DOSBox could not reach as the caller named them;
// the batch runs the program with the command tail and writes its ERRORLEVEL
// to a result file there.
struct Plan {
    int dos_error = 0;            // non-zero: the program cannot be run this way
    std::string message;          // why, when there is more to say than the number
    char spare = 'Y';             // the spare drive's letter
    std::string spare_folder;     // its host folder
    std::string program;          // the program as the batch names it
    std::string tail;             // the command tail as the program gets it
    std::string batch;            // the batch file's text
    std::vector<std::string> command;  // DOSBox's command line
};

// Makes the plan in `folder`, an empty folder that the caller removes later:
// nothing is made outside it.
Plan prepare(const Request& request, const std::string& folder);

// True when the file starts with an MZ header or is named *.COM.
bool is_dos_program(const std::string& host_path);

// Runs the program in DOSBox and waits for it. Returns its exit code (0-255);
// or -1 with *dos_error set to a DOS error number when DOSBox cannot be started.
int run(const Request& request, int* dos_error);

}  // namespace dosbox
