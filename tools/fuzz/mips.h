// The few VR4300 instructions the guest generator writes, as big-endian words in a code buffer. Branch
// targets are labels resolved when the code is finished; a branch's delay slot is always a nop.
#pragma once

#include <cstdint>
#include <vector>

namespace mips {

// The registers the generated code uses.
enum Reg : std::uint32_t {
    zero = 0,
    t0 = 8,   // a value to store, or one just loaded
    t1 = 9,   // a register window's base
    t2 = 10,  // a countdown
    t3 = 11,
    ra = 31,
};

constexpr std::uint32_t i_type(std::uint32_t op, std::uint32_t rs, std::uint32_t rt, std::uint32_t imm) {
    return (op << 26) | (rs << 21) | (rt << 16) | (imm & 0xFFFF);
}

constexpr std::uint32_t kNop = 0;
constexpr std::uint32_t lui(Reg rt, std::uint32_t imm) { return i_type(0x0F, 0, rt, imm); }
constexpr std::uint32_t ori(Reg rt, Reg rs, std::uint32_t imm) { return i_type(0x0D, rs, rt, imm); }
constexpr std::uint32_t andi(Reg rt, Reg rs, std::uint32_t imm) { return i_type(0x0C, rs, rt, imm); }
constexpr std::uint32_t addiu(Reg rt, Reg rs, std::uint32_t imm) { return i_type(0x09, rs, rt, imm); }
// Loads and stores: `rt` and memory at `offset`(`base`).
constexpr std::uint32_t memory_access(std::uint32_t op, Reg rt, std::int32_t offset, Reg base) {
    return i_type(op, base, rt, static_cast<std::uint32_t>(offset));
}
constexpr std::uint32_t kLw = 0x23, kLhu = 0x25, kLbu = 0x24, kSw = 0x2B, kSh = 0x29, kSb = 0x28;
constexpr std::uint32_t lw(Reg rt, std::int32_t offset, Reg base) { return memory_access(kLw, rt, offset, base); }
constexpr std::uint32_t sw(Reg rt, std::int32_t offset, Reg base) { return memory_access(kSw, rt, offset, base); }

// A code buffer at a fixed load address.
class Code {
public:
    explicit Code(std::uint32_t load_address) : base_(load_address) {}

    void emit(std::uint32_t word) { words_.push_back(word); }
    std::uint32_t here() const { return base_ + 4 * static_cast<std::uint32_t>(words_.size()); }

    // `rt` = `value`, in two instructions whatever the value (so code size does not depend on it).
    void load_constant(Reg rt, std::uint32_t value) {
        emit(lui(rt, value >> 16));
        emit(ori(rt, rt, value & 0xFFFF));
    }
    // `rt` = the upper half of `address`, adjusted so that a signed 16-bit offset reaches `address`.
    void load_base(Reg rt, std::uint32_t address) { emit(lui(rt, (address + 0x8000) >> 16)); }
    static std::int32_t low_offset(std::uint32_t address) {
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(address));
    }

    // BNE / BEQ to the word at `target` (an address in this buffer), then a nop in the delay slot.
    void bne(Reg rs, Reg rt, std::uint32_t target) { branch(0x05, rs, rt, target); }
    void beq(Reg rs, Reg rt, std::uint32_t target) { branch(0x04, rs, rt, target); }
    // J to `target`, then a nop.
    void jump(std::uint32_t target) {
        emit((0x02u << 26) | ((target >> 2) & 0x03FFFFFF));
        emit(kNop);
    }

    // A forward branch whose target is set later with `bind`.
    std::size_t branch_forward_if_zero(Reg rs) {
        const std::size_t at = words_.size();
        emit(i_type(0x04, rs, zero, 0));
        emit(kNop);
        return at;
    }
    void bind(std::size_t branch_at) {
        const std::uint32_t offset = static_cast<std::uint32_t>(words_.size() - branch_at - 1);
        words_[branch_at] = (words_[branch_at] & 0xFFFF0000u) | (offset & 0xFFFF);
    }

    // The code as bytes in the console's order.
    std::vector<std::uint8_t> bytes() const {
        std::vector<std::uint8_t> out;
        out.reserve(words_.size() * 4);
        for (std::uint32_t w : words_)
            for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(w >> shift));
        return out;
    }

private:
    void branch(std::uint32_t op, Reg rs, Reg rt, std::uint32_t target) {
        const std::int32_t offset = static_cast<std::int32_t>(target - (here() + 4)) / 4;
        emit(i_type(op, rs, rt, static_cast<std::uint32_t>(offset)));
        emit(kNop);
    }

    std::uint32_t base_;
    std::vector<std::uint32_t> words_;
};

}  // namespace mips
