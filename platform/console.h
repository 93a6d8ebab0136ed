// The text screen: output goes to standard output (printf, fputs).
#pragma once

namespace console {

// Clears the terminal and homes the cursor when standard output is a
// terminal; does nothing otherwise.
void clear_screen();

// Reads one key without echo. From a terminal: raw mode for the read, the
// terminal's settings restored on every way out (signals included); the
// first byte of the key is returned and the rest of a multi-byte key is
// swallowed. Without a terminal: one byte of standard input. Returns the
// byte (0-255), or -1 at the end of the input, at once.
int read_key();

}  // namespace console
