// Fixtures of the host tests: cartridge images with a chosen boot-code CRC, a scratch folder, and a way
// to run the program and collect what it prints.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host_test {

constexpr std::uint32_t kCrc6102 = 0x90BB6CB5;  // the boot code every conformance cartridge carries

// Standard reflected CRC-32, one bit at a time (independent of the program's table).
std::uint32_t reference_crc32(const std::uint8_t* data, std::size_t length);

// Rewrites the four bytes at `patch` inside [begin, end) of `image` so that the CRC-32 of that range,
// counting bytes past the image's end as zero, becomes `target`.
void forge_crc(std::vector<std::uint8_t>& image, std::size_t begin, std::size_t end, std::size_t patch,
               std::uint32_t target);

// A cartridge image of `size` bytes filled with pseudo-random bytes from `seed`, whose boot code
// (0x40-0xFFF) has the CRC `crc`.
std::vector<std::uint8_t> make_cart(std::uint32_t crc, std::size_t size = 0x2000, std::uint32_t seed = 1);
// The same image with every 16-bit word's bytes swapped.
std::vector<std::uint8_t> byte_swapped(std::vector<std::uint8_t> image);

class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    void write(const std::string& name, const std::vector<std::uint8_t>& bytes) const;
    std::vector<std::uint8_t> read(const std::string& name) const;
    bool exists(const std::string& name) const;

private:
    std::string path_;
};

struct RunResult {
    std::string output;  // standard output
    int exit_code;       // -1 when the program was still running at the deadline (it is then ended)
};

// Runs the program in `folder` with `args` (argv[0] is `orvex_program()`); waits up to `seconds`.
RunResult run_program(const std::string& folder, const std::vector<std::string>& args, double seconds = 20);

}  // namespace host_test
