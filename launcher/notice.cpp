// The closing notice, shown when the user leaves the menu.
#include <cstdio>

#include "console.h"
#include "diagnostics.h"
#include "tarnwick.h"

void Beg_Screen() {
    static const char* const Lines[] = {
        "",
        " ",
        "DOOM, do so first.  Id Software obviously spent a great deal of time",
        " ",
        "  ",
        "",
        "\tVeltrane Publishing",
        "\t1234 Example Lane, Suite 000",
        "\tNowhere City, XX 00000\n",
        "\nNote: This Program is NO way related to id Software.  Please do",
        "      not contact id for support of this program.",
        "\n\nPress any KEY to continue...\n",
    };
    console::clear_screen();
    // printf ends each entry with a line break of its own, so a "\n" inside an entry adds a blank
    // line: the last one prints two above the prompt and one below.
    for (const char* line : Lines) std::printf("%s\n", line);
    Wait_Key();
}
