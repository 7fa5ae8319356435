/*
 * Checks the integer square root at chosen edges, then by its bounds.
 */
#include "core/types.h"

#include <gtest/gtest.h>

TEST(Util, IntegerSquareRoot) {
    struct Case {
        u32 n, root;
    };
    const Case cases[] = {{0, 0}, {1, 1}, {3, 1}, {4, 2}, {15, 3}, {16, 4}, {1000000, 1000}, {0xFFFFFFFF, 65535}};
    for (const Case& c : cases) EXPECT_EQ(util_isqrt32(c.n), c.root) << c.n;
    for (u32 n = 0; n < 200000; n += 7) {
        u32 r = util_isqrt32(n);
        // Both bounds together admit only the floor: n = 7 needs r = 2, as 4 <= 7 < 9.
        EXPECT_LE(u64{r} * r, n);
        EXPECT_GT(u64{r + 1} * (r + 1), n);
    }
}
