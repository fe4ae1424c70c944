// The presenter of the live platform: each presentation of the model's screen is compared with
// the one before, and what changed (platform/live/updates.h) is fitted into the target X window
// (platform/live/scaler.h), converted to the window's visual and put with MIT-SHM where the
// server offers it, XPutImage otherwise; one sync a frame. Where the frame is enlarged and the
// server's RENDER scales exactly as the fitting tables do (tried once for each fitting), the
// server does the enlarging: the changed parts go at the frame's own size into a pixmap, and
// from there, scaled, into the window. The whole frame is put after an
// expose, a resize, a new palette or depth, or when most of it changed. At 8 bits the
// palette's colours are allocated in the window's colormap.
#pragma once

#include "platform/host/presenter.h"
#include "platform/live/scaler.h"
#include "platform/live/updates.h"
#include "platform/live/x_connection.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrender.h>

#include <string>
#include <vector>

namespace live {

class MonotonicClock;

class XPresenter : public host::Presenter {
  public:
    // False (with the reason) when the window's visual cannot be drawn on: only TrueColor
    // and 8-bit PseudoColor are.
    bool Open(const XTarget& target, bool showFps, bool verbose, MonotonicClock* clock,
              std::string* problem);
    void Close();
    // The colour depth the program should see for this window: 32, 16 or 8 bits.
    int ProgramDepth() const { return programDepth_; }
    int WindowWidth() const { return windowWidth_; }
    int WindowHeight() const { return windowHeight_; }
    bool UsingSharedMemory() const { return shm_; }

    void Present(const host::ScreenFrame& frame) override;
    // The window changed size (ConfigureNotify): the next frame is fitted anew.
    void Resize(int width, int height);
    // Part of the window needs drawing again (Expose): the last frame is put again.
    void Redraw();
    // Sends what the last frames put, if anything: called as the program goes to sleep after a
    // frame (and by the next frame's sync). The server copies a frame while the program
    // sleeps, and a server woken by the flush does not hold up the end of the program's frame.
    void Flush();
    // A window position in the coordinates of the model's screen (the presented area).
    void ToScreen(int wx, int wy, int* sx, int* sy) const;

  private:
    bool MakeImage(int width, int height);
    void FreeImage();
    void PutAreas(Drawable to, const std::vector<Rect>& areas);
    void Put(GC gc, const Rect& area);
    void PutImage(GC gc, Drawable to, const Rect& area);
    // Shows this window area of the last frame again (and the black around the frame).
    void Show(const Rect& area);
    // Server fitting: chosen for each new fitting; the frame's pixmap and the pictures.
    bool ChooseFitting(const host::ScreenFrame& frame);
    bool ServerScalesExactly(int from, int to, int32_t scale, int32_t offset, bool rows);
    bool MakeFramePixmap(int width, int height);
    void FreeFramePixmap();
    void Composite(const std::vector<Rect>& areas);
    void Composite(const Rect& area);
    void CompositeArea(const Rect& area);
    void FillBars(const Rect& within);
    void EndFrame();
    void ClearImage();
    bool UpdatePalette(const PALETTEENTRY* palette);
    void FreeColors();
    void SharedColors(std::vector<XColor>* out);
    void DrawFps();

    XTarget target_;
    Visual* visual_ = nullptr;
    int depth_ = 0;
    Colormap colormap_ = 0;
    bool indexed_ = false;
    int programDepth_ = 32;
    PixelFormat format_;
    GC gc_ = nullptr;
    GC clipGc_ = nullptr; // puts clipped to the changed parts
    int windowWidth_ = 0, windowHeight_ = 0;
    XImage* image_ = nullptr;
    XShmSegmentInfo segment_ = {};
    bool shm_ = false;
    bool shmOffered_ = false;
    int imageWidth_ = 0, imageHeight_ = 0;
    FrameScaler scaler_;
    FrameUpdates updates_;
    // Server fitting (RENDER 0.6 and a picture format for the visual): the image is of the
    // frame's size, converted 1:1 by frameScaler_, put into framePixmap_ and composited from
    // there through the transform into the window.
    XRenderPictFormat* pictFormat_ = nullptr;
    bool serverFit_ = false;
    FrameScaler frameScaler_;
    Pixmap framePixmap_ = 0;
    Picture framePicture_ = 0, windowPicture_ = 0;
    int pixmapWidth_ = 0, pixmapHeight_ = 0;
    bool windowClipped_ = false;
    std::vector<XRectangle> clip_;
    bool unsent_ = false; // requests of a frame wait in Xlib's buffer
    // More parts than these are put as the whole frame: clipped to (a request of 8 bytes a
    // part), or a put each.
    static constexpr size_t kMostClipped = 4096;
    static constexpr size_t kMostPuts = 256;
    long framesWhole_ = 0, framesInParts_ = 0, framesUnchanged_ = 0, areasPut_ = 0; // -verbose
    int areaLeft_ = 0, areaTop_ = 0;
    // 8 bits: the palette the pixels were allocated for, and the pixels.
    std::vector<PALETTEENTRY> palette_;
    uint32_t indexPixels_[256] = {};
    std::vector<unsigned long> allocated_;
    // -fps
    bool showFps_ = false;
    bool verbose_ = false;
    MonotonicClock* clock_ = nullptr;
    XFontStruct* font_ = nullptr;
    unsigned long textPixel_ = 0, textBackground_ = 0;
    long long fpsSince_ = 0, sleptSince_ = 0;
    int framesSince_ = 0;
    std::string fpsText_;
    Rect fpsArea_; // where the text was drawn last
};

} // namespace live
