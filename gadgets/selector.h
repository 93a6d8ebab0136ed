// Selector: a round radio-style gadget centred on (left, top), label to the right.
#pragma once

#include "threed_box.h"

class Selector : public ThreeD_Box {
public:
    using ThreeD_Box::ThreeD_Box;  // the box's own two constructors

    // Sets the eight attributes, then the label (the first label stays).
    void Build(unsigned t, unsigned l, unsigned w, unsigned h, unsigned ol, unsigned d, unsigned s,
               unsigned tc, const char* STEXT);
    void Select();    // style 1 and the black dot
    void UnSelect();  // style 0 and the dot erased in white
    unsigned Status();
    void DisplaySel();
    // Signed, exclusive bounds: left-(d+2) < MX < left+textwidth(label),
    // top-(d+2) < MY < top+height+d+2, measured in the text settings in force.
    int ChkMousePos(int MX, int MY) override;

private:
    // Style `s`, and the dot inside the ring in colour `colour`.
    void Mark(unsigned s, int colour);
};
