// The framework state record and the small calls every subsystem may use.
#pragma once

#include "platform/winapi.h"

typedef int (*FrameProc)();

struct AppStateData {
    HINSTANCE hInstance;
    HWND hWnd;
    RECT clientRect; // client area of the main window, screen coordinates
    int frameInterval; // ms, 0..500
    WORD quitKey;
    int mouseMoved;
    int active;
    int messageBoxUp;
    int closing;
    int cursorPollOn;
    int joystickPollOn;
    int movieShown;
    int use3D;
    int ddDeviceChosen;
    int hw3DChosen;
    int listSelection;
    FrameProc frameProc;
};

extern AppStateData AppState;

void InitFramework();
void SetFrameInterval(int ms);
int SetFrameProc(FrameProc proc);
int SetQuitKey(int vk);
void RequestClose();
int RandomUpTo(unsigned int n);
