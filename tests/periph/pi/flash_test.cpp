/*
 * Checks cartridge save memory behind the PI: FlashRAM, driven by command words and DMA, and SRAM,
 * reached by DMA alone. FlashRAM commands build up state, a mode and a page, which an execute
 * command then applies to the save image, so their order matters. DMA lengths are passed as the
 * byte count minus one, and the last argument is true for a transfer from RDRAM to the cartridge.
 * Guards around the images and fill bytes in RDRAM reveal copies that run too far.
 */
#include <cstring>
#include <string>

#include "periph/pi/pi_support.h"

using namespace pi_test;

namespace {

constexpr u32 kFlashCommand = 0x08010000;

// The image is declared before the machine because members are built in that order and the machine
// takes a pointer to the image's file.
struct FlashMachine {
    SaveImage flash{kFlashRamSize, 0x00};
    PiMachine m{0x1000, nullptr, &flash.file};
};

}  // namespace

TEST(FlashRam, EraseClearsThePageLastNamed) {
    FlashMachine f;
    // The first word names page 5, the second selects erase and the third executes it. Pages are
    // 128 bytes, so 5 * 128 = 640 up to 767 turn to 0xFF.
    for (u32 command : {0x4B000005u, 0x78000000u, 0xD2000000u}) f.m.store(kFlashCommand, command);
    for (u32 i = 0; i < kFlashRamSize; ++i) ASSERT_EQ(f.flash.bytes[i], (i >= 640 && i < 768) ? 0xFF : 0x00) << i;
    EXPECT_EQ(f.m.load(0x08000000), 0x11118008u);
    EXPECT_EQ(f.m.load(0x08008000), 0x11118008u) << "any address in the window";
    // 0xA5 also names the page that a following erase clears.
    for (u32 command : {0xA5000001u, 0x78000000u, 0xD2000000u}) f.m.store(kFlashCommand, command);
    EXPECT_EQ(f.flash.bytes[128], 0xFF);
    EXPECT_EQ(f.flash.bytes[255], 0xFF);
    EXPECT_EQ(f.flash.bytes[256], 0x00);
}

TEST(FlashRam, PageWriteProgramsFromTheRdramSourceTheDmaRecorded) {
    // The DMA only records the source, so it may come before or after the write offset.
    for (bool dma_first : {true, false}) {
        // A new machine for each order, so a source or page recorded in the first pass cannot help
        // the second.
        FlashMachine f;
        for (u32 i = 0; i < 128; ++i) f.m.rdram()[0x3000 + i] = static_cast<u8>(0x80 + i);
        f.m.store(kFlashCommand, 0xB4000000);
        if (dma_first) f.m.dma(0x3000, 0x08000000, 127, true);
        // Page 2 starts at 2 * 128 = 256, where the execute below puts the bytes from RDRAM
        // 0x3000.
        f.m.store(kFlashCommand, 0xA5000002);
        EXPECT_EQ(f.m.load(0x08000000), 0x11118004u);
        if (!dma_first) f.m.dma(0x3000, 0x08000000, 127, true);
        EXPECT_EQ(f.flash.bytes[256], 0x00) << "nothing moves before the execute";
        f.m.store(kFlashCommand, 0xD2000000);
        for (u32 i = 0; i < kFlashRamSize; ++i)
            ASSERT_EQ(f.flash.bytes[i], (i >= 256 && i < 384) ? static_cast<u8>(0x80 + i - 256) : 0) << i;
    }
}

TEST(FlashRam, ReadAndStatusModesServeDma) {
    FlashMachine f;
    for (u32 i = 0; i < kFlashRamSize; ++i) f.flash.bytes[i] = static_cast<u8>(i * 13);
    f.m.store(kFlashCommand, 0xF0000000);
    EXPECT_EQ(f.m.load(0x08000000), 0x11118004u);
    // In read mode the cartridge offset is doubled: 0x10 reads from image byte 0x20.
    f.m.dma(0x100, 0x08000010, 15, false);
    EXPECT_EQ(std::memcmp(f.m.rdram() + 0x100, f.flash.bytes.data() + 0x20, 16), 0);

    f.m.store(kFlashCommand, 0xE1000000);
    std::memset(f.m.rdram() + 0x200, 0xEE, 32);
    // Asks for 32 bytes, but status mode delivers 8, so the fill at 0x208 must survive.
    f.m.dma(0x200, 0x08000000, 31, false);
    const u8 status[] = {0x11, 0x11, 0x80, 0x01, 0x00, 0xC2, 0x00, 0x00};
    EXPECT_EQ(std::memcmp(f.m.rdram() + 0x200, status, 8), 0);
    EXPECT_EQ(f.m.rdram()[0x208], 0xEE) << "the status is 8 bytes whatever the length";
}

TEST(FlashRam, CommandsWithoutMeaningAndTheFirstWordChangeNothing) {
    FlashMachine f;
    f.m.store(kFlashCommand, 0xE1000000);
    // Status mode is set before the snapshot, so a command wrongly accepted would change the mode;
    // the read command below would also turn the status word's last digit from 1 to 4.
    const PiDevice before = f.m.d->pi;
    f.m.store(kFlashCommand, 0x3C000000);
    f.m.store(0x08000000, 0xF0000000);  // the first word of the window takes no commands
    EXPECT_EQ(std::memcmp(&before, &f.m.d->pi, sizeof(PiDevice)), 0);
    EXPECT_EQ(f.m.load(0x08000000), 0x11118001u);
}

TEST(FlashRam, PagesOutsideTheImageAreNotTouched) {
    FlashMachine f;
    std::memset(f.m.rdram() + kRdramSize - 64, 0x5A, 64);
    // A page wholly past the image, and a page write whose RDRAM source runs off the end of RDRAM.
    for (u32 command : {0x4B000400u, 0x78000000u, 0xD2000000u, 0x4BFFFFFFu, 0xD2000000u})
        f.m.store(kFlashCommand, command);
    EXPECT_TRUE(f.flash.guard_intact());
    for (u32 i = 0; i < kFlashRamSize; ++i) ASSERT_EQ(f.flash.bytes[i], 0) << i;

    f.m.store(kFlashCommand, 0xB4000000);
    // Just 64 of the page's 128 source bytes lie inside RDRAM, and they land at page 3, from 3 *
    // 128 = 384.
    f.m.dma(kRdramSize - 64, 0x08000000, 127, true);
    for (u32 command : {0xA5000003u, 0xD2000000u}) f.m.store(kFlashCommand, command);
    for (u32 i = 0; i < 64; ++i) EXPECT_EQ(f.flash.bytes[384 + i], 0x5A) << i;
    for (u32 i = 64; i < 128; ++i) EXPECT_EQ(f.flash.bytes[384 + i], 0x00) << i;

    // A mode-3 read at twice the cartridge offset stops at the image's end.
    f.m.store(kFlashCommand, 0xF0000000);
    std::memset(f.m.rdram(), 0xEE, 64);
    // Doubling the offset gives the image size minus 16, so 16 of the 64 requested bytes are
    // copied and RDRAM byte 16 keeps its fill.
    f.m.dma(0, 0x08000000 + kFlashRamSize / 2 - 8, 63, false);
    EXPECT_EQ(std::memcmp(f.m.rdram(), f.flash.bytes.data() + kFlashRamSize - 16, 16), 0);
    EXPECT_EQ(f.m.rdram()[16], 0xEE);
}

TEST(FlashRam, AbsentFlashReadsZeroAndDropsCommands) {
    PiMachine m;
    EXPECT_EQ(m.load(0x08000000), 0u);
    m.store(kFlashCommand, 0xE1000000);
    EXPECT_EQ(m.d->pi.flash_mode, FlashRamMode::None);
    std::memset(m.rdram(), 0xEE, 16);
    // With no image attached the DMA leaves RDRAM as it was, whereas a direct load gives 0.
    m.dma(0, 0x08000000, 7, false);
    EXPECT_EQ(m.rdram()[0], 0xEE);
}

TEST(Sram, DmaMovesBytesBothWaysAndTakesPrecedenceOverFlash) {
    SaveImage sram(kSramSize, 0x00);
    SaveImage flash(kFlashRamSize, 0x00);
    PiMachine m(0x1000, &sram.file, &flash.file);
    // FlashRAM is put in read mode, so it could answer the DMAs below if SRAM did not come first.
    m.store(kFlashCommand, 0xF0000000);
    for (u32 i = 0; i < 64; ++i) m.rdram()[0x400 + i] = static_cast<u8>(i + 1);
    m.dma(0x400, 0x08000100, 63, true);
    EXPECT_EQ(std::memcmp(sram.bytes.data() + 0x100, m.rdram() + 0x400, 64), 0);
    m.dma(0x800, 0x08000100, 63, false);
    EXPECT_EQ(std::memcmp(m.rdram() + 0x800, m.rdram() + 0x400, 64), 0);
    // A transfer that does not fit in 32 KB goes to the FlashRAM instead (here in read mode).
    flash.bytes[2 * 0x7FF8] = 0x77;
    // 0x7FF8 + 16 = 0x8008 runs past 32 KB. The FlashRAM then reads at twice the offset, where the
    // marker 0x77 was placed.
    m.dma(0x900, 0x08007FF8, 15, false);
    EXPECT_EQ(m.rdram()[0x900], 0x77);
    EXPECT_TRUE(sram.guard_intact());
}

TEST(Sram, ShortImageAndRdramEndClipTheCopy) {
    SaveImage sram(0x100, 0x33);  // a save file shorter than 32 KB
    PiMachine m(0x1000, &sram.file);
    const std::vector<u8> before = after_rdram(m.d);
    // From 0xF0 just 16 of the 64 bytes fit in the 0x100-byte image; the rest must not reach the
    // guard.
    m.dma(0x10, 0x080000F0, 63, true);
    EXPECT_TRUE(sram.guard_intact());
    // Here RDRAM is the limit: 8 bytes fit, and the last of them must arrive while the record
    // behind RDRAM stays unchanged.
    m.dma(kRdramSize - 8, 0x08000000, 63, false);
    EXPECT_EQ(m.rdram()[kRdramSize - 1], 0x33);
    EXPECT_EQ(after_rdram(m.d), before);
}

TEST(Sram, TheRestOfDomainTwoAnswersWithALine) {
    PiMachine m;
    testing::internal::CaptureStderr();
    m.store(0x08010004, 0x12345678);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "SRAM write\n");
    // Fetching the captured text ends the capture, so the load needs its own.
    testing::internal::CaptureStderr();
    EXPECT_EQ(m.load(0x0FFFFFFC), 0u);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "SRAM read\n");
}
