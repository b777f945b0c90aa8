// libFuzzer target of FFmpeg's -progress output as the run reads it: bytes
// read as UTF-8 with replacement, cut into lines, each line's out_time_ms
// value turned into a percentage and written as the render-progress payload.
// Lines never hold a line feed; a value only comes from a line whose key is
// out_time_ms; the percent lies within 0..100 or is NaN; the payload is JSON
// that reads back with the same job id, percent and flags.

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "commands/render_progress.h"
#include "fuzz_check.h"
#include "json/value.h"
#include "text/utf8_lossy.h"

namespace {

using namespace tavelmoor;
using fuzz::fault;

void check_payload(const std::string& job_id, double percent, std::string_view line) {
    const std::string payload = serialize_render_progress({job_id, percent, false, std::nullopt});
    auto value = json::parse(payload);
    if (!value) fault("payload is not JSON", payload);
    const json::Value* id = value->find("jobId");
    // A job id that is not UTF-8 (the page's never is) reads back with each
    // invalid sequence replaced, as JSON text must hold UTF-8 only.
    if (!id || !id->as_string() || *id->as_string() != utf8_lossy(job_id)) fault("payload changes the job id", payload);
    const json::Value* written = value->find("percent");
    if (!written) fault("payload without percent", payload);
    if (std::isnan(percent)) {
        if (!written->is_null()) fault("NaN percent not written as null", payload);
        return;
    }
    const json::Number* number = written->as_number();
    if (!number) fault("percent is not a number", payload);
    const double back = number->kind == json::Number::Kind::floating   ? number->f
                        : number->kind == json::Number::Kind::unsigned_integer ? static_cast<double>(number->u)
                                                                             : static_cast<double>(number->i);
    if (back != percent) fault("percent reads back differently", line);
    const json::Value* done = value->find("done");
    if (!done || !done->as_bool() || *done->as_bool()) fault("progress payload not marked as running", payload);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string text = utf8_lossy(bytes);
    // The job id is the page's, but the payload must survive any text.
    const std::string job_id = text.substr(0, text.find('\n') == text.npos ? 0 : std::min<std::size_t>(text.find('\n'), 40));
    for (const std::string_view line : split_lines(text)) {
        if (line.find('\n') != line.npos) fault("line holds a line feed", line);
        const std::optional<double> value = parse_out_time_ms(line);
        if (!value) continue;
        if (line.find("out_time_ms") == line.npos || line.find('=') < line.find("out_time_ms"))
            fault("value from a line without the key before '='", line);
        for (const double total : {100'000.0, 10'000'000.0, 3.6e12}) {
            const double percent = progress_percent(*value, total);
            if (!std::isnan(percent) && !(percent >= 0 && percent <= 100)) fault("percent outside 0..100", line);
            if (std::isnan(percent) != std::isnan(*value)) fault("NaN appears or disappears", line);
            check_payload(job_id, percent, line);
        }
    }
    // The reader also meets raw bytes when called directly; it must stay
    // within them whatever they are.
    (void)parse_out_time_ms(bytes);
    return 0;
}
