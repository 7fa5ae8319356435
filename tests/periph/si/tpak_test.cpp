// The transfer pak's cart on its own: ROM and RAM banking, the clock banks and the bounds of short images.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "periph/si/si.h"
#include "periph/si/tpak_fixture.h"

using namespace tpak_test;

namespace {

// The case table names its ROM and leaves the image to rom_of. None stands for an empty image,
// which the test hands over as a null pointer with size 0.
enum class Rom { Banks128k, Banks512k, Pages20k, None };

// A step of a case: a write, or a read and the byte it must give.
struct Step {
    bool write;
    u16 address;
    // For a write, the byte to store; for a read, the byte that must come back.
    u8 value;
};
// w and r fill Step by position, so the order of its fields must stay write, address, value.
Step w(u16 address, u8 value) { return {true, address, value}; }
Step r(u16 address, u8 value) { return {false, address, value}; }

// The RAM's bytes before a case: never 0xFF, so a RAM byte cannot pass for an unmapped one.
u8 ram_at(u64 offset) { return static_cast<u8>(offset % 251); }

// One row runs on a freshly prepared cart. Its steps run in order, so a read sees the banks and
// RAM left by the writes before it, and the fields after steps describe the state once the last
// step is done.
struct Case {
    const char* name;
    Rom rom;
    // The size told to the cart, not the size of the buffer behind it. It has to stay below
    // kRamBuffer for the bytes past the end to be watched.
    u64 ram_size;
    std::vector<Step> steps;
    std::vector<std::pair<u64, u8>> ram_written;  // RAM bytes changed by the case; all others keep their value
    // The number as selected, before wrapping: 0x7F stays 0x7F though a 128 KB ROM then shows bank
    // 7, and 0 stays 0 though bank 1 is shown.
    u16 rom_bank;                                 // the banks recorded at the end
    u8 ram_bank;
    // Compared whole with what the steps print, so an empty string demands silence.
    std::string output;
};

// None leaves the switch and meets the empty return. With no default label, a compiler that warns
// about unhandled enumerators can point here when Rom grows.
std::vector<u8> rom_of(Rom rom) {
    switch (rom) {
        case Rom::Banks128k: return rom_128k();
        case Rom::Banks512k: return rom_512k();
        case Rom::Pages20k: return rom_20k();
        case Rom::None: break;
    }
    return {};
}

}  // namespace

TEST(TpakCart, BankingAndTheBoundsOfItsImages) {
    // Expected ROM bytes follow from bank x 0x4000, wrapped at the ROM's size. Bank 9 of eight is
    // bank 1, so 0x4000 reads 0x10. Bank 3 of the 20 KB image is 0xC000 mod 0x5000 = 0x2000, so
    // 0x4000 reads page 0x20, and the image runs out after 0x6FFF. RAM banks are 0x2000 long:
    // 0xA123 in bank 2 is offset 0x4000 + 0x123 = 0x4123.
    const Case cases[] = {
        {"the start: bank 0, bank 1, and no pages at 0x8000 and 0xC000",
         Rom::Banks128k,
         0x8000,
         {r(0x0000, 0x00), r(0x3FFF, 0x0F), r(0x4000, 0x10), r(0x7FFF, 0x1F), r(0x8000, 0xFF), r(0x9FFF, 0xFF),
          r(0xC000, 0xFF), r(0xFFFF, 0xFF), w(0x8000, 0x12), w(0xC000, 0x12)},
         {},
         1,
         0,
         ""},
        {"a selected bank shows at 0x4000-0x7FFF",
         Rom::Banks128k,
         0x8000,
         {w(0x2000, 5), r(0x4000, 0x50), r(0x7FFF, 0x5F), r(0x0000, 0x00), r(0x3FFF, 0x0F)},
         {},
         5,
         0,
         ""},
        {"bank numbers keep 7 bits, and bank 0 shows bank 1",
         Rom::Banks128k,
         0x8000,
         {w(0x3FFF, 0x80), r(0x4000, 0x10), w(0x2000, 0x85), r(0x4000, 0x50), w(0x2000, 0x00), r(0x4001, 0x11)},
         {},
         0,
         0,
         ""},
        {"banks wrap at the ROM's size",
         Rom::Banks128k,
         0x8000,
         {w(0x2000, 9), r(0x4000, 0x10), r(0x7FFF, 0x1F), w(0x2000, 0x7F), r(0x4000, 0x70)},
         {},
         0x7F,
         0,
         ""},
        {"bank 0x21 of a 512 KB ROM is bank 1",
         Rom::Banks512k,
         0x8000,
         {w(0x2000, 0x21), r(0x4000, 0x01), r(0x7FFF, 0x01), w(0x2000, 0x1F), r(0x4000, 0x1F)},
         {},
         0x1F,
         0,
         ""},
        {"a 20 KB ROM ends at 0x5000",
         Rom::Pages20k,
         0x8000,
         {r(0x0000, 0x00), r(0x3FFF, 0x3F), r(0x4FFF, 0x4F), r(0x5000, 0xFF), r(0x7FFF, 0xFF)},
         {},
         1,
         0,
         ""},
        {"bank 3 of a 20 KB ROM starts at 0x2000 and ends at the ROM's end",
         Rom::Pages20k,
         0x8000,
         {w(0x2000, 3), r(0x4000, 0x20), r(0x6FFF, 0x4F), r(0x7000, 0xFF), r(0x7FFF, 0xFF)},
         {},
         3,
         0,
         ""},
        {"without a ROM every ROM byte reads 0xFF, whatever the bank",
         Rom::None,
         0x8000,
         {r(0x0000, 0xFF), r(0x3FFF, 0xFF), r(0x4000, 0xFF), r(0x7FFF, 0xFF), w(0x2000, 0x00), r(0x4000, 0xFF),
          w(0x2000, 0x05), r(0x4000, 0xFF), w(0x2000, 0x7F), r(0x7FFF, 0xFF), r(0xA000, ram_at(0))},
         {},
         0x7F,
         0,
         ""},
        {"RAM bank 2 of a 32 KB save; the enable and latch writes change nothing",
         Rom::Banks128k,
         0x8000,
         {w(0x4000, 2), w(0xA123, 0x77), r(0xA123, 0x77), r(0xA000, ram_at(0x4000)), r(0xBFFF, ram_at(0x5FFF)),
          w(0x0000, 0x0A), w(0x6000, 0x01), r(0x4000, 0x10), r(0xA124, ram_at(0x4124))},
         {{0x4123, 0x77}},
         1,
         2,
         ""},
        {"RAM bank 3 of a 64 KB RAM",
         Rom::Banks128k,
         0x10000,
         {w(0x5FFF, 3), r(0xA000, ram_at(0x6000)), w(0xBFFF, 0x5A), r(0xBFFF, 0x5A)},
         {{0x7FFF, 0x5A}},
         1,
         3,
         ""},
        {"a 2 KB save has 8 RAM pages",
         Rom::Banks128k,
         0x800,
         {r(0xA000, ram_at(0)), r(0xA7FF, ram_at(0x7FF)), r(0xA800, 0xFF), r(0xBFFF, 0xFF), w(0xA800, 0x11),
          w(0xBFFF, 0x11), w(0xA7FF, 0x22)},
         {{0x7FF, 0x22}},
         1,
         0,
         ""},
        {"RAM bank 1 lies past the end of a 2 KB save",
         Rom::Banks128k,
         0x800,
         {w(0x4000, 1), r(0xA000, 0xFF), r(0xA7FF, 0xFF), w(0xA000, 0x11), w(0xA7FF, 0x11), w(0xA800, 0x11)},
         {},
         1,
         1,
         ""},
        {"the clock registers read 0 and ignore writes until a RAM bank is selected",
         Rom::Banks128k,
         0x800,
         {w(0x4000, 0x0A), r(0xA000, 0x00), r(0xA800, 0x00), r(0xBFFF, 0x00), w(0xA000, 0x55), w(0x4000, 0x08),
          r(0xA000, 0x00), w(0x4000, 0x0C), r(0xB000, 0x00), w(0x4000, 0x00), r(0xA000, ram_at(0)), r(0xA800, 0xFF)},
         {},
         1,
         0,
         ""},
        {"an invalid bank is reported once per byte and keeps the mapping",
         Rom::Banks128k,
         0x8000,
         {w(0x4000, 1), w(0x4000, 0x04), r(0xA000, ram_at(0x2000)), w(0x4000, 0xFF), w(0x4000, 0x0D), w(0x4000, 0x07),
          r(0xA000, ram_at(0x2000))},
         {},
         1,
         1,
         "Switching to invalid extram bank 04 \nSwitching to invalid extram bank FF \n"
         "Switching to invalid extram bank 0D \nSwitching to invalid extram bank 07 \n"},
    };
    // Both images lie in larger buffers: bytes past a ROM's end are zero, as in the host's view, and the
    // RAM's buffer runs on past the RAM's size, so a read or write beyond either end would show.
    constexpr u64 kRamBuffer = 0x12000;
    for (const Case& c : cases) {
        const std::vector<u8> rom = rom_of(c.rom);
        // The padding is zero while a read past the ROM must give 0xFF, so an overrun of up to
        // 0x8000 bytes shows as a wrong value and stays inside the buffer.
        std::vector<u8> rom_view(rom.size() + 0x8000, 0x00);
        std::copy(rom.begin(), rom.end(), rom_view.begin());
        std::vector<u8> ram(kRamBuffer);
        for (u64 o = 0; o < kRamBuffer; ++o) ram[o] = ram_at(o);
        // Copies the whole buffer, the bytes past ram_size included, so that a stray write there
        // fails the comparison too.
        std::vector<u8> ram_expected = ram;
        for (auto [offset, value] : c.ram_written) ram_expected[offset] = value;

        TpakCart cart;
        // The padded view is never empty, so the missing ROM has to be told from the image itself.
        tpak_cart_prepare(&cart, rom.empty() ? nullptr : rom_view.data(), rom.size(), ram.data(), c.ram_size);
        std::vector<u8> read(c.steps.size());  // checked once the output is no longer captured
        // GoogleTest reports failures on stdout. An expectation checked between here and the end
        // of the capture would be swallowed and would also spoil the comparison with c.output.
        testing::internal::CaptureStdout();
        for (size_t k = 0; k < c.steps.size(); ++k) {
            const Step& step = c.steps[k];
            if (step.write) {
                tpak_cart_write(&cart, step.address, step.value);
            } else {
                read[k] = tpak_cart_read(&cart, step.address);
            }
        }
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.output) << c.name;
        for (size_t k = 0; k < c.steps.size(); ++k) {
            // A write leaves its entry of read at 0, which means nothing.
            if (c.steps[k].write) continue;
            EXPECT_EQ(read[k], c.steps[k].value) << c.name << ": at " << std::hex << c.steps[k].address;
        }
        EXPECT_TRUE(ram == ram_expected) << c.name;
        EXPECT_EQ(cart.rom_bank, c.rom_bank) << c.name;
        EXPECT_EQ(cart.ram_bank, c.ram_bank) << c.name;
    }
}

// A page is 256 bytes and the window 0xA000-0xBFFF has 32 of them. Only whole pages count: 0x1FF
// bytes give one page and 0xFF none, while 0x10000 bytes would give 256 and stop at 32.
TEST(TpakCart, RamPagesCoverAtMostOneBank) {
    struct Case {
        u64 ram_size;
        u32 ram_pages;
    };
    for (Case c :
         {Case{0x10000, 32}, Case{0x8000, 32}, Case{0x2000, 32}, Case{0x800, 8}, Case{0x1FF, 1}, Case{0xFF, 0}}) {
        std::vector<u8> ram(c.ram_size);
        TpakCart cart;
        tpak_cart_prepare(&cart, nullptr, 0, ram.data(), c.ram_size);
        for (u32 page = 0xA0; page <= 0xBF; ++page) {
            const bool ram_page = page < 0xA0 + c.ram_pages;
            // Compares the handlers themselves, so a page wired to the wrong one fails even where
            // both would return the same byte.
            EXPECT_EQ(cart.page_read[page], ram_page ? tpak_read_extram : tpak_read_open_bus)
                << c.ram_size << " " << page;
            EXPECT_EQ(cart.page_write[page], ram_page ? tpak_write_extram : tpak_write_ignored_ram)
                << c.ram_size << " " << page;
        }
    }
}
