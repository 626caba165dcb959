#include "platform/screen.h"

#include <gtest/gtest.h>

using platform::Screen;

TEST(ScreenTeletype, WritesAtCursorAndAdvances) {
    Screen s;
    s.set_cursor(3, 10);
    s.put_text("AB");
    EXPECT_EQ(s.text(3, 10, 2), "AB");
    EXPECT_EQ(s.cursor_column(), 12);
    EXPECT_EQ(s.cell(3, 10).attribute, 7);
}

TEST(ScreenTeletype, ControlCharacters) {
    Screen s;
    s.set_cursor(2, 5);
    s.put_text("XY\rZ");  // CR returns to column 0 of the same row
    EXPECT_EQ(s.text(2, 0, 1), "Z");
    EXPECT_EQ(s.cursor_row(), 2);

    s.put_text("\n");  // LF acts as CR+LF
    EXPECT_EQ(s.cursor_row(), 3);
    EXPECT_EQ(s.cursor_column(), 0);

    s.put_text("abc\b");  // BS moves left without erasing
    EXPECT_EQ(s.cursor_column(), 2);
    EXPECT_EQ(s.text(3, 0, 3), "abc");

    s.put_text("\a\a");  // BEL rings, writes nothing, does not move
    EXPECT_EQ(s.bell_count(), 2);
    EXPECT_EQ(s.cursor_column(), 2);

    s.put_text("\t");  // TAB to the next multiple of 8
    EXPECT_EQ(s.cursor_column(), 8);
}

TEST(ScreenTeletype, WrapsAtColumn80AndScrollsAtBottom) {
    Screen s;
    s.set_cursor(0, 0);
    s.put_text("top");
    s.set_cursor(24, 78);
    s.put_text("12");  // fills the last cell: wraps, and the wrap scrolls the whole screen
    EXPECT_EQ(s.cursor_row(), 24);
    EXPECT_EQ(s.cursor_column(), 0);
    EXPECT_EQ(s.text(23, 78, 2), "12");
    EXPECT_EQ(s.row_text(24), std::string(80, ' '));
    EXPECT_NE(s.text(0, 0, 3), "top");  // row 0 scrolled away
    s.put_text("3");
    EXPECT_EQ(s.text(24, 0, 1), "3");
}

TEST(ScreenRectangles, ScrollAndBlankKeepOutsideCells) {
    Screen s;
    for (int r = 0; r < 5; ++r) {
        s.set_cursor(r, 0);
        s.put_text(std::string(10, static_cast<char>('a' + r)));
    }
    s.scroll_up(1, 2, 3, 5, 1);
    EXPECT_EQ(s.row_text(1).substr(0, 10), "bbccccbbbb");
    EXPECT_EQ(s.row_text(3).substr(0, 10), "dd    dddd");
    s.scroll_down(1, 2, 3, 5, 1);
    EXPECT_EQ(s.row_text(1).substr(0, 10), "bb    bbbb");
    EXPECT_EQ(s.row_text(2).substr(0, 10), "cccccccccc");
    s.scroll_up(0, 0, 0, 0, 0);  // one cell
    EXPECT_EQ(s.row_text(0).substr(0, 3), " aa");
    EXPECT_EQ(s.cell(0, 0).attribute, 7);
}
