// Turns the menu's current choices into the launch request.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "diagnostics.h"
#include "parm_text.h"
#include "tarnwick.h"

namespace {

std::vector<char*>& Made_Texts() {
    static std::vector<char*> texts;
    return texts;
}

// The 1-based number of the selected element of a group, 0 when none is.
int Selected_Number(Selector* group, int count) {
    for (int f = 0; f < count; ++f)
        if (group[f].Status() == 1) return f + 1;
    return 0;
}

void Set_Number(char*& field, int number) {
    if (number != 0) Replace_Parm_Text(field, std::to_string(number).c_str());
}

}  // namespace

void Replace_Parm_Text(char*& field, const char* text) {
    char* copy = static_cast<char*>(std::malloc(std::strlen(text) + 1));
    if (copy != nullptr) std::strcpy(copy, text);
    auto& texts = Made_Texts();
    for (auto it = texts.begin(); it != texts.end(); ++it) {
        if (*it == field) {
            std::free(*it);
            texts.erase(it);
            break;
        }
    }
    field = copy;
    if (copy != nullptr) texts.push_back(copy);
}

void Fill_Parm() {
    // A group without a selected element leaves its field as it was.
    Set_Number(parms1, Selected_Number(SEBtn, 3));
    Set_Number(parms2, Selected_Number(SLBtn, 9));
    Set_Number(parms4, Selected_Number(SSBtn, 5));
    Set_Number(parms5, Selected_Number(SGBtn, 7));
    parms6 = CBox->Status() == 1 ? 1 : 0;

    // AddOns is used as it is: one ending in a backslash gives two in a row.
    const std::string path = std::string(AddOns) + "\\" + LBox->GetCurEntry();
    Replace_Parm_Text(parms3, path.c_str());

    if (parms1 == nullptr || parms2 == nullptr || parms3 == nullptr || parms4 == nullptr ||
        parms5 == nullptr) {
        // No message on the screen; standard error says why.
        Explain_Errno("launch request", ENOMEM);
        End_Program(1);
    }
}
