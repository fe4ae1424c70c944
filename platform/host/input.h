// Keyboard, cursor and joystick input of the stand-in: GetAsyncKeyState over a scripted key
// table, the cursor and its clip rectangle, and the joystick calls of winmm.
#pragma once

#include "platform/host/win32_types.h"
#include "platform/host/winmm.h"

// Keyboard and mouse buttons
SHORT WINAPI GetAsyncKeyState(int vk);

// Cursor
BOOL WINAPI GetCursorPos(LPPOINT point);
BOOL WINAPI ClipCursor(const RECT* rect);

// Joysticks
#define MAXPNAMELEN 32
#define MAX_JOYSTICKOEMVXDNAME 260

#define JOYERR_BASE 160
#define JOYERR_NOERROR 0
#define JOYERR_PARMS (JOYERR_BASE + 5)
#define JOYERR_NOCANDO (JOYERR_BASE + 6)
#define JOYERR_UNPLUGGED (JOYERR_BASE + 7)

#define JOYSTICKID1 0
#define JOYSTICKID2 1

#define JOY_BUTTON1 0x0001
#define JOY_BUTTON2 0x0002
#define JOY_BUTTON3 0x0004
#define JOY_BUTTON4 0x0008

#define JOY_RETURNX 0x00000001
#define JOY_RETURNY 0x00000002
#define JOY_RETURNZ 0x00000004
#define JOY_RETURNR 0x00000008
#define JOY_RETURNU 0x00000010
#define JOY_RETURNV 0x00000020
#define JOY_RETURNPOV 0x00000040
#define JOY_RETURNBUTTONS 0x00000080
#define JOY_RETURNALL                                                                              \
    (JOY_RETURNX | JOY_RETURNY | JOY_RETURNZ | JOY_RETURNR | JOY_RETURNU | JOY_RETURNV |           \
     JOY_RETURNPOV | JOY_RETURNBUTTONS)

#define JOY_POVCENTERED ((WORD)-1)

// Capabilities: two 16-bit ids, then the name, 32-bit ranges and counts, and two more names;
// 404 bytes with no padding on either build.
struct JOYCAPSA {
    WORD wMid;
    WORD wPid;
    CHAR szPname[MAXPNAMELEN];
    UINT wXmin;
    UINT wXmax;
    UINT wYmin;
    UINT wYmax;
    UINT wZmin;
    UINT wZmax;
    UINT wNumButtons;
    UINT wPeriodMin;
    UINT wPeriodMax;
    UINT wRmin;
    UINT wRmax;
    UINT wUmin;
    UINT wUmax;
    UINT wVmin;
    UINT wVmax;
    UINT wCaps;
    UINT wMaxAxes;
    UINT wNumAxes;
    UINT wMaxButtons;
    CHAR szRegKey[MAXPNAMELEN];
    CHAR szOEMVxD[MAX_JOYSTICKOEMVXDNAME];
};
typedef JOYCAPSA* LPJOYCAPSA;
static_assert(sizeof(JOYCAPSA) == 404, "JOYCAPSA is 404 bytes");

struct JOYINFO {
    UINT wXpos;
    UINT wYpos;
    UINT wZpos;
    UINT wButtons;
};
typedef JOYINFO* LPJOYINFO;
static_assert(sizeof(JOYINFO) == 16, "JOYINFO is 16 bytes");

struct JOYINFOEX {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwXpos;
    DWORD dwYpos;
    DWORD dwZpos;
    DWORD dwRpos;
    DWORD dwUpos;
    DWORD dwVpos;
    DWORD dwButtons;
    DWORD dwButtonNumber;
    DWORD dwPOV;
    DWORD dwReserved1;
    DWORD dwReserved2;
};
typedef JOYINFOEX* LPJOYINFOEX;
static_assert(sizeof(JOYINFOEX) == 52, "JOYINFOEX is 52 bytes");

UINT WINAPI joyGetNumDevs();
MMRESULT WINAPI joyGetDevCapsA(UINT_PTR id, LPJOYCAPSA caps, UINT size);
MMRESULT WINAPI joyGetPos(UINT id, LPJOYINFO info);
MMRESULT WINAPI joyGetPosEx(UINT id, LPJOYINFOEX info);
