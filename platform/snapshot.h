// Framebuffer snapshots: 640x480 8-bit palette PNGs whose pixel values are
// the colour indices, with the VGA palette, so they can be compared pixel
// for pixel and still be viewed as pictures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes w x h indices (row-major) as a palette PNG. On failure returns false
// and, when `error` is given, says why.
bool write_indexed_png(const std::string& path, const std::uint8_t* px, int w, int h, std::string* error);
// Writes the framebuffer.
bool write_snapshot(const std::string& path, std::string* error);
// Reads a palette PNG (any bit depth up to 8) back into indices. False when
// the file is missing, unreadable or not a palette image.
bool read_indexed_png(const std::string& path, std::vector<std::uint8_t>& px, int& w, int& h);
