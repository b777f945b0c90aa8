/*
 * Runs ffprobe with JSON output on one media file and turns the parsed document into a
 * ProbeResult, which serialize_probe_result writes back as JSON. probe_media checks the path,
 * starts the sidecar and collects its output, and it reports an abnormal end or a non-zero exit as
 * text. read_probe_output then takes the duration from format.duration and walks the streams.
 * Missing or malformed fields never fail the probe: they leave zero, false or no value.
 */
#include "commands/probe.h"

#include <cmath>

#include "commands/child_failure.h"
#include "commands/child_output.h"
#include "commands/file_argument.h"
#include "commands/float_text.h"
#include "commands/json_number.h"
#include "platform/child_process.h"
#include "text/utf8_lossy.h"
#include "commands/windows_path.h"

namespace tavelmoor {
namespace {

// A plain unsigned integer of the document, cut to its low 32 bits; a sign,
// a fraction, an exponent or any other kind of value gives nothing.
std::optional<std::uint32_t> read_dimension(const json::Value* value) {
    const json::Number* number = value ? value->as_number() : nullptr;
    // Only the unsigned-integer kind counts, so a width written as -1 gives no value.
    if (!number || number->kind != json::Number::Kind::unsigned_integer) return std::nullopt;
    return static_cast<std::uint32_t>(number->u);
}

// ffprobe writes the duration as a decimal text. Anything else, and a text
// that reads as infinity or NaN, counts as unknown: the page needs a number.
double read_duration(const json::Value& document) {
    const json::Value* format = document.find("format");
    const json::Value* duration = format ? format->find("duration") : nullptr;
    const std::string* text = duration ? duration->as_string() : nullptr;
    // A missing format object, a missing key, or a duration that is a number rather than a text
    // all give 0.
    if (!text) return 0;
    std::optional<double> value = read_float(*text);
    if (!value || !std::isfinite(*value)) return 0;
    return *value;
}

void append_optional(std::string& out, std::optional<std::uint32_t> value) {
    out += value ? std::to_string(*value) : "null";
}

}  // namespace

ProbeResult read_probe_output(const json::Value& document, std::string_view path) {
    ProbeResult result;
    // The file name is the last path component; when none can be taken, the whole path is used.
    std::optional<std::string_view> name = last_path_component(path);
    result.fileName = std::string(name.value_or(path));
    result.durationSeconds = read_duration(document);
    const json::Value* streams = document.find("streams");
    const json::Array* list = streams ? streams->as_array() : nullptr;
    if (!list) return result;
    // Each video stream overwrites width and height, so the last video stream's size is kept; a
    // stream without a text codec_type is skipped.
    for (const json::Value& stream : *list) {
        const json::Value* kind = stream.find("codec_type");
        const std::string* text = kind ? kind->as_string() : nullptr;
        if (!text) continue;
        if (*text == "video") {
            result.hasVideo = true;
            result.width = read_dimension(stream.find("width"));
            result.height = read_dimension(stream.find("height"));
        } else if (*text == "audio") {
            result.hasAudio = true;
        }
    }
    return result;
}

std::expected<ProbeResult, std::string> probe_media(std::string_view path) {
    if (auto checked = check_path_argument(path, "path"); !checked) return std::unexpected(checked.error());
    auto command = platform::sidecar_command("ffprobe");
    if (!command) return std::unexpected("ffprobe sidecar not available: " + command.error());
    command->args = {"-v", "quiet", "-print_format", "json", "-show_format", "-show_streams", as_file_argument(path)};
    auto child = platform::start_child(*command);
    if (!child) return std::unexpected("failed to run ffprobe: " + child.error());
    CollectedOutput output = collect_output(*child);
    if (output.exit_code != 0) {
        const std::string errors = utf8_lossy(output.err);
        // When the child ended abnormally and abnormal_termination gives a text, that text is the
        // error; otherwise the plain exit message carries ffprobe's error output.
        if (output.termination)
            if (auto abnormal = abnormal_termination("ffprobe", *output.termination, errors))
                return std::unexpected(std::move(*abnormal));
        return std::unexpected("ffprobe exited with an error: " + errors);
    }
    // The output is read through utf8_lossy, like the error text, before it is parsed.
    auto document = json::parse(utf8_lossy(output.out));
    if (!document) return std::unexpected("failed to parse ffprobe output: " + document.error());
    return read_probe_output(*document, path);
}

std::string serialize_probe_result(const ProbeResult& result) {
    std::string out;
    // The fixed keys and punctuation take about 85 characters; the rest is room for the name and
    // numbers.
    out.reserve(128);
    out += "{\"fileName\":";
    out += json::quote(result.fileName);
    out += ",\"durationSeconds\":";
    append_json_number(out, result.durationSeconds);
    out += ",\"width\":";
    append_optional(out, result.width);
    out += ",\"height\":";
    append_optional(out, result.height);
    out += result.hasVideo ? ",\"hasVideo\":true" : ",\"hasVideo\":false";
    out += result.hasAudio ? ",\"hasAudio\":true}" : ",\"hasAudio\":false}";
    return out;
}

}  // namespace tavelmoor
