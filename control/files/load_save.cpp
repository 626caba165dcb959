#include "control/files/load_save.h"

#include <cctype>
#include <optional>
#include <string_view>

#include "control/catalogue/panels.h"
#include "control/catalogue/sub_menu_window.h"
#include "control/files/bin_file.h"
#include "control/files/file_copy.h"
#include "records/records.h"

namespace control {

namespace {

constexpr int kColumn = kSubMenuTextColumn;
constexpr int kQuestionsBottom = 22;
constexpr int kQuestionsRight = 78;
constexpr std::uint16_t kNameSize = 25;  // 24 characters
constexpr std::uint16_t kAddressSize = 5;
constexpr std::uint32_t kLastAddress = 0xFFFF;
constexpr std::uint8_t kBell = 7;

// Asks on `row`, after clearing it and the rows below. False when the answer is empty or
// escape, which abandons the dialog.
bool ask(Console& c, int row, std::string_view question, std::string& answer, std::uint16_t size) {
    clear_window(c, row, kColumn, kQuestionsBottom, kQuestionsRight);
    print_at(c, row, kColumn, "%s", question);
    read_line(c, answer, size);
    return !answer.empty() && answer[0] != platform::key::kEscape;
}

bool ask_address(Console& c, int row, std::string_view question, std::uint32_t& address) {
    std::string answer;
    if (!ask(c, row, question, answer, kAddressSize)) return false;
    address = parse_hex32(answer);
    return true;
}

// Failures are shown where they happen, with three beeps; success with one bell.
void report_failure(Console& c, int row, std::string_view text) {
    print_at(c, row, kColumn, "%s", text);
    beep3(c);
}

void report_success(Console& c, int row, std::string_view text) {
    print_at(c, row, kColumn, "%s", text);
    put_char(c, kBell);
}

// The question after each load or save; returns the key that answers it.
int ask_for_another(Console& c, int row) {
    print_at(c, row, kColumn, "Press any key to continue");
    print_at(c, row + 1, kColumn, "Or press <CR> to back to main menu");
    return read_plain_key(c);
}

std::string upper(std::string text) {
    for (char& ch : text) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return text;
}

// "IT IS A FIFO, NOT A FILE !": a name that is there but is nothing to load or save.
std::string not_a_file(std::string_view kind) {
    return upper("IT IS " + std::string(kind) + ", NOT A FILE !");
}

// A HEX or S-record file loaded here stays its text, not the bytes it describes: said below
// the prompt (two rows: the window is narrower than the note).
void note_record_text(Console& c, const Buffer& buffer, std::uint32_t first, std::uint32_t last) {
    if (last < first || last > kLastAddress) return;
    const std::string_view loaded(reinterpret_cast<const char*>(buffer.data()) + first,
                                  last - first + 1);
    const std::optional<records::RecordFormat> form = records::detect_record_format(loaded);
    if (!form) return;
    print_at(c, 20, kColumn, "Text of %s file, loaded",
             *form == records::RecordFormat::intel_hex ? "an Intel HEX" : "an S-record");
    print_at(c, 21, kColumn, "as bytes: convert it with hex2bin");
}

void load_into_buffer(Programmer& p, const std::string& name, std::uint32_t address) {
    Console& c = p.console;
    BinFile file;
    if (!file.open_for_reading(name)) {
        report_failure(
            c, 14, file.refused_as().empty() ? "FILE NOT FOUND !" : not_a_file(file.refused_as()));
        return;
    }
    LoadedFileEntry& entry = next_entry(p.loaded_files);
    entry.file_name = name;
    entry.start = address;
    entry.end = copy_file_to_buffer(p.buffer, file, address, kLastAddress);
    advance_slot(p.loaded_files);
    file.close();
    report_success(c, 14, format("Ok !   END ADR. : %hX", entry.end));
    // The zone stays where it is, but its bytes may have changed.
    print_at(c, 15, kColumn, "Calculating checksum...");
    compute_zone_checksum(p.zone, p.buffer);
    draw_zone_panel(c, p.zone);
    note_record_text(c, p.buffer, address, entry.end);
}

// Waits for Y or N in either case and echoes it; true for Y.
bool confirm_override(Console& c) {
    print_at(c, 14, kColumn, "FILE EXISTED! OVERRIDE(Y/N)?");
    for (;;) {
        int key = read_plain_key(c);
        if (key == 'y' || key == 'Y') {
            put_char(c, 'Y');
            return true;
        }
        if (key == 'n' || key == 'N') {
            put_char(c, 'N');
            return false;
        }
    }
}

// Begins the save: refuses a name that is a file of the run (the trace, the head, the settings
// file) or no file to write, before the operator is asked anything. False when refused.
bool begin_save(Programmer& p, const std::string& name, BinFile& file) {
    Console& c = p.console;
    if (p.platform.run_files) {
        if (const std::string role = p.platform.run_files->clash_role(name); !role.empty()) {
            report_failure(c, 15, upper("IN USE AS " + role + " !"));
            return false;
        }
    }
    if (!file.create(name)) {
        report_failure(
            c, 15,
            file.refused_as().empty() ? "CAN NOT CREATE FILE !" : not_a_file(file.refused_as()));
        return false;
    }
    return true;
}

// The file replaces the one of that name only when every byte reached it.
void save_range(Programmer& p, BinFile& file, std::uint32_t start, std::uint32_t end) {
    Console& c = p.console;
    bool written = copy_buffer_to_file(p.buffer, file, start, end) == end;
    // A close can still report that the bytes did not reach the disk.
    written = file.close() && written;
    if (written) {
        report_success(c, 15, "Ok !");
    } else {
        report_failure(c, 15, "Disk write error !");
    }
}

}  // namespace

bool ask_load_parameters(Console& c, std::string& name, std::uint32_t& load_address) {
    return ask(c, 11, "File name: ", name, kNameSize) &&
           ask_address(c, 12, "Load address :", load_address);
}

bool ask_save_parameters(Console& c, std::string& name, std::uint32_t& start, std::uint32_t& end) {
    if (!ask(c, 11, "File name: ", name, kNameSize)) return false;
    if (!ask_address(c, 12, "Start address: ", start)) return false;
    for (;;) {
        if (!ask_address(c, 13, "End address: ", end)) return false;
        if (end >= start) return true;
        report_failure(c, 14, "End adr. less then start adr. ?");
        operator_pause(c, 200);
    }
}

void load_file(Programmer& p) {
    Console& c = p.console;
    open_sub_menu(c, "  LOAD :");
    for (;;) {
        std::string name;
        std::uint32_t address = 0;
        if (!ask_load_parameters(c, name, address)) break;
        print_at(c, 13, kColumn, "Loading now...");
        flush_screen(c);
        load_into_buffer(p, name, address);
        int key = ask_for_another(c, 17);
        if (key == platform::key::kEnter || key == platform::key::kLineFeed ||
            key == platform::key::kEscape)
            break;
    }
    close_sub_menu(c);
}

void save_file(Programmer& p) {
    Console& c = p.console;
    open_sub_menu(c, "  SAVE :");
    for (;;) {
        std::string name;
        std::uint32_t start = 0;
        std::uint32_t end = 0;
        if (!ask_save_parameters(c, name, start, end)) break;
        print_at(c, 14, kColumn, "Saving now...");
        flush_screen(c);
        BinFile file;
        if (begin_save(p, name, file)) {
            if (file_exists(name) && !confirm_override(c)) continue;
            save_range(p, file, start, end);
        }
        // Unlike after a load, escape here goes on to another save.
        int key = ask_for_another(c, 20);
        if (key == platform::key::kEnter || key == platform::key::kLineFeed) break;
    }
    close_sub_menu(c);
}

}  // namespace control
