// libFuzzer target of the reader of ffprobe's answer: the first line of the
// input is the probed path, the rest ffprobe's standard output. It is read as
// the probe reads it (UTF-8 with replacement, one JSON value) and the result
// written as the command's answer. The answer is always JSON with the six
// keys in order and the values of the result; the frame size comes only with
// video, and the duration is a finite number.

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "commands/probe.h"
#include "fuzz_check.h"
#include "json/value.h"
#include "text/utf8_lossy.h"

namespace {

using namespace tavelmoor;
using fuzz::fault;

void check_dimension(const json::Value* written, std::optional<std::uint32_t> value, std::string_view answer) {
    if (!written) fault("answer lacks a dimension", answer);
    if (!value) {
        if (!written->is_null()) fault("absent dimension not written as null", answer);
        return;
    }
    const json::Number* number = written->as_number();
    if (!number || number->kind != json::Number::Kind::unsigned_integer || number->u != *value)
        fault("dimension reads back differently", answer);
}

void check_flag(const json::Value* written, bool value, std::string_view answer) {
    if (!written || !written->as_bool() || *written->as_bool() != value) fault("flag reads back differently", answer);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input = utf8_lossy(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::size_t feed = input.find('\n');
    const std::string path = feed == input.npos ? input : input.substr(0, feed);
    const std::string_view output = feed == input.npos ? std::string_view() : std::string_view(input).substr(feed + 1);

    auto document = json::parse(output);
    if (!document) return 0;
    const ProbeResult result = read_probe_output(*document, path);
    if (!std::isfinite(result.durationSeconds)) fault("duration is not finite", output);
    if (!result.hasVideo && (result.width || result.height)) fault("frame size without video", output);
    if (path.find(result.fileName) == path.npos) fault("file name is not part of the path", path);

    const std::string answer = serialize_probe_result(result);
    auto written = json::parse(answer);
    if (!written) fault("answer is not JSON", answer);
    const json::Object* object = written->as_object();
    static constexpr std::string_view keys[] = {"fileName", "durationSeconds", "width", "height", "hasVideo", "hasAudio"};
    if (!object || object->size() != std::size(keys)) fault("answer has other keys", answer);
    for (std::size_t i = 0; i < std::size(keys); ++i)
        if ((*object)[i].first != keys[i]) fault("answer keys out of order", answer);
    const json::Value* name = written->find("fileName");
    if (!name->as_string() || *name->as_string() != result.fileName) fault("file name reads back differently", answer);
    const json::Number* duration = written->find("durationSeconds")->as_number();
    if (!duration) fault("duration is not a number", answer);
    const double back = duration->kind == json::Number::Kind::floating           ? duration->f
                        : duration->kind == json::Number::Kind::unsigned_integer ? static_cast<double>(duration->u)
                                                                                 : static_cast<double>(duration->i);
    if (back != result.durationSeconds) fault("duration reads back differently", answer);
    check_dimension(written->find("width"), result.width, answer);
    check_dimension(written->find("height"), result.height, answer);
    check_flag(written->find("hasVideo"), result.hasVideo, answer);
    check_flag(written->find("hasAudio"), result.hasAudio, answer);
    return 0;
}
