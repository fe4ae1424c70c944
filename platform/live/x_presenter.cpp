// Putting the model's screen into an X window.
#include "platform/live/x_presenter.h"

#include "platform/live/monotonic_clock.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace live {

bool XPresenter::Open(const XTarget& target, bool showFps, bool verbose, MonotonicClock* clock,
                      std::string* problem) {
    target_ = target;
    Display* d = target.display;
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, target.window, &a)) {
        *problem = "the window cannot be read";
        return false;
    }
    visual_ = a.visual;
    depth_ = a.depth;
    colormap_ = a.colormap ? a.colormap : DefaultColormapOfScreen(a.screen);
    windowWidth_ = a.width;
    windowHeight_ = a.height;
    int cls = visual_->c_class;
    if (cls == PseudoColor && depth_ == 8) {
        indexed_ = true;
        programDepth_ = 8;
        format_ = PixelFormat{1, 0, 0, 0};
    } else if (cls == TrueColor) {
        programDepth_ = depth_ >= 24 ? 32 : 16;
        format_.red = (uint32_t)visual_->red_mask;
        format_.green = (uint32_t)visual_->green_mask;
        format_.blue = (uint32_t)visual_->blue_mask;
        format_.bytes = 0;
        int count = 0;
        XPixmapFormatValues* formats = XListPixmapFormats(d, &count);
        for (int i = 0; i < count; ++i)
            if (formats[i].depth == depth_) format_.bytes = formats[i].bits_per_pixel / 8;
        if (formats) XFree(formats);
        if (format_.bytes < 1 || format_.bytes > 4) {
            *problem = "the window's pixels are not whole bytes";
            return false;
        }
    } else {
        char text[96];
        snprintf(text, sizeof text, "a %d-bit window of visual class %d is not supported", depth_,
                 cls);
        *problem = text;
        return false;
    }
    gc_ = XCreateGC(d, target.window, 0, nullptr);
    clipGc_ = XCreateGC(d, target.window, 0, nullptr);
    // Shared memory needs the server on this machine and pixels in our byte order.
    int major = 0, minor = 0;
    Bool pixmaps = False;
    shmOffered_ = XShmQueryVersion(d, &major, &minor, &pixmaps) && ImageByteOrder(d) == LSBFirst;
    showFps_ = showFps;
    verbose_ = verbose;
    clock_ = clock;
    if (showFps_) {
        font_ = XLoadQueryFont(d, "fixed");
        textPixel_ = WhitePixelOfScreen(a.screen);
        textBackground_ = BlackPixelOfScreen(a.screen);
        fpsSince_ = clock_ ? clock_->Microseconds() : 0;
    }
    return MakeImage();
}

void XPresenter::Close() {
    if (!target_.display) return;
    if (verbose_)
        fprintf(stderr,
                "hanerukao: %ld frames presented: %ld whole, %ld in parts (%ld areas), %ld "
                "unchanged\n",
                framesWhole_ + framesInParts_ + framesUnchanged_, framesWhole_, framesInParts_,
                areasPut_, framesUnchanged_);
    if (!ConnectionLost()) {
        FreeImage();
        FreeColors();
        if (font_) XFreeFont(target_.display, font_);
        if (gc_) XFreeGC(target_.display, gc_);
        if (clipGc_) XFreeGC(target_.display, clipGc_);
    }
    font_ = nullptr;
    gc_ = clipGc_ = nullptr;
    target_ = XTarget{};
}

bool XPresenter::MakeImage() {
    Display* d = target_.display;
    FreeImage();
    if (windowWidth_ <= 0 || windowHeight_ <= 0) return true; // nothing to draw into yet
    shm_ = false;
    if (shmOffered_) {
        image_ = XShmCreateImage(d, visual_, (unsigned)depth_, ZPixmap, nullptr, &segment_,
                                 (unsigned)windowWidth_, (unsigned)windowHeight_);
        if (image_) {
            segment_.shmid = shmget(IPC_PRIVATE, (size_t)image_->bytes_per_line * image_->height,
                                    IPC_CREAT | 0600);
            segment_.shmaddr =
                segment_.shmid >= 0 ? (char*)shmat(segment_.shmid, nullptr, 0) : (char*)-1;
            bool attached = false;
            if (segment_.shmaddr != (char*)-1) {
                image_->data = segment_.shmaddr;
                segment_.readOnly = False;
                // A server on another machine answers BadAccess: caught, then the plain way.
                ErrorTrap trap(d);
                XShmAttach(d, &segment_);
                attached = !trap.Failed();
            }
            // Marked for removal at once: the segment goes with the last detach, even when
            // this process is killed.
            if (segment_.shmid >= 0) shmctl(segment_.shmid, IPC_RMID, nullptr);
            if (attached) {
                shm_ = true;
            } else {
                if (segment_.shmaddr != (char*)-1) shmdt(segment_.shmaddr);
                image_->data = nullptr;
                XDestroyImage(image_);
                image_ = nullptr;
                shmOffered_ = false; // not again for this connection
            }
        }
    }
    if (!image_) {
        image_ = XCreateImage(d, visual_, (unsigned)depth_, ZPixmap, 0, nullptr,
                              (unsigned)windowWidth_, (unsigned)windowHeight_, 32, 0);
        if (!image_) return false;
        image_->data = (char*)calloc((size_t)image_->bytes_per_line, (size_t)image_->height);
        if (!image_->data) {
            XDestroyImage(image_);
            image_ = nullptr;
            return false;
        }
    }
    image_->byte_order = LSBFirst; // pixels are written in this machine's order
    // Shared memory makes a rectangle of the picture cheap to put, clipped to many small ones;
    // without it each one is a request of its own, so there are fewer, larger ones. Bands of 4
    // rows rather than 2: half the clip rectangles, a quarter less CPU for the hack and its
    // server in a 640x480 window, the same on larger screens (measured).
    if (shm_)
        updates_.SetGrid(4, 8, kMostClipped);
    else
        updates_.SetGrid(8, 8, kMostPuts);
    updates_.NewImage();
    fpsArea_ = Rect{};
    ClearImage(); // black around the frame: 0 in direct colour, at 8 bits the colormap's
    scaler_ = FrameScaler{};
    return true;
}

void XPresenter::FreeImage() {
    if (!image_) return;
    if (shm_) {
        if (!ConnectionLost()) XShmDetach(target_.display, &segment_);
        shmdt(segment_.shmaddr);
        image_->data = nullptr;
    }
    XDestroyImage(image_); // frees calloc'ed data
    image_ = nullptr;
    shm_ = false;
}

void XPresenter::FreeColors() {
    if (!allocated_.empty() && !ConnectionLost())
        XFreeColors(target_.display, colormap_, allocated_.data(), (int)allocated_.size(), 0);
    allocated_.clear();
    palette_.clear();
}

// The palette's colours as pixels of the window's colormap: each distinct colour allocated
// once; when the colormap is full, the nearest colour it holds. True when the palette changed.
bool XPresenter::UpdatePalette(const PALETTEENTRY* palette) {
    if (!palette) return false;
    if (palette_.size() == 256 && memcmp(palette_.data(), palette, 256 * sizeof *palette) == 0)
        return false;
    Display* d = target_.display;
    if (!indexed_) {
        for (int i = 0; i < 256; ++i)
            indexPixels_[i] =
                PackColor(format_, palette[i].peRed, palette[i].peGreen, palette[i].peBlue);
    } else {
        FreeColors();
        std::vector<XColor> shared;
        bool sharedKnown = false;
        for (int i = 0; i < 256; ++i) {
            bool done = false;
            for (int j = 0; j < i && !done; ++j)
                if (palette[j].peRed == palette[i].peRed &&
                    palette[j].peGreen == palette[i].peGreen &&
                    palette[j].peBlue == palette[i].peBlue) {
                    indexPixels_[i] = indexPixels_[j];
                    done = true;
                }
            if (done) continue;
            XColor c = {};
            c.red = (unsigned short)(palette[i].peRed * 257);
            c.green = (unsigned short)(palette[i].peGreen * 257);
            c.blue = (unsigned short)(palette[i].peBlue * 257);
            c.flags = DoRed | DoGreen | DoBlue;
            if (XAllocColor(d, colormap_, &c)) {
                allocated_.push_back(c.pixel);
                indexPixels_[i] = (uint32_t)c.pixel;
                continue;
            }
            if (verbose_)
                fprintf(stderr, "hanerukao: no colour cell for %d,%d,%d: the nearest one is used\n",
                        palette[i].peRed, palette[i].peGreen, palette[i].peBlue);
            if (!sharedKnown) {
                SharedColors(&shared);
                sharedKnown = true;
            }
            long best = -1;
            for (const XColor& k : shared) {
                long dr = (k.red >> 8) - palette[i].peRed, dg = (k.green >> 8) - palette[i].peGreen,
                     db = (k.blue >> 8) - palette[i].peBlue;
                long dist = dr * dr + dg * dg + db * db;
                if (best < 0 || dist < best) {
                    best = dist;
                    indexPixels_[i] = (uint32_t)k.pixel;
                }
            }
        }
    }
    palette_.assign(palette, palette + 256);
    scaler_.SetIndexPixels(indexPixels_);
    return true;
}

// The colours a full colormap can share: each colour a cell shows that allocates read-only (a
// free cell may hold any stale colour, and a writable one may change under us; allocating
// finds a read-only cell of that colour or fails). Each one found is held until the palette
// changes.
void XPresenter::SharedColors(std::vector<XColor>* out) {
    Display* d = target_.display;
    std::vector<XColor> cells((size_t)1 << depth_);
    for (size_t k = 0; k < cells.size(); ++k)
        cells[k].pixel = k;
    XQueryColors(d, colormap_, cells.data(), (int)cells.size());
    for (XColor c : cells) {
        c.flags = DoRed | DoGreen | DoBlue;
        if (!XAllocColor(d, colormap_, &c)) continue;
        allocated_.push_back(c.pixel);
        out->push_back(c); // the cell read, or another one of the same colour
    }
}

void XPresenter::Present(const host::ScreenFrame& f) {
    if (Finished() || !image_) return;
    // One round trip a frame, before the image is drawn again: the server has taken the last
    // frame's puts out of the shared image, and a dead window or connection shows up now. The
    // server copies a frame while the program sleeps, not while it waits.
    XSync(target_.display, False);
    unsent_ = false;
    if (Finished()) return;
    const bool refitted =
        scaler_.Prepare(f.width, f.height, f.bpp, windowWidth_, windowHeight_, format_);
    if (refitted) {
        ClearImage();                         // the black around the frame
        scaler_.SetIndexPixels(indexPixels_); // the new tables want the pixels already chosen
    }
    const bool newPalette = f.bpp == 8 && UpdatePalette(f.palette);
    areaLeft_ = f.left;
    areaTop_ = f.top;
    uint8_t* pixels = (uint8_t*)image_->data;
    switch (updates_.Next(f, scaler_, refitted, newPalette)) {
    case FramePut::kWindow:
        scaler_.Draw(f, pixels, image_->bytes_per_line);
        Put(gc_, Rect{0, 0, windowWidth_, windowHeight_});
        ++framesWhole_;
        break;
    case FramePut::kFrame:
        scaler_.Draw(f, pixels, image_->bytes_per_line);
        Put(gc_, scaler_.Where());
        ++framesWhole_;
        break;
    case FramePut::kAreas: {
        const std::vector<Rect>& areas = updates_.Areas();
        scaler_.Draw(f, pixels, image_->bytes_per_line, areas.data(), areas.size());
        PutAreas(areas);
        ++framesInParts_;
        areasPut_ += (long)areas.size();
        break;
    }
    case FramePut::kNothing:
        ++framesUnchanged_;
        break;
    }
    EndFrame();
}

// The window areas that show the changed parts: with shared memory one put of the rectangle
// around them all, clipped to them (the server copies only those, in one request); without,
// a put for each.
void XPresenter::PutAreas(const std::vector<Rect>& areas) {
    if (areas.empty()) return;
    if (!shm_) {
        for (const Rect& r : areas)
            Put(gc_, r);
        return;
    }
    clip_.clear();
    int x0 = windowWidth_, y0 = windowHeight_, x1 = 0, y1 = 0;
    for (const Rect& r : areas) {
        clip_.push_back(
            XRectangle{(short)r.x, (short)r.y, (unsigned short)r.width, (unsigned short)r.height});
        x0 = std::min(x0, r.x);
        y0 = std::min(y0, r.y);
        x1 = std::max(x1, r.x + r.width);
        y1 = std::max(y1, r.y + r.height);
    }
    // The parts come in bands from the top, left to right in each, and stay so in the window.
    XSetClipRectangles(target_.display, clipGc_, 0, 0, clip_.data(), (int)clip_.size(), YXBanded);
    Put(clipGc_, Rect{x0, y0, x1 - x0, y1 - y0});
}

void XPresenter::ClearImage() {
    uint8_t black =
        indexed_ ? (uint8_t)BlackPixel(target_.display, DefaultScreen(target_.display)) : 0;
    memset(image_->data, black, (size_t)image_->bytes_per_line * (size_t)image_->height);
}

void XPresenter::Put(GC gc, const Rect& r) {
    Display* d = target_.display;
    if (r.width <= 0 || r.height <= 0) return;
    if (shm_)
        XShmPutImage(d, target_.window, gc, image_, r.x, r.y, r.x, r.y, (unsigned)r.width,
                     (unsigned)r.height, False);
    else
        XPutImage(d, target_.window, gc, image_, r.x, r.y, r.x, r.y, (unsigned)r.width,
                  (unsigned)r.height);
}

void XPresenter::EndFrame() {
    if (showFps_) DrawFps();
    unsent_ = true; // sent as the program goes to sleep; the sync comes with the next frame
}

void XPresenter::Flush() {
    if (!unsent_ || !target_.display || Finished()) return;
    XFlush(target_.display);
    unsent_ = false;
}

void XPresenter::DrawFps() {
    if (!clock_) return;
    long long now = clock_->Microseconds();
    ++framesSince_;
    if (now - fpsSince_ >= 1000000) {
        long long slept = clock_->SleptMicroseconds();
        double seconds = (double)(now - fpsSince_) / 1e6;
        double load = 1.0 - (double)(slept - sleptSince_) / (double)(now - fpsSince_);
        char text[64];
        snprintf(text, sizeof text, "%.1f fps, load %d%%", framesSince_ / seconds,
                 (int)(load < 0 ? 0 : load * 100 + 0.5));
        fpsText_ = text;
        fpsSince_ = now;
        sleptSince_ = slept;
        framesSince_ = 0;
    }
    if (!font_ || fpsText_.empty()) return;
    const int width = XTextWidth(font_, fpsText_.c_str(), (int)fpsText_.size());
    const int baseline = windowHeight_ - 4 - font_->descent;
    // The part of it inside the window: the image has no more.
    const int top = std::max(0, baseline - font_->ascent);
    const Rect area{4, top, std::max(0, std::min(width, windowWidth_ - 4)),
                    std::max(0, std::min(baseline + font_->descent, windowHeight_) - top)};
    // Frames put in parts leave a longer text's end on the window: the picture under it again.
    if (area.width < fpsArea_.width) Put(gc_, fpsArea_);
    fpsArea_ = area;
    XSetFont(target_.display, gc_, font_->fid);
    XSetForeground(target_.display, gc_, textPixel_);
    XSetBackground(target_.display, gc_, textBackground_);
    XDrawImageString(target_.display, target_.window, gc_, 4, baseline, fpsText_.c_str(),
                     (int)fpsText_.size());
}

void XPresenter::Resize(int width, int height) {
    if (width == windowWidth_ && height == windowHeight_) return;
    windowWidth_ = width;
    windowHeight_ = height;
    if (!Finished()) MakeImage();
}

void XPresenter::Redraw() {
    if (Finished() || !image_ || !updates_.HasFrame()) return;
    Put(gc_, Rect{0, 0, windowWidth_, windowHeight_});
    EndFrame();
}

void XPresenter::ToScreen(int wx, int wy, int* sx, int* sy) const {
    int fx = 0, fy = 0;
    scaler_.ToFrame(wx, wy, &fx, &fy);
    *sx = areaLeft_ + fx;
    *sy = areaTop_ + fy;
}

} // namespace live
