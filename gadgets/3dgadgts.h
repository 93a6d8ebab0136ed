// 3DGADGTS: the gadget toolkit. Every gadget is a rectangle with a bevelled
// 3-D edge drawn through the graphics layer; light falls from the upper left
// (light edges 15, dark edges 8, faces 7). Gadgets never touch the mouse
// pointer: callers hide it around drawing.
//
// Virtual slots of every gadget, in order: the destructor, then ChkMousePos.
#pragma once

#include "threed_box.h"
#include "button.h"
#include "selector.h"
#include "checkbox.h"
#include "listbox.h"
