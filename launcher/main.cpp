// The Tarnwick!: start-up in text mode, then the menu-and-launch loop
// (graphics for the menu, text mode while the game runs), then the
// closing notice.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "console.h"
#include "diagnostics.h"
#include "dosbox.h"
#include "graphics.h"
#include "host_input.h"
#include "tarnwick.h"

namespace {

// The allocation operator ends the program when memory runs out: a word on
// standard error and exit code 1, without running anything that may want
// memory again.
void Out_Of_Memory() {
    std::fflush(stdout);
    // A DOSBox run's folder cannot be removed without memory: where it is
    // (its name needs no quoting), for the next run removes it.
    const char* folder = dosbox::run_folder();
    const char* parts[] = {"The Tarnwick!: out of memory", *folder ? "; DOSBox's temporary folder " : "", folder,
                           *folder ? " is left, and the next DOSBox run removes it" : "", "\n"};
    for (const char* part : parts) {
        if (::write(STDERR_FILENO, part, std::strlen(part)) < 0) {
            // Nothing left to tell it with.
        }
    }
    std::_Exit(1);
}

// Installed before any other static object is made, so that what is made
// before main is covered too.
struct New_Handler {
    New_Handler() { std::set_new_handler(Out_Of_Memory); }
};
__attribute__((init_priority(101))) New_Handler Install_New_Handler;

}  // namespace

int main(int argc, char** argv) {
    int LoopControl = 0;
    // A closed pipe on standard output is an error to report, not a death.
    std::signal(SIGPIPE, SIG_IGN);

    // Without the program's name; the file's values come first so the
    // command line replaces them.
    --argc;
    ++argv;
    if (Info_Option(argc, argv)) return Output_Status();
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
        if (Init_Graphics() != 0) End_Program(1);
        // A menu nobody sees and nothing can end would wait for ever.
        if (const std::string why = host::missing_input(); !why.empty()) {
            closegraph();
            Explain(why);
            End_Program(3);
        }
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
    // The closing notice (or anything before it) lost: not a success.
    return Output_Status();
}
