// Runs a machine for a number of VI fields with a null-host window, and reads back the frame the VI
// handed over at the last of them, the way the program's window would show it. The machine runs in the
// single-thread loop or in two-thread mode.
#pragma once

#include <cstdint>
#include <memory>

#include "core/device.h"
#include "support/frame.h"
#include "support/null_host.h"

// The program's window shows at most its pixel buffer's worth of the frame: 640 x 474 pixels of 4 bytes.
constexpr std::uint32_t kShownLines = 474;
constexpr std::uint32_t kShownFrameBytes = 640 * kShownLines * 4;

enum class RunThreads { One, Two };

// Runs the machine until `fields` fields have passed (the loop ends at the last field's event), in the
// emulation's floating-point mode. Two-threaded, the VR4300 thread first finishes the batch it is in.
void run_fields(Device* device, std::uint32_t fields, RunThreads threads = RunThreads::One);

class FrameReader {
public:
    FrameReader();
    // `config` with this reader's window, so the VI computes the frame geometry and hands frames over.
    MachineConfig with_window(MachineConfig config) const;
    // Runs the machine until `fields` fields have passed; returns the last frame handed over.
    Frame run(Device* device, std::uint32_t fields, RunThreads threads = RunThreads::One);
    HostWindow& window() { return *window_; }

private:
    std::unique_ptr<HostWindow> window_;
};

// The frame a field shows: `width` x `height` pixels of format 2 (RGBA 5551) or 3 (RGBA 8888) with
// `hskip` pixels after each line, from the origin in RDRAM; only the lines that lie wholly within the
// window's pixel buffer and within RDRAM. Format 0 or 1 gives an empty frame.
Frame frame_from_field(const VideoField& field);
