#pragma once
// Runs a built console program the way an operator or a script would: arguments, answers on
// standard input, a working directory; gives back its standard output and exit status.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace program_test {

// A fresh directory of its own for one test, removed with everything in it at the end.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

struct ProgramRun {
    int exit_status = -1;
    std::string output;  // standard output
    std::string errors;  // standard error, shown when a check fails
};

// Runs `program` in `working_dir` with `args`, feeding `input` to its standard input.
ProgramRun run_program(const std::string& program, const std::vector<std::string>& args,
                       const std::string& input, const std::filesystem::path& working_dir);

std::string read_file(const std::filesystem::path& file);
void write_file(const std::filesystem::path& file, const std::string& bytes);
std::vector<std::uint8_t> read_bytes(const std::filesystem::path& file);

}  // namespace program_test
