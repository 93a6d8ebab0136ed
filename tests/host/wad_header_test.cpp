// The one rule for a WAD header, at each of its limits.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "wad_header.h"

namespace {

// Lowest byte first: 70000 is 0x00011170 and becomes 70 11 01 00. Zero bytes are appended like the
// others, so the result is four bytes long for any value.
std::string le32(std::uint32_t v) {
    std::string s;
    for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

// The 12 bytes of a header: the magic, the number of lumps, and the offset of the directory.
std::string header(const char* magic, std::uint32_t lumps, std::uint32_t directory) {
    return magic + le32(lumps) + le32(directory);
}

TEST(WadHeader, TheMagicTheLumpLimitAndTheDirectoryDecide) {
    // A file size of 2^40 leaves room for any directory a 32-bit offset can point to, so in the
    // rows that use it only the lump limit or the offset decides. The first row needs 12 + 2 * 16
    // = 44 bytes, and 43 is refused.
    const std::uint64_t big = std::uint64_t{1} << 40;
    struct Case {
        std::string bytes;
        std::uint64_t file_size;
        bool valid;
        const char* what;
    } cases[] = {
        {header("IWAD", 2, 12), 12 + 32, true, "directory right after the header, ending at the end"},
        {header("PWAD", 0, 12), 12, true, "no lumps"},
        {header("IWAD", 2, 12), 12 + 31, false, "directory one byte past the end"},
        {header("PWAD", 0, 11), 100, false, "directory inside the header"},
        {header("PWAD", wad::kMaxLumps, 12), big, true, "the most lumps"},
        {header("PWAD", wad::kMaxLumps + 1, 12), big, false, "one lump too many"},
        {header("PWAD", 1, 0x7FFFFFFFu), big, true, "the last signed offset"},
        {header("PWAD", 1, 0x80000000u), big, false, "a negative offset"},
        {header("iwad", 0, 12), 12, false, "magic in lower case"},
        {header("JWAD", 0, 12), 12, false, "no such magic"},
        {header("PWAD", 0, 12).substr(0, 11), 12, false, "cut short"},
    };
    for (const Case& c : cases) {
        const auto* p = reinterpret_cast<const unsigned char*>(c.bytes.data());
        // The bytes at hand and the file's size are given separately: the last row has 11 bytes of
        // a 12-byte file.
        const auto h = wad::read_header(p, c.bytes.size(), c.file_size);
        EXPECT_EQ(h.has_value(), c.valid) << c.what;
        if (!h) continue;
        EXPECT_EQ(h->kind, c.bytes[0] == 'I' ? wad::Kind::Iwad : wad::Kind::Pwad) << c.what;
        EXPECT_EQ(h->lumps, wad::le32(p + 4)) << c.what;
        EXPECT_EQ(h->directory, wad::le32(p + 8)) << c.what;
    }
}

// Names with a NUL are built with an explicit length of 8, because a plain literal would end at
// the first NUL and leave the entry short.
TEST(WadHeader, ADirectoryEntryKeepsItsNameUpToTheFirstNul) {
    struct Case {
        std::string name_bytes;  // 8 bytes
        const char* name;
    };
    const Case cases[] = {
        {std::string("E1M1\0\0\0\0", 8), "E1M1"},
        {"LINEDEFS", "LINEDEFS"},                     // all 8 bytes, no NUL
        {std::string("e1m1\0M01", 8), "e1m1"},        // case kept; what follows the NUL ignored
        {std::string("\0MAP01\0\0", 8), ""},
    };
    for (const Case& c : cases) {
        // An entry is 16 bytes: offset, size, name. The offset's four bytes all differ, so a wrong
        // byte order would show.
        const std::string bytes = le32(0x01020304) + le32(70000) + c.name_bytes;
        const wad::Entry e = wad::read_entry(reinterpret_cast<const unsigned char*>(bytes.data()));
        EXPECT_EQ(e.offset, 0x01020304u);
        EXPECT_EQ(e.size, 70000u);
        EXPECT_EQ(e.name, c.name);
    }
}

}  // namespace
