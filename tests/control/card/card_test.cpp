/*
 * Checks the card primitives by the port writes they produce. Each test builds a Card over a
 * RecordingPortIo at base 0x2A0 and runs card_init so the shadow holds the rest state. It then
 * clears the record and compares the writes that follow with port and value pairs in order.
 */
#include "control/card/card.h"

#include <gtest/gtest.h>

#include "tests/support/fake_services.h"

using namespace control;
using test_support::RecordingPortIo;

namespace {

constexpr std::uint16_t A = 0x2A0, B = 0x2A1, C = 0x2A2, CTRL = 0x2A3, LATCH = 0x2A4;

struct CardTest : ::testing::Test {
    RecordingPortIo io;
    Card card{io};
    void SetUp() override { card.ports = card_ports_for(0x2A0); }

    // Drops reads and keeps writes in recorded order, so the order and value of outputs is all a
    // test compares.
    std::vector<std::pair<std::uint16_t, std::uint8_t>> writes() const {
        std::vector<std::pair<std::uint16_t, std::uint8_t>> out;
        for (auto& a : io.accesses)
            if (a.write) out.emplace_back(a.port, a.value);
        return out;
    }
    using W = std::vector<std::pair<std::uint16_t, std::uint8_t>>;
};

}  // namespace

TEST_F(CardTest, InitAndIdleWriteTheRestState) {
    card_init(card);
    // card_init writes the latch first, then the mode word, then port A with both supply-off bits
    // set (0x10 Vcc, 0x20 Vpp), then port C.
    EXPECT_EQ(writes(), (W{{LATCH, 0x0C}, {CTRL, 0x83}, {A, 0x30}, {C, 0x10}}));
    io.accesses.clear();
    card.shadow.port_a = 0xFF;
    card.shadow.port_c = 0xF0;
    card.shadow.control = MODE_DATA_OUT;
    card_idle(card);
    // card_idle writes the rest values of ports A and C whatever the shadow held.
    EXPECT_EQ(writes(), (W{{A, 0x30}, {C, 0x10}}));
    EXPECT_EQ(card.shadow.control, MODE_DATA_OUT);  // the bus keeps its direction
}

TEST_F(CardTest, EachPrimitiveChangesItsBitsAndWritesTheWholeByte) {
    struct Case {
        const char* name;
        void (*run)(Card&);
        W expected;
    };
    // Run in order on one card, so each byte follows from the last: vcc_on clears 0x10 from 0x30
    // to give 0x20, vpp_on clears 0x20 to give 0x00 and ce_on sets 0x80. The address steps pulse a
    // port C bit (0x40 reset, 0x80 next) and return to 0x10.
    const Case cases[] = {
        {"vcc_on", vcc_on, {{A, 0x20}}},
        {"vpp_on", vpp_on, {{A, 0x00}}},
        {"ce_on", ce_on, {{A, 0x80}}},
        {"ce_off", ce_off, {{A, 0x00}}},
        {"vpp_off", vpp_off, {{A, 0x20}}},
        {"vcc_off", vcc_off, {{A, 0x30}}},
        {"vcc_high", vcc_high, {{C, 0x30}}},
        {"vcc_normal", vcc_normal, {{C, 0x10}}},
        {"address_reset", address_reset, {{C, 0x50}, {C, 0x10}}},
        {"address_next", address_next, {{C, 0x90}, {C, 0x10}}},
        {"write_data", [](Card& c) { write_data(c, 0xA5); }, {{B, 0xA5}}},
    };
    card_init(card);
    for (const Case& k : cases) {
        io.accesses.clear();
        k.run(card);
        EXPECT_EQ(writes(), k.expected) << k.name;
    }
    EXPECT_EQ(card.shadow.port_b, 0xA5);
}

TEST_F(CardTest, SelectingAddsToEarlierSelectionsAndSettles) {
    card_init(card);
    io.accesses.clear();
    // Selections OR their bit into port A: 0x30|0x02 = 0x32, then |0x08 = 0x3A.
    SocketSelectTable[1](card);
    select_socket(card, 3);
    EXPECT_EQ(writes(), (W{{A, 0x32}, {A, 0x3A}}));
    EXPECT_EQ(io.settle_jumps, 6u);
    deselect_sockets(card);
    EXPECT_EQ(card.shadow.port_a, 0x30);
}

TEST_F(CardTest, SeekClocksTheCounterWithoutReset) {
    card_init(card);
    io.accesses.clear();
    address_seek(card, 0);
    EXPECT_TRUE(writes().empty());
    address_seek(card, 3);
    EXPECT_EQ(writes().size(), 6u);
    for (auto& w : writes()) EXPECT_EQ(w.first, C);
}

TEST_F(CardTest, LatchHalvesKeepEachOther) {
    card_init(card);
    // From card_init's latch 0x0C, a level of 7 masked to 3 gives 0x0F.
    set_vpp_level(card, 7);  // only the low two bits count
    EXPECT_EQ(card.shadow.latch, 0x0F);
    for (unsigned cls = 0; cls < 6; ++cls) {
        set_socket_class(card, cls);
        EXPECT_EQ(card.shadow.latch, SocketClassPattern[cls] | 0x03) << cls;
    }
    set_vpp_level(card, 2);
    EXPECT_EQ(card.shadow.latch, 0x02);  // class 5 routes nothing
    EXPECT_EQ(writes().back(), std::make_pair(LATCH, std::uint8_t{0x02}));
}

TEST_F(CardTest, BusSwitchRewritesPortsAfterTheModeWord) {
    card_init(card);
    set_socket_class(card, 0);
    vcc_on(card);
    io.accesses.clear();
    data_bus_output(card, false);
    EXPECT_EQ(writes(), (W{{CTRL, 0x81}, {A, 0x20}, {C, 0x10}}));
    io.accesses.clear();
    data_bus_input(card, true);  // the 2 KB device's pin-23 supply is lifted around the switch
    // With class 0, the latch loses 0x10 (0x3C to 0x2C) before the mode word and gets it back
    // after ports A and C are rewritten.
    EXPECT_EQ(writes(), (W{{LATCH, 0x2C}, {CTRL, 0x83}, {A, 0x20}, {C, 0x10}, {LATCH, 0x3C}}));
    EXPECT_EQ(card.shadow.latch, 0x3C);
}

TEST_F(CardTest, RestFromOutsideSwitchesVppOffFirst) {
    card.ports = card_ports_for(0x300);
    // Works from the port bytes given, not a Card: from 0x81 it sets Vpp off (0xA1), then Vcc off
    // (0xB1), then writes the rest A and C, the input mode word, and A and C again.
    put_card_at_rest(io, card.ports, 0x81 /* CE on, socket 1, Vcc and Vpp on */, MODE_DATA_OUT);
    W expected{{0x300, 0xA1}, {0x300, 0xB1}, {0x300, 0x30}, {0x302, 0x10},
               {0x303, 0x83}, {0x300, 0x30}, {0x302, 0x10}};
    EXPECT_EQ(writes(), expected);
}
