// Builds SBM files in memory for the decoder's tests and the fuzz seeds.
#pragma once

#include "tests/support/bytes.h"

namespace testing_support {

struct SbmFile {
    int32_t width = 1;
    int32_t height = 1;
    ByteVector blue, green, red; // the streams, one run a byte; the header gives their sizes
    uint8_t magic[4] = {0x53, 0x42, 0x4D, 0x00};
};

// Header and streams back to back. To lie in a header field, overwrite it with PutLe32.
ByteVector BuildSbm(const SbmFile& f);

// The runs of one channel: channel values (low three bits dropped) in pixel order, as
// bytes of value | (count - 1), at most eight pixels a run.
ByteVector EncodeSbmRuns(const ByteVector& values);

// A whole picture: pixels bottom-up, 3 bytes each (blue, green, red), no padding.
ByteVector BuildSbmPicture(int32_t width, int32_t height, const ByteVector& bgr);

} // namespace testing_support
