// Where the screen goes when a program presents it (a flip, a blit onto a windowed primary):
// nowhere by default (tests read the screen through ScreenImage), or to a live window that a
// live program installs. The presenter gets the pixels as the model holds them.
#pragma once

#include "platform/host/win32_types.h"

#include <cstddef>
#include <cstdint>

namespace host {

struct ScreenFrame {
    int left = 0; // where the area lies on the model's screen
    int top = 0;
    int width = 0; // the area presented
    int height = 0;
    int bpp = 0;                           // 8 (palette index), 16 (565), 24 (BGR), 32 (X8R8G8B8)
    int pitch = 0;                         // bytes from one row to the next
    const uint8_t* bits = nullptr;         // the area's top-left pixel
    const PALETTEENTRY* palette = nullptr; // the 256 colours shown, at 8 bits
    // When known, every pixel of the screen's memory outside the `drawn` rectangles (in the
    // screen's coordinates, not the area's) holds the native value `background`.
    bool drawnKnown = false;
    uint32_t background = 0;
    const RECT* drawn = nullptr;
    size_t drawnCount = 0;
};

class Presenter {
  public:
    virtual ~Presenter() = default;
    // Called with the stand-in's lock held, on the thread that presented.
    virtual void Present(const ScreenFrame& frame) = 0;
};

// From now on presentations go to `presenter`; null: nowhere.
void SetPresenter(Presenter* presenter);
Presenter* InstalledPresenter();

} // namespace host
