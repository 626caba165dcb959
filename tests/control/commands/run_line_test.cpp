// What a command says before its first pass: the line naming device, algorithm, sockets, zone
// and file, the same as JSON fields, and the warnings an operator must not miss.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "records/records.h"
#include "tests/control/commands/command_bench.h"
#include "tests/control/commands/json_reader.h"

using namespace commands_test;
using control::Model;

namespace {

// The first line of a command's output, joined again where it was folded to fit 80 columns.
std::string first_line(const std::string& text) {
    const std::string joined = unfolded(text);
    return joined.substr(0, joined.find('\n'));
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

std::string hex4(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", value & 0xFFFF);
    return text;
}

// The zone's 16-bit byte sum when `data` lies at its start and FF fills the rest.
std::string zone_sum(const std::vector<std::uint8_t>& data, std::size_t zone_size) {
    unsigned sum = static_cast<unsigned>((zone_size - data.size()) * 0xFF);
    for (std::uint8_t b : data) sum += b;
    return hex4(sum);
}

// Settings of 27/27C x512 with QUICK at the usual I/O base.
constexpr const char* kX512QuickSettings = "2A0\n0\nB\n2\n";

}  // namespace

TEST(RunLine, NamesDeviceAlgorithmSocketsZoneAndFile) {
    const auto data = pattern(0x100, 8);
    struct Case {
        const char* name;
        Model model;
        const char* settings;  // nullptr: none
        std::vector<std::string_view> args;
        std::string line;
    };
    const Case cases[] = {
        {"defaults, a HEX file",
         Model::Four,
         nullptr,
         {"verify", "--zone", "0000-01FF", "fw.hex"},
         "27/27C/x64A INTL, sockets 1-4, zone 0000-01FF@0000, fw.hex (Intel HEX) 0000-00FF "
         "checksum " +
             zone_sum(data, 0x200) + ", defaults (no eprom4.dat)"},
        {"the settings file, two sockets, a zone at a device address",
         Model::Four,
         kX512QuickSettings,
         {"blank", "--sockets", "2", "--zone", "0000-00FF@0100"},
         "27/27C/x512 QUICK, sockets 1-2, zone 0000-00FF@0100"},
        {"compare takes the master; a binary at an offset",
         Model::Four,
         kX512QuickSettings,
         {"compare", "--master", "3", "--zone", "0100-01FF", "--offset", "100", "fw.bin"},
         "27/27C/x512 QUICK, master socket 3, zone 0100-01FF@0000, fw.bin (binary) 0100-01FF "
         "checksum " +
             zone_sum(data, 0x100)},
        {"one socket",
         Model::One,
         nullptr,
         {"verify", "--device", "87C/x256", "--zone", "0-FF", "fw.s19"},
         "87C/x256 INTL, socket 1, zone 0000-00FF@0000, fw.s19 (S-records) 0000-00FF checksum " +
             zone_sum(data, 0x100) + ", defaults (no eprom1.dat)"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CommandBench b(k.model);
        b.rack.plug_all("27512");
        if (k.settings) b.dir.write(control::settings_file_name(k.model).data(), k.settings);
        b.dir.write("fw.hex", records::write_intel_hex(data, 0));
        b.dir.write("fw.s19", records::write_s_records(data, 0));
        b.dir.write("fw.bin", as_text(data));
        const CommandRun r = b.run(k.args);
        EXPECT_LE(r.status, 1) << r.err;
        EXPECT_EQ(first_line(r.out), k.line);
        for (const std::string& line : lines_of(r.out)) EXPECT_LE(line.size(), 80u) << line;
    }
}

// The JSON object carries what the line says, as fields.
TEST(RunLine, TheSameAsJsonFields) {
    CommandBench b;
    b.rack.plug_all("27512");
    const auto data = pattern(0x300, 4);
    b.dir.write("fw.bin", as_text(data));
    const CommandRun r = b.run({"verify", "--json", "--device", "27/27C/x32A", "--zone",
                                "0000-01FF@0100", "--partial", "fw.bin"});
    EXPECT_EQ(r.status, 1) << r.err;  // blank chips
    const auto json = parse_json(r.out);
    ASSERT_TRUE(json) << r.out;
    const JsonValue& j = *json;
    EXPECT_EQ(j["device"].text, "27/27C/x32A");
    EXPECT_EQ(j["algorithm"].text, "INTL");
    ASSERT_EQ(j["made_for"].items.size(), 1u);
    EXPECT_EQ(j["made_for"][0].text, "NORMAL");
    EXPECT_FALSE(j["algorithm_made_for"].boolean);
    EXPECT_EQ(j["sockets_working"].number, 4);
    EXPECT_EQ(j["zone"]["buffer_end"].text, "01FF");
    EXPECT_EQ(j["zone"]["device_start"].text, "0100");
    EXPECT_EQ(j["zone"]["checksum"].text, zone_sum({data.begin(), data.begin() + 0x200}, 0x200));
    EXPECT_EQ(j["file"].text, "fw.bin");
    EXPECT_EQ(j["format"].text, "bin");
    EXPECT_EQ(j["data"]["start"].text, "0000");
    EXPECT_EQ(j["data"]["end"].text, "02FF");
    ASSERT_EQ(j["left_out"].items.size(), 1u);
    EXPECT_EQ(j["left_out"][0]["start"].text, "0200");
    EXPECT_EQ(j["left_out"][0]["end"].text, "02FF");
    EXPECT_EQ(j["settings_file"].text, "eprom4.dat");
    EXPECT_TRUE(j["settings_defaults"].boolean);
    EXPECT_EQ(j["warnings"].items.size(), 0u);  // verify gives no pulse
    EXPECT_EQ(j["exit_status"].number, 1);
}

// Before a programming pass: an algorithm the chips are not made for, a chip outside the
// working sockets (it gets the pulses too), and a pass an earlier run left cut short.
TEST(RunLine, WarningsBeforeThePass) {
    struct Case {
        const char* name;
        const char* chip;
        std::vector<std::string_view> args;
        int sockets_plugged;
        std::vector<std::string> interrupted;
        int status;
        std::vector<std::string> warnings;
    };
    const std::string cut = "program pass on sockets 1-4 interrupted at 01A3";
    const Case cases[] = {
        {"INTL, the family's default, on NORMAL-only chips",
         "2732A",
         {"program", "--device", "27/27C/x32A"},
         4,
         {},
         1,
         {"warning: 27/27C/x32A chips are made for NORMAL, not INTL: they may not program"}},
        {"NORMAL on them",
         "2732A",
         {"program", "--device", "27/27C/x32A", "--algorithm", "normal"},
         4,
         {},
         0,
         {}},
        {"QUICK on a 21 V part",
         "2764",
         {"program", "--device", "27/27C/x64", "--algorithm", "QUICK"},
         4,
         {},
         1,
         {"warning: 27/27C/x64 chips are made for NORMAL or INTL, not QUICK: they may not "
          "program"}},
        {"three working sockets, a chip in the fourth",
         "2764A",
         {"program", "--sockets", "3"},
         4,
         {},
         0,
         {"warning: socket 4 holds a chip outside the working sockets: it gets the programming "
          "pulses too"}},
        {"two working sockets, the others empty",
         "2764A",
         {"program", "--sockets", "2"},
         2,
         {},
         0,
         {}},
        {"a pass cut short earlier, before a verify too",
         "2764A",
         {"verify"},
         4,
         {cut},
         1,
         {"warning: " + cut + " (an earlier run): the chips may be partly programmed"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CommandBench b;
        for (int s = 0; s < k.sockets_plugged; ++s) b.rack.plug(s, k.chip);
        b.interrupted_passes = k.interrupted;
        b.dir.write("fw.bin", as_text(pattern(0x10, 6)));
        std::vector<std::string_view> args = k.args;
        for (std::string_view option : {"--zone", "0000-000F", "fw.bin"}) args.push_back(option);
        CommandRun r = b.run(args);
        EXPECT_EQ(r.status, k.status) << r.err;
        std::vector<std::string> warnings;
        for (const std::string& line : lines_of(unfolded(r.out)))
            if (line.starts_with("warning: ")) warnings.push_back(line);
        EXPECT_EQ(warnings, k.warnings) << r.out;
        // The warnings follow the first line, before the results.
        if (!k.warnings.empty()) {
            EXPECT_EQ(lines_of(unfolded(r.out)).at(1), k.warnings.front());
        }

        // In JSON, the same as the object's `warnings`, and nothing else on standard output.
        args.insert(args.begin() + 1, "--json");
        r = b.run(args);
        const auto json = parse_json(r.out);
        ASSERT_TRUE(json) << r.out;
        std::vector<std::string> in_json;
        for (const JsonValue& w : (*json)["warnings"].items)
            in_json.push_back("warning: " + w.text);
        EXPECT_EQ(in_json, k.warnings);
    }
}

// A settings file planted as a link or a FIFO is refused, as the full screen refuses it, and
// never silently replaced by the defaults; a plain one is used and the line does not say
// "defaults".
TEST(RunLine, SettingsFileLinkOrFifoIsRefused) {
    struct Case {
        const char* name;
        int kind;  // 0 a file, 1 a symbolic link to a good one, 2 a FIFO
        int status;
        std::string said;
    };
    const Case cases[] = {
        {"a file", 0, 1, ""},
        {"a symbolic link", 1, 3, "eprom4: eprom4.dat is a symbolic link\n"},
        {"a FIFO", 2, 3, "eprom4: eprom4.dat is a FIFO, not a file\n"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CommandBench b;
        b.rack.plug_all("27512");
        b.dir.write("good.dat", kX512QuickSettings);
        if (k.kind == 0) b.dir.write("eprom4.dat", kX512QuickSettings);
        if (k.kind == 1) std::filesystem::create_symlink("good.dat", b.dir.path() / "eprom4.dat");
        if (k.kind == 2) {
            ASSERT_EQ(::mkfifo((b.dir.path() / "eprom4.dat").c_str(), 0600), 0);
        }
        b.dir.write("fw.bin", as_text(pattern(0x10, 1)));
        CommandRun r = b.run({"verify", "--zone", "0-F", "fw.bin"});
        EXPECT_EQ(r.status, k.status);
        if (k.status == 3) {
            EXPECT_EQ(unfolded(r.err), k.said);
            EXPECT_EQ(r.out, "");
        } else {
            EXPECT_EQ(first_line(r.out),
                      "27/27C/x512 QUICK, sockets 1-4, zone 0000-000F@0000, "
                      "fw.bin (binary) 0000-000F checksum " +
                          zone_sum(pattern(0x10, 1), 0x10));
        }
        r = b.run({"verify", "--json", "--zone", "0-F", "fw.bin"});
        const auto json = parse_json(r.out);
        ASSERT_TRUE(json) << r.out;
        EXPECT_EQ((*json)["exit_status"].number, k.status);
        if (k.status == 3) {
            EXPECT_EQ((*json)["error"].text + "\n", k.said.substr(8));
        }
    }
}
