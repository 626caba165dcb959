// The algorithms the catalogue says each type's chips are made for, held against the simulated
// chips, which are written from the datasheets and not from the catalogue: a chip programs with
// every algorithm of its type's list and with none of the family's others.

#include <gtest/gtest.h>

#include <algorithm>

#include "control/catalogue/derived_parameters.h"
#include "control/catalogue/device_lookup.h"
#include "control/ops/programming.h"
#include "control/screen/main_menu.h"
#include "tests/support/bench.h"
#include "tests/support/chips.h"

using namespace control;

namespace {

// Programs 16 bytes into the type's chip in socket 1 with `algorithm`; true when it verifies.
bool programs(Prefix family, std::uint16_t row, std::uint16_t algorithm) {
    test_support::Bench b(Model::One);
    test_support::ChipRack rack(b.card);
    rack.plug(0, family, row);
    Programmer& p = b.programmer;
    start_up(p);
    p.settings.prefix = family;
    p.settings.type_index[family] = row;
    p.settings.algorithm[family] = algorithm;
    derive_device_parameters(p.settings, p.zone, p.vpp_select);
    apply_socket_configuration(p.card, p.settings, p.vpp_select);
    p.zone = {0, 0xF, 0, 0xF, 0};
    for (std::uint32_t a = 0; a < 0x10; ++a) p.buffer[a] = static_cast<std::uint8_t>(0x5A ^ a);
    return run_program(p, silent_report(), false) == 0;
}

}  // namespace

TEST(MadeFor, TheSimulatedChipsProgramWithTheirTypesAlgorithmsOnly) {
    for (Prefix family = 0; family < kFamilyCount; ++family) {
        for (std::uint16_t row = 0; row < TypeCount[family]; ++row) {
            const DeviceType& type = TypeTable(family)[row];
            SCOPED_TRACE(device_name(family, row));
            EXPECT_FALSE(made_for_algorithms(type).empty());
            for (std::uint16_t algorithm : family_algorithms(family)) {
                SCOPED_TRACE(AlgorithmName(algorithm));
                EXPECT_EQ(programs(family, row, algorithm), made_for(type, algorithm));
            }
        }
    }
}

TEST(MadeFor, AsTheDatasheetsHaveThem) {
    const struct {
        const char* device;
        const char* algorithms;
    } cases[] = {
        {"27/27C/x16", "NORMAL"},          {"27/27C/x32", "NORMAL"},
        {"27/27C/x32A", "NORMAL"},         {"27/27C/x64", "NORMAL/INTL"},
        {"27/27C/x512HV", "NORMAL/INTL"},  {"27/27C/x64A", "NORMAL/INTL/QUICK"},
        {"87C/x256", "NORMAL/INTL/QUICK"}, {"NMC27C/x64/12.5V", "NSCMOS"},
    };
    for (const auto& c : cases) {
        const auto choice = find_device(c.device);
        ASSERT_TRUE(choice) << c.device;
        EXPECT_EQ(made_for_names(TypeTable(choice->family)[choice->type_row], "/"), c.algorithms)
            << c.device;
    }
    // INTR has no byte cycle: no type is made for it.
    for (Prefix family = 0; family < kFamilyCount; ++family)
        for (const DeviceType& type : TypeTable(family)) EXPECT_FALSE(made_for(type, ALGO_INTR));
}
