/*
 * Checks a list box's size, scrolling, highlight and text storage through screen pixels and the
 * positions it reports. A box is filled from a null-terminated list of names and then displayed;
 * moves, clicks and jumps follow, and the interior is compared with a reference picture drawn on
 * the spot. Movement cases sit in a table, and one parameterised test replays each row's setup
 * actions before the action it judges. All drawing goes to one shared screen, so a comparison puts
 * the box's pixels back when it is done, and none may fall between two readings of fb::version()
 * that are expected to match.
 */
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "golden.h"
#include "listbox.h"
#include "screen_fixture.h"

namespace {

// The menu's list box: top 95, left 115, width 200, sunken, depth 3, yellow text.
constexpr int kTop = 95, kLeft = 115, kWidth = 200, kDepth = 3, kRow = 12;

// Entry names as the add-on scan gives them, each one distinct on screen.
struct Names {
    std::vector<std::string> text;
    std::vector<char*> ptrs;
    explicit Names(int n) {
        for (int i = 0; i < n; ++i) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "ADDON%02d.WAD", i);
            text.emplace_back(buf);
        }
        // Pointers are taken only once text has stopped growing: a reallocation moves the strings,
        // and short ones hold their characters inside the string object, so earlier pointers would
        // dangle.
        for (std::string& s : text) ptrs.push_back(s.data());
        // The null pointer ends the list; FillText is given no count.
        ptrs.push_back(nullptr);
    }
};

// Tests that use shows() must call make() first, because names and box are null until then.
class ListBoxTest : public Screen {
protected:
    // A menu-style list box with n entries and `rows` rows of room.
    void make(int n, int rows, int height = 0) {
        names = std::make_unique<Names>(n);
        // Without an explicit height the room is exact: 25 rows give 25 * 12 + 2 * 3 = 306, which
        // needs no rounding.
        box = std::make_unique<ListBox>(kTop, kLeft, kWidth,
                                        height ? height : rows * kRow + 2 * kDepth, 0, kDepth, 0, 14);
        box->FillText(names->ptrs.data());
        box->Display(1, 0);
    }

    // Compares the box's interior with a picture built from plain drawing
    // calls: black, the window's entries from `first` in yellow, and row
    // `row` inverted. Catches a wrong window, stale text and any second or
    // missing highlight.
    ::testing::AssertionResult shows(int first, int row) {
        // A copy, since the reference picture is drawn over the same screen below.
        const fb::Pixels actual = fb::pixels();
        // Read back from the box, because Display may have changed the height it was built with.
        const int H = box->GetAttrib(ATTR_HEIGHT);
        const int l = kLeft + kDepth, t = kTop + kDepth, r = kLeft + kWidth - kDepth,
                  b = kTop + H - kDepth;
        setfillstyle(1, 0);
        bar(l, t, r, b);
        settextstyle(0, 0, 1);
        settextjustify(0, 2);
        setcolor(14);
        // Rows() counts the rows in use, so with 3 entries in room for 25 the rest of the interior
        // must be black.
        for (unsigned i = 0; i < box->Rows(); ++i)
            outtextxy(l + 8, t + static_cast<int>(i) * kRow + 3,
                      names->text[static_cast<std::size_t>(first) + i].c_str());
        // The highlight is 13 lines high, both ends included, so neighbouring rows share a line.
        // Row 24 of a 306-high box ends at 98 + 25 * 12 = 398, the last interior line. The XOR
        // turns black 0 into 15 and yellow 14 into 1.
        for (int y = t + row * kRow; y <= t + (row + 1) * kRow; ++y)
            for (int x = l; x <= r; ++x) putpixel(x, y, getpixel(x, y) ^ 15);
        const fb::Pixels expected = fb::pixels();
        // Puts the box's own picture back, so later moves and comparisons start from what it drew.
        // The fill, text and colour settings made above stay changed.
        fb::pixels() = actual;
        // Only the interior is compared; borders and surroundings need their own pixel checks.
        for (int y = t; y <= b; ++y)
            for (int x = l; x <= r; ++x) {
                const std::size_t i = static_cast<std::size_t>(y * fb::kWidth + x);
                if (actual[i] != expected[i])
                    return ::testing::AssertionFailure()
                           << "pixel (" << x << "," << y << ") is " << int(actual[i]) << ", expected "
                           << int(expected[i]) << " for window " << first << ", row " << row;
            }
        return ::testing::AssertionSuccess();
    }

    // Kept beside the box because shows() and the movement test read the expected texts from here.
    std::unique_ptr<Names> names;
    std::unique_ptr<ListBox> box;
};

TEST_F(ListBoxTest, MenuBoxGeometry) {
    paint(4);
    // Height 303 leaves an interior of 297, which rounds to 300, or 25 rows; with the two borders
    // the box becomes 306 high.
    make(30, 25, 303);
    EXPECT_EQ(box->ItemHeight(), 12u);
    EXPECT_EQ(box->Rows(), 25u);
    EXPECT_EQ(box->Total(), 30u);
    EXPECT_EQ(box->GetAttrib(ATTR_HEIGHT), 306);
    EXPECT_EQ(px(116, 200), 8) << "sunken: dark left";
    EXPECT_EQ(px(200, 96), 8) << "dark top";
    EXPECT_EQ(px(314, 200), 15) << "light right";
    EXPECT_EQ(px(200, 400), 15) << "light bottom";
    EXPECT_EQ(px(114, 200), 4) << "no outline";
    EXPECT_EQ(px(200, 94), 4);
    EXPECT_EQ(px(312, 390), 0) << "black interior to (312, 398)";
    EXPECT_TRUE(shows(0, 0));
    EXPECT_EQ(box->CurIndex(), 0);
    EXPECT_STREQ(box->GetCurEntry(), "ADDON00.WAD");

    // A second Display keeps the height and draws the same picture.
    const fb::Pixels first = fb::pixels();
    // Jumps to the last entry first, so the second Display has a scrolled window to reset.
    box->MoveSel(6);
    box->Display(1, 0);
    EXPECT_EQ(box->GetAttrib(ATTR_HEIGHT), 306);
    EXPECT_EQ(box->Rows(), 25u);
    EXPECT_EQ(box->CurIndex(), 0);
    EXPECT_TRUE(fb::pixels() == first);
}

TEST_F(ListBoxTest, HeightSnapsToWholeRows) {
    // Two borders of 3 come off the height, the rest goes to the nearest multiple of 12, and the
    // borders are added back. An interior of 294 lies halfway between 288 and 300 and goes up.
    struct Case { unsigned height; int kept, rows; unsigned entries; } cases[] = {
        {300, 306, 25, 40},  // interior 294 -> 300
        {299, 294, 24, 40},  // interior 293 -> 288
        {303, 306, 25, 3},   // fewer entries than rows: only those are shown
        {18, 18, 1, 5},
    };
    for (const Case& c : cases) {
        Names n(static_cast<int>(c.entries));
        ListBox b(95, 115, 200, c.height, 0, 3, 0, 14);
        b.FillText(n.ptrs.data());
        b.Display(1, 0);
        EXPECT_EQ(b.GetAttrib(ATTR_HEIGHT), c.kept) << c.height;
        EXPECT_EQ(b.Rows(), std::min<unsigned>(static_cast<unsigned>(c.rows), c.entries)) << c.height;
    }
}

TEST_F(ListBoxTest, OutlineAndZeroWidth) {
    paint(4);
    Names n(2);
    ListBox o(100, 100, 100, 30, 1, 3, 1, 14);
    o.FillText(n.ptrs.data());
    o.Display(1, 0);
    // The outline lies one pixel outside the box: the box spans 100 to 200 across and 100 to 130
    // down, so its corners are at (99, 99) and (201, 131).
    EXPECT_EQ(px(99, 99), 0);
    EXPECT_EQ(px(201, 131), 0);
    EXPECT_EQ(px(101, 110), 15) << "raised: light left";
    EXPECT_EQ(px(199, 110), 8);

    ListBox w(200, 100, 0, 30, 0, 3, 0, 14);
    w.TDText("ABC");
    w.FillText(n.ptrs.data());
    w.Display(1, 0);
    // A width of 0 is replaced by one that fits the label: three 8-pixel characters plus 10.
    EXPECT_EQ(w.GetAttrib(ATTR_WIDTH), 34);
}

// Nearest multiple of the second number, with an exact half going up: 6 gives 12 but 5 gives 0.
// For multiples of 5 the half is 7.5, so 7 goes down and 8 up. This needs no graphics, hence the
// plain TEST.
TEST(ListBoxMath, GetClosestNum) {
    ListBox b;
    struct Case { int x, y, want; } cases[] = {
        {297, 12, 300}, {294, 12, 300}, {293, 12, 288}, {300, 12, 300}, {6, 12, 12}, {5, 12, 0}, {7, 5, 5}, {8, 5, 10},
    };
    for (const Case& c : cases) EXPECT_EQ(b.GetClosestNum(c.x, c.y), c.want) << c.x << "," << c.y;
}

// Movement: actions 1-6 are MoveSel codes, kClick a click on a row, kDisplay
// a fresh Display.
constexpr int kDisplay = 100;
// The ranges are 100 apart, so a row added to a click code must stay below 100 or act() takes it
// for the next kind.
constexpr int kClick = 200;  // kClick + row
constexpr int kClickEdge = 300;  // kClickEdge + r: the line between rows r-1 and r
constexpr int kClickRight = 400;  // just right of the rows, on row 0
constexpr int kShow = 500;        // kShow + i: ShowEntry(i)

struct Move {
    const char* what;
    int entries, rows;
    std::vector<int> setup;
    int action;
    int first, current, row;  // expected window start, current entry, its row
    // Read only when false: then neither fb::version() nor the screen may change. When true, the
    // comparison with the expected window is the check.
    bool draws;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in Move's namespace;
// failures then show the case's text.
void PrintTo(const Move& m, std::ostream* os) { *os << m.what; }

// Parentheses pick the count-and-value constructor: times(22, 2) is twenty-two downs.
std::vector<int> times(int n, int action) { return std::vector<int>(static_cast<std::size_t>(n), action); }
// Joins setup sequences. A braced list cannot be an operand of +, so the table spells out
// std::vector<int>{4, 4}.
std::vector<int> operator+(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Codes 1 to 6 are up, down, page up, page down, home and end. Paging first goes to the edge of
// the window, then moves the window so that the old current entry sits on the opposite edge,
// within the list. With 60 entries and 25 rows, page down goes 0, 24, 48; six downs give entry 54
// in a window from 30; page up goes to 30, then to 30 - 24 = 6. With 30 entries the window starts
// at 30 - 25 = 5 at the latest.
const Move kMoves[] = {
    {"downs walk the highlight", 30, 25, times(22, 2), 2, 0, 23, 23, true},
    {"24th down reaches the bottom row", 30, 25, times(23, 2), 2, 0, 24, 24, true},
    {"25th down scrolls by one", 30, 25, times(24, 2), 2, 1, 25, 24, true},
    {"up inside the window", 30, 25, times(3, 2), 1, 0, 2, 2, true},
    {"up on the top row scrolls", 30, 25, times(25, 2) + times(24, 1), 1, 0, 0, 0, true},
    {"page down to the bottom row", 30, 25, {}, 4, 0, 24, 24, true},
    {"second page down ends at the last entry", 30, 25, {4}, 4, 5, 29, 24, true},
    {"second page down, long list", 60, 25, {4}, 4, 24, 48, 24, true},
    {"10 entries, 5 rows: page down from 6", 10, 5, times(6, 2), 4, 5, 9, 4, true},
    {"page up to the top row", 60, 25, std::vector<int>{4, 4} + times(6, 2), 3, 30, 30, 0, true},
    {"page up from 30 on row 0", 60, 25, std::vector<int>{4, 4} + times(6, 2) + std::vector<int>{3}, 3, 6, 6, 0,
     true},
    {"page up from 10 on row 0", 60, 25, std::vector<int>{4} + times(10, 2) + std::vector<int>{3}, 3, 0, 0, 0, true},
    {"end shows the last rows", 30, 25, {}, 6, 5, 29, 24, true},
    {"home from the end", 30, 25, {6}, 5, 0, 0, 0, true},
    {"home with entry 0 in the window", 30, 25, times(3, 2), 5, 0, 0, 0, true},
    {"up on entry 0", 30, 25, {}, 1, 0, 0, 0, false},
    {"page up on entry 0", 30, 25, {}, 3, 0, 0, 0, false},
    {"home on entry 0", 30, 25, {}, 5, 0, 0, 0, false},
    {"down on the last entry", 30, 25, {6}, 2, 5, 29, 24, false},
    {"page down on the last entry", 30, 25, {6}, 4, 5, 29, 24, false},
    {"end on the last entry", 30, 25, {6}, 6, 5, 29, 24, false},
    {"unknown action", 30, 25, {2}, 7, 0, 1, 1, false},
    {"action 0", 30, 25, {2}, 0, 0, 1, 1, false},
    {"3 entries in room for 25: page down", 3, 25, {}, 4, 0, 2, 2, true},
    {"3 entries: down on the last", 3, 25, {4}, 2, 0, 2, 2, false},
    {"3 entries: click below the last row", 3, 25, {}, kClick + 3, 0, 0, 0, false},
    {"click on a row", 30, 25, {}, kClick + 5, 0, 5, 5, true},
    {"click in a scrolled window", 30, 25, times(27, 2), kClick + 0, 3, 3, 0, true},
    {"click on the current row", 30, 25, times(2, 2), kClick + 2, 0, 2, 2, false},
    {"shared line belongs to the upper row", 30, 25, {2}, kClickEdge + 1, 0, 0, 0, true},
    {"shared line from row 0", 30, 25, {}, kClickEdge + 1, 0, 0, 0, false},
    {"click right of the rows", 30, 25, {2}, kClickRight, 0, 1, 1, false},
    {"display resets to entry 0", 30, 25, {6}, kDisplay, 0, 0, 0, true},
    {"display after a page down", 60, 25, {4, 4}, kDisplay, 0, 0, 0, true},
    {"show an entry in the window", 30, 25, {}, kShow + 7, 0, 7, 7, true},
    {"show an entry below the window", 60, 25, {}, kShow + 40, 16, 40, 24, true},
    {"show an entry above the window", 60, 25, {6}, kShow + 3, 3, 3, 0, true},
    {"show the last entry", 60, 25, {}, kShow + 59, 35, 59, 24, true},
    {"show the current entry", 30, 25, {2}, kShow + 1, 0, 1, 1, false},
    {"show an entry past the end", 30, 25, {2}, kShow + 30, 0, 1, 1, false},
};

class ListBoxMoves : public ListBoxTest, public ::testing::WithParamInterface<Move> {
protected:
    void act(int a) {
        const int x = kLeft + kDepth + 20, t = kTop + kDepth;
        // Tested from the highest range down, since each comparison has only a lower bound. Codes
        // below 100, unknown ones included, go to MoveSel unchanged.
        if (a >= kShow) box->ShowEntry(a - kShow);
        else if (a == kDisplay) box->Display(1, 0);
        else if (a >= kClickRight) box->MoveSel_Mouse(kLeft + kWidth - kDepth + 1, t + 5);
        else if (a >= kClickEdge) box->MoveSel_Mouse(x, t + (a - kClickEdge) * kRow);
        else if (a >= kClick) box->MoveSel_Mouse(x, t + (a - kClick) * kRow + 6);
        else box->MoveSel(a);
    }
};

TEST_P(ListBoxMoves, WindowEntryAndHighlight) {
    const Move& m = GetParam();
    paint(4);
    make(m.entries, m.rows);
    for (int a : m.setup) {
        act(a);
        // One highlight after every call, on the current row.
        ASSERT_TRUE(shows(box->CurIndex() - static_cast<int>(box->CurRow()),
                          static_cast<int>(box->CurRow())))
            << "after setup action " << a;
    }
    // Taken after the setup loop, because shows() itself draws and rewrites the screen.
    const std::uint64_t before = fb::version();
    const fb::Pixels screen = fb::pixels();
    act(m.action);
    if (!m.draws) {
        EXPECT_EQ(fb::version(), before) << "a move that changes nothing draws nothing";
        EXPECT_TRUE(fb::pixels() == screen);
    }
    EXPECT_EQ(box->CurIndex(), m.current);
    EXPECT_EQ(static_cast<int>(box->CurRow()), m.row);
    // Uses the table's window start, while the setup loop takes it from the box's own reports, so
    // a window that is wrong but consistent is caught here.
    EXPECT_TRUE(shows(m.first, m.row));
    EXPECT_STREQ(box->GetCurEntry(), names->text[static_cast<std::size_t>(m.current)].c_str());
}

INSTANTIATE_TEST_SUITE_P(Table, ListBoxMoves, ::testing::ValuesIn(kMoves),
                         [](const ::testing::TestParamInfo<Move>& i) {
                             // Test names allow only letters, digits and underscores, so the index
                             // is used instead of the case's text.
                             return "case" + std::to_string(i.index);
                         });

TEST_F(ListBoxTest, EmptyAndUnfilledListsDrawNoHighlight) {
    ListBox unfilled(95, 115, 200, 303, 0, 3, 0, 14);
    EXPECT_STREQ(unfilled.GetCurEntry(), "");
    const std::uint64_t v0 = fb::version();
    unfilled.MoveSel(2);
    // The point lies inside the first row's area, so only the lack of entries makes the click do
    // nothing.
    unfilled.MoveSel_Mouse(130, 104);
    EXPECT_EQ(fb::version(), v0);

    paint(4);
    char* none[] = {nullptr};
    ListBox empty(95, 115, 200, 303, 0, 3, 0, 14);
    empty.FillText(none);
    empty.Display(1, 0);
    EXPECT_EQ(empty.Rows(), 0u);
    // A highlight on black would leave colour 15. The area stops at the interior's edge, since the
    // light right and bottom borders have that colour too.
    EXPECT_TRUE(ink(15, 118, 98, 312, 398).empty()) << "no highlight without entries";
    const std::uint64_t v1 = fb::version();
    for (int a = 1; a <= 6; ++a) empty.MoveSel(a);
    empty.MoveSel_Mouse(130, 104);
    EXPECT_EQ(fb::version(), v1);
    EXPECT_STREQ(empty.GetCurEntry(), "");
}

TEST_F(ListBoxTest, KeepsItsOwnCopies) {
    std::array<std::string, 2> src = {"ONE.WAD", "TWO.WAD"};
    char* list[] = {src[0].data(), src[1].data(), nullptr};
    ListBox b(95, 115, 200, 303, 0, 3, 0, 14);
    b.FillText(list);
    // The new text is as long as the old, so it overwrites the same buffer and the pointers in
    // list now read X's. A box that had kept those pointers would fail below.
    src[0] = "XXXXXXX";
    src[1] = "YYYYYYY";
    b.Display(1, 0);
    EXPECT_STREQ(b.GetCurEntry(), "ONE.WAD");
    b.MoveSel(2);
    EXPECT_STREQ(b.GetCurEntry(), "TWO.WAD");
}

TEST_F(ListBoxTest, MenuBoxGolden) {
    cleardevice();
    make(30, 25, 303);
    // Stops the test on a wrong height, before the picture is compared.
    ASSERT_EQ(box->GetAttrib(ATTR_HEIGHT), 306);
    EXPECT_TRUE(MatchesGolden("gadgets_listbox"));
}

}  // namespace
