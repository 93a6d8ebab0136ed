/*
 * Fills one process-wide table of SDL functions by name, once, and answers later loads from that
 * first result.
 */
#include "sdl_api.h"

#include <SDL_syswm.h>

#include <type_traits>

#include "shared_library.h"

namespace sdl {

namespace {

Api g_api;

// The header spells this type by hand, without SDL_syswm.h; a mismatch with SDL's declaration
// stops the build here.
static_assert(std::is_same_v<decltype(Api::GetWindowWMInfo), decltype(&::SDL_GetWindowWMInfo)>);

}  // namespace

bool load(std::string& why) {
    static const shared_library::Loaded loaded = shared_library::load(kLibrary, "window library", [](void* lib) {
        // Filled aside and copied to g_api only when complete, so a failed load leaves the shared
        // table all null.
        Api api;
        std::string missing;
#define TARNWICK_SDL_LOOKUP(name)                                                                 \
    api.name = reinterpret_cast<decltype(api.name)>(shared_library::function(lib, "SDL_" #name));     \
    if (api.name == nullptr && missing.empty()) missing = "SDL_" #name;
        TARNWICK_SDL_FUNCTIONS(TARNWICK_SDL_LOOKUP)
        TARNWICK_SDL_LOOKUP(GetWindowWMInfo)
#undef TARNWICK_SDL_LOOKUP
        if (missing.empty()) g_api = api;
        return missing;
    });
    why = loaded.why;
    return loaded.ok;
}

const Api& api() { return g_api; }

}  // namespace sdl
