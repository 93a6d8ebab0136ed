// The millisecond pause. The screen stays shown and the window responsive
// while it lasts; headless it moves the virtual clock on at once,
// delivering the script events that fall due.
#pragma once

void delay(unsigned ms);
