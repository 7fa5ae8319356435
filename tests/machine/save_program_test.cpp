// The project's own cartridges that save: one writes EEPROM blocks through the PIF, the other writes SRAM
// by PI DMA. Each save is a file mapped read-write, as start-up maps the -eep4k and -sram files; the bytes
// must be in the file afterwards.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

#include "support/boot_machine.h"
#include "support/cart_builder.h"

namespace {

constexpr std::uint32_t kEntryPoint = 0x80000400;
constexpr std::uint32_t kFields = 4;

// A zero-filled save file of `size` bytes, mapped shared so that stores reach the file.
class SaveFile {
public:
    // The process id keeps the test executables of the four levels, which run at once, apart.
    SaveFile(const std::string& name, std::size_t size) : path_(temp_path(name)) {
        fd_ = open(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
        if (fd_ < 0 || ftruncate(fd_, static_cast<off_t>(size)) != 0) throw std::runtime_error("cannot make " + path_);
        void* data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
        if (data == MAP_FAILED) throw std::runtime_error("cannot map " + path_);
        file_ = {static_cast<u8*>(data), size, data, fd_};
    }
    ~SaveFile() {
        unmap();
        std::remove(path_.c_str());
    }
    MappedFile* file() { return &file_; }
    // Unmaps and reads the file back from disk.
    std::vector<std::uint8_t> contents() {
        unmap();
        return read_file(path_);
    }

private:
    void unmap() {
        if (file_.data) munmap(file_.mapping, file_.size);
        if (fd_ >= 0) close(fd_);
        file_.data = nullptr;
        fd_ = -1;
    }
    std::string path_;
    int fd_ = -1;
    MappedFile file_{};
};

std::vector<std::uint8_t> bytes_of(const char* text) { return {text, text + std::strlen(text)}; }

// Equal, or the first offset where they differ.
testing::AssertionResult same_bytes(const std::vector<std::uint8_t>& actual,
                                    const std::vector<std::uint8_t>& expected) {
    if (actual.size() != expected.size())
        return testing::AssertionFailure() << "size " << actual.size() << ", expected " << expected.size();
    for (std::size_t k = 0; k < actual.size(); ++k)
        if (actual[k] != expected[k]) {
            char text[64];
            std::snprintf(text, sizeof text, "byte 0x%zx is 0x%02x, expected 0x%02x", k, actual[k], expected[k]);
            return testing::AssertionFailure() << text;
        }
    return testing::AssertionSuccess();
}

}  // namespace

TEST(SaveProgram, EepromBlocksWrittenThroughThePifReachTheEep4kFile) {
    SaveFile save("save_program_test.eep", 512);
    BootImages images(cart_build(load_program("machine/programs/eeprom_save"), kEntryPoint, "EEPROM SAVE"));
    MachineConfig config = images.config(headless_config());
    config.eeprom = save.file()->data;
    config.eeprom_size = 512;
    FrameReader reader;
    DevicePtr device = make_device(reader.with_window(config));
    reader.run(device.get(), kFields);

    std::vector<std::uint8_t> expected(512, 0);
    const std::vector<std::uint8_t> block0 = bytes_of("ORVEXEEP");
    const std::vector<std::uint8_t> block63 = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
    std::copy(block0.begin(), block0.end(), expected.begin());
    std::copy(block63.begin(), block63.end(), expected.begin() + 63 * 8);
    EXPECT_TRUE(same_bytes(save.contents(), expected));
}

TEST(SaveProgram, SramWrittenByPiDmaReachesTheSramFile) {
    SaveFile save("save_program_test.sra", 0x8000);
    BootImages images(cart_build(load_program("machine/programs/sram_save"), kEntryPoint, "SRAM SAVE"));
    MachineConfig config = images.config(headless_config());
    config.sram = save.file();
    FrameReader reader;
    DevicePtr device = make_device(reader.with_window(config));
    reader.run(device.get(), kFields);

    std::vector<std::uint8_t> expected(0x8000, 0);
    const std::vector<std::uint8_t> data = bytes_of("ORVEX SRAM SAVE!");
    std::copy(data.begin(), data.end(), expected.begin() + 0x100);
    EXPECT_TRUE(same_bytes(save.contents(), expected));
}
