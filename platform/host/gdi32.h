// GDI of the stand-in: device contexts, bitmaps, regions, palettes, pixels.
#pragma once

#include "platform/host/win32_types.h"

#define BLACK_BRUSH 4
#define WHITE_BRUSH 0

HGDIOBJ WINAPI GetStockObject(int index);
BOOL WINAPI DeleteObject(HGDIOBJ object);
HDC WINAPI GetDC(HWND hwnd);
int WINAPI ReleaseDC(HWND hwnd, HDC dc);
