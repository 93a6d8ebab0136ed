// The text screen: output goes to standard output (printf, fputs).
#pragma once

namespace console {

// Flushes standard output: 0, or errno of the failure. The first failure is
// kept for output_error().
int flush_output();
// Whether standard output has lost anything: errno of the first failure that
// flush_output saw, EIO when the C library marked the stream failed out of
// its sight, 0 when all was written.
int output_error();

// Clears the terminal and homes the cursor when standard output is a
// terminal; does nothing otherwise.
void clear_screen();

// Reads one key without echo. From a terminal: raw mode for the read, the
// terminal's settings restored on every way out (signals included); the
// first byte of the key is returned and the rest of a multi-byte key is
// swallowed. Without a terminal: one byte of standard input. Returns the
// byte (0-255), or -1 at the end of the input, at once.
int read_key();

// After read_key: errno of the failure when the terminal's settings could not
// be put back (it may be left raw), else 0.
int restore_error();

}  // namespace console
