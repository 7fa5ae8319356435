// orvex-cart: wraps an assembled program into a cartridge image of the project's own kind (header, the
// project's cartridge boot code, program at 0x1000). The build makes the demo cartridge with it.
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "programs/cart/cart_image.h"

int main(int argc, char** argv) {
    if (argc != 5) {
        std::printf("%s <program.bin> <entry point> <name> <cartridge>\n", argc > 0 ? argv[0] : "orvex-cart");
        return 1;
    }
    try {
        const std::vector<std::uint8_t> boot_code = cart_read_file(ORVEX_PROGRAM_DIR "/boot/cartboot.bin");
        const std::vector<std::uint8_t> program = cart_read_file(argv[1]);
        const auto entry = static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 0));
        cart_write_file(argv[4], cart_build(boot_code, program, entry, argv[3]));
    } catch (const std::exception& e) {
        std::printf("%s\n", e.what());
        return 1;
    }
    return 0;
}
