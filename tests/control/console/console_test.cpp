/*
 * Tests the console's line input, hex parsers, frame and window drawing, and timed pauses against
 * a simulated bench. After each call the test checks the bench's scripted keys, screen text, bell
 * count and clocks. Keys are queued before read_line runs, because it takes them from the script
 * until Enter or Escape.
 */
#include "control/console/console.h"

#include <gtest/gtest.h>

#include "tests/support/bench.h"

using namespace control;
using platform::key::kBackspace;
using platform::key::kEnter;
using platform::key::kEscape;

namespace {

// c refers to the bench's own console. Members are built in declaration order, so bench must come
// first for the reference to bind to a constructed object.
struct ConsoleTest : ::testing::Test {
    test_support::Bench bench;
    Console& c = bench.programmer.console;
};

}  // namespace

// With size 5 at most four characters fit. A to D are kept, E rings the bell and is dropped,
// Backspace removes D, and x takes its place. The call returns 4, and the erased cell is drawn as
// a space.
TEST_F(ConsoleTest, ReadLineKeepsAtMostSizeMinusOneCharacters) {
    bench.keys.type("ABCDE");  // the fifth key does not fit into size 5
    bench.keys.press(kBackspace);
    bench.keys.type("x");
    bench.keys.press(kEnter);
    set_cursor(c, 3, 10);
    std::string text;
    EXPECT_EQ(read_line(c, text, 5), 4);
    EXPECT_EQ(text, "ABCx");
    EXPECT_EQ(bench.bells(), 1);
    EXPECT_EQ(bench.text(3, 10, 5), "ABCx ");
}

// Escape discards the typed 12 and returns the single escape character with length 1.
TEST_F(ConsoleTest, ReadLineEscapeAbandonsWhateverWasTyped) {
    bench.keys.type("12");
    bench.keys.press(kEscape);
    std::string text;
    EXPECT_EQ(read_line(c, text, 5), 1);
    EXPECT_EQ(text, "\x1b");
}

// Only the two letters reach the text, and only the backspace after them changes it, which leaves
// the cursor at column 1.
TEST_F(ConsoleTest, ReadLineControlKeysAndExtendedKeys) {
    bench.keys.press(kBackspace);  // on an empty input: nothing, no sound
    bench.keys.press('\t');        // other control keys are dropped silently
    bench.keys.press_extended(platform::scan::kLeft);
    bench.keys.type("ab");
    bench.keys.press(kBackspace);  // erases on the screen too
    bench.keys.press(kEnter);
    set_cursor(c, 0, 0);
    std::string text;
    EXPECT_EQ(read_line(c, text, 10), 1);
    EXPECT_EQ(text, "a");
    EXPECT_EQ(bench.bells(), 0);
    EXPECT_EQ(bench.text(0, 0, 2), "a ");
    EXPECT_EQ(bench.screen.cursor_column(), 1);
}

// Size 3 holds two characters; once the input is full, even the dropped tab rings, giving one
// bell.
TEST_F(ConsoleTest, ReadLineFullInputBeepsEvenForControlKeys) {
    bench.keys.type("12");
    bench.keys.press('\t');
    bench.keys.press(kEnter);
    std::string text;
    EXPECT_EQ(read_line(c, text, 3), 2);
    EXPECT_EQ(bench.bells(), 1);
}

// Both parsers read hex digits from the start and stop at the first other character, so a leading
// space, a 0x prefix or a sign gives 0. The 32-bit parser stops after eight digits and the 16-bit
// one after four, so ABCDEF gives 0xABCD rather than its low bits.
TEST(HexParsers, LeadingDigitsOnly) {
    struct Case {
        const char* text;
        std::uint32_t hex32;
        std::uint16_t hex16;
    };
    for (const Case& k : {Case{"1aF", 0x1AF, 0x1AF}, Case{"12G4", 0x12, 0x12}, Case{"", 0, 0},
                          Case{"ABCDEF", 0xABCDEF, 0xABCD}, Case{"123456789", 0x12345678, 0x1234},
                          Case{" 12", 0, 0}, Case{"0x12", 0, 0}, Case{"-1", 0, 0}}) {
        EXPECT_EQ(parse_hex32(k.text), k.hex32) << k.text;
        EXPECT_EQ(parse_hex16(k.text), k.hex16) << k.text;
    }
}

// The frame spans rows 5 to 8 and columns 5 to 10 inclusive, so each checked row is six cells
// wide; text written inside it beforehand is kept.
TEST_F(ConsoleTest, FramesDrawEdgesAndLeaveTheInside) {
    set_cursor(c, 6, 6);
    put_text(c, "in");
    draw_double_frame(c, 5, 5, 8, 10);
    EXPECT_EQ(bench.text(5, 5, 6), "\xC9\xCD\xCD\xCD\xCD\xBB");
    EXPECT_EQ(bench.text(6, 5, 6), "\xBAin  \xBA");
    EXPECT_EQ(bench.text(8, 5, 6), "\xC8\xCD\xCD\xCD\xCD\xBC");

    draw_single_frame(c, 0, 0, 1, 3);  // two rows: corners and edges only
    EXPECT_EQ(bench.text(0, 0, 4), "\xDA\xC4\xC4\xBF");
    EXPECT_EQ(bench.text(1, 0, 4), "\xC0\xC4\xC4\xD9");
}

// Bounds are inclusive: row 2, column 1 to row 2, column 1 clears only the cell holding b.
TEST_F(ConsoleTest, ClearWindowOfOneCell) {
    set_cursor(c, 2, 0);
    put_text(c, "abc");
    clear_window(c, 2, 1, 2, 1);
    EXPECT_EQ(bench.text(2, 0, 3), "a c");
}

// Each millisecond advances the bench clock by kUnitNs, and zero or negative delays return without
// waiting. beep3 rings three times with a 63-unit pause per bell.
TEST_F(ConsoleTest, DelayAndBeep) {
    std::uint64_t before = bench.clock.now_ns();
    delay_ms(c, 200);
    EXPECT_EQ(bench.clock.now_ns() - before, 200 * kUnitNs);
    before = bench.clock.now_ns();
    delay_ms(c, 0);
    delay_ms(c, -5);
    EXPECT_EQ(bench.clock.now_ns(), before);

    beep3(c);
    EXPECT_EQ(bench.bells(), 3);
    EXPECT_EQ(bench.clock.now_ns() - before, 3 * 63 * kUnitNs);
}

// Pauses for the operator run on the operator's clock, with the screen drawn first; the
// settling waits stay on the card's.
TEST(ConsolePauses, RunOnTheOperatorsClockAfterTheScreenIsDrawn) {
    // Timing takes the card clock first and the operator clock second; the test tells them apart
    // by which one advances.
    platform::Screen screen;
    platform::ScriptedKeyboard keys;
    platform::VirtualBiosClock card_clock, operator_clock;
    Timing timing(card_clock, operator_clock);
    Console c{screen, keys, timing};
    std::vector<std::pair<std::uint64_t, std::string>> drawn;  // operator time, row 3
    // Every screen flush records the operator time and row 3, showing what was drawn when each
    // pause began.
    screen.set_flush_listener([&] { drawn.emplace_back(operator_clock.now_ns(), screen.row_text(3)); });

    print_at(c, 3, 0, "message");
    operator_pause(c, 200);
    clear_window(c, 3, 0, 3, 79);
    // Only the pause flushes: the message is on screen at operator time 0, and the clear after it
    // is not flushed.
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].first, 0u);
    EXPECT_EQ(drawn[0].second.substr(0, 7), "message");
    EXPECT_EQ(operator_clock.now_ns(), 200 * kUnitNs);

    beep3(c);
    EXPECT_EQ(drawn.size(), 4u);  // before each bell's pause
    EXPECT_EQ(operator_clock.now_ns(), (200 + 3 * 63) * kUnitNs);
    // delay_ms is a settling wait, so it advances only the card clock and leaves the operator
    // clock at 389 units.
    delay_ms(c, 200);
    EXPECT_EQ(card_clock.now_ns(), 200 * kUnitNs);
    EXPECT_EQ(operator_clock.now_ns(), (200 + 3 * 63) * kUnitNs);
}
