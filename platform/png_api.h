// The libpng functions snapshots use, reached through a table filled the
// first time a snapshot is written or read: libpng and zlib are loaded then,
// so a run that takes none (the menu, --help, --version) never loads them.
// libpng's header still gives the types and constants.
#pragma once

#include <png.h>

#include <string>

#define TARNWICK_PNG_FUNCTIONS(X)                                                                   \
    X(create_info_struct) X(create_read_struct) X(create_write_struct) X(destroy_read_struct)       \
    X(destroy_write_struct) X(get_bit_depth) X(get_color_type) X(get_image_height) X(get_image_width) \
    X(get_interlace_type) X(get_text) X(init_io) X(read_end) X(read_info) X(read_png) X(read_row)    \
    X(read_update_info) X(set_IHDR) X(set_PLTE) X(set_compression_level) X(set_longjmp_fn)           \
    X(set_packing) X(set_text) X(write_end) X(write_info) X(write_row)

namespace libpng {

// png_name is reached as libpng::api().name.
struct Api {
#define TARNWICK_PNG_MEMBER(name) decltype(&::png_##name) name = nullptr;
    TARNWICK_PNG_FUNCTIONS(TARNWICK_PNG_MEMBER)
#undef TARNWICK_PNG_MEMBER
};

// The shared library loaded: the one whose header the program is built with.
constexpr const char kLibrary[] = "libpng16.so.16";

// Loads the library the first time (later calls answer as the first did).
// False, with the reason in plain words in `why`, when it cannot be loaded
// or lacks a function.
bool load(std::string& why);
// The table; only after load() succeeded.
const Api& api();

}  // namespace libpng

// What png_jmpbuf(png) is, through the table: the jump buffer libpng's
// errors return to.
#define TARNWICK_PNG_JMPBUF(png) (*libpng::api().set_longjmp_fn((png), longjmp, sizeof(jmp_buf)))
