#include "video_headless.h"

namespace video_headless {

namespace {
bool g_open = false;
}

void open() { g_open = true; }
void close() { g_open = false; }
bool is_open() { return g_open; }

}  // namespace video_headless
