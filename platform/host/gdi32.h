// GDI of the stand-in: device contexts, bitmaps, regions, palettes, pixels.
#pragma once

#include "platform/host/win32_types.h"

#define BLACK_BRUSH 4
#define WHITE_BRUSH 0

// GetDeviceCaps
#define BITSPIXEL 12
#define PLANES 14

// Mix modes
#define R2_BLACK 1
#define R2_COPYPEN 13
#define R2_WHITE 16

// Region types
#define ERROR 0
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3

HGDIOBJ WINAPI GetStockObject(int index);
BOOL WINAPI DeleteObject(HGDIOBJ object);
HDC WINAPI GetDC(HWND hwnd);
int WINAPI ReleaseDC(HWND hwnd, HDC dc);
int WINAPI GetDeviceCaps(HDC dc, int index);
UINT WINAPI GetSystemPaletteEntries(HDC dc, UINT start, UINT count, LPPALETTEENTRY entries);
HRGN WINAPI CreateRectRgn(int left, int top, int right, int bottom);
int WINAPI SelectClipRgn(HDC dc, HRGN region);
int WINAPI SetROP2(HDC dc, int mode);
COLORREF WINAPI SetPixel(HDC dc, int x, int y, COLORREF color);
COLORREF WINAPI GetPixel(HDC dc, int x, int y);
