// Comparing a frame with the one before it: 16 bytes at a time into a bit a byte, then the
// runs of changed bytes of each band as columns.
#include "platform/live/changes.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace live {
namespace {

constexpr size_t kBlock = 64; // bytes compared into one word of the mask

// The mask word of a block: a bit for each of its `count` bytes that differs, in pixels of
// Bytes bytes (all of a pixel's bits set when any of its bytes differs; 3-byte pixels byte by
// byte). `kept` is 16-byte aligned.
template <int Bytes> inline uint64_t Unequal(const uint8_t* a, const uint8_t* kept, size_t count) {
#if defined(__SSE2__)
    if (count == kBlock) {
        __m128i same[4];
        for (int i = 0; i < 4; ++i) {
            __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 16 * i));
            __m128i y = _mm_load_si128(reinterpret_cast<const __m128i*>(kept + 16 * i));
            same[i] = Bytes == 4   ? _mm_cmpeq_epi32(x, y)
                      : Bytes == 2 ? _mm_cmpeq_epi16(x, y)
                                   : _mm_cmpeq_epi8(x, y);
        }
        // Most blocks are as they were: one test for all 64 bytes.
        __m128i all =
            _mm_and_si128(_mm_and_si128(same[0], same[1]), _mm_and_si128(same[2], same[3]));
        if (_mm_movemask_epi8(all) == 0xFFFF) return 0;
        uint64_t m = 0;
        for (int i = 0; i < 4; ++i)
            m |= (uint64_t)(uint32_t)_mm_movemask_epi8(same[i]) << (16 * i);
        return ~m;
    }
#endif
    uint64_t m = 0;
    for (size_t i = 0; i < count; ++i)
        m |= (uint64_t)(a[i] != kept[i]) << i;
    return m;
}

// Adds to `mask` the bytes in which a row differs from the kept one, and keeps the blocks that
// differ; true when any does.
template <int Bytes> bool MarkRow(const uint8_t* row, uint8_t* kept, size_t bytes, uint64_t* mask) {
    uint64_t any = 0;
    const size_t blocks = bytes / kBlock;
    for (size_t k = 0; k < blocks; ++k) {
        uint64_t d = Unequal<Bytes>(row + k * kBlock, kept + k * kBlock, kBlock);
        if (d) {
            memcpy(kept + k * kBlock, row + k * kBlock, kBlock);
            mask[k] |= d;
            any |= d;
        }
    }
    if (size_t rest = bytes % kBlock) {
        uint64_t d = Unequal<Bytes>(row + blocks * kBlock, kept + blocks * kBlock, rest);
        if (d) {
            memcpy(kept + blocks * kBlock, row + blocks * kBlock, rest);
            mask[blocks] |= d;
            any |= d;
        }
    }
    return any != 0;
}

bool MarkRow(int bytes, const uint8_t* row, uint8_t* kept, size_t count, uint64_t* mask) {
    switch (bytes) {
    case 4:
        return MarkRow<4>(row, kept, count, mask);
    case 2:
        return MarkRow<2>(row, kept, count, mask);
    default:
        return MarkRow<1>(row, kept, count, mask);
    }
}

} // namespace

void FrameChanges::SetGrid(int bandRows, int joinGap) {
    bandRows_ = std::max(1, bandRows);
    joinGap_ = std::max(0, joinGap);
}

void FrameChanges::Forget() {
    width_ = height_ = bpp_ = 0;
    last_.clear();
    kept_ = nullptr;
}

bool FrameChanges::Compare(const host::ScreenFrame& f, std::vector<Rect>* changed) {
    changed->clear();
    const int bytes = f.bpp / 8;
    if (f.width <= 0 || f.height <= 0 || !f.bits || f.bpp % 8 || bytes < 1 || bytes > 4) {
        Forget();
        return false;
    }
    const size_t rowBytes = (size_t)f.width * (size_t)bytes;
    if (f.width != width_ || f.height != height_ || f.bpp != bpp_) {
        width_ = f.width;
        height_ = f.height;
        bpp_ = f.bpp;
        stride_ = (rowBytes + kBlock - 1) / kBlock * kBlock;
        last_.assign(stride_ * (size_t)f.height + kBlock, 0);
        kept_ = last_.data() + (kBlock - (uintptr_t)last_.data() % kBlock) % kBlock;
        for (int y = 0; y < f.height; ++y)
            memcpy(kept_ + (size_t)y * stride_, f.bits + (size_t)y * (size_t)f.pitch, rowBytes);
        mask_.assign(stride_ / kBlock, 0);
        changed->push_back(Rect{0, 0, f.width, f.height});
        return false;
    }
    for (int top = 0; top < f.height; top += bandRows_) {
        const int rows = std::min(bandRows_, f.height - top);
        bool any = false;
        for (int y = top; y < top + rows; ++y) {
            const uint8_t* row = f.bits + (size_t)y * (size_t)f.pitch;
            uint8_t* kept = kept_ + (size_t)y * stride_;
            any |= MarkRow(bytes, row, kept, rowBytes, mask_.data());
        }
        if (any) {
            AddRuns(top, rows, bytes, changed);
            std::fill(mask_.begin(), mask_.end(), 0); // as every band finds it
        }
    }
    return true;
}

// The band's runs of changed bytes as runs of pixels, those less than joinGap_ apart joined.
void FrameChanges::AddRuns(int top, int rows, int bytes, std::vector<Rect>* changed) const {
    const size_t bandStart = changed->size();
    auto add = [&](int firstByte, int endByte) {
        int x0 = firstByte / bytes, x1 = (endByte + bytes - 1) / bytes;
        if (changed->size() > bandStart) {
            Rect& last = changed->back();
            if (x0 - (last.x + last.width) < joinGap_) {
                last.width = std::max(last.width, x1 - last.x);
                return;
            }
        }
        changed->push_back(Rect{x0, top, x1 - x0, rows});
    };
    int start = -1; // the first byte of the run being read
    for (size_t k = 0; k < mask_.size(); ++k) {
        const uint64_t bits = mask_[k];
        if (bits == (start < 0 ? 0 : ~(uint64_t)0)) continue; // no run starts or ends here
        const int base = (int)(k * kBlock);
        int pos = 0;
        while (pos < 64) {
            if (start < 0) {
                uint64_t set = bits >> pos;
                if (!set) break;
                pos += __builtin_ctzll(set);
                start = base + pos;
            } else {
                uint64_t clear = ~bits >> pos;
                if (!clear) break;
                pos += __builtin_ctzll(clear);
                add(start, base + pos);
                start = -1;
            }
        }
    }
    if (start >= 0) add(start, width_ * bytes);
}

} // namespace live
