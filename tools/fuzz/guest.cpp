#include "guest.h"

#include <algorithm>
#include <initializer_list>

#include "core/bus.h"
#include "periph/ai/ai.h"
#include "periph/pi/pi.h"
#include "periph/si/si.h"
#include "periph/vi/vi.h"
#include "programs/cart/cart_image.h"
#include "rdp/rdp.h"
#include "rsp/rsp.h"
#include "tools/fuzz/mips.h"

namespace {

using mips::Code;
using mips::Reg;

// The program in RDRAM: the code from the entry point, then the data its actions DMA from.
constexpr std::uint32_t kProgramRdram = kGuestEntryPoint & 0x1FFFFFFF;
constexpr std::uint32_t kDataOffset = 0x40000;  // in the program, well past the longest code
constexpr std::uint32_t kDataRdram = kProgramRdram + kDataOffset;
constexpr std::uint32_t kPifBlocks = 16;
constexpr std::uint32_t kPifBlockBytes = 64;
constexpr std::uint32_t kMicrocodeOffset = kPifBlocks * kPifBlockBytes;  // in the data
constexpr std::uint32_t kMicrocodes = 4;
constexpr std::uint32_t kMicrocodeBytes = 0x2000;  // IMEM's 4 KB, then DMEM's
constexpr std::uint32_t kNoiseOffset = kMicrocodeOffset + kMicrocodes * kMicrocodeBytes;
constexpr std::uint32_t kNoiseBytes = 0x10000;
constexpr std::uint32_t kRdpListOffset = kNoiseOffset + kNoiseBytes;
constexpr std::uint32_t kRdpLists = 8;
constexpr std::uint32_t kRdpListBytes = 0x200;
constexpr std::uint32_t kDataBytes = kRdpListOffset + kRdpLists * kRdpListBytes;
// RDRAM above the program, where DMAs write without destroying the code.
constexpr std::uint32_t kScratchStart = 0x200000;

// Register offsets in the windows the actions program.
constexpr std::uint32_t kSpMemAddr = kSpRegRegionStart + 0x00;
constexpr std::uint32_t kSpDramAddr = kSpRegRegionStart + 0x04;
constexpr std::uint32_t kSpRdLen = kSpRegRegionStart + 0x08;  // RDRAM to SP memory
constexpr std::uint32_t kSpWrLen = kSpRegRegionStart + 0x0C;  // SP memory to RDRAM
constexpr std::uint32_t kSpStatus = kSpRegRegionStart + 0x10;
constexpr std::uint32_t kSpStatusClearHalt = 0x01, kSpStatusSetHalt = 0x02, kSpStatusClearBroke = 0x04;
constexpr std::uint32_t pi_reg(std::uint32_t index) { return kPiRegionStart + 4 * index; }
constexpr std::uint32_t si_reg(std::uint32_t index) { return kSiRegionStart + 4 * index; }
constexpr std::uint32_t ai_reg(std::uint32_t index) { return kAiRegionStart + 4 * index; }
constexpr std::uint32_t vi_reg(std::uint32_t index) { return kViRegionStart + 4 * index; }
constexpr std::uint32_t dp_reg(std::uint32_t index) { return kDpRegionStart + 4 * index; }
constexpr std::uint32_t kDpStatusSetDmemSource = 0x2, kDpStatusClearDmemSource = 0x1;
constexpr std::uint32_t kPifRam = kPifRegionStart + 0x7C0;
constexpr std::uint32_t kCartRom = 0x10000000;
constexpr std::uint32_t kCartDomain2 = 0x08000000;  // SRAM or FlashRAM
constexpr std::uint32_t kFlashCommand = 0x08010000;
constexpr std::uint32_t kDdIpl = 0x06000000;
constexpr std::uint32_t kDdRegs = 0x05000000;
constexpr std::uint32_t kImageBytes = 0x101000;  // what cart_build makes

constexpr std::uint32_t kseg1(std::uint32_t physical) { return 0xA0000000u | physical; }

class Rng {
public:
    explicit Rng(std::uint64_t seed) : engine_(seed) {}
    std::uint32_t next() { return static_cast<std::uint32_t>(engine_()); }
    std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>(engine_() % n); }
    bool one_in(std::uint32_t n) { return below(n) == 0; }
    std::uint32_t pick(std::initializer_list<std::uint32_t> values) {
        return values.begin()[below(static_cast<std::uint32_t>(values.size()))];
    }

private:
    std::mt19937_64 engine_;
};

// A value for a register: mostly edges (all ones, one bit, a bit less one, a byte), sometimes anything.
std::uint32_t biased_value(Rng& r) {
    switch (r.below(8)) {
        case 0:
            return r.pick({0,          1,          2,          3,          4,          7,          8,
                           0xFF,       0x100,      0xFFFF,     0x10000,    0x7FFFFF,   0x800000,   0xFFFFFF,
                           0x7FFFFFFF, 0x80000000, 0xFFFFFFF8, 0xFFFFFFFC, 0xFFFFFFFF, 0xAAAAAAAA, 0x55555555});
        case 1: return 1u << r.below(32);
        case 2: return (1u << r.below(32)) - 1;
        case 3: return ~(1u << r.below(32));
        case 4: return r.below(0x100);
        default: return r.next();
    }
}

// A DMA length register: the edges of the engines' own fields, or any value.
std::uint32_t biased_length(Rng& r) {
    if (r.one_in(4)) return biased_value(r);
    return r.pick({0, 1, 3, 7, 8, 0xF, 0x7F, 0xFF, 0xFFF, 0x1000, 0xFFFF, 0xFFFFF, 0xFFFFFF}) + (r.one_in(4) ? 1 : 0);
}

// An RDRAM address for a DMA: the scratch area, the end of RDRAM from both sides, or anything.
std::uint32_t rdram_address(Rng& r) {
    switch (r.below(6)) {
        case 0: return r.pick({0x7FFFF8, 0x7FFFFC, 0x7FFFFE, 0x7FFFFF, 0x800000, 0x7FFF00, 0xFFFFF8, 0x3FFFF8});
        case 1: return biased_value(r);
        default: return kScratchStart + (r.below(0x800000 - kScratchStart) & ~7u);
    }
}

// A cartridge-bus address for a PI DMA: ROM (its end and beyond), domain 2, the 64DD, or anything.
std::uint32_t cart_address(Rng& r) {
    switch (r.below(8)) {
        case 0: return kCartRom + r.pick({0, 0x1000, kImageBytes - 8, kImageBytes, 0x0FBFFFF8});
        case 1: return kCartRom + (r.below(kImageBytes) & ~1u);
        case 2: return kCartDomain2 + r.pick({0, 0x7FF8, 0x8000, 0x1FF80, 0x1FFF8, 0x20000, 0x10000});
        case 3: return kCartDomain2 + (r.below(0x20000) & ~1u);
        case 4: return kDdIpl + r.pick({0, 0x3FFFF8, 0x400000});
        case 5: return kDdRegs + (r.below(0x600) & ~3u);
        default: return biased_value(r);
    }
}

void put_be32(std::uint8_t* p, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) p[k] = static_cast<std::uint8_t>(v >> (24 - 8 * k));
}

// One RSP instruction: every class of the scalar unit, the COP0 moves to the SP and DP registers, vector
// operations, moves and loads and stores, with short branches so the program stays in IMEM mostly.
std::uint32_t rsp_instruction(Rng& r) {
    const std::uint32_t rs = r.below(32), rt = r.below(32), rd = r.below(32), sa = r.below(32);
    const std::uint32_t element = r.below(16), offset = r.one_in(2) ? r.below(64) : biased_value(r) & 0xFFFF;
    // MFC0 of the SP registers (0-7) and MTC0 of those that start no DMA: a DMA length from a random
    // register moves up to 1 MB, and a loop of a few instructions around one moves gigabytes in a field
    // (the processor's SP DMAs try the lengths). The DP registers (8-15) are left alone, as the guest's
    // own stores leave them.
    if (r.one_in(50)) {
        return r.one_in(2) ? (0x10u << 26) | (rt << 16) | (r.below(8) << 11)
                           : (0x10u << 26) | (4u << 21) | (rt << 16) | (r.pick({0, 1, 4, 7}) << 11);
    }
    switch (r.below(12)) {
        case 0: {
            const std::uint32_t funct = r.one_in(40) ? 0x0D  // BREAK
                                                     : r.pick({0x00, 0x02, 0x03, 0x04, 0x06, 0x07, 0x08, 0x09, 0x20,
                                                               0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x2A, 0x2B});
            return (rs << 21) | (rt << 16) | (rd << 11) | (sa << 6) | funct;
        }
        case 1: return (1u << 26) | (rs << 21) | (r.pick({0x00, 0x01, 0x10, 0x11}) << 16) | (offset & 0x3F);
        case 2: return (r.pick({4, 5, 6, 7}) << 26) | (rs << 21) | (rt << 16) | (offset & 0x3F);
        case 3: return (r.pick({2, 3}) << 26) | (r.below(0x400));
        case 4:
        case 5: return ((8 + r.below(8)) << 26) | (rs << 21) | (rt << 16) | (biased_value(r) & 0xFFFF);
        case 6:
        case 7:
        case 8: return (0x12u << 26) | (1u << 25) | (element << 21) | (rt << 16) | (rd << 11) | (sa << 6) | r.below(64);
        case 9: return (0x12u << 26) | (r.pick({0, 2, 4, 6}) << 21) | (rt << 16) | (rd << 11) | (element << 7);
        case 10:
            return (r.pick({0x20, 0x21, 0x23, 0x24, 0x25, 0x28, 0x29, 0x2B}) << 26) | (rs << 21) | (rt << 16) | offset;
        default:
            return (r.pick({0x32, 0x3A}) << 26) | (rs << 21) | (rt << 16) | (r.below(12) << 11) | (element << 7) |
                   (offset & 0x7F);
    }
}

// A PIF command block: channel entries of every command with their usual lengths or bad ones, skips,
// the end mark, and a control byte that mostly asks for the commands to run.
void pif_block(Rng& r, std::uint8_t* block) {
    std::fill(block, block + kPifBlockBytes, 0);
    std::uint32_t at = 0;
    while (at < kPifBlockBytes - 1 && !r.one_in(8)) {
        switch (r.below(8)) {
            case 0: block[at++] = 0x00; break;  // no command for this channel
            case 1: block[at++] = 0xFF; break;  // padding
            case 2: block[at++] = 0xFE; break;  // end of the commands
            default: {
                // Command, bytes sent (with it), bytes answered.
                static const std::uint8_t kCommands[][3] = {
                    {0x00, 1, 3}, {0xFF, 1, 3},  {0x01, 1, 4}, {0x02, 3, 33}, {0x03, 35, 1},
                    {0x04, 2, 8}, {0x05, 10, 1}, {0x06, 1, 3}, {0x07, 2, 9},  {0x08, 10, 1},
                };
                const auto& command = kCommands[r.below(static_cast<std::uint32_t>(std::size(kCommands)))];
                std::uint32_t sent = command[1], answered = command[2];
                if (r.one_in(4)) sent = r.pick({0, 0x3F, 0x40, 0x80, 0xC1, 0xFD}) | r.below(4);
                if (r.one_in(4)) answered = r.pick({0, 0x3F, 0x40, 0x80, 0xC1, 0xFD}) | r.below(4);
                block[at++] = static_cast<std::uint8_t>(sent);
                if (at < kPifBlockBytes - 1) block[at++] = static_cast<std::uint8_t>(answered);
                if (at < kPifBlockBytes - 1)
                    block[at++] = r.one_in(6) ? static_cast<std::uint8_t>(r.next()) : command[0];
                // A pak address (the transfer pak's and rumble pak's windows most), an EEPROM block or noise.
                const std::uint32_t pak = r.pick({0x8000, 0xA000, 0xB000, 0xC000, 0xFFE0, 0x0000, r.next() & 0xFFFF});
                for (std::uint32_t k = 1; k < (sent & 0x3F) && at < kPifBlockBytes - 1; ++k)
                    block[at++] = k == 1   ? static_cast<std::uint8_t>(pak >> 8)
                                  : k == 2 ? static_cast<std::uint8_t>(pak | r.below(32))
                                           : static_cast<std::uint8_t>(r.next());
                for (std::uint32_t k = 0; k < (answered & 0x3F) && at < kPifBlockBytes - 1; ++k) block[at++] = 0xFF;
            }
        }
    }
    block[kPifBlockBytes - 1] = r.one_in(5) ? static_cast<std::uint8_t>(r.next()) : 0x01;
}

// An image address for the rasteriser: the scratch area, the end of RDRAM, or past it.
std::uint32_t rdp_image_address(Rng& r) {
    switch (r.below(6)) {
        case 0: return r.pick({0x7FFFF8, 0x7FFF00, 0x7FC000, 0x800000, 0xFFFFFF, 0x3FFFFFF});
        default: return kScratchStart + (r.below(0x600000 - kScratchStart) & ~7u);
    }
}

// A rasteriser command list: a small scissor first, then commands of every number (the known ones
// mostly) with random fields. The images stay above the program, and every scissor is small, so that a
// list drawn on every pass of the guest's loop costs little: random primitives are mostly huge.
void rdp_list(Rng& r, std::uint8_t* list) {
    std::uint32_t at = 0;
    auto command = [&](std::uint32_t w0, std::uint32_t w1) {
        put_be32(list + at, w0);
        put_be32(list + at + 4, w1);
        at += 8;
    };
    auto scissor = [&] {
        const std::uint32_t size = r.one_in(8) ? 64 * 4 : 16 * 4;  // 10.2 pixels
        const std::uint32_t xh = r.below(0x1000), yh = r.below(0x1000);
        command(0x2D000000 | (xh << 12) | yh, (r.below(4) << 24) | (std::min(xh + r.below(size), 0xFFFu) << 12) |
                                                  std::min(yh + r.below(size), 0xFFFu));
    };
    scissor();
    while (at + 8 <= kRdpListBytes) {
        const std::uint32_t number =
            r.one_in(16) ? r.below(64)
                         : r.pick({0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x24, 0x25, 0x26, 0x27, 0x28,
                                   0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F, 0x2F, 0x30, 0x32, 0x33, 0x34, 0x35,
                                   0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F});
        const std::uint32_t low = r.next() & 0xFFFFFF;
        switch (number) {
            case 0x2D: scissor(); continue;
            case 0x3D:
            case 0x3E:
            case 0x3F: {
                // Texture, depth and colour images: any format, size and width.
                const std::uint32_t width = r.one_in(2) ? r.below(0x400) : r.pick({0, 1, 31, 319, 0x3FF});
                command((number << 24) | (low & 0xFFFC00) | width, rdp_image_address(r));
                continue;
            }
            default: break;
        }
        command((number << 24) | low, biased_value(r));
        // The rest of a longer command (triangles, texture rectangles); a list may end inside one.
        for (std::uint32_t k = 8; k < RdpCommandLengthTable[number] && at + 8 <= kRdpListBytes; k += 8)
            command(biased_value(r), biased_value(r));
    }
}

// Writes the guest's code, action by action.
class GuestWriter {
public:
    GuestWriter(Rng& r, Code& code, GuestCartridge& cart) : r_(r), code_(code), cart_(cart) {}

    void action() {
        const std::uint32_t roll = r_.below(100);
        const GuestAction kind = roll < 28   ? GuestAction::Store
                                 : roll < 38 ? GuestAction::Load
                                 : roll < 48 ? GuestAction::SpDma
                                 : roll < 58 ? GuestAction::SiDma
                                 : roll < 70 ? GuestAction::PiDma
                                 : roll < 76 ? GuestAction::AiDma
                                 : roll < 84 ? GuestAction::Flash
                                 : roll < 93 ? GuestAction::Microcode
                                 : roll < 97 ? GuestAction::Video
                                             : GuestAction::Rasteriser;
        ++cart_.actions[static_cast<int>(kind)];
        switch (kind) {
            case GuestAction::Store: access(true); break;
            case GuestAction::Load: access(false); break;
            case GuestAction::SpDma: sp_dma(); break;
            case GuestAction::SiDma: si_dma(); break;
            case GuestAction::PiDma: pi_dma(rdram_address(r_), cart_address(r_), biased_length(r_)); break;
            case GuestAction::AiDma: ai_dma(); break;
            case GuestAction::Flash: flash(); break;
            case GuestAction::Microcode: microcode(); break;
            case GuestAction::Video: video(); break;
            case GuestAction::Rasteriser: rasteriser(); break;
            case GuestAction::Count: break;
        }
    }

private:
    void write(std::uint32_t physical, std::uint32_t value) {
        code_.load_base(mips::t1, kseg1(physical));
        code_.load_constant(mips::t0, value);
        code_.emit(mips::sw(mips::t0, Code::low_offset(physical), mips::t1));
    }

    // Polls a status register until `mask` clears, at most `polls` times, so no state stops the loop.
    void wait_while(std::uint32_t physical, std::uint32_t mask, std::uint32_t polls) {
        code_.load_base(mips::t1, kseg1(physical));
        code_.emit(mips::ori(mips::t2, mips::zero, polls));
        const std::uint32_t poll = code_.here();
        code_.emit(mips::lw(mips::t0, Code::low_offset(physical), mips::t1));
        code_.emit(mips::andi(mips::t0, mips::t0, mask));
        const std::size_t done = code_.branch_forward_if_zero(mips::t0);
        code_.emit(mips::addiu(mips::t2, mips::t2, 0xFFFF));
        code_.bne(mips::t2, mips::zero, poll);
        code_.bind(done);
    }

    // An address in a region of the memory map: mostly among its first registers, sometimes anywhere,
    // sometimes its last word. The DP command registers are left to the rasteriser action: a write of DP
    // END draws whatever the command range holds, and random words make huge primitives by the thousand.
    std::uint32_t window_address() {
        const BusRegion* region = nullptr;
        do {
            region = &MemoryMapTable[r_.below(kMemoryMapRows)].region;
        } while (region->start == kDpRegionStart);
        const std::uint32_t span = r_.one_in(4) ? region->length : std::min<std::uint32_t>(region->length, 0x40);
        const std::uint32_t offset = r_.one_in(10) ? region->length - 4 : r_.below(span) & ~3u;
        return region->start + offset;
    }

    // A store of a biased value, or a load, of a width picked at random, somewhere in a register window.
    void access(bool store) {
        const std::uint32_t address = window_address(), width = r_.pick({4, 4, 4, 2, 1});
        const std::uint32_t at = address + (width == 4 ? 0 : r_.below(4) & ~(width - 1));
        code_.load_base(mips::t1, kseg1(at));
        if (store) code_.load_constant(mips::t0, biased_value(r_));
        const std::uint32_t op = store ? (width == 4   ? mips::kSw
                                          : width == 2 ? mips::kSh
                                                       : mips::kSb)
                                       : (width == 4   ? mips::kLw
                                          : width == 2 ? mips::kLhu
                                                       : mips::kLbu);
        code_.emit(mips::memory_access(op, mips::t0, Code::low_offset(at), mips::t1));
    }

    void sp_dma() {
        write(kSpMemAddr,
              r_.one_in(3) ? biased_value(r_) : r_.pick({0, 0x1000, 0xFF8, 0x1FF8, 0xFFC, r_.below(0x2000)}));
        write(kSpDramAddr, rdram_address(r_));
        // Length in bits 0-11, count in 12-19, skip in 20-31.
        const std::uint32_t length = r_.pick({0, 7, 0xFF8, 0xFFF, r_.below(0x1000)});
        // A row count of 255 moves up to 1 MB inside the one write, as fast as a word on this machine: in a
        // loop of actions it is kept seldom, or it would take all the run's time.
        const std::uint32_t count =
            r_.one_in(16) ? r_.pick({0xFF, 0x80 + r_.below(0x80)}) : r_.pick({0, 1, 2, r_.below(16)});
        const std::uint32_t skip = r_.pick({0, 8, 0xFFF, r_.below(0x1000)});
        const std::uint32_t word = r_.one_in(16) ? biased_value(r_) : length | (count << 12) | (skip << 20);
        write(r_.one_in(2) ? kSpRdLen : kSpWrLen, word);
    }

    void si_dma() {
        const std::uint32_t block = kDataRdram + r_.below(kPifBlocks) * kPifBlockBytes;
        write(si_reg(SiReg::DRAM_ADDR), r_.one_in(5) ? rdram_address(r_) : block);
        write(si_reg(SiReg::PIF_ADDR_WR64B), r_.one_in(5) ? biased_value(r_) : kPifRam);
        wait_while(si_reg(SiReg::STATUS), 0x3, 64);
        write(si_reg(SiReg::STATUS), 0);  // clears the SI interrupt
        write(si_reg(SiReg::DRAM_ADDR), rdram_address(r_));
        write(si_reg(SiReg::PIF_ADDR_RD64B), r_.one_in(5) ? biased_value(r_) : kPifRam);
        wait_while(si_reg(SiReg::STATUS), 0x3, 64);
        write(si_reg(SiReg::STATUS), 0);
    }

    void pi_dma(std::uint32_t dram, std::uint32_t cart, std::uint32_t length) {
        write(pi_reg(PiReg::DRAM_ADDR), dram);
        write(pi_reg(PiReg::CART_ADDR), cart);
        write(pi_reg(r_.one_in(2) ? PiReg::RD_LEN : PiReg::WR_LEN), length);
        wait_while(pi_reg(PiReg::STATUS), PiStatus::DMA_BUSY, 256);
        write(pi_reg(PiReg::STATUS), PiStatusWrite::CLEAR_INTERRUPT);
    }

    void ai_dma() {
        write(ai_reg(AiReg::DRAM_ADDR), rdram_address(r_));
        write(ai_reg(AiReg::LEN), r_.pick({0, 8, 0x3FFF8, 0x3FFFF, 0x40000, biased_value(r_)}));
        write(ai_reg(AiReg::DACRATE), r_.pick({0, 1, 0x3FFF, 1521, biased_value(r_)}));
        write(ai_reg(AiReg::BITRATE), r_.below(16));
        write(ai_reg(AiReg::CONTROL), r_.one_in(4) ? biased_value(r_) : 1);
    }

    // FlashRAM: a status read, an erase, a page program or a read, each as the console's driver sends it,
    // with page offsets at the image's edges; sometimes any command word.
    void flash() {
        const std::uint32_t page = r_.pick({0, 1, 0x3FF, 0x400, 0xFFFF, r_.below(0x10000)});
        switch (r_.below(5)) {
            case 0:
                write(kFlashCommand, 0xE1000000);
                code_.load_base(mips::t1, kseg1(kCartDomain2));
                code_.emit(mips::lw(mips::t0, 0, mips::t1));
                pi_dma(rdram_address(r_), kCartDomain2, 7);
                break;
            case 1:
                write(kFlashCommand, 0x4B000000 | page);
                write(kFlashCommand, 0x78000000);
                write(kFlashCommand, 0xD2000000);
                break;
            case 2:
                write(kFlashCommand, 0xB4000000);
                pi_dma(r_.one_in(2) ? kDataRdram + kNoiseOffset : rdram_address(r_), kCartDomain2, 127);
                write(kFlashCommand, 0xA5000000 | page);
                write(kFlashCommand, 0xD2000000);
                break;
            case 3:
                write(kFlashCommand, 0xF0000000);
                pi_dma(rdram_address(r_), kCartDomain2 + (r_.below(0x20000) & ~1u), biased_length(r_));
                break;
            default: write(kFlashCommand + (r_.below(0x10004) & ~3u), biased_value(r_)); break;
        }
    }

    // Random microcode into IMEM and data into DMEM, both by SP DMA, then the RSP started at any pc.
    void microcode() {
        const std::uint32_t blob = kDataRdram + kMicrocodeOffset + r_.below(kMicrocodes) * kMicrocodeBytes;
        if (!r_.one_in(4)) write(kSpStatus, kSpStatusSetHalt);
        write(kSpMemAddr, 0x1000);
        write(kSpDramAddr, blob);
        write(kSpRdLen, 0xFFF);
        write(kSpMemAddr, 0x0000);
        write(kSpDramAddr, blob + 0x1000);
        write(kSpRdLen, 0xFFF);
        write(kSpPcRegionStart, r_.below(0x1000) & ~3u);
        const std::uint32_t extra = r_.one_in(3) ? biased_value(r_) & ~(kSpStatusSetHalt | 0x3FFFFFF8u) : 0;
        write(kSpStatus, kSpStatusClearHalt | kSpStatusClearBroke | extra);
    }

    // A frame that starts near or past the end of RDRAM, or is wider or longer than the window.
    void video() {
        write(vi_reg(ViReg::ORIGIN), r_.pick({0x7FFFFC, 0x7FFF00, 0x7FF000, 0x7B0000, 0, 0xFFFFFF, biased_value(r_)}));
        write(vi_reg(ViReg::WIDTH), r_.pick({0, 1, 320, 640, 0xFFF, biased_value(r_)}));
        write(vi_reg(ViReg::STATUS), r_.below(4) | (r_.one_in(3) ? biased_value(r_) & ~3u : 0));
        write(vi_reg(ViReg::H_START), r_.one_in(2) ? biased_value(r_) : (r_.below(0x400) << 16) | r_.below(0x400));
        write(vi_reg(ViReg::V_START), r_.one_in(2) ? biased_value(r_) : (r_.below(0x400) << 16) | r_.below(0x400));
        write(vi_reg(ViReg::X_SCALE), r_.below(0x1000));
        write(vi_reg(ViReg::Y_SCALE), r_.below(0x1000));
    }

    // One of the data's command lists drawn whole or in part, now and then from the end of RDRAM (a list
    // that runs past it) or from DMEM with the command source switched there and back; sometimes END
    // before START.
    void rasteriser() {
        const std::uint32_t source = r_.below(8);
        std::uint32_t start = kDataRdram + kRdpListOffset + r_.below(kRdpLists) * kRdpListBytes;
        std::uint32_t length = r_.below(kRdpListBytes / 8 + 1) * 8;
        if (source == 0) {
            start = r_.pick({0x7FFFF0, 0x7FFFF8, 0xFFFFF8});
            length = r_.below(5) * 8;
        } else if (source == 1) {
            write(dp_reg(DpReg::STATUS), kDpStatusSetDmemSource);
            start = r_.below(0x1000) & ~7u;
            length = r_.below(9) * 8;
        }
        write(dp_reg(DpReg::START), start);
        write(dp_reg(DpReg::END), r_.one_in(16) ? start - 8 : start + length);
        if (source == 1) write(dp_reg(DpReg::STATUS), kDpStatusClearDmemSource);
    }

    Rng& r_;
    Code& code_;
    GuestCartridge& cart_;
};

}  // namespace

GuestCartridge fuzz_guest_cartridge(std::uint64_t seed, const std::vector<std::uint8_t>& boot_code) {
    Rng r(seed);
    GuestCartridge cart{};
    Code code(kGuestEntryPoint);
    const std::uint32_t start = code.here();
    GuestWriter writer(r, code, cart);
    const std::uint32_t actions = 32 + r.below(160);
    for (std::uint32_t i = 0; i < actions; ++i) writer.action();
    code.jump(start);

    std::vector<std::uint8_t> program = code.bytes();
    program.resize(kDataOffset + kDataBytes, 0);
    std::uint8_t* data = program.data() + kDataOffset;
    for (std::uint32_t i = 0; i < kPifBlocks; ++i) pif_block(r, data + i * kPifBlockBytes);
    for (std::uint32_t i = 0; i < kMicrocodes; ++i) {
        std::uint8_t* blob = data + kMicrocodeOffset + i * kMicrocodeBytes;
        for (std::uint32_t w = 0; w < 0x1000; w += 4) put_be32(blob + w, rsp_instruction(r));
        for (std::uint32_t w = 0x1000; w < kMicrocodeBytes; w += 4) put_be32(blob + w, biased_value(r));
    }
    for (std::uint32_t w = 0; w < kNoiseBytes; w += 4) put_be32(data + kNoiseOffset + w, biased_value(r));
    for (std::uint32_t i = 0; i < kRdpLists; ++i) rdp_list(r, data + kRdpListOffset + i * kRdpListBytes);
    cart.image = cart_build(boot_code, program, kGuestEntryPoint, "ORVEX FUZZ");
    return cart;
}

const char* fuzz_guest_action_name(GuestAction action) {
    switch (action) {
        case GuestAction::Store: return "stores";
        case GuestAction::Load: return "loads";
        case GuestAction::SpDma: return "SP DMAs";
        case GuestAction::SiDma: return "PIF blocks";
        case GuestAction::PiDma: return "PI DMAs";
        case GuestAction::AiDma: return "AI buffers";
        case GuestAction::Flash: return "FlashRAM commands";
        case GuestAction::Microcode: return "microcode starts";
        case GuestAction::Video: return "VI frames";
        case GuestAction::Rasteriser: return "command lists";
        case GuestAction::Count: break;
    }
    return "?";
}
