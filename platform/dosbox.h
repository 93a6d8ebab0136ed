// Running an MS-DOS program (MZ executable or .COM file) under DOSBox.
// The DOS launch calls this when the program file is not a native executable.
//
// A run is planned first (dosbox_plan.h) from the request and what the host
// says of its files (look_up); run() then makes what the plan names in a
// fresh temporary folder, starts DOSBox, and reads the result.
#pragma once

#include <string>

#include "dos_program.h"
#include "dosbox_plan.h"

namespace dosbox {

// Reads the host: the command from TARNWICK_DOSBOX, the program's file and
// every host_args entry, and case twins on the current folder's way.
// `folder` is taken as it is.
Host look_up(const Request& request, const std::string& folder);

// Runs the program in DOSBox and waits for it; nothing is printed. The run's
// folder is made as TMPDIR/tarnwick-dosbox-PID-XXXXXX and removed on every
// way out of run(); DOSBox is ended with us if we are killed. Folders left
// by runs whose process is gone (killed) are removed first.
Outcome run(const Request& request);

// The folder of the run in progress, "" when none: for a word on the way out
// when memory ran out. Reading it allocates nothing; it holds only
// characters that need no quoting.
const char* run_folder();

}  // namespace dosbox
