// Framebuffer snapshots: 640x480 8-bit palette PNGs whose pixel values are
// the colour indices, with the VGA palette, so they can be compared pixel
// for pixel and still be viewed as pictures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes w x h indices (row-major) as a palette PNG. A non-empty `title`
// (UTF-8) goes into a text chunk "Title": tEXt when it is plain ASCII, iTXt
// otherwise, since tEXt holds Latin-1 only. On failure returns false and,
// when `error` is given, says why.
bool write_indexed_png(const std::string& path, const std::uint8_t* px, int w, int h, std::string* error,
                       const std::string& title = {});
// Writes the framebuffer, with the window's title.
bool write_snapshot(const std::string& path, std::string* error);
// The text of the first tEXt, zTXt or iTXt chunk of a PNG with this keyword
// (iTXt as UTF-8, the others as stored). False when the file cannot be read
// as a PNG or has no such chunk.
bool read_png_text(const std::string& path, const std::string& keyword, std::string* text);
// Reads a palette PNG (any bit depth up to 8) back into indices. False when
// the file is missing, unreadable or not a palette image.
bool read_indexed_png(const std::string& path, std::vector<std::uint8_t>& px, int& w, int& h);
