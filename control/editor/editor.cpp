/*
 * A line-oriented buffer editor. editor reads lines after a "==" prompt. run_editor_command
 * case-folds the first character, splits the rest into arguments and handles '.', '?' and 'Q'
 * itself. Any other letter goes through kCommands, once acceptable has checked the argument
 * lengths and, for M, F, S and B, that all arguments are present. EditorSession carries dump_next
 * from one D to the next. Q sets the zone checksum and returns false, and that is the only way
 * editor's loop ends.
 */
#include "control/editor/editor.h"

#include <algorithm>
#include <cstdint>

#include "control/editor/buffer_range.h"
#include "control/editor/edit_screen.h"
#include "control/editor/listing.h"
#include "control/editor/search.h"
#include "control/editor/shell_command.h"

namespace control {

namespace {

constexpr std::uint32_t kDumpLength = 0x80;

std::uint32_t value(const std::string& argument) {
    return parse_hex32(argument);
}

bool is_argument_separator(char ch) {
    return ch == ' ' || ch == ',' || ch == '.';
}

// D: a new start, or on from where the last dump ended; 0x80 bytes unless an end is given.
// After the buffer's last byte the next D goes round to 0000.
void dump_command(Programmer& p, EditorSession& s, const EditorArguments& a) {
    std::uint32_t start = s.dump_next;
    if (!a[0].empty()) start = value(a[0]);
    // The end is used only when both start and end are given. So "D 100" dumps 100..17F and sets
    // the next start to 180.
    const std::uint32_t end =
        !a[0].empty() && !a[1].empty() ? value(a[1]) : start + (kDumpLength - 1);
    dump_block(p.console, p.buffer, start, end);
    // Computed in 64 bits so that an end of FFFFFFFF does not wrap to 0 and pass the check. An end
    // at FFFF, or a start beyond the buffer, sends the next D to 0000.
    const std::uint64_t next = std::uint64_t{end} + 1;
    s.dump_next =
        start <= kBufferLast && next <= kBufferLast ? static_cast<std::uint32_t>(next) : 0;
}

void edit_command(Programmer& p, EditorSession&, const EditorArguments& a) {
    edit_buffer(p.console, p.buffer, value(a[0]));
}

// Byte by byte in ascending order: a move up into its own source repeats its first bytes.
void move_command(Programmer& p, EditorSession&, const EditorArguments& a) {
    const auto source = clip_to_buffer(value(a[0]), value(a[1]));
    const std::uint32_t destination = value(a[2]);
    if (!source || destination > kBufferLast) return;
    // The copy is cut to the room left at the destination. Copying 0..FF to FFC0 moves only 0x40
    // bytes.
    const std::uint32_t count = std::min(source->size(), kBufferLast - destination + 1);
    for (std::uint32_t i = 0; i < count; ++i)
        p.buffer[destination + i] = p.buffer[source->first + i];
}

void fill_command(Programmer& p, EditorSession&, const EditorArguments& a) {
    const auto range = clip_to_buffer(value(a[0]), value(a[1]));
    if (!range) return;
    // Only the low byte of the parsed value fills the range.
    const auto data = static_cast<std::uint8_t>(parse_hex16(a[2]));
    std::fill(p.buffer.begin() + range->first, p.buffer.begin() + range->last + 1, data);
}

void print_command(Programmer& p, EditorSession&, const EditorArguments& a) {
    print_block(p.console, p.buffer, p.platform.printer, value(a[0]), value(a[1]));
}

void checksum_command(Programmer& p, EditorSession&, const EditorArguments& a) {
    std::uint16_t sum = 0;
    // A start beyond the buffer or an end below the start sums nothing, and the command prints
    // 0000.
    if (const auto range = clip_to_buffer(value(a[0]), value(a[1]))) {
        for (std::uint32_t address = range->first; address <= range->last; ++address)
            sum = static_cast<std::uint16_t>(sum + p.buffer[address]);
    }
    print(p.console, "\n%04hX", sum);
}

void ascii_search_command(Programmer& p, EditorSession&, const EditorArguments& a) {
    search_buffer(p.console, p.buffer, value(a[0]), value(a[1]), a[2]);
}

void binary_search_command(Programmer& p, EditorSession&, const EditorArguments& a) {
    search_buffer(p.console, p.buffer, value(a[0]), value(a[1]), hex_text_to_bytes(a[2]));
}

struct EditorCommand {
    char letter;
    bool needs_three_arguments;
    void (*run)(Programmer&, EditorSession&, const EditorArguments&);
};

constexpr EditorCommand kCommands[] = {
    {'D', false, dump_command},        {'E', false, edit_command},
    {'M', true, move_command},         {'F', true, fill_command},
    {'P', false, print_command},       {'C', false, checksum_command},
    {'S', true, ascii_search_command}, {'B', true, binary_search_command},
};

// An overlong argument rejects any command. An empty argument slot rejects only the commands that
// need three arguments.
bool acceptable(const EditorCommand& command, const EditorArguments& a) {
    for (const std::string& argument : a) {
        if (argument.size() > kMaxArgumentLength) return false;
        if (command.needs_three_arguments && argument.empty()) return false;
    }
    return true;
}

// The low 32 bits of the buffer's address as the two four-digit groups of a segment:offset.
std::string buffer_address_text(const Buffer& buffer) {
    const auto address = reinterpret_cast<std::uintptr_t>(buffer.data());
    // The format takes the high and low halves of the address's low 32 bits as its two four-digit
    // groups.
    return format("%04hX:%04hX", address >> 16, address);
}

}  // namespace

// Space, comma and period end an argument, and blanks after a separator are skipped. A tab inside
// an argument is kept as part of it. "100,,200" gives "100", "" and "200", and text beyond the
// last slot is ignored.
EditorArguments split_arguments(std::string_view text) {
    EditorArguments arguments;
    std::size_t i = 0;
    auto skip_blanks = [&] {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    };
    skip_blanks();
    for (std::string& argument : arguments) {
        if (i == text.size()) break;
        const std::size_t begin = i;
        while (i < text.size() && !is_argument_separator(text[i])) ++i;
        argument.assign(text.substr(begin, i - begin));
        if (i == text.size()) break;
        ++i;
        skip_blanks();
    }
    return arguments;
}

void show_editor_help(Console& c, const Buffer& buffer) {
    static constexpr std::string_view kRule = "==============================================";
    print(c, "\n");
    print(c, "            EDITING COMMAND SUMMARY\n");
    print(c, "%s\n", kRule);
    print(c, "D [start],[end]         <RETURN> : DUMP\n");
    print(c, "E start                 <RETURN> : EDIT\n");
    print(c, "M start,end,destination <RETURN> : MOVE BLOCK\n");
    print(c, "F start,end,data        <RETURN> : FILL BLOCK\n");
    print(c, "P start,end             <RETURN> : PRINT BLOCK\n");
    print(c, "C start,end             <RETURN> : CHECK SUM\n");
    print(c, "S start,end,ASCII data  <RETURN> : ASCII  SEARCH MAX. 15 characters\n");
    print(c, "B start,end,BINARY data <RETURN> : BINARY SEARCH MAX.  7 BYTEs\n");
    print(c, ". filename [argu1] [argu2]...<RETURN> : SHELL\n");
    print(c, "?                       <RETURN> : HELP\n");
    print(c, "Q                       <RETURN> : QUIT\n");
    print(c, "%s\n", kRule);
    print(c, "* The information listed below is for reference only :\n");
    print(c, "  The absolute start address of BUFFER : %s\n", buffer_address_text(buffer));
    print(c, "  The Buffer size : 64 K BYTES\n");
    print(c, "\n");
}

bool run_editor_command(Programmer& p, EditorSession& session, std::string_view line) {
    if (line.empty()) return true;
    // The text after the letter, without a separator before it, so "D100" and "D 100" read the
    // same start. '.' passes this text unsplit to the shell.
    const std::string_view rest = line.substr(1);
    const EditorArguments arguments = split_arguments(rest);
    char letter = line[0];
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - ('a' - 'A'));
    switch (letter) {
        case '.':
            shell_command(p.console, p.platform.launcher, rest);
            return true;
        case '?':
            show_editor_help(p.console, p.buffer);
            return true;
        case 'Q':
            print(p.console, " Wait...");
            // Recomputing the zone checksum here means edits made in this session are counted
            // before control leaves the editor.
            compute_zone_checksum(p.zone, p.buffer);
            return false;
        default:
            break;
    }
    for (const EditorCommand& command : kCommands) {
        // The letter is the only key. The first matching entry runs or reports a syntax error, and
        // either way the line is done.
        if (command.letter != letter) continue;
        if (acceptable(command, arguments)) {
            command.run(p, session, arguments);
        } else {
            print(p.console, "\nSyntax error.\n");
        }
        return true;
    }
    print(p.console, "\nUnknown command.\n");
    return true;
}

void editor(Programmer& p) {
    Console& c = p.console;
    EditorSession session;
    clear_screen(c);
    show_editor_help(c, p.buffer);
    std::string line;
    for (;;) {
        print(c, "\n==");
        read_line(c, line, kCommandLineSize);
        // Empty lines and lines starting with escape only bring back the prompt.
        if (line.empty() || line[0] == '\x1b') continue;
        if (!run_editor_command(p, session, line)) return;
    }
}

}  // namespace control
