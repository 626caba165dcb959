/*
 * Wraps a front end's report so that one device operation also leaves a record in the run log. The
 * constructor sends the operation, device, zone and file as the pass begins; each report message
 * is forwarded to the front end after noting what the record needs; finish sends the results with
 * an exit status. Without a run log the messages are only forwarded. The destructor tells the log
 * of any pass that was never finished.
 */
#include "control/ops/pass_log.h"

#include <cstdio>

#include "control/catalogue/device_lookup.h"
#include "control/ops/device_pass.h"
#include "control/ops/image_hashes.h"
#include "platform/json_writer.h"

namespace control {

namespace {

std::string hex(std::uint32_t value, int digits) {
    char text[16];
    // The value is padded with zeros to `digits` upper-case hex digits: 0x1A with 4 digits gives
    // "001A".
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

// The members of an object the writer holds, without its braces.
std::string members(const platform::JsonWriter& json) {
    const std::string& text = json.text();
    // Dropping the first and last characters, the object's braces, lets these members be joined
    // into the log's own object.
    return text.substr(1, text.size() - 2);
}

bool reads_master(std::string_view operation) {
    return operation == "read" || operation == "compare";
}

bool reads_repeatedly(std::string_view operation) {
    return reads_master(operation) || operation == "verify";
}

}  // namespace

LoggedPass::LoggedPass(Programmer& p, OperationReport& front, std::string_view operation,
                       std::string file, unsigned reads)
    : p_(p),
      front_(front),
      operation_(operation),
      file_(std::move(file)),
      reads_(reads),
      log_(p.platform.run_log) {
    span_ = zone_span(p);
    if (!log_) return;
    // For program, verify and compare the buffer's zone holds the image the pass works from, so
    // its CRC is taken before the pass; a read's CRC is taken in results, after the buffer is
    // filled, and the other operations log null here.
    crc32_ = operation_ == "program" || operation_ == "verify" || operation_ == "compare"
                 ? zone_crc32()
                 : "null";
    const Settings& s = p.settings;
    platform::JsonWriter json;
    json.begin_object();
    json.key("program").string(program_name(p.model));
    json.key("model").string(p.model == Model::Four ? "TP-404GS" : "TP-101GS");
    json.key("operation").string(operation_);
    json.key("device").string(device_name(s.prefix, s.type_index[s.prefix]));
    json.key("algorithm").string(AlgorithmName(current_algorithm(s)));
    json.key("sockets_working").number(working_sockets(p));
    // Sockets are numbered from 1 in the log.
    json.key("master").number(p.sockets.master + 1);
    json.key("zone").begin_object();
    json.key("buffer_start").string(hex(p.zone.buffer_start, 4));
    json.key("buffer_end").string(hex(p.zone.buffer_end, 4));
    json.key("device_start").string(hex(p.zone.device_start, 4));
    json.key("device_end").string(hex(p.zone.device_end, 4));
    json.end_object();
    json.key("file");
    if (file_.empty())
        json.null();
    else
        json.string(file_);
    // Only the operations that can read repeatedly log their read count.
    if (reads_repeatedly(operation_)) json.key("reads").number(reads_);
    json.end_object();
    // The same crc32 goes into the second argument, with sockets and long_pulses null, as the
    // result members known before the pass runs.
    log_->pass_begins(members(json),
                      "\"crc32\":" + crc32_ + ",\"sockets\":null,\"long_pulses\":null");
}

LoggedPass::~LoggedPass() {
    if (log_ && !finished_) log_->pass_dropped();
}

std::string LoggedPass::zone_crc32() const {
    // The CRC covers only the span's count bytes from its buffer start.
    const std::span<const std::uint8_t> bytes(p_.buffer.data() + span_.buffer_start, span_.count);
    return "\"" + hex(crc32(bytes), 8) + "\"";
}

int LoggedPass::outcome_status() const {
    // Any unstable byte, any difference, or any working socket failed in a stored blank check or
    // verify gives status 1.
    if (unstable_count_ != 0 || differences_ != 0) return 1;
    for (const std::optional<SocketResults>& results : {blank_, verify_}) {
        if (!results) continue;
        for (unsigned i = 0; i < working_; ++i)
            if ((*results)[i].failed) return 1;
    }
    return 0;
}

std::string LoggedPass::results() const {
    platform::JsonWriter json;
    json.begin_object();
    json.key("crc32");
    if (operation_ == "read")
        json.string(zone_crc32().substr(1, 8));
    else if (crc32_ == "null")
        json.null();
    else
        json.string(crc32_.substr(1, 8));
    json.key("sockets").begin_array();
    // The socket object is left open so that the blank check's result can be nested into it; each
    // caller closes it.
    auto socket = [&](unsigned number, std::string_view result, std::uint32_t address) {
        json.begin_object();
        json.key("socket").number(number);
        json.key("result").string(result);
        json.key("address").string(hex(address, 4));
    };
    if (reads_master(operation_)) {
        // Example: device start 0x100 and count 0x80 give 0x17F; an empty span gives the start
        // itself.
        const std::uint32_t last = span_.device_start + (span_.count ? span_.count - 1 : 0);
        // A difference outranks an unstable byte, and each is reported at its first device
        // address.
        if (differences_ != 0)
            socket(p_.sockets.master + 1, "differs", first_difference_);
        else if (unstable_count_ != 0)
            socket(p_.sockets.master + 1, "unstable", first_unstable_);
        else
            socket(p_.sockets.master + 1, "ok", last);
        json.end_object();
    } else {
        // The verify's results where there was one; the blank check's where it stood alone.
        const std::optional<SocketResults>& final = verify_ ? verify_ : blank_;
        const bool blank_only = !verify_;
        for (unsigned i = 0; final && i < working_; ++i) {
            const SocketResult& r = (*final)[i];
            // A failed socket reads "not blank" when the blank check stood alone and "error" after
            // a verify.
            socket(i + 1, !r.failed ? "ok" : blank_only ? "not blank" : "error", r.last_address);
            // With both passes run, the blank check's own result and address sit inside each
            // socket's object.
            if (blank_ && verify_) {
                const SocketResult& b = (*blank_)[i];
                json.key("blank").begin_object();
                json.key("result").string(b.failed ? "not blank" : "ok");
                json.key("address").string(hex(b.last_address, 4));
                json.end_object();
            }
            json.end_object();
        }
    }
    json.end_array();
    json.key("long_pulses").number(long_pulses_);
    if (reads_repeatedly(operation_)) json.key("unstable").number(unstable_count_);
    if (operation_ == "compare") json.key("differences").number(differences_);
    json.end_object();
    return members(json);
}

std::string LoggedPass::finish(int exit_status) {
    // Returns an empty string without a log or on a second call, so the results are sent at most
    // once.
    if (!log_ || finished_) return "";
    finished_ = true;
    std::string problem = log_->pass_ends(results(), exit_status);
    if (!problem.empty()) front_.run_log_not_written(problem);
    return problem;
}

void LoggedPass::phase_started(Phase phase, const ZoneSpan& span) {
    span_ = span;
    front_.phase_started(phase, span);
}

void LoggedPass::byte_reached(std::uint32_t index, std::uint32_t address) {
    // The log hears the device address before the front end hears of the byte.
    if (log_) log_->pass_reached(address);
    front_.byte_reached(index, address);
}

void LoggedPass::socket_results(Phase phase, const SocketResults& results, unsigned working) {
    working_ = working;
    (phase == Phase::blank_check ? blank_ : verify_) = results;
    front_.socket_results(phase, results, working);
}

void LoggedPass::long_pulses(std::uint32_t count) {
    long_pulses_ = count;
    front_.long_pulses(count);
}

void LoggedPass::outcome(Phase phase, bool success, const ZoneSpan& span) {
    front_.outcome(phase, success, span);
}

void LoggedPass::all_not_blank(const ZoneSpan& span) {
    front_.all_not_blank(span);
}

void LoggedPass::read_done(const TargetZone& zone, const ZoneSpan& span) {
    span_ = span;
    front_.read_done(zone, span);
}

bool LoggedPass::difference(std::uint32_t earlier, std::uint32_t device_address,
                            std::uint8_t device_byte, std::uint32_t buffer_position,
                            std::uint8_t buffer_byte) {
    // The first difference's device address is kept for results; the front end's answer still
    // decides whether the compare goes on.
    if (differences_++ == 0) first_difference_ = device_address;
    return front_.difference(earlier, device_address, device_byte, buffer_position, buffer_byte);
}

void LoggedPass::compare_done(std::uint32_t differences, const ZoneSpan& span) {
    span_ = span;
    // The log is finished before the front end hears of the compare's end, so a
    // run_log_not_written reaches the front end first.
    if (at_compare_end_) finish(outcome_status());
    front_.compare_done(differences, span);
}

void LoggedPass::head_not_saved(const std::string& problem) {
    front_.head_not_saved(problem);
}

void LoggedPass::reads_compared(unsigned reads, const std::vector<UnstableByte>& unstable) {
    unstable_count_ = static_cast<std::uint32_t>(unstable.size());
    // The list comes socket by socket in address order, so its front is the first unstable address
    // of the first listed socket.
    if (!unstable.empty()) first_unstable_ = unstable.front().device_address;
    front_.reads_compared(reads, unstable);
}

}  // namespace control
