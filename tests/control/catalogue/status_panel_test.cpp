/*
 * Checks the status panel drawn at columns 40 to 79 of rows 0 to 4. Each case picks a model, a
 * family prefix, and that family's type and algorithm. It then derives the device parameters,
 * draws the panel, and compares the three text rows with the expected fields, checking the outer
 * rows only at their ends. A second test sets the socket set directly and reads back the quantity
 * and master fields.
 */
#include <gtest/gtest.h>

#include "control/catalogue/derived_parameters.h"
#include "control/catalogue/panels.h"
#include "tests/support/bench.h"

using namespace control;
using test_support::Bench;

// There is one case per configuration, and each gets a fresh Bench so no settings carry over from
// the case before.
TEST(StatusPanel, ShowsTheConfigurationOfEachModel) {
    struct Case {
        Model model;
        Prefix family;
        std::uint16_t type, algorithm;
        std::string_view left1, right1, left2, right2, left3, right3;  // at columns 41 and 60
    };
    const Case cases[] = {
        {Model::Four, 0, 6, ALGO_INTL,  //
         "* MFR.: 27/27C", "* Q'TY  : 4", "* TYPE: x64A", "* MASTER: NO.1", "  VPP : 12.5V",
         "* ALGO. : INTL"},
        {Model::One, 0, 6, ALGO_INTL,  //
         "* MFR.: 27/27C", "* Q'TY  : 1", "* TYPE: x64A", "* MASTER: NO.1", "  VPP : 12.5V",
         "* ALGO. : INTL"},
        // QUICK runs on the 13.0V row but is shown as 12.5V; INTR shows the row it runs on.
        {Model::Four, 0, 0, ALGO_QUICK,  //
         "* MFR.: 27/27C", "* Q'TY  : 4", "* TYPE: x16", "* MASTER: NO.1", "  VPP : 12.5V",
         "* ALGO. : QUICK"},
        {Model::Four, 0, 0, ALGO_INTR,  //
         "* MFR.: 27/27C", "* Q'TY  : 4", "* TYPE: x16", "* MASTER: NO.1", "  VPP : 13.0V",
         "* ALGO. : INTR"},
        {Model::Four, 0, 0xA, ALGO_NORMAL,  //
         "* MFR.: 27/27C", "* Q'TY  : 4", "* TYPE: x256HV", "* MASTER: NO.1", "  VPP : 21V",
         "* ALGO. : NORMAL"},
        {Model::One, 1, 1, ALGO_INTL,  //
         "* MFR.: 87C", "* Q'TY  : 1", "* TYPE: x256", "* MASTER: NO.1", "  VPP : 12.5V",
         "* ALGO. : INTL"},
        {Model::Four, 2, 4, ALGO_NSCMOS,  //
         "* MFR.: NMC27C", "* Q'TY  : 4", "* TYPE: xCP128", "* MASTER: NO.1", "  VPP : 13.0V",
         "* ALGO. : NSCMOS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.left2);
        Bench b(c.model);
        Programmer& p = b.programmer;
        p.settings.prefix = c.family;
        // Type and algorithm are stored per family, so they are set at the index the prefix names.
        p.settings.type_index[c.family] = c.type;
        p.settings.algorithm[c.family] = c.algorithm;
        // This runs before the draw so that vpp_select, which is passed to both calls, reflects
        // the chosen type and algorithm.
        derive_device_parameters(p.settings, p.zone, p.vpp_select);
        draw_status_panel(p.console, p.settings, p.sockets, p.vpp_select);
        // Builds the expected 40 characters: left padded to 19, then right, the whole padded to
        // 38, with one framing byte on each side. For example, "* MFR.: 27/27C" is 14 characters,
        // gets 5 spaces, and the right field starts at column 41 + 19 = 60.
        auto inside = [](std::string_view left, std::string_view right) {
            std::string row(left);
            row.resize(19, ' ');
            row += right;
            row.resize(38, ' ');
            return "\xBA" + row + "\xBA";
        };
        EXPECT_EQ(b.text(0, 40, 2), "\xC9\xCD");
        EXPECT_EQ(b.text(1, 40, 40), inside(c.left1, c.right1));
        EXPECT_EQ(b.text(2, 40, 40), inside(c.left2, c.right2));
        EXPECT_EQ(b.text(3, 40, 40), inside(c.left3, c.right3));
        EXPECT_EQ(b.text(4, 78, 2), "\xCD\xBC");
    }
}

TEST(StatusPanel, QuantityAndMasterAsSet) {
    Bench b;
    Programmer& p = b.programmer;
    p.sockets = {1, 3};  // any socket may be master, whatever the quantity
    derive_device_parameters(p.settings, p.zone, p.vpp_select);
    draw_status_panel(p.console, p.settings, p.sockets, p.vpp_select);
    // Twelve and fifteen characters are read, so the trailing space shows nothing follows the
    // number. The stored master 3 is shown as NO.4.
    EXPECT_EQ(b.text(1, 60, 12), "* Q'TY  : 1 ");
    EXPECT_EQ(b.text(2, 60, 15), "* MASTER: NO.4 ");
}
