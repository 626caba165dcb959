// Every chip model against the cycles its datasheet describes: it programs under its own
// conditions and under no others, and drives the bus only when read as its datasheet says.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "pin_driver.h"
#include "tests/support/chips.h"

using namespace chip_test;

namespace {

constexpr std::uint32_t kUs = 1000;
constexpr std::uint32_t kMs = 1000000;

// How each device is programmed, from its datasheet: the card's Vpp level (0 12.5 V, 1 13.0 V,
// 2 21 V, 3 25 V), the Vcc of its fastest programming and the shortest pulse there, the line
// that carries the pulse and its sense; a level it must refuse (and whether that level is above
// its rating) and a Vcc it must refuse.
struct ModelCase {
    const char* model;
    int level;
    Vcc vcc;
    Line line;
    bool active_high;
    std::uint32_t min_ns;
    int wrong_level;
    bool wrong_damages;
    std::optional<Vcc> refused_vcc;
};

const ModelCase kCases[] = {
    {"2716", 3, Vcc::Normal, Line::Ce, true, 45 * kMs, 2, false, Vcc::Raised},
    {"2716B", 0, Vcc::Raised, Line::Ce, false, 95 * kUs, 2, true, {}},
    {"2732", 3, Vcc::Normal, Line::Ce, false, 45 * kMs, 2, false, Vcc::Raised},
    {"2732A", 2, Vcc::Normal, Line::Ce, false, 45 * kMs, 3, true, Vcc::Raised},
    {"2732B", 0, Vcc::Raised, Line::Ce, false, 95 * kUs, 2, true, {}},
    {"2764", 2, Vcc::Raised, Line::Pgm, false, 950 * kUs, 1, false, {}},
    {"2764A", 0, Vcc::Raised, Line::Pgm, false, 95 * kUs, 2, true, {}},
    {"27128", 2, Vcc::Raised, Line::Pgm, false, 950 * kUs, 0, false, {}},
    {"27128A", 1, Vcc::Raised, Line::Pgm, false, 95 * kUs, 3, true, {}},
    {"27256", 0, Vcc::Raised, Line::Ce, false, 95 * kUs, 2, true, {}},
    {"27256HV", 2, Vcc::Raised, Line::Ce, false, 950 * kUs, 1, false, {}},
    {"27512", 0, Vcc::Raised, Line::Ce, false, 95 * kUs, 2, true, {}},
    {"27512HV", 2, Vcc::Raised, Line::Ce, false, 950 * kUs, 3, true, {}},
    {"87C64", 0, Vcc::Raised, Line::Pgm, false, 95 * kUs, 2, true, {}},
    {"87C257", 1, Vcc::Raised, Line::Ce, false, 95 * kUs, 2, true, {}},
    {"NMC27C16B", 1, Vcc::Raised, Line::Ce, false, 95 * kUs, 0, false, Vcc::Normal},
    {"NMC27C32B", 1, Vcc::Raised, Line::Ce, false, 95 * kUs, 0, false, Vcc::Normal},
    {"NMC27C64", 1, Vcc::Raised, Line::Pgm, false, 95 * kUs, 0, false, Vcc::Normal},
    {"NMC27C128", 1, Vcc::Raised, Line::Pgm, false, 95 * kUs, 0, false, Vcc::Normal},
    {"NMC27CP128", 1, Vcc::Raised, Line::Ce, false, 95 * kUs, 2, true, Vcc::Normal},
    {"NMC27C256", 1, Vcc::Raised, Line::Ce, false, 95 * kUs, 0, false, Vcc::Normal},
    {"NMC27C256B", 0, Vcc::Raised, Line::Ce, false, 95 * kUs, 1, false, Vcc::Normal},
    {"NMC27C512", 1, Vcc::Raised, Line::Ce, false, 95 * kUs, 0, false, Vcc::Normal},
    {"NMC27C512A", 0, Vcc::Raised, Line::Ce, false, 95 * kUs, 1, false, Vcc::Normal},
    {"NMC27C64-12.5", 0, Vcc::Raised, Line::Pgm, false, 95 * kUs, 1, false, Vcc::Normal},
};

void PrintTo(const ModelCase& c, std::ostream* os) {
    *os << c.model;
}

// One program pulse as the datasheet draws it; a refusal case changes one thing.
struct Cycle {
    Vcc vcc;
    int level;
    bool vpp = true;
    Line line;
    bool active_high;
    std::uint64_t width_ns;
    bool ce_low_at_rest;    // CE's level around the pulse
    bool oe_low = false;    // outputs enabled during the pulse
    bool inverted = false;  // the line sits at its active level except for the "pulse"
};

std::uint8_t pattern(std::uint32_t address) {
    return static_cast<std::uint8_t>((address * 2654435761u) >> 24);
}

class ChipBench {
  public:
    ChipBench() : card(clock, kBase, 4), rack(card), pins(clock, card) {}

    // The card as the chip needs it, then one pulse at `address` with `data`.
    void pulse(std::uint32_t address, std::uint8_t data, const Cycle& c, int socket = 0) {
        pins.vcc(c.vcc);
        pins.vpp_level(c.level);
        pins.seek(address);
        pins.data(data);
        pins.line(Line::Pgm, false);
        pins.line(Line::Ce, c.ce_low_at_rest);
        if (c.oe_low) pins.select(socket, true);
        if (c.vpp) pins.vpp(true);
        pins.hold(10 * kUs);
        const bool active_low = !c.active_high;
        if (c.inverted) {  // brief stretches at the active level around a long inactive one
            pins.line(c.line, active_low);
            pins.hold(5 * kUs);
            pins.line(c.line, !active_low);
            pins.hold(c.width_ns);
            pins.line(c.line, active_low);
            pins.hold(5 * kUs);
            pins.line(c.line, !active_low);
        } else {
            pins.line(c.line, active_low);
            pins.hold(c.width_ns);
            pins.line(c.line, !active_low);
        }
        pins.hold(10 * kUs);
        pins.vpp(false);
        pins.select(socket, false);
        pins.line(Line::Ce, false);
        pins.release_bus();
    }

    // A read as the datasheet draws it: Vcc 5 V, address, CE low, OE low.
    std::uint8_t read(std::uint32_t address, int socket = 0) {
        pins.vpp(false);
        pins.vcc(Vcc::Normal);
        pins.release_bus();
        pins.line(Line::Pgm, false);
        pins.seek(address);
        pins.line(Line::Ce, true);
        pins.select(socket, true);
        const std::uint8_t value = pins.read_bus();
        pins.select(socket, false);
        pins.line(Line::Ce, false);
        return value;
    }

    platform::VirtualBiosClock clock{1000};
    sim::SimulatedCard card;
    test_support::ChipRack rack;
    PinDriver pins;
};

class ModelTest : public ::testing::TestWithParam<ModelCase>, public ChipBench {
  protected:
    void SetUp() override {
        const ModelCase& k = GetParam();
        chip = &rack.plug(0, k.model);
        pins.wiring(wiring_for(chip->model().size));
    }

    Cycle good_cycle() const {
        const ModelCase& k = GetParam();
        // CE rests low around a PGM pulse and around a pulse that goes high; else high.
        const bool ce_low = k.line == Line::Pgm || k.active_high;
        return Cycle{k.vcc, k.level, true, k.line, k.active_high, k.min_ns, ce_low};
    }

    sim::Chip* chip = nullptr;
};

std::string case_name(const ::testing::TestParamInfo<ModelCase>& info) {
    std::string name = info.param.model;
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
}

}  // namespace

TEST_P(ModelTest, ProgramsUnderItsOwnConditionsClearingBitsOnly) {
    const std::uint32_t address = 0x2A5 & (chip->model().size - 1);
    pulse(address, 0xA5, good_cycle());
    EXPECT_EQ(read(address), 0xA5);
    EXPECT_EQ(read(address + 1), 0xFF);
    pulse(address, 0x3C, good_cycle());  // bits only go from 1 to 0
    EXPECT_EQ(read(address), 0xA5 & 0x3C);
    EXPECT_EQ(chip->contents()[address], 0xA5 & 0x3C);
    EXPECT_FALSE(chip->damaged());
    EXPECT_TRUE(card.hazards().empty()) << card.hazard_report();
}

TEST_P(ModelTest, RefusesEveryOtherCondition) {
    const ModelCase& k = GetParam();
    struct Refusal {
        const char* what;
        std::function<void(Cycle&)> change;
        bool damages = false;
        std::uint8_t extra_wiring = 0;
    };
    std::vector<Refusal> refusals = {
        {"no Vpp", [](Cycle& c) { c.vpp = false; }},
        {"wrong Vpp level", [&](Cycle& c) { c.level = k.wrong_level; }, k.wrong_damages},
        {"pulse 1 us too short", [](Cycle& c) { c.width_ns -= kUs; }},
        {"pulse of the wrong sense", [](Cycle& c) { c.inverted = true; }},
        {"outputs enabled", [](Cycle& c) { c.oe_low = true; }},
        // The device's own line stays inactive while the other one gets a low pulse (pin 27
        // carries the strobe for it).
        {"pulse on the other line",
         [&](Cycle& c) {
             c.ce_low_at_rest = k.line == Line::Ce && k.active_high;
             c.line = k.line == Line::Ce ? Line::Pgm : Line::Ce;
             c.active_high = false;
         },
         false, kLatchPin27Pgm},
    };
    if (k.refused_vcc) {
        refusals.push_back({"wrong Vcc", [&](Cycle& c) {
                                c.vcc = *k.refused_vcc;
                                c.width_ns = 50 * kMs;
                            }});
    }
    const std::uint8_t wiring = wiring_for(chip->model().size);
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.what);
        chip = &rack.plug(0, k.model);
        pins.wiring(wiring | refusal.extra_wiring);
        Cycle cycle = good_cycle();
        refusal.change(cycle);
        pulse(0x15, 0x00, cycle);
        pins.wiring(wiring);
        EXPECT_TRUE(chip->blank());
        EXPECT_EQ(chip->damaged(), refusal.damages);
        EXPECT_EQ(read(0x15), refusal.damages ? 0x00 : 0xFF);
    }
}

TEST_P(ModelTest, DrivesTheAddressedByteOnlyWhenPoweredEnabledAndOutputEnabled) {
    std::vector<std::uint8_t> bytes(chip->model().size);
    for (std::uint32_t a = 0; a < bytes.size(); ++a) bytes[a] = pattern(a);
    chip->load(bytes);
    // Every address line on its own, then all of them.
    for (std::uint32_t a = 1; a < bytes.size(); a <<= 1) EXPECT_EQ(read(a), bytes[a]) << a;
    EXPECT_EQ(read(0), bytes[0]);
    EXPECT_EQ(read(bytes.size() - 1), bytes.back());

    pins.seek(0);
    pins.vcc(Vcc::Normal);
    pins.line(Line::Ce, true);
    EXPECT_EQ(pins.read_bus(), 0xFF) << "outputs not enabled";
    EXPECT_FALSE(chip->data_out());
    pins.select(0, true);
    EXPECT_EQ(pins.read_bus(), bytes[0]);
    pins.line(Line::Ce, false);
    EXPECT_EQ(pins.read_bus(), 0xFF) << "not enabled";
    pins.line(Line::Ce, true);
    pins.vcc(Vcc::Off);
    EXPECT_EQ(pins.read_bus(), 0xFF) << "not powered";
}

// Program verify: the parts pulsed on CE with Vpp on a pin of its own show the byte with OE low
// and CE high while Vpp is applied; no other part does, and none without Vpp.
TEST_P(ModelTest, VerifiesWithCeHighOnlyWhereTheDatasheetSaysSo) {
    const ModelCase& k = GetParam();
    const sim::PinMap& map = chip->model().pins();
    const bool verifies = map.pulse == map.enable && map.vpp != map.oe && map.package == 28;
    pulse(0x15, 0x5A, good_cycle());
    ASSERT_EQ(chip->contents()[0x15], 0x5A);
    pins.vcc(k.vcc);
    pins.vpp_level(k.level);
    pins.seek(0x15);
    pins.line(Line::Ce, false);
    pins.select(0, true);
    EXPECT_EQ(pins.read_bus(), 0xFF) << "CE high, Vpp off";
    pins.vpp(true);
    EXPECT_EQ(pins.read_bus(), verifies ? 0x5A : 0xFF) << "CE high, Vpp on";
    pins.vpp(false);
    pins.select(0, false);
    EXPECT_TRUE(card.hazards().empty()) << card.hazard_report();
}

INSTANTIATE_TEST_SUITE_P(EveryModel, ModelTest, ::testing::ValuesIn(kCases), case_name);

TEST(ChipModels, OneForEveryDeviceTypeWithItsCatalogueName) {
    const int type_counts[] = {13, 2, 10};
    std::size_t total = 0;
    for (int family = 0; family < 3; ++family) {
        for (int row = 0; row < type_counts[family]; ++row) {
            const sim::ChipModel* m = sim::find_chip_model(family, row);
            ASSERT_NE(m, nullptr) << family << " " << row;
            ++total;
            std::string error;
            const std::string name(m->name);
            EXPECT_EQ(sim::find_chip_model(name, error), m) << error;
            const std::string type = std::string(m->family) + " " + std::string(m->type);
            const sim::ChipModel* by_type = sim::find_chip_model(type, error);
            if (type != "NMC27C x64") {
                EXPECT_EQ(by_type, m) << error;
            }
        }
    }
    EXPECT_EQ(sim::chip_models().size(), total);
    EXPECT_EQ(sim::default_chip_model().name, "2764A");
    EXPECT_EQ(std::string(sim::find_chip_model(2, 9)->vpp_name), "12.5V");

    std::string error;
    EXPECT_EQ(sim::find_chip_model("27/27c X512hv", error)->name, "27512HV");
    EXPECT_EQ(sim::find_chip_model("nmc27c64", error)->name, "NMC27C64");
    EXPECT_EQ(sim::find_chip_model("NMC27C x64", error), nullptr);
    EXPECT_EQ(error, "'NMC27C x64' is NMC27C64 (13.0V) or NMC27C64-12.5 (12.5V): name the model");
    EXPECT_EQ(sim::find_chip_model("2765", error), nullptr);
    EXPECT_NE(error.find("unknown chip model '2765'"), std::string::npos) << error;
}

TEST(AddressLatch, LatchedPartsHoldTheAddressFromTheFallingEdgeOfCe) {
    for (const char* model : {"87C64", "87C257", "2764A", "27256"}) {
        SCOPED_TRACE(model);
        ChipBench bench;
        sim::Chip& chip = bench.rack.plug(0, model);
        const bool latched = chip.model().address_latch;
        EXPECT_EQ(latched, std::string(model).starts_with("87C"));
        std::vector<std::uint8_t> bytes(chip.model().size);
        for (std::uint32_t a = 0; a < bytes.size(); ++a) bytes[a] = pattern(a);
        chip.load(bytes);
        PinDriver& pins = bench.pins;
        pins.wiring(wiring_for(chip.model().size));
        pins.vcc(Vcc::Normal);
        pins.seek(5);
        pins.line(Line::Ce, true);
        pins.select(0, true);
        EXPECT_EQ(pins.read_bus(), bytes[5]);
        pins.seek(6);  // CE stays low
        EXPECT_EQ(pins.read_bus(), latched ? bytes[5] : bytes[6]);
        pins.line(Line::Ce, false);
        pins.line(Line::Ce, true);
        EXPECT_EQ(pins.read_bus(), bytes[6]);
    }

    // A PGM pulse programs the latched cell, not the one on the address pins.
    ChipBench bench;
    sim::Chip& chip = bench.rack.plug(0, "87C64");
    PinDriver& pins = bench.pins;
    pins.wiring(wiring_for(chip.model().size));
    pins.vcc(Vcc::Raised);
    pins.seek(8);
    pins.data(0x12);
    pins.line(Line::Ce, true);
    pins.seek(9);
    pins.vpp(true);
    pins.line(Line::Pgm, true);
    pins.hold(100 * kUs);
    pins.line(Line::Pgm, false);
    pins.vpp(false);
    EXPECT_EQ(chip.contents()[8], 0x12);
    EXPECT_EQ(chip.contents()[9], 0xFF);
}

TEST(ProgramModes,
     FiveVoltProgrammingNeedsStandardPulsesAndVerifyReadsAtRaisedVccOnlyWhereAllowed) {
    ChipBench bench;
    bench.rack.plug(0, "2764A");
    bench.pins.wiring(wiring_for(0x2000));
    Cycle cycle{Vcc::Normal, 0, true, Line::Pgm, false, 95 * kUs, true};
    bench.pulse(0x10, 0x00, cycle);
    EXPECT_EQ(bench.read(0x10), 0xFF) << "a quick pulse at 5 V";
    cycle.width_ns = 45 * kMs;
    bench.pulse(0x10, 0x00, cycle);
    EXPECT_EQ(bench.read(0x10), 0x00) << "a standard pulse at 5 V";

    // Program verify at 6.15 V: within the intelligent algorithm's Vcc for a 2764, outside
    // a 2716's 5 V +-5%.
    for (const char* model : {"2764", "2716"}) {
        ChipBench b;
        sim::Chip& chip = b.rack.plug(0, model);
        chip.load(std::vector<std::uint8_t>{0x42});
        b.pins.wiring(wiring_for(chip.model().size));
        b.pins.vcc(Vcc::Raised);
        b.pins.line(Line::Ce, true);
        b.pins.select(0, true);
        EXPECT_EQ(b.pins.read_bus(), std::string(model) == "2764" ? 0x42 : 0xFF) << model;
    }
}

TEST(Faults, SlowStuckDamagedAndMissingChips) {
    ChipBench bench;
    sim::ChipFaults slow;
    slow.slow_pulses = 3;
    bench.rack.plug(0, "27512", slow);
    sim::ChipFaults stuck;
    stuck.stuck = {{0x20, 0x81}};
    bench.rack.plug(1, "27512", stuck);
    sim::ChipFaults damaged;
    damaged.damaged = true;
    bench.rack.plug(2, "27512", damaged);
    // Socket 4 stays empty.
    bench.pins.wiring(wiring_for(0x10000));
    const Cycle cycle{Vcc::Raised, 0, true, Line::Ce, false, 100 * kUs, false};

    // The pulses reach every socket at once, as in a gang.
    for (int n = 1; n <= 3; ++n) {
        bench.pulse(0x20, 0x00, cycle);
        EXPECT_EQ(bench.read(0x20, 0), n < 3 ? 0xFF : 0x00) << "slow chip after pulse " << n;
    }
    bench.pulse(0x21, 0x00, cycle);
    EXPECT_EQ(bench.read(0x21, 0), 0xFF) << "each cell needs its own pulses";

    EXPECT_EQ(bench.read(0x20, 1), 0x81) << "stuck bits stay 1";
    bench.pulse(0x21, 0x00, cycle);
    EXPECT_EQ(bench.read(0x21, 1), 0x00);

    EXPECT_TRUE(bench.rack.chip(2).blank());
    EXPECT_EQ(bench.read(0x20, 2), 0x00) << "a damaged chip reads 00";
    EXPECT_EQ(bench.read(0x20, 3), 0xFF) << "an empty socket leaves the bus floating";
    EXPECT_TRUE(bench.card.hazards().empty()) << bench.card.hazard_report();

    // Overvoltage damages for good: erasing does not mend it.
    sim::Chip& chip = bench.rack.plug(1, "27512");
    bench.pulse(0x30, 0x00, Cycle{Vcc::Raised, 3, true, Line::Ce, false, 100 * kUs, false});
    EXPECT_TRUE(chip.damaged());
    chip.erase();
    bench.pulse(0x30, 0x00, cycle);
    EXPECT_TRUE(chip.damaged());
    EXPECT_TRUE(chip.blank());
}

TEST(Faults, RejectedWhenTheyDoNotFitTheModel) {
    const sim::ChipModel& m = *sim::find_chip_model(0, 0);  // 2 KB
    EXPECT_EQ(sim::check_faults(m, {}), "");
    EXPECT_NE(sim::check_faults(m, {0, {}, false}), "");
    EXPECT_NE(sim::check_faults(m, {256, {}, false}), "");
    EXPECT_NE(sim::check_faults(m, {1, {{0x800, 1}}, false}), "");
    EXPECT_NE(sim::check_faults(m, {1, {{0x7FF, 0}}, false}), "");
    EXPECT_THROW(sim::Chip(m, {1, {{0x800, 1}}, false}), std::invalid_argument);
    EXPECT_NE(sim::check_faults(m, {1, {}, false, {{0x800, 1}}}), "");
    EXPECT_NE(sim::check_faults(m, {1, {}, false, {{0x7FF, 0}}}), "");
    sim::Chip chip(m);
    EXPECT_THROW(chip.weaken({0x800, 1}), std::invalid_argument);
    EXPECT_THROW(chip.weaken({0x10, 0}), std::invalid_argument);
    EXPECT_TRUE(chip.faults().weak.empty());
}

// An aged chip: bits programmed to 0 that have lost charge read 0 or 1, afresh at each access;
// an erased bit reads 1 however weak. One seed, one sequence.
TEST(Faults, WeakBitsReadAtRandomOnceProgrammedAndAlikeForOneSeed) {
    ChipBench bench;
    sim::ChipFaults weak;
    weak.weak = {{0x20, 0x0C}, {0x21, 0x01}};
    sim::Chip& chip = bench.rack.plug(0, "27512", weak);
    std::vector<std::uint8_t> image(0x22, 0x00);
    image[0x20] = 0xF0;  // bits 2 and 3 programmed
    image[0x21] = 0xFF;  // erased
    chip.load(image);
    bench.pins.wiring(wiring_for(0x10000));

    auto reads = [&](std::uint32_t address, int count) {
        std::vector<std::uint8_t> values;
        for (int i = 0; i < count; ++i) values.push_back(bench.read(address));
        return values;
    };
    chip.seed_weak_bits(7);
    const std::vector<std::uint8_t> first = reads(0x20, 64);
    std::uint8_t ones = 0, zeros = 0;
    for (std::uint8_t v : first) {
        EXPECT_EQ(v & ~0x0C, 0xF0) << "only the weak bits move";
        ones |= v;
        zeros |= static_cast<std::uint8_t>(~v);
    }
    EXPECT_EQ(ones & 0x0C, 0x0C) << "each weak bit read 1 at times";
    EXPECT_EQ(zeros & 0x0C, 0x0C) << "and 0 at others";
    EXPECT_EQ(reads(0x21, 16), std::vector<std::uint8_t>(16, 0xFF)) << "an erased bit stays 1";
    chip.seed_weak_bits(7);
    EXPECT_EQ(reads(0x20, 64), first) << "the same seed reads alike";
    EXPECT_EQ(chip.contents()[0x20], 0xF0) << "what the chip holds is unchanged";

    // One access drives one value, however often the bus is looked at meanwhile.
    bench.pins.seek(0x20);
    bench.pins.line(Line::Ce, true);
    bench.pins.select(0, true);
    const std::uint8_t held = bench.pins.read_bus();
    for (int i = 0; i < 16; ++i) EXPECT_EQ(bench.pins.read_bus(), held);
    bench.pins.select(0, false);
    bench.pins.line(Line::Ce, false);

    // A sound chip ages in place: the weak bits join its faults, its contents stay.
    sim::Chip& sound = bench.rack.plug(1, "27512");
    sound.load(image);
    const std::uint64_t revision = sound.revision();
    sound.weaken({0x20, 0x04});
    sound.weaken({0x20, 0x08});
    EXPECT_EQ(sound.faults().weak, (std::vector<sim::WeakBits>{{0x20, 0x0C}}));
    EXPECT_NE(sound.revision(), revision) << "whoever keeps the chip saves its faults";
    EXPECT_EQ(sound.contents()[0x20], 0xF0);
    bool moved = false;
    for (int i = 0; i < 64 && !moved; ++i) moved = bench.read(0x20, 1) != 0xF0;
    EXPECT_TRUE(moved);
}

// Setup and hold times around a quick pulse of a 27256 (CE pulsed, Vpp on pin 1, OE on pin 22),
// each step one port access (1 us) unless held longer.
TEST(PulseTimes, SetupAndHoldTimesBrokenAreNotedAndDataMovingSplitsThePulse) {
    using sim::PulseRule;
    struct Step {
        enum What { VppOn, VppOff, Data, Release, CeLow, CeHigh, Hold } what;
        std::uint64_t ns = 0;
    };
    using S = Step;
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<std::pair<PulseRule, std::uint64_t>> notes;  // rule, measured
        std::uint8_t programmed;
    };
    const std::uint64_t kWide = 100 * kUs;
    const Case cases[] = {
        {"every time met",
         {{S::Data}, {S::VppOn}, {S::Hold, 2 * kUs}, {S::CeLow}, {S::Hold, kWide}, {S::CeHigh},
          {S::Hold, 2 * kUs}, {S::VppOff}, {S::Release}},
         {},
         0x0F},
        {"Vpp and OE 1 us before the pulse",
         {{S::Data}, {S::Hold, 10 * kUs}, {S::VppOn}, {S::CeLow}, {S::Hold, kWide}, {S::CeHigh},
          {S::Hold, 10 * kUs}, {S::VppOff}, {S::Release}},
         {{PulseRule::VppSetup, 1000}, {PulseRule::OeSetup, 1000}},
         0x0F},
        {"data 1 us before the pulse",
         {{S::VppOn}, {S::Hold, 10 * kUs}, {S::Data}, {S::CeLow}, {S::Hold, kWide}, {S::CeHigh},
          {S::Hold, 10 * kUs}, {S::VppOff}, {S::Release}},
         {{PulseRule::DataSetup, 1000}},
         0x0F},
        {"data released 1 us after the pulse",
         {{S::Data}, {S::VppOn}, {S::Hold, 10 * kUs}, {S::CeLow}, {S::Hold, kWide}, {S::CeHigh},
          {S::Release}, {S::Hold, 10 * kUs}, {S::VppOff}},
         {{PulseRule::DataHold, 1000}},
         0x0F},
        {"Vpp off 1 us after the pulse",
         {{S::Data}, {S::VppOn}, {S::Hold, 10 * kUs}, {S::CeLow}, {S::Hold, kWide}, {S::CeHigh},
          {S::VppOff}, {S::Release}},
         {{PulseRule::VppHold, 1000}, {PulseRule::OeHold, 1000}},
         0x0F},
        {"data moving midway: two pulses, each long enough",
         {{S::Data}, {S::VppOn}, {S::Hold, 10 * kUs}, {S::CeLow}, {S::Hold, kWide},
          {S::Data, 0xF0}, {S::Hold, kWide}, {S::CeHigh}, {S::Hold, 10 * kUs}, {S::VppOff},
          {S::Release}},
         {{PulseRule::DataHold, 0}, {PulseRule::DataSetup, 0}},
         0x00},
        {"data moving midway: two pulses, each too short",
         {{S::Data}, {S::VppOn}, {S::Hold, 10 * kUs}, {S::CeLow}, {S::Hold, 60 * kUs},
          {S::Data, 0xF0}, {S::Hold, 60 * kUs}, {S::CeHigh}, {S::Hold, 10 * kUs}, {S::VppOff},
          {S::Release}},
         {},
         0xFF},
        {"the bus floating",
         {{S::VppOn}, {S::Hold, 10 * kUs}, {S::CeLow}, {S::Hold, kWide}, {S::CeHigh},
          {S::Hold, 10 * kUs}, {S::VppOff}},
         {{PulseRule::FloatingData, kWide}},
         0xFF},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ChipBench bench;
        sim::Chip& chip = bench.rack.plug(0, "27256");
        PinDriver& pins = bench.pins;
        pins.wiring(wiring_for(0x8000));
        pins.vcc(Vcc::Raised);
        pins.seek(4);
        pins.hold(10 * kUs);
        for (const Step& step : k.steps) {
            switch (step.what) {
                case S::VppOn: pins.vpp(true); break;
                case S::VppOff: pins.vpp(false); break;
                case S::Data: pins.data(step.ns ? static_cast<std::uint8_t>(step.ns) : 0x0F); break;
                case S::Release: pins.release_bus(); break;
                case S::CeLow: pins.line(Line::Ce, true); break;
                case S::CeHigh: pins.line(Line::Ce, false); break;
                case S::Hold: pins.hold(step.ns); break;
            }
        }
        pins.hold(10 * kUs);
        pins.vcc(Vcc::Off);
        std::vector<std::pair<PulseRule, std::uint64_t>> notes;
        for (const sim::PulseNote& note : chip.pulse_notes()) notes.emplace_back(note.rule, note.measured_ns);
        EXPECT_EQ(notes, k.notes);
        EXPECT_EQ(chip.contents()[4], k.programmed);
        // The card records each note as a hazard of the socket.
        std::size_t timing = 0;
        for (const sim::Hazard& h : bench.card.hazards()) timing += h.kind == sim::HazardKind::PulseTiming;
        EXPECT_EQ(timing, k.notes.size()) << bench.card.hazard_report();
    }
}

TEST(ProgramModes, TheTwelveAndAHalfVoltCmosPartsTakeEachModesOwnVppWindow) {
    // 12.5 +-0.3 V with standard and intelligent pulses, 12.75 +-0.25 V with quick ones: the
    // card's 12.5 V (level 0) and 13.0 V (level 1).
    struct Case {
        Vcc vcc;
        std::uint64_t width_ns;
        int level;
        bool programs;
    };
    const Case cases[] = {
        {Vcc::Normal, 50 * kMs, 0, true},   {Vcc::Normal, 50 * kMs, 1, false},
        {Vcc::Raised, 1 * kMs, 0, true},    {Vcc::Raised, 100 * kUs, 1, true},
        {Vcc::Raised, 100 * kUs, 0, true},
    };
    for (const char* model : {"2716B", "2732B", "2764A", "27128A", "27256", "27512", "87C64",
                              "87C257"}) {
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(model) + " level " + std::to_string(k.level) + " " +
                         std::to_string(k.width_ns) + " ns");
            ChipBench bench;
            sim::Chip& chip = bench.rack.plug(0, model);
            bench.pins.wiring(wiring_for(chip.model().size));
            const bool pgm = chip.model().pins().pulse == 27;
            bench.pulse(0x15, 0x00, Cycle{k.vcc, k.level, true, pgm ? Line::Pgm : Line::Ce, false,
                                          k.width_ns, pgm});
            EXPECT_EQ(chip.contents()[0x15], k.programs ? 0x00 : 0xFF);
            EXPECT_FALSE(chip.damaged());
        }
    }
}

// A 27256 takes Vpp on pin 1 only. With the latch's pin-1 supply off, pin 1 carries A15 and
// Vpp reaches only pin 22 (its OE) of a socket not selected: no pulse programs then, and
// pin 22 counts the card's stress.
TEST(VppPin, TheTwoHundredFiftySixKilobitPartsTakeVppOnPinOneNotPin22) {
    for (std::uint8_t wiring : {std::uint8_t{0x08}, std::uint8_t{0x00}}) {
        SCOPED_TRACE(wiring);
        ChipBench bench;
        sim::Chip& chip = bench.rack.plug(0, "27256");
        bench.pins.wiring(wiring);
        bench.pulse(0x15, 0x00, Cycle{Vcc::Raised, 1, true, Line::Ce, false, 100 * kUs, false});
        EXPECT_EQ(chip.contents()[0x15], wiring ? 0x00 : 0xFF);
        EXPECT_GT(chip.stress_count(), 0u);
        EXPECT_FALSE(chip.damaged());
        EXPECT_TRUE(bench.card.hazards().empty()) << bench.card.hazard_report();
    }
}

// A chip in its programming condition takes what another socket drives onto the bus.
TEST(SharedBus, AChipUnderAPulseTakesTheByteAnotherSocketDrives) {
    ChipBench bench;
    for (int s = 0; s < 4; ++s) bench.rack.plug(s, "27256");
    bench.rack.chip(0).load(std::vector<std::uint8_t>(0x20, 0x42));
    PinDriver& pins = bench.pins;
    pins.wiring(wiring_for(0x8000));
    pins.vcc(Vcc::Raised);
    pins.vpp_level(1);
    pins.seek(0x10);
    pins.vpp(true);
    pins.hold(10 * kUs);
    pins.line(Line::Ce, true);  // every socket: CE low, OE at Vpp, Vpp on pin 1
    pins.select(0, true);       // socket 1 drives its byte (program verify)
    pins.hold(100 * kUs);
    pins.select(0, false);
    pins.line(Line::Ce, false);
    pins.hold(10 * kUs);
    pins.vpp(false);
    for (int s = 1; s < 4; ++s) EXPECT_EQ(bench.rack.chip(s).contents()[0x10], 0x42) << s;
    EXPECT_EQ(bench.rack.chip(0).contents()[0x11], 0x42);
    // The byte came and went with the pulse running: no setup or hold time, as the chips note.
    for (int s = 1; s < 4; ++s) {
        const auto notes = bench.rack.chip(s).pulse_notes();
        ASSERT_EQ(notes.size(), 2u) << s;
        EXPECT_EQ(notes[0].rule, sim::PulseRule::DataSetup);
        EXPECT_EQ(notes[1].rule, sim::PulseRule::DataHold);
    }
}
