// The millisecond pause. The screen stays shown and the window responsive
// while it lasts; headless it moves the virtual clock on at once, and the
// script events that fell due meanwhile reach the program at its next poll.
#pragma once

void delay(unsigned ms);
