// Controller-pak reads and writes: 32 bytes at a pak address, checked by a CRC-8.
#include <cstring>

#include "core/mapped_file.h"
#include "periph/si/si.h"

namespace {

constexpr u32 kPakBlock = 32;
constexpr u32 kMemoryPakLast = 0x7FE0;
constexpr u32 kTpakPowerAddress = 0x8000;
constexpr u32 kTpakBankAddress = 0xA000;
constexpr u32 kTpakStatusAddress = 0xB000;
constexpr u32 kTpakCartAddress = 0xC000;
constexpr u8 kTpakPowerOff = 0xFE;
constexpr u8 kTpakPowerOn = 0x84;

u8* mempak_block(ControllerPort* port, u32 address) {
    if (address > kMemoryPakLast || !port->mempak || !port->mempak->data) return nullptr;
    if (u64{address} + kPakBlock > port->mempak->size) return nullptr;
    return port->mempak->data + address;
}

// Pak addresses 0xC000-0xFFFF show a 16 KB window of the cart's address space chosen by the bank.
u16 tpak_cart_address(const ControllerPort* port, u32 address, u32 k) {
    return static_cast<u16>((address - kTpakCartAddress + k + port->tpak_bank * 0x4000u) & 0xFFFF);
}

void tpak_read(ControllerPort* port, u32 address, u8* data) {
    if (address == kTpakPowerAddress) {
        std::memset(data, port->tpak_power ? 0x84 : 0x00, kPakBlock);
        return;
    }
    if (!port->tpak_power) return;
    if (address == kTpakStatusAddress) {
        if (!port->cart.rom) {
            std::memset(data, 0x40, kPakBlock);
        } else {
            std::memset(data, port->tpak_mode ? 0x89 : 0x80, kPakBlock);
            if (port->tpak_status_changed) data[0] |= 0x04;
        }
        port->tpak_status_changed = 0;
    } else if (address >= kTpakCartAddress) {
        for (u32 k = 0; k < kPakBlock; ++k) data[k] = tpak_cart_read(&port->cart, tpak_cart_address(port, address, k));
    }
}

void tpak_write(ControllerPort* port, u32 address, const u8* data) {
    if (address >= kTpakCartAddress) {  // reaches the cartridge whatever the power state
        for (u32 k = 0; k < kPakBlock; ++k) tpak_cart_write(&port->cart, tpak_cart_address(port, address, k), data[k]);
        return;
    }
    if (!port->tpak_power) return;
    if (address == kTpakBankAddress) {
        port->tpak_bank = data[0];
    } else if (address == kTpakStatusAddress) {
        port->tpak_status_changed = 1;
        port->tpak_mode = data[0] & 1;
    }
}

}  // namespace

u8 pif_pak_crc8(const u8 data[32]) {
    u32 crc = 0;
    for (u32 n = 0; n < kPakBlock + 1; ++n) {
        u8 byte = n < kPakBlock ? data[n] : 0;  // eight closing rounds shift in zero bits
        for (int bit = 7; bit >= 0; --bit) {
            u32 feedback = (crc & 0x80) ? 0x85 : 0;
            crc = (((crc << 1) | ((byte >> bit) & 1)) ^ feedback) & 0xFF;
        }
    }
    return static_cast<u8>(crc);
}

// Reply bytes that no pak sets stay zero, and the CRC covers them as they are.
void pif_pak_read(ControllerPort* port, u32 address, u8 reply[33]) {
    switch (port->pak_type) {
        case PakType::MemoryPak:
            if (const u8* block = mempak_block(port, address)) std::memcpy(reply, block, kPakBlock);
            break;
        case PakType::TransferPak: tpak_read(port, address, reply); break;
        case PakType::RumblePak: std::memset(reply, 0x80, kPakBlock); break;
        default: std::memset(reply, 0x00, kPakBlock); break;
    }
    reply[kPakBlock] = pif_pak_crc8(reply);
}

void pif_pak_write(ControllerPort* port, u32 address, const u8 data[32], u8 reply[1]) {
    if (address == kTpakPowerAddress) {  // whatever pak is in the port
        if (data[0] == kTpakPowerOff) port->tpak_power = 0;
        if (data[0] == kTpakPowerOn) port->tpak_power = 1;
    }
    switch (port->pak_type) {
        case PakType::MemoryPak:
            if (u8* block = mempak_block(port, address)) std::memcpy(block, data, kPakBlock);
            break;
        case PakType::TransferPak: tpak_write(port, address, data); break;
        default: break;  // a rumble pak has no host output; without a pak the data go nowhere
    }
    reply[0] = pif_pak_crc8(data);
}
