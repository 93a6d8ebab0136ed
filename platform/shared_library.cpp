#include "shared_library.h"

#include <dlfcn.h>

#include "host_text.h"

namespace shared_library {

Loaded load(const char* file, const char* what, const std::function<std::string(void* library)>& look_up) {
    // RTLD_LOCAL: the library's names stay out of the program's own lookups.
    void* lib = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) {
        const char* err = dlerror();
        // The loader's message names host paths (LD_LIBRARY_PATH's).
        return {false,
                std::string("cannot load the ") + what + " (" + host_text::quoted(err != nullptr ? err : file) + ")"};
    }
    const std::string missing = look_up(lib);
    if (!missing.empty()) {
        dlclose(lib);
        return {false, std::string("cannot load the ") + what + " (" + file + " lacks " + missing + ")"};
    }
    // Never unloaded: a library's threads and handlers may live as long as the process.
    return {true, ""};
}

void* function(void* library, const char* name) { return dlsym(library, name); }

}  // namespace shared_library
