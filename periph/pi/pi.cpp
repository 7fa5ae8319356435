/*
 * Serves the PI registers, carries out cartridge DMAs and answers word reads of the ROM. A
 * length-register write passes from pi_reg_write to pi_dma_start, which only records direction,
 * length and countdown; pi_dma_work later picks the cartridge side by address, moves the bytes,
 * advances the addresses and raises the interrupt. The shared PiDevice links the two halves: a
 * nonzero dma_pending_length means a transfer is armed. Address registers are read at completion,
 * so writes made in between change the transfer.
 */
#include "periph/pi/pi.h"

#include <algorithm>

#include "core/device.h"
#include "core/mapped_file.h"
#include "core/mi.h"

// Sets only the fields below; registers, countdown and flash state keep what the record held.
void pi_init(PiDevice* pi, Device* device, const u8* cart_rom, u64 cart_size, MappedFile* sram, MappedFile* flash) {
    pi->device = device;
    pi->cart_rom = cart_rom;
    pi->cart_size = cart_rom ? cart_size : 0;
    pi->sram = sram;
    pi->flash = flash;
    pi->flash_data = flash ? flash->data : nullptr;
    pi->dma_pending_length = 0;
}

u32 pi_copy_to_rdram(PiDevice* pi, u32 dram_offset, const u8* source, u32 length) {
    // Without this test the subtraction below would wrap and the clip would no longer limit the
    // copy.
    if (dram_offset >= kRdramSize) return 0;
    const u32 n = std::min(length, kRdramSize - dram_offset);
    std::memcpy(pi->device->ri.rdram + dram_offset, source, n);
    return n;
}

u32 pi_zero_rdram(PiDevice* pi, u32 dram_offset, u32 length) {
    if (dram_offset >= kRdramSize) return 0;
    const u32 n = std::min(length, kRdramSize - dram_offset);
    std::memset(pi->device->ri.rdram + dram_offset, 0, n);
    return n;
}

u32 pi_copy_from_rdram(PiDevice* pi, u8* destination, u32 dram_offset, u32 length) {
    if (dram_offset >= kRdramSize) return 0;
    const u32 n = std::min(length, kRdramSize - dram_offset);
    std::memcpy(destination, pi->device->ri.rdram + dram_offset, n);
    return n;
}

int pi_reg_read(void* record, u32 address, u32* word) {
    auto* pi = static_cast<PiDevice*>(record);
    const u32 index = (address - kPiRegionStart) >> 2;
    // The region spans 1 MB for 13 registers; the rest of it reads as 0.
    if (index < PiReg::Count) *word = pi->registers[index];
    return 0;
}

static void pi_status_write(PiDevice* pi, u32 value) {
    u32& status = pi->registers[PiReg::STATUS];
    // RESET alone clears STATUS but leaves the MI interrupt raised; a written value of 3 clears
    // both.
    if (value & PiStatusWrite::RESET) status = 0;
    if (value & PiStatusWrite::CLEAR_INTERRUPT) {
        mi_clear_interrupt(&pi->device->vr4300, MiInterruptBit::PI);
        status &= ~PiStatus::INTERRUPT;
    }
}

static void pi_dma_start(PiDevice* pi, PiDmaDirection direction, u32 length_register) {
    u32& status = pi->registers[PiReg::STATUS];
    if (pi->registers[PiReg::DRAM_ADDR] == 0xFFFFFFFF) {
        // The one DMA error the PI reports: it completes at once and copies nothing.
        status = (status & ~PiStatus::DMA_BUSY) | PiStatus::INTERRUPT;
        mi_raise_interrupt(&pi->device->vr4300, MiInterruptBit::PI);
        return;
    }
    status |= PiStatus::DMA_BUSY | PiStatus::INTERRUPT;
    pi->dma_direction = direction;
    // The register holds the byte count minus one, so the result is never 0, the idle mark. 0xFFF
    // gives 4096 bytes and a countdown of 2148.
    pi->dma_pending_length = (length_register & 0xFFFFFF) + 1;
    pi->dma_countdown = (pi->dma_pending_length >> 1) + 100;
}

int pi_reg_write(void* record, u32 address, u32 data, u32 mask) {
    auto* pi = static_cast<PiDevice*>(record);
    const u32 index = (address - kPiRegionStart) >> 2;
    if (index >= PiReg::Count) return 0;
    if (index == PiReg::STATUS) {  // acts on the written word; nothing is stored
        pi_status_write(pi, data);
        return 0;
    }
    u32& reg = pi->registers[index];
    // Bits outside the mask keep their old value; data is not masked here, so it must be zero
    // there.
    reg = data | (reg & ~mask);
    switch (index) {
        case PiReg::CART_ADDR: dd_cart_addr_written(&pi->device->dd, reg); break;
        case PiReg::RD_LEN: pi_dma_start(pi, PiDmaDirection::RdramToCart, reg); break;
        case PiReg::WR_LEN: pi_dma_start(pi, PiDmaDirection::CartToRdram, reg); break;
        default: break;
    }
    return 0;
}

// Cartridge to RDRAM: the first source whose address range matches supplies the bytes.
static void pi_dma_to_rdram(PiDevice* pi, u32 cart_addr, u32 dram_offset, u32 length) {
    // Dropping the top four bits turns a ROM address into an offset: 0x10001000 becomes 0x1000.
    const u32 k = cart_addr & 0x0FFFFFFF;
    DdDevice* dd = &pi->device->dd;
    if (dd->ipl_rom && (cart_addr & kDdIplStart) == kDdIplStart) {
        dd_ipl_dma(dd, cart_addr & (kDdIplSize - 1), dram_offset, length);
        return;
    }
    if ((cart_addr & kDdRegionStart) == kDdRegionStart) {
        dd_buffer_dma(dd, k, dram_offset, length);
        return;
    }
    if (k >= kCartDom2Start && k <= kCartDom2SaveEnd) {
        cart_save_dma_to_rdram(pi, cart_addr, dram_offset, length);
        return;
    }
    if (pi->cart_rom && k < pi->cart_size) {
        // Clipping in 64 bits makes the narrowing cast lossless. RDRAM beyond the last ROM byte
        // stays unchanged.
        const u64 available = pi->cart_size - k;
        pi_copy_to_rdram(pi, dram_offset, pi->cart_rom + k, static_cast<u32>(std::min<u64>(length, available)));
    }
}

void pi_dma_work(PiDevice* pi) {
    const u32 pending = pi->dma_pending_length;
    // The countdown can also reach 0 with nothing armed.
    if (pending == 0) return;
    u32* regs = pi->registers;
    const bool to_cart = pi->dma_direction == PiDmaDirection::RdramToCart;
    // The registers as they stand now decide the transfer; the length is rounded up to 8 bytes.
    const u32 length = (((regs[to_cart ? PiReg::RD_LEN : PiReg::WR_LEN] & 0xFFFFFF) + 1) + 7) & ~7u;
    const u32 dram_offset = regs[PiReg::DRAM_ADDR] & kRdramLast;
    const u32 cart_addr = regs[PiReg::CART_ADDR];
    if (to_cart) {
        // Only the save memory takes bytes; ROM and the 64DD take the write without effect.
        const u32 k = cart_addr & 0x0FFFFFFF;
        if (k >= kCartDom2Start && k <= kCartDom2SaveEnd) cart_save_dma_from_rdram(pi, cart_addr, dram_offset, length);
    } else {
        pi_dma_to_rdram(pi, cart_addr, dram_offset, length);
    }
    // The addresses advance by the length as written, not as rounded.
    regs[PiReg::DRAM_ADDR] += pending;
    // With a length register of 12, 16 bytes move but both addresses advance by 13. This direct
    // update does not call dd_cart_addr_written.
    regs[PiReg::CART_ADDR] += pending;
    regs[PiReg::STATUS] = (regs[PiReg::STATUS] & ~PiStatus::DMA_BUSY) | PiStatus::INTERRUPT;
    mi_raise_interrupt(&pi->device->vr4300, MiInterruptBit::PI);
    pi->dma_pending_length = 0;
}

int cart_rom_read_word(void* record, u32 address, u32* word) {
    auto* pi = static_cast<PiDevice*>(record);
    // An address below the window wraps to a large offset and fails the bounds test. A word only
    // partly inside the ROM reads as 0: with size 0x1002, offset 0x1000 fails because 0x1004
    // exceeds it.
    const u64 o = (address - kCartRomStart) & ~3u;
    if (pi->cart_rom && o + 4 <= pi->cart_size)
        *word = load_be32(pi->cart_rom + o);
    else
        *word = 0;
    return 0;
}

int cart_rom_write_ignored(void*, u32, u32, u32) { return 0; }
