// Any text through the strict reader: no crash, hang or access outside the buffer; bytes are
// changed only between the lowest and highest address it reports; and what it read, written
// back by the writers, reads back the same.
//
// Input layout: bytes 0-1 give the offset's upper 16 bits, the rest is the file.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "records/records.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::uint32_t offset = static_cast<std::uint32_t>(data[0] << 8 | data[1]) << 16;
    const std::string_view text(reinterpret_cast<const char*>(data) + 2, size - 2);
    (void)records::detect_record_format(text);  // any text, any first line
    for (records::RecordFormat f : {records::RecordFormat::intel_hex,
                                    records::RecordFormat::motorola_s}) {
        std::vector<std::uint8_t> buffer(0x10000, 0xFF);
        const records::StrictLoadResult result =
            records::load_records_strict(text, f, offset, buffer);
        if (result.ok != result.error.empty() || result.ok != (result.error_line == 0)) {
            std::abort();
        }
        if (!result.ok || result.bytes == 0) continue;
        if (result.lowest < offset || result.highest - offset >= buffer.size()) std::abort();
        const std::size_t low = result.lowest - offset;
        const std::size_t high = result.highest - offset;
        if (std::any_of(buffer.begin(), buffer.begin() + low, [](auto b) { return b != 0xFF; }) ||
            std::any_of(buffer.begin() + high + 1, buffer.end(), [](auto b) { return b != 0xFF; })) {
            std::abort();
        }
        const std::span<const std::uint8_t> span(buffer.data() + low, high - low + 1);
        for (records::RecordFormat g : {records::RecordFormat::intel_hex,
                                        records::RecordFormat::motorola_s}) {
            const std::string written = g == records::RecordFormat::intel_hex
                                            ? records::write_intel_hex(span, result.lowest)
                                            : records::write_s_records(span, result.lowest);
            if (records::detect_record_format(written) != g) std::abort();
            std::vector<std::uint8_t> again(0x10000, 0xFF);
            const auto back = records::load_records_strict(written, g, offset, again);
            if (!back.ok || again != buffer) std::abort();
        }
    }
    return 0;
}
