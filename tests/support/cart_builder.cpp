#include "support/cart_builder.h"

#include <array>
#include <fstream>
#include <stdexcept>

#include "support/machine.h"

namespace {

constexpr std::size_t kBootStart = 0x40;
constexpr std::size_t kProgramStart = 0x1000;
constexpr std::size_t kPatchAt = kProgramStart - 4;
constexpr std::size_t kImageSize = kProgramStart + 0x100000;

const std::array<std::uint32_t, 256>& crc_table() {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    return table;
}

std::uint32_t crc_update(std::uint32_t state, const std::uint8_t* data, std::size_t size) {
    const auto& table = crc_table();
    for (std::size_t k = 0; k < size; ++k) state = (state >> 8) ^ table[(state ^ data[k]) & 0xFF];
    return state;
}

// The four bytes that take the CRC register from `before` to `after`. The top byte of each table entry
// is unique, so each step can be undone: run the register back from `after` four steps, collecting the
// table indices; the register reached, XORed with `before`, is the four bytes in order.
std::array<std::uint8_t, 4> crc_patch(std::uint32_t before, std::uint32_t after) {
    const auto& table = crc_table();
    std::uint32_t state = after;
    for (int step = 0; step < 4; ++step) {
        std::uint32_t index = 0;
        while ((table[index] >> 24) != (state >> 24)) ++index;
        state = ((state ^ table[index]) << 8) | index;
    }
    std::uint32_t bytes = state ^ before;
    return {static_cast<std::uint8_t>(bytes), static_cast<std::uint8_t>(bytes >> 8),
            static_cast<std::uint8_t>(bytes >> 16), static_cast<std::uint8_t>(bytes >> 24)};
}

void put_be32(std::vector<std::uint8_t>& image, std::size_t at, std::uint32_t value) {
    for (int k = 0; k < 4; ++k) image[at + k] = static_cast<std::uint8_t>(value >> (24 - 8 * k));
}

}  // namespace

std::uint32_t cart_crc32(const std::uint8_t* data, std::size_t size) { return ~crc_update(0xFFFFFFFFu, data, size); }

std::vector<std::uint8_t> cart_build(const std::vector<std::uint8_t>& boot_code,
                                     const std::vector<std::uint8_t>& program, std::uint32_t entry_point,
                                     const std::string& name) {
    if (boot_code.size() > kPatchAt - kBootStart) throw std::invalid_argument("boot code too large");
    if (program.size() > kImageSize - kProgramStart) throw std::invalid_argument("program too large");
    std::vector<std::uint8_t> image(kImageSize, 0);

    put_be32(image, 0x00, 0x80371240);  // PI domain-1 timing and the byte-order mark
    put_be32(image, 0x04, 0x0000000F);  // clock rate
    put_be32(image, 0x08, entry_point);
    put_be32(image, 0x0C, 0x0000144B);  // release
    for (std::size_t k = 0; k < 20; ++k) image[0x20 + k] = k < name.size() ? name[k] : ' ';
    image[0x3B] = 'N';  // media: cartridge
    image[0x3C] = 'O';  // two-letter identifier
    image[0x3D] = 'X';
    image[0x3E] = 'E';  // region

    std::copy(boot_code.begin(), boot_code.end(), image.begin() + kBootStart);
    std::uint32_t before = crc_update(0xFFFFFFFFu, image.data() + kBootStart, kPatchAt - kBootStart);
    auto patch = crc_patch(before, ~kCommonBootCodeCrc);
    std::copy(patch.begin(), patch.end(), image.begin() + kPatchAt);

    std::copy(program.begin(), program.end(), image.begin() + kProgramStart);
    return image;
}

std::vector<std::uint8_t> cart_build(const std::vector<std::uint8_t>& program, std::uint32_t entry_point,
                                     const std::string& name) {
    return cart_build(load_program("boot/cartboot"), program, entry_point, name);
}

void cart_write_file(const std::string& path, const std::vector<std::uint8_t>& image) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}
