// VR4300: the console's main processor.
//
// The processor is its five-stage pipeline (IC, RF, EX, DC, WB), one call of `vr4300_advance_cycle` per
// processor clock. Each stage works on a latch record below; a cycle runs the stages oldest first, so a
// stage reads its input latch before the younger stage overwrites it. Delays are counts: a stall count
// freezes the pipeline, and `resume_slot` (register-file entry 100) names the stage at which work picks up
// again through `PipelineEntryTable`. While `resume_slot` is 0 and the flush flag is clear the plain
// cycle runs, with no fault-code tests at all; every rare path goes through the entry table.
#pragma once

#include <array>

#include "core/decode.h"
#include "core/mi.h"
#include "core/types.h"
#include "vr4300/tlb.h"

// Register-file indices: 0-31 general registers, 32 + n CP0 register n, 64-95 floating-point registers.
constexpr u32 kRegCp0 = 32;
constexpr u32 kRegFpr = 64;
constexpr u32 kRegHi = 96;
constexpr u32 kRegLo = 97;
constexpr u32 kRegFcr0 = 98;
constexpr u32 kRegFcr31 = 99;
constexpr u32 kRegResumeSlot = 100;
constexpr u32 kRegFileSize = 101;

// CP0 register numbers.
namespace Cp0 {
constexpr u32 Index = 0, Random = 1, EntryLo0 = 2, EntryLo1 = 3, Context = 4, PageMask = 5, Wired = 6, BadVAddr = 8,
              Count = 9, EntryHi = 10, Compare = 11, Status = 12, Cause = 13, EPC = 14, PRId = 15, Config = 16,
              LLAddr = 17, WatchLo = 18, WatchHi = 19, XContext = 20, ParityError = 26, CacheErr = 27, TagLo = 28,
              TagHi = 29, ErrorEPC = 30;
}  // namespace Cp0
constexpr u32 kCp0Cause = Cp0::Cause;

// Status bits.
constexpr u64 kStatusIE = 0x1;
constexpr u64 kStatusEXL = 0x2;
constexpr u64 kStatusERL = 0x4;
constexpr u64 kStatusBEV = 0x400000;
constexpr u64 kStatusFR = 0x4000000;
constexpr u64 kStatusCU1 = 0x20000000;

// Cause bits.
constexpr u64 kCauseSoftwareLines = 0x300;  // IP0, IP1: the only bits MTC0 writes
constexpr u64 kCauseCompareLine = 0x8000;   // IP7
constexpr u64 kCauseBD = 0x80000000;

// Fault codes carried by the latches; nonzero makes every fault-aware stage pass the latch on unworked.
constexpr u32 kFaultNone = 0;
constexpr u32 kFaultColdReset = 2;
constexpr u32 kFaultDataTlb = 8;
constexpr u32 kFaultWatch = 9;
constexpr u32 kFaultInterrupt = 10;
constexpr u32 kFaultCopUnusable = 17;
constexpr u32 kFaultFetchTlb = 25;
constexpr u32 kFaultEret = 0xFFFFFFFF;

constexpr u32 kDelaySlotBit = 0x80000000;
constexpr u32 kSignalColdReset = 0x2;

// Memory request kinds.
constexpr u32 kRequestNone = 0;
constexpr u32 kRequestLoad = 1;
constexpr u32 kRequestStore = 2;
constexpr u32 kRequestCacheIndex = 4;
constexpr u32 kRequestCacheHit = 5;

// Stall counts.
constexpr u32 kStallException = 2;
constexpr u32 kStallUncachedData = 38;
constexpr u32 kStallDataMiss = 44;
constexpr u32 kStallFetchMiss = 48;
constexpr u32 kStallUncachedFetch = 38;
constexpr int kCacheWriteBackCycles = 44;

// `resume_slot` values: the rows of `PipelineEntryTable`.
constexpr u64 kResumeFromWb = 0;
constexpr u64 kResumeFromDc = 1;
constexpr u64 kResumeFromEx = 2;
constexpr u64 kResumeFromRf = 3;
constexpr u64 kResumeFromIc = 4;
constexpr u64 kResumeIdle = 5;
constexpr u64 kResumeDataMiss = 6;
constexpr u64 kResumeStopped = 7;  // the fetch pc left every address segment: only Count runs on
constexpr u32 kPipelineEntries = 8;

struct Vr4300Device;

using Vr4300OpFn = int (*)(Vr4300Device* vr, u32 iw, u64 rs, u64 rt);
using Vr4300CacheOpFn = int (*)(Vr4300Device* vr, u32 vaddr, u32 paddr);

struct Vr4300LatchCommon {
    u64 pc;
    u32 fault;
    u32 delay_slot;  // kDelaySlotBit when the instruction sits in a branch delay slot
};

struct Vr4300WritebackLatch {
    Vr4300LatchCommon common;
    u64 result;
    u32 dest;
};

struct Vr4300MemRequest {
    u64 vaddr;
    u64 data;        // store: the value shifted into its container; load: the load mask
    u64 store_mask;  // store: the container bits written; 0 for a load
    Vr4300CacheOpFn cache_op;
    u32 paddr;        // written by DC for the miss service
    u32 width_shift;  // 32 for a word container, 0 for a doubleword container
    u32 kind;
    u32 size;          // bytes of the loaded field
    u32 result_shift;  // the loaded field moves left by this before it merges
    u8 cached;         // written by DC
};

struct Vr4300ResultLatch {
    Vr4300LatchCommon common;
    const SegmentDescriptor* segment;  // the segment of the last data access
    u64 result;                        // a load's merge base: the bits of the old register it keeps
    u32 dest;
    Vr4300MemRequest request;
};

// A decoded instruction as the decode latch and the instruction cache hold it: the operation id and flags
// of its `DecodedOp`, the register-file indices of its rs and rt fields (the two operands EX reads), and
// the case of EX's switch that runs it in line (0: a call through the operation table).
struct Vr4300DecodedWord {
    u8 op_id;
    u8 first;
    u8 second;
    u8 inline_case;
    u32 flags;
};

struct Vr4300DecodeLatch {
    Vr4300LatchCommon common;
    Vr4300DecodedWord op;
    u32 iw;
    u32 keep_mask;  // all ones; 0 turns the next fetched word into the no-op word 0
};

struct InstrCacheLine;

struct Vr4300FetchMissRequest {
    u32 paddr;
    u8 cached;
};

struct Vr4300FetchLatch {
    Vr4300LatchCommon common;  // pc: the address of the next word to fetch
    const SegmentDescriptor* segment;
    // The instruction-cache line of the pc, from the last hit through an unmapped segment or from IC's
    // look-up ahead of RF: RF takes its word from it with no segment or tag test. Null when there is none;
    // forgotten whenever `segment` changes, any instruction-cache line changes, or the keep mask is cleared.
    const InstrCacheLine* line;
    // The next pc at which IC looks up the segment and the line: the first word of the line after the one
    // it last looked at, or the target of the last jump (vr4300_jump).
    u64 check_pc;
};

// A 16-byte data-cache line: two big-endian doublewords, and the tag (physical bits 31-12, bit 0 valid,
// bit 1 dirty).
struct DataCacheLine {
    u64 data[2];
    u32 tag;
};

// A 32-byte instruction-cache line: eight instruction words, and the tag (physical bits 31-12, bit 0 valid).
// Each word is decoded once, when the line is filled; `ops` holds the decoded form of `words`.
struct InstrCacheLine {
    u32 words[8];
    u32 tag;
    Vr4300DecodedWord ops[8];
};

constexpr u32 kCacheLineValid = 0x1;
constexpr u32 kCacheLineDirty = 0x2;
constexpr u32 kCacheTagPage = 0xFFFFF000;

// EXL, EPC and BD as they were when a fetch TLB exception was entered: an older instruction that
// raises its own data TLB or watch exception in the DC stage of a flush pass is judged by these.
struct Vr4300SavedExceptionState {
    u8 exl;
    u64 epc;
    u64 bd;
};

struct Vr4300Device {
    Device* device;
    Vr4300WritebackLatch writeback;  // DC to WB
    u8 last_store;                   // the last cached data access in DC was a store
    Vr4300ResultLatch result;        // EX to DC
    Vr4300DecodeLatch decode;        // RF to EX
    Vr4300FetchMissRequest fetch_miss;
    Vr4300FetchLatch fetch;  // IC to RF
    u64 next_fetch_pc;
    u32 flush_passes;
    u32 stall_count;
    u64 flush;  // as wide as `resume_slot`: the cycle tests the two in one OR
    u64 regs[kRegFileSize];
    MiRegisters mi;  // the MI registers live next to the Cause word they drive
    u32 signals;
    // Set whenever DC has something to look at: a signal was raised, or Status or Cause changed (so an
    // interrupt may have become due). Set from any thread; DC clears it before it looks.
    u8 dc_attention;
    Vr4300TlbArrays tlb;
    DataCacheLine dcache[512];
    InstrCacheLine icache[512];
    Vr4300SavedExceptionState before_fetch_exception;
};

inline u64& vr4300_cp0(Vr4300Device* vr, u32 n) { return vr->regs[kRegCp0 + n]; }

inline void vr4300_forget_fetch_line(Vr4300Device* vr) { vr->fetch.line = nullptr; }

// Every fetch pc other than the next word's goes through here: branches, jumps, ERET and the exception
// entries. IC looks up the segment and line of the new pc.
inline void vr4300_jump(Vr4300Device* vr, u64 pc) {
    vr->next_fetch_pc = pc;
    vr->fetch.check_pc = pc;
}

// Every change of the fetch segment goes through here.
inline void vr4300_set_fetch_segment(Vr4300Device* vr, const SegmentDescriptor* segment) {
    vr->fetch.segment = segment;
    vr4300_forget_fetch_line(vr);
}

// Clears the keep mask: the next word RF fetches becomes the word 0.
inline void vr4300_nullify_next_fetch(Vr4300Device* vr) {
    vr->decode.keep_mask = 0;
    vr4300_forget_fetch_line(vr);
}

inline void vr4300_attend_dc(Vr4300Device* vr) { __atomic_store_n(&vr->dc_attention, 1, __ATOMIC_RELEASE); }

// The Cause word. Other components change it only through cause_set_bits / cause_clear_bits (core/mi.h).
inline u64& vr4300_cause(Vr4300Device* vr4300) { return vr4300->regs[kRegCp0 + Cp0::Cause]; }

// vr4300/vr4300.cpp
void vr4300_init(Vr4300Device* vr4300, Device* device);
void vr4300_advance_cycle(Vr4300Device* vr4300);

// vr4300/pipeline.cpp
using Vr4300EntryFn = void (*)(Vr4300Device* vr);
extern const Vr4300EntryFn PipelineEntryTable[kPipelineEntries];
void vr4300_stop_fetch(Vr4300Device* vr, u64 pc);  // the fetch pc lies in no segment

// Looks up the fetch segment for `pc` under the current Status; false (and `EmptySegment`) when the pc
// lies in no segment.
bool vr4300_refresh_fetch_segment(Vr4300Device* vr, u64 pc);

// vr4300/exception.cpp
// Cause = the bits `written_bits` of `value` and every other bit of the live word, in one atomic update.
void vr4300_cause_write(Vr4300Device* vr, u64 value, u64 written_bits);
void vr4300_enter_exception(Vr4300Device* vr, u64 cause, u64 status, u64 epc, u64 vector_offset);
void vr4300_cold_reset(Vr4300Device* vr);

// The outcome of a translation through the TLB.
constexpr u8 kTlbOk = 0;
constexpr u8 kTlbRefill = 1;        // no entry matches
constexpr u8 kTlbInvalid = 2;       // the entry's V bit is clear
constexpr u8 kTlbModification = 3;  // a store to a page whose D bit is clear
struct Vr4300Translation {
    u32 paddr;
    u8 cached;
    u8 fault;
};

// vr4300/tlb_ops.cpp (the TLB): `access` is 0 for a fetch, else the request kind; cache operations
// (kinds 4 and 5) never fault.
Vr4300Translation vr4300_tlb_translate(Vr4300Device* vr, u64 vaddr, u32 access);

// vr4300/exception_entries.cpp (the exception entries of system control)
void vr4300_take_interrupt(Vr4300Device* vr);
void vr4300_coprocessor_unusable_exception(Vr4300Device* vr);
void vr4300_data_tlb_exception(Vr4300Device* vr, u64 vaddr, const SegmentDescriptor* segment, u8 fault);
void vr4300_fetch_tlb_exception(Vr4300Device* vr, u64 vaddr, const SegmentDescriptor* segment, u8 fault);
void vr4300_watch_exception(Vr4300Device* vr);

// vr4300/cache.cpp
extern const Vr4300CacheOpFn Vr4300CacheOpTable[32];
DataCacheLine* vr4300_dcache_find_line(DataCacheLine* lines, u64 vaddr, u32 paddr);
void vr4300_dcache_write_back(Vr4300Device* vr, DataCacheLine* line, u64 vaddr);
void vr4300_fetch_miss_service(Vr4300Device* vr);

// vr4300/load_store.cpp
bool vr4300_dc_access(Vr4300Device* vr);  // false ends the cycle
void vr4300_resume_data_miss(Vr4300Device* vr);
