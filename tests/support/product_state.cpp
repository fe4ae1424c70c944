// Compiled into each test executable with that executable's build of the product (the
// globals, and the settings behind them, differ from one variant to the next).
#include "tests/support/product_state.h"

#include "app/framework.h"
#include "app/shell.h"
#include "display/cddraw.h"
#include "display/palette.h"
#include "images/images.h"
#include "input/input.h"
#include "scene/scene.h"
#include "tests/support/d3d_state.h"
#include "tests/support/sound_state.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {

// PaletteColors as the program starts with it (constant-initialised, so read before any test).
const std::vector<COLORREF> kStartColors(PaletteColors, PaletteColors + 256);

void ResetImageSlots() {
    ReleaseAllSlots(); // before the display: the slots hold surfaces of its DirectDraw object
    for (ImageSlot& slot : ImageSlots)
        slot = ImageSlot{};
    SlotReloading = 0;
    RemoveSurfaceOwner(ReleaseSlotsBeforeRebuild);
}

// What static termination does to the display object, then a new one as static
// initialisation makes it.
void ResetDisplayObject() {
    g_DDraw.~CDDraw();
    new (&g_DDraw) CDDraw();
}

void ResetPalette() {
    std::copy(kStartColors.begin(), kStartColors.end(), PaletteColors);
    PalettePending = 1;
}

void ResetShell() {
    AppState = AppStateData{};
    firstMouseX = 0;
    firstMouseY = 0;
    Covers = CoverTable{};
}

void ResetInput() {
    memset(KeyStates, 0, sizeof KeyStates);
    ForgetKeyUpNotes();
    memset(Joysticks, 0, sizeof Joysticks);
    CursorPos = POINT{0, 0};
}

void ResetScene() {
    memset(Sprites, 0, sizeof Sprites);
}

} // namespace

void ResetProductState() {
    // In release order: what holds objects of another goes first; the sound and 3D objects,
    // as at static termination, before the display.
    ResetSoundState();
    ResetImageSlots();
    ResetD3DState();
    ResetDisplayObject();
    ResetPalette();
    ResetShell();
    ResetInput();
    ResetScene();
}
