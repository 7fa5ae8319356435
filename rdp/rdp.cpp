// The DP command registers. START and END announce a command list; the END write processes it whole
// before it returns. The bus and the RSP's SP register writes (indices 8-15) both land here.
//
// One lock serialises the register changes and the END processing: in two-thread mode the processor's
// stores and the RSP's writes arrive on different threads, and the rasteriser's state is one. No command
// handler writes a DP register, so the lock is never taken twice. Reads take no lock; they see each
// register word as a whole.
#include "rdp/rdp.h"

#include <atomic>
#include <mutex>

namespace {

std::mutex dp_lock;

u32 reg_load(const u32& reg) { return std::atomic_ref<const u32>(reg).load(std::memory_order_relaxed); }

void reg_store(u32& reg, u32 value) { std::atomic_ref<u32>(reg).store(value, std::memory_order_relaxed); }

// STATUS writes are requests: 0x1 clears the command source (winning over 0x2, which sets it), 0x4
// clears bit 1, 0x10 clears bit 2 (winning over 0x20, which sets it). Other request bits do nothing.
u32 status_after_requests(u32 status, u32 requests) {
    if (requests & 0x1) {
        status &= ~kDpStatusCommandSource;
    } else if (requests & 0x2) {
        status |= kDpStatusCommandSource;
    }
    if (requests & 0x4) status &= ~kDpStatusBit1;
    if (requests & 0x10) {
        status &= ~kDpStatusBit2;
    } else if (requests & 0x20) {
        status |= kDpStatusBit2;
    }
    return status;
}

}  // namespace

void rdp_init(RdpDevice* rdp, Device* device) { rdp->device = device; }

int dp_reg_read(void* record, u32 address, u32* word) {
    const RdpDevice* rdp = static_cast<const RdpDevice*>(record);
    *word = reg_load(rdp->regs[((address - kDpRegionStart) >> 2) & 7]);
    return 0;
}

int dp_reg_write(void* record, u32 address, u32 data, u32 mask) {
    RdpDevice* rdp = static_cast<RdpDevice*>(record);
    u32* regs = rdp->regs;
    const u32 index = ((address - kDpRegionStart) >> 2) & 7;
    std::lock_guard<std::mutex> hold(dp_lock);
    switch (index) {
        case DpReg::START:  // DP_START: also moves CURRENT, where the next fetch begins
            reg_store(regs[DpReg::START], data);
            reg_store(regs[DpReg::CURRENT], data);
            break;
        case DpReg::END:  // DP_END: fetches and draws the list
            reg_store(regs[DpReg::END], data);
            rdp_process_command_list(rdp);
            break;
        case DpReg::STATUS:  // DP_STATUS
            reg_store(regs[DpReg::STATUS], status_after_requests(regs[DpReg::STATUS], data));
            break;
        default:  // DP_CURRENT and the four registers behind STATUS: stored by lane
            reg_store(regs[index], data | (regs[index] & ~mask));
            break;
    }
    return 0;
}
