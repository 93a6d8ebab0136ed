/*
 * Fills the table of libpng functions from the shared library on the first load and hands it out
 * afterwards.
 */
#include "png_api.h"

#include "shared_library.h"

namespace libpng {

namespace {

Api g_api;

}  // namespace

bool load(std::string& why) {
    static const shared_library::Loaded loaded = shared_library::load(kLibrary, "picture library", [](void* lib) {
        Api api;
        std::string missing;
#define TARNWICK_PNG_LOOKUP(name)                                                                 \
    api.name = reinterpret_cast<decltype(api.name)>(shared_library::function(lib, "png_" #name));     \
    if (api.name == nullptr && missing.empty()) missing = "png_" #name;
        // Only the first missing name is kept, and the table is copied to g_api only when none is
        // missing, so it is never partly filled.
        TARNWICK_PNG_FUNCTIONS(TARNWICK_PNG_LOOKUP)
#undef TARNWICK_PNG_LOOKUP
        if (missing.empty()) g_api = api;
        return missing;
    });
    why = loaded.why;
    return loaded.ok;
}

const Api& api() { return g_api; }

}  // namespace libpng
