/*
 * Drives each selection menu through a scripted keyboard on a bench started up at port 0x2A0. Each
 * run checks the screen text, the status panel, the chosen programmer field and the writes to the
 * latch port. A table of menu cases lets the key-acceptance and close-key checks run over every
 * menu alike. The remaining tests pin the drawn lines, the panel and card updates after a family
 * or type change, the zone reset and its checksum, the NSCMOS refusal, the one-socket model and
 * the main menu's letter keys.
 */
#include "control/catalogue/menus.h"

#include <gtest/gtest.h>

#include "control/catalogue/derived_parameters.h"
#include "control/catalogue/panels.h"
#include "control/catalogue/target_zone_dialog.h"
#include "control/screen/main_menu.h"
#include "tests/support/bench.h"

using namespace control;
using platform::key::kEnter;
using platform::key::kEscape;
using platform::key::kLineFeed;
using test_support::Bench;

namespace {

// The card base 0x2A0 plus 4: the port whose writes carry the Vpp level and the pin routing.
constexpr std::uint16_t kLatchPort = 0x2A4;

// A bench with the card at rest at 0x2A0 and the selection derived, as after start-up.
struct MenuBench : Bench {
    // start_up takes the card through its rest state and first configuration. Clearing the log
    // afterwards leaves each test with only the port accesses its own menu causes.
    explicit MenuBench(Model model = Model::Four) : Bench(model) {
        start_up(programmer);
        ports.accesses.clear();
    }
    // Values written to the latch port, in the order they were written.
    std::vector<std::uint8_t> latch_writes() const {
        std::vector<std::uint8_t> out;
        for (const auto& a : ports.accesses)
            if (a.write && a.port == kLatchPort) out.push_back(a.value);
        return out;
    }
    // The menus draw in rows 10 to 23, columns 40 to 79; all spaces there means the menu erased
    // its box on closing.
    bool window_blank() const {
        for (int row = 10; row <= 23; ++row)
            if (text(row, 40, 40) != std::string(40, ' ')) return false;
        return true;
    }
    // Tests clear rows 0 to 9 from column 40 before each key, so this text is back only if the
    // menu redrew the status panel.
    bool status_panel_drawn() const { return text(1, 41, 6) == "* MFR."; }
};

using Menu = void (*)(Programmer&);

// The menu runs with family set as the current prefix; chosen reads the field that an accepted key
// must set.
struct MenuCase {
    const char* name;
    Menu menu;
    Prefix family;
    std::string_view valid;                      // the accepted keys, upper case
    std::uint16_t (*chosen)(const Programmer&);  // the field the menu sets
    int offset;                                  // field = key's value - offset
    bool device;                                 // the choice reconfigures the card
};

// The master socket field is zero-based, hence offset 1: key 4 stores 3. The socket count is
// stored as typed.
const MenuCase kMenus[] = {
    {"prefix", select_prefix, 0, "012", [](const Programmer& p) { return p.settings.prefix; }, 0,
     true},
    {"type 27/27C", select_type, 0, "0123456789ABC",
     [](const Programmer& p) { return p.settings.type_index[0]; }, 0, true},
    {"type 87C", select_type, 1, "01", [](const Programmer& p) { return p.settings.type_index[1]; },
     0, true},
    {"type NMC27C", select_type, 2, "0123456789",
     [](const Programmer& p) { return p.settings.type_index[2]; }, 0, true},
    {"algorithm 27/27C", select_algorithm, 0, "0123",
     [](const Programmer& p) { return p.settings.algorithm[0]; }, 0, true},
    {"algorithm 87C", select_algorithm, 1, "0123",
     [](const Programmer& p) { return p.settings.algorithm[1]; }, 0, true},
    {"socket count", select_socket_count, 0, "1234",
     [](const Programmer& p) { return p.sockets.working_count; }, 0, false},
    {"master socket", select_master_socket, 0, "1234",
     [](const Programmer& p) { return p.sockets.master; }, 1, false},
};

// Digits give 0 to 9 and upper-case letters give 10 up, so C gives 12. Callers pass only folded,
// upper-case keys.
int key_value(int key) {
    return key <= '9' ? key - '0' : key - 'A' + 10;
}

}  // namespace

// Each menu takes exactly its keys, in either case; each accepted key shows in the status
// panel at once and, for the device menus, reaches the card.
TEST(Menus, AcceptExactlyTheirKeys) {
    // Besides digits and letters in both cases, the list holds the characters next to each range
    // ('/', ':', '@', '[', '`', '{'), DEL, high bytes, tab and backspace, so the menus' range
    // edges are probed.
    const std::string candidates =
        "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz !/:@[`{~\x7F\x80\xFF\t\b";
    for (const MenuCase& m : kMenus) {
        MenuBench b;
        Programmer& p = b.programmer;
        p.settings.prefix = m.family;
        for (char ch : candidates) {
            // Going through uint8_t turns the high bytes into 128 and 255 instead of negative
            // values.
            const int key = static_cast<std::uint8_t>(ch);
            const int upper = key >= 'a' && key <= 'z' ? key - 32 : key;
            const bool valid = m.valid.find(static_cast<char>(upper)) != std::string_view::npos;
            SCOPED_TRACE(::testing::Message() << m.name << " key " << key);
            // A valid key changes the prefix itself, so it is reset to keep every key starting
            // from family 0.
            if (m.name == std::string_view("prefix")) p.settings.prefix = 0;
            // Clearing the panel area makes status_panel_drawn report only what this key caused.
            clear_window(p.console, 0, 40, 9, 79);
            b.ports.accesses.clear();
            // An accepted key leaves the menu open, so Escape is queued to close it. A pending
            // count of zero then shows the menu read both keys.
            b.keys.press(key);
            b.keys.press(kEscape);
            m.menu(p);
            EXPECT_EQ(b.keys.pending(), 0u);
            EXPECT_TRUE(b.window_blank());
            EXPECT_EQ(b.status_panel_drawn(), valid);
            // Only the device menus touch the card, and only once a key is accepted.
            EXPECT_EQ(!b.latch_writes().empty(), valid && m.device);
            if (valid) {
                // With the lower-case key c on the 27/27C type menu, the key folds to C and
                // key_value gives 12, so type_index[0] must be 12.
                EXPECT_EQ(m.chosen(p), key_value(upper) - m.offset);
            }
        }
    }
}

TEST(Menus, CloseOnReturnLineFeedAndEscapeAndSwallowExtendedKeys) {
    for (const MenuCase& m : kMenus) {
        for (int close : {kEnter, kLineFeed, kEscape}) {
            SCOPED_TRACE(::testing::Message() << m.name << " closed by " << close);
            MenuBench b;
            Programmer& p = b.programmer;
            p.settings.prefix = m.family;
            const std::uint16_t before = m.chosen(p);
            // Scan codes that would be a valid choice and a carriage return as plain keys.
            b.keys.press_extended('1');
            b.keys.press_extended(0x0D);
            b.keys.press(close);
            m.menu(p);
            EXPECT_EQ(b.keys.pending(), 0u);
            EXPECT_TRUE(b.window_blank());
            EXPECT_FALSE(b.status_panel_drawn());
            EXPECT_EQ(m.chosen(p), before);
            // Closing without a choice leaves the card untouched: not even a read.
            EXPECT_TRUE(b.ports.accesses.empty());
        }
    }
}

TEST(Menus, ShowTheirLinesAndWipeTheEchoOfARefusedKey) {
    struct Case {
        Menu menu;
        Prefix family;
        std::vector<std::pair<int, std::string_view>> lines;  // screen row 10 on, column 40 on
    };
    const Case cases[] = {
        {select_prefix,
         0,
         {{10, "\xDA\xC4\xC4\xC4\xC4   PREFIX SELECT   \xC4"},
          {11,
           "\xB3"
           "0.27/27C general EPROM "},
          {12,
           "\xB3"
           "1.87C    address latched EPROM "},
          {13,
           "\xB3"
           "2.NMC27C NS CMOS EPROM "}}},
        {select_type,
         0,
         {{10, "\xDA\xC4\xC4\xC4\xC4   TYPE SELECT   \xC4"},
          {11,
           "\xB3"
           "0.x16  25V         9.x256  12.5V "},
          {12,
           "\xB3"
           "1.x16B  12.5V      A.x256HV  21V "},
          {13,
           "\xB3"
           "2.x32  25V         B.x512  12.5V "},
          {14,
           "\xB3"
           "3.x32A  21V        C.x512HV  21V "},
          {15,
           "\xB3"
           "4.x32B  12.5V                    "},
          {19,
           "\xB3"
           "8.x128A  12.5V                   "}}},
        {select_type,
         1,
         {{11,
           "\xB3"
           "0.x64  12.5V                     "},
          {12,
           "\xB3"
           "1.x256  12.5V                    "},
          {13,
           "\xB3"
           "                                 "}}},
        {select_type,
         2,
         {{11,
           "\xB3"
           "0.x16B  13.0V      9.x64  12.5V "},
          {15,
           "\xB3"
           "4.xCP128  13.0V                  "}}},
        {select_algorithm,
         0,
         {{10, "\xDA\xC4\xC4\xC4\xC4 PGM SPEED,ALGO : \xC4"},
          {11,
           "\xB3"
           "0.NORMAL: 50ms per byte "},
          {12,
           "\xB3"
           "          5Vcc,default Vpp "},
          {13,
           "\xB3"
           "1.INTL  : 1ms retry 50 times "},
          {14,
           "\xB3"
           "          6Vcc,default Vpp,intellegent"},
          {15,
           "\xB3"
           "2.QUICK : 0.1ms retry 50 times "},
          {16,
           "\xB3"
           "          6.25Vcc,12.75Vpp,quick pulse"},
          {17,
           "\xB3"
           "                   "}}},
        {select_socket_count,
         0,
         {{10, "\xDA\xC4\xC4\xC4\xC4 Quantity of working socket : \xC4"},
          {11,
           "\xB3"
           "There are 4 sockets on this model. "},
          {12,
           "\xB3"
           "How many sockets will be working ? "},
          {13,
           "\xB3"
           "1. 1 socket "},
          {16,
           "\xB3"
           "4. 4 sockets "}}},
        {select_master_socket,
         0,
         {{10, "\xDA\xC4\xC4\xC4\xC4 Assign master socket : \xC4"},
          {11,
           "\xB3"
           "There are 4 sockets on this model. "},
          {12,
           "\xB3"
           "Which socket will be the master ? "},
          {13,
           "\xB3"
           "1. Socket NO.1 "},
          {16,
           "\xB3"
           "4. Socket NO.4 "}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.front().second);
        MenuBench b;
        b.programmer.settings.prefix = c.family;
        b.keys.press('x');  // refused: echoed, then wiped by the renewed prompt
        // With only x queued, the menu waits for another key and the keyboard throws, so the
        // screen is read while the menu is still open.
        EXPECT_THROW(c.menu(b.programmer), platform::KeysExhausted);
        for (const auto& [row, text] : c.lines)
            EXPECT_EQ(b.text(row, 40, static_cast<int>(text.size())), text) << "row " << row;
        // Every menu ends with this footer in rows 21 to 23.
        EXPECT_EQ(b.text(21, 40, 27), "\xB3  <CR> back to main menu. ");
        EXPECT_EQ(b.text(22, 40, 40), "\xB3  SELECT NUMBER ?" + std::string(21, ' ') + "\xB3");
        EXPECT_EQ(b.text(23, 40, 2), "\xC0\xC4");
    }
}

TEST(Menus, FamilyAndTypeShowAtOnceInBothPanelsAndOnTheCard) {
    MenuBench b;
    Programmer& p = b.programmer;
    // Lower-case c picks type C, x512HV, of family 0; Enter closes the menu.
    b.keys.type("c");
    b.keys.press(kEnter);
    select_type(p);
    EXPECT_EQ(b.text(2, 41, 15), "* TYPE: x512HV ");
    EXPECT_EQ(b.text(3, 41, 12), "  VPP : 21V ");
    // The zone is reset to the whole 64 KB part, so both ends show FFFF.
    EXPECT_EQ(b.text(7, 41, 30), " end   adr: FFFF -------- FFFF");
    EXPECT_EQ(b.latch_writes(), (std::vector<std::uint8_t>{0x0E, 0x02}));  // 21V, no routing
    EXPECT_EQ(b.card.vpp_level_mv(), 21000);

    b.ports.accesses.clear();
    b.keys.type("2");
    b.keys.press(kEscape);
    select_prefix(p);
    EXPECT_EQ(b.text(1, 41, 15), "* MFR.: NMC27C ");
    EXPECT_EQ(b.text(2, 41, 12), "* TYPE: x64 ");
    EXPECT_EQ(b.text(3, 41, 14), "  VPP : 13.0V ");
    EXPECT_EQ(b.text(3, 60, 16), "* ALGO. : NSCMOS");
    EXPECT_EQ(b.text(7, 41, 30), " end   adr: 1FFF -------- 1FFF");
    EXPECT_EQ(b.latch_writes(), (std::vector<std::uint8_t>{0x01, 0x0D}));  // 13.0V, 8 KB routing
    // The simulated card's latch agrees with the last value written.
    EXPECT_EQ(b.card.latch(), 0x0D);
    EXPECT_EQ(b.card.vpp_level_mv(), 13000);

    // Back to the first family: its type is still the one chosen.
    b.keys.type("0");
    b.keys.press(kEscape);
    select_prefix(p);
    EXPECT_EQ(b.text(2, 41, 15), "* TYPE: x512HV ");
    // Going back to family 0 writes its x512HV configuration again, ending on the same latch value
    // as when that type was first chosen.
    EXPECT_EQ(p.card.shadow.latch, 0x02);
}

TEST(Menus, SameChoiceAgainResetsTheZoneAndRenewsItsSum) {
    MenuBench b;
    Programmer& p = b.programmer;
    // With every byte set to 1, the checksum of a zone equals its length: an 8 KB zone sums to
    // 0x2000.
    p.buffer.fill(1);
    // A narrowed zone with a checksum that no longer matches it.
    p.zone = {0x100, 0x1FF, 0x10, 0x10F, 0x100};
    b.keys.type("0");
    b.keys.press(kEscape);
    select_prefix(p);
    EXPECT_EQ(p.zone.buffer_end, 0x1FFFu);
    EXPECT_EQ(p.zone.checksum, 0x2000);
    EXPECT_EQ(b.text(8, 41, 16), " check sum: 2000");

    p.zone = {0x100, 0x1FF, 0x10, 0x10F, 0x100};
    // Choosing the current type again still resets the zone and recomputes its checksum.
    b.keys.type("6");  // the type already chosen
    b.keys.press(kEscape);
    select_type(p);
    EXPECT_EQ(p.zone.buffer_start, 0u);
    EXPECT_EQ(p.zone.device_start, 0u);
    EXPECT_EQ(p.zone.checksum, 0x2000);
}

// The algorithm menu leaves the zone panel as it was, although the zone in effect is reset;
// the checksum follows the reset zone so that the next redraw shows a matching pair.
TEST(Menus, AlgorithmChangeResetsTheZoneBehindAStalePanel) {
    MenuBench b;
    Programmer& p = b.programmer;
    p.buffer.fill(1);
    p.zone = {0x100, 0x1FF, 0, 0xFF, 0x100};
    draw_zone_panel(p.console, p.zone);
    // Key 3 is INTR. Because it is a fast algorithm, the level becomes row 1 (13.0V), and with the
    // 8 KB routing 0x0C both latch writes are 0x0D.
    b.keys.type("3");
    b.keys.press(kEscape);
    select_algorithm(p);
    EXPECT_EQ(b.text(3, 60, 15), "* ALGO. : INTR ");
    EXPECT_EQ(b.text(3, 41, 14), "  VPP : 13.0V ");
    EXPECT_EQ(b.latch_writes(), (std::vector<std::uint8_t>{0x0D, 0x0D}));
    EXPECT_EQ(b.text(7, 41, 30), " end   adr: 01FF -------- 00FF");  // stale on purpose
    EXPECT_EQ(p.zone.buffer_start, 0u);
    EXPECT_EQ(p.zone.buffer_end, 0x1FFFu);
    EXPECT_EQ(p.zone.checksum, 0x2000);

    // A full redraw brings the zone panel back in line with the reset zone.
    full_redraw(p);
    EXPECT_EQ(b.text(7, 41, 30), " end   adr: 1FFF -------- 1FFF");
    EXPECT_EQ(b.text(8, 41, 16), " check sum: 2000");
}

TEST(Menus, NsCmosAlgorithmIsRefusedAndOneKeyCloses) {
    MenuBench b;
    Programmer& p = b.programmer;
    p.settings.prefix = 2;
    // No key is queued, so the throw shows the refusal waits for one key, with the list still
    // drawn.
    EXPECT_THROW(select_algorithm(p), platform::KeysExhausted);
    EXPECT_EQ(b.text(22, 40, 34), "\xB3Program speed can not be changed ");
    EXPECT_EQ(b.text(11, 41, 24), "0.NORMAL: 50ms per byte ");

    // Any single key, plain or extended, closes the refusal without changing the algorithm or
    // touching the card.
    for (bool extended : {false, true}) {
        MenuBench fresh;
        fresh.programmer.settings.prefix = 2;
        if (extended)
            fresh.keys.press_extended(platform::scan::kUp);  // consumed whole
        else
            fresh.keys.press('1');
        select_algorithm(fresh.programmer);
        EXPECT_EQ(fresh.keys.pending(), 0u);
        EXPECT_TRUE(fresh.window_blank());
        EXPECT_EQ(fresh.programmer.settings.algorithm[2], ALGO_NSCMOS);
        EXPECT_TRUE(fresh.ports.accesses.empty());
    }
}

TEST(Menus, SocketMenusExistOnlyOnTheFourSocketModel) {
    MenuBench b;
    b.keys.type("1");
    b.keys.press(kEscape);
    select_socket_count(b.programmer);
    b.keys.type("4");
    b.keys.press(kEscape);
    select_master_socket(b.programmer);
    // The stored master 3 is shown one-based, as NO.4.
    EXPECT_EQ(b.text(1, 60, 12), "* Q'TY  : 1 ");
    EXPECT_EQ(b.text(2, 60, 15), "* MASTER: NO.4 ");

    MenuBench one(Model::One);
    one.keys.type("4");
    one.keys.press(kEscape);
    for (Menu menu : {select_socket_count, select_master_socket}) menu(one.programmer);
    // On the one-socket model, W and G only return to the prompt. The queued 4 and Escape stay
    // unread, which shows neither menu took a key.
    for (int key : {'W', 'G'}) EXPECT_EQ(dispatch_key(one.programmer, key), AfterKey::Prompt);
    EXPECT_EQ(one.keys.pending(), 2u);
    EXPECT_EQ(one.programmer.sockets.working_count, 1);
    EXPECT_EQ(one.programmer.sockets.master, 0);
    EXPECT_TRUE(one.window_blank());
}

TEST(Menus, MainMenuKeysOpenThem) {
    Bench b;
    // M, T and S pick the 87C family, its x256 type and the QUICK algorithm. W and G set two
    // working sockets and socket 3 as master, stored as 2. Each menu is closed by Escape. Z feeds
    // the zone dialog 10 and 1f before its returns, and q leaves the loop.
    b.keys.type(
        "m1\x1b"
        "t1\x1b"
        "s2\x1b"
        "w2\x1b"
        "g3\x1b"
        "z10\r1f\r\r\r"
        "q");
    start_up(b.programmer);
    run_menu_loop(b.programmer);
    EXPECT_EQ(b.keys.pending(), 0u);
    const Programmer& p = b.programmer;
    EXPECT_EQ(p.settings.prefix, 1);
    EXPECT_EQ(p.settings.type_index[1], 1);
    EXPECT_EQ(p.settings.algorithm[1], ALGO_QUICK);
    EXPECT_EQ(p.sockets.working_count, 2);
    EXPECT_EQ(p.sockets.master, 2);
    EXPECT_EQ(p.zone.buffer_start, 0x10u);
    EXPECT_EQ(p.zone.buffer_end, 0x1Fu);
    EXPECT_EQ(p.card.shadow.latch, 0x09);  // 13.0V for QUICK, 32 KB routing
    EXPECT_EQ(b.text(3, 60, 15), "* ALGO. : QUICK");
}
