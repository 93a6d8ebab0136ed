// The SDL functions the window backend uses, reached through a table filled
// when the window backend first starts: libSDL2 and the desktop libraries
// it brings are loaded then, so a headless run never loads them. SDL's
// headers still give the types and constants.
#pragma once

#include <SDL.h>

#include <string>

#define TARNWICK_SDL_FUNCTIONS(X)                                                                     \
    X(CreateRGBSurfaceWithFormatFrom) X(CreateWindow) X(DestroyWindow) X(FillRect) X(FreeSurface)      \
    X(GetCurrentVideoDriver) X(GetDisplayUsableBounds) X(GetError) X(GetMouseFocus)                  \
    X(GetWindowDisplayMode) X(GetWindowFlags) X(GetWindowFromID) X(GetWindowSize) X(GetWindowSurface) \
    X(InitSubSystem) X(MapRGB) X(PeepEvents) X(PumpEvents) X(PushEvent) X(QuitSubSystem)              \
    X(RaiseWindow) X(SetHint) X(SetHintWithPriority) X(SetWindowInputFocus) X(SetWindowMinimumSize)   \
    X(SetWindowTitle) X(ShowCursor) X(ShowWindow) X(UpdateWindowSurface) X(UpdateWindowSurfaceRects)  \
    X(UpperBlitScaled) X(WaitEvent) X(WaitEventTimeout) X(WarpMouseInWindow)

// SDL_syswm.h's, which brings the window systems' own headers along.
struct SDL_SysWMinfo;

namespace sdl {

// SDL_Name is reached as sdl::api().Name.
struct Api {
#define TARNWICK_SDL_MEMBER(name) decltype(&::SDL_##name) name = nullptr;
    TARNWICK_SDL_FUNCTIONS(TARNWICK_SDL_MEMBER)
#undef TARNWICK_SDL_MEMBER
    SDL_bool (*GetWindowWMInfo)(SDL_Window* window, SDL_SysWMinfo* info) = nullptr;
};

// The shared library loaded.
constexpr const char kLibrary[] = "libSDL2-2.0.so.0";

// Loads the library the first time (later calls answer as the first did).
// False, with the reason in plain words in `why`, when it cannot be loaded
// or lacks a function.
bool load(std::string& why);
// The table; only after load() succeeded.
const Api& api();

}  // namespace sdl
