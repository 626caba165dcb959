// A file's data against the zone, and the forms files come in: no byte of a file is dropped
// without a word, a file cut short is refused, and what `read` writes comes back whole.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "records/records.h"
#include "tests/control/commands/command_bench.h"

using namespace commands_test;
using control::Model;

namespace {

constexpr std::string_view kX16B = "27/27C/x16B";  // 2 KB: short passes
const std::vector<std::uint8_t> kBlank2K(0x800, 0xFF);

// The first line of a command's output, joined again where it was folded to fit 80 columns.
std::string first_line(const std::string& text) {
    const std::string joined = unfolded(text);
    return joined.substr(0, joined.find('\n'));
}

// The record writers' text without its end record.
std::string without_end_record(const std::string& text) {
    const std::size_t last = text.rfind('\n', text.size() - 2);
    return text.substr(0, last + 1);
}

}  // namespace

// Where a file's data lie against the zone decides before any pulse: inside, the command runs;
// partly or wholly outside, it is refused and the chips stay as they were, unless --partial
// says that only the zone's part is meant (and the zone holds some of it). Program, verify and
// compare take the same rule; the chips show what program did.
TEST(FileAndZone, DataOutsideTheZoneIsRefusedUnlessPartial) {
    const auto data = pattern(0x900, 17);
    const std::vector<std::uint8_t> first_100(data.begin(), data.begin() + 0x100);
    const std::vector<std::uint8_t> first_200(data.begin(), data.begin() + 0x200);
    const std::vector<std::uint8_t> first_800(data.begin(), data.begin() + 0x800);
    struct Case {
        const char* name;
        std::string file;
        std::string contents;
        std::vector<std::string_view> options;
        int status;        // of each of the three commands
        std::string said;  // on standard error when refused, else the line after the first
        std::uint32_t chip_address;  // accepted: where the chip holds `chip`; the rest FF
        std::vector<std::uint8_t> chip;
    };
    const Case cases[] = {
        {"records inside",
         "in.hex",
         records::write_intel_hex(first_100, 0x100),
         {},
         0,
         "socket 1: ok",
         0x100,
         first_100},
        {"records partly outside",
         "part.hex",
         records::write_intel_hex(first_200, 0x700),
         {},
         3,
         "eprom1: part.hex: data at 0700-08FF lies outside the zone 0000-07FF (27/27C/x16B); use "
         "--zone, --offset, or --partial\n",
         0,
         {}},
        {"records partly outside, --partial",
         "part.hex",
         records::write_intel_hex(first_200, 0x700),
         {"--partial"},
         0,
         "part.hex: data at 0800-08FF left out, outside the zone 0000-07FF (--partial)",
         0x700,
         first_100},
        {"records wholly outside",
         "rom.s19",
         records::write_s_records(first_100, 0xE000),
         {},
         3,
         "eprom1: rom.s19: data at E000-E0FF lies outside the zone 0000-07FF (27/27C/x16B), "
         "which holds none of it; use --zone or --offset\n",
         0,
         {}},
        {"records wholly outside, --partial",
         "rom.s19",
         records::write_s_records(first_100, 0xE000),
         {"--partial"},
         3,
         "which holds none of it",
         0,
         {}},
        {"records wholly outside, --offset",
         "rom.s19",
         records::write_s_records(first_100, 0xE000),
         {"--offset", "E000"},
         0,
         "socket 1: ok",
         0,
         first_100},
        {"records past the buffer and inside, --partial",
         "far.s37",
         without_end_record(records::write_s_records(first_100, 0x0000)) +
             records::write_s_records(first_100, 0x20000),
         {"--partial"},
         0,
         "far.s37: data at 20000-200FF left out, outside the zone 0000-07FF (--partial)",
         0,
         first_100},
        {"binary longer than the device",
         "img.bin",
         as_text(data),
         {},
         3,
         "eprom1: img.bin: data at 0000-08FF lies outside the zone 0000-07FF (27/27C/x16B); use "
         "--zone, --offset, or --partial\n",
         0,
         {}},
        {"binary longer than the device, --partial",
         "img.bin",
         as_text(data),
         {"--partial"},
         0,
         "img.bin: data at 0800-08FF left out, outside the zone 0000-07FF (--partial)",
         0,
         first_800},
        {"binary at an offset, up to the device's end",
         "img.bin",
         as_text({data.begin(), data.begin() + 0x700}),
         {"--offset", "100"},
         0,
         "socket 1: ok",
         0x100,
         {data.begin(), data.begin() + 0x700}},
        {"zone smaller than the file",
         "in.hex",
         records::write_intel_hex(first_200, 0x100),
         {"--zone", "0100-01FF@0100"},
         3,
         "in.hex: data at 0100-02FF lies outside the zone 0100-01FF@0100 (27/27C/x16B); use",
         0,
         {}},
        {"zone past the device's end: the part the passes take",
         "in.hex",
         records::write_intel_hex(first_200, 0x700),
         {"--zone", "0000-0FFF"},
         3,
         "data at 0700-08FF lies outside the zone 0000-07FF (27/27C/x16B)",
         0,
         {}},
        {"zone past the device's end, --partial",
         "in.hex",
         records::write_intel_hex(first_200, 0x700),
         {"--zone", "0000-0FFF", "--partial"},
         0,
         "in.hex: data at 0800-08FF left out, outside the zone 0000-07FF (--partial)",
         0x700,
         first_100},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CommandBench b(Model::One);
        b.rack.plug_all("2716B");
        b.dir.write(k.file, k.contents);
        for (std::string_view command : {"program", "verify", "compare"}) {
            SCOPED_TRACE(command);
            std::vector<std::string_view> args{command, "--device", kX16B};
            args.insert(args.end(), k.options.begin(), k.options.end());
            args.push_back(k.file);
            const CommandRun r = b.run(args);
            EXPECT_EQ(r.status, k.status) << r.err;
            if (k.status == 3) {
                EXPECT_NE(unfolded(r.err).find(k.said), std::string::npos) << r.err;
                EXPECT_EQ(r.out, "");
                EXPECT_EQ(b.chip_bytes(0, 0, 0x800), kBlank2K);
                continue;
            }
            const std::string out = unfolded(r.out);
            std::string second = out.substr(out.find('\n') + 1);
            if (second.starts_with("checksum "))  // the hashes of the zone's data
                second = second.substr(second.find('\n') + 1);
            // Compare has no socket lines; the note of what is left out comes first all the same.
            if (command != "compare" || k.said.find("left out") != std::string::npos) {
                EXPECT_EQ(first_line(second), k.said) << r.out;
            }
            std::vector<std::uint8_t> expected = kBlank2K;
            std::copy(k.chip.begin(), k.chip.end(), expected.begin() + k.chip_address);
            EXPECT_EQ(b.chip_bytes(0, 0, 0x800), expected);
        }
    }
}

// A HEX or S-record file cut short at a line boundary reads like a whole one up to its last
// line; the missing end record is what tells, and the command is refused before any pulse. A
// byte-order mark before the first record (some editors write one) hides nothing.
TEST(FileAndZone, NoEndRecordIsRefusedAndAByteOrderMarkIsSkipped) {
    const auto data = pattern(0x40, 3);
    struct Case {
        const char* name;
        std::string text;
        int status;
        std::string said;
    };
    const Case cases[] = {
        {"Intel HEX without :00000001FF", without_end_record(records::write_intel_hex(data, 0)), 3,
         "eprom1: fw: no end record: the file may be cut short (4 lines)\n"},
        {"S19 without S9", without_end_record(records::write_s_records(data, 0)), 3,
         "eprom1: fw: no end record: the file may be cut short (4 lines)\n"},
        {"S28 without S8", without_end_record(records::write_s_records(data, 0x10000)), 3,
         "eprom1: fw: no end record: the file may be cut short (4 lines)\n"},
        {"S37 without S7", without_end_record(records::write_s_records(data, 0x1000000)), 3,
         "eprom1: fw: no end record: the file may be cut short (4 lines)\n"},
        {"Intel HEX after a byte-order mark", "\xEF\xBB\xBF" + records::write_intel_hex(data, 0), 0,
         ""},
        {"S-records after a byte-order mark",
         "\xEF\xBB\xBF" + records::write_s_records(data, 0x10000), 0, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CommandBench b(Model::One);
        b.rack.plug_all("2716B");
        b.dir.write("fw", k.text);
        const std::string offset = k.text.find("S2") != std::string::npos   ? "10000"
                                   : k.text.find("S3") != std::string::npos ? "1000000"
                                                                            : "0";
        const CommandRun r = b.run({"program", "--device", kX16B, "--offset", offset, "fw"});
        EXPECT_EQ(r.status, k.status) << r.err;
        EXPECT_EQ(unfolded(r.err), k.said);
        std::vector<std::uint8_t> expected = kBlank2K;
        if (k.status == 0) {
            std::copy(data.begin(), data.end(), expected.begin());
            const std::string form = k.text[3] == ':' ? "Intel HEX" : "S-records";
            EXPECT_NE(first_line(r.out).find("fw (" + form + ") 0000-003F"), std::string::npos)
                << r.out;
        }
        EXPECT_EQ(b.chip_bytes(0, 0, 0x800), expected);
    }
}

// `read` writes the form its file's name ends in, in either case, and with --offset its records
// carry the zone's buffer addresses plus the offset: `verify --offset` of the file read back
// passes, `verify` without it is refused (the data lie outside the zone).
TEST(FileAndZone, ReadChoosesTheFormByTheNameAndCarriesTheOffset) {
    const auto data = pattern(0x800, 23);
    struct Case {
        const char* file;
        std::optional<records::RecordFormat> form;  // nullopt: binary
    };
    const Case cases[] = {
        {"back.hex", records::RecordFormat::intel_hex},
        {"BACK.HEX", records::RecordFormat::intel_hex},
        {"back.Ihx", records::RecordFormat::intel_hex},
        {"back.s19", records::RecordFormat::motorola_s},
        {"back.S28", records::RecordFormat::motorola_s},
        {"back.s37", records::RecordFormat::motorola_s},
        {"back.SREC", records::RecordFormat::motorola_s},
        {"back.bin", std::nullopt},
        {"back.hex.bin", std::nullopt},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.file);
        CommandBench b(Model::One);
        b.rack.plug_all("2716B");
        b.rack.chip(0).load(data);
        CommandRun r = b.run({"read", "--device", kX16B, "--offset", "8000", k.file});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(first_line(r.out),
                  "27/27C/x16B INTL, master socket 1, zone 0000-07FF@0000, into " +
                      std::string(k.file) + " (" +
                      (!k.form                                       ? "binary"
                       : *k.form == records::RecordFormat::intel_hex ? "Intel HEX"
                                                                     : "S-records") +
                      "), defaults (no eprom1.dat)");
        const std::string written = b.dir.read(k.file);
        if (!k.form) {
            EXPECT_EQ(written, as_text(data));
            continue;
        }
        EXPECT_EQ(records::detect_record_format(written), k.form);
        std::vector<std::uint8_t> back(0x800, 0xFF);
        const auto loaded = records::load_records_strict(written, *k.form, 0x8000, back);
        ASSERT_TRUE(loaded.ok) << loaded.error;
        EXPECT_EQ(loaded.lowest, 0x8000u);
        EXPECT_EQ(back, data);

        r = b.run({"verify", "--device", kX16B, "--offset", "8000", k.file});
        EXPECT_EQ(r.status, 0) << r.err;
        r = b.run({"verify", "--device", kX16B, k.file});
        EXPECT_EQ(r.status, 3);
        EXPECT_NE(unfolded(r.err).find("data at 8000-87FF lies outside the zone 0000-07FF"),
                  std::string::npos)
            << r.err;
    }
}
