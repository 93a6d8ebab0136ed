// The Tarnwick!: start-up in text mode, then the menu-and-launch loop
// (graphics for the menu, text mode while the game runs), then the
// closing notice.
#include <cstdlib>
#include <cstring>

#include "graphics.h"
#include "tarnwick.h"

int main(int argc, char** argv) {
    int LoopControl = 0;

    // Without the program's name; the file's values come first so the
    // command line replaces them.
    --argc;
    ++argv;
    if (Info_Option(argc, argv)) return 0;
    Read_INI();
    Cmd_Line_Opts(argc, argv);
    const int Num = FillDirArray(AddOns);

    // Building draws nothing; the list box copies the add-on names.
    SetupScreen();
    for (int i = 0; i < Num; ++i) delete[] Wad_Files[i];
    delete[] Wad_Files;
    Wad_Files = nullptr;

    CheckMouseDriver();

    while (LoopControl != 1) {
        // Without a screen the menu could only wait unseen for ever.
        if (Init_Graphics() != 0) std::exit(1);
        cleardevice();
        DisplayScreen();
        if (UseMouse != 0) {
            SetMouseCoords(ScrMaxX / 2, ScrMaxY / 2);
            ShowMousePointer();
        }
        Run_Menu();
        if (std::strncmp(parms1, "EXIT", 4) == 0) {
            LoopControl = 1;
            break;
        }
        cleardevice();
        closegraph();
        Run_Doom();
    }

    cleardevice();
    closegraph();
    Beg_Screen();
    return 0;
}
