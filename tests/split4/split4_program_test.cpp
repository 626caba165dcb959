// The built split4 run as an operator or a script runs it: dialogue, messages and their order,
// the four outputs and exit status.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "program_run.h"

using namespace program_test;
namespace fs = std::filesystem;

namespace {

// Runs the built split4 program in a scratch directory, feeding scripted standard input and
// comparing the whole captured output, the exit status and the resulting files. The helper strings
// rebuild the expected dialogue piece by piece: banner, source prompt, the four output prompts
// with their defaults, and the splitting announcement. Each test joins them in the order the
// program prints them. Before every test the fixture writes a 10-byte random data.bin, and
// expected_parts derives what each output must hold by dealing the source bytes out round-robin.
const std::string kBanner =
    "\n     Tarvelin 4 ways file splitter V1.0 \n"
    "     (C) EPROM programmer software team\n\n";
const std::string kSourcePrompt = "Input source file name: ";

// The bracketed name is the default an empty answer takes; part_prompt("2nd", "data.2nd") gives
// "Output 2nd file name[data.2nd]: ".
std::string part_prompt(const char* ordinal, const std::string& name) {
    return std::string("Output ") + ordinal + " file name[" + name + "]: ";
}
// Defaults are the base plus ".1st" to ".4th"; an empty base, as for "../DATA.BIN", gives ".1st",
// ".2nd" and so on.
std::string prompts(const std::string& base) {
    return part_prompt("1st", base + ".1st") + part_prompt("2nd", base + ".2nd") +
           part_prompt("3rd", base + ".3rd") + part_prompt("4th", base + ".4th");
}
// Printed once all names are settled; an empty array gives "File will be split to ,,,", which is
// what the program shows when six arguments or ended input leave no names.
std::string splitting(const std::array<std::string, 4>& names) {
    return "\nFile will be split to " + names[0] + "," + names[1] + "," + names[2] + "," +
           names[3] + "\n4 ways splitting now...\n";
}

// The same seed always gives the same bytes, so a failing case repeats; each byte is the low 8
// bits of one mt19937 output.
std::string random_bytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& b : bytes) b = static_cast<char>(random());
    return bytes;
}

// Source byte i belongs to output (i mod 4) + 1 at position i div 4.
std::array<std::string, 4> expected_parts(const std::string& source) {
    std::array<std::string, 4> parts;
    // Example: "abcdef" gives "ae", "bf", "c", "d"; a source shorter than four bytes leaves the
    // later parts empty.
    for (std::size_t i = 0; i < source.size(); ++i) parts[i % 4] += source[i];
    return parts;
}

class Split4 : public testing::Test {
protected:
    // Member initialisers run before SetUp, so `source` already holds its bytes when data.bin is
    // written.
    void SetUp() override { write_file(dir / "data.bin", source); }
    ProgramRun run(const std::vector<std::string>& args, const std::string& input = "") {
        // The scratch directory is the program's working directory, so relative names in arguments
        // and answers resolve inside it.
        return run_program(SPLIT4_PROGRAM, args, input, dir.path());
    }
    void expect_parts(const std::array<std::string, 4>& names, const std::string& from) {
        const std::array<std::string, 4> expected = expected_parts(from);
        for (std::size_t part = 0; part < 4; ++part) {
            // EXPECT_TRUE on == keeps a failure message to the file name instead of printing both
            // binary strings.
            EXPECT_TRUE(read_file(dir / names[part]) == expected[part])
                << names[part] << " holds the wrong bytes";
        }
    }
    ScratchDir dir;
    // Ten bytes is not a multiple of four, so the outputs get 3, 3, 2 and 2 bytes.
    const std::string source = random_bytes(10, 1);
};

}  // namespace

// Arguments fill source, 1st, 2nd, 3rd and 4th in that order, and only unfilled slots are
// prompted. In the second case "\r" counts as an empty answer and takes data.2nd. In the last case
// nothing is prompted, so the input "x\ny\n" is never used as a name.
TEST_F(Split4, ArgumentsReplaceTheirPromptsInOrder) {
    struct {
        std::vector<std::string> args;
        std::string input;
        std::string shown;  // prompts
        std::array<std::string, 4> names;
    } cases[] = {
        {{}, "data.bin\n\n\n\n\n", kSourcePrompt + prompts("data"),
         {"data.1st", "data.2nd", "data.3rd", "data.4th"}},
        {{"data.bin"}, "p1\n\r\np3\n\n", prompts("data"), {"p1", "data.2nd", "p3", "data.4th"}},
        {{"data.bin", "p1"}, "\n\n\n",
         part_prompt("2nd", "data.2nd") + part_prompt("3rd", "data.3rd") +
             part_prompt("4th", "data.4th"),
         {"p1", "data.2nd", "data.3rd", "data.4th"}},
        {{"data.bin", "p1", "p2"}, "\nq4\n",
         part_prompt("3rd", "data.3rd") + part_prompt("4th", "data.4th"),
         {"p1", "p2", "data.3rd", "q4"}},
        {{"data.bin", "p1", "p2", "p3"}, "\n", part_prompt("4th", "data.4th"),
         {"p1", "p2", "p3", "data.4th"}},
        {{"data.bin", "p1", "p2", "p3", "p4"}, "x\ny\n", "", {"p1", "p2", "p3", "p4"}},
    };
    for (const auto& c : cases) {
        // Six cases share one body, so the argument list labels any failure.
        SCOPED_TRACE(testing::PrintToString(c.args));
        const ProgramRun result = run(c.args, c.input);
        EXPECT_EQ(result.output, kBanner + c.shown + splitting(c.names) + "Ok\n") << result.errors;
        EXPECT_EQ(result.exit_status, 0);
        expect_parts(c.names, source);
    }
}

TEST_F(Split4, SixOrMoreArgumentsEndWithoutPrompts) {
    // With six or seven arguments there is no prompt and the piped "data.bin" is ignored. Four
    // empty names are announced, the empty source is not found, and the exit status is 1.
    for (std::size_t count : {6, 7}) {
        const ProgramRun result = run(std::vector<std::string>(count, "data.bin"), "data.bin\n");
        EXPECT_EQ(result.output, kBanner + splitting({}) + "Input source file not found!\n");
        EXPECT_EQ(result.exit_status, 1);
    }
    EXPECT_FALSE(fs::exists(dir / "data.1st"));
}

TEST_F(Split4, EmptySourceAnswerRepeatsThePromptUntilInputEnds) {
    // Two empty answers repeat the prompt, so it shows three times before data.bin is taken.
    const ProgramRun answered = run({}, "\n\ndata.bin\n\n\n\n\n");
    EXPECT_EQ(answered.output, kBanner + kSourcePrompt + kSourcePrompt + kSourcePrompt +
                                   prompts("data") +
                                   splitting({"data.1st", "data.2nd", "data.3rd", "data.4th"}) +
                                   "Ok\n");
    // After one empty answer input ends; the second prompt still shows, then the run goes on with
    // empty names and fails on the source.
    const ProgramRun ended = run({}, "\n");
    EXPECT_EQ(ended.output, kBanner + kSourcePrompt + kSourcePrompt + splitting({}) +
                                "Input source file not found!\n");
    EXPECT_EQ(ended.exit_status, 1);
}

TEST_F(Split4, DefaultNamesAreTheSourceNameUpToItsFirstDot) {
    // The cut is at the first dot anywhere in the path, not at the extension. "../DATA.BIN" gives
    // an empty base, and "v1.2/rom" gives "v1" from a directory part. None of these files exist
    // and no input is given, so each run takes every default and then reports the source missing.
    const std::pair<std::string, std::string> cases[] = {
        {"DATA.BIN", "DATA"}, {"NAME", "NAME"}, {"../DATA.BIN", ""}, {"v1.2/rom", "v1"},
        {"a.b.c", "a"},
    };
    for (const auto& [source_name, base] : cases) {
        const ProgramRun result = run({source_name});
        EXPECT_EQ(result.output,
                  kBanner + prompts(base) +
                      splitting({base + ".1st", base + ".2nd", base + ".3rd", base + ".4th"}) +
                      "Input source file not found!\n");
    }
}

// Output k (from 0) gets ceil((length - k) / 4) bytes: 2047 = 4 × 511 + 3 gives 512, 512, 512,
// 511. The cases sit around multiples of 2048 and 262144.
TEST_F(Split4, EveryFourthByteGoesToEachOutput) {
    struct {
        std::size_t length;
        std::array<std::size_t, 4> sizes;
    } cases[] = {
        {0, {0, 0, 0, 0}},          {1, {1, 0, 0, 0}},          {3, {1, 1, 1, 0}},
        {10, {3, 3, 2, 2}},         {2047, {512, 512, 512, 511}}, {2048, {512, 512, 512, 512}},
        {2049, {513, 512, 512, 512}}, {4097, {1025, 1024, 1024, 1024}},
        {262144, {65536, 65536, 65536, 65536}}, {262147, {65537, 65537, 65537, 65536}},
        {600001, {150001, 150000, 150000, 150000}},
    };
    const std::array<std::string, 4> names = {"a", "b", "c", "d"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        // Seeding with the length gives each case its own bytes.
        const std::string bytes = random_bytes(c.length, static_cast<unsigned>(c.length));
        write_file(dir / "src", bytes);
        const ProgramRun result = run({"src", "a", "b", "c", "d"});
        EXPECT_EQ(result.output, kBanner + splitting(names) + "Ok\n");
        for (std::size_t part = 0; part < 4; ++part) {
            EXPECT_EQ(fs::file_size(dir / names[part]), c.sizes[part]) << names[part];
        }
        expect_parts(names, bytes);
    }
}

// A failure before the split leaves every output name as it was: nothing created, nothing
// emptied.
TEST_F(Split4, OpenFailuresStopBeforeSplitting) {
    // A pre-existing "b" that must survive every failure, plus a directory and a FIFO to serve as
    // sources or outputs that are not regular files.
    write_file(dir / "b", "old b");
    fs::create_directory(dir / "sub");
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0644), 0);
    struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"missing", "a", "b", "nodir/c", "d"}, "Input source file not found!\n"},
        {{"", "a", "b", "c", "d"}, "Input source file not found!\n"},
        {{"sub", "a", "b", "c", "d"}, "Input source file sub: a directory, not a file\n"},
        {{"pipe", "a", "b", "c", "d"}, "Input source file pipe: a FIFO, not a file\n"},
        {{"data.bin", "a", "b", "nodir/c", "d"},
         "Directory error: nodir/c: No such file or directory\n"},
        {{"data.bin", "nodir/a", "b", "c", "d"},
         "Directory error: nodir/a: No such file or directory\n"},
        {{"data.bin", "a", "b", "c", "pipe"}, "Directory error: pipe: a FIFO, not a file\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const ProgramRun result = run(c.args);
        EXPECT_EQ(result.output,
                  kBanner + splitting({c.args[1], c.args[2], c.args[3], c.args[4]}) + c.message);
        EXPECT_EQ(result.exit_status, 1);
        for (const char* name : {"a", "c", "d"}) EXPECT_FALSE(fs::exists(dir / name)) << name;
        EXPECT_EQ(read_file(dir / "b"), "old b");
        // data.bin from SetUp plus b, sub and pipe make four; any output created by a failed run
        // would raise the count.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 4)
            << "nothing but data.bin, b, sub and pipe";
    }
}

// A failure to write is said in one line naming the file, never reported as success; the
// other outputs keep what they held.
TEST_F(Split4, WriteFailureIsReported) {
    // /dev/full lets writes be attempted but fails each with ENOSPC, whose text ends the expected
    // message.
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    write_file(dir / "a", "old a");
    const ProgramRun result = run({"data.bin", "a", "/dev/full", "c", "d"});
    EXPECT_EQ(result.output, kBanner + splitting({"a", "/dev/full", "c", "d"}) +
                                 "Output file write error: /dev/full: No space left on device\n");
    EXPECT_EQ(result.exit_status, 1);
    // "a" comes before /dev/full yet keeps its old contents, and "c", which comes after it, is
    // never created.
    EXPECT_EQ(read_file(dir / "a"), "old a");
    EXPECT_FALSE(fs::exists(dir / "c"));
}

// The default first output of data.1st is data.1st: creating it would empty the source unread.
TEST_F(Split4, OutputThatIsTheSourceIsRefused) {
    // A source named data.1st whose default first output is itself.
    fs::copy_file(dir / "data.bin", dir / "data.1st");
    const ProgramRun by_default = run({"data.1st"});
    EXPECT_EQ(by_default.output,
              kBanner + prompts("data") +
                  splitting({"data.1st", "data.2nd", "data.3rd", "data.4th"}) +
                  "Output file is the source file: data.1st\n");
    EXPECT_EQ(by_default.exit_status, 1);
    EXPECT_EQ(read_file(dir / "data.1st"), source);
    // The refusal comes after the whole dialogue but before any output exists.
    EXPECT_FALSE(fs::exists(dir / "data.2nd")) << "no output is created before the check";

    // The same file spelt "./data.bin" is refused too, so the comparison is by file and not by
    // string.
    const ProgramRun by_path = run({"data.bin", "a", "b", "./data.bin", "d"});
    EXPECT_EQ(by_path.exit_status, 1);
    EXPECT_EQ(read_file(dir / "data.bin"), source);
}

// Names are kept whole however long: cutting one would name another file.
TEST_F(Split4, LongNamesAreKeptWhole) {
    const std::string long_source = std::string(200, 's') + ".bin";
    const std::string long_part = std::string(220, 'p');
    fs::copy_file(dir / "data.bin", dir / long_source);
    // The first answer replaces only the 1st name; the three empty answers take defaults built
    // from the 200-character base before ".bin".
    const ProgramRun result = run({long_source}, long_part + "\n\n\n\n");
    const std::string base(200, 's');
    EXPECT_EQ(result.exit_status, 0) << result.output;
    expect_parts({long_part, base + ".2nd", base + ".3rd", base + ".4th"}, source);
}

// Two outputs that are one file would leave one quarter of the data in it: refused before any
// output is created, whether the names are equal, spelt differently or linked.
TEST_F(Split4, OutputsThatAreOneFileAreRefused) {
    write_file(dir / "kept", "kept contents");
    fs::create_hard_link(dir / "kept", dir / "hard");
    // The check must resolve a link whose target is itself an output not yet created.
    fs::create_symlink("o1", dir / "to_o1");  // o1 does not exist yet
    fs::create_directory(dir / "sub");
    struct {
        std::array<std::string, 4> outputs;
        std::string message;
    } cases[] = {
        {{"o1", "o1", "o3", "o4"}, "Output 1st and 2nd file are the same file: o1, o1\n"},
        {{"o1", "o2", "o3", "./sub/../o1"},
         "Output 1st and 4th file are the same file: o1, ./sub/../o1\n"},
        {{"o1", "o2", "to_o1", "o4"}, "Output 1st and 3rd file are the same file: o1, to_o1\n"},
        {{"o1", "kept", "o3", "hard"},
         "Output 2nd and 4th file are the same file: kept, hard\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const ProgramRun result =
            run({"data.bin", c.outputs[0], c.outputs[1], c.outputs[2], c.outputs[3]});
        // Each message names the pair by ordinal and repeats both names as given.
        EXPECT_EQ(result.output, kBanner + splitting(c.outputs) + c.message);
        EXPECT_EQ(result.exit_status, 1);
        for (const char* name : {"o1", "o2", "o3", "o4"}) {
            EXPECT_FALSE(fs::exists(dir / name)) << name << " created";
        }
        EXPECT_EQ(read_file(dir / "kept"), "kept contents");
    }
    // A device keeps nothing: outputs that are not wanted may all go to /dev/null.
    if (fs::exists("/dev/null")) {
        // Three outputs that are one device would fail the rule above, yet the run succeeds, so a
        // device is exempt.
        const ProgramRun discarded = run({"data.bin", "o1", "/dev/null", "/dev/null", "/dev/null"});
        EXPECT_EQ(discarded.exit_status, 0) << discarded.output;
        EXPECT_EQ(read_file(dir / "o1"), expected_parts(source)[0]);
    }
}

// --help says how to run the program and ends: no banner, no dialogue, no file.
TEST_F(Split4, HelpShowsUsageDialogueAndExitStatuses) {
    // A full dialogue is piped in, so a --help that fell through to a normal run would create
    // data.1st and fail the last check.
    const ProgramRun result = run({"--help"}, "data.bin\n\n\n\n\n");
    EXPECT_EQ(result.exit_status, 0);
    // rfind with position 0 matches only at the start, making this a prefix check.
    EXPECT_EQ(result.output.rfind("Usage: split4 [source [1st [2nd [3rd [4th]]]]]\n", 0), 0u)
        << result.output;
    for (const char* part : {"Input source file name:", "Output 4th file name[NAME.4th]:",
                             "Exit status:"}) {
        EXPECT_NE(result.output.find(part), std::string::npos) << part;
    }
    EXPECT_EQ(result.output.find("Tarvelin"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "data.1st"));
}
