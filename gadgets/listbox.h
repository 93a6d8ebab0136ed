// ListBox: a framed, scrolling window of text rows with an XOR highlight on
// the current entry.
#pragma once

#include <cstdint>

#include "threed_box.h"

class ListBox : public ThreeD_Box {
public:
    using ThreeD_Box::ThreeD_Box;  // the box's own two constructors
    ~ListBox() override;

    // The most entries FillText takes: the current entry's index is a signed
    // 16-bit number.
    static constexpr unsigned MaxEntries = 0x7FFF;

    // Copies the null-terminated array of strings, up to MaxEntries of them;
    // the caller keeps its own.
    void FillText(char** LISTTEXT);
    // Text size sz (font 0) and horizontal justification st; fits the rows,
    // draws the frame and the first window, entry 0 current.
    void Display(unsigned sz, unsigned st);
    void FillList();
    // 1 up, 2 down, 3 page up, 4 page down, 5 first, 6 last; others nothing.
    void MoveSel(int Action);
    // Makes the row under (MX, MY) current; never scrolls.
    void MoveSel_Mouse(int MX, int MY);
    // The multiple of y nearest to x (a remainder of half goes up).
    int GetClosestNum(int x, int y);
    // The list box's own copy of the current entry.
    char* GetCurEntry();
    // Makes entry `index` current, scrolling the window only when it lies
    // outside: it comes in on the first row from above, on the last from
    // below. Nothing happens for an index out of range or while nothing is shown.
    void ShowEntry(int index);
    // Entry `index`, null when there is none.
    const char* Entry(int index) const { return index >= 0 && index < total ? LText[index] : nullptr; }

    // Read-only views of the list state, for the menu and tests.
    unsigned Total() const { return total; }
    unsigned Rows() const { return tdisplay; }
    unsigned ItemHeight() const { return itemht; }
    unsigned CurRow() const { return curnum; }
    int CurIndex() const { return curlist; }

private:
    void release_entries();
    // Entry `entry` drawn in row `row` in `color` (0 erases it); text style set by the caller.
    void draw_row(int row, int entry, int color);
    // XOR-puts the highlight on row curnum: marks it, or unmarks it when it is there.
    void toggle_mark();
    // Scrolls: each row's old entry erased, the new window's entry drawn over it.
    void show_window(int first_old, int first_new);
    // Erases the whole window, moves the selection to entry s_new on row c_new, draws the new window.
    void redraw(int s_new, int c_new);

    std::uint16_t tsize = 1;
    std::uint16_t tstyle = 0;
    std::uint16_t itemht = 0;
    std::uint16_t tdisplay = 0;
    std::uint16_t total = 0;
    std::uint16_t curnum = 0;
    std::int16_t curlist = 0;
    char** LText = nullptr;
    std::uint16_t* lbbuf = nullptr;
    std::uint16_t buf_size = 0;
    char no_entry[1] = {'\0'};  // the current entry while there is none
};
