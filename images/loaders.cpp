// Loading bitmaps (files and resources) and SBM files into image slots.
#include "images/images.h"
#include "images/sbm.h"

#include "app/diag.h"
#include "display/cddraw.h"
#include "display/palette.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

static_assert(sizeof(void*) != 4 || sizeof(BITMAP) == 24, "GetObjectA fills 24 bytes");
static_assert(sizeof(BITMAPINFOHEADER) == 40, "biSize 40");

namespace {

constexpr size_t SlotNameMax = sizeof(ImageSlot::name) - 1;

// Empties the slot and records the name it is loaded under. The name may be the slot's own
// (a reload); a name that does not fit is not recorded at all and the load fails.
bool BeginLoad(ImageSlot& slot, const char* name) {
    if (slot.surface) {
        slot.surface->Release();
        slot.surface = nullptr;
    }
    size_t length = strnlen(name, SlotNameMax + 1);
    if (length > SlotNameMax) {
        slot.name[0] = '\0';
        return false;
    }
    if (name != slot.name) memmove(slot.name, name, length + 1);
    return true;
}

// The slot's surface after FillSlotFromBitmap: a key is taken only from a surface that exists.
int FinishLoad(WORD index, int transparent) {
    ImageSlot& slot = ImageSlots[index];
    if (!slot.surface) {
        DebugLog("画像[%s]のサーフェイスを作成できませんでした。\n", slot.name);
        return 0;
    }
    SetSlotColorKey(index);
    slot.transparent = transparent;
    return 1;
}

// The header, then the three streams it announces, into one buffer (bytes after the red
// stream are not read). On anything but SbmOk nothing is kept.
SbmResult ReadSbmFile(FILE* f, std::unique_ptr<uint8_t[]>* data, size_t* size) {
    uint8_t head[SbmHeaderSize];
    size_t got = fread(head, 1, sizeof head, f);
    SbmHeader header;
    SbmResult r = ReadSbmHeader(head, got, &header);
    if (r != SbmOk) return r;
    // A header that announces more than the file holds is refused before anything is allocated.
    long here = ftell(f);
    if (here < 0 || fseek(f, 0, SEEK_END) != 0) return SbmMalformed;
    long end = ftell(f);
    if (end < here || (unsigned long)(end - here) < header.streamBytes ||
        fseek(f, here, SEEK_SET) != 0)
        return SbmMalformed;
    size_t total = SbmHeaderSize + header.streamBytes;
    data->reset(new (std::nothrow) uint8_t[total]);
    if (!*data) return SbmNoMemory;
    memcpy(data->get(), head, SbmHeaderSize);
    if (fread(data->get() + SbmHeaderSize, 1, header.streamBytes, f) != header.streamBytes) {
        data->reset();
        return SbmMalformed;
    }
    *size = total;
    return SbmOk;
}

// An empty slot rather than a surface the picture never reached: a blank one would key
// itself out whole.
void DropSlotSurface(ImageSlot& slot) {
    slot.surface->Release();
    slot.surface = nullptr;
}

} // namespace

int LoadBitmapSlot(WORD index, const char* name, int transparent) {
    if (index >= WorkBufferSlot) return 0;
    ImageSlot& slot = ImageSlots[index];
    if (!BeginLoad(slot, name)) {
        DebugLog("BMP[%s]のオープンに失敗しました。\n", name);
        return 0;
    }
    HBITMAP bitmap;
    if (strchr(slot.name, '.'))
        bitmap = (HBITMAP)LoadImageA(nullptr, slot.name, IMAGE_BITMAP, 0, 0,
                                     LR_CREATEDIBSECTION | LR_LOADFROMFILE);
    else
        bitmap = (HBITMAP)LoadImageA(GetModuleHandleA(nullptr), slot.name, IMAGE_BITMAP, 0, 0,
                                     LR_CREATEDIBSECTION);
    if (!bitmap) {
        DebugLog("BMP[%s]のオープンに失敗しました。\n", slot.name);
        return 0;
    }
    FillSlotFromBitmap(index, bitmap);
    DeleteObject(bitmap);
    return FinishLoad(index, transparent);
}

void FillSlotFromBitmap(WORD index, HBITMAP bitmap) {
    ImageSlot& slot = ImageSlots[index];
    BITMAP info;
    memset(&info, 0, sizeof info);
    GetObjectA(bitmap, sizeof info, &info);
    slot.width = info.bmWidth;
    slot.height = info.bmHeight;

    slot.surface = g_DDraw.CreateOffscreen(slot.width, slot.height, SlotReloading ? 0 : 1);
    if (!slot.surface) return;
    HDC surfaceDC = nullptr;
    if (slot.surface->GetDC(&surfaceDC) != DD_OK) {
        DropSlotSurface(slot);
        return;
    }
    HDC memoryDC = CreateCompatibleDC(surfaceDC);
    HGDIOBJ previous = memoryDC ? SelectObject(memoryDC, bitmap) : nullptr;
    BOOL copied = FALSE;
    if (previous) {
        if (g_DDraw.bpp == 8) {
            if (PalettePending == 1 && info.bmBitsPixel == 8) {
                RGBQUAD* table =
                    (RGBQUAD*)GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, 256 * sizeof(RGBQUAD));
                // A bitmap without a colour table (a device-dependent one) leaves the palette
                // alone.
                if (table && GetDIBColorTable(memoryDC, 0, 256, table) > 0) {
                    g_DDraw.ReleasePalette();
                    g_DDraw.BuildPalette(table);
                    PalettePending = 0;
                }
                if (table) GlobalFree(table);
            } else if (PalettePending == 1) {
                DebugLog("パレット取得に失敗しました。ビットマップが256色以外です。\n");
            }
        }
        copied = BitBlt(surfaceDC, 0, 0, slot.width, slot.height, memoryDC, 0, 0, SRCCOPY);
        SelectObject(memoryDC, previous);
    }
    if (memoryDC) DeleteDC(memoryDC);
    slot.surface->ReleaseDC(surfaceDC);
    if (!copied) DropSlotSurface(slot);
}

int LoadSbmSlot(WORD index, const char* name, int transparent) {
    if (index >= WorkBufferSlot) return 0;
    ImageSlot& slot = ImageSlots[index];
    if (!BeginLoad(slot, name)) {
        DebugLog("SBM[%s]のオープンに失敗しました。\n", name);
        return 0;
    }
    FILE* f = fopen(slot.name, "rb");
    if (!f) {
        DebugLog("SBM[%s]のオープンに失敗しました。\n", slot.name);
        return 0;
    }
    std::unique_ptr<uint8_t[]> file;
    size_t fileSize = 0;
    SbmResult result = ReadSbmFile(f, &file, &fileSize);
    fclose(f);

    SbmImage image;
    if (result == SbmOk) result = DecodeSbm(file.get(), fileSize, &image);
    file.reset();
    if (result == SbmNotSbm) {
        DebugLog(SbmNotSbmMessage, slot.name);
        return 0;
    }
    if (result != SbmOk) {
        DebugLog(SbmMalformedMessage, slot.name);
        return 0;
    }

    BITMAPINFOHEADER header;
    memset(&header, 0, sizeof header);
    header.biSize = sizeof header;
    header.biWidth = image.width;
    header.biHeight = image.height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    header.biSizeImage = (DWORD)image.pixelBytes;

    // The back buffer's context makes the bitmap in the display's format; without one (no
    // back buffer, or a lost one) no bitmap of the right format can be made.
    HDC dc = g_DDraw.GetBackDC();
    HBITMAP bitmap = nullptr;
    if (dc) {
        bitmap = CreateDIBitmap(dc, &header, CBM_INIT, image.pixels.get(),
                                (const BITMAPINFO*)&header, DIB_RGB_COLORS);
        g_DDraw.ReleaseBackDC(dc);
    }
    if (!bitmap) {
        DebugLog("SBM[%s]の展開に失敗しました。\n", slot.name);
        return 0;
    }
    FillSlotFromBitmap(index, bitmap);
    DeleteObject(bitmap);
    return FinishLoad(index, transparent);
}
