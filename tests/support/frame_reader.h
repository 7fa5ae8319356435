// Runs a machine for a number of VI fields with a test window, and reads back the frame the VI handed
// over at the last of them, the way the window would show it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/device.h"
#include "host/host_window.h"

// A frame as 8-bit RGB, line after line.
struct Frame {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgb;
};

class FrameReader {
public:
    FrameReader();
    // `config` with this reader's window, so the VI computes the frame geometry and hands frames over.
    MachineConfig with_window(MachineConfig config) const;
    // Runs the single-thread loop until `fields` fields have passed; returns the last frame handed over.
    Frame run(Device* device, std::uint32_t fields);
    HostWindow& window() { return *window_; }

private:
    std::unique_ptr<HostWindow> window_;
};

// The frame in the window's pixel buffer: `width` x `height` pixels of format 2 (RGBA 5551) or 3
// (RGBA 8888) with `hskip` pixels after each line; only the lines the buffer holds. Format 0 or 1 gives
// an empty frame.
Frame frame_from_window(const HostWindow& window);

// Binary PPM (P6, 8-bit).
void frame_write_ppm(const std::string& path, const Frame& frame);
// Reads a binary PPM; returns an empty frame when the file is missing or malformed.
Frame frame_read_ppm(const std::string& path);
// The first `lines` lines of a frame.
Frame frame_crop(const Frame& frame, std::uint32_t lines);
