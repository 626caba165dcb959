#include "control/diag/testing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "control/catalogue/derived_parameters.h"
#include "control/screen/main_menu.h"
#include "sim/simulated_card.h"
#include "tests/support/bench.h"
#include "tests/support/chips.h"

using namespace control;
using platform::key::kEnter;
using platform::key::kEscape;
using platform::key::kLineFeed;
using test_support::Bench;

namespace {

// What the operator has before him while the program waits for a key: the screen, the socket
// pins, and what the card and its shadows hold.
struct Held {
    std::vector<std::string> rows;
    std::vector<sim::PinSet> pins;  // one set per socket
    std::uint16_t address = 0;
    std::uint8_t latch = 0;
    sim::PpiState ppi;
    PortShadow shadow;
    std::size_t accesses = 0;  // port accesses so far
};

// Passes the script through, noting every moment the program waits for a key.
class WatchedKeyboard : public platform::Keyboard {
  public:
    WatchedKeyboard(platform::ScriptedKeyboard& keys, std::function<void()> on_wait)
        : keys_(keys), on_wait_(std::move(on_wait)) {}
    int read_key() override {
        on_wait_();
        return keys_.read_key();
    }
    bool key_waiting() override { return keys_.key_waiting(); }

  private:
    platform::ScriptedKeyboard& keys_;
    std::function<void()> on_wait_;
};

struct Selection {
    Prefix family;
    std::uint16_t row;
};

// The bench's card, screen and script under a Programmer that reads its keys through the watch
// (the bench's own Programmer stays unused). The card starts at rest with a device selected.
struct DiagBench : Bench {
    explicit DiagBench(Model model = Model::Four, Selection s = {0, 6}) : Bench(model) {
        Programmer& p = prog;
        p.settings.prefix = s.family;
        p.settings.type_index[s.family] = s.row;
        start_up(p);
        rest_latch = card.latch();
        ports.accesses.clear();
    }

    Held snapshot() const {
        Held h;
        for (int r = 0; r < 25; ++r) h.rows.push_back(row(r));
        for (int s = 0; s < card.socket_count(); ++s) h.pins.push_back(card.socket_pins(s));
        h.address = card.address();
        h.latch = card.latch();
        h.ppi = card.ppi();
        h.shadow = prog.card.shadow;
        h.accesses = ports.accesses.size();
        return h;
    }
    // The port writes made between two waits for a key.
    std::vector<std::pair<std::uint16_t, std::uint8_t>> writes_between(std::size_t from,
                                                                       std::size_t to) const {
        std::vector<std::pair<std::uint16_t, std::uint8_t>> out;
        for (std::size_t i = held[from].accesses; i < held[to].accesses; ++i)
            if (ports.accesses[i].write)
                out.emplace_back(ports.accesses[i].port, ports.accesses[i].value);
        return out;
    }

    std::vector<Held> held;
    WatchedKeyboard watched{keys, [this] { held.push_back(snapshot()); }};
    platform::Platform watched_platform{screen,   watched, clock, ports, command_interpreter,
                                        launcher, printer};
    Programmer prog{watched_platform, programmer.model};
    std::uint8_t rest_latch = 0;
};

struct Procedure {
    const char* name;
    void (*run)(Programmer&);
    std::string_view title;
    int steps;
    int step_row;  // the row of promises; rows from 14 up to it are headers
    std::string_view first_row;
    std::string_view ground;  // the second instruction row
    std::string_view header;  // row 14
};

std::vector<Procedure> procedures(Model model) {
    const bool four = model == Model::Four;
    constexpr std::string_view kPlain = "Ground is on PIN #14 of test socket.";
    constexpr std::string_view kTtl = "Ground is on PIN #14 of test socket. L:TTL LOW,  H:TTL HI";
    return {
        {"VCC", vcc_pin_test, "  VCC PIN testing  ", 5, 15,
         "          5.00V   0V      0V      0V   ",
         "Ground is on PIN #14 of test socket. Tolerance is +/- 0.2V.",
         "    PIN:  #28     #26     #23     #1   "},
        {"VPP", vpp_pin_test, "  VPP PIN adjustment and testing  ", 4, 15,
         "          25.0V           25.0V", "and adjust specified VR.",
         "    PIN:  #23             #1"},
        {"CE", ce_pin_test, "  CE PIN testing  ", 2, 15, "          < 0.2V", kPlain,
         four ? "    PIN:  #20     of each test socket" : "    PIN:  #20     of test socket"},
        {"OE", oe_pin_test, "  OE PIN testing  ", four ? 5 : 2, 16,
         four ? "         < 0.2V     > 4.0V     > 4.0V     > 4.0V" : "         < 0.2V", kPlain,
         four ? "    PIN:  #22     of each test socket Tn" : "    PIN:  #22     of test socket"},
        {"DATA", data_pin_test, "  DATA PIN testing  ", 8, 15,
         "           L    H    H    H    H    H    H    H", kTtl,
         "    PIN:  #11  #12  #13  #15  #16  #17  #18  #19"},
        {"ADDR", addr_pin_test, "  ADDR PIN testing  ", 16, 15,
         "       H   L  L  L  L  L  L  L  L   L   L   L   L  L   L   L", kTtl,
         "PIN:  #10 #9 #8 #7 #6 #5 #4 #3 #25 #24 #21 #23 #2 #26 #27 #1"},
    };
}

struct Token {
    int column;
    std::string text;
};

std::vector<Token> tokens(const std::string& row, const std::regex& pattern) {
    std::vector<Token> out;
    for (std::sregex_iterator it(row.begin(), row.end(), pattern), end; it != end; ++it)
        out.push_back({static_cast<int>(it->position(0)), it->str(0)});
    return out;
}

const std::regex kPinLabel(R"(#(\d+))");
const std::regex kSocketLabel(R"(\bT(\d)\b)");
const std::regex kPromise(R"([<>] \d+\.\d+V|\d+(\.\d+)?V|\b[LH]\b)");

int millivolts(std::string_view text) {  // "5.00V", "0V", "< 0.2V"
    if (text[0] == '<' || text[0] == '>') text.remove_prefix(2);
    return static_cast<int>(std::lround(std::stod(std::string(text)) * 1000));
}

bool keeps(const std::string& promise, sim::PinLevel pin, int tolerance_mv) {
    if (promise == "L") return pin.low();
    if (promise == "H") return pin.high();
    if (pin.floating) return false;
    const int mv = millivolts(promise);
    if (promise[0] == '<') return pin.mv < mv;
    if (promise[0] == '>') return pin.mv > mv;
    return std::abs(pin.mv - mv) <= tolerance_mv;
}

// The tolerance the instructions print, none where they print none.
int tolerance_mv(const Held& h) {
    static const std::regex pattern(R"(Tolerance is \+/- (\d+\.\d+)V\.)");
    std::smatch m;
    for (int r = 18; r <= 20; ++r)
        if (std::regex_search(h.rows[r], m, pattern)) return millivolts(m[1].str() + "V");
    return 0;
}

// Every value of the step row against the simulated pin under whose label it stands: a pin
// number (in every socket), or a socket whose pin the header names.
void expect_promises_kept(const Held& h, const Procedure& proc) {
    const std::vector<Token> pin_labels = tokens(h.rows[14], kPinLabel);
    std::vector<Token> socket_labels;
    for (int r = 15; r < proc.step_row; ++r) socket_labels = tokens(h.rows[r], kSocketLabel);
    const std::vector<Token> promises = tokens(h.rows[proc.step_row], kPromise);
    const std::vector<Token>& labels = socket_labels.empty() ? pin_labels : socket_labels;
    ASSERT_FALSE(promises.empty());
    ASSERT_EQ(promises.size(), labels.size()) << h.rows[proc.step_row];
    const int tolerance = tolerance_mv(h);
    for (std::size_t i = 0; i < promises.size(); ++i) {
        EXPECT_LE(std::abs(promises[i].column - labels[i].column), 1) << promises[i].text;
        const int number = std::stoi(labels[i].text.substr(1));
        for (int s = 0; s < static_cast<int>(h.pins.size()); ++s) {
            int pin = number;
            if (!socket_labels.empty()) {
                if (s != number - 1) continue;
                ASSERT_EQ(pin_labels.size(), 1u);
                pin = std::stoi(pin_labels[0].text.substr(1));
            }
            EXPECT_TRUE(keeps(promises[i].text, h.pins[s][pin], tolerance))
                << "socket " << s + 1 << " pin " << pin << " shows " << h.pins[s][pin].mv << " mV"
                << (h.pins[s][pin].floating ? " (floating)" : "") << ", promised "
                << promises[i].text;
        }
    }
}

// Supplies off, CE high, no socket selected, counter controls and raised Vcc clear, data bus
// input, the latch as the selection needs it, every shadow as the card holds it, window blank.
void expect_at_rest(const DiagBench& b) {
    const sim::PpiState& ppi = b.card.ppi();
    EXPECT_EQ(ppi.port_a, PA_VCC_OFF | PA_VPP_OFF);
    EXPECT_EQ(ppi.port_c & 0xF0, PC_ALWAYS_SET);
    EXPECT_EQ(ppi.mode, MODE_DATA_IN);
    EXPECT_EQ(b.card.latch(), b.rest_latch);
    EXPECT_EQ(b.card.vcc_mv(), 0);
    EXPECT_FALSE(b.card.vpp_on());
    const PortShadow& shadow = b.prog.card.shadow;
    EXPECT_EQ(shadow.port_a, ppi.port_a);
    EXPECT_EQ(shadow.port_c, ppi.port_c);
    EXPECT_EQ(shadow.control, ppi.mode);
    EXPECT_EQ(shadow.latch, b.card.latch());
    for (int r = 13; r <= 24; ++r) EXPECT_EQ(b.row(r), std::string(80, ' ')) << "row " << r;
}

// Nothing the card would object to: no hazard, no port outside the card, no unknown mode
// word, and no socket's pin 22 pulled low while Vpp is on.
void expect_clean_run(const DiagBench& b) {
    EXPECT_TRUE(b.card.hazards().empty()) << b.card.hazard_report();
    EXPECT_EQ(b.card.unanswered_accesses(), 0u);
    EXPECT_EQ(b.card.bad_mode_words(), 0u);
    for (const auto& a : b.ports.accesses) {
        if (a.write && a.port == 0x2A0) {
            EXPECT_FALSE(!(a.value & PA_VPP_OFF) && (a.value & PA_SOCKETS)) << int(a.value);
        }
    }
}

const char* model_name(Model m) {
    return m == Model::Four ? "eprom4" : "eprom1";
}

}  // namespace

// Every step of every procedure in both models, reached by S: each value the screen promises
// is on the simulated pin it names. S on the last step returns to step 1; another key applies
// the step again with the same writes. The direct writes leave the shadows alone.
TEST(PinTests, EveryStepKeepsTheScreensPromiseOnThePins) {
    for (Model model : {Model::Four, Model::One}) {
        for (const Procedure& proc : procedures(model)) {
            SCOPED_TRACE(::testing::Message() << model_name(model) << " " << proc.name);
            DiagBench b(model);
            for (int i = 0; i < proc.steps; ++i) b.keys.press('S');
            b.keys.press('x');
            b.keys.press(kEscape);
            proc.run(b.prog);
            EXPECT_EQ(b.keys.pending(), 0u);
            ASSERT_EQ(b.held.size(), static_cast<std::size_t>(proc.steps + 2));

            const Held& first = b.held.front();
            EXPECT_EQ(first.rows[13].substr(5, proc.title.size()), proc.title);
            EXPECT_EQ(first.rows[proc.step_row].substr(2, proc.first_row.size()), proc.first_row);
            EXPECT_EQ(first.rows[14].substr(2, proc.header.size() + 1),
                      std::string(proc.header) + " ");
            if (proc.step_row == 16) {
                EXPECT_EQ(first.rows[15].substr(2, 46),
                          model == Model::Four ? "          T1         T2         T3         T4 "
                                               : "          Test socket" + std::string(25, ' '));
            }
            EXPECT_EQ(first.rows[18].substr(2, 60),
                      "Please measure the specified PIN NO. of test socket by DVM, ");
            EXPECT_EQ(first.rows[19].substr(2, proc.ground.size() + 1),
                      std::string(proc.ground) + " ");
            const std::string total =
                "Press key 'S' for next step.   Total: " + std::to_string(proc.steps) + " steps";
            const int total_row = proc.run == vpp_pin_test ? 22 : 21;
            EXPECT_EQ(first.rows[total_row].substr(2, total.size() + 1), total + " ");
            EXPECT_EQ(first.rows[total_row + 1].substr(2, 47),
                      "Press key [ESC] or [RETURN] back to test menu. ");

            std::vector<std::string> step_rows;
            for (std::size_t i = 0; i < b.held.size(); ++i) {
                const Held& h = b.held[i];
                const int step = i < std::size_t(proc.steps) ? static_cast<int>(i) + 1 : 1;
                SCOPED_TRACE(::testing::Message()
                             << "step " << step << (i >= std::size_t(proc.steps) ? " again" : ""));
                expect_promises_kept(h, proc);
                if (i < std::size_t(proc.steps))
                    step_rows.push_back(h.rows[proc.step_row]);
                else
                    EXPECT_EQ(h.rows[proc.step_row], step_rows.front());
                if (proc.run == addr_pin_test) {
                    EXPECT_EQ(h.address, 1u << (step - 1));
                    EXPECT_EQ(h.rows[22].substr(48, 9), "  Wait...");
                    EXPECT_EQ(h.rows[15].substr(62), std::string(18, ' ').replace(16, 1, "\xB3"));
                } else {
                    EXPECT_EQ(h.shadow.latch, b.rest_latch);  // the latch pattern went past it
                    EXPECT_EQ(h.shadow.port_a & (PA_CE | PA_SOCKETS), 0);
                    EXPECT_EQ(h.shadow.port_b, 0);
                }
                if (proc.run == vpp_pin_test) {
                    static const char* kAdjuster[] = {"VR4", "VR2", "VR1", "VR3"};  // per level
                    EXPECT_EQ(
                        h.rows[16].substr(2, 31),
                        std::string("         ADJ ") + kAdjuster[h.latch & 3] + "          CHECK");
                }
            }
            // Each step shows a row of its own.
            std::sort(step_rows.begin(), step_rows.end());
            EXPECT_EQ(std::adjacent_find(step_rows.begin(), step_rows.end()), step_rows.end());

            const std::size_t wrapped = proc.steps, again = proc.steps + 1;
            const auto wrap_writes = b.writes_between(wrapped - 1, wrapped);
            EXPECT_FALSE(wrap_writes.empty());
            EXPECT_EQ(b.writes_between(wrapped, again), wrap_writes);

            expect_at_rest(b);
            expect_clean_run(b);
        }
    }
}

// Leaving on any step, by escape, carriage return or line feed, with different devices
// selected: the card at rest and the latch set for the device; the ADDR procedure gives back
// the family and type (and family 0's type, which it borrowed).
TEST(PinTests, EveryExitLeavesTheCardAtRestForTheSelectedDevice) {
    const Selection kSelections[] = {{2, 7}, {0, 0}, {0, 6}, {1, 1}};
    const int kExitKeys[] = {kEscape, kEnter, kLineFeed};
    for (Model model : {Model::Four, Model::One}) {
        for (const Procedure& proc : procedures(model)) {
            for (int step = 1; step <= proc.steps; ++step) {
                const Selection sel = kSelections[step % 4];
                SCOPED_TRACE(::testing::Message()
                             << model_name(model) << " " << proc.name << " step " << step
                             << " family " << sel.family << " row " << sel.row);
                DiagBench b(model, sel);
                if (sel.family != 0) b.prog.settings.type_index[0] = 3;
                const Settings before = b.prog.settings;
                const TargetZone zone = b.prog.zone;
                const VppSelect vpp = b.prog.vpp_select;
                for (int i = 1; i < step; ++i) b.keys.press('s');
                b.keys.press(kExitKeys[step % 3]);
                proc.run(b.prog);
                EXPECT_EQ(b.keys.pending(), 0u);
                expect_at_rest(b);
                expect_clean_run(b);
                const Settings& after = b.prog.settings;
                EXPECT_EQ(after.prefix, before.prefix);
                EXPECT_EQ(after.type_index, before.type_index);
                EXPECT_EQ(after.algorithm, before.algorithm);
                EXPECT_EQ(b.prog.zone.buffer_end, zone.buffer_end);
                EXPECT_EQ(b.prog.vpp_select, vpp);
                if (proc.run == addr_pin_test && step == 16) {
                    EXPECT_EQ(b.card.address(), 0x8000);
                }
            }
        }
    }
}

// The DATA procedure turns the bus to output once, on entry, and back on exit.
TEST(PinTests, DataBusTurnsOnceEachWay) {
    DiagBench b;
    b.keys.type("SSSSSSSSSx");
    b.keys.press(kEscape);
    data_pin_test(b.prog);
    std::vector<std::uint8_t> modes;
    for (const auto& a : b.ports.accesses)
        if (a.write && a.port == 0x2A3) modes.push_back(a.value);
    EXPECT_EQ(modes, (std::vector<std::uint8_t>{MODE_DATA_OUT, MODE_DATA_IN}));
    EXPECT_EQ(b.held.front().ppi.port_b, 0xFE);
    EXPECT_EQ(b.held[7].ppi.port_b, 0x7F);
}

// An extended key is read whole and dropped: its second code (here 0x53, the letter S) neither
// steps nor re-applies.
TEST(PinTests, ExtendedKeyIsSwallowedWhole) {
    DiagBench b;
    b.keys.press_extended(platform::scan::kDelete);
    b.keys.press(kEscape);
    vcc_pin_test(b.prog);
    ASSERT_EQ(b.held.size(), 3u);
    EXPECT_EQ(b.held[2].rows[15], b.held[0].rows[15]);
    EXPECT_EQ(b.held[2].accesses, b.held[0].accesses);
}

// Key X opens the menu; each digit 1-6 runs its procedure and comes back to the menu; other
// digits, letters and extended keys only redraw the menu lines; escape clears the screen.
TEST(TestingMenu, KeysRunTheProceduresAndNothingElse) {
    for (Model model : {Model::Four, Model::One}) {
        SCOPED_TRACE(model_name(model));
        DiagBench b(model);
        for (char digit = '1'; digit <= '6'; ++digit) {
            b.keys.press(digit);
            b.keys.press(kEscape);
        }
        b.keys.type("0789aS");
        b.keys.press_extended(platform::scan::kF1);
        b.keys.press(kEnter);
        EXPECT_EQ(dispatch_key(b.prog, 'X'), AfterKey::FullRedraw);
        EXPECT_EQ(b.keys.pending(), 0u);

        const Held& menu = b.held.front();
        EXPECT_EQ(menu.rows[0].substr(30, 21), "Testing and alignment");
        EXPECT_EQ(menu.rows[1].substr(30, 21), "=====================");
        EXPECT_EQ(menu.rows[2].substr(12),
                  "If there is any problem in EPROM reading,programming" + std::string(16, ' '));
        EXPECT_EQ(menu.rows[6].substr(38, 4), "NOTE");
        EXPECT_EQ(menu.rows[11].substr(13, 54),
                  "Do not place any EPROM into test socket during testing");
        EXPECT_EQ(menu.rows[13].substr(0, 12), "     MENU.: ");
        EXPECT_EQ(menu.rows[16].substr(0, 14), "[3]: CE  PIN  ");
        EXPECT_EQ(menu.rows[20].substr(0, 36), "[ESC] or [RETURN] Back to main menu ");
        EXPECT_EQ(menu.rows[22].substr(0, 20), "Pick up a number :  ");

        // Waits: the menu, per digit the procedure and the menu again, then one per ignored key
        // (two for the extended key) and the closing key.
        const std::vector<Procedure> procs = procedures(model);
        ASSERT_EQ(b.held.size(), 1u + 12u + 8u);
        for (int d = 0; d < 6; ++d) {
            EXPECT_EQ(b.held[1 + 2 * d].rows[13].substr(5, procs[d].title.size()), procs[d].title);
            EXPECT_EQ(b.held[2 + 2 * d].rows, menu.rows) << "after " << procs[d].name;
        }
        const std::size_t ignored_from = 12;
        for (std::size_t i = ignored_from; i < b.held.size(); ++i) {
            EXPECT_EQ(b.held[i].rows, menu.rows) << i;
            EXPECT_EQ(b.held[i].accesses, b.held[ignored_from].accesses) << i;
        }
        for (int r = 0; r < 25; ++r) EXPECT_EQ(b.row(r), std::string(80, ' ')) << "row " << r;
        expect_at_rest(b);
        expect_clean_run(b);
    }
}

std::string padded(std::string text) {
    text.resize(80, ' ');
    return text;
}

// On the simulated head the menu names the sockets that hold chips and asks once, at the first
// procedure, whether to test all the same; any answer but Y leaves before the card is touched.
// Where the card cannot tell (the real card) the menu is as it always was.
TEST(TestingMenu, ChipsInTheSimulatedSocketsAreNamedBeforeAnyProcedure) {
    const std::string question = "Quit and take them out with eprom-sim. Test anyway (Y/N)? ";
    struct Case {
        const char* name;
        Model model;
        std::vector<int> plugged;
        bool card_can_tell;
        std::string notice;  // row 23; empty: none
    };
    const Case cases[] = {
        {"two of four", Model::Four, {0, 2}, true,
         "The simulated head holds chips (#1 #3): testing may damage them."},
        {"all four", Model::Four, {0, 1, 2, 3}, true,
         "The simulated head holds chips (#1 #2 #3 #4): testing may damage them."},
        {"the one socket", Model::One, {0}, true,
         "The simulated head holds chips (#1): testing may damage them."},
        {"empty head", Model::Four, {}, true, ""},
        {"real card", Model::Four, {0, 1}, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<int> answers = c.notice.empty() ? std::vector<int>{0}
                                                          : std::vector<int>{'N', kEscape, 'y'};
        for (int answer : answers) {
            SCOPED_TRACE(answer);
            DiagBench b(c.model);
            test_support::ChipRack rack(b.card);
            for (int s : c.plugged) rack.plug(s, "2764A");
            if (c.card_can_tell) b.watched_platform.sockets = &b.card;
            b.keys.press('4');  // the OE procedure puts 25 V on pin 22 of every socket
            if (!c.notice.empty()) b.keys.press(answer);
            b.keys.press(kEscape);
            b.keys.type("3");  // a second procedure: asked no more
            b.keys.press(kEscape);
            b.keys.press(kEscape);
            testing_menu(b.prog);

            EXPECT_EQ(b.held.front().rows[23], padded(c.notice));
            EXPECT_EQ(b.held.front().rows[24], std::string(80, ' '));
            if (!c.notice.empty()) {
                ASSERT_GE(b.held.size(), 2u);
                EXPECT_EQ(b.held[1].rows[24], padded(question));
                EXPECT_EQ(b.held[1].accesses, 0u);
            }
            const bool tested = c.notice.empty() || answer == 'y';
            if (!tested) {
                // Left at once: the main menu's keys stay unread, the card untouched.
                EXPECT_EQ(b.keys.pending(), 4u);
                EXPECT_TRUE(b.ports.accesses.empty());
                for (int s : c.plugged) EXPECT_FALSE(rack.chip(s).damaged()) << s;
                for (int r = 0; r < 25; ++r) EXPECT_EQ(b.row(r), std::string(80, ' ')) << r;
                continue;
            }
            EXPECT_EQ(b.keys.pending(), 0u);
            const std::size_t first = c.notice.empty() ? 1 : 2;
            ASSERT_EQ(b.held.size(), first + 4);
            EXPECT_EQ(b.held[first].rows[13].substr(5, 18), "  OE PIN testing  ");
            EXPECT_EQ(b.held[first + 1].rows[23], padded(c.notice));  // back on the menu
            EXPECT_EQ(b.held[first + 2].rows[13].substr(5, 18), "  CE PIN testing  ");
            expect_at_rest(b);
        }
    }
}
