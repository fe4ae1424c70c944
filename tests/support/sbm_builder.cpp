#include "tests/support/sbm_builder.h"

namespace testing_support {

ByteVector BuildSbm(const SbmFile& f) {
    ByteVector out(f.magic, f.magic + 4);
    PutLe32(out, 4, (uint32_t)f.width);
    PutLe32(out, 8, (uint32_t)f.height);
    PutLe32(out, 12, (uint32_t)f.blue.size());
    PutLe32(out, 16, (uint32_t)f.green.size());
    PutLe32(out, 20, (uint32_t)f.red.size());
    out.insert(out.end(), f.blue.begin(), f.blue.end());
    out.insert(out.end(), f.green.begin(), f.green.end());
    out.insert(out.end(), f.red.begin(), f.red.end());
    return out;
}

ByteVector EncodeSbmRuns(const ByteVector& values) {
    ByteVector runs;
    size_t i = 0;
    while (i < values.size()) {
        uint8_t v = values[i] & 0xF8;
        size_t n = 1;
        while (n < 8 && i + n < values.size() && (values[i + n] & 0xF8) == v) ++n;
        runs.push_back((uint8_t)(v | (n - 1)));
        i += n;
    }
    return runs;
}

ByteVector BuildSbmPicture(int32_t width, int32_t height, const ByteVector& bgr) {
    SbmFile f;
    f.width = width;
    f.height = height;
    ByteVector channel[3];
    for (size_t i = 0; i + 2 < bgr.size(); i += 3)
        for (int c = 0; c < 3; ++c) channel[c].push_back(bgr[i + (size_t)c]);
    f.blue = EncodeSbmRuns(channel[0]);
    f.green = EncodeSbmRuns(channel[1]);
    f.red = EncodeSbmRuns(channel[2]);
    return BuildSbm(f);
}

} // namespace testing_support
