// Button (an arrow button) and Text_Button (a self-sizing labelled button).
// Both show "pressed" as style 0 (sunken) and "released" as style 1.
#pragma once

#include <cstdint>

#include "threed_box.h"

class Button : public ThreeD_Box {
public:
    Button();
    // The eight ThreeD_Box values, then kind: 1 arrow up, anything else down.
    Button(unsigned t, unsigned l, unsigned w, unsigned h, unsigned ol, unsigned d, unsigned s,
           unsigned tc, unsigned k);

    void ShowButton();
    void DrawArrow();
    // Pressed look, 200 ms pause, raised look.
    void PressButton();
    void MPress();
    void MRelease();

private:
    std::uint16_t kind;
};

class Text_Button : public ThreeD_Box {
public:
    using ThreeD_Box::ThreeD_Box;  // the box's own two constructors

    void ShowButton();
    // Sizes the button to its label (font 0: width 8n + 20, height 26) and
    // draws it with the label centred over a shadow.
    void DisplayText();
    void PressButton();
    void MPress();
    void MRelease();
};
