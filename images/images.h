// The image slot table: off-screen surfaces by index, colour-keyed clipped blits onto the
// back buffer, and loading from bitmaps (files or resources) and SBM files.
#pragma once

#include "platform/winapi.h"

struct ImageSlot {
    IDirectDrawSurface* surface; // owned; none when the slot is empty
    int width;
    int height;
    DWORD colorKey; // native pixel value of the display format
    int transparent;
    char name[256]; // file path or resource name, at most 255 characters
};

constexpr int ImageSlotCount = 257;
constexpr WORD WorkBufferSlot = 256;

extern ImageSlot ImageSlots[ImageSlotCount];
extern int SlotReloading;

void CreateWorkBuffer();
int CreateBlankSlot(WORD index, int width, int height, int transparent);
void SetSlotColorKey(WORD index);
int BlitSlot(int x, int y, WORD index, int srcLeft, int srcTop, int srcRight, int srcBottom);
void ReloadSlot(WORD index);
void ReleaseAllSlots();

// Around a rebuild of the display on a new DirectDraw object: the slots give up their
// surfaces while the old object still exists; once the new one works, every slot that held a
// surface is filled again (a named one loads its picture, the work buffer and other blank
// slots are made blank), so no slot keeps a surface of the released object.
void ReleaseSlotsBeforeRebuild();
void ReloadAllSlots();

int LoadBitmapSlot(WORD index, const char* name, int transparent);
int LoadSbmSlot(WORD index, const char* name, int transparent);
void FillSlotFromBitmap(WORD index, HBITMAP bitmap);
