/*
 * Puts a program where the VR4300 will find it and clocks the processor cycle by cycle. The
 * constructor prepares the boot-ROM bytes, builds the machine and then redirects the PIF region's
 * reads to those bytes. run and step share one cycle count, and idle decides when run stops. The
 * memory accessors and dumps look at RDRAM directly, so data still held only in the data cache
 * does not show.
 */
#include "support/vr4300_harness.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>

#include "periph/si/si.h"

namespace {

constexpr u32 kPifRomStart = 0x1FC00000;
constexpr u32 kPifRomSize = 0x7C0;

// Serves the boot-ROM words from `SiDevice::pif_rom`, and every other address of the PIF region
// through the machine's own handler.
int harness_pif_read(void* record, u32 address, u32* word) {
    auto* si = static_cast<SiDevice*>(record);
    u32 offset = address - kPifRomStart;
    // The offset is unsigned, so an address below the start wraps to a large value and fails this
    // test too.
    if (offset < kPifRomSize && si->pif_rom) {
        *word = load_be32(si->pif_rom + (offset & ~3u));
        return 0;
    }
    return pif_mem_read(record, address, word);
}

void serve_boot_rom(Device* device) {
    for (RegionNode& node : device->regions.nodes) {
        if (node.start == kPifRomStart && node.length != 0) {
            // Only the read handler changes; the region keeps its record, which the new handler
            // casts to SiDevice.
            node.read = harness_pif_read;
            return;
        }
    }
    throw std::runtime_error("no PIF region in the memory map");
}

}  // namespace

void patch_after_marker(std::vector<u8>& program, unsigned n, u32 word, unsigned words_after) {
    for (size_t at = 0; at + 4 * words_after + 4 <= program.size(); at += 4) {
        // n is counted down only on a marker, because && skips the right side otherwise. With n =
        // 1 the first marker lowers it to 0 and the second one matches.
        if (load_be32(&program[at]) == kPatchMarker && n-- == 0) {
            store_be32(&program[at + 4 * words_after], word);
            return;
        }
    }
    throw std::runtime_error("patch marker not found");
}

Vr4300Harness::Vr4300Harness(const std::vector<u8>& program, bool boot_rom, MachineConfig config) {
    rom_ = boot_rom ? program : load_program("support/programs/boot_to_rdram");
    // Checked before the resize, which would silently cut a longer program.
    if (rom_.size() > kPifRomSize) throw std::runtime_error("boot-ROM program too large");
    rom_.resize(kPifRomSize, 0);
    // Taken after the resize, which may move the bytes.
    rom_file_.data = rom_.data();
    rom_file_.size = rom_.size();
    rom_file_.file = -1;
    config.pif_rom = &rom_file_;
    device_ = make_device(config);
    // harness_pif_read serves from this pointer, so rom_ must keep its buffer for as long as the
    // machine runs.
    device_->si.pif_rom = rom_.data();
    serve_boot_rom(device_.get());
    if (!boot_rom) {
        if (program.size() > kRdramSize) throw std::runtime_error("RDRAM program too large");
        // RDRAM can be filled only once the machine exists. The bytes go in unswapped, in the
        // big-endian order that load_be32 expects.
        std::copy(program.begin(), program.end(), device_->ri.rdram);
    }
}

// A program has reached its idle loop when the loop's branch, about to be written back, carries the idle
// result. From uncached code the processor never settles into the idle state (the fetch of the same
// cycle sets its own resume point), so the write-back latch is what tells.
bool Vr4300Harness::idle() const {
    const Vr4300WritebackLatch& w = vr()->writeback;
    // A latch that carries a fault does not count, even with the idle result in it.
    bool reached = w.common.fault == kFaultNone && w.dest == kRegResumeSlot && w.result == kResumeIdle;
    return reached || vr()->regs[kRegResumeSlot] == kResumeIdle;
}

u64 Vr4300Harness::run(u64 cap) {
    u64 start = cycles_;
    // The cap is counted from this call, not from the start of the machine: after 500 cycles,
    // run(100) stops at 600 at the latest. A processor that is already idle runs 0 cycles.
    while (!idle() && cycles_ - start < cap) {
        vr4300_advance_cycle(vr());
        ++cycles_;
    }
    return cycles_ - start;
}

void Vr4300Harness::step(u64 n) {
    // Unlike run, this goes on clocking when the processor is idle.
    for (u64 i = 0; i < n; ++i) vr4300_advance_cycle(vr());
    cycles_ += n;
}

// The mask drops the segment bits and aligns down, so 0x80000122 reads the word at 0x120.
u32 Vr4300Harness::rdram_word(u32 address) const { return load_be32(device_->ri.rdram + (address & kRdramLast & ~3u)); }
u64 Vr4300Harness::rdram_doubleword(u32 address) const {
    return load_be64(device_->ri.rdram + (address & kRdramLast & ~7u));
}
void Vr4300Harness::set_rdram_word(u32 address, u32 value) {
    // Written behind the processor's back: a cache line that already holds this address keeps its
    // old value.
    store_be32(device_->ri.rdram + (address & kRdramLast & ~3u), value);
}
void Vr4300Harness::set_rdram_doubleword(u32 address, u64 value) {
    store_be64(device_->ri.rdram + (address & kRdramLast & ~7u), value);
}

std::string Vr4300Harness::dump() const {
    static const char* const kNames[32] = {"zero", "at", "v0", "v1", "a0", "a1", "a2", "a3", "t0", "t1", "t2",
                                           "t3",   "t4", "t5", "t6", "t7", "s0", "s1", "s2", "s3", "s4", "s5",
                                           "s6",   "s7", "t8", "t9", "k0", "k1", "gp", "sp", "fp", "ra"};
    std::string out;
    char line[96];
    for (unsigned i = 0; i < 32; ++i) {
        std::snprintf(line, sizeof line, "%-4s %016llx%s", kNames[i], static_cast<unsigned long long>(reg(i)),
                      i % 4 == 3 ? "\n" : "  ");
        out += line;
    }
    // The pc comes from the fetch latch, so it runs ahead of the instruction being written back.
    std::snprintf(line, sizeof line, "hi   %016llx  lo   %016llx  pc   %016llx  cycles %llu\n",
                  static_cast<unsigned long long>(reg(kRegHi)), static_cast<unsigned long long>(reg(kRegLo)),
                  static_cast<unsigned long long>(vr()->fetch.common.pc), static_cast<unsigned long long>(cycles_));
    out += line;
    for (unsigned i = 0; i < 32; ++i) {
        std::snprintf(line, sizeof line, "c0.%-2u %016llx%s", i, static_cast<unsigned long long>(cp0(i)),
                      i % 4 == 3 ? "\n" : "  ");
        out += line;
    }
    return out;
}

std::string Vr4300Harness::dump_memory(u32 address, u32 bytes) const {
    std::string out;
    char line[16];
    // Rows start at a multiple of 16, so 8 bytes at 0x108 print the whole row at 0x100, and 16
    // bytes there print the rows at 0x100 and 0x110.
    for (u32 at = address & ~15u; at < address + bytes; at += 16) {
        std::snprintf(line, sizeof line, "%08x:", at);
        out += line;
        for (u32 i = 0; i < 16; i += 4) {
            std::snprintf(line, sizeof line, " %08x", rdram_word(at + i));
            out += line;
        }
        out += "\n";
    }
    return out;
}

void expect_doublewords(const Vr4300Harness& h, u32 base, std::span<const ResultDoubleword> expected,
                        const char* note) {
    // EXPECT_EQ does not stop at a mismatch, so one run reports every wrong doubleword.
    for (const ResultDoubleword& r : expected)
        EXPECT_EQ(h.rdram_doubleword(base + r.offset), r.value) << r.what << note;
}
