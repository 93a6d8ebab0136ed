// A host call that failed: its errno and the host path it was about. The one
// form every layer hands such a failure on in (folder listings, the DOS
// drives' last error, the DOSBox run), up to the launcher, which says it.
#pragma once

#include <string>

namespace host_fs {

struct Failure {
    int error = 0;     // the errno; 0 when nothing failed
    std::string path;  // the host path it was about
};

}  // namespace host_fs
