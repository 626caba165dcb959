// The run log's lines as the commands and the full screen write them: one for each device
// pass, with what was done, to which sockets, with what result; a pass cut short by a signal;
// and a log that cannot take its line.

#include <gtest/gtest.h>

#include <csignal>
#include <regex>

#include "control/ops/image_hashes.h"
#include "control/ops/pass_log.h"
#include "control/ops/programming.h"
#include "control/screen/main_menu.h"
#include "control/screen/operation_keys.h"
#include "tests/control/commands/command_bench.h"
#include "tests/control/commands/json_reader.h"

using namespace commands_test;

namespace {

struct LoggedBench : CommandBench {
    explicit LoggedBench(const std::string& path = "run.log") {
        std::string error;
        log = platform::RunLog::open(path, error);
        EXPECT_TRUE(log) << error;
        platform.run_log = log.get();
    }
    // Every line of the log, each exactly one JSON object.
    std::vector<JsonValue> lines() const {
        std::vector<JsonValue> objects;
        const std::string text = dir.read("run.log");
        for (std::size_t from = 0, end; (end = text.find('\n', from)) != std::string::npos;
             from = end + 1) {
            const auto json = parse_json(text.substr(from, end - from));
            EXPECT_TRUE(json) << text.substr(from, end - from);
            if (json) objects.push_back(*json);
        }
        return objects;
    }
    std::unique_ptr<platform::RunLog> log;
};

std::string crc_text(const std::vector<std::uint8_t>& bytes) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", control::crc32(bytes));
    return text;
}

std::string results(const JsonValue& line) {
    std::string text;
    for (const JsonValue& s : line["sockets"].items)
        text += std::to_string(static_cast<int>(s["socket"].number)) + " " + s["result"].text +
                " " + s["address"].text + "; ";
    return text;
}

// Reports nothing, and ends the program's way when the pass reaches `address`.
class SignalAt : public control::OperationReport {
  public:
    SignalAt(platform::RunLog& log, std::uint32_t address) : log_(log), address_(address) {}
    void phase_started(control::Phase, const control::ZoneSpan&) override {}
    void byte_reached(std::uint32_t, std::uint32_t address) override {
        if (address == address_) log_.interrupted(SIGTERM);
    }
    void socket_results(control::Phase, const control::SocketResults&, unsigned) override {}
    void outcome(control::Phase, bool, const control::ZoneSpan&) override {}
    void all_not_blank(const control::ZoneSpan&) override {}
    void read_done(const control::TargetZone&, const control::ZoneSpan&) override {}
    bool difference(std::uint32_t, std::uint32_t, std::uint8_t, std::uint32_t,
                    std::uint8_t) override {
        return true;
    }
    void compare_done(std::uint32_t, const control::ZoneSpan&) override {}

  private:
    platform::RunLog& log_;
    std::uint32_t address_;
};

}  // namespace

TEST(RunLogLines, OneLineForEveryCommandsPass) {
    LoggedBench b;
    b.rack.plug_all("27512");
    b.rack.plug(2, "27512", sim::ChipFaults{1, {{0x0042, 0x01}}, false});
    auto data = pattern(0x100, 9);
    data[0x42] = 0x3C;
    b.dir.write("fw.bin", as_text(data));
    const std::vector<std::string_view> zone{"--device", "27/27C/x512", "--zone", "0000-00FF"};
    auto run = [&](std::vector<std::string_view> args) {
        args.insert(args.begin() + 1, zone.begin(), zone.end());
        return b.run(args);
    };
    EXPECT_EQ(run({"program", "fw.bin"}).status, 1);
    EXPECT_EQ(run({"verify", "--sockets", "2", "fw.bin"}).status, 0);
    EXPECT_EQ(run({"read", "--master", "3", "--repeat", "3", "back.bin"}).status, 0);
    EXPECT_EQ(run({"blank", "--sockets", "1"}).status, 1);
    EXPECT_EQ(run({"compare", "--master", "3", "fw.bin"}).status, 1);
    EXPECT_EQ(run({"program", "--zone", "0000-10000", "fw.bin"}).status, 2);  // no pass: no line

    const std::vector<JsonValue> lines = b.lines();
    ASSERT_EQ(lines.size(), 5u);
    for (const JsonValue& line : lines) {
        EXPECT_TRUE(std::regex_match(line["time"].text,
                                     std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d)")))
            << line["time"].text;
        EXPECT_EQ(line["program"].text, "eprom4");
        EXPECT_EQ(line["model"].text, "TP-404GS");
        EXPECT_EQ(line["device"].text, "27/27C/x512");
        EXPECT_EQ(line["algorithm"].text, "INTL");
        EXPECT_EQ(line["zone"]["buffer_end"].text, "00FF");
        EXPECT_EQ(line["interrupted"].boolean, false);
        EXPECT_EQ(line["long_pulses"].number, 0);
    }
    // What was programmed into which sockets, with what result.
    EXPECT_EQ(lines[0]["operation"].text, "program");
    EXPECT_EQ(lines[0]["file"].text, "fw.bin");
    EXPECT_EQ(lines[0]["sockets_working"].number, 4);
    EXPECT_EQ(lines[0]["crc32"].text, crc_text(data));
    EXPECT_EQ(results(lines[0]), "1 ok 00FF; 2 ok 00FF; 3 error 0042; 4 ok 00FF; ");
    EXPECT_EQ(lines[0]["exit_status"].number, 1);
    EXPECT_EQ(results(lines[1]), "1 ok 00FF; 2 ok 00FF; ");
    EXPECT_EQ(lines[1]["reads"].number, 1);
    EXPECT_EQ(lines[1]["exit_status"].number, 0);
    // The chip read: the image the file holds.
    EXPECT_EQ(lines[2]["operation"].text, "read");
    EXPECT_EQ(lines[2]["file"].text, "back.bin");
    EXPECT_EQ(lines[2]["master"].number, 3);
    EXPECT_EQ(lines[2]["reads"].number, 3);
    EXPECT_EQ(lines[2]["unstable"].number, 0);
    const std::string back = b.dir.read("back.bin");
    EXPECT_EQ(lines[2]["crc32"].text,
              crc_text(std::vector<std::uint8_t>(back.begin(), back.end())));
    EXPECT_EQ(results(lines[3]), "1 not blank 0000; ");
    EXPECT_EQ(lines[3]["file"].kind, JsonValue::Kind::null);
    EXPECT_EQ(lines[3]["crc32"].kind, JsonValue::Kind::null);
    EXPECT_EQ(results(lines[4]), "3 differs 0042; ");
    EXPECT_EQ(lines[4]["differences"].number, 1);
    EXPECT_EQ(lines[4]["exit_status"].number, 1);
}

// A signal that ends the program in mid-pass: the line the way out writes, with where the pass
// stood; the pass's own end then writes nothing.
TEST(RunLogLines, APassCutShortIsWrittenOnceAsInterrupted) {
    LoggedBench b;
    b.rack.plug_all("2764A");
    control::start_up(b.programmer);
    b.programmer.zone.buffer_end = b.programmer.zone.device_end = 0xFF;
    SignalAt signal(*b.log, 0x80);
    control::LoggedPass logged(b.programmer, signal, "program", "fw.bin");
    control::run_program(b.programmer, logged, false);
    EXPECT_EQ(logged.finish(0), "");
    const std::vector<JsonValue> lines = b.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["operation"].text, "program");
    EXPECT_EQ(lines[0]["file"].text, "fw.bin");
    EXPECT_EQ(lines[0]["interrupted"].boolean, true);
    EXPECT_EQ(lines[0]["interrupted_at"].text, "0080");
    EXPECT_EQ(lines[0]["sockets"].kind, JsonValue::Kind::null);
    EXPECT_EQ(lines[0]["exit_status"].number, 128 + SIGTERM);
}

// A log that cannot take the line (a full disk) fails the command, whose chips are told of
// all the same; the full screen says so in the operation's window.
TEST(RunLogLines, ALogThatCannotTakeItsLineIsTold) {
    LoggedBench b("/dev/full");
    b.rack.plug_all("2764A");
    CommandRun r = b.run({"blank", "--zone", "0000-00FF"});
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err, "eprom4: the run log /dev/full was not written: No space left on device\n");
    EXPECT_NE(r.out.find("socket 4: ok\n"), std::string::npos) << r.out;
    r = b.run({"blank", "--zone", "0000-00FF", "--json"});
    const auto json = parse_json(r.out);
    ASSERT_TRUE(json) << r.out;
    EXPECT_EQ((*json)["exit_status"].number, 3);
    EXPECT_EQ((*json)["ok"].boolean, false);
    EXPECT_EQ((*json)["error"].text,
              "the run log /dev/full was not written: No space left on device");

    control::start_up(b.programmer);
    b.keys.type("Y");  // the window as the run leaves it, at its prompt again
    EXPECT_THROW(control::blank_check_operation(b.programmer), platform::KeysExhausted);
    EXPECT_EQ(b.text(13, 41, 6), "All ok");
    EXPECT_EQ(b.text(20, 41, 32), "Run log: No space left on device");
    // Programming: the note stays when the prompt comes back with the screen's own notes.
    b.keys.type("Y");
    EXPECT_THROW(control::program_operation(b.programmer), platform::KeysExhausted);
    EXPECT_EQ(b.text(13, 41, 6), "All ok");
    EXPECT_EQ(b.text(20, 41, 32), "Run log: No space left on device");
}

// The full screen's passes go to the log as the commands' do, with no file and the status a
// command would end with.
TEST(RunLogLines, TheFullScreensKeysWriteTheirLines) {
    LoggedBench b;
    b.rack.plug_all("2764A");
    control::start_up(b.programmer);
    b.programmer.zone.buffer_end = b.programmer.zone.device_end = 0xFF;
    std::fill(b.programmer.buffer.begin(), b.programmer.buffer.begin() + 0x100, 0x5A);
    b.keys.type("Y\r");
    control::program_operation(b.programmer);
    b.keys.type("Y\r");
    control::read_operation(b.programmer);
    b.programmer.buffer[0x10] = 0x00;
    b.keys.type("Yx ");  // a difference: the list, then a key back to the main menu
    control::compare_operation(b.programmer);
    const std::vector<JsonValue> lines = b.lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]["operation"].text, "program");
    EXPECT_EQ(lines[0]["file"].kind, JsonValue::Kind::null);
    EXPECT_EQ(results(lines[0]), "1 ok 00FF; 2 ok 00FF; 3 ok 00FF; 4 ok 00FF; ");
    EXPECT_EQ(lines[0]["exit_status"].number, 0);
    EXPECT_EQ(lines[1]["operation"].text, "read");
    EXPECT_EQ(lines[1]["crc32"].text, lines[0]["crc32"].text);
    EXPECT_EQ(lines[2]["operation"].text, "compare");
    EXPECT_EQ(results(lines[2]), "1 differs 0010; ");
    EXPECT_EQ(lines[2]["exit_status"].number, 1);
}
