// The window's title: kept as UTF-8 whatever the bytes given, and recorded
// by snapshots in a text chunk "Title".
#include <string>

#include "framebuffer.h"
#include "host_fixture.h"
#include "host_text.h"
#include "snapshot.h"
#include "tempdir.h"
#include "window_title.h"

namespace {

// Follows a title from the bytes given to the text read back from a picture. Bytes that are not
// valid UTF-8 are replaced before the title is kept, and a snapshot then writes the kept title
// into its PNG beside the pixels. The tests set a title, write a snapshot and read both text and
// image from the file, so neither may disturb the other. Files that hold no title must be told
// apart from those that do.
class Title : public HostTest {};

// Each byte that cannot be part of a valid form gets a replacement of its own, rather than one for
// the whole bad run: the overlong "\xE0\x80\xAF" becomes three. Valid text passes unchanged.
TEST(TitleText, InvalidUtf8BytesBecomeReplacementCharacters) {
    // U+FFFD, the replacement character, in UTF-8.
    const std::string bad = "\xEF\xBF\xBD";
    struct Case {
        std::string in, out;
    } cases[] = {
        {"The Tarnwick!", "The Tarnwick!"},
        {"S\xC3\xBC\xC3\x9F" "er Tod", "S\xC3\xBC\xC3\x9F" "er Tod"},
        {"\xE2\x80\x94 \xF0\x9F\x98\x80", "\xE2\x80\x94 \xF0\x9F\x98\x80"},  // 3- and 4-byte forms
        {"S\xFC\xDF" "er Tod", "S" + bad + bad + "er Tod"},                   // Latin-1 bytes
        {"\xC3", bad},                                                        // cut short at the end
        {"\xE2\x80x", bad + bad + "x"},                                       // cut short inside
        {"\xC0\xAF", bad + bad},                                              // overlong
        {"\xE0\x80\xAF", bad + bad + bad},                                    // overlong
        {"\xED\xA0\x80", bad + bad + bad},                                    // surrogate
        {"\xF4\x90\x80\x80", bad + bad + bad + bad},                          // above U+10FFFF
        {"\x80", bad},                                                        // lone continuation
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(host_text::valid_utf8(c.in), c.out) << c.in;
}

TEST_F(Title, SnapshotsRecordTheTitleInAsciiAndInUtf8) {
    TempDir dir;
    EXPECT_EQ(window_title::get(), "") << "no title until the program sets one";
    fb::pixels().fill(2);
    fb::touch();
    const std::string titles[] = {
        "The Tarnwick!",
        "The Tarnwick! \xE2\x80\x94 S\xC3\xBC\xC3\x9F" "er Tod.wad",  // needs an iTXt chunk
        "The Tarnwick! \xE2\x80\x94 Eviternity Episode One.wad",
    };
    // Every title goes to the same file, so each snapshot must replace the one before it, title
    // included.
    for (const std::string& title : titles) {
        window_title::set(title);
        const std::string png = dir / "shot.png";
        std::string error;
        ASSERT_TRUE(write_snapshot(png, &error)) << error;
        std::string read;
        EXPECT_TRUE(read_png_text(png, "Title", &read));
        EXPECT_EQ(read, title);
        std::vector<std::uint8_t> px;
        int w = 0, h = 0;
        ASSERT_TRUE(read_indexed_png(png, px, w, h));
        EXPECT_EQ(px[1234], 2) << "the image is unchanged by the chunk";
    }
    // The literal is split because a hex escape takes in all hex digits that follow, and "d" is
    // one.
    window_title::set("S\xFC" "d");
    EXPECT_EQ(window_title::get(), "S\xEF\xBF\xBD" "d");
}

TEST_F(Title, AFileWithoutTheChunkOrNoPngHasNoTitle) {
    TempDir dir;
    const std::uint8_t px[4] = {1, 2, 3, 4};
    // The null last argument writes the picture without a title, so the read below meets a valid
    // PNG that lacks the chunk.
    ASSERT_TRUE(write_indexed_png(dir / "plain.png", px, 2, 2, nullptr));
    // A marker value: a failed read must leave the caller's string as it was.
    std::string read = "unchanged";
    EXPECT_FALSE(read_png_text(dir / "plain.png", "Title", &read));
    EXPECT_FALSE(read_png_text(dir.write("not.png", "not a png"), "Title", &read));
    EXPECT_FALSE(read_png_text(dir / "missing.png", "Title", &read));
    EXPECT_EQ(read, "unchanged");
}

}  // namespace
