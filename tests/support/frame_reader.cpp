#include "support/frame_reader.h"

#include <fstream>
#include <stdexcept>

#include "core/run_loop.h"
#include "support/machine.h"

namespace {

// The machine's own units of work, with the field event counting the fields down.
struct CountedFields : MachineComponents {
    static inline thread_local std::uint32_t fields_left = 0;
    static void vi_event(Device* d) {
        bool field_ends = d->vi.field_countdown == 0;
        vi_field_event(&d->vi);
        if (field_ends && --fields_left == 0) throw RunLoopQuit{};
    }
};

std::uint8_t expand5(std::uint32_t v) { return static_cast<std::uint8_t>((v << 3) | (v >> 2)); }

}  // namespace

FrameReader::FrameReader() : window_(std::make_unique<HostWindow>()) {}

MachineConfig FrameReader::with_window(MachineConfig config) const { return windowed_config(window_.get(), config); }

Frame FrameReader::run(Device* device, std::uint32_t fields) {
    if (fields == 0) return frame_from_window(*window_);
    CountedFields::fields_left = fields;
    HostFpState host;
    machine_fp_state_save(&host);
    machine_fp_set_emulation_mode();
    machine_run_single_thread_with<CountedFields>(device);
    machine_fp_state_restore(&host);
    return frame_from_window(*window_);
}

Frame frame_from_window(const HostWindow& window) {
    Frame frame;
    std::uint32_t bytes_per_pixel = window.format == FrameFormat::RGBA8888   ? 4
                                    : window.format == FrameFormat::RGBA5551 ? 2
                                                                             : 0;
    if (bytes_per_pixel == 0 || window.width == 0) return frame;
    std::uint64_t stride = (std::uint64_t{window.width} + window.hskip) * bytes_per_pixel;
    std::uint64_t line_bytes = std::uint64_t{window.width} * bytes_per_pixel;
    if (line_bytes > kFrameBufferBytes) return frame;
    // Lines whose pixels lie wholly inside the buffer.
    std::uint64_t lines = (kFrameBufferBytes - line_bytes) / stride + 1;
    if (lines > window.height) lines = window.height;
    frame.width = window.width;
    frame.height = static_cast<std::uint32_t>(lines);
    frame.rgb.reserve(std::uint64_t{frame.width} * frame.height * 3);
    for (std::uint64_t y = 0; y < lines; ++y) {
        const std::uint8_t* line = window.pixels + y * stride;
        for (std::uint32_t x = 0; x < frame.width; ++x) {
            const std::uint8_t* p = line + std::uint64_t{x} * bytes_per_pixel;
            if (bytes_per_pixel == 4) {
                frame.rgb.insert(frame.rgb.end(), {p[0], p[1], p[2]});
            } else {
                std::uint32_t v = (std::uint32_t{p[0]} << 8) | p[1];
                frame.rgb.insert(frame.rgb.end(),
                                 {expand5((v >> 11) & 31), expand5((v >> 6) & 31), expand5((v >> 1) & 31)});
            }
        }
    }
    return frame;
}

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
    if (lines < out.height) {
        out.height = lines;
        out.rgb.resize(std::size_t{out.width} * lines * 3);
    }
    return out;
}
