/*
 * Loads boot/cartboot afresh on every call and passes it to the cart_build that takes boot code
 * first.
 */
#include "support/cart_builder.h"

#include "support/machine.h"

std::vector<std::uint8_t> cart_build(const std::vector<std::uint8_t>& program, std::uint32_t entry_point,
                                     const std::string& name) {
    return cart_build(load_program("boot/cartboot"), program, entry_point, name);
}
