// SI and PIF: the serial interface, the PIF boot ROM and RAM, and the controller protocol.
//
// The SI moves 64-byte blocks between RDRAM and PIF RAM. A write of PIF_ADDR_WR64B copies RDRAM into PIF
// RAM and into the command copy; a write of PIF_ADDR_RD64B first lets the PIF answer the command list in
// the copy (when its control byte asks for it) and then copies PIF RAM back to RDRAM. Everything happens
// inside the register write: the SI has no timing and no busy state.
#pragma once

#include <ctime>

#include "core/types.h"

struct MappedFile;
struct TpakCart;

constexpr u32 kSiRegionStart = 0x04800000;
constexpr u32 kSiRegisterCount = 7;
constexpr u32 kPifRegionStart = 0x1FC00000;
constexpr u32 kPifRomLast = 0x1FC007BF;  // the boot ROM fills the window below PIF RAM
constexpr u32 kPifRamSize = 64;
constexpr u32 kPifControlByte = 63;
constexpr u32 kPifSeedOffset = 0x24;    // the boot chip's seed, read by the boot ROM
constexpr u32 kPifStatusOffset = 0x3C;  // reads the PIF status word instead of RAM

namespace SiReg {
constexpr u32 DRAM_ADDR = 0;
constexpr u32 PIF_ADDR_RD64B = 1;
constexpr u32 PIF_ADDR_WR64B = 4;
constexpr u32 STATUS = 6;
}  // namespace SiReg

constexpr u32 kSiStatusInterrupt = 0x1000;

// Pak types of a controller port.
namespace PakType {
constexpr u32 None = 0;
constexpr u32 MemoryPak = 1;
constexpr u32 RumblePak = 2;
constexpr u32 TransferPak = 3;
}  // namespace PakType

constexpr u32 kMemoryPakSize = 0x8000;

// The cartridge in a transfer pak, seen through its 16-bit address space: 256 page handlers for reads and
// as many for writes, indexed by cart address >> 8. A null read page reads 0xFF, a null write page drops
// the write. The cart's pages implement ROM banking (a fixed bank 0 at 0x0000-0x3FFF, a switchable bank at
// 0x4000-0x7FFF), banked external RAM at 0xA000-0xBFFF and the clock banks.
//
// The selected ROM and RAM banks are kept as offsets into their images, never as pointers: the record is
// copied (start-up's port into the SI), and a bank the game picks must not aim outside an image. A byte at
// or past the end of its image reads 0xFF, and a write to it is dropped.
using TpakPageReadFn = u8 (*)(TpakCart* cart, u16 address);
using TpakPageWriteFn = void (*)(TpakCart* cart, u16 address, u8 value);

constexpr u32 kTpakPages = 256;
constexpr u64 kTpakRomBankSize = 0x4000;
constexpr u64 kTpakRamBankSize = 0x2000;
constexpr u64 kTpakUnsavedRamSize = 0x10000;  // the RAM of a cart without a save file

struct TpakCart {
    TpakPageReadFn page_read[kTpakPages];
    TpakPageWriteFn page_write[kTpakPages];
    const u8* rom;        // null without a ROM
    const u8* rom_bank0;  // the ROM, shown at 0x0000-0x3FFF
    u64 rom_banked;       // offset in the ROM of the bank shown at 0x4000-0x7FFF
    u16 rom_bank;         // 0-0x7F as last selected
    u64 rom_size;
    u8* ram;         // the save's bytes, or a zeroed block of kTpakUnsavedRamSize
    u64 ram_banked;  // offset in the RAM of the bank shown at 0xA000-0xBFFF: RAM bank x 0x2000
    u8 ram_bank;     // 0-3, or 8-0x0C for the clock registers, as last accepted
    u64 ram_size;
};

// One controller port as start-up describes it, with the transfer pak's state.
struct ControllerPort {
    u32 pak_type;
    MappedFile* mempak;  // 0x8000 bytes, the save itself
    MappedFile* tpak_rom;
    MappedFile* tpak_save;
    u8 present;  // named on the command line; port 1 counts as present whatever this says
    // The paths of the -controller description, from which start-up opens the files above.
    const char* mempak_path;
    const char* tpak_rom_path;
    const char* tpak_save_path;
    u32 tpak_power;
    u32 tpak_mode;
    u32 tpak_status_changed;
    u32 tpak_bank;
    TpakCart cart;
};

// Controller 1 as the keyboard drives it, in the order of the button reply; read by the controller
// protocol under the window's input mutex.
struct ControllerInputState {
    u8 buttons_0;
    u8 buttons_1;
    i8 stick_x;
    i8 stick_y;
};

// The clock the RTC and 64DD clock commands read: the host's local time unless a test puts its own in.
using RtcClockFn = std::tm (*)();

struct SiDevice {
    Device* device;
    const u8* pif_rom;  // big-endian, as mapped
    u64 pif_rom_size;
    u8 command_copy[kPifRamSize];  // `PifCommandCopy`: PIF RAM as the last PIF_ADDR_WR64B left it
    u8 pif_ram[kPifRamSize];       // byte 0 at 0x1FC007C0; byte 63 is the control byte
    u32 regs[kSiRegisterCount];
    u32 pif_status_word;  // 0x80 once the boot ROM has read the seed word
    ControllerInputState input;
    u8* eeprom;  // null without an EEPROM
    u64 eeprom_size;
    ControllerPort ports[4];
    RtcClockFn rtc_clock;
};

// periph/si/si.cpp
void si_init(SiDevice* si, Device* device, const MappedFile* pif_rom, u8* eeprom, u64 eeprom_size,
             const ControllerPort ports[4]);
// Stores the boot chip's seed as the big-endian word at PIF RAM 0x24 (byte 0x24 stays 0).
void pif_ram_store_seed(SiDevice* si, u32 seed);
int si_reg_read(void* record, u32 address, u32* word);
int si_reg_write(void* record, u32 address, u32 data, u32 mask);
int pif_mem_read(void* record, u32 address, u32* word);
int pif_ram_write(void* record, u32 address, u32 data, u32 mask);

// periph/si/pif_commands.cpp
// Answers the command frames of the command copy into PIF RAM.
void pif_run_commands(SiDevice* si);
// The local time the clocks read (the RTC's and the 64DD's): the host's unless a test put its own in
// `rtc_clock`.
std::tm si_rtc_time(const SiDevice* si);
// Two decimal digits of value % 100, one a nibble.
u8 util_bcd(u32 value);
// The nine BCD bytes of RTC block 2 for a clock reading.
void pif_rtc_clock_bytes(const std::tm& time, u8 out[9]);

// periph/si/pif_pak.cpp
u8 pif_pak_crc8(const u8 data[32]);
// Pak read (33 reply bytes: 32 data and their CRC) and pak write (one reply byte, the CRC of the data).
void pif_pak_read(ControllerPort* port, u32 address, u8 reply[33]);
void pif_pak_write(ControllerPort* port, u32 address, const u8 data[32], u8 reply[1]);

// periph/si/tpak.cpp
// Prepares a cart from its ROM (null and 0 without one) and its RAM: ROM bank 1 at 0x4000, RAM bank 0,
// and the initial page tables, the RAM pages covering min(RAM size, 0x2000) bytes.
void tpak_cart_prepare(TpakCart* cart, const u8* rom, u64 rom_size, u8* ram, u64 ram_size);
// One byte at a cart address through the page tables.
u8 tpak_cart_read(TpakCart* cart, u16 address);
void tpak_cart_write(TpakCart* cart, u16 address, u8 value);
// The page handlers.
u8 tpak_read_rom_bank0(TpakCart* cart, u16 address);
u8 tpak_read_rom_banked(TpakCart* cart, u16 address);
u8 tpak_read_extram(TpakCart* cart, u16 address);
u8 tpak_read_open_bus(TpakCart* cart, u16 address);
u8 tpak_read_rtc_zero(TpakCart* cart, u16 address);
void tpak_write_extram(TpakCart* cart, u16 address, u8 value);
void tpak_write_ignored_ram_enable(TpakCart* cart, u16 address, u8 value);
void tpak_write_ignored_latch(TpakCart* cart, u16 address, u8 value);
void tpak_write_ignored_ram(TpakCart* cart, u16 address, u8 value);
void tpak_write_ignored_rtc(TpakCart* cart, u16 address, u8 value);
void tpak_select_rom_bank(TpakCart* cart, u16 address, u8 value);
// Banks 0-3 map RAM, 8-0x0C the clock registers; any other value prints
// "Switching to invalid extram bank %02X \n" and changes nothing.
void tpak_select_ram_bank(TpakCart* cart, u16 address, u8 value);
