// The drive driven through the bus as a game drives it: registers, seeks, the buffer manager's block
// transfer with PI DMA, resets, the clock and the IPL ROM window.
#include <cstring>

#include "periph/dd/dd_fixture.h"

using namespace dd_test;

namespace {

// Built once and shared by the tests here, so the many machines they construct do not each map and
// fill a full-size image.
const FullDisk& full_disk() {
    static const FullDisk disk;
    return disk;
}

}  // namespace

TEST(Dd, ConstructionPresetsAndTheUndecodedPartOfTheRegion) {
    for (bool with_disk : {true, false}) {
        DdMachine m(with_disk ? full_disk().bytes() : std::span<const u8>());
        EXPECT_EQ(m.load(0x05000540), 0x00030000u);
        EXPECT_EQ(m.status(), with_disk ? 0x01000000u : 0u);
        // The copy is compared byte by byte after the loop, so neither the stores nor the loads at
        // these addresses may change any drive state. The addresses include the starts of both
        // buffers, which a direct bus load reads as 0.
        const DdDevice before = m.dd();
        for (u32 address : {0x05000000u, 0x05000400u, 0x050004FCu, 0x05000580u, 0x050005BCu}) {
            m.store(address, 0xFFFFFFFF);
            EXPECT_EQ(m.load(address), 0u) << std::hex << address;
        }
        EXPECT_EQ(std::memcmp(&before, &m.dd(), sizeof(DdDevice)), 0) << "the writes changed the drive";
    }
}

TEST(Dd, PlainRegistersTakeMaskedStoresAndTheActionRegistersStoreNothing) {
    DdMachine m(full_disk().bytes());
    bus_store_word_masked(m.d, DD_DATA, 0x12345678, 0xFFFFFFFF);
    // The mask replaces the top byte alone: 0x12345678 becomes 0xAB345678.
    bus_store_word_masked(m.d, DD_DATA, 0xAB000000, 0xFF000000);
    EXPECT_EQ(m.load(DD_DATA), 0xAB345678u);
    m.store(0x05000518, 0xCAFEF00D);
    EXPECT_EQ(m.load(0x05000518), 0xCAFEF00Du);
    m.store(DD_HARD_RESET, 0xFFFFFFFF);
    EXPECT_EQ(m.load(DD_HARD_RESET), 0u);
    EXPECT_EQ(m.status(), 0x01400000u) << "the hard reset leaves the reset bit and the disk";
    // Clearing the reset is a command like the others: it drops 0x00400000 and raises the
    // mechanical interrupt, 0x02000000, next to the disk bit.
    m.command(DdCommand::CLEAR_RESET);
    EXPECT_EQ(m.status(), 0x03000000u);
    m.control(0x00010000);  // no block select, no start
    EXPECT_EQ(m.bm(), 0u);
}

// Offsets add up whole tracks of 2 * 85 sectors: track 157 in zone 0 gives 157 * 170 * 232 =
// 0x5E7BD0. Bit 0x1000 of the track value selects the second half of the disk and adds 8 to the
// zone, so 0x009E is in zone 1 and 0x109E in zone 9. Track 1174 ends at 0x23196E0, where 0x1000
// begins. Track numbers past the last real one keep the last zone's sector size, so 0x0FFF gives
// 0x20BBCE0 + (4095 - 1061) * 170 * 128 = 0x5FB1EE0, past the end of the image.
TEST(Dd, SeekTurnsTheTrackRegisterIntoAZoneAndAnOffset) {
    struct Case {
        u32 track;
        u32 zone;
        u32 offset;
    };
    // clang-format off
    const Case cases[] = {
        {0x009E, 1, 0x5F15E0}, {0x109E, 9, 0x28A1E00}, {1174, 7, 0x23141E0}, {157, 0, 0x5E7BD0},
        {1060, 6, 0x20B5D40},  {1061, 7, 0x20BBCE0},   {0x1496, 15, 0x4356660}, {0, 0, 0},
        {0x1000, 8, 0x23196E0}, {0x0FFF, 7, 0x5FB1EE0}, {0x1FFF, 15, 0x78607C0},
    };
    // clang-format on
    for (const Case& c : cases) {
        DdMachine m(full_disk().bytes());
        m.seek(c.track);
        EXPECT_EQ(m.dd().zone, c.zone) << std::hex << c.track;
        EXPECT_EQ(m.dd().track_offset, c.offset) << std::hex << c.track;
        EXPECT_EQ(m.load(DD_TRACK), 0x60000000u | c.track) << std::hex << c.track;
    }
}

TEST(Dd, SeekRaisesTheMechanicalInterruptUntilAcknowledged) {
    DdMachine m(full_disk().bytes());
    // The seek is written out here because the fixture's seek() acknowledges at once and would
    // hide the raised interrupt.
    m.store(DD_DATA, 0x009E0000);
    m.command(DdCommand::SEEK_READ);
    EXPECT_EQ(m.status(), 0x03000000u);
    EXPECT_TRUE(m.line());
    m.control(DdBmControl::ACK_MECHANICAL);
    EXPECT_EQ(m.status(), 0x01000000u);
    EXPECT_FALSE(m.line());

    // A start runs the first step at once: sector 0 is buffered, the counter goes to 1, and the
    // status gains the data request (0x40000000) and the transfer interrupt (0x04000000).
    m.control(DdBmControl::START);
    EXPECT_EQ(m.buffer(kTrack158Sector), disk_bytes(kTrack158, kTrack158Sector));
    EXPECT_EQ(m.counter(), 1u);
    EXPECT_EQ(m.status(), 0x45000000u);
    EXPECT_EQ(m.bm(), 0x80000000u);
    EXPECT_TRUE(m.line());
}

TEST(Dd, ABlockIsReadByDmaThenTheStatusReadsStepThroughTheC2SectorsToItsEnd) {
    DdMachine m(full_disk().bytes());
    m.seek(158);
    m.control(DdBmControl::START);
    // The start has already buffered sector 0, so each DMA copies out the buffered sector and its
    // step then loads the next. After 84 DMAs the counter is 85 and the last sector still waits in
    // the buffer; the 85th DMA fetches it and moves the counter to 86.
    for (u32 sector = 0; sector < 85; ++sector) {
        if (sector == 84) {
            EXPECT_EQ(m.status(), 0x45000000u);
            EXPECT_EQ(m.counter(), 85u) << "at 85 a status read runs no step";
        }
        m.dma(kDdSectorBufferAddress, 0x100000 + sector * kTrack158Sector, kTrack158Sector);
    }
    const std::vector<u8> delivered(m.rdram() + 0x100000, m.rdram() + 0x100000 + kBlockBytes158);
    EXPECT_EQ(delivered, disk_bytes(kTrack158, kBlockBytes158));
    EXPECT_EQ(m.counter(), 86u);
    // Read straight from the register array, since a status load over the bus would itself run a
    // step at counter 86.
    EXPECT_EQ(m.dd().regs[DdReg::ASIC_STATUS], 0x05000000u);

    struct Read {
        u32 status;   // what the read returns
        u32 counter;  // after its step
        u32 bm;
        bool line;
    };
    // The rows run in order on one machine, each from the state the last one left. A load returns
    // the status from before its own step, so the C2 bit set by the third read first shows in the
    // fourth. The line is still up after the first four because each step raises it again.
    const Read reads[] = {
        {0x05000000, 87, 0x80000000, true}, {0x05000000, 88, 0x80000000, true},
        {0x05000000, 89, 0x80000000, true},  // the step from 88 sets the C2 transfer bit
        {0x15000000, 89, 0, true},           // the block ends
        {0x15000000, 89, 0, false},          // nothing runs: the interrupt is only lowered
        {0x11000000, 89, 0, false},
    };
    for (const Read& r : reads) {
        EXPECT_EQ(m.status(), r.status) << "counter " << m.counter();
        EXPECT_EQ(m.counter(), r.counter);
        EXPECT_EQ(m.bm(), r.bm) << "counter " << m.counter();
        EXPECT_EQ(m.line(), r.line) << "counter " << m.counter();
    }
}

TEST(Dd, TwoBlockTransferStartsInBlock1AndGoesOnInBlock0) {
    DdMachine m(full_disk().bytes());
    m.seek(0);
    // Starts with the two-block bit and block 1 selected. Block 1 of track 0 begins after 85
    // sectors of 232 bytes, at 19720 = 0x4D08.
    m.control(0x825A0000);
    EXPECT_EQ(m.bm(), 0x81000000u);
    EXPECT_EQ(m.dd().block, 1u);
    EXPECT_EQ(m.buffer(232), disk_bytes(0x4D08, 232));
    // The start left the counter at 1, so 85 DMAs bring it to 86.
    for (u32 sector = 0; sector < 85; ++sector) m.dma(kDdSectorBufferAddress, 0, 232);
    // Three of these steps reach 89; the fourth ends the block, which sets the counter to 0,
    // switches to block 0 and drops the two-block bit 0x01000000 while the start bit stays.
    for (u32 c2 = 0; c2 < 4; ++c2) m.dma(kDdC2Address, 0, 232);  // 86 -> 89, the C2 sectors by DMA
    EXPECT_EQ(m.counter(), 0u);
    EXPECT_EQ(m.dd().block, 0u);
    EXPECT_EQ(m.bm(), 0x80000000u);
    // Wanted for its step, which buffers the first sector of block 0.
    m.dma(kDdSectorBufferAddress, 0, 232);
    EXPECT_EQ(m.buffer(232), disk_bytes(0, 232));
    EXPECT_EQ(m.counter(), 1u);
}

TEST(Dd, ErrorTrackWriteModeAndCommands) {
    DdMachine m(full_disk().bytes());
    // Block 0 of track 6 reports an error instead of data.
    m.store(DD_DATA, 0x00060000);
    // Without an acknowledge the mechanical interrupt stays set, so the status below is
    // 0x07000000: disk and both interrupts, but no data request.
    m.command(DdCommand::SEEK_READ);
    m.control(DdBmControl::START);
    EXPECT_EQ(m.bm(), 0x82000000u);
    EXPECT_EQ(m.status(), 0x07000000u);
    EXPECT_EQ(m.counter(), 0u);
    EXPECT_TRUE(m.line());

    // In write mode the step counts one sector ahead of what it buffers.
    DdMachine w(full_disk().bytes());
    // A start after a write seek leaves the counter at 2 and sector 1, at byte 232, in the buffer;
    // after a read seek it would be 1 and sector 0.
    w.seek(0, true);
    w.control(DdBmControl::START);
    EXPECT_EQ(w.counter(), 2u);
    EXPECT_EQ(w.buffer(232), disk_bytes(232, 232));
    EXPECT_EQ(w.status(), 0x45000000u);

    DdMachine u(full_disk().bytes());
    u.command(0x12345678);
    EXPECT_EQ(u.status(), 0x03000000u) << "an unknown command still raises the mechanical interrupt";
    EXPECT_TRUE(u.line());
}

TEST(Dd, DiskWritesAreDroppedAndRunNoStep) {
    DdMachine m(full_disk().bytes());
    m.seek(158, true);
    m.control(DdBmControl::START);
    ASSERT_EQ(m.counter(), 2u);
    const std::vector<u8> buffered = m.buffer(kDdSectorBufferSize);
    // The source differs from the buffered sector, so a write that got through would show in the
    // comparison.
    std::memset(m.rdram(), 0x77, 256);
    // The transfer is set up by hand because the fixture's dma() goes through PI_WR_LEN, towards
    // RDRAM. Storing the cartridge address already acknowledges the data request and the transfer
    // interrupt, taking the status from 0x45000000 to 0x01000000.
    m.store(PI_CART_ADDR, kDdSectorBufferAddress);
    m.store(PI_DRAM_ADDR, 0);
    m.store(PI_RD_LEN, 215);
    while (m.d->pi.dma_pending_length != 0) pi_dma_event(&m.d->pi);
    EXPECT_EQ(m.counter(), 2u);
    EXPECT_EQ(m.buffer(kDdSectorBufferSize), buffered);
    EXPECT_EQ(m.status(), 0x01000000u) << "the acknowledge stands: no step raised the interrupt again";
    EXPECT_FALSE(m.line());
}

TEST(Dd, BufferManagerResetClearsATransferAndTheAcknowledgeLowersTheLine) {
    DdMachine m(full_disk().bytes());
    m.store(DD_DATA, 0x009E0000);
    m.command(DdCommand::SEEK_READ);
    m.control(0x825A0000);  // a two-block start in block 1, the seek not yet acknowledged
    ASSERT_EQ(m.counter(), 1u);
    // The reset takes effect on the buffer manager's counter, block and control bits. The seek's
    // interrupt is separate, so the line stays up until its own acknowledge.
    m.control(DdBmControl::RESET);
    m.control(0);
    EXPECT_EQ(m.bm(), 0u);
    EXPECT_EQ(m.counter(), 0u);
    EXPECT_EQ(m.dd().block, 0u);
    EXPECT_EQ(m.status(), 0x03000000u) << "the reset keeps the mechanical interrupt";
    EXPECT_TRUE(m.line());
    m.control(DdBmControl::ACK_MECHANICAL);
    EXPECT_EQ(m.status(), 0x01000000u);
    EXPECT_FALSE(m.line());
}

// Each answer packs two decimal pairs in the upper half of the data register: day 23 and hour 17
// read as 0x23170000. The month is tm_mon + 1, so 3 gives 04.
TEST(Dd, ClockCommandsAnswerInBcd) {
    struct Case {
        u32 command;
        u32 data;
    };
    const Case cases[] = {{DdCommand::READ_CLOCK_YEAR_MONTH, 0x16040000},
                          {DdCommand::READ_CLOCK_DAY_HOUR, 0x23170000},
                          {DdCommand::READ_CLOCK_MINUTE_SECOND, 0x05090000}};
    DdMachine m(full_disk().bytes());
    m.d->si.rtc_clock = clock_2016_04_23_170509;
    for (const Case& c : cases) {
        // Filled with ones first, so the zero lower half shows that the command replaces the whole
        // register.
        m.store(DD_DATA, 0xFFFFFFFF);
        m.command(c.command);
        EXPECT_EQ(m.load(DD_DATA), c.data) << std::hex << c.command;
    }
}

TEST(Dd, IplWindowReadsTheImageAsZeroPaddedRom) {
    std::vector<u8> ipl(0x1002);
    for (u32 i = 0; i < ipl.size(); ++i) ipl[i] = static_cast<u8>(0xA5 ^ (i * 13));
    struct Case {
        u32 size;
        u32 address;
        u32 word;
    };
    const Case cases[] = {
        {0x1000, 0x06000000, load_be32(ipl.data())},
        {0x1000, 0x06000FFC, load_be32(ipl.data() + 0xFFC)},
        {0x1000, 0x06001000, 0},
        {0x1000, 0x063FFFFC, 0},
        {0x1002, 0x06001000, u32{ipl[0x1000]} << 24 | u32{ipl[0x1001]} << 16},  // a partial last word
    };
    for (const Case& c : cases) {
        // A vector of exactly c.size bytes, so that with size 0x1002 the word at 0x1000 has two
        // bytes of image and two of padding.
        const std::vector<u8> image(ipl.begin(), ipl.begin() + c.size);
        DdMachine m({}, image);
        EXPECT_EQ(m.load(c.address), c.word) << std::hex << c.size << " " << c.address;
        m.store(c.address, 0xFFFFFFFF);
        EXPECT_EQ(m.load(c.address), c.word) << "writes are dropped";
    }
    DdMachine none({});
    EXPECT_EQ(none.load(0x06000000), 0u);
}

TEST(Dd, IplDmaCopiesTheImageThenZerosToTheEndOfTheWindow) {
    std::vector<u8> ipl(0x1000);
    for (u32 i = 0; i < ipl.size(); ++i) ipl[i] = static_cast<u8>(0x5A ^ (i * 7));
    struct Case {
        u32 cart_addr;
        std::vector<u8> expected;  // RDRAM from 0; 0xEE is untouched
    };
    // Starting 8 bytes before the end of the image, a 16-byte DMA delivers those 8 bytes and then
    // 8 zeros, as the window goes on past the image.
    std::vector<u8> tail_then_zeros(ipl.end() - 8, ipl.end());
    tail_then_zeros.resize(16, 0x00);
    // Starting 8 bytes before the end of the window, the copy stops after 8 zeros and the other 8
    // bytes of RDRAM keep their fill.
    std::vector<u8> zeros_then_untouched(8, 0x00);
    zeros_then_untouched.resize(16, 0xEE);
    const Case cases[] = {{0x06000FF8, tail_then_zeros}, {0x063FFFF8, zeros_then_untouched}};
    for (const Case& c : cases) {
        DdMachine m({}, ipl);
        std::memset(m.rdram(), 0xEE, 32);
        m.dma(c.cart_addr, 0, 16);
        EXPECT_EQ(std::vector<u8>(m.rdram(), m.rdram() + 16), c.expected) << std::hex << c.cart_addr;
    }
}

// The sector buffer's address clears the data request and the transfer interrupt, 0x57 to 0x13 in
// the top byte; the C2 address clears the C2 bit and the transfer interrupt, 0x57 to 0x43. Both
// lower the line although the mechanical bit stays. The match is exact: 4 bytes further on, or
// with a higher address bit set, nothing is acknowledged.
TEST(Dd, CartAddressOfABufferAcknowledgesItsStatusBitsWhenADiskIsPresent) {
    struct Case {
        bool disk;
        u32 cart_addr;
        u32 status_after;  // from 0x57000000: data request, C2, both interrupts, disk
        bool line_after;
    };
    // clang-format off
    const Case cases[] = {
        {true, 0x05000400, 0x13000000, false},  {true, 0x05000000, 0x43000000, false},
        {true, 0x05000404, 0x57000000, true},   {true, 0x15000400, 0x57000000, true},
        {false, 0x05000400, 0x56000000, true},
    };
    // clang-format on
    for (const Case& c : cases) {
        DdMachine m(c.disk ? full_disk().bytes() : std::span<const u8>());
        // The bits go straight into the register, which leaves Cause alone, so the line has to be
        // raised separately. Without a disk the status load still drops the disk bit, giving
        // 0x56000000.
        m.dd().regs[DdReg::ASIC_STATUS] = 0x57000000;
        cause_set_bits(&m.d->vr4300, kCauseDdLine);
        m.store(PI_CART_ADDR, c.cart_addr);
        EXPECT_EQ(m.status(), c.status_after) << std::hex << c.cart_addr;
        EXPECT_EQ(m.line(), c.line_after) << std::hex << c.cart_addr;
    }
}
