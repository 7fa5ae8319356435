/*
 * Runs a machine for a set number of video fields and turns the field left in the window into RGB.
 * run_fields() sets a per-thread count, CountedFields lowers it as each field ends, and
 * RunLoopQuit is thrown at zero to leave the run loop. FrameReader::run() then converts the field
 * of the same window that with_window() puts into a config.
 */
#include "support/frame_reader.h"

#include <algorithm>

#include "core/run_loop.h"
#include "core/two_thread.h"
#include "support/machine.h"

namespace {

// The machine's own units of work, with the field event counting the fields down. The count belongs
// to the thread that runs the field event: the caller's, in both modes.
struct CountedFields : MachineComponents {
    // Must be set before the loop starts: from 0 the decrement would wrap to 0xFFFFFFFF and the
    // run would go on.
    static inline thread_local std::uint32_t fields_left = 0;
    static void vi_event(Device* d) {
        // Read before vi_field_event() can change the countdown. The quit comes after that call,
        // so the last field is handled in full.
        bool field_ends = d->vi.field_countdown == 0;
        vi_field_event(&d->vi);
        if (field_ends && --fields_left == 0) throw RunLoopQuit{};
    }
};

// Repeats the top bits at the bottom so the range stays full: 31 gives 255, 16 gives 132, 0 gives
// 0.
std::uint8_t expand5(std::uint32_t v) { return static_cast<std::uint8_t>((v << 3) | (v >> 2)); }

}  // namespace

FrameReader::FrameReader() : window_(std::make_unique<HostWindow>()) {}

MachineConfig FrameReader::with_window(MachineConfig config) const { return windowed_config(window_.get(), config); }

void run_fields(Device* device, std::uint32_t fields, RunThreads threads) {
    if (fields == 0) return;
    CountedFields::fields_left = fields;
    HostFpState host;
    // The loop runs in the emulation's floating-point mode; the saved state gives the test its own
    // mode back.
    machine_fp_state_save(&host);
    machine_fp_set_emulation_mode();
    if (threads == RunThreads::One)
        machine_run_single_thread_with<CountedFields>(device);
    else
        machine_run_two_threads_with<CountedFields>(device);
    machine_fp_state_restore(&host);
}

Frame FrameReader::run(Device* device, std::uint32_t fields, RunThreads threads) {
    run_fields(device, fields, threads);
    return frame_from_field(window_->field);
}

Frame frame_from_field(const VideoField& field) {
    Frame frame;
    std::uint32_t bytes_per_pixel = field.format == FrameFormat::RGBA8888   ? 4
                                    : field.format == FrameFormat::RGBA5551 ? 2
                                                                            : 0;
    // An origin at or past the end of RDRAM would make the subtraction below wrap.
    if (bytes_per_pixel == 0 || field.width == 0 || field.origin >= field.rdram_size) return frame;
    const std::uint64_t shown = std::min<std::uint64_t>(kShownFrameBytes, field.rdram_size - field.origin);
    std::uint64_t stride = (std::uint64_t{field.width} + field.hskip) * bytes_per_pixel;
    std::uint64_t line_bytes = std::uint64_t{field.width} * bytes_per_pixel;
    // Keeps the line count from wrapping. The last line needs its pixels but not the skip after
    // them: at width 320, hskip 16 and 2 bytes per pixel, 1312 bytes hold (1312 - 640) / 672 + 1 =
    // 2 lines.
    if (line_bytes > shown) return frame;
    // Lines whose pixels lie wholly inside what is shown.
    std::uint64_t lines = (shown - line_bytes) / stride + 1;
    if (lines > field.height) lines = field.height;
    frame.width = field.width;
    frame.height = static_cast<std::uint32_t>(lines);
    frame.rgb.reserve(std::uint64_t{frame.width} * frame.height * 3);
    for (std::uint64_t y = 0; y < lines; ++y) {
        const std::uint8_t* line = field.rdram + field.origin + y * stride;
        for (std::uint32_t x = 0; x < frame.width; ++x) {
            const std::uint8_t* p = line + std::uint64_t{x} * bytes_per_pixel;
            if (bytes_per_pixel == 4) {
                frame.rgb.insert(frame.rgb.end(), {p[0], p[1], p[2]});
            } else {
                // The pixel is big-endian with its lowest bit unused here: F8 01 has red 31 and
                // becomes 255, 0, 0.
                std::uint32_t v = (std::uint32_t{p[0]} << 8) | p[1];
                frame.rgb.insert(frame.rgb.end(),
                                 {expand5((v >> 11) & 31), expand5((v >> 6) & 31), expand5((v >> 1) & 31)});
            }
        }
    }
    return frame;
}
