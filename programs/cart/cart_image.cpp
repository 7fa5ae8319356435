/*
 * Builds a cartridge image in memory and moves images to and from disk. cart_build lays out
 * header, boot code and program in a zero-filled buffer, then calls cart_forge_crc, which runs the
 * CRC forwards from the start of the range and backwards from its end until both meet at four free
 * bytes. The CRC helpers share no state and compute table entries on demand. Failures surface as
 * exceptions.
 */
#include "programs/cart/cart_image.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace {

constexpr std::size_t kBootStart = 0x40;
constexpr std::size_t kProgramStart = 0x1000;
constexpr std::size_t kPatchAt = kProgramStart - 4;
constexpr std::size_t kImageSize = kProgramStart + 0x100000;

// Eight single-bit steps of the reflected CRC: index 0x80 shifts down to 1 in seven, and the
// eighth gives 0xEDB88320.
std::uint32_t table_entry(std::uint32_t index) {
    std::uint32_t c = index;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    return c;
}

std::uint32_t step_forward(std::uint32_t state, std::uint8_t byte) {
    return table_entry((state ^ byte) & 0xFF) ^ (state >> 8);
}

// The state before a step that consumed `byte` and left `after`. The top byte of every table entry is
// distinct, so it names the entry that was used.
std::uint32_t step_back(std::uint32_t after, std::uint8_t byte) {
    for (std::uint32_t index = 0; index < 256; ++index) {
        const std::uint32_t entry = table_entry(index);
        // The forward step shifted in a zero top byte, so removing the entry leaves the old
        // state's upper 24 bits; index ^ byte restores the low 8.
        if ((entry >> 24) == (after >> 24)) return ((after ^ entry) << 8) | (index ^ byte);
    }
    throw std::logic_error("CRC table without a matching entry");
}

void put_be32(std::vector<std::uint8_t>& image, std::size_t at, std::uint32_t value) {
    for (int k = 0; k < 4; ++k) image[at + k] = static_cast<std::uint8_t>(value >> (24 - 8 * k));
}

}  // namespace

std::uint32_t cart_crc32(const std::uint8_t* data, std::size_t size) {
    std::uint32_t state = 0xFFFFFFFFu;
    for (std::size_t k = 0; k < size; ++k) state = step_forward(state, data[k]);
    // The final inversion makes an empty range give 0.
    return ~state;
}

void cart_forge_crc(std::vector<std::uint8_t>& image, std::size_t begin, std::size_t end, std::size_t patch,
                    std::uint32_t target) {
    auto byte_at = [&](std::size_t i) -> std::uint8_t { return i < image.size() ? image[i] : 0; };
    std::uint32_t before = 0xFFFFFFFFu;
    for (std::size_t i = begin; i < patch; ++i) before = step_forward(before, byte_at(i));
    // Undoes the final inversion of cart_crc32 to get the raw state the range must end in.
    std::uint32_t after = ~target;
    // Runs zero times when the patch is the last four bytes, as in cart_build.
    for (std::size_t i = end; i > patch + 4; --i) after = step_back(after, byte_at(i - 1));
    // Four bytes B taken from state S leave the state that four zero bytes leave from S ^ B.
    for (int i = 0; i < 4; ++i) after = step_back(after, 0);
    const std::uint32_t patch_word = after ^ before;
    // Low byte first, the order the CRC consumes them: 0x11223344 is stored as 44 33 22 11. Unlike
    // byte_at, at() throws if the patch lies past the image's end.
    for (int i = 0; i < 4; ++i) image.at(patch + i) = static_cast<std::uint8_t>(patch_word >> (8 * i));
}

std::vector<std::uint8_t> cart_build(const std::vector<std::uint8_t>& boot_code,
                                     const std::vector<std::uint8_t>& program, std::uint32_t entry_point,
                                     const std::string& name) {
    // The limit stops short of the patch word, so forging cannot overwrite boot code.
    if (boot_code.size() > kPatchAt - kBootStart) throw std::invalid_argument("boot code too large");
    if (program.size() > kImageSize - kProgramStart) throw std::invalid_argument("program too large");
    std::vector<std::uint8_t> image(kImageSize, 0);

    put_be32(image, 0x00, 0x80371240);  // PI domain-1 timing and the byte-order mark
    put_be32(image, 0x04, 0x0000000F);  // clock rate
    put_be32(image, 0x08, entry_point);
    put_be32(image, 0x0C, 0x0000144B);  // release
    // Longer names are cut at 20 bytes, shorter ones padded with spaces.
    for (std::size_t k = 0; k < 20; ++k) image[0x20 + k] = k < name.size() ? name[k] : ' ';
    image[0x3B] = 'N';  // media: cartridge
    image[0x3C] = 'O';  // two-letter identifier
    image[0x3D] = 'X';
    image[0x3E] = 'E';  // region

    std::copy(boot_code.begin(), boot_code.end(), image.begin() + kBootStart);
    // Must follow the boot code copy, since the CRC covers those bytes and the zeros after them.
    cart_forge_crc(image, kBootStart, kProgramStart, kPatchAt, kCommonBootCodeCrc);
    std::copy(program.begin(), program.end(), image.begin() + kProgramStart);
    return image;
}

std::vector<std::uint8_t> cart_read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("Cannot read " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void cart_write_file(const std::string& path, const std::vector<std::uint8_t>& image) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    // One check covers a failed open too, because writing to a failed stream leaves it failed.
    if (!out) throw std::runtime_error("cannot write " + path);
}
