/*
 * Checks in three steps how host keys become the state of controller one. One test replays
 * virtual-key presses and releases through input_apply_key on bare state, with no device involved.
 * Another feeds X11 key symbols to platform_virtual_key and compares the virtual-key codes it
 * returns. The last sends keys through input_key_pressed and input_key_released and reads the
 * result from a device's serial interface, which takes keys only once a window is attached.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <vector>

#include "core/device.h"
#include "host/host_window.h"
#include "host/input.h"
#include "host/platform/x11.h"
#include "support/machine.h"

namespace {

struct Step {
    u32 key;
    bool pressed;
};

constexpr u32 kLShift = VirtualKey::LSHIFT, kRShift = VirtualKey::RSHIFT;
constexpr u32 kLeft = VirtualKey::LEFT, kRight = VirtualKey::RIGHT, kUp = VirtualKey::UP, kDown = VirtualKey::DOWN;
constexpr bool kPress = true, kRelease = false;

// The expected values describe the state after the last step; nothing in between is compared. Full
// tilt is 114 and tilt with a Shift held is 38, negative for left and down.
struct SequenceCase {
    const char* what;
    std::vector<Step> steps;
    u8 buttons_0, buttons_1;
    i8 stick_x, stick_y;
};

}  // namespace

TEST(InputKeyboard, KeySequencesDriveControllerOne) {
    // clang-format off
    const SequenceCase cases[] = {
        {"A while X is held", {{'X', kPress}}, 0x80, 0, 0, 0},
        {"auto-repeat, then one release", {{'X', kPress}, {'X', kPress}, {'X', kPress}, {'X', kRelease}}, 0, 0, 0, 0},
        {"every button of byte 0",
         {{'X', kPress}, {'C', kPress}, {'Z', kPress}, {VirtualKey::RETURN, kPress}, {'I', kPress}, {'K', kPress},
          {'J', kPress}, {'L', kPress}},
         0xFF, 0, 0, 0},
        {"every button of byte 1",
         {{'A', kPress}, {'S', kPress}, {'T', kPress}, {'G', kPress}, {'F', kPress}, {'H', kPress}},
         0, 0x3F, 0, 0},
        {"releases clear only their bit",
         {{'C', kPress}, {'Z', kPress}, {'S', kPress}, {'F', kPress}, {'C', kRelease}, {'F', kRelease}}, 0x20, 0x10, 0, 0},
        {"Up", {{kUp, kPress}}, 0, 0, 0, 114},
        {"Shift+Up", {{kLShift, kPress}, {kUp, kPress}}, 0, 0, 0, 38},
        {"right shift tilts half too", {{kRShift, kPress}, {kLeft, kPress}}, 0, 0, -38, 0},
        {"left, right, release right", {{kLeft, kPress}, {kRight, kPress}, {kRight, kRelease}}, 0, 0, -114, 0},
        {"left and release", {{kLeft, kPress}, {kLeft, kRelease}}, 0, 0, 0, 0},
        {"the latest press on an axis wins", {{kDown, kPress}, {kUp, kPress}}, 0, 0, 0, 114},
        {"release to the held side at the tilt of the moment",
         {{kUp, kPress}, {kDown, kPress}, {kLShift, kPress}, {kDown, kRelease}}, 0, 0, 0, 38},
        {"shift up with up held, release up", {{kLShift, kPress}, {kUp, kPress}, {kLShift, kRelease}, {kUp, kRelease}},
         0, 0, 0, 0},
        {"shift after the arrow changes nothing yet", {{kUp, kPress}, {kLShift, kPress}}, 0, 0, 0, 114},
        {"both axes", {{kRight, kPress}, {kDown, kPress}}, 0, 0, 114, -114},
        {"released opposite arrow returns to centre",
         {{kLeft, kPress}, {kRight, kPress}, {kLeft, kRelease}, {kRight, kRelease}}, 0, 0, 0, 0},
        // Control, Alt, F1, F12, digits, Escape, Space, Tab and the generic Shift code do nothing.
        {"keys without a meaning",
         {{0xA2, kPress}, {0xA4, kPress}, {0x70, kPress}, {0x7B, kPress}, {'0', kPress}, {'9', kPress},
          {0x1B, kPress}, {0x20, kPress}, {0x09, kPress}, {0x10, kPress}, {kUp, kPress}},
         0, 0, 0, 114},
    };
    // clang-format on
    for (const SequenceCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Both states start empty for each row, so a key that one row leaves held cannot reach the
        // next.
        ControllerInputState input{};
        KeyboardStickState keys{};
        // The held keys must carry over from step to step. For Up, Down, left Shift, release Down,
        // the stick goes to 114, then -114, stays there because Shift alone moves nothing, and
        // ends at 38: Up is still held and the tilt is taken anew on the release.
        for (const Step& step : c.steps) input_apply_key(&input, &keys, step.key, step.pressed);
        EXPECT_EQ(input.buttons_0, c.buttons_0);
        EXPECT_EQ(input.buttons_1, c.buttons_1);
        EXPECT_EQ(input.stick_x, c.stick_x);
        EXPECT_EQ(input.stick_y, c.stick_y);
    }
}

TEST(InputKeyboard, UnshiftedKeySymbolsBecomeVirtualKeys) {
    // A result of 0 means no virtual key. Both cases of a letter give the capital's code, so 0x78
    // and 0x58 both become 0x58. F12 lies 11 above F1 on both sides: 0xFFBE + 11 = 0xFFC9 and 0x70
    // + 11 = 0x7B.
    const struct {
        u32 keysym, virtual_key;
    } cases[] = {
        {0x78, 'X'},     // x
        {0x58, 'X'},     // X
        {0x61, 'A'},     // a
        {0x7A, 'Z'},     // z
        {0x31, '1'},     // 1
        {0xFF0D, 0x0D},  // Return
        {0xFF8D, 0x0D},  // keypad Enter
        {0xFFE1, 0xA0},  // left Shift
        {0xFFE2, 0xA1},  // right Shift
        {0xFFE3, 0xA2},  // left Control
        {0xFF51, 0x25},  // Left
        {0xFF52, 0x26},  // Up
        {0xFF53, 0x27},  // Right
        {0xFF54, 0x28},  // Down
        {0xFFBE, 0x70},  // F1
        {0xFFC9, 0x7B},  // F12
        {0xFFCA, 0},     // F13: none
        {0x21, 0},       // exclam, a shifted symbol: none
        {0xFE03, 0},     // third-level shift: none
        {0x1000041, 0},  // a Unicode key symbol: none
    };
    for (const auto& c : cases) EXPECT_EQ(platform_virtual_key(c.keysym), c.virtual_key) << std::hex << c.keysym;
}

TEST(InputKeyboard, KeysReachTheSerialInterfacesControllerState) {
    DevicePtr device = make_device();
    Device* d = device.get();
    input_key_pressed(d, 'X');  // no window: no keyboard
    EXPECT_EQ(d->si.input.buttons_0, 0);

    auto window = std::make_unique<HostWindow>();
    // The device gets a plain pointer, and the test keeps ownership of the window.
    d->vi.window = window.get();
    input_key_pressed(d, 'X');
    input_key_pressed(d, VirtualKey::RSHIFT);
    input_key_pressed(d, VirtualKey::UP);
    EXPECT_EQ(d->si.input.buttons_0, 0x80);
    EXPECT_EQ(d->si.input.stick_y, 38);
    // Right Shift stays held here, and the stick must still return to 0 when Up is released.
    input_key_released(d, 'X');
    input_key_released(d, VirtualKey::UP);
    EXPECT_EQ(d->si.input.buttons_0, 0);
    EXPECT_EQ(d->si.input.stick_y, 0);
    // The window is declared after the device and so destroyed before it; clearing the pointer
    // keeps the device from being torn down with a dangling one.
    d->vi.window = nullptr;
}
