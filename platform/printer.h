#pragma once
// The printer device: the editor's listing as a byte stream to a file or device, or to the
// lpr spooler.

#include <sys/types.h>

#include <string>
#include <string_view>
#include <utility>

#include "platform/services.h"

namespace platform {

struct PrinterTarget {
    enum class Kind { File, Spooler };
    Kind kind;
    std::string path;  // the file or device, or the spooler program
};

// The setting of EPROM_PRINTER when it names something; else `lpr` found on `search_path` (a
// PATH value, may be null); else the file PRN in the current directory.
PrinterTarget choose_printer_target(const char* printer_setting, const char* search_path);

// A file or character device is opened for appending for each listing, and every piece is
// written at once; a spooler job is one lpr run, fed through a pipe and printed when the
// listing ends. A FIFO, a socket or a block device is refused, and a printer that takes nothing
// for `timeout_ms` fails the listing ("Printer not ready"): the editor never waits for ever.
class SystemPrinter : public Printer {
  public:
    static constexpr int kNotReadyMs = 5000;
    explicit SystemPrinter(PrinterTarget target, int timeout_ms = kNotReadyMs)
        : target_(std::move(target)), timeout_ms_(timeout_ms) {}
    ~SystemPrinter() override;
    SystemPrinter(const SystemPrinter&) = delete;
    SystemPrinter& operator=(const SystemPrinter&) = delete;

    void write(std::string_view bytes) override;
    bool end_job() override;

    const PrinterTarget& target() const { return target_; }

  private:
    void open_job();
    bool close_job();

    PrinterTarget target_;
    int timeout_ms_;
    bool job_open_ = false;
    bool failed_ = false;
    int fd_ = -1;
    pid_t spooler_ = -1;
};

}  // namespace platform
