// Minimal PNG and animated PNG writer for the headless runner (RGB, 8 bits a channel).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb; // width * height * 3, rows top-down
};

bool WritePng(const std::string& path, const RgbImage& image);
// Every frame the size of the first; delayMs between frames; loops forever.
bool WriteAnimatedPng(const std::string& path, const std::vector<RgbImage>& frames, int delayMs);
