// CheckBox: a sunken white square (side depth + 10) with a black cross when
// checked, label to the right.
#pragma once

#include "threed_box.h"

class CheckBox : public ThreeD_Box {
public:
    using ThreeD_Box::ThreeD_Box;  // the box's own two constructors

    // Resizes and draws the box and label, without the cross.
    void Display();
    void Select();    // style 1 and the cross in black
    void UnSelect();  // style 0 and the cross in white
    unsigned Status();
    // Display, then the cross when checked; returns Status.
    unsigned ShowChkBox();
};
