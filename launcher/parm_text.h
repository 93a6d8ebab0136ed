// Texts of the launch request (parms1..parms5) made by the menu.
#pragma once

// Points `field` at a new heap copy of `text` (null when memory ran out).
// The text it held before is released when this module made it; the
// placeholders the request starts with are left alone.
void Replace_Parm_Text(char*& field, const char* text);
