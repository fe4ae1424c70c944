// What changed from one presented frame to the next, at the frame's own resolution: the frame
// is compared pixel for pixel with a copy of the one before it, in bands of rows, and each band's
// changed columns come back as rectangles. The copy is a buffer of its own, or pixels the caller
// keeps the frame in anyway (a window's image that shows it byte for byte). Knows no X.
#pragma once

#include "platform/host/presenter.h"
#include "platform/live/scaler.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace live {

class FrameChanges {
  public:
    // Bands of `bandRows` rows; in a band, changed columns less than `joinGap` columns apart
    // make one rectangle. Taller bands and wider gaps give fewer, larger rectangles: more of
    // the unchanged picture is redrawn around what changed, and each rectangle costs less.
    void SetGrid(int bandRows, int joinGap);
    // Compares the frame with the one compared last and keeps a copy of it. `changed` gets
    // the changed parts, in frame coordinates, band by band from the top: in each band the
    // runs of changed columns left to right, all of the band's height. So they are y-x banded
    // as X clip lists are: no two overlap, and the rectangles of a band share their top and
    // height. False (and the whole frame in `changed`) when the frame before was of another
    // size or depth, or there was none.
    // When the frame and the one before it both say what was drawn on them (and share their
    // background), only there is compared: elsewhere both hold the background.
    bool Compare(const host::ScreenFrame& frame, std::vector<Rect>* changed);
    // The next frame compares as all new.
    void Forget();
    // Where the copy is kept: a buffer of its own (null), or `pitch`-byte rows from `at`, which
    // then hold every frame compared as its bytes are (until the next call; nothing else may
    // write there). A new place forgets the frame before.
    void KeepIn(uint8_t* at, size_t pitch);

  private:
    using Blocks = std::pair<size_t, size_t>; // [first, end) blocks of a row
    void AddRuns(int top, int rows, int bytes, const Blocks* spans, size_t count,
                 std::vector<Rect>* changed) const;
    void KeepDrawn(const host::ScreenFrame& frame);
    void DrawnBlocks(int bytes);

    int bandRows_ = 2, joinGap_ = 8;
    int width_ = 0, height_ = 0, bpp_ = 0;
    size_t stride_ = 0;          // bytes from one kept row to the next
    std::vector<uint8_t> last_;  // the frame compared last, from kept_, unless kept elsewhere
    uint8_t* kept_ = nullptr;    // its first row
    uint8_t* keepAt_ = nullptr;  // the caller's pixels that keep it, if any
    size_t keepPitch_ = 0;
    std::vector<uint64_t> mask_; // a band's changed bytes: a bit each, a word for 64
    // What was drawn on the frame compared last (in its coordinates) and on this one, when
    // known, and their background.
    bool drawnKnown_ = false;
    uint32_t background_ = 0;
    std::vector<Rect> drawnLast_, drawnNow_, drawnAll_;
    // The blocks each band compares when what was drawn is known: band b's are
    // spans_[bandFirst_[b]] on, bandCount_[b] of them, in order and apart.
    std::vector<Blocks> spans_;
    std::vector<size_t> bandFirst_, bandCount_;
};

} // namespace live
