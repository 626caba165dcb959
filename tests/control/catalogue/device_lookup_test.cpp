/*
 * Checks the catalogue's text lookups. find_device reads a family/type name, with an optional
 * voltage, in either case, and returns the family and type row or nothing. device_name and
 * find_device must round-trip for every row. find_algorithm maps names to algorithm codes, and
 * family_allows says which algorithms each family accepts.
 */
#include "control/catalogue/device_lookup.h"

#include <gtest/gtest.h>

using namespace control;

TEST(DeviceLookup, NamesAsTheMenusShowThem) {
    struct Case {
        const char* text;
        bool found;
        Prefix family;
        std::uint16_t row;
    };
    // Two NMC27C rows are both named x64. The bare name, or a 13.0 suffix, finds row 2; a 12.5V
    // suffix finds row 9; 21V finds neither. The family part must match whole, so 27C/x512 fails.
    const Case cases[] = {
        {"27/27C/x512", true, 0, 0xB},
        {"27/27c/X512HV", true, 0, 0xC},
        {"87C/x256", true, 1, 1},
        {"NMC27C/x64", true, 2, 2},  // the first of the two x64 rows
        {"NMC27C/x64/12.5V", true, 2, 9},
        {"nmc27c/x64/13.0", true, 2, 2},
        {"NMC27C/x64/21V", false, 0, 0},
        {"27/27C", false, 0, 0},
        {"27C/x512", false, 0, 0},
        {"87C/x512", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        const auto choice = find_device(k.text);
        ASSERT_EQ(choice.has_value(), k.found);
        if (!k.found) continue;
        EXPECT_EQ(choice->family, k.family);
        EXPECT_EQ(choice->type_row, k.row);
    }
}

// Because the bare NMC27C/x64 finds row 2, device_name must give row 9 a different text for this
// round trip to hold.
TEST(DeviceLookup, EveryRowHasANameThatFindsItAgain) {
    for (Prefix family = 0; family < kFamilyCount; ++family) {
        for (std::uint16_t row = 0; row < TypeCount[family]; ++row) {
            const auto choice = find_device(device_name(family, row));
            ASSERT_TRUE(choice) << device_name(family, row);
            EXPECT_EQ(choice->family, family);
            EXPECT_EQ(choice->type_row, row);
        }
    }
}

TEST(DeviceLookup, AlgorithmsByNameAndWhatEachFamilyAllows) {
    // Matching ignores case, and an unknown name gives an empty optional.
    EXPECT_EQ(find_algorithm("quick"), std::optional<std::uint16_t>(ALGO_QUICK));
    EXPECT_EQ(find_algorithm("NSCMOS"), std::optional<std::uint16_t>(ALGO_NSCMOS));
    EXPECT_FALSE(find_algorithm("FAST"));
    EXPECT_TRUE(family_allows(0, ALGO_NORMAL));
    EXPECT_TRUE(family_allows(1, ALGO_QUICK));
    EXPECT_FALSE(family_allows(1, ALGO_NSCMOS));
    EXPECT_FALSE(family_allows(0, ALGO_INTR));
    EXPECT_TRUE(family_allows(2, ALGO_NSCMOS));
    EXPECT_FALSE(family_allows(2, ALGO_INTL));
}
