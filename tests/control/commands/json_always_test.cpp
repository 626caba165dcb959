// --json prints exactly one object whatever ends the command, valid for a strict parser, and
// its `ok` and `exit_status` agree with the status the command ends with.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "control/commands/end_claim.h"
#include "platform/json_writer.h"
#include "platform/device_pass_watch.h"
#include "records/records.h"
#include "tests/control/commands/command_bench.h"
#include "tests/control/commands/json_reader.h"

using namespace commands_test;

namespace {

// A head that takes the passes but cannot keep what a programming pass did.
class UnsavedHead : public platform::DevicePassWatch {
  public:
    void pass_begins(const platform::DevicePass&) override {}
    std::string pass_ends() override { return "cannot write head/socket1-2.bin: File exists"; }
};

}  // namespace

TEST(JsonAlways, OneObjectForEveryEnd) {
    struct Case {
        const char* name;
        std::vector<std::string_view> args;
        int status;
        std::string error;  // "" for null
    };
    const std::string no_end_file = "cut.hex";
    const Case cases[] = {
        {"unknown option",
         {"program", "--json", "--speed", "fw.bin"},
         2,
         "unknown option '--speed'"},
        {"unknown device",
         {"program", "--device", "27/27C/x99", "--json", "fw.bin"},
         2,
         "unknown device '27/27C/x99' (eprom4 devices lists them)"},
        {"unknown algorithm",
         {"verify", "--json", "--algorithm", "FAST", "fw.bin"},
         2,
         "unknown algorithm 'FAST' (NORMAL, INTL, QUICK or NSCMOS)"},
        {"no FILE", {"program", "--json"}, 2, "program needs a FILE"},
        {"algorithm of another family",
         {"program", "--json", "--algorithm", "NSCMOS", "fw.bin"},
         2,
         "27/27C devices are not programmed with NSCMOS (only NORMAL, INTL, QUICK)"},
        {"missing file",
         {"program", "--json", "missing.bin"},
         3,
         "missing.bin: No such file or directory"},
        {"no end record",
         {"verify", "--json", "cut.hex"},
         3,
         "cut.hex: no end record: the file may be cut short (1 line)"},
        {"data outside the zone",
         {"compare", "--json", "--zone", "0-7", "fw.bin"},
         3,
         "fw.bin: data at 0000-000F lies outside the zone 0000-0007 (27/27C/x64A); use --zone, "
         "--offset, or --partial"},
        {"settings file a FIFO", {"blank", "--json"}, 3, "eprom4.dat is a FIFO, not a file"},
        {"a result", {"verify", "--json", "--zone", "0-F", "fw.bin"}, 1, ""},
        {"the catalogue", {"devices", "--json"}, 0, ""},
        {"--json after -- is a file name", {"verify", "--zone", "0-F", "--", "--json"}, 3, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CommandBench b;
        b.rack.plug_all("2764A");
        b.dir.write("fw.bin", as_text(pattern(0x10, 2)));
        b.dir.write("cut.hex", ":0100000000FF\n");
        if (std::string(k.name).starts_with("settings")) {
            ASSERT_EQ(::mkfifo((b.dir.path() / "eprom4.dat").c_str(), 0600), 0);
        }
        const CommandRun r = b.run(k.args);
        EXPECT_EQ(r.status, k.status) << r.err;
        if (std::string(k.name).starts_with("--json after")) {
            EXPECT_EQ(r.out, "");  // no --json asked for
            continue;
        }
        const auto json = parse_json(r.out);
        ASSERT_TRUE(json) << r.out;
        EXPECT_EQ(json->kind, JsonValue::Kind::object);
        EXPECT_EQ((*json)["ok"].boolean, k.status == 0);
        EXPECT_EQ((*json)["exit_status"].number, k.status);
        if (k.error.empty()) {
            EXPECT_EQ((*json)["error"].kind, JsonValue::Kind::null);
        } else {
            EXPECT_EQ((*json)["error"].text, k.error);
        }
        EXPECT_EQ((*json)["command"].text, k.args[0]);
    }
}

// A head that could not keep the chips after the pass belies the results: status 3, and the
// object says so, whether the pass's own save failed or the one after the command.
TEST(JsonAlways, HeadNotSavedAfterThePass) {
    for (bool at_pass_end : {true, false}) {
        SCOPED_TRACE(at_pass_end ? "at the pass's end" : "when the command puts the card away");
        CommandBench b;
        b.rack.plug_all("2764A");
        UnsavedHead unsaved;
        if (at_pass_end) {
            b.platform.passes = &unsaved;
        } else {
            b.put_away = [] {
                return std::string("cannot write head/head.txt: No space left on device");
            };
        }
        b.dir.write("fw.bin", as_text(pattern(0x10, 2)));
        const std::string problem = at_pass_end
                                        ? "cannot write head/socket1-2.bin: File exists"
                                        : "cannot write head/head.txt: No space left on device";
        CommandRun r = b.run({"program", "--zone", "0-F", "fw.bin"});
        EXPECT_EQ(r.status, 3);
        EXPECT_EQ(unfolded(r.err), "eprom4: the simulated head was not saved: " + problem + "\n");
        EXPECT_NE(r.out.find("socket 4: ok\n"), std::string::npos) << r.out;

        r = b.run({"program", "--json", "--zone", "0-F", "fw.bin"});
        EXPECT_EQ(r.status, 3);
        const auto json = parse_json(r.out);
        ASSERT_TRUE(json) << r.out;
        EXPECT_FALSE((*json)["ok"].boolean);
        EXPECT_EQ((*json)["exit_status"].number, 3);
        EXPECT_FALSE((*json)["head_saved"].boolean);
        EXPECT_EQ((*json)["error"].text, "the simulated head was not saved: " + problem);
        EXPECT_EQ((*json)["sockets"][3]["result"].text, "ok");
    }
}

// File names may hold any bytes; the object stays valid JSON (bytes that are not UTF-8 stand as
// U+FFFD), and UTF-8 names pass through as they are.
TEST(JsonAlways, NamesThatAreNotUtf8) {
    CommandBench b;
    b.rack.plug_all("2764A");
    const std::string latin1 = "caf\xE9.bin";
    const std::string utf8 = "caf\xC3\xA9.bin";
    b.dir.write(latin1, as_text(pattern(0x10, 2)));
    b.dir.write(utf8, as_text(pattern(0x10, 2)));
    CommandRun r = b.run({"verify", "--json", "--zone", "0-F", latin1});
    auto json = parse_json(r.out);
    ASSERT_TRUE(json) << r.out;
    EXPECT_EQ((*json)["file"].text, "caf\xEF\xBF\xBD.bin");
    EXPECT_EQ((*json)["exit_status"].number, r.status);

    r = b.run({"verify", "--json", "--zone", "0-F", utf8});
    json = parse_json(r.out);
    ASSERT_TRUE(json) << r.out;
    EXPECT_EQ((*json)["file"].text, utf8);

    r = b.run({"verify", "--json", "no\xFF\xFE.bin"});
    json = parse_json(r.out);
    ASSERT_TRUE(json) << r.out;
    EXPECT_EQ((*json)["error"].text, "no\xEF\xBF\xBD\xEF\xBF\xBD.bin: No such file or directory");

    // Overlong forms, surrogates, code points past U+10FFFF and cut sequences are not UTF-8.
    for (const char* bad : {"\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82", "\x80"}) {
        const std::string quoted = platform::json_quoted(bad);
        EXPECT_TRUE(parse_json(quoted)) << quoted;
        EXPECT_EQ(quoted.find('\\'), 1u) << quoted;
    }
    EXPECT_EQ(platform::json_quoted("\xE2\x82\xAC\x7F"), "\"\xE2\x82\xAC\\u007f\"");
}

// Whichever of the result and a signal comes first writes; the other keeps quiet, and a signal
// that comes late ends the program with the status the result told.
TEST(JsonAlways, TheResultOrTheSignalNotBoth) {
    control::EndClaim signal_first;
    int status = -1;
    EXPECT_TRUE(signal_first.claim_for_signal(status));

    control::EndClaim result_first;
    result_first.claim_for_result(1);
    result_first.result_written();
    EXPECT_FALSE(result_first.claim_for_signal(status));
    EXPECT_EQ(status, 1);
}
