// The application shell: start-up, the frame driver, the main and preview windows and the
// main window procedure. Only the shell's own sources and the tests include it.
#pragma once

#include "platform/winapi.h"

// The class of both the main and the preview window, and the single-instance test.
extern const char kWindowClassName[];

// Start-up and frame driver (winmain.cpp)
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand);
void InitApplication();
void RunFrameLoop();
int RunFrame();

// Main and preview windows (window.cpp)
int CreateMainWindow(HINSTANCE instance);
int ParseScreenSaverArgs();
int RunPreview();
LRESULT CALLBACK PreviewWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Main window procedure (wndproc.cpp)
LRESULT CALLBACK MainWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void OnActivateOrSize(UINT message, WPARAM wParam);
void ToggleFullScreen();

// The black windows over the monitors but the primary (covers.cpp). ShowCovers places one over
// each of them, made the first time, while the display is full screen (else it hides them all);
// OnDisplayChange places them again when they are shown; DestroyCovers goes with the main window.
extern const char kCoverClassName[];
constexpr int kMaxCovers = 8; // monitors beyond the primary that get one
struct CoverTable {
    HWND windows[kMaxCovers]; // in the order the monitors are listed; none where not made
    int shown;                // placed, and to be placed again as the monitors move
    int classRegistered;
};
extern CoverTable Covers;
void ShowCovers();
void HideCovers();
void OnDisplayChange();
void DestroyCovers();
LRESULT CALLBACK CoverWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// The first mouse position seen; x 0 means none yet. Forgotten once the mode is applied at
// start and when the display comes back after a loss.
extern int firstMouseX;
extern int firstMouseY;
