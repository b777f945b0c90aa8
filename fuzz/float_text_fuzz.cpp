// libFuzzer target of the float text reader (ffprobe's duration, FFmpeg's
// out_time_ms value). Whatever it accepts, the C library must read as the
// same number; what it refuses must not be a plain decimal number; and the
// shortest text of any double must read back as that double.

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "commands/float_text.h"
#include "fuzz_check.h"

namespace {

using namespace tavelmoor;
using fuzz::fault;

// strtod's reading of the whole text, or nothing when it stops early.
bool c_library_reads(const std::string& text, double* value) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    *value = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size();
}

// strtod also takes hexadecimal numbers, nan(…) and leading white space,
// which the reader refuses on purpose.
bool c_library_extension(std::string_view text) {
    if (text.find_first_of("xX(") != text.npos) return true;
    return !text.empty() && std::strchr(" \t\n\v\f\r", text[0]) != nullptr;
}

void check_round_trip(const std::uint8_t* data, std::size_t size) {
    if (size < sizeof(double)) return;
    double value;
    std::memcpy(&value, data, sizeof value);
    char buffer[64];
    auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
    const std::string_view text(buffer, written.ptr - buffer);
    auto back = read_float(text);
    if (!back) fault("shortest text of a double is refused", text);
    if (std::isnan(value) ? !std::isnan(*back) : *back != value || std::signbit(*back) != std::signbit(value))
        fault("shortest text of a double reads back differently", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::optional<double> value = read_float(text);
    double expected = 0;
    const bool c_reads = text.find('\0') == text.npos && c_library_reads(text, &expected);
    if (value) {
        if (!c_reads) fault("accepted a text the C library does not read", text);
        if (std::isnan(expected) != std::isnan(*value)) fault("NaN read differently", text);
        // strtod rounds a tiny value to a subnormal or zero; the reader
        // gives zero below the normal range. Both are not-quite-zero noise.
        const bool tiny = std::fabs(expected) < 2.2250738585072014e-308;
        if (!std::isnan(expected) && !tiny && expected != *value) fault("read as a different number", text);
        if (tiny && *value != 0 && *value != expected) fault("tiny value read as neither zero nor strtod's", text);
    } else if (c_reads && !c_library_extension(text)) {
        fault("refused a text the C library reads as a number", text);
    }
    check_round_trip(data, size);
    return 0;
}
