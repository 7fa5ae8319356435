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

// The Game Boy cartridge in a transfer pak: 256 page handlers for reads and as many for writes, indexed
// by Game Boy address >> 8. A null read page reads 0xFF, a null write page drops the write.
using TpakPageReadFn = u8 (*)(TpakCart* cart, u16 address);
using TpakPageWriteFn = void (*)(TpakCart* cart, u16 address, u8 value);

struct TpakCart {
    TpakPageReadFn page_read[256];
    TpakPageWriteFn page_write[256];
    const u8* rom;  // null without a Game Boy ROM
    u64 rom_size;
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

// The clock the RTC commands read: the host's local time unless a test puts its own in.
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
// The nine BCD bytes of RTC block 2 for a clock reading.
void pif_rtc_clock_bytes(const std::tm& time, u8 out[9]);

// periph/si/pif_pak.cpp
u8 pif_pak_crc8(const u8 data[32]);
// Pak read (33 reply bytes: 32 data and their CRC) and pak write (one reply byte, the CRC of the data).
void pif_pak_read(ControllerPort* port, u32 address, u8 reply[33]);
void pif_pak_write(ControllerPort* port, u32 address, const u8 data[32], u8 reply[1]);
