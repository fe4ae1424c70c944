// Byte buffers for the file builders: little-endian field writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace testing_support {

typedef std::vector<uint8_t> ByteVector;

// Writes v at offset, growing the buffer when it is shorter.
inline void PutLe16(ByteVector& b, size_t offset, uint16_t v) {
    if (b.size() < offset + 2) b.resize(offset + 2);
    b[offset] = (uint8_t)v;
    b[offset + 1] = (uint8_t)(v >> 8);
}

inline void PutLe32(ByteVector& b, size_t offset, uint32_t v) {
    if (b.size() < offset + 4) b.resize(offset + 4);
    for (size_t i = 0; i < 4; ++i) b[offset + i] = (uint8_t)(v >> (8 * i));
}

} // namespace testing_support
