// Aged chips read several times over (--repeat): bytes whose reads disagree found with their
// bits, never passed as sound; the image named by its CRC-32 and SHA-1.

#include <gtest/gtest.h>

#include <regex>

#include "control/commands/run_description.h"
#include "control/ops/image_hashes.h"
#include "tests/control/commands/command_bench.h"
#include "tests/control/commands/json_reader.h"

using namespace commands_test;

namespace {

// The aged chip's one weak cell is address 0042 with mask 0x04 (bit 2), which the expected text
// spells as '0042' and '0x04'.
constexpr std::uint32_t kWeakAddress = 0x42;
constexpr std::uint8_t kWeakBit = 0x04;

// Every line of `folded`, joined again where it was folded to fit 80 columns.
std::vector<std::string> lines_of(const std::string& folded) {
    // Splits on '\n' after unfolding. Text after the last newline is dropped, so the output must
    // end with one for its final line to count.
    const std::string text = unfolded(folded);
    std::vector<std::string> lines;
    for (std::size_t from = 0, end; (end = text.find('\n', from)) != std::string::npos;
         from = end + 1)
        lines.push_back(text.substr(from, end - from));
    return lines;
}

// A 2764A holding `image` (the rest FF) whose bit 2 at 0042, programmed to 0, has aged.
sim::Chip& plug_aged(CommandBench& b, int socket, const std::vector<std::uint8_t>& image) {
    sim::ChipFaults faults;
    faults.weak = {{kWeakAddress, kWeakBit}};
    // socket is a 0-based index, so index 1 is reported as socket 2.
    sim::Chip& chip = b.rack.plug(socket, "2764A", faults);
    chip.load(image);
    return chip;
}

std::vector<std::uint8_t> image_with_weak_bit_programmed() {
    std::vector<std::uint8_t> image = pattern(0x100, 11);
    // 0x30 has bit 2 clear, so any read that gives 0x04 set at 0042 differs from what was
    // programmed.
    image[kWeakAddress] = 0x30;  // bit 2 programmed to 0
    return image;
}

}  // namespace

// Over a run of seeds the weak bit reads alike in some runs and not in others: each run is
// told as it went, and the file holds each bit as most reads read it.
TEST(RepeatedReads, ReadFindsTheUnstableByteAndWritesTheMajority) {
    const std::vector<std::uint8_t> image = image_with_weak_bit_programmed();
    int disagreed = 0, agreed = 0;
    // Each seed gets a fresh bench, so runs share no chip or file state. At least one seed must
    // disagree, which is checked after the loop.
    for (unsigned seed = 1; seed <= 24; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        CommandBench b;
        plug_aged(b, 0, image).seed_weak_bits(seed);
        const CommandRun r = b.run({"read", "--zone", "0000-00FF", "--repeat", "5", "out.bin"});
        const std::string file = b.dir.read("out.bin");
        ASSERT_EQ(file.size(), 0x100u) << r.err;
        std::vector<std::uint8_t> expected = image;
        const std::vector<std::string> lines = lines_of(r.out);
        ASSERT_GE(lines.size(), 3u) << r.out;
        // Status 0 means all five reads matched, so whatever value the weak bit gave is taken as
        // the expected byte.
        if (r.status == 0) {
            ++agreed;
            EXPECT_EQ(lines[1], "socket 1: read 0000-00FF, 5 reads agree");
            expected[kWeakAddress] = static_cast<std::uint8_t>(file[kWeakAddress]);
        } else {
            ++disagreed;
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(lines[1], "socket 1: read 0000-00FF, 5 reads disagree at 1 byte");
            std::smatch m;
            // The count is 1 to 4, because 0 or 5 reads of 1 would be agreement rather than
            // instability.
            ASSERT_TRUE(std::regex_match(
                lines[2], m,
                std::regex(R"(0042: bits 0x04 unstable \(([1-4]) of 5 reads read 1\))")))
                << r.out;
            EXPECT_EQ(lines[3], "each bit written as most of the reads read it");
            // Three or more of five reads gave 1, so the majority sets bit 2 and the written byte
            // is 0x30 | 0x04 = 0x34. Otherwise it stays 0x30.
            if (std::stoi(m[1]) >= 3) expected[kWeakAddress] |= kWeakBit;
        }
        EXPECT_EQ(file, as_text(expected)) << "only the weak bit may differ, as most reads read it";
        // The last line names the file as written, so the hashes are taken from the file's bytes
        // rather than from the image.
        EXPECT_EQ(lines.back(), control::hash_line(control::hash_image(
                                    std::vector<std::uint8_t>(file.begin(), file.end()))));
    }
    EXPECT_GT(disagreed, 0);
    // Each run ends in exactly one branch, so the two counts add up to the 24 seeds.
    EXPECT_EQ(agreed + disagreed, 24);
}

// A verify never passes a socket over bits whose reads disagreed, even where most reads give
// the file's byte; the sound sockets pass.
TEST(RepeatedReads, VerifyNeverPassesAnUnstableByte) {
    const std::vector<std::uint8_t> image = image_with_weak_bit_programmed();
    bool majority_right_yet_failed = false;
    for (unsigned seed = 1; seed <= 24; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        CommandBench b;
        b.rack.plug_all("2764A");
        for (int s = 0; s < 4; ++s) b.rack.chip(s).load(image);
        // Puts the aged chip at index 1, reported as socket 2, beside three sound chips holding
        // the same image.
        plug_aged(b, 1, image).seed_weak_bits(seed);
        b.dir.write("fw.bin", as_text(image));
        const CommandRun r =
            b.run({"verify", "--zone", "0000-00FF", "--repeat", "5", "--json", "fw.bin"});
        const auto json = parse_json(r.out);
        ASSERT_TRUE(json) << r.out;
        const auto& j = *json;
        // Whether the reads disagreed is taken from the JSON itself, and the other fields are then
        // checked against it.
        const bool unstable = j["unstable_count"].number != 0;
        EXPECT_EQ(j["reads"].number, 5);
        EXPECT_EQ(j["reads_agree"].boolean, !unstable);
        EXPECT_EQ(r.status, unstable ? 1 : 0);
        EXPECT_EQ(j["sockets"][1]["result"].text, unstable ? "error" : "ok");
        for (std::size_t s : {0u, 2u, 3u}) EXPECT_EQ(j["sockets"][s]["result"].text, "ok");
        if (!unstable) continue;
        const auto& u = j["unstable"][0];
        EXPECT_EQ(u["socket"].number, 2);
        EXPECT_EQ(u["address"].text, "0042");
        EXPECT_EQ(u["bits"].text, "04");
        EXPECT_EQ(j["sockets"][1]["address"].text, "0042");
        // ones[2] counts the reads of 1 for bit 2. Under 3 means the majority read 0, the file's
        // value, yet the socket still failed.
        if (u["ones"][2].number < 3) majority_right_yet_failed = true;
    }
    EXPECT_TRUE(majority_right_yet_failed) << "no seed gave a weak bit that most reads read right";

    // The text names the socket with each byte, and says the failure is one of unstable bits.
    CommandBench b;
    b.rack.plug_all("2764A");
    for (int s = 0; s < 4; ++s) b.rack.chip(s).load(image);
    unsigned seed = 1;
    // Keeps one bench and re-plugs the aged chip with each new seed until a verify fails. The loop
    // gives up at 50 seeds.
    for (CommandRun r;; ++seed) {
        ASSERT_LT(seed, 50u);
        plug_aged(b, 1, image).seed_weak_bits(seed);
        b.dir.write("fw.bin", as_text(image));
        r = b.run({"verify", "--zone", "0000-00FF", "--repeat", "5", "fw.bin"});
        if (r.status == 0) continue;
        const std::vector<std::string> lines = lines_of(r.out);
        ASSERT_EQ(lines.size(), 8u) << r.out;
        EXPECT_EQ(lines[2], "socket 1: ok");
        EXPECT_EQ(lines[3], "socket 2: error at 0042 (unstable)");
        EXPECT_TRUE(std::regex_match(
            lines[6],
            std::regex(R"(socket 2: 0042: bits 0x04 unstable \([1-4] of 5 reads read 1\))")))
            << r.out;
        EXPECT_EQ(lines[7], "5 reads disagree at 1 byte");
        break;
    }
}

TEST(RepeatedReads, CompareCountsAnUnstableByteThoughMostReadsMatch) {
    const std::vector<std::uint8_t> image = image_with_weak_bit_programmed();
    // Looks for a seed where only 1 or 2 of 5 reads give 1, so the majority matches the file's 0
    // in bit 2. The loop gives up at 60 seeds.
    for (unsigned seed = 1;; ++seed) {
        ASSERT_LT(seed, 60u);
        CommandBench b;
        plug_aged(b, 0, image).seed_weak_bits(seed);
        b.dir.write("fw.bin", as_text(image));
        const CommandRun r = b.run({"compare", "--zone", "0000-00FF", "--repeat", "5", "fw.bin"});
        std::smatch m;
        const std::vector<std::string> lines = lines_of(r.out);
        if (lines.size() < 3 ||
            !std::regex_match(
                lines[2], m,
                std::regex(R"(0042: bits 0x04 unstable \(([12]) of 5 reads read 1\))")))
            continue;
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(lines.size(), 5u) << r.out;
        // The majority byte equals the file, so compare finds no difference, yet the exit status
        // is still 1 for the unstable byte.
        EXPECT_EQ(lines[3], "no difference");
        EXPECT_EQ(lines[4], "5 reads disagree at 1 byte");
        break;
    }
}

TEST(RepeatedReads, TwentyUnstableBytesListedThenTheCountAndAllInJson) {
    CommandBench b;
    sim::ChipFaults faults;
    // Makes 25 weak bytes, 0010 to 0028, with every bit weak, over all-zero data.
    for (std::uint32_t a = 0; a < 25; ++a) faults.weak.push_back({0x10 + a, 0xFF});
    b.rack.plug(0, "2764A", faults).load(std::vector<std::uint8_t>(0x100, 0x00));
    b.rack.chip(0).seed_weak_bits(3);
    CommandRun r = b.run({"read", "--zone", "0000-00FF", "--repeat", "9", "out.bin"});
    EXPECT_EQ(r.status, 1);
    const std::vector<std::string> lines = lines_of(r.out);
    ASSERT_EQ(lines.size(), 25u) << r.out;
    EXPECT_EQ(lines[1], "socket 1: read 0000-00FF, 9 reads disagree at 25 bytes");
    // Bits of one byte may split differently, so the count is one figure or a range, each between
    // 1 and 8 of 9.
    EXPECT_TRUE(std::regex_match(
        lines[2],
        std::regex(R"(0010: bits 0xFF unstable \([1-8]( to [1-8])? of 9 reads read 1\))")))
        << lines[2];
    EXPECT_EQ(lines[21].substr(0, 10), "0023: bits");
    EXPECT_EQ(lines[22], "5 more unstable bytes (--json lists every one)");
    for (std::size_t i = 1; i < lines.size(); ++i) EXPECT_LE(lines[i].size(), 80u) << lines[i];

    // Reseeding with 3 replays the same reads, so the JSON run sees the same 25 bytes. Its list is
    // not cut and ends at 0010 + 24 = 0028.
    b.rack.chip(0).seed_weak_bits(3);
    r = b.run({"read", "--zone", "0000-00FF", "--repeat", "9", "--json", "out.bin"});
    const auto json = parse_json(r.out);
    ASSERT_TRUE(json) << r.out;
    EXPECT_EQ((*json)["unstable_count"].number, 25);
    ASSERT_EQ((*json)["unstable"].items.size(), 25u);
    EXPECT_EQ((*json)["unstable"][24]["address"].text, "0028");
    EXPECT_EQ((*json)["exit_status"].number, 1);
}

TEST(RepeatedReads, SoundChipsAgreeAndTheOptionIsCheckedFirst) {
    CommandBench b;
    b.rack.plug_all("2764A");
    CommandRun r = b.run({"read", "--repeat", "3", "blank.bin"});
    EXPECT_EQ(r.status, 0) << r.err;
    // An empty zone of FF, named as archives name it.
    EXPECT_EQ(lines_of(r.out),
              (std::vector<std::string>{
                  lines_of(r.out).at(0), "socket 1: read 0000-1FFF, 3 reads agree",
                  "checksum E000  crc32 B4293435  sha1 5e2b96c19c4f5c63a5afa2de504d29fe64a4c908"}));
    b.dir.write("blank.bin", std::string(0x2000, '\xFF'));
    r = b.run({"compare", "--repeat", "2", "blank.bin"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(lines_of(r.out).back(), "2 reads agree");

    struct Case {
        std::vector<std::string_view> args;
        std::string error;
    };
    // Out-of-range or malformed counts, and commands that do not read, all exit with status 2.
    // Only a distinctive part of each message is matched.
    const Case cases[] = {
        {{"read", "--repeat", "0", "x.bin"},
         "--repeat must be a count of reads from 1 to 99, not '0'"},
        {{"read", "--repeat", "100", "x.bin"}, "not '100'"},
        {{"read", "--repeat=5x", "x.bin"}, "not '5x'"},
        {{"program", "--repeat", "3", "x.bin"}, "--repeat is for read, verify and compare"},
        {{"blank", "--repeat", "3"}, "--repeat is for read, verify and compare"},
    };
    for (const Case& c : cases) {
        r = b.run(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    }
}

TEST(RepeatedReads, ProgramAndVerifyNameTheZonesData) {
    CommandBench b;
    b.rack.plug(0, "2764A");
    std::string bytes(256, '\0');
    // 7 is odd, so i*7+1 over 256 values gives each byte value once. Their sum, 0 + ... + 255 =
    // 32640 = 0x7F80, is the checksum below.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + 1);
    b.dir.write("fw.bin", bytes);
    const std::string hashes =
        "checksum 7F80  crc32 D48DDFE9  sha1 e12f557785a0858588cb855a1594015ebc218c04";
    // program writes the chip first, so the verify and compare that follow see the same zone and
    // print the same hashes.
    for (std::string_view command : {"program", "verify", "compare"}) {
        SCOPED_TRACE(std::string(command));
        CommandRun r = b.run({command, "--sockets", "1", "--zone", "0000-00FF", "fw.bin"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(lines_of(r.out).at(1), hashes) << r.out;
        r = b.run({command, "--sockets", "1", "--zone", "0000-00FF", "--json", "fw.bin"});
        const auto json = parse_json(r.out);
        ASSERT_TRUE(json) << r.out;
        EXPECT_EQ((*json)["crc32"].text, "D48DDFE9");
        EXPECT_EQ((*json)["sha1"].text, "e12f557785a0858588cb855a1594015ebc218c04");
    }
    // A read's object names what was read, its checksum renewed; the zone's data is the
    // file's 256 bytes, then the blank rest of the 8 KB device.
    CommandRun r = b.run({"read", "--json", "back.bin"});
    // The whole-device read sums to 0x7F80 + (0x2000 - 0x100) × 0xFF = 2056320, whose low 16 bits
    // are 0x6080.
    const auto json = parse_json(r.out);
    ASSERT_TRUE(json) << r.out;
    EXPECT_EQ((*json)["crc32"].text, "AF3BFD50");
    EXPECT_EQ((*json)["sha1"].text, "0b7b252911386100b50fd087a1f67e5959f79752");
    EXPECT_EQ((*json)["zone"]["checksum"].text, "6080");
    EXPECT_EQ((*json)["reads_agree"].boolean, true);
}
