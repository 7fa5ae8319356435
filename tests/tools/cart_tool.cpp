// orvex-cart: wraps an assembled program into a cartridge image of the project's own kind (header, boot
// code, program at 0x1000), as the tests' cartridge builder makes them. The build uses it for the demo
// cartridge that tools/run starts.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "support/cart_builder.h"

int main(int argc, char** argv) {
    if (argc != 5) {
        std::printf("%s <program.bin> <entry point> <name> <cartridge>\n", argc > 0 ? argv[0] : "orvex-cart");
        return 1;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::printf("Cannot read %s\n", argv[1]);
        return 1;
    }
    const std::vector<std::uint8_t> program{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    try {
        const auto entry = static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 0));
        cart_write_file(argv[4], cart_build(program, entry, argv[3]));
    } catch (const std::exception& e) {
        std::printf("%s\n", e.what());
        return 1;
    }
    return 0;
}
