// The menu's input loop: polls the mouse and the keyboard and acts on the
// widgets until the user starts a game (13) or leaves (27). Every drawing
// happens with the mouse pointer hidden; the driver's hide/show counter
// nests, so the pointer shows again only after the matching show.
#include <string>

#include "clock.h"
#include "dos_drives.h"
#include "dos_path.h"
#include "host_text.h"
#include "keyboard.h"
#include "parm_text.h"
#include "tarnwick.h"
#include "window_title.h"

namespace {

constexpr int kStartGame = 13;
constexpr int kLeave = 27;
constexpr int kNoSelector = 9999;

// Mouse state of the current Get_Menu_Input call.
std::int16_t Mbs = 0;

void Read_Mouse() { GetMouseCoords(&MouseX, &MouseY, &Mbs); }

// The list entry and saved game the window's title was last made for; -2
// for none.
int TitleEntry = -2;
int TitleSlot = -2;

// While the menu shows, the window's title names the chosen saved game: its
// description and the add-on it was made with, or that its slot is empty.
// Without one, it names the current add-on's host file when the list can
// only show it by its short alias, so that EVITER~1.WAD and EVITER~2.WAD can
// be told apart. The screen stays as it is.
void Title_Follows_List() {
    const int slot = Chosen_Saved_Game();
    if (LBox->CurIndex() == TitleEntry && slot == TitleSlot) return;
    TitleEntry = LBox->CurIndex();
    TitleSlot = slot;
    std::string title = Program_Title;
    if (slot >= 0) {
        title += " \xE2\x80\x94 " + Saved_Game_Title(slot);  // an em dash
    } else {
        const char* entry = LBox->GetCurEntry();
        const std::string host = dos::host_name(std::string(AddOns) + "\\" + entry);
        if (!host.empty() && dos::to_upper(host) != entry) title += " \xE2\x80\x94 " + host_text::visible(host);
    }
    window_title::set(title);
}

bool Under_Pointer(ThreeD_Box* box) { return box->ChkMousePos(MouseX, MouseY) == 1; }

// Moves the list while the button stays down on an arrow; one step every 100 ms.
void Arrow_Hold(Button* btn, int action, bool right_button) {
    HideMousePointer();
    btn->MPress();
    while (Mbs != 0 && Under_Pointer(btn)) {
        HideMousePointer();
        LBox->MoveSel(action);
        if (right_button) {
            delay(100);
            ShowMousePointer();
        } else {
            ShowMousePointer();
            delay(100);
        }
        Title_Follows_List();
        Read_Mouse();
    }
    HideMousePointer();
    btn->MRelease();
    ShowMousePointer();
}

// Pressed look until the button comes up or the pointer leaves; true when
// released over the button.
bool Text_Button_Click(Text_Button* btn) {
    HideMousePointer();
    btn->MPress();
    ShowMousePointer();
    while (Mbs != 0 && Under_Pointer(btn)) Read_Mouse();
    HideMousePointer();
    btn->MRelease();
    ShowMousePointer();
    return Under_Pointer(btn);
}

// Selects the group's selector under the pointer; nothing is drawn when it
// is already the selected one.
void Pick(Selector* group, unsigned count) {
    const int tryout =
        ChkMPosArray(static_cast<unsigned>(MouseX), static_cast<unsigned>(MouseY), group, count);
    for (int tst = 0; tst < static_cast<int>(count); ++tst) {
        if (group[tst].Status() == 1 && tst != tryout) {
            HideMousePointer();
            group[tst].UnSelect();
            group[tryout].Select();
            ShowMousePointer();
            break;
        }
    }
}

void List_Drag(bool detect_levels) {
    while (Mbs != 0 && Under_Pointer(LBox)) {
        HideMousePointer();
        LBox->MoveSel_Mouse(MouseX, MouseY);
        if (detect_levels) FindLevel(AddOns, LBox->GetCurEntry());
        ShowMousePointer();
        Title_Follows_List();
        Read_Mouse();
    }
    ShowMousePointer();
}

bool In_Group(Selector* group, unsigned count) {
    return ChkMPosArray(static_cast<unsigned>(MouseX), static_cast<unsigned>(MouseY), group,
                        count) != kNoSelector;
}

// Left button alone: the first widget under the pointer is served.
void Left_Button(int& key, int& OK) {
    if (Under_Pointer(UBtn)) {
        Arrow_Hold(UBtn, 1, false);
        OK = 1;
    } else if (Under_Pointer(DBtn)) {
        Arrow_Hold(DBtn, 2, false);
        OK = 1;
    } else if (Under_Pointer(ESCBtn)) {
        if (Text_Button_Click(ESCBtn)) key = kLeave;
        OK = 1;
    } else if (Under_Pointer(CBox)) {
        // No wait for the release: a held button keeps toggling.
        HideMousePointer();
        delay(100);
        if (CBox->Status() == 1)
            CBox->UnSelect();
        else
            CBox->Select();
        ShowMousePointer();
        OK = 1;
    } else if (Under_Pointer(EBtn)) {
        const bool released_over = Text_Button_Click(EBtn);
        Fill_Parm();
        if (released_over) key = kStartGame;
        OK = 1;
    } else if (In_Group(SGBtn, 7)) {
        const int was = Chosen_Saved_Game();
        Pick(SGBtn, 7);
        if (Chosen_Saved_Game() != was) {
            HideMousePointer();
            Saved_Game_Chosen();
            ShowMousePointer();
        }
        OK = 1;
    } else if (In_Group(SLBtn, 9)) {
        Pick(SLBtn, 9);
        OK = 1;
    } else if (In_Group(SEBtn, 3)) {
        Pick(SEBtn, 3);
        OK = 1;
    } else if (In_Group(SSBtn, 5)) {
        Pick(SSBtn, 5);
        OK = 1;
    } else if (Under_Pointer(LBox)) {
        List_Drag(false);
        OK = 1;
    }
}

// Right button alone: page moves on the arrows, a drag with level detection on the list.
void Right_Button(int& OK) {
    if (Under_Pointer(UBtn)) {
        Arrow_Hold(UBtn, 3, true);
        OK = 1;
    } else if (Under_Pointer(DBtn)) {
        Arrow_Hold(DBtn, 4, true);
        OK = 1;
    } else if (Under_Pointer(LBox)) {
        List_Drag(true);
        OK = 1;
    }
}

// Moves the selection of a group to the next element, the last wrapping to the first.
void Cycle(Selector* group, int count) {
    for (int tst = 0; tst < count; ++tst) {
        if (group[tst].Status() == 1) {
            group[tst].UnSelect();
            const int rst = tst == count - 1 ? 0 : tst + 1;
            group[rst].Select();
            return;
        }
    }
}

// A list key: the arrow button it stands for is pressed and the list moves
// (`action` as ListBox::MoveSel takes it).
void Move_List(Button* arrow, int action, int& OK) {
    arrow->PressButton();
    LBox->MoveSel(action);
    OK = 1;
}

// Keys are told by scan code (high byte) or by character (low byte). The
// three chains below are independent: one key may be acted on by each of
// them in turn (a code whose scan and character both match).
void Handle_Key(int& key, int& OK) {
    const int scan = (key >> 8) & 0xFF;
    const int ch = key & 0xFF;

    if (scan == 0x47) {  // Home
        Move_List(UBtn, 5, OK);
    } else if (scan == 0x4F) {  // End
        Move_List(DBtn, 6, OK);
    }

    if (scan == 0x48) {  // Up
        Move_List(UBtn, 1, OK);
    } else if (scan == 0x50) {  // Down
        Move_List(DBtn, 2, OK);
    }

    if (scan == 0x49) {  // Page Up
        Move_List(UBtn, 3, OK);
    } else if (scan == 0x51) {  // Page Down
        Move_List(DBtn, 4, OK);
    } else if (ch == 13) {  // Enter
        EBtn->PressButton();
        delay(300);
        Fill_Parm();
        key = kStartGame;
        OK = 1;
    } else if (ch == '?') {
        FindLevel(AddOns, LBox->GetCurEntry());
        OK = 1;
    } else if (ch == 'E' || ch == 'e') {
        Cycle(SEBtn, 3);
        OK = 1;
    } else if (ch == 'L' || ch == 'l') {
        Cycle(SLBtn, 9);
        OK = 1;
    } else if (ch == 'S' || ch == 's') {
        Cycle(SSBtn, 5);
        OK = 1;
    } else if (ch == 'G' || ch == 'g') {
        Cycle(SGBtn, 7);
        Saved_Game_Chosen();
        OK = 1;
    } else if (ch == 27) {  // Esc
        ESCBtn->PressButton();
        delay(300);
        key = kLeave;
        OK = 1;
    }
}

}  // namespace

int ChkMPosArray(unsigned X, unsigned Y, Selector* OBJ, unsigned Count) {
    for (unsigned i = 0; i < Count; ++i)
        if (OBJ[i].ChkMousePos(static_cast<int>(X), static_cast<int>(Y)) == 1)
            return static_cast<int>(i);
    return kNoSelector;
}

int Get_Menu_Input() {
    int key = 0;
    int OK = 0;
    Mbs = 0;
    // No pause of its own: a poll that finds nothing new waits for the next event.
    while (OK == 0) {
        Title_Follows_List();
        if (UseMouse != 0) {
            Read_Mouse();
            if (Mbs == 1)
                Left_Button(key, OK);
            else if (Mbs == 2)
                Right_Button(OK);
        }
        if (bioskey(1) != 0) {
            // A waiting key is served after the mouse and its code is the result.
            key = bioskey(0);
            if (UseMouse != 0) HideMousePointer();
            Handle_Key(key, OK);
            if (UseMouse != 0) ShowMousePointer();
        }
    }
    if (UseMouse != 0) ShowMousePointer();
    return key;
}

void Run_Menu() {
    int stat = 0;
    Show_Title();
    // Back after a game with a saved game chosen, the list at its first
    // entry: the saved game is chosen again, so that Enter loads it with
    // the add-on it was made with.
    if (Chosen_Saved_Game() >= 0) {
        if (UseMouse != 0) HideMousePointer();
        Saved_Game_Chosen();
        if (UseMouse != 0) ShowMousePointer();
    }
    while (stat != kLeave) {
        stat = Get_Menu_Input();
        if (stat == kStartGame) {
            // The marks go; the labels are redrawn with the menu after the game.
            LRed = 0;
            ERed = 0;
            for (int cnt = 0; cnt < 9; ++cnt) SLBtn[cnt].SetAttrib(0, ATTR_TCOLOR);
            for (int cnt = 0; cnt < 3; ++cnt) SEBtn[cnt].SetAttrib(0, ATTR_TCOLOR);
            break;
        }
    }
    // The menu goes away; it names its entry again when it is back.
    window_title::set(Program_Title);
    TitleEntry = -2;
    TitleSlot = -2;
    if (stat == kLeave) {
        Replace_Parm_Text(parms1, "EXIT");
        // Out of memory: the exit request must still reach the driver.
        static char exit_request[] = "EXIT";
        if (parms1 == nullptr) parms1 = exit_request;
    }
}
