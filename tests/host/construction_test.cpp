// Construction with the images start-up maps: the boot chip's seed and the RDRAM size word are in place
// before any cycle runs.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/device.h"
#include "host/files.h"
#include "host/host_fixtures.h"
#include "support/machine.h"

namespace {

struct MappedImages {
    MappedFile pif{}, cart{}, ipl{};
    ~MappedImages() {
        host_unmap_file(&pif);
        host_unmap_file(&cart);
        host_unmap_file(&ipl);
    }
};

// The carts to try: a conformance cartridge when the set is at hand, and always a generated one.
std::vector<std::string> carts(const host_test::ScratchFolder& folder) {
    folder.write("cart.z64", host_test::make_cart(kCommonBootCodeCrc, 0x1800));
    std::vector<std::string> paths{folder.file("cart.z64")};
    const std::string testroms = testroms_folder();
    // A copy: the mapped image is locked against every other opener, and other tests use the set too.
    if (!testroms.empty() && std::filesystem::exists(testroms + "/CPUADDU.z64")) {
        std::filesystem::copy_file(testroms + "/CPUADDU.z64", folder.file("CPUADDU.z64"));
        paths.push_back(folder.file("CPUADDU.z64"));
    }
    return paths;
}

}  // namespace

TEST(Construction, SeedAndRdramSizeWordBeforeTheFirstCycle) {
    host_test::ScratchFolder folder;
    folder.write("pif.bin", std::vector<std::uint8_t>(1984, 0x11));
    for (const std::string& cart_path : carts(folder)) {
        MappedImages images;
        ASSERT_EQ(host_map_file_readonly(folder.file("pif.bin").c_str(), &images.pif, kPifRomViewMinimum), 0);
        ASSERT_EQ(host_map_file_readonly(cart_path.c_str(), &images.cart, kCartViewMinimum), 0) << cart_path;
        MachineConfig config = headless_config();
        config.pif_rom = &images.pif;
        config.cart_rom = images.cart.data;
        config.cart_size = images.cart.size;
        DevicePtr device = make_device(config);
        EXPECT_EQ(load_be32(&device->si.pif_ram[0x24]), 0x00003F3Fu) << cart_path;
        u32 word = 0;
        ASSERT_EQ(bus_load_word(device.get(), 0x318, &word), 0);
        EXPECT_EQ(word, 0x00800000u) << cart_path;
        EXPECT_EQ(load_be32(&device->ri.rdram[0x3F0]), 0u);
    }
}

TEST(Construction, WithoutACartridgeThe64ddIplGivesItsSeed) {
    host_test::ScratchFolder folder;
    folder.write("ipl.bin", std::vector<std::uint8_t>(0x1000, 0x22));
    MappedImages images;
    ASSERT_EQ(host_map_file_readonly(folder.file("ipl.bin").c_str(), &images.ipl, kDdIplViewMinimum), 0);
    MachineConfig config = headless_config();
    config.dd_ipl = images.ipl.data;
    DevicePtr device = make_device(config);
    EXPECT_EQ(load_be32(&device->si.pif_ram[0x24]), 0x0000DD00u);
}

TEST(Construction, AnUnknownBootChipFailsTheConstruction) {
    const auto cart = host_test::byte_swapped(host_test::make_cart(kCommonBootCodeCrc));
    MachineConfig config = headless_config();
    config.cart_rom = cart.data();
    config.cart_size = cart.size();
    Device* device = device_allocate();
    ASSERT_NE(device, nullptr);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(device_construct(device, config));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Unknown CIC type; is this a byte-swapped ROM?\nFailed to create a device.\n");
    device_release(device);
}
