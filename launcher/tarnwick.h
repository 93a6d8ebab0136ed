// TARNWICK: the driver module. Launcher core (configuration, command line,
// add-on scan, game launch, closing notice), the menu screen and the mouse
// driver interface. Plain globals and free functions, one thread.
#pragma once

#include <cstdint>
#include <string>

#include "3dgadgts.h"

// ---- Option table and configuration file --------------------------------

enum TYPES : std::uint16_t { OPT_STRING = 0, OPT_BOOLEAN = 1, OPT_END = 2 };

struct CMD_Opts {
    const char* Opt_Name;
    TYPES Opt_Type;
    const char* msg_of_opt;
    void* data_ptr;  // for OPT_STRING: the address of a char* variable
};

extern CMD_Opts options[3];
extern char* DoomDir;  // holds DOOM.EXE; "C:\DOOM" until set
extern char* AddOns;   // searched for *.wad; "C:\DOOM" until set

// Reads TARNWICK.INI from the current directory: 0 when read, 1 when missing
// (after the warning and a key press).
int Read_INI();
// argc/argv: the arguments after the program's name, argv[argc] null.
// True when one of them is --help or --version: the first of them has been
// answered on standard output (usage or version).
bool Info_Option(int argc, char** argv);
// argc/argv: the arguments after the program's name, argv[argc] null.
void Cmd_Line_Opts(int argc, char** argv);

// ---- Add-on scan -------------------------------------------------------

// Add-on file names (8.3, upper case) followed by a null entry.
extern char** Wad_Files;
// Fills Wad_Files from Wad_Dir\*.wad and returns the count (at least 1);
// ends the process with exit code 1 when nothing matches.
int FillDirArray(const char* Wad_Dir);

// ---- Launch request and game launch --------------------------------------

extern char* parms1;  // episode "1".."3", or "EXIT"
extern char* parms2;  // level "1".."9"
extern char* parms3;  // add-on path
extern char* parms4;  // skill "1".."5"
extern char* parms5;  // saved game "1".."6", "7" for none
extern int parms6;    // 1: leave the add-on out

// The -loadgame argument for parms5: "Saved Game N" ("N") is the game's save
// slot N - 1; any other text is passed as it is.
std::string Save_Slot_Argument(const char* saved_game);

// Runs DOOM.EXE from DoomDir with the launch request and waits; restores the
// drive and directory. Returns only after a successful game; ends the process
// with exit code 1 on every failure.
void Run_Doom();

// ---- Saved games and their add-ons ---------------------------------------------

// Around a game the menu started: the save files before it, and after it the
// record of which add-on (parms3, or none with parms6) the new or changed
// ones were made with. Nothing stops the menu: a record that cannot be
// written is said on standard error.
void Saved_Games_Before_Game();
void Saved_Games_After_Game();
// The selected "Saved Game N" as the slot index 0..5, -1 for "Non-Saved Game".
int Chosen_Saved_Game();
// When the chosen saved game has a record: the list's selection moves to
// its add-on (scrolled into view) and "NO Add-On's" is set as recorded; the
// pointer is hidden by the caller. Without one, or with its add-on gone,
// nothing changes.
void Saved_Game_Chosen();
// For the window's title: slot `slot` (0..5) by the description its save
// holds and the add-on it was made with, or that it is empty.
std::string Saved_Game_Title(int slot);

// ---- Closing notice -------------------------------------------------------

void Beg_Screen();

// ---- Graphics start-up and title -------------------------------------------

// The program's title: drawn at the top of the menu, and the window's.
extern const char Program_Title[];
extern std::int16_t ScrMaxX;
extern std::int16_t ScrMaxY;
// The menu's graphics mode, in a window titled Program_Title. 0, or the
// graphics error code: a backend that cannot start is "Error in graphics!
// ( reason )" on the screen and a key; a window that cannot be opened, the
// reason on standard error. Failed input (the input script unreadable,
// malformed or ended) then ends the process: the reason on standard error,
// exit code 3.
int Init_Graphics();
void Show_Title();

// ---- Menu screen -------------------------------------------------------------

extern ThreeD_Box* MainScreen;
extern Button* UBtn;
extern Button* DBtn;
extern Text_Button* EBtn;
extern Text_Button* ESCBtn;
extern Selector* SEBtn;  // 3 episodes
extern Selector* SLBtn;  // 9 levels
extern Selector* SSBtn;  // 5 skills
extern Selector* SGBtn;  // 6 saved games, then "Non-Saved Game"
extern ListBox* LBox;
extern CheckBox* CBox;
extern int ERed;  // 1-based marked episode selector, 0 for none
extern int LRed;  // 1-based marked level selector, 0 for none

void SetupScreen();
void DisplayScreen();

// ---- Menu input loop ------------------------------------------------------

void Run_Menu();
int Get_Menu_Input();
// Index of the first selector of OBJ under (X, Y), or 9999.
int ChkMPosArray(unsigned X, unsigned Y, Selector* OBJ, unsigned Count);

// ---- Level detection and launch request filling -------------------------

void FindLevel(const char* Wad_Directory, const char* File_Name);
void Fill_Parm();

// ---- Mouse driver interface (interrupt 33h) --------------------------------

extern std::int16_t UseMouse;
extern std::int16_t MouseX;
extern std::int16_t MouseY;

void CheckMouseDriver();
void ShowMousePointer();
void HideMousePointer();
// Stores the position and button mask; null pointers are skipped.
void GetMouseCoords(std::int16_t* x, std::int16_t* y, std::int16_t* buttons);
void SetMouseCoords(int x, int y);
void SetMouseLimits(int x0, int y0, int x1, int y1);
void ResetMouseLimits();
