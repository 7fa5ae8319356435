#include <gtest/gtest.h>

#include "support/machine.h"

// The boot ROM fills the PIF ROM window below PIF RAM exactly.
TEST(BootRom, IsTheSizeOfThePifRomWindow) { EXPECT_EQ(load_program("boot/bootrom").size(), 0x7C0u); }
