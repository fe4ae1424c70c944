#include "tools/image_read.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

bool Fail(std::string* error, const std::string& text) {
    if (error) *error = text;
    return false;
}

bool SizeAcceptable(long long w, long long h, std::string* error) {
    if (w <= 0 || h <= 0) return Fail(error, "the picture has no pixels");
    if (w > kImageMaxSide || h > kImageMaxSide || w * h > kImageMaxPixels)
        return Fail(error, "the picture is too large (" + std::to_string(w) + "x" +
                               std::to_string(h) + ")");
    return true;
}

// Skips white space and # comments (to the end of the line).
void SkipSeparators(const uint8_t* data, size_t size, size_t* at) {
    while (*at < size) {
        uint8_t c = data[*at];
        if (c == '#') {
            while (*at < size && data[*at] != '\n' && data[*at] != '\r')
                ++*at;
        } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
            ++*at;
        } else {
            return;
        }
    }
}

// A decimal header field; false when there is none or it runs past 10^9.
bool ReadField(const uint8_t* data, size_t size, size_t* at, long long* value) {
    SkipSeparators(data, size, at);
    long long v = 0;
    size_t start = *at;
    while (*at < size && data[*at] >= '0' && data[*at] <= '9') {
        v = v * 10 + (data[*at] - '0');
        if (v > 1000000000LL) return false;
        ++*at;
    }
    if (*at == start) return false;
    *value = v;
    return true;
}

struct PngReader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    FILE* file = nullptr;
    ~PngReader() {
        if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        if (file) fclose(file);
    }
};

void PngError(png_structp png, png_const_charp message) {
    auto* error = static_cast<std::string*>(png_get_error_ptr(png));
    if (error) *error = std::string("not a readable PNG: ") + message;
    png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

} // namespace

bool ParsePpm(const uint8_t* data, size_t size, RgbImage* image, std::string* error) {
    *image = RgbImage{};
    if (size < 2 || data[0] != 'P' || data[1] != '6')
        return Fail(error, "not a binary PPM (no \"P6\")");
    size_t at = 2;
    long long w = 0, h = 0, maxval = 0;
    if (!ReadField(data, size, &at, &w) || !ReadField(data, size, &at, &h) ||
        !ReadField(data, size, &at, &maxval))
        return Fail(error, "broken PPM header");
    if (maxval < 1 || maxval > 65535) return Fail(error, "PPM maxval out of range");
    if (!SizeAcceptable(w, h, error)) return false;
    // Exactly one white-space byte ends the header.
    if (at >= size) return Fail(error, "the PPM ends after its header");
    ++at;
    const size_t bytesPerSample = maxval > 255 ? 2 : 1;
    const size_t samples = (size_t)w * (size_t)h * 3;
    if (size - at < samples * bytesPerSample) return Fail(error, "the PPM's pixels are cut short");

    image->width = (int)w;
    image->height = (int)h;
    image->rgb.resize(samples);
    const uint8_t* p = data + at;
    for (size_t i = 0; i < samples; ++i) {
        long long v = bytesPerSample == 2 ? (p[2 * i] << 8 | p[2 * i + 1]) : p[i];
        if (v > maxval) v = maxval;
        image->rgb[i] = (uint8_t)((v * 255 + maxval / 2) / maxval);
    }
    return true;
}

namespace {

// libpng reports errors by longjmp; this frame holds no C++ object of its own, so the jump
// back here skips no destructor and clobbers nothing the caller reads.
bool DecodePng(png_structp png, png_infop info, std::vector<uint8_t>* pixels,
               std::vector<png_bytep>* rows, RgbImage* image, std::string* error) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_info(png, info);
    png_uint_32 w = png_get_image_width(png, info);
    png_uint_32 h = png_get_image_height(png, info);
    if (!SizeAcceptable(w, h, error)) return false;
    int colorType = png_get_color_type(png, info);
    png_set_strip_16(png);
    png_set_packing(png);
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) {
        png_set_expand_gray_1_2_4_to_8(png);
        png_set_gray_to_rgb(png);
    }
    png_set_strip_alpha(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != (size_t)w * 3)
        return Fail(error, "unexpected PNG row layout");

    pixels->resize((size_t)w * h * 3);
    rows->resize(h);
    for (png_uint_32 y = 0; y < h; ++y)
        (*rows)[y] = &(*pixels)[(size_t)y * w * 3];
    png_read_image(png, rows->data());
    png_read_end(png, nullptr);
    image->width = (int)w;
    image->height = (int)h;
    return true;
}

} // namespace

bool ReadPngFile(const std::string& path, RgbImage* image, std::string* error) {
    *image = RgbImage{};
    PngReader r;
    r.file = fopen(path.c_str(), "rb");
    if (!r.file) return Fail(error, "cannot open " + path);
    std::string pngError;
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &pngError, PngError, PngWarning);
    if (!r.png) return Fail(error, "libpng could not start");
    r.info = png_create_info_struct(r.png);
    if (!r.info) return Fail(error, "libpng could not start");
    png_init_io(r.png, r.file);

    std::vector<uint8_t> pixels;
    std::vector<png_bytep> rows;
    RgbImage decoded;
    std::string sizeError;
    if (!DecodePng(r.png, r.info, &pixels, &rows, &decoded, &sizeError))
        return Fail(error, path + ": " + (sizeError.empty() ? pngError : sizeError));
    decoded.rgb.swap(pixels);
    *image = std::move(decoded);
    return true;
}

bool ReadImageFile(const std::string& path, RgbImage* image, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Fail(error, "cannot open " + path);
    char magic[8] = {};
    in.read(magic, sizeof magic);
    static const unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (in.gcount() == 8 && memcmp(magic, kPngSignature, 8) == 0) {
        in.close();
        return ReadPngFile(path, image, error);
    }
    if (in.gcount() >= 2 && magic[0] == 'P' && magic[1] == '6') {
        in.clear();
        in.seekg(0);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
        if (!ParsePpm(bytes.data(), bytes.size(), image, error)) {
            if (error) *error = path + ": " + *error;
            return false;
        }
        return true;
    }
    return Fail(error, path + " is neither a PNG nor a binary PPM (P6)");
}
