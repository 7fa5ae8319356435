// The project's own cartridge images: a 64-byte header, the boot code at 0x40-0xFFF and the program at
// 0x1000, padded to the 1 MB + 4 KB that the boot code copies from. The last four bytes of the boot block
// are chosen so that the CRC-32 over 0x40-0xFFF names the common boot chip, whose seed the PIF then
// hands to the boot code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The CRC-32 over cartridge bytes 0x40-0xFFF by which the common boot chip is recognised.
constexpr std::uint32_t kCommonBootCodeCrc = 0x90BB6CB5;

// The CRC-32 (reflected, polynomial 0xEDB88320) of a byte range.
std::uint32_t cart_crc32(const std::uint8_t* data, std::size_t size);

// Rewrites the four bytes at `patch`, inside [begin, end), so that the CRC-32 of the range becomes
// `target`; bytes of the range past the image's end count as zero.
void cart_forge_crc(std::vector<std::uint8_t>& image, std::size_t begin, std::size_t end, std::size_t patch,
                    std::uint32_t target);

// Builds a cartridge whose boot code is `boot_code` (at most 0xFBC bytes, run from DMEM 0xA4000040) and
// whose program, linked at `entry_point`, starts at cartridge offset 0x1000. Throws std::invalid_argument
// when either does not fit.
std::vector<std::uint8_t> cart_build(const std::vector<std::uint8_t>& boot_code,
                                     const std::vector<std::uint8_t>& program, std::uint32_t entry_point,
                                     const std::string& name);

// Reads a whole file; throws std::runtime_error when it cannot.
std::vector<std::uint8_t> cart_read_file(const std::string& path);
// Writes an image to a file; throws std::runtime_error on failure.
void cart_write_file(const std::string& path, const std::vector<std::uint8_t>& image);
