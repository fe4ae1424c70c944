// Reading screenshots for the headless runner's frame matching: binary PPM (what ImageMagick
// converts to) and PNG (what it captures), both to 8-bit RGB.
#pragma once

#include "tools/png.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Largest picture accepted, whatever a header claims: 2^14 a side, 2^26 pixels (192 MiB RGB).
constexpr int kImageMaxSide = 1 << 14;
constexpr long long kImageMaxPixels = 1LL << 26;

// A whole P6 file: header fields separated by white space and # comments, maxval 1..65535
// (two bytes a sample above 255, scaled down to 0..255).
bool ParsePpm(const uint8_t* data, size_t size, RgbImage* image, std::string* error);

// Any PNG libpng reads: palettes and grey expanded, alpha dropped, 16-bit samples reduced.
bool ReadPngFile(const std::string& path, RgbImage* image, std::string* error);

// Either format, told apart by the file's first bytes rather than its name.
bool ReadImageFile(const std::string& path, RgbImage* image, std::string* error);
