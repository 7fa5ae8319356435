/*
 * Translates key symbols by arithmetic where they form contiguous ranges and by a linear table
 * search otherwise, keeping no state between calls.
 */
#include <X11/keysym.h>

#include "host/platform/x11.h"

namespace {

struct KeyRow {
    u32 keysym;
    u32 virtual_key;
};

// Return and keypad Enter share 0x0D, so a code cannot be mapped back to one symbol.
constexpr KeyRow kNamedKeys[] = {
    {XK_BackSpace, 0x08}, {XK_Tab, 0x09},       {XK_Return, 0x0D},  {XK_KP_Enter, 0x0D},
    {XK_Escape, 0x1B},    {XK_space, 0x20},     {XK_Left, 0x25},    {XK_Up, 0x26},
    {XK_Right, 0x27},     {XK_Down, 0x28},      {XK_Shift_L, 0xA0}, {XK_Shift_R, 0xA1},
    {XK_Control_L, 0xA2}, {XK_Control_R, 0xA3}, {XK_Alt_L, 0xA4},   {XK_Alt_R, 0xA5},
};

}  // namespace

u32 platform_virtual_key(u32 keysym) {
    if (keysym >= XK_a && keysym <= XK_z) return keysym - XK_a + 'A';
    if (keysym >= XK_A && keysym <= XK_Z) return keysym;
    if (keysym >= XK_0 && keysym <= XK_9) return keysym;
    // XK_F5 gives 4 + 0x70 = 0x74.
    if (keysym >= XK_F1 && keysym <= XK_F12) return keysym - XK_F1 + 0x70;
    for (const KeyRow& row : kNamedKeys)
        if (row.keysym == keysym) return row.virtual_key;
    // No row or range yields 0, so it unambiguously means unmapped.
    return 0;
}
