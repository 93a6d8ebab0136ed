#include "snapshot.h"

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "framebuffer.h"
#include "host_text.h"
#include "png_api.h"
#include "window_title.h"

namespace {

struct File {
    std::FILE* f;
    ~File() {
        if (f) std::fclose(f);
    }
};

// A libpng reader on the file at `path`; the file and the reader's state go
// with it on every way out. ok() is false when either could not be had.
struct Reader {
    File file;
    png_structp png = nullptr;
    png_infop info = nullptr;
    explicit Reader(const std::string& path) : file{std::fopen(path.c_str(), "rb")} {
        std::string why;
        if (!file.f || !libpng::load(why)) return;
        png = libpng::api().create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        info = png ? libpng::api().create_info_struct(png) : nullptr;
        if (info) libpng::api().init_io(png, file.f);
    }
    ~Reader() {
        if (png) libpng::api().destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
    bool ok() const { return info != nullptr; }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
};

void set_error(std::string* error, const std::string& what) {
    if (error) *error = what;
}

}  // namespace

bool write_indexed_png(const std::string& path, const std::uint8_t* px, int w, int h, std::string* error,
                       const std::string& title) {
    std::string why;
    if (!libpng::load(why)) {
        set_error(error, why);
        return false;
    }
    File file{std::fopen(path.c_str(), "wb")};
    if (!file.f) {
        set_error(error, "cannot create " + host_text::quoted(path) + ": " + std::strerror(errno));
        return false;
    }
    png_structp png = libpng::api().create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? libpng::api().create_info_struct(png) : nullptr;
    if (!info) {
        libpng::api().destroy_write_struct(&png, nullptr);
        set_error(error, "out of memory writing " + host_text::quoted(path));
        return false;
    }
    if (setjmp(TARNWICK_PNG_JMPBUF(png))) {
        libpng::api().destroy_write_struct(&png, &info);
        set_error(error, "cannot write " + host_text::quoted(path));
        return false;
    }
    libpng::api().init_io(png, file.f);
    // A screen of large flat areas packs well at zlib's fastest level, which
    // takes a fraction of the default's time (a snapshot is often the whole
    // of a scripted run's work).
    libpng::api().set_compression_level(png, 1);
    libpng::api().set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8,
                           PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                           PNG_FILTER_TYPE_DEFAULT);
    png_color pal[16];
    for (int i = 0; i < 16; ++i) {
        pal[i].red = static_cast<png_byte>(fb::kPalette[i] >> 16);
        pal[i].green = static_cast<png_byte>(fb::kPalette[i] >> 8);
        pal[i].blue = static_cast<png_byte>(fb::kPalette[i]);
    }
    libpng::api().set_PLTE(png, info, pal, 16);
    png_text text{};
    if (!title.empty()) {
        // libpng copies the text; it takes non-const pointers but does not change them.
        const bool ascii = std::all_of(title.begin(), title.end(),
                                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        text.compression = ascii ? PNG_TEXT_COMPRESSION_NONE : PNG_ITXT_COMPRESSION_NONE;
        text.key = const_cast<char*>("Title");
        text.text = const_cast<char*>(title.c_str());
        text.text_length = ascii ? title.size() : 0;
        text.itxt_length = ascii ? 0 : title.size();
        libpng::api().set_text(png, info, &text, 1);
    }
    libpng::api().write_info(png, info);
    for (int y = 0; y < h; ++y) {
        // libpng takes non-const rows but does not change them.
        libpng::api().write_row(png,
                                const_cast<png_bytep>(px + static_cast<std::size_t>(y) * static_cast<std::size_t>(w)));
    }
    libpng::api().write_end(png, nullptr);
    libpng::api().destroy_write_struct(&png, &info);
    if (std::fflush(file.f) != 0) {
        set_error(error, "cannot write " + host_text::quoted(path) + ": " + std::strerror(errno));
        return false;
    }
    return true;
}

bool write_snapshot(const std::string& path, std::string* error) {
    return write_indexed_png(path, fb::pixels().data(), fb::kWidth, fb::kHeight, error, window_title::get());
}

bool read_png_text(const std::string& path, const std::string& keyword, std::string* text) {
    Reader r(path);
    if (!r.ok()) return false;
    png_structp png = r.png;
    png_infop info = r.info;
    if (setjmp(TARNWICK_PNG_JMPBUF(png))) return false;
    // Text chunks may stand before or after the image data: read it all.
    libpng::api().read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_textp chunks = nullptr;
    const int n = libpng::api().get_text(png, info, &chunks, nullptr);
    int found = -1;
    for (int i = 0; i < n && found < 0; ++i)
        if (chunks[i].key != nullptr && chunks[i].text != nullptr && keyword == chunks[i].key) found = i;
    if (found >= 0) {
        const png_text& t = chunks[found];
        text->assign(t.text, t.compression >= PNG_ITXT_COMPRESSION_NONE ? t.itxt_length : t.text_length);
    }
    return found >= 0;
}

bool read_indexed_png(const std::string& path, std::vector<std::uint8_t>& px, int& w, int& h) {
    Reader r(path);
    if (!r.ok()) return false;
    png_structp png = r.png;
    png_infop info = r.info;
    // Declared before the jump point, so a libpng error does not jump over its life.
    std::vector<std::uint8_t> buf;
    if (setjmp(TARNWICK_PNG_JMPBUF(png))) return false;
    libpng::api().read_info(png, info);
    if (libpng::api().get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE ||
        libpng::api().get_bit_depth(png, info) > 8 ||
        libpng::api().get_interlace_type(png, info) != PNG_INTERLACE_NONE) {
        return false;
    }
    libpng::api().set_packing(png);  // one byte per index whatever the bit depth
    libpng::api().read_update_info(png, info);
    const png_uint_32 pw = libpng::api().get_image_width(png, info), ph = libpng::api().get_image_height(png, info);
    if (pw == 0 || ph == 0 || pw > 16384 || ph > 16384) return false;
    buf.resize(static_cast<std::size_t>(pw) * ph);
    for (png_uint_32 y = 0; y < ph; ++y)
        libpng::api().read_row(png, buf.data() + static_cast<std::size_t>(y) * pw, nullptr);
    libpng::api().read_end(png, nullptr);
    px.swap(buf);
    w = static_cast<int>(pw);
    h = static_cast<int>(ph);
    return true;
}
