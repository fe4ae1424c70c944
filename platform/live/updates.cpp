// Deciding what of a frame is put.
#include "platform/live/updates.h"

namespace live {

void FrameUpdates::SetGrid(int bandRows, int joinGap, size_t mostParts) {
    changes_.SetGrid(bandRows, joinGap);
    mostParts_ = mostParts;
}

void FrameUpdates::NewImage() {
    hasFrame_ = false;
    changes_.Forget(); // the copy may have been kept in that image
}

FramePut FrameUpdates::Next(const host::ScreenFrame& f, const FrameScaler& scaler, bool refitted,
                            bool newPalette) {
    areas_.clear();
    // Compared every time, so that the copy kept is always the frame shown.
    const bool comparable = changes_.Compare(f, &changed_);
    const bool border = !hasFrame_ || refitted;
    hasFrame_ = true;
    if (border) return FramePut::kWindow;
    if (!comparable || newPalette || MostlyChanged(f)) return FramePut::kFrame;
    for (const Rect& part : changed_) {
        Rect r = scaler.ToWindow(part);
        if (r.width > 0 && r.height > 0) areas_.push_back(r);
    }
    return areas_.empty() ? FramePut::kNothing : FramePut::kAreas;
}

// So much changed that one put of the whole frame is cheaper than putting the parts.
bool FrameUpdates::MostlyChanged(const host::ScreenFrame& f) const {
    if (changed_.size() > mostParts_) return true;
    long long area = 0;
    for (const Rect& r : changed_)
        area += (long long)r.width * r.height;
    return 2 * area >= (long long)f.width * f.height;
}

} // namespace live
