// CP0 moves and ERET. Writes store the value unmasked, except Cause; MFC0 and DMFC0 read through a mask
// per register. Count holds twice the count, so it advances every second processor cycle.
#include "core/mips_fields.h"
#include "vr4300/decode.h"

namespace {

constexpr u64 kAll = ~0ull;
constexpr u64 kCp0ReadMask[32] = {
    0x000000008000003F,  // Index
    0x3F,                // Random
    0x7FFFFFFF,          // EntryLo0
    0x7FFFFFFF,          // EntryLo1
    0xFFFFFFFFFFFFFFF0,  // Context
    0x01FFE000,          // PageMask
    kAll,                // Wired
    0x3F,                // (7)
    kAll,                // BadVAddr
    kAll,                // Count: read specially
    0xC00000FFFFFFE0FF,  // EntryHi
    0xFFFFFFFF,          // Compare
    0xFFFFFFFF,          // Status
    0xB000FFFF,          // Cause
    kAll,                // EPC
    0xFFFF,              // PRId
    0x7FFFFFFF,          // Config
    0xFFFFFFFF,          // LLAddr
    0xFFFFFFFB,          // WatchLo
    0xF,                 // WatchHi
    kAll,                // XContext
    kAll,
    kAll,
    kAll,
    kAll,
    kAll,        // (21-25)
    0,           // ParityError
    0,           // CacheErr
    0x0FFFFFC0,  // TagLo
    0,           // TagHi
    kAll,        // ErrorEPC
    kAll,        // (31)
};

namespace field = mips_field;

u64 cp0_read(Vr4300Device* vr, u32 rd) {
    u64 value = rd == Cp0::Cause ? __atomic_load_n(&vr4300_cause(vr), __ATOMIC_RELAXED) : vr4300_cp0(vr, rd);
    return value & kCp0ReadMask[rd];
}

u32 count_read(Vr4300Device* vr) { return static_cast<u32>(vr4300_cp0(vr, Cp0::Count) >> 1); }

// A Status write changes the mode, so the fetch segment is looked up again for the pc about to be
// fetched, and the data segment is dropped. Returns 1 (the cycle ends) when the pc lies in no segment.
int cp0_write(Vr4300Device* vr, u32 rd, u64 value) {
    switch (rd) {
        case Cp0::Count: vr4300_cp0(vr, Cp0::Count) = 2 * static_cast<u64>(static_cast<u32>(value)); return 0;
        case Cp0::Compare:
            vr4300_cp0(vr, Cp0::Compare) = value;
            cause_clear_bits(vr, kCauseCompareLine);
            return 0;
        // Software writes only the two software interrupt bits: BD, CE and ExcCode are the exception
        // entry's, the other IP bits follow their lines. A handler's read-modify-write of Cause so never
        // drops a Compare match or an MI or 64DD line that rose meanwhile, on this thread or another.
        case Cp0::Cause: vr4300_cause_write(vr, value, kCauseSoftwareLines); return 0;
        case Cp0::Status:
            vr4300_cp0(vr, Cp0::Status) = value;
            vr4300_attend_dc(vr);
            vr->result.segment = &EmptySegment;
            if (vr4300_refresh_fetch_segment(vr, vr->fetch.common.pc)) return 0;
            vr4300_stop_fetch(vr, vr->fetch.common.pc);
            return 1;
        default: vr4300_cp0(vr, rd) = value; return 0;
    }
}

}  // namespace

int vr4300_op_mfc0(Vr4300Device* vr, u32 iw, u64, u64) {
    u32 rd = field::rd(iw);
    vr->result.result = rd == Cp0::Count ? sext32(count_read(vr)) : sext32(static_cast<u32>(cp0_read(vr, rd)));
    vr->result.dest = field::rt(iw);
    return 0;
}

int vr4300_op_dmfc0(Vr4300Device* vr, u32 iw, u64, u64) {
    u32 rd = field::rd(iw);
    vr->result.result = rd == Cp0::Count ? count_read(vr) : cp0_read(vr, rd);
    vr->result.dest = field::rt(iw);
    return 0;
}

int vr4300_op_mtc0(Vr4300Device* vr, u32 iw, u64, u64 rt) {
    return cp0_write(vr, field::rd(iw), sext32(static_cast<u32>(rt)));
}

int vr4300_op_dmtc0(Vr4300Device* vr, u32 iw, u64, u64 rt) { return cp0_write(vr, field::rd(iw), rt); }

// ERET has no delay slot: it kills itself in the result latch and its copy in the decode latch, so the
// word after it is never fetched, and the next cycle runs only IC at the return address.
int vr4300_op_eret(Vr4300Device* vr, u32, u64, u64) {
    u64& status = vr4300_cp0(vr, Cp0::Status);
    if (status & kStatusERL) {
        vr4300_jump(vr, vr4300_cp0(vr, Cp0::ErrorEPC));
        status &= ~kStatusERL;
    } else {
        vr4300_jump(vr, vr4300_cp0(vr, Cp0::EPC));
        status &= ~kStatusEXL;
    }
    status = sext32(static_cast<u32>(status));
    vr4300_attend_dc(vr);
    vr->result.common.fault = kFaultEret;
    vr->decode.common.fault = kFaultEret;
    vr->regs[kRegResumeSlot] = kResumeFromIc;
    vr->flush_passes = 0;
    vr->flush = 1;
    vr->result.segment = &EmptySegment;
    if (!vr4300_refresh_fetch_segment(vr, vr->next_fetch_pc)) vr4300_stop_fetch(vr, vr->next_fetch_pc);
    return 1;
}
