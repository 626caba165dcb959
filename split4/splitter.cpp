#include "split4/splitter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <optional>

#include "platform/files/file_open.h"
#include "platform/files/output_file.h"

namespace split4 {

namespace {

constexpr const char* PartOrdinal[4] = {"1st", "2nd", "3rd", "4th"};

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// Opens the source without waiting: a FIFO, a socket or a block device is refused; a character
// device is read as it comes. Whole blocks go straight into the block: no stream buffer.
FileHandle open_source(const std::string& name, std::string& refused) {
    if (name.empty()) return nullptr;
    const platform::OpenedFile file =
        platform::open_for_reading(name, platform::Links::Follow, /*devices=*/true);
    if (file.fd < 0) {
        if (!file.kind.empty()) refused = file.reason();
        return nullptr;
    }
    ::fcntl(file.fd, F_SETFL, ::fcntl(file.fd, F_GETFL) & ~O_NONBLOCK);
    FileHandle handle(::fdopen(file.fd, "rb"));
    if (!handle) {
        ::close(file.fd);
        return nullptr;
    }
    std::setvbuf(handle.get(), nullptr, _IONBF, 0);
    return handle;
}

// One answer line without its line end (a CR before the LF is dropped too); nothing once the
// console input has ended.
std::optional<std::string> read_answer(std::FILE* in, std::FILE* out) {
    std::fflush(out);
    std::string answer;
    int c = 0;
    while ((c = std::fgetc(in)) != EOF && c != '\n') answer.push_back(static_cast<char>(c));
    if (c == EOF && answer.empty()) return std::nullopt;
    if (!answer.empty() && answer.back() == '\r') answer.pop_back();
    return answer;
}

}  // namespace

PartBlocks::PartBlocks(std::size_t block_size) {
    for (auto& share : data) share.resize((block_size + 3) / 4);
}

void distribute_block(const unsigned char* block, std::size_t size, PartBlocks& parts) {
    const std::size_t whole = size / 4;
    unsigned char* p0 = parts.data[0].data();
    unsigned char* p1 = parts.data[1].data();
    unsigned char* p2 = parts.data[2].data();
    unsigned char* p3 = parts.data[3].data();
    // A plain loop over whole groups of four, which the compiler turns into vector shuffles.
    for (std::size_t k = 0; k < whole; ++k) {
        p0[k] = block[4 * k];
        p1[k] = block[4 * k + 1];
        p2[k] = block[4 * k + 2];
        p3[k] = block[4 * k + 3];
    }
    const std::size_t rest = size % 4;
    for (std::size_t part = 0; part < 4; ++part) {
        parts.count[part] = whole + (part < rest ? 1 : 0);
        if (part < rest) parts.data[part][whole] = block[4 * whole + part];
    }
}

int run_splitter(const std::vector<std::string>& args, std::FILE* console_in,
                 std::FILE* console_out) {
    std::FILE* out = console_out;
    std::fputs("\n     Tarvelin 4 ways file splitter V1.0 \n", out);
    std::fputs("     (C) EPROM programmer software team\n\n", out);

    // Names are never cut: a shortened path would name another file.
    std::string source_name;
    std::array<std::string, 4> part_names;
    const std::size_t given = args.size();
    if (given <= 5) {
        bool console_open = true;
        if (given >= 1) {
            source_name = args[0];
        } else {
            while (console_open && source_name.empty()) {
                std::fputs("Input source file name: ", out);
                std::optional<std::string> answer = read_answer(console_in, out);
                if (answer) source_name = *answer;
                console_open = answer.has_value();
            }
        }
        const std::string base = source_name.substr(0, source_name.find('.'));
        for (std::size_t part = 0; console_open && part < 4; ++part) {
            part_names[part] = base + "." + PartOrdinal[part];
            if (given >= part + 2) {
                part_names[part] = args[part + 1];
                continue;
            }
            std::fprintf(out, "Output %s file name[%s]: ", PartOrdinal[part],
                         part_names[part].c_str());
            std::optional<std::string> answer = read_answer(console_in, out);
            if (answer && !answer->empty()) part_names[part] = *answer;
        }
    }
    std::fprintf(out, "\nFile will be split to %s,%s,%s,%s\n", part_names[0].c_str(),
                 part_names[1].c_str(), part_names[2].c_str(), part_names[3].c_str());
    std::fputs("4 ways splitting now...\n", out);

    std::string refused;
    FileHandle source = open_source(source_name, refused);
    if (!source) {
        if (refused.empty())
            std::fputs("Input source file not found!\n", out);
        else
            std::fprintf(out, "Input source file %s: %s\n", source_name.c_str(), refused.c_str());
        return 1;
    }
    // An output that is the source would replace it with a quarter of itself; a look-up that
    // fails cannot tell, and refuses too.
    for (const std::string& name : part_names) {
        int error = 0;
        const platform::Sameness same = platform::same_file(source_name, name, &error);
        if (same == platform::Sameness::Same) {
            std::fprintf(out, "Output file is the source file: %s\n", name.c_str());
            return 1;
        }
        if (same == platform::Sameness::Unknown) {
            std::fprintf(out, "Output file %s: cannot tell whether it is the source file: %s\n",
                         name.c_str(), std::strerror(error));
            return 1;
        }
    }
    // Two outputs that are one file would keep one quarter of the data. Devices keep nothing,
    // so they may repeat (an output sent to /dev/null).
    for (std::size_t part = 0; part < 4; ++part) {
        for (std::size_t other = part + 1; other < 4; ++other) {
            int error = 0;
            const platform::Sameness same =
                platform::same_file(part_names[part], part_names[other], &error);
            if (same == platform::Sameness::Different) continue;
            std::fprintf(out, "Output %s and %s file are the same file: %s, %s%s%s\n",
                         PartOrdinal[part], PartOrdinal[other], part_names[part].c_str(),
                         part_names[other].c_str(), error ? ": cannot tell: " : "",
                         error ? std::strerror(error) : "");
            return 1;
        }
    }
    // Each output is a new file beside its name, put in place only once all four are written
    // whole: every failure leaves the four names as they were.
    platform::OutputOptions options;
    options.devices = true;
    std::array<std::unique_ptr<platform::OutputFile>, 4> parts;
    for (std::size_t part = 0; part < 4; ++part) {
        platform::OutputRefusal refusal;
        parts[part] = platform::OutputFile::create(part_names[part], options, refusal);
        if (!parts[part]) {
            std::fprintf(out, "Directory error: %s: %s\n", part_names[part].c_str(),
                         refusal.reason().c_str());
            return 1;
        }
    }

    const SplitOutcome outcome = split_four_ways(
        [&](unsigned char* buffer, std::size_t size, std::size_t& got) {
            got = std::fread(buffer, 1, size, source.get());
            return got == size || std::ferror(source.get()) == 0;
        },
        [&](int part, const unsigned char* bytes, std::size_t count) {
            return parts[part]->write(bytes, count);
        });
    if (outcome.status == SplitStatus::read_error) {
        std::fprintf(out, "Input source file read error: %s\n", source_name.c_str());
        return 1;
    }
    int failed_part = outcome.failed_part;
    // All four flushed to the disk before any is put in place.
    for (int part = 0; part < 4 && failed_part < 0; ++part) {
        if (!parts[part]->flush()) failed_part = part;
    }
    for (int part = 0; part < 4 && failed_part < 0; ++part) {
        if (!parts[part]->commit()) failed_part = part;
    }
    if (failed_part >= 0) {
        std::fprintf(out, "Output file write error: %s: %s\n", part_names[failed_part].c_str(),
                     parts[failed_part]->error().c_str());
        return 1;
    }
    std::fputs("Ok\n", out);
    return 0;
}

}  // namespace split4
