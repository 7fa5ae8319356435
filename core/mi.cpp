#include "core/mi.h"

#include <atomic>

#include "vr4300/vr4300.h"

namespace {

std::atomic_ref<u64> cause_word(Vr4300Device* vr4300) { return std::atomic_ref<u64>(vr4300_cause(vr4300)); }
std::atomic_ref<u32> intr_word(Vr4300Device* vr4300) { return std::atomic_ref<u32>(vr4300->mi.intr); }

std::atomic_ref<u32> mask_word(Vr4300Device* vr4300) { return std::atomic_ref<u32>(vr4300->mi.intr_mask); }

u32 read_mask(Vr4300Device* vr4300) { return mask_word(vr4300).load(std::memory_order_relaxed); }

// The line is computed from the caller's own new MI_INTR value. In two-thread mode a raise on one thread
// and a clear or mask change on the other can each write the line from a value the other has already
// changed, and the later write would leave the line wrong until the next update. So after its Cause
// update each caller reads MI_INTR and MI_INTR_MASK again and redoes the update until they agree with
// it: the last update to Cause then sees both final words. These accesses are sequentially consistent,
// which on x86-64 costs nothing beyond the locked Cause update.
void update_line(Vr4300Device* vr4300, u32 intr) {
    bool raised = (intr & mask_word(vr4300).load(std::memory_order_seq_cst)) != 0;
    for (;;) {
        if (raised)
            cause_set_bits(vr4300, kCauseMiLine);
        else
            cause_clear_bits(vr4300, kCauseMiLine);
        const u32 now =
            intr_word(vr4300).load(std::memory_order_seq_cst) & mask_word(vr4300).load(std::memory_order_seq_cst);
        if ((now != 0) == raised) return;
        raised = !raised;
    }
}

template <class Rule>
u32 update_intr(Vr4300Device* vr4300, Rule rule) {
    auto intr = intr_word(vr4300);
    u32 old = intr.load(std::memory_order_relaxed);
    u32 next;
    do {
        next = rule(old);
    } while (!intr.compare_exchange_weak(old, next, std::memory_order_seq_cst, std::memory_order_relaxed));
    return next;
}

}  // namespace

// A set bit may make an interrupt due: DC looks again.
void cause_set_bits(Vr4300Device* vr4300, u64 bits) {
    cause_word(vr4300).fetch_or(bits, std::memory_order_seq_cst);
    vr4300_attend_dc(vr4300);
}
void cause_clear_bits(Vr4300Device* vr4300, u64 bits) {
    cause_word(vr4300).fetch_and(~bits, std::memory_order_seq_cst);
}

void mi_raise_interrupt(Vr4300Device* vr4300, u32 bits) {
    update_line(vr4300, update_intr(vr4300, [bits](u32 old) { return old | bits; }));
}

void mi_clear_interrupt(Vr4300Device* vr4300, u32 bits) {
    update_line(vr4300, update_intr(vr4300, [bits](u32 old) { return old & ~bits; }));
}

namespace {

// MI_MODE is rebuilt from the written word alone: the low ten bits, with bit 8 forced off when bit 7 is
// given, then the set/clear pairs for bit 7 and bit 9 (clear wins) and the DP interrupt acknowledge.
u32 mi_mode_from_write(Vr4300Device* vr4300, u32 d) {
    u32 m = (d & 0x80) ? (d & 0x2FF) : (d & 0x3FF);
    if (d & 0x200)
        m &= ~0x80u;
    else if (d & 0x400)
        m |= 0x80u;
    if (d & 0x800) mi_clear_interrupt(vr4300, MiInterruptBit::DP);
    if (d & 0x1000)
        m &= ~0x200u;
    else if (d & 0x2000)
        m |= 0x200u;
    return m;
}

struct MaskPair {
    u32 clear;
    u32 set;
    u32 bit;
};

constexpr MaskPair kMaskPairs[] = {
    {0x001, 0x002, MiInterruptBit::SP}, {0x004, 0x008, MiInterruptBit::SI}, {0x010, 0x020, MiInterruptBit::AI},
    {0x040, 0x080, MiInterruptBit::VI}, {0x100, 0x200, MiInterruptBit::PI}, {0x400, 0x800, MiInterruptBit::DP},
};

}  // namespace

int mi_reg_read(void* record, u32 address, u32* word) {
    auto* vr4300 = static_cast<Vr4300Device*>(record);
    switch ((address - kMiRegionStart) >> 2) {
        case MiReg::MODE: *word = vr4300->mi.mode; break;
        case MiReg::VERSION: *word = vr4300->mi.version; break;
        // Acquire: a processor that polls for an interrupt finds what its source did before raising it.
        case MiReg::INTR: *word = intr_word(vr4300).load(std::memory_order_acquire); break;
        case MiReg::INTR_MASK: *word = read_mask(vr4300); break;
    }
    return 0;
}

int mi_reg_write(void* record, u32 address, u32 data, u32 mask) {
    auto* vr4300 = static_cast<Vr4300Device*>(record);
    switch ((address - kMiRegionStart) >> 2) {
        case MiReg::MODE: vr4300->mi.mode = mi_mode_from_write(vr4300, data); break;
        case MiReg::VERSION: vr4300->mi.version = data | (vr4300->mi.version & ~mask); break;
        case MiReg::INTR:  // stored as written; the processor line is deliberately not recomputed
            update_intr(vr4300, [data, mask](u32 old) { return data | (old & ~mask); });
            break;
        case MiReg::INTR_MASK: {
            u32 intr_mask = read_mask(vr4300);
            for (const MaskPair& pair : kMaskPairs) {
                if (data & pair.clear)
                    intr_mask &= ~pair.bit;
                else if (data & pair.set)
                    intr_mask |= pair.bit;
            }
            mask_word(vr4300).store(intr_mask, std::memory_order_seq_cst);
            update_line(vr4300, intr_word(vr4300).load(std::memory_order_seq_cst));
            break;
        }
    }
    return 0;
}
