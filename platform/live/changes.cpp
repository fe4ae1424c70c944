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
// byte).
template <int Bytes> inline uint64_t Unequal(const uint8_t* a, const uint8_t* kept, size_t count) {
#if defined(__SSE2__)
    if (count == kBlock) {
        auto same = [&](int i) {
            __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 16 * i));
            __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kept + 16 * i));
            return Bytes == 4   ? _mm_cmpeq_epi32(x, y)
                   : Bytes == 2 ? _mm_cmpeq_epi16(x, y)
                                : _mm_cmpeq_epi8(x, y);
        };
        const __m128i s0 = same(0), s1 = same(1), s2 = same(2), s3 = same(3);
        // Most blocks are as they were: one test for all 64 bytes.
        if (_mm_movemask_epi8(_mm_and_si128(_mm_and_si128(s0, s1), _mm_and_si128(s2, s3))) ==
            0xFFFF)
            return 0;
        return ~((uint64_t)(uint32_t)_mm_movemask_epi8(s0) |
                 (uint64_t)(uint32_t)_mm_movemask_epi8(s1) << 16 |
                 (uint64_t)(uint32_t)_mm_movemask_epi8(s2) << 32 |
                 (uint64_t)(uint32_t)_mm_movemask_epi8(s3) << 48);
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
    drawnKnown_ = false;
}

void FrameChanges::KeepIn(uint8_t* at, size_t pitch) {
    if (at == keepAt_ && (!at || pitch == keepPitch_)) return;
    keepAt_ = at;
    keepPitch_ = pitch;
    Forget();
    last_.shrink_to_fit();
}

// Keeps what was drawn on the frame, in its own coordinates, for the next comparison.
void FrameChanges::KeepDrawn(const host::ScreenFrame& f) {
    drawnLast_.swap(drawnNow_);
    drawnNow_.clear();
    drawnKnown_ = f.drawnKnown;
    background_ = f.background;
    if (!f.drawnKnown) return;
    for (size_t i = 0; i < f.drawnCount; ++i) {
        const RECT& d = f.drawn[i];
        int x0 = std::max(d.left - f.left, 0), y0 = std::max(d.top - f.top, 0);
        int x1 = std::min(d.right - f.left, f.width), y1 = std::min(d.bottom - f.top, f.height);
        if (x0 < x1 && y0 < y1) drawnNow_.push_back(Rect{x0, y0, x1 - x0, y1 - y0});
    }
}

// Sorts what was drawn on this frame and the last one into the bands it touches, as blocks of
// their rows, left to right and joined where they meet.
void FrameChanges::DrawnBlocks(int bytes) {
    const size_t bands = (size_t)((height_ + bandRows_ - 1) / bandRows_);
    drawnAll_.assign(drawnLast_.begin(), drawnLast_.end());
    drawnAll_.insert(drawnAll_.end(), drawnNow_.begin(), drawnNow_.end());
    std::sort(drawnAll_.begin(), drawnAll_.end(),
              [](const Rect& a, const Rect& b) { return a.x < b.x; });
    bandFirst_.assign(bands + 1, 0);
    bandCount_.assign(bands, 0);
    for (const Rect& r : drawnAll_)
        for (int b = r.y / bandRows_; b <= (r.y + r.height - 1) / bandRows_; ++b)
            ++bandFirst_[(size_t)b + 1];
    for (size_t b = 0; b < bands; ++b)
        bandFirst_[b + 1] += bandFirst_[b];
    spans_.resize(bandFirst_[bands]);
    for (const Rect& r : drawnAll_) {
        const Blocks span{(size_t)r.x * bytes / kBlock,
                          ((size_t)(r.x + r.width) * bytes + kBlock - 1) / kBlock};
        for (int b = r.y / bandRows_; b <= (r.y + r.height - 1) / bandRows_; ++b) {
            // In order of their first block: join with the band's last span where they meet.
            const size_t first = bandFirst_[(size_t)b];
            size_t& n = bandCount_[(size_t)b];
            if (n > 0 && span.first <= spans_[first + n - 1].second)
                spans_[first + n - 1].second = std::max(spans_[first + n - 1].second, span.second);
            else
                spans_[first + n++] = span;
        }
    }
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
        if (keepAt_) {
            stride_ = keepPitch_;
            kept_ = keepAt_;
        } else {
            // Rows of whole blocks, the first aligned to one: the loads stay within a line.
            stride_ = (rowBytes + kBlock - 1) / kBlock * kBlock;
            last_.assign(stride_ * (size_t)f.height + kBlock, 0);
            kept_ = last_.data() + (kBlock - (uintptr_t)last_.data() % kBlock) % kBlock;
        }
        for (int y = 0; y < f.height; ++y)
            memcpy(kept_ + (size_t)y * stride_, f.bits + (size_t)y * (size_t)f.pitch, rowBytes);
        mask_.assign((rowBytes + kBlock - 1) / kBlock, 0);
        changed->push_back(Rect{0, 0, f.width, f.height});
        KeepDrawn(f);
        return false;
    }
    const bool told = drawnKnown_ && f.drawnKnown && f.background == background_;
    KeepDrawn(f);
    if (told) DrawnBlocks(bytes);
    const Blocks whole{0, mask_.size()};
    for (int top = 0, band = 0; top < f.height; top += bandRows_, ++band) {
        const int rows = std::min(bandRows_, f.height - top);
        const Blocks* spans = told ? spans_.data() + bandFirst_[(size_t)band] : &whole;
        const size_t count = told ? bandCount_[(size_t)band] : 1;
        bool any = false;
        for (int y = top; y < top + rows; ++y) {
            const uint8_t* row = f.bits + (size_t)y * (size_t)f.pitch;
            uint8_t* kept = kept_ + (size_t)y * stride_;
            for (size_t i = 0; i < count; ++i) {
                const size_t from = spans[i].first * kBlock;
                const size_t to = std::min(spans[i].second * kBlock, rowBytes);
                any |= MarkRow(bytes, row + from, kept + from, to - from,
                               mask_.data() + spans[i].first);
            }
        }
        if (any) {
            AddRuns(top, rows, bytes, spans, count, changed);
            for (size_t i = 0; i < count; ++i) // as every band finds it
                std::fill(mask_.begin() + (long)spans[i].first,
                          mask_.begin() + (long)spans[i].second, 0);
        }
    }
    return true;
}

// The band's runs of changed bytes as runs of pixels, those less than joinGap_ apart joined;
// only the spans compared can hold changed bytes.
void FrameChanges::AddRuns(int top, int rows, int bytes, const Blocks* spans, size_t count,
                           std::vector<Rect>* changed) const {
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
    const int rowBytes = width_ * bytes;
    for (size_t i = 0; i < count; ++i) {
        int start = -1; // the first byte of the run being read
        for (size_t k = spans[i].first; k < spans[i].second; ++k) {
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
        if (start >= 0) add(start, std::min((int)(spans[i].second * kBlock), rowBytes));
    }
}

} // namespace live
