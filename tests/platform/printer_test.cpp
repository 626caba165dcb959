#include "platform/printer.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "tests/support/temp_dir.h"

using platform::PrinterTarget;
using platform::SystemPrinter;
using test_support::TempDir;
using Kind = PrinterTarget::Kind;

namespace {

void write_program(const TempDir& dir, const std::string& name, const std::string& body) {
    dir.write(name, "#!/bin/sh\n" + body);
    std::filesystem::permissions(dir.path() / name, std::filesystem::perms::owner_all);
}

// Line ends are single 0x0A bytes; every byte goes through as it is.
const std::string kListing("\n00000  41\x00\xFF\n", 13);

}  // namespace

TEST(PrinterTarget, SettingThenLprOnThePathThenPrn) {
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "bin");
    std::filesystem::create_directory(dir.path() / "other");
    write_program(dir, "bin/lpr", "cat > /dev/null\n");
    dir.write("other/lpr", "not executable\n");
    const std::string bin = (dir.path() / "bin").string();
    const std::string other = (dir.path() / "other").string();

    struct Case {
        const char* setting;
        std::string path;
        bool path_set;
        Kind kind;
        std::string target;
    };
    const Case cases[] = {
        {"listing.txt", bin, true, Kind::File, "listing.txt"},
        {"", bin, true, Kind::Spooler, bin + "/lpr"},  // empty counts as unset
        {nullptr, other + "::" + bin, true, Kind::Spooler, bin + "/lpr"},
        {nullptr, other, true, Kind::File, "PRN"},
        {nullptr, "", false, Kind::File, "PRN"},
    };
    for (const Case& c : cases) {
        PrinterTarget t =
            platform::choose_printer_target(c.setting, c.path_set ? c.path.c_str() : nullptr);
        EXPECT_EQ(t.kind, c.kind) << c.path;
        EXPECT_EQ(t.path, c.target) << c.path;
    }
}

TEST(SystemPrinter, AFileGetsEveryPieceAtOnceAndEachListingAppended) {
    TempDir dir;
    SystemPrinter printer({Kind::File, "PRN"});  // relative to the current directory
    printer.write(kListing);
    EXPECT_EQ(dir.read("PRN"), kListing);  // nothing waits in a buffer
    printer.write("next");
    EXPECT_TRUE(printer.end_job());
    printer.write("second");
    EXPECT_TRUE(printer.end_job());
    EXPECT_EQ(dir.read("PRN"), kListing + "nextsecond");
    EXPECT_TRUE(printer.end_job());  // no listing, nothing to report
}

TEST(SystemPrinter, AFileThatCannotBeWrittenIsReported) {
    TempDir dir;
    SystemPrinter missing({Kind::File, "no/such/dir/PRN"});
    missing.write("x");
    EXPECT_FALSE(missing.end_job());

    // A FIFO is refused at once, even with a reader there that would never read.
    ASSERT_EQ(mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
    const int reader = open((dir.path() / "fifo").c_str(), O_RDONLY | O_NONBLOCK);
    SystemPrinter unread({Kind::File, (dir.path() / "fifo").string()});
    unread.write("x");
    EXPECT_FALSE(unread.end_job());
    close(reader);
}

// A printer that takes nothing (here a terminal nobody reads) is not ready once its time is
// up: the listing fails instead of holding the editor.
TEST(SystemPrinter, APrinterThatTakesNothingTimesOut) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    grantpt(master);
    unlockpt(master);
    SystemPrinter stalled({Kind::File, ptsname(master)}, 200);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 64; ++i) stalled.write(std::string(16384, 'x'));
    EXPECT_FALSE(stalled.end_job());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    close(master);
}

TEST(SystemPrinter, TheSpoolerGetsOneRunPerListing) {
    TempDir dir;
    const std::string jobs = (dir.path() / "jobs").string();
    write_program(dir, "lpr", "cat >> '" + jobs + "'\necho '<end>' >> '" + jobs + "'\n");
    SystemPrinter printer({Kind::Spooler, (dir.path() / "lpr").string()});
    printer.write(kListing);
    printer.write("tail");
    EXPECT_TRUE(printer.end_job());
    EXPECT_EQ(dir.read("jobs"), kListing + "tail<end>\n");
    printer.write("two");
    EXPECT_TRUE(printer.end_job());
    EXPECT_EQ(dir.read("jobs"), kListing + "tail<end>\ntwo<end>\n");
}

TEST(SystemPrinter, ASpoolerThatFailsIsReported) {
    TempDir dir;
    write_program(dir, "refusing", "cat > /dev/null\nexit 3\n");
    SystemPrinter refusing({Kind::Spooler, (dir.path() / "refusing").string()});
    refusing.write("x");
    EXPECT_FALSE(refusing.end_job());

    // One that does not read at all: the writes meet a closed pipe, which must not end us.
    write_program(dir, "deaf", "exit 0\n");
    SystemPrinter deaf({Kind::Spooler, (dir.path() / "deaf").string()});
    const std::string block(1 << 20, 'x');
    for (int i = 0; i < 4; ++i) deaf.write(block);
    EXPECT_FALSE(deaf.end_job());

    SystemPrinter absent({Kind::Spooler, (dir.path() / "absent").string()});
    absent.write("x");
    EXPECT_FALSE(absent.end_job());
}
