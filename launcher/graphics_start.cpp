// Graphics start-up (the menu's 640x480 16-colour mode) and the title.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "console.h"
#include "diagnostics.h"
#include "graphics.h"
#include "host_input.h"
#include "tarnwick.h"
#include "window_title.h"

// Switches to the menu's graphics mode and draws the title in it. Main calls Init_Graphics before
// each showing of the menu and ends the program on a nonzero result. Show_Title comes later, from
// Run_Menu, and needs the mode already set.
const char Program_Title[] = "The Tarnwick!";
std::int16_t ScrMaxX = 0;
std::int16_t ScrMaxY = 0;

namespace {

// Main ends with the same code when host::missing_input gives a reason.
constexpr int kInputFailedExit = 3;

void Input_Failed(const std::string& why) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", why.c_str());
    std::exit(kInputFailedExit);
}

// The message stays on the text screen until a key is pressed; on a
// terminal, standard error says so, as nothing else would.
int Report_Failure(int errorcd) {
    std::printf("Error in graphics! ( %s )", grapherrormsg(errorcd).c_str());
    std::fflush(stdout);
    if (isatty(STDIN_FILENO)) Explain("the menu cannot be shown here; press a key to end", true);
    console::read_key();
    return errorcd;
}

}  // namespace

int Init_Graphics() {
    int gdriver = 9;  // VGA
    int gmode = 2;    // 640x480, 16 colours
    int errorcd = registerfarbgidriver(&EGAVGA_driver_image);
    if (errorcd < 0) return Report_Failure(errorcd);
    errorcd = registerfarbgifont(&BOLD_font_image);
    if (errorcd < 0) return Report_Failure(errorcd);
    host::on_failure(Input_Failed);
    window_title::set(Program_Title);
    // Driver and font come from memory, so no path is searched.
    initgraph(&gdriver, &gmode, "");
    // Reading graphresult clears it, so the message and return value use the error code initgraph
    // left in gdriver.
    if (graphresult() != grOk) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s: %s\n", Program_Title, grapherrormsg(gdriver).c_str());
        return gdriver;
    }
    ScrMaxX = static_cast<std::int16_t>(getmaxx());
    ScrMaxY = static_cast<std::int16_t>(getmaxy());
    return 0;
}

void Show_Title() {
    const int intcolor = getcolor();
    textsettingstype tinfo{};
    gettextsettings(&tinfo);

    settextstyle(10, 0, 4);
    settextjustify(1, 1);
    const int tcx = getmaxx() / 2;
    // The text is centred on this point, so 15 pixels stay free above: height 40 gives 35,
    // spanning 15 to 55.
    const int tcy = textheight(Program_Title) / 2 + 15;

    // The shadow goes first, two pixels right and down, so the title covers it.
    setcolor(8);
    outtextxy(tcx + 2, tcy + 2, Program_Title);
    setcolor(1);
    outtextxy(tcx, tcy, Program_Title);

    setcolor(intcolor);
    settextstyle(tinfo.font, tinfo.direction, tinfo.charsize);
    settextjustify(tinfo.horiz, tinfo.vert);
}
