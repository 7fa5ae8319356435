// Frames as 8-bit RGB, and the binary PPM files that hold the expected ones.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A frame as 8-bit RGB, line after line.
struct Frame {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgb;
};

// Binary PPM (P6, 8-bit).
void frame_write_ppm(const std::string& path, const Frame& frame);
// Reads a binary PPM; returns an empty frame when the file is missing or malformed.
Frame frame_read_ppm(const std::string& path);
// The first `lines` lines of a frame.
Frame frame_crop(const Frame& frame, std::uint32_t lines);
