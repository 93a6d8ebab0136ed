#include "dos_program.h"

#include <cstdio>

#include "dos_path.h"

namespace dosbox {

bool is_dos_program(const std::string& host_path) {
    std::size_t slash = host_path.rfind('/');
    std::string name = dos::to_upper(slash == std::string::npos ? host_path : host_path.substr(slash + 1));
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".COM") == 0) return true;
    std::FILE* f = std::fopen(host_path.c_str(), "rb");
    if (!f) return false;
    char mz[2] = {0, 0};
    bool dos = std::fread(mz, 1, 2, f) == 2 && mz[0] == 'M' && mz[1] == 'Z';
    std::fclose(f);
    return dos;
}

}  // namespace dosbox
