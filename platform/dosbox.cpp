// Placeholder until DOS programs are run under DOSBox.
#include "dosbox.h"

#include <cstdio>

namespace dosbox {

bool is_dos_program(const std::string& host_path) {
    std::FILE* f = std::fopen(host_path.c_str(), "rb");
    if (!f) return false;
    char mz[2] = {0, 0};
    bool dos = std::fread(mz, 1, 2, f) == 2 && mz[0] == 'M' && mz[1] == 'Z';
    std::fclose(f);
    return dos;
}

int run(const Request&, int* dos_error) {
    if (dos_error) *dos_error = 2;
    return -1;
}

}  // namespace dosbox
