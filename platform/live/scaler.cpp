// Fitting and converting the frame: tables once per geometry, one pass per frame.
#include "platform/live/scaler.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace live {

Rect PlaceFrame(int fw, int fh, int ww, int wh) {
    Rect p;
    if (fw <= 0 || fh <= 0 || ww <= 0 || wh <= 0) return p;
    // Width-bound when ww/fw <= wh/fh, compared without division.
    if ((long long)ww * fh <= (long long)wh * fw) {
        p.width = ww;
        p.height = (int)((long long)fh * ww / fw);
    } else {
        p.height = wh;
        p.width = (int)((long long)fw * wh / fh);
    }
    p.x = (ww - p.width) / 2;
    p.y = (wh - p.height) / 2;
    return p;
}

namespace {
int Bits(uint32_t mask) {
    int n = 0;
    for (; mask; mask &= mask - 1)
        ++n;
    return n;
}
int Shift(uint32_t mask) {
    int s = 0;
    if (!mask) return 0;
    while (!(mask & 1)) {
        mask >>= 1;
        ++s;
    }
    return s;
}
uint32_t Channel(uint32_t mask, int c) {
    int bits = Bits(mask);
    if (!bits) return 0;
    uint32_t v = bits <= 8 ? (uint32_t)c >> (8 - bits) : (uint32_t)c << (bits - 8);
    return (v << Shift(mask)) & mask;
}

template <int Bytes> inline void Put(uint8_t* p, uint32_t v) {
    if (Bytes == 4) {
        memcpy(p, &v, 4);
    } else if (Bytes == 2) {
        uint16_t s = (uint16_t)v;
        memcpy(p, &s, 2);
    } else if (Bytes == 1) {
        *p = (uint8_t)v;
    } else {
        p[0] = (uint8_t)v;
        p[1] = (uint8_t)(v >> 8);
        p[2] = (uint8_t)(v >> 16);
    }
}

// The first of `to` positions whose frame position is `i` or past it: position j shows
// floor(j * from / to), so this is ceil(i * to / from).
int FirstShowing(int i, int from, int to) {
    return (int)(((long long)i * to + from - 1) / from);
}

// Window columns [first, first + count) of a row from their frame row, through `pixel` (frame
// pointer -> window value): each from its frame column in `columns`; or, where the frame is
// widened, each frame pixel converted once for the run of window columns that shows it
// (`shown`: the first window column showing each frame column).
template <int SrcBytes, int DstBytes, class F>
inline void Row(const uint8_t* src, uint8_t* dst, const int* columns, const int* shown, int first,
                int count, F pixel) {
    if (!shown) {
        for (int i = 0; i < count; ++i, dst += DstBytes)
            Put<DstBytes>(dst, pixel(src + (size_t)columns[first + i] * SrcBytes));
        return;
    }
    const int end = first + count;
    for (int x = first, c = columns[first]; x < end; ++c) {
        const uint32_t v = pixel(src + (size_t)c * SrcBytes);
        for (const int stop = std::min(end, shown[c + 1]); x < stop; ++x, dst += DstBytes)
            Put<DstBytes>(dst, v);
    }
}

constexpr long long kOne = 65536; // 1.0 in 16.16 fixed point
long long Half(int32_t scale) {
    return ((long long)scale * (kOne / 2) + kOne / 2) >> 16;
}
long long FloorDiv(long long a, long long b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}
} // namespace

int TransformedPosition(int32_t scale, int32_t offset, int p) {
    return (int)FloorDiv((long long)scale * p + offset + Half(scale) - 1, kOne);
}

bool NearestTransform(int from, int to, int32_t* scale, int32_t* offset) {
    // Room kept on both sides of every position, in 65536ths of a pixel.
    constexpr long long kRoom = 64;
    if (from <= 0 || to <= 0 || from > 32767 || to > 32767) return false;
    const long long nearest = ((long long)from * kOne * 2 + to) / (2 * (long long)to);
    long long bestRoom = -1;
    for (long long s = nearest - 1; s <= nearest + 1; ++s) {
        if (s <= 0 || s > INT32_MAX) continue;
        // Every p asks for scale*p + offset + half - 1 within [q, q + 1) * 65536, q its position.
        long long lo = LLONG_MIN, hi = LLONG_MAX;
        const long long half = Half((int32_t)s);
        for (int p = 0; p < to; ++p) {
            const long long q = (long long)p * from / to;
            lo = std::max(lo, q * kOne - s * p - half + 1);
            hi = std::min(hi, (q + 1) * kOne - 1 - s * p - half + 1);
        }
        if (hi < lo) continue;
        const long long mid = lo + (hi - lo) / 2, room = std::min(mid - lo, hi - mid);
        if (room > bestRoom && mid >= INT32_MIN && mid <= INT32_MAX) {
            bestRoom = room;
            *scale = (int32_t)s;
            *offset = (int32_t)mid;
        }
    }
    return bestRoom >= kRoom;
}

uint32_t PackColor(const PixelFormat& f, int r, int g, int b) {
    return Channel(f.red, r) | Channel(f.green, g) | Channel(f.blue, b);
}

bool FrameScaler::Prepare(int fw, int fh, int fbpp, int ww, int wh, const PixelFormat& format) {
    if (fw == frameWidth_ && fh == frameHeight_ && fbpp == frameBpp_ && ww == windowWidth_ &&
        wh == windowHeight_ && format.bytes == format_.bytes && format.red == format_.red &&
        format.green == format_.green && format.blue == format_.blue)
        return false;
    frameWidth_ = fw;
    frameHeight_ = fh;
    frameBpp_ = fbpp;
    windowWidth_ = ww;
    windowHeight_ = wh;
    format_ = format;
    place_ = PlaceFrame(fw, fh, ww, wh);
    // Nearest neighbour, as the model's own stretching blit: the frame pixel a destination
    // pixel's position maps to, rounded down.
    columns_.resize((size_t)place_.width);
    for (int x = 0; x < place_.width; ++x)
        columns_[(size_t)x] = (int)((long long)x * fw / place_.width);
    shown_.clear();
    if (place_.width > fw)
        for (int c = 0; c <= fw; ++c)
            shown_.push_back(FirstShowing(c, fw, place_.width));
    rows_.resize((size_t)place_.height);
    for (int y = 0; y < place_.height; ++y)
        rows_[(size_t)y] = (int)((long long)y * fh / place_.height);
    identity_ = false;
    lut_.clear();
    if (format.Indexed()) {
        lut_.assign(256, 0); // until SetIndexPixels
    } else if (fbpp == 16) {
        // 565 widened as the model shows it: 5 bits shifted up by 3, 6 bits by 2.
        lut_.resize(65536);
        for (uint32_t v = 0; v < 65536; ++v)
            lut_[v] = PackColor(format, (int)((v >> 11) & 0x1F) << 3, (int)((v >> 5) & 0x3F) << 2,
                                (int)(v & 0x1F) << 3);
    } else if (fbpp == 8) {
        lut_.assign(256, 0);
    } else {
        for (int c = 0; c < 256; ++c) {
            channel_[0][c] = Channel(format.red, c);
            channel_[1][c] = Channel(format.green, c);
            channel_[2][c] = Channel(format.blue, c);
        }
        identity_ = fbpp == 32 && format.bytes == 4 && format.red == 0xFF0000 &&
                    format.green == 0x00FF00 && format.blue == 0x0000FF;
    }
    return true;
}

void FrameScaler::SetIndexPixels(const uint32_t pixels[256]) {
    if (lut_.size() == 256) std::copy(pixels, pixels + 256, lut_.begin());
}

void FrameScaler::ToFrame(int wx, int wy, int* fx, int* fy) const {
    int x = 0, y = 0;
    if (place_.width > 0 && place_.height > 0) {
        x = (int)((long long)(wx - place_.x) * frameWidth_ / place_.width);
        y = (int)((long long)(wy - place_.y) * frameHeight_ / place_.height);
        if (wx < place_.x) x = 0;
        if (wy < place_.y) y = 0;
    }
    *fx = std::max(0, std::min(x, frameWidth_ - 1));
    *fy = std::max(0, std::min(y, frameHeight_ - 1));
}

Rect FrameScaler::ToWindow(const Rect& part) const {
    Rect r;
    int x0 = std::max(part.x, 0), y0 = std::max(part.y, 0);
    int x1 = (int)std::min((long long)part.x + part.width, (long long)frameWidth_);
    int y1 = (int)std::min((long long)part.y + part.height, (long long)frameHeight_);
    if (x1 <= x0 || y1 <= y0) return r;
    // Frame columns [x0, x1) are shown from the first window column showing x0 up to the
    // first one showing x1; rows alike.
    r.x = place_.x + FirstShowing(x0, frameWidth_, place_.width);
    r.width = place_.x + FirstShowing(x1, frameWidth_, place_.width) - r.x;
    r.y = place_.y + FirstShowing(y0, frameHeight_, place_.height);
    r.height = place_.y + FirstShowing(y1, frameHeight_, place_.height) - r.y;
    if (r.width <= 0 || r.height <= 0) return Rect{};
    return r;
}

void FrameScaler::Draw(const host::ScreenFrame& f, uint8_t* image, int pitch) const {
    Draw(f, image, pitch, &place_, 1);
}

void FrameScaler::Draw(const host::ScreenFrame& f, uint8_t* image, int pitch, const Rect* areas,
                       size_t count) const {
    if (f.width != frameWidth_ || f.height != frameHeight_ || f.bpp != frameBpp_) return;
    const size_t db = (size_t)format_.bytes;
    for (size_t i = 0; i < count; ++i) {
        // Held inside the placement.
        const int x0 = std::max(areas[i].x, place_.x), y0 = std::max(areas[i].y, place_.y);
        const int x1 = (int)std::min((long long)areas[i].x + areas[i].width,
                                     (long long)place_.x + place_.width);
        const int y1 = (int)std::min((long long)areas[i].y + areas[i].height,
                                     (long long)place_.y + place_.height);
        if (x1 <= x0) continue;
        const size_t bytes = (size_t)(x1 - x0) * db;
        for (int y = y0; y < y1; ++y) {
            const int py = y - place_.y;
            uint8_t* dst = image + (size_t)y * (size_t)pitch + (size_t)x0 * db;
            // A row that repeats the frame row above it is a copy of the row just drawn.
            if (y > y0 && rows_[(size_t)py] == rows_[(size_t)py - 1])
                memcpy(dst, dst - pitch, bytes);
            else
                DrawSpan(f.bits + (size_t)rows_[(size_t)py] * (size_t)f.pitch, dst, x0 - place_.x,
                         x1 - x0);
        }
    }
}

// Placement columns [first, first + n) of a window row from their frame row.
void FrameScaler::DrawSpan(const uint8_t* src, uint8_t* dst, int first, int n) const {
    const int db = format_.bytes;
    const int* cols = columns_.data();
    const int* shown = shown_.empty() ? nullptr : shown_.data();
    const uint32_t* lut = lut_.data();
    const uint32_t(*ch)[256] = channel_;
    if (identity_ && place_.width == frameWidth_) { // no columns dropped or repeated
        memcpy(dst, src + (size_t)first * 4, (size_t)n * 4);
        return;
    }
    auto draw = [&](auto pixel, auto srcBytes) {
        constexpr int S = decltype(srcBytes)::value;
        switch (db) {
        case 1:
            Row<S, 1>(src, dst, cols, shown, first, n, pixel);
            break;
        case 2:
            Row<S, 2>(src, dst, cols, shown, first, n, pixel);
            break;
        case 3:
            Row<S, 3>(src, dst, cols, shown, first, n, pixel);
            break;
        default:
            Row<S, 4>(src, dst, cols, shown, first, n, pixel);
            break;
        }
    };
    switch (frameBpp_) {
    case 8:
        draw([lut](const uint8_t* p) { return lut[*p]; }, std::integral_constant<int, 1>());
        break;
    case 16:
        draw([lut](const uint8_t* p) { return lut[(uint32_t)p[0] | ((uint32_t)p[1] << 8)]; },
             std::integral_constant<int, 2>());
        break;
    case 24:
        draw([ch](const uint8_t* p) { return ch[2][p[0]] | ch[1][p[1]] | ch[0][p[2]]; },
             std::integral_constant<int, 3>());
        break;
    default:
        if (identity_) {
            draw(
                [](const uint8_t* p) {
                    uint32_t v;
                    memcpy(&v, p, 4);
                    return v & 0xFFFFFFu;
                },
                std::integral_constant<int, 4>());
        } else {
            draw([ch](const uint8_t* p) { return ch[2][p[0]] | ch[1][p[1]] | ch[0][p[2]]; },
                 std::integral_constant<int, 4>());
        }
        break;
    }
}

} // namespace live
