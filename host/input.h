// Keyboard input for controller 1: keys set and clear the button bits and move the stick to fixed
// positions. Only controller 1 has input.
#pragma once

#include "core/host_link.h"
#include "core/types.h"

struct ControllerInputState;
struct KeyboardStickState;

// Virtual-key codes the mapping knows besides the letters (which use their upper-case character codes).
namespace VirtualKey {
constexpr u32 RETURN = 0x0D;
constexpr u32 LEFT = 0x25;
constexpr u32 UP = 0x26;
constexpr u32 RIGHT = 0x27;
constexpr u32 DOWN = 0x28;
constexpr u32 LSHIFT = 0xA0;
constexpr u32 RSHIFT = 0xA1;
}  // namespace VirtualKey

// Stick positions of a full and a half tilt.
constexpr i8 kStickFull = 114;
constexpr i8 kStickHalf = 38;

// host/input.cpp (with `input_read_controller`, core/host_link.h). The caller holds the window's input
// mutex.
void input_key_pressed(Device* device, u32 virtual_key);
void input_key_released(Device* device, u32 virtual_key);
// The mapping itself: one press or release applied to controller 1's bytes and the held-key state.
void input_apply_key(ControllerInputState* input, KeyboardStickState* keys, u32 virtual_key, bool pressed);
