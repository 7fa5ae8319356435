// The cartridge in a transfer pak: its page tables, ROM and RAM banking and the clock banks.
//
// Writes to the ROM half of the address space (0x0000-0x7FFF) do not store anything: they are the cart's
// control registers, decoded by page. 0x2000-0x3FFF selects the ROM bank shown at 0x4000-0x7FFF and
// 0x4000-0x5FFF the RAM bank (or clock register) shown at 0xA000-0xBFFF; the RAM enable at 0x0000-0x1FFF
// and the clock latch at 0x6000-0x7FFF have no effect here.
#include <cstdio>

#include "periph/si/si.h"

namespace {

constexpr u32 kRamFirstPage = 0xA0;
constexpr u32 kRamLastPage = 0xBF;
constexpr u32 kPageSize = 0x100;
constexpr u16 kRomBankedMask = 0x3FFF;
constexpr u16 kRamBankedMask = 0x1FFF;
constexpr u8 kRomBankMask = 0x7F;
constexpr u8 kRamBankLast = 0x03;
constexpr u8 kRtcFirst = 0x08;
constexpr u8 kRtcLast = 0x0C;

struct PageRange {
    u32 first;
    u32 last;
    TpakPageReadFn read;
    TpakPageWriteFn write;
};

// The ROM half of the address space; 0x80-0x9F and 0xC0-0xFF have no pages.
// clang-format off
constexpr PageRange kRomPages[] = {
    {0x00, 0x1F, tpak_read_rom_bank0,  tpak_write_ignored_ram_enable},
    {0x20, 0x3F, tpak_read_rom_bank0,  tpak_select_rom_bank},
    {0x40, 0x5F, tpak_read_rom_banked, tpak_select_ram_bank},
    {0x60, 0x7F, tpak_read_rom_banked, tpak_write_ignored_latch},
};
// clang-format on

void map_pages(TpakCart* cart, const PageRange& range) {
    for (u32 page = range.first; page <= range.last; ++page) {
        cart->page_read[page] = range.read;
        cart->page_write[page] = range.write;
    }
}

// RAM pages for the first min(RAM size, 0x2000) bytes of the window, open bus above them. A bank past the
// end of a small RAM keeps its pages; its bytes read 0xFF (see `ram_byte`).
void map_ram_pages(TpakCart* cart) {
    const u64 covered = cart->ram_size < kTpakRamBankSize ? cart->ram_size : kTpakRamBankSize;
    const u32 ram_pages = static_cast<u32>(covered / kPageSize);
    map_pages(cart, {kRamFirstPage, kRamFirstPage + ram_pages - 1, tpak_read_extram, tpak_write_extram});
    map_pages(cart, {kRamFirstPage + ram_pages, kRamLastPage, tpak_read_open_bus, tpak_write_ignored_ram});
}

// The byte of the RAM window at `address`, or null where the selected bank lies past the RAM's end.
u8* ram_byte(TpakCart* cart, u16 address) {
    const u64 offset = cart->ram_banked + (address & kRamBankedMask);
    return offset < cart->ram_size ? cart->ram + offset : nullptr;
}

u8 rom_byte(const TpakCart* cart, u64 offset) { return offset < cart->rom_size ? cart->rom[offset] : 0xFF; }

}  // namespace

void tpak_cart_prepare(TpakCart* cart, const u8* rom, u64 rom_size, u8* ram, u64 ram_size) {
    *cart = TpakCart{};
    cart->rom = rom;
    cart->rom_bank0 = rom;
    cart->rom_size = rom ? rom_size : 0;
    cart->rom_bank = 1;
    cart->rom_banked = kTpakRomBankSize;
    cart->ram = ram;
    cart->ram_size = ram ? ram_size : 0;
    for (const PageRange& range : kRomPages) map_pages(cart, range);
    map_ram_pages(cart);
}

u8 tpak_cart_read(TpakCart* cart, u16 address) {
    const TpakPageReadFn read = cart->page_read[address >> 8];
    return read ? read(cart, address) : 0xFF;
}

void tpak_cart_write(TpakCart* cart, u16 address, u8 value) {
    if (const TpakPageWriteFn write = cart->page_write[address >> 8]) write(cart, address, value);
}

u8 tpak_read_rom_bank0(TpakCart* cart, u16 address) {
    return address < cart->rom_size ? cart->rom_bank0[address] : 0xFF;
}

u8 tpak_read_rom_banked(TpakCart* cart, u16 address) {
    return rom_byte(cart, cart->rom_banked + (address & kRomBankedMask));
}

u8 tpak_read_extram(TpakCart* cart, u16 address) {
    const u8* byte = ram_byte(cart, address);
    return byte ? *byte : 0xFF;
}

u8 tpak_read_open_bus(TpakCart*, u16) { return 0xFF; }

u8 tpak_read_rtc_zero(TpakCart*, u16) { return 0x00; }

void tpak_write_extram(TpakCart* cart, u16 address, u8 value) {
    if (u8* byte = ram_byte(cart, address)) *byte = value;
}

void tpak_write_ignored_ram_enable(TpakCart*, u16, u8) {}

void tpak_write_ignored_latch(TpakCart*, u16, u8) {}

void tpak_write_ignored_ram(TpakCart*, u16, u8) {}

void tpak_write_ignored_rtc(TpakCart*, u16, u8) {}

// Bank 0 cannot be shown at 0x4000: selecting it shows bank 1. Other banks wrap at the ROM's size; without
// a ROM there is nothing to wrap at, and the offset stays as it is (every byte reads 0xFF).
void tpak_select_rom_bank(TpakCart* cart, u16, u8 value) {
    cart->rom_bank = value & kRomBankMask;
    u64 offset = cart->rom_bank == 0 ? kTpakRomBankSize : cart->rom_bank * kTpakRomBankSize;
    if (cart->rom_bank != 0 && cart->rom_size != 0) offset %= cart->rom_size;
    cart->rom_banked = offset;
}

void tpak_select_ram_bank(TpakCart* cart, u16, u8 value) {
    if (value <= kRamBankLast) {
        cart->ram_bank = value;
        cart->ram_banked = value * kTpakRamBankSize;
        map_ram_pages(cart);
    } else if (value >= kRtcFirst && value <= kRtcLast) {
        // The clock registers: they read 0 and ignore writes.
        cart->ram_bank = value;
        map_pages(cart, {kRamFirstPage, kRamLastPage, tpak_read_rtc_zero, tpak_write_ignored_rtc});
    } else {
        std::printf("Switching to invalid extram bank %02X \n", value);
    }
}
