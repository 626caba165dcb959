#include "split4/splitter.h"

#include <filesystem>
#include <memory>
#include <optional>

namespace split4 {

namespace {

constexpr const char* PartOrdinal[4] = {"1st", "2nd", "3rd", "4th"};

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// Whole blocks go straight between the files and the blocks: a stream buffer would only add a
// copy.
FileHandle open_unbuffered(const std::string& name, const char* mode) {
    FileHandle file(name.empty() ? nullptr : std::fopen(name.c_str(), mode));
    if (file) std::setvbuf(file.get(), nullptr, _IONBF, 0);
    return file;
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

bool same_file(const std::string& a, const std::string& b) {
    std::error_code error;
    return std::filesystem::equivalent(a, b, error);
}

// Where a name leads: symbolic links followed, also to a file that does not exist yet.
std::filesystem::path resolved(const std::string& name) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::path path = fs::absolute(name, error);
    for (int hops = 0; hops < 40 && fs::is_symlink(path, error); ++hops) {
        const fs::path target = fs::read_symlink(path, error);
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    const fs::path canonical = fs::weakly_canonical(path, error);
    return error ? path.lexically_normal() : canonical;
}

// Two outputs that are one file would each empty it and leave one quarter of the data in it.
// Devices and pipes (an output sent to /dev/null) keep nothing, so they may repeat.
bool same_output(const std::string& a, const std::string& b) {
    std::error_code error;
    const auto status = std::filesystem::status(a, error);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        return false;
    }
    return same_file(a, b) || resolved(a) == resolved(b);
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

    FileHandle source = open_unbuffered(source_name, "rb");
    if (!source) {
        std::fputs("Input source file not found!\n", out);
        return 1;
    }
    // Creating an output that is the source would empty the source before it is read.
    for (const std::string& name : part_names) {
        if (same_file(source_name, name)) {
            std::fprintf(out, "Output file is the source file: %s\n", name.c_str());
            return 1;
        }
    }
    for (std::size_t part = 0; part < 4; ++part) {
        for (std::size_t other = part + 1; other < 4; ++other) {
            if (same_output(part_names[part], part_names[other])) {
                std::fprintf(out, "Output %s and %s file are the same file: %s, %s\n",
                             PartOrdinal[part], PartOrdinal[other], part_names[part].c_str(),
                             part_names[other].c_str());
                return 1;
            }
        }
    }
    std::array<FileHandle, 4> parts;
    for (std::size_t part = 0; part < 4; ++part) {
        parts[part] = open_unbuffered(part_names[part], "wb");
        if (!parts[part]) {
            std::fputs("Directory error", out);
            return 1;
        }
    }

    const SplitOutcome outcome = split_four_ways(
        [&](unsigned char* buffer, std::size_t size, std::size_t& got) {
            got = std::fread(buffer, 1, size, source.get());
            return got == size || std::ferror(source.get()) == 0;
        },
        [&](int part, const unsigned char* bytes, std::size_t count) {
            return std::fwrite(bytes, 1, count, parts[part].get()) == count;
        });
    if (outcome.status == SplitStatus::read_error) {
        std::fprintf(out, "Input source file read error: %s\n", source_name.c_str());
        return 1;
    }
    int failed_part = outcome.failed_part;
    // Closing flushes what the stream still holds, so its failure is a write failure too.
    for (int part = 0; part < 4; ++part) {
        if (std::fclose(parts[part].release()) != 0 && failed_part < 0) failed_part = part;
    }
    if (failed_part >= 0) {
        std::fprintf(out, "Output file write error: %s\n", part_names[failed_part].c_str());
        return 1;
    }
    std::fputs("Ok\n", out);
    return 0;
}

}  // namespace split4
