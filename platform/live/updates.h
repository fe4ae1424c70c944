// What the presenter puts of each frame, decided without X: all of the window (the black around
// the frame too), the frame's placement, only the window areas that show what changed, or
// nothing.
#pragma once

#include "platform/host/presenter.h"
#include "platform/live/changes.h"
#include "platform/live/scaler.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace live {

enum class FramePut { kNothing, kAreas, kFrame, kWindow };

class FrameUpdates {
  public:
    // The comparison's bands and gap (FrameChanges::SetGrid); more changed parts than
    // `mostParts` are put as the whole frame.
    void SetGrid(int bandRows, int joinGap, size_t mostParts);
    // The window's image was made anew (at first, after a resize) or cleared: it holds no
    // frame yet.
    void NewImage();
    // Where the comparison keeps the frame before (FrameChanges::KeepIn).
    void KeepIn(uint8_t* at, size_t pitch) { changes_.KeepIn(at, pitch); }
    // What to put of this frame, fitted by `scaler`, already prepared for it (`refitted`: its
    // Prepare changed the tables, and the image was cleared); `newPalette`: the frame's colours
    // are not those of the frame before. The whole window when the image holds no frame or was
    // refitted; the frame when its palette, size or depth changed or when most of it changed.
    FramePut Next(const host::ScreenFrame& frame, const FrameScaler& scaler, bool refitted,
                  bool newPalette);
    // After kAreas: the window areas that show the changed parts, y-x banded.
    const std::vector<Rect>& Areas() const { return areas_; }
    // After kAreas: the changed parts themselves, in frame pixels, y-x banded.
    const std::vector<Rect>& Parts() const { return changed_; }
    // The image holds a frame: an expose can be answered from it.
    bool HasFrame() const { return hasFrame_; }

  private:
    bool MostlyChanged(const host::ScreenFrame& frame) const;

    FrameChanges changes_;
    std::vector<Rect> changed_; // the parts of the frame that changed, in frame pixels
    std::vector<Rect> areas_;
    size_t mostParts_ = 4096;
    bool hasFrame_ = false;
};

} // namespace live
