// The slot table, blank slots, colour keys, the clipped blit and reloading lost images.
#include "images/images.h"

#include "app/diag.h"
#include "display/cddraw.h"

#include <cstring>

ImageSlot ImageSlots[ImageSlotCount];
int SlotReloading = 0;

namespace {

void ReleaseSlotSurface(ImageSlot& slot) {
    if (slot.surface) {
        slot.surface->Release();
        slot.surface = nullptr;
    }
}

constexpr int WorkBufferWidth = 640;
constexpr int WorkBufferHeight = 480;

} // namespace

void CreateWorkBuffer() {
    if (!CreateBlankSlot(WorkBufferSlot, WorkBufferWidth, WorkBufferHeight, 1))
        DebugLog("作業用バッファの構築に失敗しました。\n");
}

int CreateBlankSlot(WORD index, int width, int height, int transparent) {
    if (index > WorkBufferSlot) return 0;
    ImageSlot& slot = ImageSlots[index];
    if (index == WorkBufferSlot && slot.surface) return 0;
    ReleaseSlotSurface(slot);
    if (width < 0 || height < 0) return 0;
    slot.width = width;
    slot.height = height;
    if (width == 0 || height == 0) return 1;
    slot.surface = g_DDraw.CreateOffscreen(width, height, 1);
    if (!slot.surface) return 0;

    DDBLTFX fx;
    memset(&fx, 0, sizeof fx);
    fx.dwSize = sizeof fx;
    fx.dwFillColor = g_DDraw.ColorToPixel(slot.surface, RGB(0, 0, 0));
    slot.surface->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
    slot.transparent = transparent;
    return 1;
}

void SetSlotColorKey(WORD index) {
    if (index >= ImageSlotCount) return;
    ImageSlot& slot = ImageSlots[index];
    if (!slot.surface) return; // a fill that made no surface: no key to take
    DDSURFACEDESC desc;
    memset(&desc, 0, sizeof desc);
    desc.dwSize = sizeof desc;
    if (slot.surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr) != DD_OK) return;
    DWORD word;
    memcpy(&word, desc.lpSurface, sizeof word);
    if (g_DDraw.bpp != 32) word &= (1u << g_DDraw.bpp) - 1;
    slot.colorKey = word;
    slot.surface->Unlock(desc.lpSurface);

    DDCOLORKEY key;
    key.dwColorSpaceLowValue = slot.colorKey;
    key.dwColorSpaceHighValue = slot.colorKey;
    slot.surface->SetColorKey(DDCKEY_SRCBLT, &key);
}

int BlitSlot(int x, int y, WORD index, int srcLeft, int srcTop, int srcRight, int srcBottom) {
    if (index >= WorkBufferSlot) return 0;
    ImageSlot& slot = ImageSlots[index];
    if (!slot.surface) return 0;
    if (srcRight == -1) srcRight = srcLeft + slot.width;
    if (srcBottom == -1) srcBottom = srcTop + slot.height;

    if (x < g_DDraw.clipLeft) {
        srcLeft += g_DDraw.clipLeft - x;
        x = g_DDraw.clipLeft;
    }
    if (y < g_DDraw.clipTop) {
        srcTop += g_DDraw.clipTop - y;
        y = g_DDraw.clipTop;
    }
    if (x + (srcRight - srcLeft) > g_DDraw.clipRight) srcRight = g_DDraw.clipRight - x + srcLeft;
    if (y + (srcBottom - srcTop) > g_DDraw.clipBottom) srcBottom = g_DDraw.clipBottom - y + srcTop;
    if (srcRight - srcLeft <= 0 || srcBottom - srcTop <= 0) return 0;

    if (!g_DDraw.back) return 0;
    RECT src = {srcLeft, srcTop, srcRight, srcBottom};
    DWORD flags = slot.transparent ? (DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT) : DDBLTFAST_WAIT;
    HRESULT hr = g_DDraw.back->BltFast((DWORD)x, (DWORD)y, slot.surface, &src, flags);
    if (hr == DD_OK) return 1;
    if (hr == DDERR_SURFACELOST) {
        ReloadSlot(index);
        return 1;
    }
    return 0;
}

namespace {
void LoadSlotAgain(WORD index) {
    ImageSlot& slot = ImageSlots[index];
    if (strstr(slot.name, ".sbm"))
        LoadSbmSlot(index, slot.name, slot.transparent);
    else
        LoadBitmapSlot(index, slot.name, slot.transparent);
}
} // namespace

void ReloadSlot(WORD index) {
    if (index >= WorkBufferSlot) return;
    ImageSlot& slot = ImageSlots[index];
    if (!slot.surface || slot.surface->IsLost() == DD_OK) return;
    slot.surface->Restore();
    DebugLog("BUFFER LOST:BMP[%s]をリロードします。\n", slot.name);
    int remembered = SlotReloading;
    SlotReloading = 1;
    LoadSlotAgain(index);
    SlotReloading = remembered;
}

void ReleaseAllSlots() {
    for (ImageSlot& slot : ImageSlots)
        ReleaseSlotSurface(slot);
}

namespace {
// Which slots held a surface when the display was torn down: those, and only those, are
// filled again on the new DirectDraw object.
bool heldBeforeRebuild[ImageSlotCount];
} // namespace

void ReleaseSlotsBeforeRebuild() {
    for (int i = 0; i < ImageSlotCount; ++i)
        heldBeforeRebuild[i] = ImageSlots[i].surface != nullptr;
    ReleaseAllSlots();
}

void ReloadAllSlots() {
    for (int i = 0; i < ImageSlotCount; ++i) {
        if (!heldBeforeRebuild[i]) continue;
        heldBeforeRebuild[i] = false;
        ImageSlot& slot = ImageSlots[i];
        if (i == WorkBufferSlot) {
            CreateWorkBuffer();
        } else if (slot.name[0]) {
            DebugLog("BUFFER LOST:BMP[%s]をリロードします。\n", slot.name);
            int remembered = SlotReloading;
            SlotReloading = 1;
            LoadSlotAgain((WORD)i);
            SlotReloading = remembered;
        } else {
            // A blank slot comes back blank, at its size.
            CreateBlankSlot((WORD)i, slot.width, slot.height, slot.transparent);
        }
    }
}
