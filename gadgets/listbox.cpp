/*
 * Holds its own copy of a list of strings and shows a window of rows on it with one entry
 * highlighted. FillText copies the entries, Display fits the rows to the box and FillList draws
 * the first window, so FillText has to come before Display. curnum is the highlighted row and
 * curlist its entry, which makes curlist - curnum the entry on the top row. The highlight is XORed
 * on, so a move takes it off before curnum changes and puts it back afterwards.
 */
#include "listbox.h"

#include <algorithm>
#include <cstring>

#include "graphics.h"

ListBox::~ListBox() {
    delete[] lbbuf;
    release_entries();
}

void ListBox::release_entries() {
    if (LText != nullptr) {
        for (char** p = LText; *p != nullptr; ++p) delete[] *p;
        delete[] LText;
        LText = nullptr;
    }
    total = 0;
}

void ListBox::FillText(char** LISTTEXT) {
    // Filling again replaces the entries; nothing is shown until the next Display.
    if (LText != nullptr) {
        release_entries();
        tdisplay = 0;
        curnum = 0;
        curlist = 0;
    }
    std::size_t n = 0;
    if (LISTTEXT != nullptr) {
        while (n < ListBox::MaxEntries && LISTTEXT[n] != nullptr) ++n;
    }
    LText = new char*[n + 1];
    // The null end is set before the first copy and again after each one, so release_entries can
    // free the list even when a later allocation throws.
    LText[0] = nullptr;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t len = std::strlen(LISTTEXT[i]) + 1;
        LText[i] = new char[len];
        std::memcpy(LText[i], LISTTEXT[i], len);
        LText[i + 1] = nullptr;
    }
    total = static_cast<std::uint16_t>(n);
}

void ListBox::Display(unsigned sz, unsigned st) {
    tsize = static_cast<std::uint16_t>(sz);
    tstyle = static_cast<std::uint16_t>(st);
    settextstyle(0, 0, tsize);
    itemht = static_cast<std::uint16_t>(textheight("TEXTHEIGHTTEXT") + 4);

    const int d = GetAttrib(ATTR_DEPTH);
    // The height attribute holds the inner height until the frame is added back below. With height
    // 110, depth 2 and rows of 12, the inner 106 becomes 108, which gives 9 rows and a box 112
    // high, so the box can grow.
    SetAttrib(static_cast<unsigned>(GetClosestNum(GetAttrib(ATTR_HEIGHT) - 2 * d, itemht)),
              ATTR_HEIGHT);
    // The cap at total keeps draw_row from reading past the last entry, and MoveSel relies on the
    // window never being longer than the list.
    tdisplay = static_cast<std::uint16_t>(std::min<unsigned>(
        static_cast<unsigned>(GetAttrib(ATTR_HEIGHT)) / itemht, total));
    SetAttrib(static_cast<unsigned>(GetAttrib(ATTR_HEIGHT) + 2 * d), ATTR_HEIGHT);
    // Width 0 asks for a fit to the label, measured in the text size set above.
    if (GetAttrib(ATTR_WIDTH) == 0)
        SetAttrib(static_cast<unsigned>(textwidth(label()) + 10), ATTR_WIDTH);

    // The sunken or raised frame of a plain box, with a black interior.
    const bool raised = GetAttrib(ATTR_STYLE) == 1;
    DrawFrame(raised ? 15 : 8, raised ? 8 : 15, 0);
    FillList();
}

void ListBox::FillList() {
    const int d = GetAttrib(ATTR_DEPTH);
    const int inner = GetAttrib(ATTR_WIDTH) - 2 * d;

    delete[] lbbuf;
    lbbuf = nullptr;
    buf_size = 0;
    // A box narrower than its frame has no row to highlight; its image
    // header could not describe a negative width.
    if (inner >= 0) {
        // The corners are inclusive, so the image is itemht + 1 lines high and shares its last
        // line with the next row.
        const unsigned size = imagesize(0, 0, inner, itemht);
        buf_size = static_cast<std::uint16_t>(std::min(size, 0xFFFFu));
        lbbuf = new std::uint16_t[(size + 1) / 2];
        // All bits set makes the XOR flip each pixel's colour, so black turns to 15 and a second
        // put restores it. The first two words are then overwritten with the image's size.
        std::memset(lbbuf, 0xFF, size);
        lbbuf[0] = static_cast<std::uint16_t>(inner);
        lbbuf[1] = itemht;
    }

    setcolor(GetAttrib(ATTR_TCOLOR));
    settextstyle(0, 0, tsize);
    settextjustify(tstyle, 2);
    for (int r = 0; r < tdisplay; ++r) draw_row(r, r, GetAttrib(ATTR_TCOLOR));

    curnum = 0;
    curlist = 0;
    if (tdisplay > 0) toggle_mark();
}

void ListBox::draw_row(int row, int entry, int color) {
    const int d = GetAttrib(ATTR_DEPTH);
    setcolor(color);
    outtextxy(GetAttrib(ATTR_LEFT) + d + 8, GetAttrib(ATTR_TOP) + d + row * itemht + 3,
              LText[entry]);
}

void ListBox::toggle_mark() {
    const int d = GetAttrib(ATTR_DEPTH);
    putimage(GetAttrib(ATTR_LEFT) + d, GetAttrib(ATTR_TOP) + d + curnum * itemht, lbbuf, XOR_PUT);
}

void ListBox::show_window(int first_old, int first_new) {
    settextstyle(0, 0, tsize);
    settextjustify(tstyle, 2);
    for (int r = 0; r < tdisplay; ++r) {
        // Writing the old entry again in the black of the interior removes it, which works only
        // with the text settings it was drawn in; hence the two calls above.
        draw_row(r, first_old + r, 0);
        draw_row(r, first_new + r, GetAttrib(ATTR_TCOLOR));
    }
}

void ListBox::redraw(int s_new, int c_new) {
    settextstyle(0, 0, tsize);
    settextjustify(tstyle, 2);
    // Taken before the selection changes, because erasing needs the entries that are on the screen
    // now.
    const int first_old = curlist - curnum;
    for (int r = 0; r < tdisplay; ++r) draw_row(r, first_old + r, 0);
    curlist = static_cast<std::int16_t>(s_new);
    curnum = static_cast<std::uint16_t>(c_new);
    const int first_new = curlist - curnum;
    for (int r = 0; r < tdisplay; ++r) draw_row(r, first_new + r, GetAttrib(ATTR_TCOLOR));
}

void ListBox::MoveSel(int Action) {
    // Nothing is shown (empty list, box too low, not displayed yet): nothing moves.
    if (tdisplay == 0) return;
    const int N = total, D = tdisplay;
    const int c = curnum, s = curlist;

    switch (Action) {
        case 1:  // up one entry
            if (c > 0 && s > 0) {
                toggle_mark();
                curnum = static_cast<std::uint16_t>(c - 1);
                curlist = static_cast<std::int16_t>(s - 1);
            } else if (c == 0 && s > 0) {
                // The highlight is already on the top row, so the window scrolls by one and curnum
                // stays 0.
                toggle_mark();
                show_window(s - c, s - c - 1);
                curlist = static_cast<std::int16_t>(s - 1);
            } else {
                return;
            }
            break;
        case 2:  // down one entry
            if (c < D - 1 && s < N - 1) {
                toggle_mark();
                curnum = static_cast<std::uint16_t>(c + 1);
                curlist = static_cast<std::int16_t>(s + 1);
            } else if (c == D - 1 && s < N - 1) {
                toggle_mark();
                show_window(s - c, s - c + 1);
                curlist = static_cast<std::int16_t>(s + 1);
            } else {
                return;
            }
            break;
        case 3:  // page up
            if (c != 0) {
                curlist = static_cast<std::int16_t>(s - c);
                toggle_mark();
                curnum = 0;
            } else if (s > 0) {
                toggle_mark();
                // Steps by D - 1 so that one entry stays in view: with 5 rows, going up from entry
                // 20 shows 16 to 20.
                redraw(std::max(s - (D - 1), 0), 0);
            } else {
                return;
            }
            break;
        case 4:  // page down
            if (c != D - 1) {
                // The first press only goes to the last row of the window; the next one scrolls.
                curlist = static_cast<std::int16_t>(s + D - 1 - c);
                toggle_mark();
                curnum = static_cast<std::uint16_t>(D - 1);
            } else if (s < N - 1) {
                toggle_mark();
                // With 20 entries and 5 rows, entry 17 on the last row leads to min(21, 19) = 19,
                // and the window shows 15 to 19.
                redraw(std::min(s + D - 1, N - 1), D - 1);
            } else {
                return;
            }
            break;
        case 5:  // first entry
            if (s == 0) return;
            toggle_mark();
            redraw(0, 0);
            break;
        case 6:  // last entry
            if (s == N - 1) return;
            toggle_mark();
            redraw(N - 1, D - 1);
            break;
        default:
            return;
    }
    // Branches that change nothing have returned by now; a toggle here without the earlier one
    // would remove the highlight.
    toggle_mark();
}

void ListBox::ShowEntry(int index) {
    if (tdisplay == 0 || index < 0 || index >= total || index == curlist) return;
    const int first = curlist - curnum;
    toggle_mark();
    if (index >= first && index < first + tdisplay) {
        curnum = static_cast<std::uint16_t>(index - first);
        curlist = static_cast<std::int16_t>(index);
    } else {
        // With 5 to 9 in view, entry 12 lands on the last row (window 8 to 12) and entry 3 on the
        // first (3 to 7).
        redraw(index, index < first ? 0 : tdisplay - 1);
    }
    toggle_mark();
}

void ListBox::MoveSel_Mouse(int MX, int MY) {
    const int L = GetAttrib(ATTR_LEFT), T = GetAttrib(ATTR_TOP);
    const int W = GetAttrib(ATTR_WIDTH), d = GetAttrib(ATTR_DEPTH);
    if (MX < L + d || MX > L + W - d) return;
    for (int r = 0; r < tdisplay; ++r) {
        const int y0 = T + d + r * itemht;
        if (MY < y0 || MY > y0 + itemht) continue;
        // The first row that holds the point wins: a shared edge line
        // belongs to the upper row.
        if (r == curnum) return;
        toggle_mark();
        // Needs the old curnum, so it precedes the next line: from entry 12 on row 3, a click on
        // row 1 gives 10.
        curlist = static_cast<std::int16_t>(curlist + r - curnum);
        curnum = static_cast<std::uint16_t>(r);
        toggle_mark();
        return;
    }
}

int ListBox::GetClosestNum(int x, int y) {
    if (y == 0) return x;  // no multiple to round to
    const int rem = x % y;
    // For y = 12, 100 leaves 4 and 4 + 6 < 12, so it goes down to 96; 106 leaves 10 and goes up to
    // 108.
    if (rem + y / 2 < y) return x - rem;
    return x + (y - rem);
}

char* ListBox::GetCurEntry() {
    // Without entries there is no current one: an empty text, so callers
    // can still copy it.
    if (LText == nullptr || curlist < 0 || curlist >= total) return no_entry;
    return LText[curlist];
}
