#include "control/editor/edit_screen.h"

#include <gtest/gtest.h>

#include "control/editor/listing.h"
#include "tests/support/bench.h"

using namespace control;
using platform::key::kCtrlX;
using platform::key::kEscape;
using test_support::Bench;
namespace scan = platform::scan;

namespace {

struct EditScreen : ::testing::Test {
    Bench b;
    Programmer& p = b.programmer;

    // Every byte holds the low 8 bits of its address.
    void SetUp() override {
        for (std::size_t a = 0; a < p.buffer.size(); ++a)
            p.buffer[a] = static_cast<std::uint8_t>(a);
    }
    void keys(std::string_view text) { b.keys.type(text); }
    void move(std::uint8_t scan_code, int times = 1) {
        for (int i = 0; i < times; ++i) b.keys.press_extended(scan_code);
    }
    // Runs the screen from `address` with the keys queued so far, then escape.
    void edit(std::uint32_t address) {
        b.keys.press(kEscape);
        edit_buffer(p.console, p.buffer, address);
        EXPECT_EQ(b.keys.pending(), 0u);
    }
    // The screen rows 0-23 show the 24 lines from `first`.
    void expect_page(std::uint32_t first) {
        for (int row = 0; row < kEditRows; ++row)
            ASSERT_EQ(b.text(row, 0, 73), listing_line(p.buffer, first + 16u * row))
                << "row " << row;
    }
};

}  // namespace

TEST_F(EditScreen, PageAndHelpLineLeaveTheCursorBelow) {
    edit(0x1234);
    expect_page(0x1230);
    EXPECT_EQ(b.text(24, 0, 77),
              "     [ESC]: back to command prompt, [Ctrl X]: Toggle between BINARY and ASCII");
    EXPECT_EQ(b.screen.cursor_row(), 24);
    EXPECT_EQ(b.screen.cursor_column(), 0);

    for (int leave : {int{platform::key::kEnter}, int{platform::key::kLineFeed}}) {
        Bench other;
        other.keys.press(leave);
        edit_buffer(other.programmer.console, other.programmer.buffer, 0);
        EXPECT_EQ(other.keys.pending(), 0u);
    }
}

TEST_F(EditScreen, HexDigitsChangeTheByteAndItsCharacter) {
    p.buffer[0x100] = 0;
    keys("4");
    edit(0x100);
    EXPECT_EQ(p.buffer[0x100], 0x40);
    EXPECT_EQ(b.text(0, 7, 2), "40");
    EXPECT_EQ(b.text(0, 57, 1), "@");

    p.buffer[0x180] = 0;
    keys("41g7");  // high digit, low digit, then byte 1; G is no digit
    edit(0x180);
    EXPECT_EQ(p.buffer[0x180], 0x41);
    EXPECT_EQ(p.buffer[0x181], 0x71);
    EXPECT_EQ(b.text(0, 7, 6), "41 71 ");
    EXPECT_EQ(b.text(0, 57, 2), "Aq");

    keys("zZ:f");  // none of these is a digit but f, which lands on byte 0
    edit(0x200);
    EXPECT_EQ(p.buffer[0x200], 0xF0);
    EXPECT_EQ(p.buffer[0x201], 0x01);
}

TEST_F(EditScreen, LastDigitOfALineGoesOnToTheNextRowAndScrollsAtTheBottom) {
    move(scan::kRight, 31);
    keys("AB");  // low digit of byte 15, then the high digit of the next line's byte 0
    edit(0x300);
    EXPECT_EQ(p.buffer[0x30F], 0x0A);
    EXPECT_EQ(p.buffer[0x310], 0xB0);

    move(scan::kEnd);
    move(scan::kRight, 31);
    keys("EE");
    edit(0x300);
    EXPECT_EQ(p.buffer[0x300 + 23 * 16 + 15], 0x7E);
    EXPECT_EQ(p.buffer[0x300 + 24 * 16], 0xE0);  // the row that scrolled in
    expect_page(0x310);
}

TEST_F(EditScreen, CtrlXTogglesBetweenDigitsAndCharacters) {
    move(scan::kDown);
    b.keys.press(kCtrlX);
    keys("A");
    b.keys.press(platform::key::kBackspace);  // stored like any other key
    b.keys.press(platform::key::kTab);
    b.keys.press(kCtrlX);  // back to the first digit of the row
    keys("C");
    edit(0x400);
    EXPECT_EQ(p.buffer[0x410], 0xC1);
    EXPECT_EQ(p.buffer[0x411], 0x08);
    EXPECT_EQ(p.buffer[0x412], 0x09);
    EXPECT_EQ(b.text(1, 7, 9), "C1 08 09 ");
    EXPECT_EQ(b.text(1, 57, 3), "...");

    move(scan::kEnd);
    b.keys.press(kCtrlX);
    move(scan::kRight, 15);
    keys("xy");  // the last character of row 23 goes on to the first of a scrolled-in row
    edit(0x400);
    EXPECT_EQ(p.buffer[0x400 + 23 * 16 + 15], 'x');
    EXPECT_EQ(p.buffer[0x400 + 24 * 16], 'y');
    EXPECT_EQ(b.text(23, 7, 2), "79");
}

TEST_F(EditScreen, CursorKeys) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> moves;
        bool ascii;
        std::uint32_t changed;  // the one byte that the probe key changes
        std::uint32_t page;     // the window's first line afterwards
    };
    const Case cases[] = {
        {"down", {scan::kDown}, false, 0x1010, 0x1000},
        {"up at the top scrolls", {scan::kUp}, false, 0xFF0, 0xFF0},
        {"down at the bottom scrolls", {scan::kEnd, scan::kDown}, false, 0x1180, 0x1010},
        {"home", {scan::kDown, scan::kDown, scan::kHome}, false, 0x1000, 0x1000},
        {"left wraps to the previous row", {scan::kDown, scan::kLeft}, false, 0x100F, 0x1000},
        {"right", {scan::kRight, scan::kRight}, false, 0x1001, 0x1000},
        {"page down", {scan::kDown, scan::kPageDown}, false, 0x1150, 0x1140},
        {"page up", {scan::kPageUp}, false, 0xEC0, 0xEC0},
        {"other keys do nothing", {scan::kF1, scan::kInsert}, false, 0x1000, 0x1000},
        {"ascii left wraps", {scan::kLeft}, true, 0xFFF, 0xFF0},
        {"ascii right", {scan::kRight, scan::kRight, scan::kRight}, true, 0x1003, 0x1000},
    };
    for (const Case& c : cases) {
        Bench fresh;
        if (c.ascii) fresh.keys.press(kCtrlX);
        for (std::uint8_t m : c.moves) fresh.keys.press_extended(m);
        fresh.keys.press(c.ascii ? '#' : '0');  // the probe: a digit 0 or the character #
        fresh.keys.press(kEscape);
        Buffer& buffer = fresh.programmer.buffer;
        buffer.fill(0xFF);
        edit_buffer(fresh.programmer.console, buffer, 0x1000);
        EXPECT_NE(buffer[c.changed], 0xFF) << c.name;
        EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 0xFF), 0xFFFF) << c.name;
        EXPECT_EQ(fresh.text(0, 0, 5), listing_line(buffer, c.page).substr(0, 5)) << c.name;
    }
}

TEST_F(EditScreen, PageDownOverlapsByFourLines) {
    move(scan::kPageDown);
    edit(0x2000);
    expect_page(0x2140);
    EXPECT_EQ(b.text(0, 0, 5), "02140");  // was row 20 of the first page
}

TEST_F(EditScreen, TheWindowStaysWithinTheBuffer) {
    // At the start: nothing above address 0.
    move(scan::kUp);
    move(scan::kPageUp);
    move(scan::kLeft);
    keys("3");
    edit(0);
    EXPECT_EQ(p.buffer[0], 0x30);
    expect_page(0);

    // An address beyond the buffer opens the last page with the cursor on the last line.
    keys("1");
    edit(0xFFFFFFFF);
    expect_page(0xFE80);
    EXPECT_EQ(p.buffer[0xFFF0], 0x10);

    move(scan::kEnd);
    move(scan::kDown);
    move(scan::kPageDown);
    move(scan::kRight, 31);
    keys("AB");  // the last digit of the buffer; the cursor stays there
    edit(0xFFF5);
    expect_page(0xFE80);
    EXPECT_EQ(p.buffer[0xFFFF], 0xFB);

    b.keys.press(kCtrlX);
    move(scan::kEnd);
    move(scan::kRight, 15);
    keys("yz");
    edit(0xFF00);
    EXPECT_EQ(p.buffer[0xFFFF], 'z');
    EXPECT_EQ(p.buffer[0xFFFE], 0xFE);
}
