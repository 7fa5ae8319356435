/*
 * Checks the accessories plugged into a controller port: the block CRC, rumble, empty, transfer
 * and memory paks. Most tests call the pak read and write functions directly on a ControllerPort
 * without building a machine; the last two send frames through the SI instead. A transfer is
 * always 32 bytes plus a CRC of them, which a read returns after the data and a write returns as
 * its answer. The transfer pak keeps power, mode and bank in the port between calls, so the order
 * of the steps in its tests matters.
 */
#include <gtest/gtest.h>

#include "periph/si/pif_fixture.h"

using namespace pif_test;

namespace {

// Returns 33 bytes, the 32 of data followed by their CRC at index 32.
std::vector<u8> pak_read(ControllerPort& port, u32 address) {
    u8 reply[33] = {};
    pif_pak_read(&port, address, reply);
    return {reply, reply + 33};
}

// Returns the CRC the pak answers with. The reply starts as 0xEE so that a missing answer does not
// pass for a CRC. Transfer pak registers take effect from the first byte, so rest can stay 0 for
// them.
u8 pak_write(ControllerPort& port, u32 address, u8 first, u8 rest = 0) {
    u8 data[32];
    std::memset(data, rest, 32);
    data[0] = first;
    u8 reply = 0xEE;
    pif_pak_write(&port, address, data, &reply);
    return reply;
}

std::vector<u8> block_of(u8 value, u8 first) {
    std::vector<u8> bytes(32, value);
    bytes[0] = first;
    return bytes;
}

std::vector<u8> data_of(const std::vector<u8>& reply) { return {reply.begin(), reply.begin() + 32}; }

}  // namespace

// These values recur below: 0xB8 is the CRC a rumble pak sends after its 32 bytes of 0x80, 0x1E
// follows a powered transfer pak's status, and 0x0A answers a write of 0xFF bytes.
TEST(PifPak, Crc8OfKnownBlocks) {
    struct Case {
        u8 fill;
        u8 crc;
    };
    for (Case c : {Case{0x00, 0x00}, Case{0xFF, 0x0A}, Case{0x80, 0xB8}, Case{0x84, 0x1E}}) {
        u8 data[32];
        std::memset(data, c.fill, 32);
        EXPECT_EQ(pif_pak_crc8(data), c.crc) << int(c.fill);
    }
    u8 ramp[32];
    for (u8 k = 0; k < 32; ++k) ramp[k] = k;
    u8 shifted[32];
    std::memcpy(shifted, ramp, 32);
    // Both blocks hold the same bytes, so a plain sum would be equal for them.
    std::swap(shifted[0], shifted[1]);
    EXPECT_NE(pif_pak_crc8(ramp), pif_pak_crc8(shifted));  // order matters
}

TEST(PifPak, RumbleAndEmptyPortsAnswerFixedBytes) {
    ControllerPort rumble{};
    rumble.pak_type = PakType::RumblePak;
    EXPECT_EQ(pak_read(rumble, 0x8000), [] {
        std::vector<u8> r(32, 0x80);
        r.push_back(0xB8);
        return r;
    }());
    ControllerPort empty{};
    EXPECT_EQ(pak_read(empty, 0x0000), std::vector<u8>(33, 0x00));
    EXPECT_EQ(pak_write(empty, 0xC000, 0xFF, 0xFF), 0x0A);  // the CRC of what was written
}

// Writing 0x84 turns the pak on and 0xFE turns it off; another value such as 0x12 leaves the power
// as it was.
TEST(PifPak, TransferPakPowerStatusAndMode) {
    static const u8 cart_rom[0x8000] = {};
    ControllerPort port{};
    port.pak_type = PakType::TransferPak;
    port.cart.rom = cart_rom;
    port.cart.rom_size = sizeof cart_rom;

    EXPECT_EQ(data_of(pak_read(port, 0x8000)), std::vector<u8>(32, 0x00));
    pak_write(port, 0xB000, 0x01);  // unpowered: ignored
    pak_write(port, 0x8000, 0x84);
    EXPECT_EQ(pak_read(port, 0x8000)[32], 0x1E);
    // Still 0x80, not 0x89, which shows that the mode write made before power-up had no effect.
    EXPECT_EQ(data_of(pak_read(port, 0xB000)), std::vector<u8>(32, 0x80));
    pak_write(port, 0xB000, 0x01);
    // After the mode write the first status byte carries an extra 0x04 (0x8D against 0x89).
    // Reading it clears that bit, so the next read is uniform.
    EXPECT_EQ(data_of(pak_read(port, 0xB000)), block_of(0x89, 0x8D));
    EXPECT_EQ(data_of(pak_read(port, 0xB000)), std::vector<u8>(32, 0x89));
    pak_write(port, 0x8000, 0x12);  // neither on nor off
    EXPECT_EQ(data_of(pak_read(port, 0x8000)), std::vector<u8>(32, 0x84));
    pak_write(port, 0x8000, 0xFE);
    EXPECT_EQ(data_of(pak_read(port, 0x8000)), std::vector<u8>(32, 0x00));

    ControllerPort no_rom{};
    no_rom.pak_type = PakType::TransferPak;
    pak_write(no_rom, 0x8000, 0x84);
    // With no ROM in the port the status is 0x40 even though the power was switched on.
    EXPECT_EQ(data_of(pak_read(no_rom, 0xB000)), std::vector<u8>(32, 0x40));
}

TEST(PifPak, TransferPakCartridgeWindowFollowsTheBank) {
    struct Seen {
        // The value encodes the address, so a wrong bank or offset shows: 0x4020 reads as 0x40 ^
        // 0x20 = 0x60.
        static u8 read(TpakCart*, u16 address) { return static_cast<u8>(address >> 8) ^ static_cast<u8>(address); }
        static void write(TpakCart* cart, u16 address, u8 value) {
            // Remember the last write in the ROM size field: a visible, harmless place.
            cart->rom_size = (u64{address} << 8) | value;
        }
    };
    ControllerPort port{};
    port.pak_type = PakType::TransferPak;
    // Handlers are indexed by the high address byte, so pages 0x40 to 0x7F cover 0x4000 to 0x7FFF,
    // the range that bank 1 brings into the window.
    for (u32 page = 0x40; page < 0x80; ++page) port.cart.page_read[page] = Seen::read;
    port.cart.page_write[0x41] = Seen::write;

    pak_write(port, 0x8000, 0x84);
    pak_write(port, 0xA000, 0x01);
    // The window starts at 0xC000 and each bank is 0x4000 bytes, so with bank 1 the address 0xC020
    // means cartridge address 0x4020.
    std::vector<u8> reply = pak_read(port, 0xC020);
    for (u32 k = 0; k < 32; ++k) EXPECT_EQ(reply[k], Seen::read(nullptr, static_cast<u16>(0x4020 + k))) << k;
    pak_write(port, 0xA000, 0x02);  // cart 0x8000: no handler there
    EXPECT_EQ(data_of(pak_read(port, 0xC000)), std::vector<u8>(32, 0xFF));

    // Writes reach the cartridge even unpowered.
    pak_write(port, 0xA000, 0x01);
    pak_write(port, 0x8000, 0xFE);
    pak_write(port, 0xC100, 0x00, 0x5C);
    // The 32 bytes go out in ascending order from 0x4100, so the last one recorded is 0x5C at
    // 0x411F.
    EXPECT_EQ(port.cart.rom_size, (u64{0x411F} << 8) | 0x5C);
}

TEST(PifPak, MemoryPakThroughTheControllerProtocol) {
    std::vector<u8> image(kMemoryPakSize, 0x00);
    // The file record points at the vector, so what the machine writes to the pak can be read from
    // image directly.
    MappedFile file{image.data(), image.size(), nullptr, -1};
    MachineConfig config = headless_config();
    config.ports[0].pak_type = PakType::MemoryPak;
    config.ports[0].mempak = &file;
    DevicePtr device = make_device(config);
    Device* d = device.get();

    // Pak write at 0x7FE0 (given as 0x7FFF: the low five bits are ignored).
    PifBlock write = pif_block({0x23, 0x01, 0x03, 0x7F, 0xFF});
    for (u32 k = 0; k < 32; ++k) write[5 + k] = static_cast<u8>(0xC0 + k);
    // The write sends 0x23 = 35 bytes: the command, two address bytes and 32 of data at 5 to 36.
    // Its one-byte answer, the CRC, therefore goes to byte 37, and 38 ends the walk.
    write[37] = 0xEE;
    write[38] = 0xFE;
    PifBlock answer = pif_exchange(d, write);
    EXPECT_EQ(std::vector<u8>(image.begin() + 0x7FE0, image.end()), bytes_at(write, 5, 32));
    EXPECT_EQ(answer[37], pif_pak_crc8(write.data() + 5));

    // The read mirrors this: 3 bytes out and 0x21 = 33 back, so data and CRC again fill bytes 5 to
    // 37.
    PifBlock read = pif_block({0x03, 0x21, 0x02, 0x7F, 0xE0}, 0x01, 0xEE);
    read[38] = 0xFE;
    answer = pif_exchange(d, read);
    EXPECT_EQ(bytes_at(answer, 5, 32), bytes_at(write, 5, 32));
    EXPECT_EQ(answer[37], pif_pak_crc8(write.data() + 5));

    // Past the memory-pak image: no data, and the CRC of the zero bytes.
    read[3] = 0x80;
    read[4] = 0x00;
    answer = pif_exchange(d, read);
    EXPECT_EQ(bytes_at(answer, 5, 33), std::vector<u8>(33, 0x00));
}

// On a controller channel command 0x03 writes to a pak; on channel 4 it returns EEPROM data. Block
// 2 is bytes 16 to 23.
TEST(PifPak, PakCommandsOnTheCartridgeChannelReadTheEeprom) {
    std::vector<u8> eeprom(0x200);
    for (size_t k = 0; k < eeprom.size(); ++k) eeprom[k] = static_cast<u8>(k);
    MachineConfig config = headless_config();
    config.eeprom = eeprom.data();
    config.eeprom_size = 0x200;
    DevicePtr device = make_device(config);
    PifBlock answer = pif_exchange(device.get(), pif_block({0x00, 0x00, 0x00, 0x00, 0x02, 0x08, 0x03, 0x02, 0xEE, 0xEE,
                                                            0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xFE}));
    EXPECT_EQ(bytes_at(answer, 8, 8), std::vector<u8>(eeprom.begin() + 16, eeprom.begin() + 24));
}
