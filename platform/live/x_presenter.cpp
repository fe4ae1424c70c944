// Putting the model's screen into an X window.
#include "platform/live/x_presenter.h"

#include "platform/live/monotonic_clock.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace live {
namespace {

// The areas as an X clip list; returns the rectangle around them.
Rect ClipList(const std::vector<Rect>& areas, std::vector<XRectangle>* list) {
    list->clear();
    int x0 = INT_MAX, y0 = INT_MAX, x1 = INT_MIN, y1 = INT_MIN;
    for (const Rect& r : areas) {
        list->push_back(
            XRectangle{(short)r.x, (short)r.y, (unsigned short)r.width, (unsigned short)r.height});
        x0 = std::min(x0, r.x);
        y0 = std::min(y0, r.y);
        x1 = std::max(x1, r.x + r.width);
        y1 = std::max(y1, r.y + r.height);
    }
    return areas.empty() ? Rect{} : Rect{x0, y0, x1 - x0, y1 - y0};
}

Rect Intersect(const Rect& a, const Rect& b) {
    const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const int x1 = std::min(a.x + a.width, b.x + b.width);
    const int y1 = std::min(a.y + a.height, b.y + b.height);
    return x1 > x0 && y1 > y0 ? Rect{x0, y0, x1 - x0, y1 - y0} : Rect{};
}

} // namespace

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
    // RENDER 0.6 has transforms and filters; a server without it, or with no picture format
    // for the visual, leaves the fitting to the program.
    int renderEvents = 0, renderErrors = 0, renderMajor = 0, renderMinor = 0;
    pictFormat_ = nullptr;
    if (!indexed_ && XRenderQueryExtension(d, &renderEvents, &renderErrors) &&
        XRenderQueryVersion(d, &renderMajor, &renderMinor) &&
        (renderMajor > 0 || renderMinor >= 6))
        pictFormat_ = XRenderFindVisualFormat(d, visual_);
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
    scaler_ = FrameScaler{};
    serverFit_ = false;
    return MakeImage(windowWidth_, windowHeight_);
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
        FreeFramePixmap();
        // A window's pictures go with the window, which its owner may destroy at any moment
        // (the daemon does as it ends the hack): a picture gone with it is no error of ours.
        if (windowPicture_ && !TargetGone()) {
            ErrorTrap trap(target_.display);
            XRenderFreePicture(target_.display, windowPicture_);
        }
        FreeImage();
        FreeColors();
        if (font_) XFreeFont(target_.display, font_);
        if (gc_) XFreeGC(target_.display, gc_);
        if (clipGc_) XFreeGC(target_.display, clipGc_);
    }
    font_ = nullptr;
    gc_ = clipGc_ = nullptr;
    framePixmap_ = 0;
    framePicture_ = windowPicture_ = 0;
    serverFit_ = false;
    target_ = XTarget{};
}

bool XPresenter::MakeImage(int width, int height) {
    Display* d = target_.display;
    FreeImage();
    imageWidth_ = width;
    imageHeight_ = height;
    if (width <= 0 || height <= 0) return true; // nothing to draw into yet
    shm_ = false;
    if (shmOffered_) {
        image_ = XShmCreateImage(d, visual_, (unsigned)depth_, ZPixmap, nullptr, &segment_,
                                 (unsigned)width, (unsigned)height);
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
        image_ = XCreateImage(d, visual_, (unsigned)depth_, ZPixmap, 0, nullptr, (unsigned)width,
                              (unsigned)height, 32, 0);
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
    frameScaler_.SetIndexPixels(indexPixels_);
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
        if (!ChooseFitting(f) || !image_) return;
        ClearImage();                         // the black around the frame
        updates_.NewImage();
        scaler_.SetIndexPixels(indexPixels_); // the new tables want the pixels already chosen
        frameScaler_.SetIndexPixels(indexPixels_);
    }
    const bool newPalette = f.bpp == 8 && UpdatePalette(f.palette);
    areaLeft_ = f.left;
    areaTop_ = f.top;
    uint8_t* pixels = (uint8_t*)image_->data;
    const int pitch = image_->bytes_per_line;
    // Where the image shows the frame's own bytes, the comparison keeps the frame there: what
    // it copies of each frame is the drawing, with no copy of its own to keep as well.
    const FrameScaler& drawing = serverFit_ ? frameScaler_ : scaler_;
    const bool asIs = drawing.CopiesAsIs();
    const Rect& at = drawing.Where();
    updates_.KeepIn(asIs ? pixels + (size_t)at.y * pitch + (size_t)at.x * 4 : nullptr,
                    (size_t)pitch);
    const FramePut put = updates_.Next(f, scaler_, refitted, newPalette);
    if (serverFit_) {
        const Rect whole{0, 0, f.width, f.height};
        switch (put) {
        case FramePut::kWindow:
        case FramePut::kFrame:
            if (!asIs) frameScaler_.Draw(f, pixels, pitch);
            PutImage(gc_, framePixmap_, whole);
            if (put == FramePut::kWindow) FillBars(Rect{0, 0, windowWidth_, windowHeight_});
            Composite(scaler_.Where());
            ++framesWhole_;
            break;
        case FramePut::kAreas: {
            const std::vector<Rect>& parts = updates_.Parts();
            if (!asIs) frameScaler_.Draw(f, pixels, pitch, parts.data(), parts.size());
            PutAreas(framePixmap_, parts);
            Composite(updates_.Areas());
            ++framesInParts_;
            areasPut_ += (long)updates_.Areas().size();
            break;
        }
        case FramePut::kNothing:
            ++framesUnchanged_;
            break;
        }
        EndFrame();
        return;
    }
    switch (put) {
    case FramePut::kWindow:
        if (!asIs) scaler_.Draw(f, pixels, pitch);
        Put(gc_, Rect{0, 0, windowWidth_, windowHeight_});
        ++framesWhole_;
        break;
    case FramePut::kFrame:
        if (!asIs) scaler_.Draw(f, pixels, pitch);
        Put(gc_, scaler_.Where());
        ++framesWhole_;
        break;
    case FramePut::kAreas: {
        const std::vector<Rect>& areas = updates_.Areas();
        if (!asIs) scaler_.Draw(f, pixels, pitch, areas.data(), areas.size());
        PutAreas(target_.window, areas);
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

// These areas of the image, into the window or the frame's pixmap: with shared memory one put
// of the rectangle around them all, clipped to them (the server copies only those, in one
// request); without, a put for each.
void XPresenter::PutAreas(Drawable to, const std::vector<Rect>& areas) {
    if (areas.empty()) return;
    if (!shm_) {
        for (const Rect& r : areas)
            PutImage(gc_, to, r);
        return;
    }
    const Rect around = ClipList(areas, &clip_);
    // The parts come in bands from the top, left to right in each, and stay so in the window.
    XSetClipRectangles(target_.display, clipGc_, 0, 0, clip_.data(), (int)clip_.size(), YXBanded);
    PutImage(clipGc_, to, around);
}

void XPresenter::ClearImage() {
    uint8_t black =
        indexed_ ? (uint8_t)BlackPixel(target_.display, DefaultScreen(target_.display)) : 0;
    memset(image_->data, black, (size_t)image_->bytes_per_line * (size_t)image_->height);
}

void XPresenter::Put(GC gc, const Rect& r) {
    PutImage(gc, target_.window, r);
}

void XPresenter::PutImage(GC gc, Drawable to, const Rect& r) {
    Display* d = target_.display;
    if (r.width <= 0 || r.height <= 0) return;
    if (shm_)
        XShmPutImage(d, to, gc, image_, r.x, r.y, r.x, r.y, (unsigned)r.width, (unsigned)r.height,
                     False);
    else
        XPutImage(d, to, gc, image_, r.x, r.y, r.x, r.y, (unsigned)r.width, (unsigned)r.height);
}

void XPresenter::Show(const Rect& area) {
    if (!serverFit_) {
        Put(gc_, area);
        return;
    }
    FillBars(area);
    Composite(area);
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
    if (area.width < fpsArea_.width) Show(fpsArea_);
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
    scaler_ = FrameScaler{}; // fitted anew by the next frame
    updates_.NewImage();
    // The server's fitting keeps its frame-sized image until the next frame chooses again.
    if (!Finished() && !serverFit_) MakeImage(windowWidth_, windowHeight_);
}

void XPresenter::Redraw() {
    if (Finished() || !image_ || !updates_.HasFrame()) return;
    Show(Rect{0, 0, windowWidth_, windowHeight_});
    EndFrame();
}

// For each new fitting: the server enlarges the frame when its RENDER picks, for every window
// pixel, the frame pixel the fitting tables pick (tried on the server for the placement's row
// and column), else the program does. The image is made for the one chosen.
bool XPresenter::ChooseFitting(const host::ScreenFrame& f) {
    const Rect& place = scaler_.Where();
    const int most = 1 << std::min(depth_, 24); // the probes' pixels count positions
    int32_t sx = 0, ox = 0, sy = 0, oy = 0;
    const bool scaled = place.width != f.width || place.height != f.height;
    bool server = pictFormat_ && scaled && place.width >= f.width && place.height >= f.height &&
                  f.width < most && f.height < most &&
                  NearestTransform(f.width, place.width, &sx, &ox) &&
                  NearestTransform(f.height, place.height, &sy, &oy) &&
                  ServerScalesExactly(f.width, place.width, sx, ox, false) &&
                  ServerScalesExactly(f.height, place.height, sy, oy, true);
    if (server && (f.width != pixmapWidth_ || f.height != pixmapHeight_ || !framePixmap_))
        server = MakeFramePixmap(f.width, f.height);
    if (server) {
        XTransform t = {};
        t.matrix[0][0] = sx;
        t.matrix[0][2] = ox;
        t.matrix[1][1] = sy;
        t.matrix[1][2] = oy;
        t.matrix[2][2] = 1 << 16;
        XRenderSetPictureTransform(target_.display, framePicture_, &t);
        frameScaler_.Prepare(f.width, f.height, f.bpp, f.width, f.height, format_);
    } else {
        FreeFramePixmap();
    }
    if (verbose_ && scaled)
        fprintf(stderr, "hanerukao: the %dx%d frame fitted to %dx%d by %s\n", f.width, f.height,
                place.width, place.height, server ? "the X server (RENDER)" : "the program");
    serverFit_ = server;
    const int w = server ? f.width : windowWidth_, h = server ? f.height : windowHeight_;
    if (image_ && w == imageWidth_ && h == imageHeight_) return true;
    return MakeImage(w, h);
}

// Whether the server, composited through this transform, gives position p * from / to
// (rounded down) for every position p of a row (or a column) `to` long: a row of `from`
// pixels, each holding its own position, enlarged into a pixmap and read back.
bool XPresenter::ServerScalesExactly(int from, int to, int32_t scale, int32_t offset, bool rows) {
    Display* d = target_.display;
    const int sw = rows ? 1 : from, sh = rows ? from : 1, dw = rows ? 1 : to, dh = rows ? to : 1;
    ErrorTrap trap(d);
    XImage* in =
        XCreateImage(d, visual_, (unsigned)depth_, ZPixmap, 0, nullptr, (unsigned)sw, (unsigned)sh,
                     32, 0);
    if (!in) return false;
    in->data = (char*)calloc((size_t)in->bytes_per_line, (size_t)sh);
    if (!in->data) {
        XDestroyImage(in);
        return false;
    }
    for (int i = 0; i < from; ++i)
        XPutPixel(in, rows ? 0 : i, rows ? i : 0, (unsigned long)i);
    Pixmap src = XCreatePixmap(d, target_.window, (unsigned)sw, (unsigned)sh, (unsigned)depth_);
    Pixmap dst = XCreatePixmap(d, target_.window, (unsigned)dw, (unsigned)dh, (unsigned)depth_);
    XPutImage(d, src, gc_, in, 0, 0, 0, 0, (unsigned)sw, (unsigned)sh);
    XDestroyImage(in);
    Picture ps = XRenderCreatePicture(d, src, pictFormat_, 0, nullptr);
    Picture pd = XRenderCreatePicture(d, dst, pictFormat_, 0, nullptr);
    XTransform t = {};
    t.matrix[0][0] = rows ? 1 << 16 : scale;
    t.matrix[0][2] = rows ? 0 : offset;
    t.matrix[1][1] = rows ? scale : 1 << 16;
    t.matrix[1][2] = rows ? offset : 0;
    t.matrix[2][2] = 1 << 16;
    XRenderSetPictureTransform(d, ps, &t);
    XRenderSetPictureFilter(d, ps, FilterNearest, nullptr, 0);
    XRenderComposite(d, PictOpSrc, ps, None, pd, 0, 0, 0, 0, 0, 0, (unsigned)dw, (unsigned)dh);
    XImage* out = XGetImage(d, dst, 0, 0, (unsigned)dw, (unsigned)dh, AllPlanes, ZPixmap);
    bool exact = out != nullptr;
    const unsigned long mask = depth_ >= 32 ? 0xFFFFFFFFul : (1ul << depth_) - 1;
    for (int p = 0; exact && p < to; ++p)
        exact = (XGetPixel(out, rows ? 0 : p, rows ? p : 0) & mask) ==
                (unsigned long)((long long)p * from / to);
    if (out) XDestroyImage(out);
    XRenderFreePicture(d, ps);
    XRenderFreePicture(d, pd);
    XFreePixmap(d, src);
    XFreePixmap(d, dst);
    return !trap.Failed() && exact;
}

bool XPresenter::MakeFramePixmap(int width, int height) {
    Display* d = target_.display;
    FreeFramePixmap();
    ErrorTrap trap(d);
    pixmapWidth_ = width;
    pixmapHeight_ = height;
    framePixmap_ =
        XCreatePixmap(d, target_.window, (unsigned)width, (unsigned)height, (unsigned)depth_);
    framePicture_ = XRenderCreatePicture(d, framePixmap_, pictFormat_, 0, nullptr);
    XRenderSetPictureFilter(d, framePicture_, FilterNearest, nullptr, 0);
    if (!windowPicture_) {
        windowPicture_ = XRenderCreatePicture(d, target_.window, pictFormat_, 0, nullptr);
        windowClipped_ = false;
    }
    if (!trap.Failed()) return true;
    FreeFramePixmap();
    return false;
}

void XPresenter::FreeFramePixmap() {
    if (ConnectionLost()) framePicture_ = framePixmap_ = 0;
    if (framePicture_) XRenderFreePicture(target_.display, framePicture_);
    if (framePixmap_) XFreePixmap(target_.display, framePixmap_);
    framePicture_ = 0;
    framePixmap_ = 0;
    pixmapWidth_ = pixmapHeight_ = 0;
}

// The window areas from the frame's pixmap, enlarged: one composite of the rectangle around
// them, clipped to them.
void XPresenter::Composite(const std::vector<Rect>& areas) {
    if (areas.empty()) return;
    const Rect r = Intersect(ClipList(areas, &clip_), scaler_.Where());
    XRenderSetPictureClipRectangles(target_.display, windowPicture_, 0, 0, clip_.data(),
                                    (int)clip_.size());
    windowClipped_ = true;
    CompositeArea(r);
}

// A window area from the frame's pixmap, enlarged (its part inside the placement).
void XPresenter::Composite(const Rect& area) {
    if (windowClipped_) {
        XRenderPictureAttributes a = {};
        a.clip_mask = None;
        XRenderChangePicture(target_.display, windowPicture_, CPClipMask, &a);
        windowClipped_ = false;
    }
    CompositeArea(Intersect(area, scaler_.Where()));
}

// Window pixels of the placement from the frame's pixmap: the transform maps placement
// positions, so the source's origin is the placement's.
void XPresenter::CompositeArea(const Rect& r) {
    if (r.width <= 0 || r.height <= 0) return;
    const Rect& place = scaler_.Where();
    XRenderComposite(target_.display, PictOpSrc, framePicture_, None, windowPicture_, r.x - place.x,
                     r.y - place.y, 0, 0, r.x, r.y, (unsigned)r.width, (unsigned)r.height);
}

// The black around the placement, inside `within`.
void XPresenter::FillBars(const Rect& within) {
    const Rect& p = scaler_.Where();
    const Rect bars[4] = {
        {0, 0, p.x, windowHeight_},
        {p.x + p.width, 0, windowWidth_ - p.x - p.width, windowHeight_},
        {p.x, 0, p.width, p.y},
        {p.x, p.y + p.height, p.width, windowHeight_ - p.y - p.height},
    };
    XSetForeground(target_.display, gc_, 0); // black in direct colour
    for (const Rect& b : bars) {
        const Rect r = Intersect(b, within);
        if (r.width > 0 && r.height > 0)
            XFillRectangle(target_.display, target_.window, gc_, r.x, r.y, (unsigned)r.width,
                           (unsigned)r.height);
    }
}

void XPresenter::ToScreen(int wx, int wy, int* sx, int* sy) const {
    int fx = 0, fy = 0;
    scaler_.ToFrame(wx, wy, &fx, &fy);
    *sx = areaLeft_ + fx;
    *sy = areaTop_ + fy;
}

} // namespace live
