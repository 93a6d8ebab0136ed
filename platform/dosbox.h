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

// True when the file starts with an MZ header or is named *.COM.
bool is_dos_program(const std::string& host_path);

// Runs the program in DOSBox and waits for it. Returns its exit code (0-255);
// or -1 with *dos_error set to a DOS error number when DOSBox cannot be started.
int run(const Request& request, int* dos_error);

}  // namespace dosbox
