/*
 * Checks the progress line at the start, middle and end of a pass: the share, a 24-cell bar, the
 * hex address, and the elapsed and remaining times, all within 79 columns.
 */
#include "control/commands/progress_bar.h"

#include <gtest/gtest.h>

using namespace control;
using std::chrono::seconds;

TEST(ProgressBar, LineShowsOperationShareAddressAndTimes) {
    struct Case {
        std::uint32_t done, total, address;
        seconds elapsed, left;
        std::string line;
    };
    // 0x8000 of 0x10000 fills 12 of the 24 cells. A negative time left prints --:--, and 3725 s
    // shows as 1:02:05.
    const Case cases[] = {
        {0, 0x10000, 0x0000, seconds(0), seconds(-1),
         "Programming      0% [........................] 0000  0:00  left --:--"},
        {0x8000, 0x10000, 0x7FFF, seconds(75), seconds(75),
         "Programming     50% [############............] 7FFF  1:15  left 1:15"},
        {0x10000, 0x10000, 0xFFFF, seconds(3725), seconds(0),
         "Programming    100% [########################] FFFF  1:02:05  left 0:00"},
    };
    for (const Case& k : cases) {
        const std::string line =
            progress_line("Programming", k.done, k.total, k.address, k.elapsed, k.left);
        EXPECT_EQ(line, k.line);
        EXPECT_LE(line.size(), 79u);
    }
}
