// The SP regions on the bus (DMEM/IMEM, the eight SP registers, the PC) and the register write that
// both the bus and MTC0 use. DMA is instant: the whole transfer happens inside the length write and
// leaves no busy state behind. STATUS and SEMAPHORE are shared with the other thread in two-thread
// mode and change only through atomic operations.
#include <cstring>

#include "core/device.h"
#include "core/mi.h"
#include "rsp/rsp.h"

namespace {

// Indexes 8-15 reach the eight DP registers.
constexpr u32 kFirstDpIndex = 8;
constexpr bool is_dp_index(u32 index) { return index - kFirstDpIndex < 8; }

// The STATUS write's (clear bit, set bit) pairs and the STATUS bit each drives; clear wins.
struct StatusPair {
    u32 clear, set, bit;
};
constexpr StatusPair kStatusPairs[] = {
    {0x20, 0x40, SpStatus::SINGLE_STEP},           {0x80, 0x100, SpStatus::INTERRUPT_ON_BREAK},
    {0x200, 0x400, SpStatus::SIGNAL_0 << 0},       {0x800, 0x1000, SpStatus::SIGNAL_0 << 1},
    {0x2000, 0x4000, SpStatus::SIGNAL_0 << 2},     {0x8000, 0x10000, SpStatus::SIGNAL_0 << 3},
    {0x20000, 0x40000, SpStatus::SIGNAL_0 << 4},   {0x80000, 0x100000, SpStatus::SIGNAL_0 << 5},
    {0x200000, 0x400000, SpStatus::SIGNAL_0 << 6}, {0x800000, 0x1000000, SpStatus::SIGNAL_0 << 7},
};

// Clearing halt starts the RSP afresh at IMEM address 0 with an empty pipeline.
void restart_pipeline(RspDevice* rsp) { rsp_clear_pipeline(rsp); }

void write_status(RspDevice* rsp, u32 v) {
    auto status = rsp_status_word(rsp);
    u32 old = status.load(std::memory_order_acquire);
    for (;;) {
        u32 next = old;
        if (v & 0x1) {
            next &= ~SpStatus::HALT;
            restart_pipeline(rsp);
        } else if (v & 0x2) {
            next |= SpStatus::HALT;
        }
        if (v & 0x4) next &= ~SpStatus::BROKE;
        if (v & 0x8)
            mi_clear_interrupt(&rsp->device->vr4300, MiInterruptBit::SP);
        else if (v & 0x10)
            mi_raise_interrupt(&rsp->device->vr4300, MiInterruptBit::SP);
        for (const StatusPair& pair : kStatusPairs) {
            if (v & pair.clear)
                next &= ~pair.bit;
            else if (v & pair.set)
                next |= pair.bit;
        }
        if (status.compare_exchange_weak(old, next, std::memory_order_acq_rel, std::memory_order_acquire)) return;
    }
}

// One DMA, RDRAM to SP memory (`to_sp`) or back, in rows of `len` bytes. SP memory is always filled or
// read contiguously and the skip separates the rows in RDRAM, in both directions, so microcode gathers
// strided rows into DMEM and scatters them back: after each row MEM_ADDR advances by len and DRAM_ADDR
// by len + skip, and the registers keep the advanced values. DMEM moves bytes as they are; IMEM words are
// values, swapped at this boundary and re-decoded.
void dma(RspDevice* rsp, u32 value, bool to_sp) {
    u32* regs = rsp->regs;
    regs[kRspRegSp + (to_sp ? SpReg::RD_LEN : SpReg::WR_LEN)] = value;
    regs[kRspRegSp + SpReg::MEM_ADDR] &= ~3u;
    regs[kRspRegSp + SpReg::DRAM_ADDR] &= ~7u;
    u32 len = (value & 0xFF8) + 8;
    const u32 start = regs[kRspRegSp + SpReg::MEM_ADDR] & 0xFFC;
    if (start + len > 0x1000) len = 0x1000 - start;
    const u32 rows = ((value >> 12) & 0xFF) + 1;
    const u32 skip = value >> 20;
    u8* rdram = rsp->device->ri.rdram;
    for (u32 row = 0; row < rows; ++row) {
        const u32 mem = regs[kRspRegSp + SpReg::MEM_ADDR], dram = regs[kRspRegSp + SpReg::DRAM_ADDR];
        for (u32 off = 0; off < len; off += 4) {
            u8* ram = rdram + (((dram & 0x7FFFFC) + off) & 0x7FFFFC);
            const u32 sp = ((mem & 0x1FFC) + off) & 0x1FFC;
            if (sp < kRspDmemSize) {
                if (to_sp)
                    std::memcpy(rsp->dmem + sp, ram, 4);
                else
                    std::memcpy(ram, rsp->dmem + sp, 4);
            } else if (to_sp) {
                rsp_write_imem_word(rsp, (sp - kRspDmemSize) >> 2, load_be32(ram));
            } else {
                store_be32(ram, rsp->imem[(sp - kRspDmemSize) >> 2]);
            }
        }
        regs[kRspRegSp + SpReg::MEM_ADDR] = mem + len;
        regs[kRspRegSp + SpReg::DRAM_ADDR] = dram + len + skip;
    }
}

}  // namespace

u32 sp_reg_read_by_index(RspDevice* rsp, u32 index) {
    if (is_dp_index(index)) return rsp->device->rdp.regs[index - kFirstDpIndex];  // as stored
    switch (index) {
        case SpReg::MEM_ADDR:
        case SpReg::DRAM_ADDR:
        case SpReg::RD_LEN:
        case SpReg::WR_LEN: return rsp->regs[kRspRegSp + index];
        case SpReg::STATUS: return rsp_status_word(rsp).load(std::memory_order_acquire);
        case SpReg::SEMAPHORE: {  // test-and-set
            u32 expected = 0;
            return std::atomic_ref<u32>(rsp->regs[kRspRegSp + SpReg::SEMAPHORE])
                           .compare_exchange_strong(expected, 1, std::memory_order_acq_rel)
                       ? 0
                       : 1;
        }
        default:  // DMA_FULL, DMA_BUSY; nothing behind 16-31
            return 0;
    }
}

void sp_reg_write_by_index(RspDevice* rsp, u32 index, u32 value) {
    if (is_dp_index(index)) {
        dp_reg_write(&rsp->device->rdp, kDpRegionStart + (index - kFirstDpIndex) * 4, value, 0xFFFFFFFF);
        return;
    }
    switch (index) {
        case SpReg::MEM_ADDR: rsp->regs[kRspRegSp + SpReg::MEM_ADDR] = value & 0x1FFF; break;
        case SpReg::DRAM_ADDR: rsp->regs[kRspRegSp + SpReg::DRAM_ADDR] = value & 0xFFFFFF; break;
        case SpReg::RD_LEN: dma(rsp, value, true); break;
        case SpReg::WR_LEN: dma(rsp, value, false); break;
        case SpReg::STATUS: write_status(rsp, value); break;
        case SpReg::SEMAPHORE:
            if (value == 0)
                std::atomic_ref<u32>(rsp->regs[kRspRegSp + SpReg::SEMAPHORE]).store(0, std::memory_order_release);
            break;
        default: break;  // DMA_FULL, DMA_BUSY; nothing behind 16-31
    }
}

int sp_reg_read(void* record, u32 address, u32* word) {
    *word = sp_reg_read_by_index(static_cast<RspDevice*>(record), ((address - kSpRegRegionStart) >> 2) & 7);
    return 0;
}

// The register takes the written word whole: the byte mask is not applied.
int sp_reg_write(void* record, u32 address, u32 data, u32) {
    sp_reg_write_by_index(static_cast<RspDevice*>(record), ((address - kSpRegRegionStart) >> 2) & 7, data);
    return 0;
}

// SP_PC reads the pc of the oldest instruction in the pipeline; a write aims the next fetch. The
// second word of the region reads 0 and ignores writes.
int sp_pc_read(void* record, u32 address, u32* word) {
    *word = (address & 4) ? 0 : rsp_result_pc(static_cast<RspDevice*>(record)->wb.result);
    return 0;
}

int sp_pc_write(void* record, u32 address, u32 data, u32) {
    if (!(address & 4)) static_cast<RspDevice*>(record)->if_rf.fetch_pc = data & 0xFFC;
    return 0;
}

int sp_mem_read(void* record, u32 address, u32* word) {
    auto* rsp = static_cast<RspDevice*>(record);
    const u32 o = address & 0x1FFC;
    *word = o < kRspDmemSize ? load_be32(rsp->dmem + o) : rsp->imem[(o - kRspDmemSize) >> 2];
    return 0;
}

int sp_mem_write(void* record, u32 address, u32 data, u32 mask) {
    auto* rsp = static_cast<RspDevice*>(record);
    const u32 o = address & 0x1FFC;
    if (o < kRspDmemSize) {
        store_be32(rsp->dmem + o, data | (load_be32(rsp->dmem + o) & ~mask));
    } else {
        const u32 index = (o - kRspDmemSize) >> 2;
        rsp_write_imem_word(rsp, index, data | (rsp->imem[index] & ~mask));
    }
    return 0;
}
