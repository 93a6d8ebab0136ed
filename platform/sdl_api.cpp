#include "sdl_api.h"

#include <SDL_syswm.h>
#include <dlfcn.h>

#include <type_traits>

#include "host_text.h"

namespace sdl {

namespace {

Api g_api;

static_assert(std::is_same_v<decltype(Api::GetWindowWMInfo), decltype(&::SDL_GetWindowWMInfo)>);

struct Loaded {
    bool ok = false;
    std::string why;
};

Loaded load_once() {
    // RTLD_LOCAL: SDL's names stay out of the program's own lookups.
    void* lib = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) {
        const char* err = dlerror();
        // The loader's message names host paths (LD_LIBRARY_PATH's).
        return {false, "cannot load the window library (" + host_text::quoted(err != nullptr ? err : kLibrary) + ")"};
    }
    Api api;
    bool complete = true;
    std::string missing;
#define TARNWICK_SDL_LOOKUP(name)                                                       \
    api.name = reinterpret_cast<decltype(api.name)>(dlsym(lib, "SDL_" #name));          \
    if (api.name == nullptr && complete) {                                               \
        complete = false;                                                                \
        missing = "SDL_" #name;                                                          \
    }
    TARNWICK_SDL_FUNCTIONS(TARNWICK_SDL_LOOKUP)
    TARNWICK_SDL_LOOKUP(GetWindowWMInfo)
#undef TARNWICK_SDL_LOOKUP
    if (!complete) {
        dlclose(lib);
        return {false, std::string("cannot load the window library (") + kLibrary + " lacks " + missing + ")"};
    }
    // Never unloaded: SDL's own threads and handlers live as long as the process.
    g_api = api;
    return {true, ""};
}

}  // namespace

bool load(std::string& why) {
    static const Loaded loaded = load_once();
    why = loaded.why;
    return loaded.ok;
}

const Api& api() { return g_api; }

}  // namespace sdl
