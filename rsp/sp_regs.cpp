// The SP regions on the bus (DMEM/IMEM, the eight SP registers, the PC) and the register write that
// both the bus and MTC0 use. DMA is instant: the whole transfer happens inside the length write and
// leaves no busy state behind.
//
// In two-thread mode the bus handlers run on the processor's thread while the RCP thread steps the RSP.
// STATUS and SEMAPHORE change only through atomic operations; the DMA registers, the DP registers that
// MFC0 reads, the PC and the bus's DMEM and IMEM words are whole-word accesses; the processor's IMEM
// writes and restarts wait for the RCP thread (`RspProcessorWrites`). DMA moves DMEM and RDRAM bytes
// plainly: the two threads meet only between batches.
#include <atomic>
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

// Who writes: the RSP itself (MTC0, on the thread that steps it) or the processor through the bus.
enum class Writer { Rsp, Processor };

u32 reg_load(const RspDevice* rsp, u32 index) { return rsp_word_load(rsp->regs[kRspRegSp + index]); }
void reg_store(RspDevice* rsp, u32 index, u32 value) { rsp_word_store(rsp->regs[kRspRegSp + index], value); }

// A DMEM word as the bus reads and writes it, in DMEM's byte order; DMEM is bytes, so the word is read
// through a type that may alias them.
using DmemWord = u32 __attribute__((may_alias));
u32 dmem_word_load(const RspDevice* rsp, u32 offset) {
    return __builtin_bswap32(__atomic_load_n(reinterpret_cast<const DmemWord*>(rsp->dmem + offset), __ATOMIC_RELAXED));
}
void dmem_word_store(RspDevice* rsp, u32 offset, u32 value) {
    __atomic_store_n(reinterpret_cast<DmemWord*>(rsp->dmem + offset), __builtin_bswap32(value), __ATOMIC_RELAXED);
}

RspProcessorWrites& writes_of(RspDevice* rsp) { return rsp->processor_writes; }

bool shared_with_processor(RspDevice* rsp, Writer writer) {
    return writer == Writer::Processor && rsp_word_load(writes_of(rsp).shared) != 0;
}

// Something waits for the RCP thread: published after what it marks.
void announce_pending(RspDevice* rsp) {
    std::atomic_ref<u32>(writes_of(rsp).pending).store(1, std::memory_order_release);
}

void write_imem_word(RspDevice* rsp, u32 index, u32 word, Writer writer) {
    index &= kRspImemWords - 1;
    if (!shared_with_processor(rsp, writer)) {
        rsp_write_imem_word(rsp, index, word);
        return;
    }
    rsp_word_store(rsp->imem[index], word);
    std::atomic_ref<u64>(writes_of(rsp).marked[index / 64]).fetch_or(u64{1} << (index % 64), std::memory_order_release);
    announce_pending(rsp);
}

// Clearing halt starts the RSP afresh at IMEM address 0 with an empty pipeline. The processor's request
// is published before the STATUS change that clears halt, so the RCP thread restarts before it steps.
void restart_pipeline(RspDevice* rsp, Writer writer) {
    if (!shared_with_processor(rsp, writer)) {
        rsp_clear_pipeline(rsp);
        return;
    }
    std::atomic_ref<u32>(writes_of(rsp).restart).store(1, std::memory_order_relaxed);
    announce_pending(rsp);
}

void write_status(RspDevice* rsp, u32 v, Writer writer) {
    if (v & 0x1) restart_pipeline(rsp, writer);
    auto status = rsp_status_word(rsp);
    u32 old = status.load(std::memory_order_acquire);
    for (;;) {
        u32 next = old;
        if (v & 0x1) {
            next &= ~SpStatus::HALT;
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
void sp_dma_transfer(RspDevice* rsp, u32 value, bool to_sp, Writer writer) {
    reg_store(rsp, to_sp ? SpReg::RD_LEN : SpReg::WR_LEN, value);
    u32 mem = reg_load(rsp, SpReg::MEM_ADDR) & ~3u;
    u32 dram = reg_load(rsp, SpReg::DRAM_ADDR) & ~7u;
    u32 len = (value & 0xFF8) + 8;
    const u32 start = mem & 0xFFC;
    if (start + len > 0x1000) len = 0x1000 - start;
    const u32 rows = ((value >> 12) & 0xFF) + 1;
    const u32 skip = value >> 20;
    u8* rdram = rsp->device->ri.rdram;
    for (u32 row = 0; row < rows; ++row) {
        for (u32 off = 0; off < len; off += 4) {
            u8* ram = rdram + (((dram & 0x7FFFFC) + off) & 0x7FFFFC);
            const u32 sp = ((mem & 0x1FFC) + off) & 0x1FFC;
            if (sp < kRspDmemSize) {
                if (to_sp)
                    std::memcpy(rsp->dmem + sp, ram, 4);
                else
                    std::memcpy(ram, rsp->dmem + sp, 4);
            } else if (to_sp) {
                write_imem_word(rsp, (sp - kRspDmemSize) >> 2, load_be32(ram), writer);
            } else {
                store_be32(ram, rsp_imem_load(rsp, (sp - kRspDmemSize) >> 2));
            }
        }
        mem += len;
        dram += len + skip;
    }
    reg_store(rsp, SpReg::MEM_ADDR, mem);
    reg_store(rsp, SpReg::DRAM_ADDR, dram);
}

}  // namespace

u32 sp_reg_read_by_index(RspDevice* rsp, u32 index) {
    if (is_dp_index(index)) return rsp_word_load(rsp->device->rdp.regs[index - kFirstDpIndex]);  // as stored
    switch (index) {
        case SpReg::MEM_ADDR:
        case SpReg::DRAM_ADDR:
        case SpReg::RD_LEN:
        case SpReg::WR_LEN: return reg_load(rsp, index);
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

namespace {

void write_register(RspDevice* rsp, u32 index, u32 value, Writer writer) {
    if (is_dp_index(index)) {
        dp_reg_write(&rsp->device->rdp, kDpRegionStart + (index - kFirstDpIndex) * 4, value, 0xFFFFFFFF);
        return;
    }
    switch (index) {
        case SpReg::MEM_ADDR: reg_store(rsp, SpReg::MEM_ADDR, value & 0x1FFF); break;
        case SpReg::DRAM_ADDR: reg_store(rsp, SpReg::DRAM_ADDR, value & 0xFFFFFF); break;
        case SpReg::RD_LEN: sp_dma_transfer(rsp, value, true, writer); break;
        case SpReg::WR_LEN: sp_dma_transfer(rsp, value, false, writer); break;
        case SpReg::STATUS: write_status(rsp, value, writer); break;
        case SpReg::SEMAPHORE:
            if (value == 0)
                std::atomic_ref<u32>(rsp->regs[kRspRegSp + SpReg::SEMAPHORE]).store(0, std::memory_order_release);
            break;
        default: break;  // DMA_FULL, DMA_BUSY; nothing behind 16-31
    }
}

}  // namespace

void sp_reg_write_by_index(RspDevice* rsp, u32 index, u32 value) { write_register(rsp, index, value, Writer::Rsp); }

int sp_reg_read(void* record, u32 address, u32* word) {
    *word = sp_reg_read_by_index(static_cast<RspDevice*>(record), ((address - kSpRegRegionStart) >> 2) & 7);
    return 0;
}

// The register takes the written word whole: the byte mask is not applied.
int sp_reg_write(void* record, u32 address, u32 data, u32) {
    write_register(static_cast<RspDevice*>(record), ((address - kSpRegRegionStart) >> 2) & 7, data, Writer::Processor);
    return 0;
}

// SP_PC reads the pc of the oldest instruction in the pipeline; a write aims the next fetch. The
// second word of the region reads 0 and ignores writes.
int sp_pc_read(void* record, u32 address, u32* word) {
    *word = (address & 4) ? 0 : rsp_result_pc(rsp_word_load(static_cast<RspDevice*>(record)->wb.result));
    return 0;
}

int sp_pc_write(void* record, u32 address, u32 data, u32) {
    if (!(address & 4)) rsp_word_store(static_cast<RspDevice*>(record)->if_rf.fetch_pc, data & 0xFFC);
    return 0;
}

int sp_mem_read(void* record, u32 address, u32* word) {
    auto* rsp = static_cast<RspDevice*>(record);
    const u32 o = address & 0x1FFC;
    *word = o < kRspDmemSize ? dmem_word_load(rsp, o) : rsp_imem_load(rsp, (o - kRspDmemSize) >> 2);
    return 0;
}

int sp_mem_write(void* record, u32 address, u32 data, u32 mask) {
    auto* rsp = static_cast<RspDevice*>(record);
    const u32 o = address & 0x1FFC;
    if (o < kRspDmemSize) {
        dmem_word_store(rsp, o, data | (dmem_word_load(rsp, o) & ~mask));
    } else {
        const u32 index = (o - kRspDmemSize) >> 2;
        write_imem_word(rsp, index, data | (rsp_imem_load(rsp, index) & ~mask), Writer::Processor);
    }
    return 0;
}

void rsp_apply_processor_writes(RspDevice* rsp) {
    RspProcessorWrites& writes = writes_of(rsp);
    // Cleared first: a mark made after this read announces itself again for the next step.
    if (!std::atomic_ref<u32>(writes.pending).exchange(0, std::memory_order_acquire)) return;
    for (u32 group = 0; group < kRspImemWords / 64; ++group) {
        std::atomic_ref<u64> marked(writes.marked[group]);
        if (marked.load(std::memory_order_relaxed) == 0) continue;
        for (u64 bits = marked.exchange(0, std::memory_order_acquire); bits != 0; bits &= bits - 1) {
            const u32 index = group * 64 + static_cast<u32>(__builtin_ctzll(bits));
            rsp_write_imem_word(rsp, index, rsp_imem_load(rsp, index));
        }
    }
    if (std::atomic_ref<u32>(writes.restart).exchange(0, std::memory_order_acquire)) rsp_clear_pipeline(rsp);
}

void rsp_share_with_processor(RspDevice* rsp, bool shared) {
    if (!shared) rsp_apply_processor_writes(rsp);
    rsp_word_store(writes_of(rsp).shared, shared ? 1u : 0u);
}
