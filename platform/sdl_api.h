// The SDL functions the window backend uses, reached through a table filled
// when the window backend first starts: libSDL2 and the desktop libraries
// it brings are loaded then, so a headless run never loads them. SDL's
// headers still give the types and constants.
#pragma once

#include <SDL.h>

#include <string>

#define TARNWICK_SDL_FUNCTIONS(X)                                                                   \
    X(CreateRenderer) X(CreateTexture) X(CreateWindow) X(DestroyRenderer) X(DestroyTexture)        \
    X(DestroyWindow) X(GetCurrentVideoDriver) X(GetDisplayUsableBounds) X(GetError)                \
    X(GetMouseFocus) X(GetWindowDisplayMode) X(GetWindowFlags) X(GetWindowFromID) X(InitSubSystem) \
    X(PollEvent) X(PumpEvents) X(PushEvent) X(QuitSubSystem) X(RaiseWindow) X(RenderClear)         \
    X(RenderCopy) X(RenderLogicalToWindow) X(RenderPresent) X(RenderSetIntegerScale)               \
    X(RenderSetLogicalSize) X(SetHint) X(SetHintWithPriority) X(SetRenderDrawColor)                \
    X(SetWindowInputFocus) X(SetWindowMinimumSize) X(SetWindowTitle) X(ShowCursor) X(ShowWindow)   \
    X(UpdateTexture) X(WaitEvent) X(WaitEventTimeout) X(WarpMouseInWindow)

namespace sdl {

// SDL_Name is reached as sdl::api().Name.
struct Api {
#define TARNWICK_SDL_MEMBER(name) decltype(&::SDL_##name) name = nullptr;
    TARNWICK_SDL_FUNCTIONS(TARNWICK_SDL_MEMBER)
#undef TARNWICK_SDL_MEMBER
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
