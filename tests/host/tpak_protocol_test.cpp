// A transfer pak as start-up opens it, driven through the PIF the way a game drives it: pak writes and
// reads in command blocks that the SI moves between RDRAM and PIF RAM.
#include <gtest/gtest.h>

#include <array>

#include "host/files.h"
#include "host/host_fixtures.h"
#include "host/startup.h"
#include "periph/si/pif_fixture.h"
#include "periph/si/tpak_fixture.h"

using namespace pif_test;

namespace {

using PakData = std::array<u8, 32>;

PakData filled(u8 value) {
    PakData data;
    data.fill(value);
    return data;
}

PakData counting(u8 first) {
    PakData data;
    for (u32 k = 0; k < 32; ++k) data[k] = static_cast<u8>(first + k);
    return data;
}

// Two 16-byte rows, each counting up from `first`: what one 32-byte block of the fixture ROM holds.
PakData two_rows(u8 first) {
    PakData data;
    for (u32 k = 0; k < 32; ++k) data[k] = static_cast<u8>(first + k % 16);
    return data;
}

// A pak write on channel 0; the reply byte.
u8 pak_write(Device* d, u16 address, const PakData& data) {
    PifBlock block = pif_block({0x23, 0x01, 0x03, static_cast<u8>(address >> 8), static_cast<u8>(address)});
    std::copy(data.begin(), data.end(), block.begin() + 5);
    block[38] = 0xFE;
    return pif_exchange(d, block)[37];
}

// A pak read on channel 0: 32 data bytes and their CRC.
std::vector<u8> pak_read(Device* d, u16 address) {
    PifBlock block = pif_block({0x03, 0x21, 0x02, static_cast<u8>(address >> 8), static_cast<u8>(address)});
    block[38] = 0xFE;
    return bytes_at(pif_exchange(d, block), 5, 33);
}

std::vector<u8> reply(const PakData& data, u8 crc) {
    std::vector<u8> bytes(data.begin(), data.end());
    bytes.push_back(crc);
    return bytes;
}

}  // namespace

TEST(TransferPakProtocol, PowerStatusBanksAndTheSaveThroughThePif) {
    host_test::ScratchFolder folder;
    folder.write("cart.rom", tpak_test::rom_128k());
    folder.write("cart.sav", std::vector<u8>(0x8000, 0x00));
    StartupOptions options;
    const std::string description =
        "num=1,tpak_rom=" + folder.file("cart.rom") + ",tpak_save=" + folder.file("cart.sav");
    ASSERT_TRUE(host_parse_controller_description(description.c_str(), &options));
    MachineConfig config = headless_config();
    config.ports[0] = options.controllers[0];
    ControllerPakFiles files{};
    ASSERT_TRUE(host_open_controller_paks(&config.ports[0], &files));
    DevicePtr device = make_device(config);
    Device* d = device.get();

    // Power and status.
    EXPECT_EQ(pak_write(d, 0x8000, filled(0x84)), 0x1E);
    EXPECT_EQ(pak_read(d, 0x8000), reply(filled(0x84), 0x1E));
    EXPECT_EQ(pak_write(d, 0xB000, filled(0x01)), 0xEB);
    PakData changed = filled(0x89);
    changed[0] = 0x8D;
    EXPECT_EQ(pak_read(d, 0xB000), reply(changed, 0x8A));
    EXPECT_EQ(pak_read(d, 0xB000), reply(filled(0x89), 0x9A));

    // The pak's bank chooses which 16 KB of the cart 0xC000-0xFFFF show.
    pak_write(d, 0xA000, filled(0x01));
    EXPECT_EQ(pak_read(d, 0xC000), reply(two_rows(0x10), 0xAA));
    pak_write(d, 0xA000, filled(0x00));
    EXPECT_EQ(pak_read(d, 0xC000), reply(two_rows(0x00), 0xBD));

    // ROM bank 5 selected at cart 0x2000, then shown at cart 0x4000.
    EXPECT_EQ(pak_write(d, 0xE000, filled(0x05)), 0x4D);
    pak_write(d, 0xA000, filled(0x01));
    EXPECT_EQ(pak_read(d, 0xC000), reply(two_rows(0x50), 0xF6));

    // RAM bank 1 selected at cart 0x4000, then written at cart 0xA000: the save's 0x2000.
    EXPECT_EQ(pak_write(d, 0xC000, filled(0x01)), 0xEB);
    pak_write(d, 0xA000, filled(0x02));
    EXPECT_EQ(pak_write(d, 0xE000, counting(0x40)), 0x6F);
    std::vector<u8> save(0x8000, 0x00);
    for (u32 k = 0; k < 32; ++k) save[0x2000 + k] = static_cast<u8>(0x40 + k);
    EXPECT_TRUE(folder.read("cart.sav") == save);
    EXPECT_EQ(pak_read(d, 0xE000), reply(counting(0x40), 0x6F));

    device.reset();
    host_unmap_file(&files.tpak_rom);
    host_unmap_file(&files.tpak_save);
}
