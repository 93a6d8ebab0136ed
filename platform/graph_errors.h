// Graphics error codes: the negative results of the registration calls and
// of graphresult(), and the codes the video backends fail with.
#pragma once

enum graphics_errors {
    grOk = 0,
    grNoInitGraph = -1,
    grNotDetected = -2,   // the video backend cannot start (no display, ...)
    grFileNotFound = -3,
    grInvalidDriver = -4,
    grNoLoadMem = -5,
    grInvalidMode = -10,
    grError = -11,
    grInvalidFont = -13,
};
