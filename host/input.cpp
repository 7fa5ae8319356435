#include "host/input.h"

#include <mutex>

#include "core/device.h"
#include "host/host_window.h"

namespace {

// Which button bit a key drives: byte 0 holds A, B, Z, Start and the D-pad; byte 1 L, R and the C buttons.
struct ButtonKey {
    u32 virtual_key;
    u8 byte;
    u8 bit;
};

// clang-format off
constexpr ButtonKey kButtonKeys[] = {
    {'X', 0, 0x80},  // A
    {'C', 0, 0x40},  // B
    {'Z', 0, 0x20},  // Z
    {VirtualKey::RETURN, 0, 0x10},  // Start
    {'I', 0, 0x08},  // D-pad up
    {'K', 0, 0x04},  // D-pad down
    {'J', 0, 0x02},  // D-pad left
    {'L', 0, 0x01},  // D-pad right
    {'A', 1, 0x20},  // L
    {'S', 1, 0x10},  // R
    {'T', 1, 0x08},  // C-up
    {'G', 1, 0x04},  // C-down
    {'F', 1, 0x02},  // C-left
    {'H', 1, 0x01},  // C-right
};
// clang-format on

i8 tilt(const KeyboardStickState* keys, bool positive) {
    const i8 magnitude = keys->half_tilt ? kStickHalf : kStickFull;
    return positive ? magnitude : static_cast<i8>(-magnitude);
}

// One arrow key on one axis. A press moves the stick to its side; a release moves it to the opposite
// side while that arrow is still held, else to the centre. Either way the tilt is the one of this moment.
void arrow(i8* axis, bool* held, const bool* opposite_held, bool positive, bool pressed,
           const KeyboardStickState* keys) {
    if (pressed) {
        *held = true;
        *axis = tilt(keys, positive);
    } else {
        *axis = *opposite_held ? tilt(keys, !positive) : 0;
        *held = false;
    }
}

}  // namespace

void input_apply_key(ControllerInputState* input, KeyboardStickState* keys, u32 virtual_key, bool pressed) {
    for (const ButtonKey& key : kButtonKeys) {
        if (key.virtual_key != virtual_key) continue;
        u8* byte = key.byte == 0 ? &input->buttons_0 : &input->buttons_1;
        *byte = pressed ? static_cast<u8>(*byte | key.bit) : static_cast<u8>(*byte & ~key.bit);
        return;
    }
    switch (virtual_key) {
        case VirtualKey::LSHIFT:
        case VirtualKey::RSHIFT: keys->half_tilt = pressed; break;
        case VirtualKey::LEFT: arrow(&input->stick_x, &keys->left_held, &keys->right_held, false, pressed, keys); break;
        case VirtualKey::RIGHT: arrow(&input->stick_x, &keys->right_held, &keys->left_held, true, pressed, keys); break;
        case VirtualKey::UP: arrow(&input->stick_y, &keys->up_held, &keys->down_held, true, pressed, keys); break;
        case VirtualKey::DOWN: arrow(&input->stick_y, &keys->down_held, &keys->up_held, false, pressed, keys); break;
        default: break;
    }
}

void input_read_controller(Device* device, ControllerInputState* state) {
    HostWindow* window = device->vi.window;
    if (!window) return;  // no keyboard
    std::lock_guard<std::mutex> lock(window->input_mutex);
    *state = device->si.input;
}

void input_key_pressed(Device* device, u32 virtual_key) {
    if (HostWindow* window = device->vi.window)
        input_apply_key(&device->si.input, &window->keyboard, virtual_key, true);
}

void input_key_released(Device* device, u32 virtual_key) {
    if (HostWindow* window = device->vi.window)
        input_apply_key(&device->si.input, &window->keyboard, virtual_key, false);
}
