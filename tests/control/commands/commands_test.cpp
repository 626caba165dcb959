// The commands as a script runs them, on the simulated head: what reaches the chips, the result
// lines, the exit statuses and the JSON object.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>

#include "control/card/cycles.h"
#include "control/commands/run_description.h"
#include "records/records.h"
#include "tests/control/commands/command_bench.h"
#include "tests/control/commands/json_reader.h"

using namespace commands_test;
using control::Model;

namespace {

// These are the result lines when all four sockets pass, in socket order; tests append any
// trailing notes to it.
const std::string kFourOk = "socket 1: ok\nsocket 2: ok\nsocket 3: ok\nsocket 4: ok\n";
// Small zones of the 64 KB parts keep the gang passes short.
constexpr std::string_view kX512 = "27/27C/x512";

// The output after the lines that tell what the command is about to do (joined again where
// they were folded to fit 80 columns): the first line and, with a file to program, verify or
// compare, the hashes of the zone's data.
std::string results(const std::string& folded) {
    // Unfolded first so that a first line wrapped over several output lines is dropped whole.
    const std::string out = unfolded(folded);
    const std::size_t end = out.find('\n');
    // With no newline there is no first line to drop, and the prefix makes the mismatch readable
    // in the failure message.
    if (end == std::string::npos) return "(no first line) " + out;
    std::string rest = out.substr(end + 1);
    // Only one hash line is dropped, and only when it opens the rest. For example, "program
    // ...\nchecksum ...\nsocket 1: ok\n" leaves "socket 1: ok\n".
    if (rest.starts_with("checksum ")) rest = rest.substr(rest.find('\n') + 1);
    return rest;
}

// Builds an expected chip image: `before` FF bytes, then the given bytes, then `after` FF bytes.
// For example, with_ff(0x20, {0x00}, 0x10) is 0x31 bytes with 00 at 0x20.
std::vector<std::uint8_t> with_ff(std::size_t before, const std::vector<std::uint8_t>& bytes,
                                  std::size_t after) {
    std::vector<std::uint8_t> all(before, 0xFF);
    all.insert(all.end(), bytes.begin(), bytes.end());
    all.insert(all.end(), after, 0xFF);
    return all;
}

}  // namespace

// Each file form must put the same 0x180 bytes at the same chip addresses in all four sockets. The
// offset is taken off record addresses to give buffer addresses, which the zone maps to the device
// from 0000.
TEST(Commands, ProgramEachFileFormIntoFourChips) {
    const std::vector<std::uint8_t> data = pattern(0x180, 3);
    struct Case {
        const char* name;
        std::string file;
        std::string contents;
        std::vector<std::string_view> options;
        std::size_t first;  // device address of the data's first byte
    };
    // For example, the HEX case writes at 10040; minus the offset 10000 that gives buffer 0040 and
    // so device 0040. The first S-record case gives 8020 - 8000 = 0020.
    const Case cases[] = {
        {"binary at buffer address 0100", "fw.bin", as_text(data), {"--offset", "100"}, 0x100},
        {"Intel HEX above 64 KB, linear address record, offset taken off",
         "fw.hex",
         records::write_intel_hex(data, 0x10040),
         {"--offset", "10000"},
         0x40},
        {"S-records, recognised by content",
         "fw.mot",
         records::write_s_records(data, 0x8020),
         {"--offset", "8000"},
         0x20},
        {"S-records named as such",
         "fw.s19",
         records::write_s_records(data, 0x0080),
         {"--format", "srec"},
         0x80},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CommandBench b;
        b.rack.plug_all("27512");
        b.dir.write(k.file, k.contents);
        // The zone 0000-02FF is 768 bytes, wider than the data, so its tail shows that the rest of
        // the zone stays FF.
        std::vector<std::string_view> args{"program", "--device", kX512,      "--algorithm",
                                           "QUICK",   "--zone",   "0000-02FF"};
        args.insert(args.end(), k.options.begin(), k.options.end());
        args.push_back(k.file);
        const CommandRun r = b.run(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(results(r.out), kFourOk);
        // The blank tail fills the image to 0x300. For the binary case, 0x300 - 0x100 - 0x180
        // leaves 0x80 FF bytes.
        const auto expected = with_ff(k.first, data, 0x300 - k.first - data.size());
        // Sockets are counted from 0 here and named from 1 in the messages.
        for (int s = 0; s < 4; ++s)
            EXPECT_EQ(b.chip_bytes(s, 0, 0x300), expected) << "socket " << s + 1;
        // Beyond the zone the chips stay blank.
        for (int s = 0; s < 4; ++s)
            EXPECT_EQ(b.chip_bytes(s, 0x300, 0x10), std::vector<std::uint8_t>(0x10, 0xFF));
    }
}

// Without --zone the whole 2 KB device is programmed. The second run asks for a 4 KB zone and
// still succeeds, adding a note.
TEST(Commands, WholeDeviceByDefaultAndTheCutAtTheDevicesEnd) {
    CommandBench b;
    b.rack.plug_all("2716B");
    const auto data = pattern(0x800, 5);
    b.dir.write("rom.bin", as_text(data));
    CommandRun r = b.run({"program", "--device", "27/27C/x16B", "rom.bin"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(results(r.out), kFourOk);
    for (int s = 0; s < 4; ++s) EXPECT_EQ(b.chip_bytes(s, 0, 0x800), data);

    // A zone past the 2 KB device stops at its last address, and says so.
    r = b.run({"verify", "--device", "27/27C/x16B", "--zone", "0000-0FFF@0000", "rom.bin"});
    // The cut is reported only as an extra line. The status stays 0 because the 2 KB that remain
    // match the file.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(results(r.out), kFourOk + "zone cut at 07FF, the device's last address\n");
}

TEST(Commands, VerifyAndAFailingSocketNamedWithItsAddress) {
    CommandBench b;
    b.rack.plug_all("27512");
    // Bit 0 of 0042 in socket 3 never programs; the file wants it 0 there.
    b.rack.plug(2, "27512", sim::ChipFaults{1, {{0x0042, 0x01}}, false});
    // Index 2 is socket 3, which is replaced by a chip carrying the described fault.
    auto data = pattern(0x100, 9);
    // Forcing this byte makes the outcome independent of the seed, since 0x3C ends in binary 00.
    data[0x42] = 0x3C;
    b.dir.write("fw.bin", as_text(data));

    CommandRun r = b.run({"program", "--device", kX512, "--zone", "0000-00FF", "fw.bin"});
    // The status is 1 as soon as one socket fails, while the other three are still programmed and
    // reported ok.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(results(r.out),
              "socket 1: ok\nsocket 2: ok\nsocket 3: error at 0042\nsocket 4: ok\n");

    r = b.run({"verify", "--device", kX512, "--zone", "0000-00FF", "fw.bin"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(results(r.out),
              "socket 1: ok\nsocket 2: ok\nsocket 3: error at 0042\nsocket 4: ok\n");

    // Only the sockets asked for are checked.
    r = b.run({"verify", "--device", kX512, "--zone", "0000-00FF", "--sockets", "2", "fw.bin"});
    // With two sockets asked for, socket 3 is never read, so the run succeeds and prints only two
    // lines.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(results(r.out), "socket 1: ok\nsocket 2: ok\n");

    // Another file differs in every socket at its first differing address.
    data[0x10] ^= 0x01;
    // Every chip holds the earlier data, so each differs first at 0010, which socket 3 reaches
    // before its own bad bit at 0042.
    b.dir.write("other.bin", as_text(data));
    r = b.run({"verify", "--device", kX512, "--zone", "0000-00FF", "other.bin"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(results(r.out),
              "socket 1: error at 0010\nsocket 2: error at 0010\nsocket 3: error at 0010\n"
              "socket 4: error at 0010\n");
}

// Uses three fresh benches: all chips blank, one socket already programmed, and no socket blank.
TEST(Commands, BlankCheckAloneAndBeforeProgramming) {
    const auto data = pattern(0x100, 4);
    const auto blank = std::vector<std::uint8_t>(0x100, 0xFF);
    {
        SCOPED_TRACE("blank chips");
        CommandBench b;
        b.rack.plug_all("27512");
        CommandRun r = b.run({"blank", "--device", kX512, "--zone", "0000-00FF"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(results(r.out), kFourOk);
    }
    {
        SCOPED_TRACE("socket 2 programmed before");
        CommandBench b;
        b.rack.plug_all("27512");
        // Socket 2 gets the pattern from address 0. Since the pattern never yields FF, its very
        // first byte is not blank, giving 0000.
        b.rack.chip(1).load(data);
        CommandRun r = b.run({"blank", "--device", kX512, "--zone", "0000-00FF"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(results(r.out),
                  "socket 1: ok\nsocket 2: not blank at 0000\nsocket 3: ok\nsocket 4: ok\n");

        // As key A: one socket blank is enough, and every working socket is programmed.
        b.dir.write("fw.bin", as_text(data));
        // With --blank-check the run goes on because sockets 1, 3 and 4 are blank. It notes socket
        // 2's finding on that socket's line and still returns 1.
        r = b.run({"program", "--blank-check", "--device", kX512, "--zone", "0000-00FF", "fw.bin"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(results(r.out),
                  "socket 1: ok\nsocket 2: ok (was not blank at 0000)\nsocket 3: ok\n"
                  "socket 4: ok\n");
        for (int s = 0; s < 4; ++s)
            EXPECT_EQ(b.chip_bytes(s, 0, 0x100), data) << "socket " << s + 1;
    }
    {
        SCOPED_TRACE("no socket blank");
        CommandBench b;
        b.rack.plug_all("27512");
        // Each chip gets one 00 byte at 0020 with everything else FF, so no socket is blank.
        for (int s = 0; s < 4; ++s) b.rack.chip(s).load(with_ff(0x20, {0x00}, 0x10));
        b.dir.write("fw.bin", as_text(data));
        CommandRun r =
            b.run({"program", "--blank-check", "--device", kX512, "--zone", "0000-00FF", "fw.bin"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(results(r.out),
                  "socket 1: not blank at 0020\nsocket 2: not blank at 0020\n"
                  "socket 3: not blank at 0020\nsocket 4: not blank at 0020\n");
        // The first 0x20 bytes stay FF. Had programming run, they would hold pattern bytes, none
        // of which is FF.
        for (int s = 0; s < 4; ++s)
            EXPECT_EQ(b.chip_bytes(s, 0, 0x20), std::vector<std::uint8_t>(0x20, 0xFF));
    }
}

// Only the master is read, and every output form must give back exactly the master's bytes for the
// zone.
TEST(Commands, ReadEachFormAndGetTheMastersBytesBack) {
    const auto data = pattern(0x100, 12);
    struct Case {
        const char* file;
        std::vector<std::string_view> options;
        bool records;
    };
    const Case cases[] = {
        {"chip.bin", {}, false},
        {"chip.hex", {}, true},
        {"chip.s19", {}, true},
        {"chip.out", {"--format", "ihex"}, true},
        {"chip.img", {"--format", "srec"}, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.file);
        CommandBench b;
        b.rack.plug_all("27512");
        // Index 2 is socket 3, named master below. The data sits at device 0100-01FF, the zone's
        // device part.
        b.rack.chip(2).load(with_ff(0x100, data, 0));  // the master: device 0100-01FF
        std::vector<std::string_view> args{"read", "--device", kX512,           "--master",
                                           "3",    "--zone",   "0000-00FF@0100"};
        args.insert(args.end(), k.options.begin(), k.options.end());
        args.push_back(k.file);
        const CommandRun r = b.run(args);
        EXPECT_EQ(r.status, 0) << r.err;
        // The hashes are those of the bytes read.
        ASSERT_EQ(results(r.out), "socket 3: read 0100-01FF\n" +
                                      control::hash_line(control::hash_image(data)) + "\n");
        const std::string file = b.dir.read(k.file);
        if (!k.records) {
            EXPECT_EQ(file, as_text(data));
            continue;
        }
        const auto format = records::detect_record_format(file);
        ASSERT_TRUE(format);
        // The expected form is S-records for .s19 or --format srec, and Intel HEX otherwise;
        // options[1] is the value after --format.
        const bool s_records = std::string_view(k.file).ends_with(".s19") ||
                               (!k.options.empty() && k.options[1] == "srec");
        EXPECT_EQ(*format,
                  s_records ? records::RecordFormat::motorola_s : records::RecordFormat::intel_hex);
        // The buffer starts all FF, so any zone byte the file failed to fill would show as a
        // difference, since the data holds no FF.
        std::vector<std::uint8_t> back(0x100, 0xFF);
        const auto loaded = records::load_records_strict(file, *format, 0, back);
        ASSERT_TRUE(loaded.ok) << loaded.error;
        EXPECT_EQ(back, data);  // records at the zone's buffer addresses 0000-00FF
    }
}

// Only socket 1 holds the data and no --master is given, so a clean comparison shows the command
// reads socket 1 by default.
TEST(Commands, CompareListsEveryDifference) {
    CommandBench b;
    b.rack.plug_all("27512");
    auto data = pattern(0x100, 21);
    b.rack.chip(0).load(data);
    b.dir.write("same.bin", as_text(data));
    CommandRun r = b.run({"compare", "--device", kX512, "--zone", "0000-00FF", "same.bin"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(results(r.out), "no difference\n");

    // The device's bytes are kept before the file is changed. Flipping every bit at 0010 and bit 0
    // at 009F makes both addresses differ, whatever their values.
    const std::uint8_t at10 = data[0x10], at9f = data[0x9F];
    data[0x10] = static_cast<std::uint8_t>(at10 ^ 0xFF);
    data[0x9F] = static_cast<std::uint8_t>(at9f ^ 0x01);
    b.dir.write("other.bin", as_text(data));
    r = b.run({"compare", "--device", kX512, "--zone", "0000-00FF", "other.bin"});
    EXPECT_EQ(r.status, 1);
    // Two lines of about 26 characters plus the count line fit well within 128.
    char expected[128];
    std::snprintf(expected, sizeof expected,
                  "0010: buffer %02X device %02X\n009F: buffer %02X device %02X\n2 differences\n",
                  data[0x10], at10, data[0x9F], at9f);
    EXPECT_EQ(results(r.out), expected);
}

// Every case must fail before any chip is written. Usage errors return 2 with the usage text, and
// file errors return 3 without it; standard output stays empty and all chips stay blank.
TEST(Commands, RefusedWithAReasonAndNoChipTouched) {
    struct Case {
        const char* name;
        Model model;
        std::vector<std::string_view> args;
        int status;
        std::string reason;
    };
    const Case cases[] = {
        {"unknown device",
         Model::Four,
         {"program", "--device", "27/27C/x999", "fw.bin"},
         2,
         "eprom4: unknown device '27/27C/x999'"},
        {"algorithm of another family",
         Model::Four,
         {"program", "--device", "27/27C/x512", "--algorithm", "NSCMOS", "fw.bin"},
         2,
         "27/27C devices are not programmed with NSCMOS (only NORMAL, INTL, QUICK)"},
        {"NMC27C takes NSCMOS only",
         Model::Four,
         {"program", "--device", "nmc27c/X64", "--algorithm", "quick", "fw.bin"},
         2,
         "NMC27C devices are not programmed with QUICK (only NSCMOS)"},
        {"zone past the buffer",
         Model::Four,
         {"program", "--zone", "8000-10000", "fw.bin"},
         2,
         "--zone 8000-10000 runs past the buffer's last address FFFF"},
        {"zone ending below its start",
         Model::Four,
         {"verify", "--zone", "0200-01FF", "fw.bin"},
         2,
         "ends below its start"},
        {"device start past the device",
         Model::Four,
         {"blank", "--device", "27/27C/x64A", "--zone", "0000-00FF@2000"},
         2,
         "the device start 2000 lies past the last address 1FFF of 27/27C/x64A"},
        {"no file", Model::Four, {"verify"}, 2, "verify needs a FILE"},
        {"blank check outside program",
         Model::Four,
         {"verify", "--blank-check", "fw.bin"},
         2,
         "--blank-check is for program only"},
        {"unknown option",
         Model::Four,
         {"program", "--speed", "fw.bin"},
         2,
         "unknown option '--speed'"},
        {"file option without a file",
         Model::Four,
         {"blank", "--offset", "100"},
         2,
         "--offset does not apply to blank, which reads no file"},
        {"second file",
         Model::Four,
         {"verify", "fw.bin", "fw.hex"},
         2,
         "unexpected argument 'fw.hex'"},
        {"socket count on the one-socket model",
         Model::One,
         {"blank", "--sockets", "2"},
         2,
         "eprom1: --sockets is for the four-socket eprom4 only"},
        {"missing file",
         Model::Four,
         {"program", "missing.bin"},
         3,
         "eprom4: missing.bin: No such file or directory"},
        {"HEX checksum error",
         Model::Four,
         {"program", "bad_sum.hex"},
         3,
         "eprom4: bad_sum.hex: line 2: "},
        {"HEX line that is no record",
         Model::Four,
         {"verify", "bad_line.hex"},
         3,
         "eprom4: bad_line.hex: line 3: "},
        {"a ROM image at E000-FFFF on the default 8 KB device",
         Model::Four,
         {"program", "--device", "27/27C/x64A", "rom.hex"},
         3,
         "eprom4: rom.hex: data at E000-FFFF lies outside the zone 0000-1FFF (27/27C/x64A), "
         "which holds none of it; use --zone or --offset\n"},
        {"record past the buffer",
         Model::Four,
         {"program", "high.hex"},
         3,
         "eprom4: high.hex: data at 10000-10003 lies outside the zone 0000-1FFF (27/27C/x64A), "
         "which holds none of it; use --zone or --offset\n"},
        {"binary past the buffer",
         Model::Four,
         {"program", "--offset", "FF80", "fw.bin"},
         3,
         "fw.bin: data at FF80-1007F lies outside the zone 0000-1FFF (27/27C/x64A), which holds "
         "none of it"},
        {"a FIFO, refused without waiting for a writer",
         Model::Four,
         {"program", "fifo.bin"},
         3,
         "eprom4: fifo.bin: a FIFO, not a file"},
        {"a device that never ends",
         Model::Four,
         {"verify", "/dev/zero"},
         3,
         "eprom4: /dev/zero: larger than 16 MB"},
        {"file that cannot be written",
         Model::Four,
         {"read", "no/such/dir.bin"},
         3,
         "eprom4: no/such/dir.bin: No such file or directory"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CommandBench b(k.model);
        b.rack.plug_all("2764A");
        b.dir.write("fw.bin", std::string(0x100, '\x55'));
        b.dir.write("bad_sum.hex", ":0400000001020304F2\n:0400040005060708E1\n:00000001FF\n");
        b.dir.write("bad_line.hex",
                    ":0400000001020304F2\n:0400040005060708DE\nhello\n:00000001FF\n");
        // A 04 record moves the data above 64 KB, where no buffer address takes it.
        b.dir.write("high.hex", ":020000040001F9\n:0400000001020304F2\n:00000001FF\n");
        // This writes 8 KB at E000-FFFF, none of which falls in the default device's zone
        // 0000-1FFF.
        b.dir.write("rom.hex", records::write_intel_hex(pattern(0x2000, 1), 0xE000));
        // Creates a FIFO in the bench directory. Opening it for reading would wait for a writer,
        // and the case expects it to be refused instead. If it cannot be created, the case stops
        // here.
        ASSERT_EQ(::mkfifo((b.dir.path() / "fifo.bin").c_str(), 0600), 0);
        const CommandRun r = b.run(k.args);
        EXPECT_EQ(r.status, k.status);
        // The reason is searched for as a substring of the unfolded error text, so folding at 80
        // columns cannot split it.
        EXPECT_NE(unfolded(r.err).find(k.reason), std::string::npos) << r.err;
        // The usage text must appear exactly when the status is 2.
        EXPECT_EQ(r.err.find("Usage:") != std::string::npos, k.status == 2) << r.err;
        EXPECT_EQ(r.out, "");
        // All chips are 2764A, 8 KB each, so the whole device must still read FF.
        for (int s = 0; s < b.card.socket_count(); ++s)
            EXPECT_EQ(b.chip_bytes(s, 0, 0x2000), std::vector<std::uint8_t>(0x2000, 0xFF));
    }
}

// With no --device given, the one-socket model programs socket 1 and prints a single result line.
TEST(Commands, OneSocketModel) {
    CommandBench b(Model::One);
    b.rack.plug_all("2764A");
    const auto data = pattern(0x80, 2);
    b.dir.write("fw.bin", as_text(data));
    CommandRun r = b.run({"program", "--zone", "0000-007F", "fw.bin"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(results(r.out), "socket 1: ok\n");
    EXPECT_EQ(b.chip_bytes(0, 0, 0x80), data);
}

// Socket 4 has a bad bit at device 0105, which is buffer 0005 placed at 0100. Byte 5 is set to
// 0x12, so the device later reads 0x92, differing only in bit 7.
TEST(Commands, JsonResults) {
    CommandBench b;
    b.rack.plug_all("27512");
    b.rack.plug(3, "27512", sim::ChipFaults{1, {{0x0105, 0x80}}, false});
    auto data = pattern(0x40, 7);
    data[5] = 0x12;
    b.dir.write("fw.bin", as_text(data));

    // The device name is given in other letter cases and comes back normalised as 27/27C/x512.
    CommandRun r = b.run({"program", "--json", "--device", "27/27c/X512", "--algorithm", "QUICK",
                          "--zone", "0000-003F@0100", "fw.bin"});
    EXPECT_EQ(r.status, 1);
    auto json = parse_json(r.out);
    ASSERT_TRUE(json) << r.out;
    const JsonValue& j = *json;
    EXPECT_EQ(j["command"].text, "program");
    EXPECT_EQ(j["device"].text, "27/27C/x512");
    EXPECT_EQ(j["algorithm"].text, "QUICK");
    EXPECT_EQ(j["zone"]["device_start"].text, "0100");
    EXPECT_EQ(j["zone"]["device_end"].text, "013F");
    EXPECT_EQ(j["file"].text, "fw.bin");
    EXPECT_EQ(j["format"].text, "bin");
    EXPECT_EQ(j["ok"].kind, JsonValue::Kind::boolean);
    EXPECT_FALSE(j["ok"].boolean);
    EXPECT_EQ(j["exit_status"].number, 1);
    ASSERT_EQ(j["sockets"].items.size(), 4u);
    // Sockets that pass report the zone's last device address, 013F, while the failing one reports
    // 0105.
    for (int s = 0; s < 4; ++s) {
        EXPECT_EQ(j["sockets"][s]["socket"].number, s + 1);
        EXPECT_EQ(j["sockets"][s]["result"].text, s == 3 ? "error" : "ok");
        EXPECT_EQ(j["sockets"][s]["address"].text, s == 3 ? "0105" : "013F");
    }

    // Comparing with socket 4 as master finds only the byte with the bad bit.
    r = b.run({"compare", "--json", "--device", kX512, "--master", "4", "--zone", "0000-003F@0100",
               "fw.bin"});
    json = parse_json(r.out);
    ASSERT_TRUE(json) << r.out;
    EXPECT_EQ((*json)["difference_count"].number, 1);
    ASSERT_EQ((*json)["differences"].items.size(), 1u);
    EXPECT_EQ((*json)["differences"][0]["address"].text, "0105");
    EXPECT_EQ((*json)["differences"][0]["buffer"].text, "12");
    EXPECT_EQ((*json)["differences"][0]["device"].text, "92");

    // A file error still yields a JSON object, and its error text drops the program-name prefix
    // seen on standard error.
    r = b.run({"verify", "--json", "missing.bin"});
    EXPECT_EQ(r.status, 3);
    json = parse_json(r.out);
    ASSERT_TRUE(json) << r.out;
    EXPECT_EQ((*json)["error"].text, "missing.bin: No such file or directory");
    EXPECT_EQ((*json)["exit_status"].number, 3);

    // The list holds 25 devices. Entry 11 is the 64 KB part, and the last is an NMC27C type whose
    // first algorithm is NSCMOS.
    r = b.run({"devices", "--json"});
    json = parse_json(r.out);
    ASSERT_TRUE(json) << r.out;
    const JsonValue& devices = (*json)["devices"];
    ASSERT_EQ(devices.items.size(), 25u);
    EXPECT_EQ(devices[11]["device"].text, "27/27C/x512");
    EXPECT_EQ(devices[11]["size"].number, 65536);
    EXPECT_EQ(devices[24]["device"].text, "NMC27C/x64/12.5V");
    EXPECT_EQ(devices[24]["algorithms"][0].text, "NSCMOS");
}

// Pulses that ran more than a tenth over their length are named after the socket lines and in
// the JSON object; a pass on time says nothing of them.
TEST(Commands, LongPulsesAfterTheSocketLines) {
    // Four bytes are programmed with QUICK over zone 0-3; the first run is on time and adds no
    // note.
    CommandBench b;
    b.rack.plug_all("27512");
    b.dir.write("fw.bin", as_text(pattern(4, 5)));
    const std::vector<std::string_view> program = {"program", "--device", kX512, "--algorithm",
                                                   "QUICK",   "--zone",   "0-3", "fw.bin"};
    CommandRun r = b.run(program);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(results(r.out), kFourOk);

    // Four bytes, two pulses each, every one a fifth too long.
    b.clock.late_ns = control::pulse_length_ns(control::ALGO_QUICK) / 5;
    // Each pulse now runs a fifth (20%) over its length, more than the tenth that counts as long.
    r = b.run(program);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(results(r.out), kFourOk + "8 long pulses (more than a tenth over their length)\n");

    std::vector<std::string_view> json = program;
    // --json goes right after the command name, and the count appears as a numeric field.
    json.insert(json.begin() + 1, "--json");
    r = b.run(json);
    EXPECT_NE(r.out.find("\"long_pulses\":8"), std::string::npos) << r.out;
}
