#include "support/null_host.h"

#include "core/device.h"

NullHost null_host;

bool video_window_open(HostWindow** window) {
    null_host.windows_opened += 1;
    static HostWindow opened;  // lives as long as the process, as the program's window does
    *window = &opened;
    return true;
}

bool video_field_hand_over(HostWindow* window, const VideoField& field) {
    if (window->quit) return true;
    window->fields += 1;
    window->field = field;
    return false;
}

bool audio_output_open(AudioOutput*) {
    null_host.audio_opens += 1;
    return !null_host.audio_open_fails;
}

bool audio_output_submit(AudioOutput*, const u8* samples, u32 length, u32 rate) {
    null_host.audio_submits += 1;
    null_host.samples = samples;
    null_host.length = length;
    null_host.rate = rate;
    return null_host.audio_error;
}

// The keyboard of a test writes controller 1 straight into the SI's record, as the program's keyboard
// mapping does under its input lock.
void input_read_controller(Device* device, ControllerInputState* state) {
    HostWindow* window = device->vi.window;
    if (!window) return;
    window->controller_reads += 1;
    *state = device->si.input;
}
