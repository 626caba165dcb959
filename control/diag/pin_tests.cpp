/*
 * Runs the six pin procedures of the testing screen. Each one opens the shared window with its
 * TestScreen. It then passes run_test_steps a lambda that prints the step's expected reading and
 * writes the matching signal state to the card. Step tables are indexed by step - 1, because
 * run_test_steps counts from 1 up to the screen's step count, and each table has exactly that many
 * rows. On leaving, every procedure switches its supplies off and calls card_idle; those that
 * touched the latch or the settings also reapply the socket configuration.
 */
#include <array>
#include <span>
#include <string>

#include "control/catalogue/derived_parameters.h"
#include "control/diag/test_window.h"
#include "control/diag/testing.h"

namespace control {

namespace {

// The row under the first header. The OE screens fill both header rows, so OE prints its readings
// one row lower, at kStepRow + 1.
constexpr int kStepRow = 15;
constexpr int kTextColumn = 2;

constexpr std::string_view kLevelGround =
    "Ground is on PIN #14 of test socket. L:TTL LOW,  H:TTL HI";

// Test patterns no device operation uses go straight to the ports. The shadows keep the card's
// own state, from which card_idle and the socket configuration put it back afterwards.
void latch_pattern(Card& card, std::uint8_t keep, std::uint8_t set) {
    // The pattern is built from the configured shadow, not from the last value written. So a
    // routing bit set by one VCC step is gone in the next: step 2's LATCH_PIN26_VCC does not stay
    // on in step 3.
    card.io.out(card.ports.latch_port, static_cast<std::uint8_t>((card.shadow.latch & keep) | set));
}
void port_a_pattern(Card& card, std::uint8_t value) {
    card.io.out(card.ports.port_a, value);
}
void port_b_pattern(Card& card, std::uint8_t value) {
    card.io.out(card.ports.port_b, value);
}

// The Vpp level sits in bits 0-1, the only bits kKeepRouting clears, which is why the levels 0-3
// of kVppSteps and kOeVppLevel fit there. kKeepLevel also clears bits 2-5.
constexpr std::uint8_t kKeepLevel = 0xC3;         // latch: Vpp level kept, pin routing cleared
constexpr std::uint8_t kKeepRouting = 0xFC;       // latch: pin routing kept, Vpp level cleared
constexpr std::uint8_t kKeepControlLines = 0xF0;  // port A: supplies, strobe, CE; no socket

// Puts the latch back for the selected device. VCC, VPP, OE and ADDR need this because they write
// the latch or change the settings. CE and DATA write only ports A and B, so card_idle alone is
// enough for them.
void restore_configuration(Programmer& p) {
    apply_socket_configuration(p.card, p.settings, p.vpp_select);
}

// --- VCC ---

const TestScreen kVccScreen{"  VCC PIN testing  ",
                            5,
                            {"    PIN:  #28     #26     #23     #1   ", ""},
                            {"Ground is on PIN #14 of test socket. Tolerance is +/- 0.2V.", ""}};

// `raised` picks vcc_high over vcc_normal and is set only on the last step. `routing` is ORed into
// the latch after the routing bits are cleared, so step 1 (routing 0) routes nothing to pins 26,
// 23 or 1.
struct VccStep {
    std::string_view row;
    bool raised;
    std::uint8_t routing;
};
const std::array<VccStep, 5> kVccSteps{{
    {"          5.00V   0V      0V      0V   ", false, 0},
    {"          5.00V   5.00V   0V      0V   ", false, LATCH_PIN26_VCC},
    {"          5.00V   0V      4.30V   0V   ", false, LATCH_PIN23_SUPPLY},
    {"          5.00V   0V      0V      4.30V", false, LATCH_PIN1_SUPPLY},
    {"          6.15V   0V      0V      5.45V", true, LATCH_PIN1_SUPPLY},
}};

// --- VPP ---

const TestScreen kVppScreen{
    "  VPP PIN adjustment and testing  ",
    4,
    {"    PIN:  #23             #1", ""},
    {"and adjust specified VR.", "Ground is on PIN #14 of test socket. Tolerance is +/- 0.4V."}};

// `volts` goes on the step row and `adjuster` one row below it. `level` enters latch bits 0-1,
// going from 3 at 25.0 V down to 0 at 12.5 V.
struct VppStep {
    std::string_view volts;
    std::string_view adjuster;
    std::uint8_t level;
};
const std::array<VppStep, 4> kVppSteps{{
    {"          25.0V           25.0V", "         ADJ VR3          CHECK", 3},
    {"          21.0V           21.0V", "         ADJ VR1          CHECK", 2},
    {"          13.0V           13.0V", "         ADJ VR2          CHECK", 1},
    {"          12.5V           12.5V", "         ADJ VR4          CHECK", 0},
}};

// --- CE ---

const TestScreen kCeScreenFour{"  CE PIN testing  ",
                               2,
                               {"    PIN:  #20     of each test socket", ""},
                               {"Ground is on PIN #14 of test socket.", ""}};
const TestScreen kCeScreenOne{"  CE PIN testing  ",
                              2,
                              {"    PIN:  #20     of test socket", ""},
                              {"Ground is on PIN #14 of test socket.", ""}};

// --- OE ---

const TestScreen kOeScreenFour{
    "  OE PIN testing  ",
    5,
    {"    PIN:  #22     of each test socket Tn", "          T1         T2         T3         T4"},
    {"Ground is on PIN #14 of test socket.", ""}};
const TestScreen kOeScreenOne{"  OE PIN testing  ",
                              2,
                              {"    PIN:  #22     of test socket", "          Test socket"},
                              {"Ground is on PIN #14 of test socket.", ""}};

struct OeStep {
    std::string_view row;
    // A zero select marks the all-socket Vpp step. oe_pin_test uses that zero to decide whether
    // Vpp goes off first or comes on afterwards.
    std::uint8_t select;  // port A socket bits; none: Vpp on every pin 22
};
const std::array<OeStep, 5> kOeStepsFour{{
    {"         < 0.2V     > 4.0V     > 4.0V     > 4.0V", PA_SOCKET1},
    {"         > 4.0V     < 0.2V     > 4.0V     > 4.0V", PA_SOCKET2},
    {"         > 4.0V     > 4.0V     < 0.2V     > 4.0V", PA_SOCKET3},
    {"         > 4.0V     > 4.0V     > 4.0V     < 0.2V", PA_SOCKET4},
    {"         25.0V      25.0V      25.0V      25.0V ", 0},
}};
// The single socket's pin 22 goes high when the select moves to a socket that is not there.
const std::array<OeStep, 2> kOeStepsOne{{
    {"         < 0.2V", PA_SOCKET1},
    {"         > 4.0V", PA_SOCKET2},
}};
constexpr std::uint8_t kOeVppLevel = 3;  // 25.0 V

// --- DATA ---

const TestScreen kDataScreen{"  DATA PIN testing  ",
                             8,
                             {"    PIN:  #11  #12  #13  #15  #16  #17  #18  #19", ""},
                             {kLevelGround, ""}};

// D0 to D7 under their pins: line `low` L, the others H.
std::string data_step_row(int low) {
    // Row 47 wide, so the last letter lands at column 11 + 5 * 7 = 46. Both this row and the
    // header start at kTextColumn. Each letter therefore sits under the middle character of its
    // pin label: for example, low = 2 puts 'L' at column 21, under "#13".
    std::string row(47, ' ');
    for (int line = 0; line < 8; ++line) row[11 + 5 * line] = line == low ? 'L' : 'H';
    return row;
}

// --- ADDR ---

const TestScreen kAddrScreen{"  ADDR PIN testing  ",
                             16,
                             {"PIN:  #10 #9 #8 #7 #6 #5 #4 #3 #25 #24 #21 #23 #2 #26 #27 #1", ""},
                             {kLevelGround, ""}};

// A0 to A15 under their pins: line `high` H, the others L.
std::string addr_step_row(int high) {
    // Each column is the first digit of that line's pin label in the header row. For example,
    // column 7 is the '1' of "#10" and column 11 is the '9' of "#9".
    static constexpr std::array<int, 16> kColumns{7,  11, 14, 17, 20, 23, 26, 29,
                                                  32, 36, 40, 44, 48, 51, 55, 59};
    std::string row(60, ' ');
    for (int line = 0; line < 16; ++line) row[kColumns[line]] = line == high ? 'H' : 'L';
    return row;
}

// Family 0's "x512": a 64 KB device, so that pins 1, 23, 26 and 27 all carry address lines.
constexpr std::uint16_t kWholeAddressType = 0x0B;

}  // namespace

void vcc_pin_test(Programmer& p) {
    Console& c = p.console;
    Card& card = p.card;
    open_test_window(c, kVccScreen);
    run_test_steps(c, kVccScreen.steps, [&](int step) {
        const VccStep& s = kVccSteps[step - 1];
        print_at(c, kStepRow, kTextColumn, "%s", s.row);
        // Vcc goes off while the level, address and routing change and comes on last, so each step
        // powers up already in its final state.
        vcc_off(card);
        if (s.raised)
            vcc_high(card);
        else
            vcc_normal(card);
        address_reset(card);
        latch_pattern(card, kKeepLevel, s.routing);
        vcc_on(card);
    });
    vcc_off(card);
    card_idle(card);
    // Leaving from step 5 would otherwise keep the raised level; this puts Vcc back at normal
    // whichever step was shown last.
    vcc_normal(card);
    restore_configuration(p);
    close_test_window(c);
}

void vpp_pin_test(Programmer& p) {
    Console& c = p.console;
    Card& card = p.card;
    open_test_window(c, kVppScreen);
    run_test_steps(c, kVppScreen.steps, [&](int step) {
        const VppStep& s = kVppSteps[step - 1];
        print_at(c, kStepRow, kTextColumn, "%s", s.volts);
        print_at(c, kStepRow + 1, kTextColumn, "%s", s.adjuster);
        vpp_off(card);
        // The routing already in the shadow is kept, pins 23 and 1 are added, and the step's level
        // fills bits 0-1. Vpp is off during the write and on afterwards.
        latch_pattern(card, kKeepRouting, LATCH_PIN23_SUPPLY | LATCH_PIN1_SUPPLY | s.level);
        vpp_on(card);
    });
    vpp_off(card);
    card_idle(card);
    restore_configuration(p);
    close_test_window(c);
}

void ce_pin_test(Programmer& p) {
    Console& c = p.console;
    Card& card = p.card;
    const TestScreen& screen = p.model == Model::Four ? kCeScreenFour : kCeScreenOne;
    open_test_window(c, screen);
    run_test_steps(c, screen.steps, [&](int step) {
        const bool low = step == 1;
        print_at(c, kStepRow, kTextColumn, "%s", low ? "          < 0.2V" : "          > 4.0V");
        // Step 1 sets PA_CE and the screen expects under 0.2 V. Step 2 clears it and expects over
        // 4.0 V. The other port A bits come from the shadow.
        port_a_pattern(card, low ? static_cast<std::uint8_t>(card.shadow.port_a | PA_CE)
                                 : static_cast<std::uint8_t>(card.shadow.port_a & ~PA_CE));
    });
    card_idle(card);
    close_test_window(c);
}

void oe_pin_test(Programmer& p) {
    Console& c = p.console;
    Card& card = p.card;
    const bool four = p.model == Model::Four;
    const TestScreen& screen = four ? kOeScreenFour : kOeScreenOne;
    const std::span<const OeStep> steps =
        four ? std::span<const OeStep>(kOeStepsFour) : std::span<const OeStep>(kOeStepsOne);
    open_test_window(c, screen);
    run_test_steps(c, screen.steps, [&](int step) {
        const OeStep& s = steps[step - 1];
        print_at(c, kStepRow + 1, kTextColumn, "%s", s.row);
        // Vpp goes off before a socket's pin 22 is pulled low.
        if (s.select) vpp_off(card);
        port_a_pattern(
            card, static_cast<std::uint8_t>((card.shadow.port_a & kKeepControlLines) | s.select));
        if (!s.select) {
            latch_pattern(card, kKeepLevel, kOeVppLevel);
            vpp_on(card);
        }
    });
    vpp_off(card);
    card_idle(card);
    restore_configuration(p);
    close_test_window(c);
}

void data_pin_test(Programmer& p) {
    Console& c = p.console;
    Card& card = p.card;
    // The same flag must reach data_bus_output and data_bus_input, so the bus switch is undone the
    // way it was set.
    const bool lift_pin23 = lifts_pin23_on_bus_switch(p.settings);
    open_test_window(c, kDataScreen);
    data_bus_output(card, lift_pin23);
    run_test_steps(c, kDataScreen.steps, [&](int step) {
        print_at(c, kStepRow, kTextColumn, "%s", data_step_row(step - 1));
        // Step 3 writes ~0x04, which is 0xFB: D2 low and the rest high, matching data_step_row(2).
        port_b_pattern(card, static_cast<std::uint8_t>(~(1u << (step - 1))));
    });
    data_bus_input(card, lift_pin23);
    card_idle(card);
    close_test_window(c);
}

void addr_pin_test(Programmer& p) {
    Console& c = p.console;
    Card& card = p.card;
    open_test_window(c, kAddrScreen);
    // The whole selection comes back on the way out, family 0's type entry included.
    const Settings selected = p.settings;
    p.settings.prefix = 0;
    p.settings.type_index[0] = kWholeAddressType;
    // Applied with the whole-address type so that the latch routes address lines to pins 1, 23, 26
    // and 27 for the whole test.
    apply_socket_configuration(card, p.settings, p.vpp_select);
    vcc_on(card);
    run_test_steps(c, kAddrScreen.steps, [&](int step) {
        // Behind the instructions the first time, behind the step row (cleared below) later.
        print(c, "  Wait...");
        flush_screen(c);
        address_reset(card);
        // Seeking from a reset counter sets exactly one line. Step 16 seeks 0x8000, raising A15
        // alone.
        address_seek(card, std::uint32_t{1} << (step - 1));
        clear_window(c, kStepRow, kTextColumn, kStepRow, 70);
        print_at(c, kStepRow, kTextColumn, "%s", addr_step_row(step - 1));
    });
    vcc_off(card);
    card_idle(card);
    // Settings come back before the configuration is reapplied, so the latch again matches the
    // operator's selection and not the test type.
    p.settings = selected;
    restore_configuration(p);
    close_test_window(c);
}

}  // namespace control
