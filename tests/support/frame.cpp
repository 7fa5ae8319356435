/*
 * Stores frames as binary PPM, reads them back and cuts them to a height. The reader takes a plain
 * header like the one written here, with no comment lines; a failed read gives an empty frame, a
 * failed write throws.
 */
#include "support/frame.h"

#include <fstream>
#include <stdexcept>

void frame_write_ppm(const std::string& path, const Frame& frame) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "P6\n" << frame.width << " " << frame.height << "\n255\n";
    out.write(reinterpret_cast<const char*>(frame.rgb.data()), static_cast<std::streamsize>(frame.rgb.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

Frame frame_read_ppm(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    std::uint32_t width = 0, height = 0, max = 0;
    // The size limits hold before anything is allocated, which caps the pixels at 4096 * 4096 * 3
    // bytes, or 48 MiB.
    if (!(in >> magic >> width >> height >> max) || magic != "P6" || max != 255 || width == 0 || height == 0 ||
        width > 4096 || height > 4096)
        return {};
    in.get();  // the one whitespace byte before the pixels
    Frame frame;
    frame.width = width;
    frame.height = height;
    frame.rgb.resize(std::size_t{width} * height * 3);
    if (!in.read(reinterpret_cast<char*>(frame.rgb.data()), static_cast<std::streamsize>(frame.rgb.size()))) return {};
    return frame;
}

Frame frame_crop(const Frame& frame, std::uint32_t lines) {
    Frame out = frame;
    // Asking for more lines than there are returns the frame unchanged.
    if (lines < out.height) {
        out.height = lines;
        out.rgb.resize(std::size_t{out.width} * lines * 3);
    }
    return out;
}
