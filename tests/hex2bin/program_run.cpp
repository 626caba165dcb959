/*
 * Runs a console program through the shell in a chosen directory, feeding its standard input from
 * a file and capturing its standard output and standard error into files of a scratch directory
 * that is removed afterwards. ScratchDir makes a unique directory under the system temporary path
 * and deletes it recursively when destroyed. run_program writes the input there, builds a fully
 * quoted command, runs it with std::system and reads the captures back. The file helpers move
 * whole files as raw bytes.
 */
#include "program_run.h"

#include <stdlib.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace program_test {

namespace {

// Every embedded single quote becomes '\'' (close the quote, an escaped quote, reopen), so it's
// turns into 'it'\''s'; inside single quotes the shell expands nothing.
std::string shell_quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

}  // namespace

ScratchDir::ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "eprom-prog-XXXXXX").string();
    // mkdtemp rewrites the trailing XXXXXX in place, so the string's own buffer is handed over.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make " + pattern);
    path_ = pattern;
}

ScratchDir::~ScratchDir() {
    // The error_code overload keeps the destructor from throwing.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

ProgramRun run_program(const std::string& program, const std::vector<std::string>& args,
                       const std::string& input, const std::filesystem::path& working_dir) {
    // The captured streams live beside the working directory so that they never show in it.
    ScratchDir capture;
    write_file(capture / "in", input);
    // The && keeps the program from running in the wrong directory when cd fails, and exec makes
    // the exit status the program's own rather than the shell's.
    std::string command = "cd " + shell_quoted(working_dir.string()) + " && exec " +
                          shell_quoted(program);
    for (const std::string& arg : args) command += " " + shell_quoted(arg);
    command += " <" + shell_quoted((capture / "in").string());
    command += " >" + shell_quoted((capture / "out").string());
    command += " 2>" + shell_quoted((capture / "err").string());
    const int status = std::system(command.c_str());
    ProgramRun run;
    // A program ended by a signal has no exit code and reports -1.
    run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // A capture file the shell never created reads back as an empty string.
    run.output = read_file(capture / "out");
    run.errors = read_file(capture / "err");
    return run;
}

std::string read_file(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

std::vector<std::uint8_t> read_bytes(const std::filesystem::path& file) {
    const std::string text = read_file(file);
    // Each char converts to uint8_t, so negative chars become values 0x80 to 0xFF.
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

}  // namespace program_test
