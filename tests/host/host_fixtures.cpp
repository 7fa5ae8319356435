#include "host/host_fixtures.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>

#include "support/files.h"
#include "support/process.h"

namespace host_test {

std::uint32_t reference_crc32(const std::uint8_t* data, std::size_t length) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < length; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

namespace {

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
        if ((entry >> 24) == (after >> 24)) return ((after ^ entry) << 8) | (index ^ byte);
    }
    throw std::logic_error("CRC table without a matching entry");
}

}  // namespace

void forge_crc(std::vector<std::uint8_t>& image, std::size_t begin, std::size_t end, std::size_t patch,
               std::uint32_t target) {
    auto byte_at = [&](std::size_t i) -> std::uint8_t { return i < image.size() ? image[i] : 0; };
    std::uint32_t before = 0xFFFFFFFFu;
    for (std::size_t i = begin; i < patch; ++i) before = step_forward(before, byte_at(i));
    std::uint32_t after = ~target;
    for (std::size_t i = end; i > patch + 4; --i) after = step_back(after, byte_at(i - 1));
    // Four bytes B taken from state S leave the state that four zero bytes leave from S ^ B.
    for (int i = 0; i < 4; ++i) after = step_back(after, 0);
    const std::uint32_t patch_word = after ^ before;
    for (int i = 0; i < 4; ++i) image.at(patch + i) = static_cast<std::uint8_t>(patch_word >> (8 * i));
}

std::vector<std::uint8_t> make_cart(std::uint32_t crc, std::size_t size, std::uint32_t seed) {
    std::vector<std::uint8_t> image(size);
    std::mt19937 random(seed);
    for (auto& b : image) b = static_cast<std::uint8_t>(random());
    // A header without a database id, so no detection line is printed.
    for (std::size_t i = 0x3B; i < 0x40 && i < size; ++i) image[i] = 0;
    forge_crc(image, 0x40, 0x1000, 0x80, crc);
    return image;
}

std::vector<std::uint8_t> byte_swapped(std::vector<std::uint8_t> image) {
    for (std::size_t i = 0; i + 1 < image.size(); i += 2) std::swap(image[i], image[i + 1]);
    return image;
}

ScratchFolder::ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvex-host-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a scratch folder");
    path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void ScratchFolder::write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
    std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + file(name));
}

std::vector<std::uint8_t> ScratchFolder::read(const std::string& name) const { return read_file(file(name)); }

bool ScratchFolder::exists(const std::string& name) const { return std::filesystem::exists(file(name)); }

RunResult run_program(const std::string& folder, const std::vector<std::string>& args, double seconds) {
    std::vector<std::string> arguments{orvex_program()};
    arguments.insert(arguments.end(), args.begin(), args.end());
    ChildProcess run;
    if (!run.start(arguments, {}, folder)) throw std::runtime_error("cannot start " + arguments[0]);
    RunResult result{"", -1};
    if (run.wait(static_cast<u32>(seconds * 1000))) result.exit_code = run.exit_code();
    run.kill();
    result.output = run.output();
    return result;
}

}  // namespace host_test
