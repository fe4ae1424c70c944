/*
 * Encodes RGB images as still or animated PNG, building the whole file in memory before writing it
 * to disk. Both writers start from Header, append chunks whose pixel data comes from Compressed,
 * end with an empty IEND and pass the bytes to Save. Chunk order matters, since the bytes are
 * written exactly as appended.
 */
#include "tools/png.h"

#include <cstdio>
#include <zlib.h>

namespace {

// Most significant byte first, as PNG requires: 258 becomes 0, 0, 1, 2.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 3; i >= 0; --i) out.push_back((uint8_t)(v >> (8 * i)));
}

void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back((uint8_t)(v >> 8));
    out.push_back((uint8_t)v);
}

// The length counts only the data, while the CRC covers type and data, hence the joined body. An
// empty chunk still takes 12 bytes.
void Chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    Put32(out, (uint32_t)data.size());
    std::vector<uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    Put32(out, (uint32_t)crc32(0, body.data(), (uInt)body.size()));
}

std::vector<uint8_t> Compressed(const RgbImage& img) {
    std::vector<uint8_t> raw;
    raw.reserve((size_t)img.height * ((size_t)img.width * 3 + 1));
    for (int y = 0; y < img.height; ++y) {
        raw.push_back(0); // filter: none
        const uint8_t* row = &img.rgb[(size_t)y * img.width * 3];
        raw.insert(raw.end(), row, row + (size_t)img.width * 3);
    }
    // The buffer starts at zlib's worst case; compress2 then sets size to the length used, and the
    // resize trims to it.
    uLongf size = compressBound((uLong)raw.size());
    std::vector<uint8_t> out(size);
    compress2(out.data(), &size, raw.data(), (uLong)raw.size(), 6);
    out.resize(size);
    return out;
}

std::vector<uint8_t> Header(const RgbImage& img) {
    std::vector<uint8_t> ihdr;
    Put32(ihdr, (uint32_t)img.width);
    Put32(ihdr, (uint32_t)img.height);
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0}); // 8-bit RGB
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Chunk(out, "IHDR", ihdr);
    return out;
}

bool Save(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first so the file is closed even after a short write, and a failed final flush
    // also returns false.
    return fclose(f) == 0 && ok;
}

} // namespace

bool WritePng(const std::string& path, const RgbImage& image) {
    std::vector<uint8_t> out = Header(image);
    Chunk(out, "IDAT", Compressed(image));
    Chunk(out, "IEND", {});
    return Save(path, out);
}

bool WriteAnimatedPng(const std::string& path, const std::vector<RgbImage>& frames, int delayMs) {
    if (frames.empty()) return false;
    std::vector<uint8_t> out = Header(frames[0]);
    std::vector<uint8_t> actl;
    Put32(actl, (uint32_t)frames.size());
    Put32(actl, 0); // loop forever
    Chunk(out, "acTL", actl);
    // One counter serves fcTL and fdAT together; IDAT carries no number. Three frames give fcTL 0,
    // IDAT, fcTL 1, fdAT 2, fcTL 3, fdAT 4.
    uint32_t sequence = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        std::vector<uint8_t> fctl;
        Put32(fctl, sequence++);
        Put32(fctl, (uint32_t)frames[0].width);
        Put32(fctl, (uint32_t)frames[0].height);
        Put32(fctl, 0);
        Put32(fctl, 0);
        // The delay is a fraction of a second, so 40 is stored as 40/1000.
        Put16(fctl, (uint16_t)delayMs);
        Put16(fctl, 1000);
        fctl.push_back(0); // dispose: none
        fctl.push_back(0); // blend: source
        Chunk(out, "fcTL", fctl);
        std::vector<uint8_t> data = Compressed(frames[i]);
        // The first frame goes in IDAT, so viewers without animation support still show it.
        if (i == 0) {
            Chunk(out, "IDAT", data);
        } else {
            std::vector<uint8_t> fdat;
            Put32(fdat, sequence++);
            fdat.insert(fdat.end(), data.begin(), data.end());
            Chunk(out, "fdAT", fdat);
        }
    }
    Chunk(out, "IEND", {});
    return Save(path, out);
}
