#include "tools/frame_match.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <vector>

namespace {

const uint8_t* At(const RgbImage& image, int x, int y) {
    return &image.rgb[((size_t)y * (size_t)image.width + (size_t)x) * 3];
}

struct Anchor {
    int x;
    int y;
};

constexpr size_t kAnchorsOnDetail = 48;   // on pixels unlike the background
constexpr size_t kAnchorsOnAnything = 16; // spread over the whole frame

// Sample pixels that tell placements apart: mostly the frame's detail (pixels unlike its
// most common colour, which is the background), first, then some anywhere.
std::vector<Anchor> ChooseAnchors(const RgbImage& frame, int tolerance) {
    std::map<uint32_t, long> counts;
    const size_t n = (size_t)frame.width * (size_t)frame.height;
    for (size_t i = 0; i < n; i += 7) { // a sample is enough to tell the background
        const uint8_t* p = &frame.rgb[i * 3];
        ++counts[(uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2]];
    }
    uint32_t background = 0;
    long most = -1;
    for (auto& [color, count] : counts)
        if (count > most) {
            most = count;
            background = color;
        }
    const uint8_t bg[3] = {(uint8_t)(background >> 16), (uint8_t)(background >> 8),
                           (uint8_t)background};

    std::vector<Anchor> detail;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x)
            if (!SameColor(At(frame, x, y), bg, tolerance)) detail.push_back({x, y});

    std::vector<Anchor> anchors;
    // Spread: every k-th detail pixel, starting mid-stride.
    size_t take = std::min(kAnchorsOnDetail, detail.size());
    for (size_t i = 0; i < take; ++i)
        anchors.push_back(detail[(2 * i + 1) * detail.size() / (2 * take)]);
    for (size_t i = 0; i < kAnchorsOnAnything; ++i) {
        size_t p = (2 * i + 1) * n / (2 * kAnchorsOnAnything);
        anchors.push_back({(int)(p % (size_t)frame.width), (int)(p / (size_t)frame.width)});
    }
    return anchors;
}

} // namespace

bool SameColor(const uint8_t* a, const uint8_t* b, int tolerance) {
    return std::abs(a[0] - b[0]) <= tolerance && std::abs(a[1] - b[1]) <= tolerance &&
           std::abs(a[2] - b[2]) <= tolerance;
}

long CountDiffering(const RgbImage& shot, int x, int y, const RgbImage& frame, int tolerance,
                    long limit) {
    long differing = 0;
    for (int fy = 0; fy < frame.height; ++fy) {
        const uint8_t* f = At(frame, 0, fy);
        const uint8_t* s = At(shot, x, y + fy);
        for (int fx = 0; fx < frame.width; ++fx, f += 3, s += 3)
            if (!SameColor(f, s, tolerance) && ++differing > limit) return differing;
    }
    return differing;
}

FramePlacement SearchFrame(const RgbImage& shot, const RgbImage& frame, int tolerance, long limit) {
    FramePlacement best;
    if (frame.width <= 0 || frame.height <= 0 || shot.width < frame.width ||
        shot.height < frame.height)
        return best;
    const std::vector<Anchor> anchors = ChooseAnchors(frame, tolerance);
    std::vector<const uint8_t*> expected;
    for (const Anchor& a : anchors)
        expected.push_back(At(frame, a.x, a.y));
    // An eighth of the samples may be covered before a placement is dropped unseen.
    const size_t allowedMisses = anchors.size() / 8;

    long bound = limit;
    for (int y = 0; y + frame.height <= shot.height; ++y) {
        for (int x = 0; x + frame.width <= shot.width; ++x) {
            size_t misses = 0;
            for (size_t i = 0; i < anchors.size() && misses <= allowedMisses; ++i)
                if (!SameColor(At(shot, x + anchors[i].x, y + anchors[i].y), expected[i],
                               tolerance))
                    ++misses;
            if (misses > allowedMisses) continue;
            long d = CountDiffering(shot, x, y, frame, tolerance, bound);
            if (d <= bound && (!best.found || d < best.differing)) {
                best = FramePlacement{true, x, y, d};
                if (d == 0) return best;
                bound = d - 1; // only a better placement is worth counting in full
            }
        }
    }
    return best;
}

RgbImage FitFrame(const RgbImage& frame, int width, int height) {
    RgbImage out;
    out.width = width;
    out.height = height;
    out.rgb.assign((size_t)width * (size_t)height * 3, 0);
    const long fw = frame.width, fh = frame.height;
    if (fw <= 0 || fh <= 0 || width <= 0 || height <= 0) return out;
    long pw, ph;
    if ((long)width * fh <= (long)height * fw) {
        pw = width;
        ph = fh * width / fw;
    } else {
        ph = height;
        pw = fw * height / fh;
    }
    const long px = (width - pw) / 2, py = (height - ph) / 2;
    for (long y = py; y < py + ph; ++y)
        for (long x = px; x < px + pw; ++x) {
            const uint8_t* s = At(frame, (int)((x - px) * fw / pw), (int)((y - py) * fh / ph));
            uint8_t* d = &out.rgb[((size_t)y * (size_t)width + (size_t)x) * 3];
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
        }
    return out;
}
