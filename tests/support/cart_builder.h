// Test cartridges: the product's cartridge images (programs/cart/cart_image.h) around a test program,
// with the project's own cartridge boot code unless a test gives its own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "programs/cart/cart_image.h"

// A cartridge with the project's boot code (programs/boot/cartboot.s) and `program` linked at
// `entry_point`.
std::vector<std::uint8_t> cart_build(const std::vector<std::uint8_t>& program, std::uint32_t entry_point,
                                     const std::string& name = "ORVEX TEST");
