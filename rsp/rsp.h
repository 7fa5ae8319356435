// RSP: the signal processor of the co-processor side.
//
// A 32-bit scalar core with a 12-bit program counter over its own 4 KB IMEM and 4 KB DMEM, plus the
// vector unit of rsp/vector.h. `rsp_step` is one co-processor cycle of its five-stage pipeline, run
// only while SP_STATUS bit 0 (halt) is clear. IMEM holds instruction words as host values with one
// predecoded entry per word, rewritten on every IMEM write (bus and DMA), so a fetch never decodes.
#pragma once

#include <emmintrin.h>

#include <atomic>

#include "core/decode.h"
#include "core/types.h"
#include "rsp/op_list.h"
#include "rsp/vector.h"

// SP register indices: region 0x04040000 in address order, and the RSP's coprocessor 0 registers 0-7.
namespace SpReg {
constexpr u32 MEM_ADDR = 0;
constexpr u32 DRAM_ADDR = 1;
constexpr u32 RD_LEN = 2;
constexpr u32 WR_LEN = 3;
constexpr u32 STATUS = 4;
constexpr u32 DMA_FULL = 5;
constexpr u32 DMA_BUSY = 6;
constexpr u32 SEMAPHORE = 7;
constexpr u32 Count = 8;
}  // namespace SpReg

// SP_STATUS bits.
namespace SpStatus {
constexpr u32 HALT = 0x1;
constexpr u32 BROKE = 0x2;
constexpr u32 SINGLE_STEP = 0x20;
constexpr u32 INTERRUPT_ON_BREAK = 0x40;
constexpr u32 SIGNAL_0 = 0x80;  // signal k is 0x80 << k
}  // namespace SpStatus

// `RspRegIndex`: the general registers 0-31, then the SP registers in their own order.
constexpr u32 kRspRegSp = 32;
constexpr u32 kRspRegCount = kRspRegSp + SpReg::Count;

constexpr u32 kSpMemRegionStart = 0x04000000;
constexpr u32 kSpRegRegionStart = 0x04040000;
constexpr u32 kSpPcRegionStart = 0x04080000;

constexpr u32 kRspDmemSize = 0x1000;
constexpr u32 kRspImemWords = 0x400;

// Kinds of the memory request that EX hands to DF.
namespace RspMemKind {
constexpr u32 None = 0;
constexpr u32 Scalar = 1;
constexpr u32 Element = 2;
constexpr u32 Packed = 5;
constexpr u32 Quad = 6;
constexpr u32 Rest = 7;
constexpr u32 UnsignedPacked = 8;
}  // namespace RspMemKind

struct RspDevice;

// A vector load or store as DF carries it out: the DMEM address (12 bits), the element, the register,
// a copy of the register as it was, and the request's 16 mask/data bytes.
using RspVecMemExecFn = void (*)(RspDevice* rsp, u32 address, u32 element, u16* reg, __m128i reg_copy, __m128i mask);

// A result in flight, one 8-byte word so a latch moves with one copy: the value in bits 0-31, the
// destination (an `RspRegIndex`) in bits 32-39, the kind of the memory request DF carries out for the
// instruction (an `RspMemKind`, None for all but loads and stores) in bits 40-47, the pc of the
// instruction it belongs to in bits 48-59 and, in bit 63, `kRspRedirect`.
using RspResult = u64;
constexpr RspResult rsp_result_pc_bits(u32 pc) { return static_cast<u64>(pc) << 48; }
constexpr RspResult rsp_result_request(u32 kind) { return static_cast<u64>(kind) << 40; }
constexpr RspResult rsp_result(u32 destination, u32 value) { return (static_cast<u64>(destination) << 32) | value; }
constexpr RspResult kRspNoResult = 0;  // register 0 gets 0
// A taken branch or jump: IF fetches from the fetch latch's `branch_target` next.
constexpr RspResult kRspRedirect = RspResult{1} << 63;

// One scalar instruction in EX: it returns its result (destination and value, `kRspNoResult` when it
// has none) and may set the fetch latch's branch target or the memory request, which its result then
// names (`kRspRedirect`, `rsp_result_request`). The step adds the pc and writes the result latch
// itself, so the next step reads the latch as the step wrote it.
using RspScalarOpFn = RspResult (*)(RspDevice* rsp, u32 iw, u32 rs, u32 rt);
constexpr u32 rsp_result_value(RspResult r) { return static_cast<u32>(r); }
constexpr u32 rsp_result_destination(RspResult r) { return static_cast<u32>(r >> 32) & 0xFF; }
constexpr u32 rsp_result_request_kind(RspResult r) { return static_cast<u32>(r >> 40) & 0xFF; }
constexpr u32 rsp_result_pc(RspResult r) { return static_cast<u32>(r >> 48) & 0xFFF; }

// One IMEM word as the pipeline carries it: the operation that executes it in EX (scalar or vector by
// the Vector flag), the word, the low 16 bits of its `RspDecodeFlags` (all the step tests), its own
// IMEM address, and what EX would otherwise cut from the word on every step: the pc as a result's pc
// bits and, for a vector instruction, where its registers and its element field's shuffle key lie.
struct RspPredecoded {
    union {
        RspScalarOpFn scalar;
        RspVectorOpFn vector;
    } fn;
    u32 iw;
    u16 flags;
    u16 pc;
    RspResult pc_bits;        // rsp_result_pc_bits(pc)
    u16 vt_at, vs_at, vd_at;  // byte offsets of VR[vt], VR[vs] and VR[vd] in the register file
    u16 key_at;               // byte offset of the element field's key in `RspElementShuffleTable`
};

struct RspWritebackLatch {  // DF to WB
    RspResult result;
};

struct RspMemRequest {  // its kind is in the result beside it
    u32 address;
    // Scalar: data, load mask, store mask, shift. Vector: the byte mask or the executor's data.
    alignas(16) u32 data[4];
    RspVecMemExecFn executor;
    u32 element;
    u32 vector_register;
};

struct RspResultLatch {  // EX to DF
    RspResult result;
    RspMemRequest request;
};

// The fetch and decode latches do not copy the entry of the instruction they hold: they hold where it
// lies, as a byte offset within `RspDevice`, so a latch moves as one small integer. The offset names
// an entry of `predecode` or, once the IMEM word under a fetched instruction has been rewritten, a copy
// of the entry as it was fetched (`held`), or the pipeline's own `bubble`.
using RspEntryOffset = u32;

struct RspDecodeLatch {  // RF to EX
    RspEntryOffset op;
};

struct RspFetchLatch {  // IF to RF
    RspEntryOffset op;
    u32 fetch_pc;       // 12 bits, a multiple of 4
    u32 branch_target;  // where a taken branch in EX sends IF (12 bits, a multiple of 4)
};

// Two-thread mode: while the RCP thread steps the RSP, the processor's thread does not touch the pipeline.
// It stores an IMEM word and marks it, or asks for a restart; the RCP thread re-decodes the marked words
// and restarts before its next step (`rsp_take_processor_writes`), so a step runs the old instruction or
// the new one, never an entry decoded from both.
struct RspProcessorWrites {
    u32 shared;   // set while two threads run the machine: the processor's writes wait here
    u32 pending;  // something below waits for the RCP thread
    u32 restart;
    u64 marked[kRspImemWords / 64];  // one bit per IMEM word
};

struct RspDevice {
    Device* device;
    RspWritebackLatch wb;
    RspResultLatch ex_df;
    RspDecodeLatch rf_ex;
    RspFetchLatch if_rf;
    RspVectorState vu;
    u32 regs[kRspRegCount];                  // STATUS and SEMAPHORE are also changed atomically
    alignas(16) u8 dmem[kRspDmemSize];       // big-endian
    u32 imem[kRspImemWords];                 // instruction words as values
    RspPredecoded predecode[kRspImemWords];  // `RspPredecodeCache`: entry k decoded from imem[k]
    RspPredecoded held[2];                   // fetched entries whose IMEM word has since been rewritten
    RspPredecoded bubble;                    // what an empty latch or an interlock's bubble holds
    RspProcessorWrites processor_writes;
};

// The entry a latch holds.
inline const RspPredecoded& rsp_latched(const RspDevice* rsp, RspEntryOffset at) {
    return *reinterpret_cast<const RspPredecoded*>(reinterpret_cast<const u8*>(rsp) + at);
}

// A scalar instruction's result. A result for register 0 is 0, so register 0 holds 0 at all times and
// forwarding it gives 0.
constexpr RspResult rsp_scalar_result(u32 destination, u32 value) {
    return rsp_result(destination, destination != 0 ? value : 0);
}

inline std::atomic_ref<u32> rsp_status_word(RspDevice* rsp) {
    return std::atomic_ref<u32>(rsp->regs[kRspRegSp + SpReg::STATUS]);
}

// Acquire: a processor that waits for the halt finds what the RSP did before it, and the RCP thread
// that finds halt cleared finds the processor's writes that came before.
inline bool rsp_halted(RspDevice* rsp) {
    return (rsp_status_word(rsp).load(std::memory_order_acquire) & SpStatus::HALT) != 0;
}

// IMEM words and the latch words the processor reads or aims (SP_PC) are shared with the other thread
// in two-thread mode: whole-word accesses with no ordering of their own.
inline u32 rsp_imem_load(const RspDevice* rsp, u32 index) {
    return std::atomic_ref<const u32>(rsp->imem[index]).load(std::memory_order_relaxed);
}
template <class T>
inline T rsp_word_load(const T& word) {
    return std::atomic_ref<const T>(word).load(std::memory_order_relaxed);
}
template <class T>
inline void rsp_word_store(T& word, T value) {
    std::atomic_ref<T>(word).store(value, std::memory_order_relaxed);
}

// rsp/rsp.cpp
void rsp_init(RspDevice* rsp, Device* device);

// The vector unit (rsp/vu*.cpp)
void rsp_clear_vector_state(RspDevice* rsp);  // VCO, VCC, VCE and the accumulator, at thread start

// rsp/decode.cpp
DecodedOp rsp_decode_word(u32 iw);
RspPredecoded rsp_predecode_word(u32 iw);
void rsp_clear_pipeline(RspDevice* rsp);  // every latch empty, holding the operation that does nothing
void rsp_write_imem_word(RspDevice* rsp, u32 index, u32 word);  // stores the word and its predecode entry

// rsp/scalar_ops.cpp
extern const RspScalarOpFn RspScalarOpTable[kRspScalarOpCount];

// rsp/cop_moves.cpp: the coprocessor 0 and 2 moves and BREAK (their table entries).
RspResult rsp_op_mfc0(RspDevice* rsp, u32 iw, u32 rs, u32 rt);
RspResult rsp_op_mtc0(RspDevice* rsp, u32 iw, u32 rs, u32 rt);
RspResult rsp_op_mfc2(RspDevice* rsp, u32 iw, u32 rs, u32 rt);
RspResult rsp_op_mtc2(RspDevice* rsp, u32 iw, u32 rs, u32 rt);
RspResult rsp_op_cfc2(RspDevice* rsp, u32 iw, u32 rs, u32 rt);
RspResult rsp_op_break(RspDevice* rsp, u32 iw, u32 rs, u32 rt);

// rsp/vector_memory.cpp: set-up in EX, executors in DF.
RspResult rsp_op_vec_ldst_element(RspDevice* rsp, u32 iw, u32 rs, u32 rt);
RspResult rsp_op_vec_ldst_packed(RspDevice* rsp, u32 iw, u32 rs, u32 rt);
RspResult rsp_op_lqv(RspDevice* rsp, u32 iw, u32 rs, u32 rt);
RspResult rsp_op_lrv(RspDevice* rsp, u32 iw, u32 rs, u32 rt);
RspResult rsp_op_sqv(RspDevice* rsp, u32 iw, u32 rs, u32 rt);
RspResult rsp_op_srv(RspDevice* rsp, u32 iw, u32 rs, u32 rt);
void rsp_vec_load_element_exec(RspDevice* rsp, u32 address, u32 element, u16* reg, __m128i reg_copy, __m128i mask);
void rsp_vec_store_element_exec(RspDevice* rsp, u32 address, u32 element, u16* reg, __m128i reg_copy, __m128i mask);
void rsp_vec_load_packed_exec(RspDevice* rsp, u32 address, u32 element, u16* reg, __m128i reg_copy, __m128i mask);
void rsp_vec_store_packed_exec(RspDevice* rsp, u32 address, u32 element, u16* reg, __m128i reg_copy, __m128i mask);
void rsp_vec_load_quad_exec(RspDevice* rsp, u32 address, u32 element, u16* reg, __m128i reg_copy, __m128i mask);
void rsp_vec_store_quad_exec(RspDevice* rsp, u32 address, u32 element, u16* reg, __m128i reg_copy, __m128i mask);
void rsp_vec_load_rest_exec(RspDevice* rsp, u32 address, u32 element, u16* reg, __m128i reg_copy, __m128i mask);
void rsp_vec_store_rest_exec(RspDevice* rsp, u32 address, u32 element, u16* reg, __m128i reg_copy, __m128i mask);

// rsp/sp_regs.cpp: the SP memory, register and PC regions, DMA, STATUS and the semaphore.
void sp_reg_write_by_index(RspDevice* rsp, u32 index, u32 value);
u32 sp_reg_read_by_index(RspDevice* rsp, u32 index);  // MFC0 and the bus read; 7 is the semaphore's test-and-set
int sp_reg_read(void* record, u32 address, u32* word);
int sp_reg_write(void* record, u32 address, u32 data, u32 mask);
int sp_pc_read(void* record, u32 address, u32* word);
int sp_pc_write(void* record, u32 address, u32 data, u32 mask);
int sp_mem_read(void* record, u32 address, u32* word);
int sp_mem_write(void* record, u32 address, u32 data, u32 mask);
// Two-thread mode on (the processor's IMEM writes and restarts wait for the RCP thread) or off (what
// waits is carried out first).
void rsp_share_with_processor(RspDevice* rsp, bool shared);
void rsp_apply_processor_writes(RspDevice* rsp);

// Before each step of the RCP thread: one relaxed test while nothing waits.
inline void rsp_take_processor_writes(RspDevice* rsp) {
    if (std::atomic_ref<u32>(rsp->processor_writes.pending).load(std::memory_order_relaxed)) [[unlikely]]
        rsp_apply_processor_writes(rsp);
}

#include "rsp/step.h"  // rsp_step, inline so the run loop calls it without a call
