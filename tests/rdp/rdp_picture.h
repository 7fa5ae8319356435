// The picture the end-to-end tests draw: a 320 x 240 frame of 16-bit pixels at 0x100000, filled blue,
// with a red triangle and, inside a smaller scissor, a green one, all in fill mode, ending in a full
// sync. The same 34 words are sent by the processor, by RSP microcode and by a cartridge.
#pragma once

#include <vector>

#include "core/types.h"

constexpr u32 kPictureAddress = 0x100000;
constexpr u32 kPictureWidth = 320;
constexpr u32 kPictureHeight = 240;
constexpr u16 kPictureBlue = 0x003F;
constexpr u16 kPictureRed = 0xF801;
constexpr u16 kPictureGreen = 0x07C1;

// clang-format off
inline const std::vector<u32> kPictureList = {
    0x3F10013F, 0x00100000,  // colour image: RGBA, 16-bit, 320 wide, at 0x100000
    0x2D000000, 0x005003C0,  // scissor (0, 0)-(320.0, 240.0)
    0x2F300000, 0x00000000,  // fill mode
    0x37000000, 0x003F003F,  // fill colour blue
    0x364FC3BC, 0x00000000,  // fill rectangle (0, 0)-(319.0, 239.0)
    0x37000000, 0xF801F801,  // fill colour red
    // triangle A: YL 30.0, YM 20.0, YH 10.0; XL 20.0 DxLDy -1.0, XH 10.0 DxHDy 0, XM 10.0 DxMDy +1.0
    0x08800078, 0x00500028, 0x00140000, 0xFFFF0000, 0x000A0000, 0x00000000, 0x000A0000, 0x00010000,
    0x2D0D0030, 0x000E8068,  // scissor (52.0, 12.0)-(58.0, 26.0)
    0x37000000, 0x07C107C1,  // fill colour green
    // triangle B: triangle A moved right, XL 60.0, XH = XM = 50.0
    0x08800078, 0x00500028, 0x003C0000, 0xFFFF0000, 0x00320000, 0x00000000, 0x00320000, 0x00010000,
    0x29000000, 0x00000000,  // sync full
};
// clang-format on

// The pixel the list leaves at (x, y), derived by hand from the triangles' edges and the scissors.
inline u16 picture_pixel(u32 x, u32 y) {
    auto min = [](u32 a, u32 b) { return a < b ? a : b; };
    if (y >= 10 && y <= 29 && x >= 10 && x <= min(y, 40 - y)) return kPictureRed;
    if (y >= 12 && y <= 25 && x >= 52 && x <= min(58, min(y + 40, 80 - y))) return kPictureGreen;
    return kPictureBlue;
}

constexpr u32 kPictureCrc = 0x19772F4F;  // CRC-32 of the frame's 153600 bytes
