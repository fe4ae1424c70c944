// The frame fitted into a window: scaled with its aspect kept, nearest neighbour, centred, black
// around it; and the conversion of the model's pixels into the window's pixel format, one pass
// over the destination with tables made once per size and format. Knows no X.
#pragma once

#include "platform/host/presenter.h"

#include <cstdint>
#include <vector>

namespace live {

// A rectangle of pixels: where the frame lands in the window, a part of the frame.
struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The largest frame-shaped rectangle that fits, centred (the odd pixel of a margin to the
// right or below).
Rect PlaceFrame(int frameWidth, int frameHeight, int windowWidth, int windowHeight);

// A window pixel format: bytes a pixel (1, 2, 3 or 4) and, for direct colour, the channel
// masks. Palette formats (masks 0) take their pixel values from a table of 256 the caller
// fills (the colours allocated for the palette).
struct PixelFormat {
    int bytes = 4;
    uint32_t red = 0xFF0000;
    uint32_t green = 0x00FF00;
    uint32_t blue = 0x0000FF;
    bool Indexed() const { return red == 0 && green == 0 && blue == 0; }
};

// Nearest neighbour as an X server's RENDER scales with a 16.16 fixed-point transform: the
// source position of destination position p is floor((scale * p + offset + half - e) / 65536),
// where half is the transform of the pixel's centre, (scale / 2 rounded), and e is one 65536th.
int TransformedPosition(int32_t scale, int32_t offset, int p);

// A scale and offset that give, for every destination position p < to, the position
// floor(p * from / to) that the fitting tables give, with some room on both sides so that a
// server computing in floating point lands there too. False when no offset does for the whole
// length (lengths whose ratio has a long period).
bool NearestTransform(int from, int to, int32_t* scale, int32_t* offset);

// The window pixel for 8-bit channels, in a direct-colour format.
uint32_t PackColor(const PixelFormat& format, int r, int g, int b);

class FrameScaler {
  public:
    // Tables for a frame of this size, bpp and a window of that size and format. Returns true
    // when anything changed (the caller then clears the window's image to black).
    bool Prepare(int frameWidth, int frameHeight, int frameBpp, int windowWidth, int windowHeight,
                 const PixelFormat& format);
    // At 8 bits: the window pixel of each palette index.
    void SetIndexPixels(const uint32_t pixels[256]);
    // Draws the frame into the placement of an image of the window's size.
    void Draw(const host::ScreenFrame& frame, uint8_t* image, int imagePitch) const;
    // Draws only these areas of the window (their parts inside the placement), each pixel as
    // the whole frame's drawing has it.
    void Draw(const host::ScreenFrame& frame, uint8_t* image, int imagePitch, const Rect* areas,
              size_t count) const;
    // The window area that shows `part` of the frame, and only that: every pixel whose nearest
    // frame pixel lies in it (none where the frame is shrunk past it).
    Rect ToWindow(const Rect& part) const;
    const Rect& Where() const { return place_; }
    // The placement holds the frame's bytes as they are: the frame is neither scaled nor
    // converted.
    bool CopiesAsIs() const {
        return identity_ && place_.width == frameWidth_ && place_.height == frameHeight_;
    }
    // A window position in frame coordinates, held inside the frame.
    void ToFrame(int wx, int wy, int* fx, int* fy) const;
    int FrameWidth() const { return frameWidth_; }
    int FrameHeight() const { return frameHeight_; }

  private:
    void DrawSpan(const uint8_t* src, uint8_t* dst, int first, int count) const;

    int frameWidth_ = 0, frameHeight_ = 0, frameBpp_ = 0, windowWidth_ = 0, windowHeight_ = 0;
    PixelFormat format_;
    Rect place_;
    std::vector<int> columns_;      // for each column of the placement, the frame's column
    std::vector<int> shown_;        // widened: for each frame column, its first placement column
    std::vector<int> rows_;         // for each row of the placement, the frame's row
    std::vector<uint32_t> lut_;     // frame value -> window pixel (8 and 16-bit frames)
    uint32_t channel_[3][256] = {}; // 24 and 32-bit frames: red, green, blue parts
    bool identity_ = false;         // 32-bit frames into X8R8G8B8: values copied as they are
};

} // namespace live
