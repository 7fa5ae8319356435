// The SP register block: DMA, STATUS, the semaphore, SP_PC and the SP memory region.
#include <gtest/gtest.h>

#include "core/mi.h"
#include "rsp_program.h"
#include "support/machine.h"

using namespace rspasm;

namespace {

constexpr u32 kMemAddr = kSpRegRegionStart + 0x00;
constexpr u32 kDramAddr = kSpRegRegionStart + 0x04;
constexpr u32 kRdLen = kSpRegRegionStart + 0x08;
constexpr u32 kWrLen = kSpRegRegionStart + 0x0C;
constexpr u32 kStatus = kSpRegRegionStart + 0x10;
constexpr u32 kDmaFull = kSpRegRegionStart + 0x14;
constexpr u32 kSemaphore = kSpRegRegionStart + 0x1C;

u32 read(Device* device, u32 address) {
    u32 word = 0xDEADBEEF;
    EXPECT_EQ(bus_load_word(device, address, &word), 0);
    return word;
}

void fill_pattern(u8* bytes, u32 count, u8 seed) {
    for (u32 i = 0; i < count; ++i) bytes[i] = static_cast<u8>(seed + i * 7);
}

}  // namespace

// SP memory is always contiguous; the skip separates the rows in RDRAM, whichever way the data moves.
// A gather (RD_LEN) and then a scatter (WR_LEN) of the same shape into cleared RDRAM puts the rows back
// where they were and leaves the gaps between them zero.
TEST(SpDma, SkipSeparatesRowsInRdramBothWays) {
    const struct {
        u32 len;  // rows of 8 bytes, skip 0x10
        u32 rows, mem_after, dram_after;
    } kCases[] = {{0x01001007, 2, 0x010, 0x130}, {0x01002007, 3, 0x018, 0x148}};
    constexpr u32 kStride = 0x18, kSpan = 0x50;
    for (const auto& c : kCases) {
        DevicePtr device = make_device();
        RspDevice* rsp = &device->rsp;
        u8* rdram = device->ri.rdram;
        fill_pattern(rdram + 0x100, kSpan, 0x11);
        u8 original[kSpan];
        std::memcpy(original, rdram + 0x100, kSpan);

        bus_store_word(device.get(), kMemAddr, 0);
        bus_store_word(device.get(), kDramAddr, 0x100);
        bus_store_word(device.get(), kRdLen, c.len);
        for (u32 row = 0; row < c.rows; ++row)
            EXPECT_EQ(0, std::memcmp(rsp->dmem + 8 * row, original + kStride * row, 8)) << c.rows << " rows: " << row;
        for (u32 i = 8 * c.rows; i < 0x40; ++i) EXPECT_EQ(rsp->dmem[i], 0) << c.rows << " rows: DMEM " << i;
        EXPECT_EQ(read(device.get(), kMemAddr), c.mem_after) << c.rows << " rows";
        EXPECT_EQ(read(device.get(), kDramAddr), c.dram_after) << c.rows << " rows";
        EXPECT_EQ(read(device.get(), kRdLen), c.len);

        std::memset(rdram + 0x100, 0, kSpan);
        bus_store_word(device.get(), kMemAddr, 0);
        bus_store_word(device.get(), kDramAddr, 0x100);
        bus_store_word(device.get(), kWrLen, c.len);
        for (u32 i = 0; i < kSpan; ++i) {
            const bool in_row = i % kStride < 8 && i / kStride < c.rows;
            EXPECT_EQ(rdram[0x100 + i], in_row ? original[i] : 0) << c.rows << " rows: RDRAM " << 0x100 + i;
        }
        EXPECT_EQ(read(device.get(), kMemAddr), c.mem_after) << c.rows << " rows";
        EXPECT_EQ(read(device.get(), kDramAddr), c.dram_after) << c.rows << " rows";
    }
}

TEST(SpDma, AlignsAddressesAndClipsTheRowAtTheEndOfTheMemory) {
    DevicePtr device = make_device();
    RspDevice* rsp = &device->rsp;
    u8* rdram = device->ri.rdram;
    fill_pattern(rdram + 0x2000, 0x1000, 0x33);
    bus_store_word(device.get(), kMemAddr, 0x000B);   // aligned down to 0x008
    bus_store_word(device.get(), kDramAddr, 0x2005);  // aligned down to 0x2000
    bus_store_word(device.get(), kRdLen, 0x00000FF8);
    EXPECT_EQ(0, std::memcmp(rsp->dmem + 0x008, rdram + 0x2000, 0xFF8));
    EXPECT_EQ(rsp->dmem[0], 0);
    EXPECT_EQ(read(device.get(), kMemAddr), 0x1000u);
    EXPECT_EQ(read(device.get(), kDramAddr), 0x2FF8u);
    EXPECT_EQ(rsp->imem[0], 0u);  // the clipped row stops short of IMEM
}

TEST(SpDma, AProgramCopiedIntoImemIsDecodedAndRuns) {
    DevicePtr device = make_device();
    RspDevice* rsp = &device->rsp;
    const u32 program[] = {addiu(1, 0, 0x21), addu(2, 1, 1), sw(2, 0x40, 0), brk()};
    for (u32 i = 0; i < 4; ++i) store_be32(device->ri.rdram + 0x3000 + 4 * i, program[i]);
    bus_store_word(device.get(), kMemAddr, 0x1000);
    bus_store_word(device.get(), kDramAddr, 0x3000);
    bus_store_word(device.get(), kRdLen, 0x00000FF8);  // all of IMEM
    EXPECT_EQ(rsp->imem[1], program[1]);
    rsp_start(device.get());
    ASSERT_LE(rsp_run_until_halt(rsp, 100), 100);
    EXPECT_EQ(load_be32(rsp->dmem + 0x40), 0x42u);

    // And back out: IMEM words leave as big-endian bytes.
    bus_store_word(device.get(), kMemAddr, 0x1000);
    bus_store_word(device.get(), kDramAddr, 0x4000);
    bus_store_word(device.get(), kWrLen, 0x0000000F);
    for (u32 i = 0; i < 4; ++i) EXPECT_EQ(load_be32(device->ri.rdram + 0x4000 + 4 * i), program[i]);
}

// Rows gathered from RDRAM into IMEM land one after the other and are decoded: the program between the
// rows' gaps runs, the words in the gaps do not.
TEST(SpDma, StridedRowsGatheredIntoImemAreDecoded) {
    DevicePtr device = make_device();
    RspDevice* rsp = &device->rsp;
    const u32 rows[2][2] = {{addiu(1, 0, 0x21), addu(2, 1, 1)}, {sw(2, 0x40, 0), brk()}};
    for (u32 i = 0; i < 0x30; i += 4) store_be32(device->ri.rdram + 0x3000 + i, addiu(2, 0, 0x99));
    for (u32 r = 0; r < 2; ++r)
        for (u32 i = 0; i < 2; ++i) store_be32(device->ri.rdram + 0x3000 + 0x18 * r + 4 * i, rows[r][i]);
    bus_store_word(device.get(), kMemAddr, 0x1000);
    bus_store_word(device.get(), kDramAddr, 0x3000);
    bus_store_word(device.get(), kRdLen, 0x01001007);  // 2 rows of 8 bytes, skip 0x10
    EXPECT_EQ(rsp->imem[2], rows[1][0]);
    rsp_start(device.get());
    ASSERT_LE(rsp_run_until_halt(rsp, 100), 100);
    EXPECT_EQ(load_be32(rsp->dmem + 0x40), 0x42u);
}

TEST(SpStatus, WritePairsWithClearWinning) {
    struct Case {
        u32 before;
        u32 write;
        u32 after;
    };
    const Case cases[] = {
        {0x0001, 0x00000003, 0x0000},  // clear halt wins over set halt
        {0x0000, 0x00000002, 0x0001},  // set halt
        {0x0003, 0x00000004, 0x0001},  // clear broke
        {0x0001, 0x00000040, 0x0021},  // set single step
        {0x0021, 0x00000060, 0x0001},  // both: clear wins
        {0x0001, 0x00000100, 0x0041},  // set interrupt on break
        {0x0041, 0x00000080, 0x0001},  // clear interrupt on break
        {0x0001, 0x00555400, 0x3F81},  // set signals 0-6
        {0x0001, 0x01555400, 0x7F81},  // set signals 0-7
        {0x7F81, 0x00AAAA00, 0x0001},  // clear signals 0-7
        {0x7F81, 0x00000800, 0x7E81},  // clear signal 1 only
        {0x0001, 0x01FFFE00, 0x0001},  // every pair given both: all clear
        {0x0001, 0x00000018, 0x0001},  // interrupt bits leave STATUS alone
    };
    for (const Case& c : cases) {
        DevicePtr device = make_device();
        device->rsp.regs[kRspRegSp + SpReg::STATUS] = c.before;
        bus_store_word(device.get(), kStatus, c.write);
        EXPECT_EQ(read(device.get(), kStatus), c.after) << std::hex << c.write;
    }
}

TEST(SpStatus, InterruptBitsRaiseAndClearTheSpInterrupt) {
    DevicePtr device = make_device();
    bus_store_word(device.get(), kStatus, 0x10);
    EXPECT_EQ(device->vr4300.mi.intr, MiInterruptBit::SP);
    bus_store_word(device.get(), kStatus, 0x18);  // clear wins
    EXPECT_EQ(device->vr4300.mi.intr, 0u);
}

TEST(SpStatus, ClearingHaltRestartsAtZeroWithAnEmptyPipeline) {
    DevicePtr device = make_device();
    RspDevice* rsp = &device->rsp;
    rsp_load_imem(device.get(), 0, {addiu(1, 1, 1), addiu(1, 1, 1), addiu(1, 1, 1), brk()});
    rsp_start(device.get());
    rsp_step(rsp);
    rsp_step(rsp);
    rsp_step(rsp);  // the first ADDIU is in DF, the second in EX
    bus_store_word(device.get(), kStatus, 0x2);
    EXPECT_TRUE(rsp_halted(rsp));
    rsp_start(device.get(), 0x3);  // clear wins: restarts
    EXPECT_EQ(read(device.get(), kSpPcRegionStart), 0u);
    ASSERT_LE(rsp_run_until_halt(rsp, 50), 50);
    EXPECT_EQ(rsp->regs[1], 3u);  // the dropped instructions never wrote back
}

TEST(SpSemaphore, TestAndSetOnReadReleasedByWritingZero) {
    DevicePtr device = make_device();
    EXPECT_EQ(read(device.get(), kSemaphore), 0u);
    EXPECT_EQ(read(device.get(), kSemaphore), 1u);
    bus_store_word(device.get(), kSemaphore, 1);  // does not release
    EXPECT_EQ(read(device.get(), kSemaphore), 1u);
    bus_store_word(device.get(), kSemaphore, 0);
    EXPECT_EQ(read(device.get(), kSemaphore), 0u);
    EXPECT_EQ(read(device.get(), kSemaphore), 1u);
}

TEST(SpRegs, WritesTakeTheWordWholeAndDmaStatusReadsZero) {
    DevicePtr device = make_device();
    bus_store_word_masked(device.get(), kMemAddr, 0x00001234, 0x000000FF);  // the bus masks the data only
    EXPECT_EQ(read(device.get(), kMemAddr), 0x0034u);
    device->rsp.regs[kRspRegSp + SpReg::MEM_ADDR] = 0x0FFF;
    bus_store_word_masked(device.get(), kMemAddr, 0x00000034, 0x000000FF);  // no merge with the old value
    EXPECT_EQ(read(device.get(), kMemAddr), 0x0034u);
    bus_store_word(device.get(), kMemAddr, 0xFFFFFFFF);
    EXPECT_EQ(read(device.get(), kMemAddr), 0x1FFFu);
    bus_store_word(device.get(), kDramAddr, 0xFFFFFFFF);
    EXPECT_EQ(read(device.get(), kDramAddr), 0xFFFFFFu);
    bus_store_word(device.get(), kDmaFull, 1);
    EXPECT_EQ(read(device.get(), kDmaFull), 0u);
    EXPECT_EQ(read(device.get(), kDmaFull + 4), 0u);
}

TEST(SpPc, ReadsThePipelinesPcNotTheValueWritten) {
    DevicePtr device = make_device();
    RspDevice* rsp = &device->rsp;
    rsp_load_imem(device.get(), 0x200, {addiu(1, 0, 9), brk()});
    bus_store_word(device.get(), kSpPcRegionStart, 0x1203);  // masked to 0x200
    EXPECT_EQ(read(device.get(), kSpPcRegionStart), 0u);
    EXPECT_EQ(read(device.get(), kSpPcRegionStart + 4), 0u);
    bus_store_word(device.get(), kSpPcRegionStart + 4, 0x100);  // ignored
    bus_store_word(device.get(), kStatus, 0x0);                 // leaves halt set; clear it by hand
    rsp->regs[kRspRegSp + SpReg::STATUS] = 0;
    ASSERT_LE(rsp_run_until_halt(rsp, 50), 50);
    EXPECT_EQ(rsp->regs[1], 9u);
}

TEST(SpMem, WordsAndBytesOfDmemAndImem) {
    DevicePtr device = make_device();
    RspDevice* rsp = &device->rsp;
    bus_store_word(device.get(), kSpMemRegionStart + 0x10, 0x11223344);
    EXPECT_EQ(rsp->dmem[0x10], 0x11);
    EXPECT_EQ(rsp->dmem[0x13], 0x44);
    bus_store_word_masked(device.get(), kSpMemRegionStart + 0x10, 0x0000AA00, 0x0000FF00);
    EXPECT_EQ(read(device.get(), kSpMemRegionStart + 0x10), 0x1122AA44u);

    // A byte store into an instruction re-decodes it: ADDIU r1, r0, 5 becomes ORI r1, r0, 5.
    rsp_load_imem(device.get(), 0, {addiu(1, 0, 0x8005), brk()});
    bus_store_word_masked(device.get(), kSpMemRegionStart + 0x1000, ori(1, 0, 0) & 0xFF000000, 0xFF000000);
    EXPECT_EQ(read(device.get(), kSpMemRegionStart + 0x1000), ori(1, 0, 0x8005));
    rsp_start(device.get());
    ASSERT_LE(rsp_run_until_halt(rsp, 50), 50);
    EXPECT_EQ(rsp->regs[1], 0x8005u);  // zero-extended: the ORI ran, not the ADDIU
}

// The RSP rewrites its own code by DMA: the word already fetched runs as it was, the next fetch sees the
// new word.
TEST(SpDma, ImemWrittenUnderTheRunningProgramTakesEffectAtTheNextFetch) {
    DevicePtr device = make_device();
    RspDevice* rsp = &device->rsp;
    store_be32(device->ri.rdram + 0x500, addiu(7, 0, 2));
    store_be32(device->ri.rdram + 0x504, addiu(8, 0, 2));
    rsp_load_imem(device.get(), 0,
                  {ori(1, 0, 0x1014), mtc0(1, 0), ori(1, 0, 0x500), mtc0(1, 1), mtc0(0, 2), addiu(7, 0, 1),
                   addiu(8, 0, 1), brk()});
    rsp_start(device.get());
    ASSERT_LE(rsp_run_until_halt(rsp, 50), 50);
    EXPECT_EQ(rsp->regs[7], 1u);  // in the pipeline during the DMA
    EXPECT_EQ(rsp->regs[8], 2u);  // fetched after it
    EXPECT_EQ(rsp->imem[5], addiu(7, 0, 2));
}
