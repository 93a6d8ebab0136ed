// The menu screen: its widgets, built once and kept for the whole run, and
// the drawing of all of them in their current state.
#include <string>

#include "tarnwick.h"

ThreeD_Box* MainScreen = nullptr;
Button* UBtn = nullptr;
Button* DBtn = nullptr;
Text_Button* EBtn = nullptr;
Text_Button* ESCBtn = nullptr;
Selector* SEBtn = nullptr;
Selector* SLBtn = nullptr;
Selector* SSBtn = nullptr;
Selector* SGBtn = nullptr;
ListBox* LBox = nullptr;
CheckBox* CBox = nullptr;
int ERed = 0;
int LRed = 0;

namespace {

// Every selector: no size, no outline, depth 3, black label; (left, top) is
// the centre of its marker.
void Build_Selector(Selector& sel, unsigned top, unsigned left, unsigned style, const char* text) {
    sel.Build(top, left, 0, 0, 0, 3, style, 0, text);
}

}  // namespace

void SetupScreen() {
    MainScreen = new ThreeD_Box(10, 20, 600, 450, 0, 2, 1, 0);
    UBtn = new Button(95, 65, 32, 33, 1, 2, 1, 0, 1);
    DBtn = new Button(369, 65, 32, 33, 1, 2, 1, 0, 0);
    // Text buttons size themselves from their labels when drawn.
    EBtn = new Text_Button(420, 350, 0, 0, 1, 2, 1, 0);
    ESCBtn = new Text_Button(420, 155, 0, 0, 1, 2, 1, 4);

    SEBtn = new Selector[3];
    SLBtn = new Selector[9];
    SSBtn = new Selector[5];
    SGBtn = new Selector[7];

    LBox = new ListBox(95, 115, 200, 303, 0, 3, 0, 14);
    CBox = new CheckBox(380, 430, 10, 10, 1, 2, 0, 0);

    Build_Selector(SEBtn[0], 100, 340, 1, "Episode 1");
    Build_Selector(SEBtn[1], 120, 340, 0, "Episode 2");
    Build_Selector(SEBtn[2], 140, 340, 0, "Episode 3");
    for (unsigned n = 1; n <= 9; ++n) {
        const std::string label = "Level " + std::to_string(n);
        Build_Selector(SLBtn[n - 1], 100 + 20 * (n - 1), 495, n == 1 ? 1 : 0, label.c_str());
    }
    Build_Selector(SSBtn[0], 180, 340, 1, "Skill Level 1");
    Build_Selector(SSBtn[1], 200, 340, 0, "Skill Level 2");
    Build_Selector(SSBtn[2], 220, 340, 0, "Skill Level 3");
    Build_Selector(SSBtn[3], 240, 340, 0, "Skill Level 4");
    Build_Selector(SSBtn[4], 260, 340, 0, "Skill Level 5!");
    Build_Selector(SGBtn[0], 300, 340, 0, "Saved Game 1");
    Build_Selector(SGBtn[1], 320, 340, 0, "Saved Game 2");
    Build_Selector(SGBtn[2], 340, 340, 0, "Saved Game 3");
    Build_Selector(SGBtn[3], 300, 485, 0, "Saved Game 4");
    Build_Selector(SGBtn[4], 320, 485, 0, "Saved Game 5");
    Build_Selector(SGBtn[5], 340, 485, 0, "Saved Game 6");
    Build_Selector(SGBtn[6], 360, 430, 1, "Non-Saved Game");

    EBtn->TDText("Enter to Run DOOM");
    ESCBtn->TDText("Press ESC to Exit");
    // The list box keeps its own copies: the caller may release Wad_Files.
    LBox->FillText(Wad_Files);
    CBox->TDText("NO Add-On's");
}

void DisplayScreen() {
    MainScreen->Display();
    UBtn->ShowButton();
    DBtn->ShowButton();
    EBtn->ShowButton();
    ESCBtn->ShowButton();
    LBox->Display(1, 0);
    CBox->ShowChkBox();
    for (int i = 0; i < 3; ++i) SEBtn[i].DisplaySel();
    for (int i = 0; i < 9; ++i) SLBtn[i].DisplaySel();
    for (int i = 0; i < 5; ++i) SSBtn[i].DisplaySel();
    for (int i = 0; i < 7; ++i) SGBtn[i].DisplaySel();
}
