#include <gtest/gtest.h>

#include "core/types.h"
#include "support/machine.h"

TEST(Assembler, LinksAtTheLoadAddressAndKeeps64BitInstructions) {
    std::vector<u8> code = load_program("support/programs/sample");
    ASSERT_GE(code.size(), 20u);
    EXPECT_EQ(load_be32(&code[0]), 0x3C08BFC0u);   // lui t0, 0xbfc0
    EXPECT_EQ(load_be32(&code[4]), 0x25080000u);   // addiu t0, t0, 0
    EXPECT_EQ(load_be32(&code[8]), 0xDD090000u);   // ld t1, 0(t0)
    EXPECT_EQ(load_be32(&code[12]), 0x0109001Au);  // div zero, t0, t1
    EXPECT_EQ(load_be32(&code[16]), 0x0BF00000u);  // j 0xBFC00000
}
