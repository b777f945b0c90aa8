#pragma once
// What a command sees of the program that runs it. The window host and the
// headless host (tavelmoor-invoke, tests) both implement AppHandle and hand
// calls to command_dispatcher in the same shape.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "json/value.h"

namespace tavelmoor {

class AppHandle {
public:
    virtual ~AppHandle() = default;
    // Sends a named event with a JSON payload to every listener of the page.
    // May be called from any thread; a failure to deliver is ignored.
    virtual void emit(std::string_view event, std::string payload_json) = 0;
};

// A command's answer: the result as JSON text, or the error text.
using Outcome = std::expected<std::string, std::string>;

struct Call {
    std::string name;
    // The page always sends a JSON object; a raw byte body is possible too.
    std::variant<json::Value, std::vector<std::uint8_t>> args;
    std::shared_ptr<AppHandle> app;
    // Delivers the one answer to the page; callable from any thread.
    std::function<void(Outcome)> reply;
};

}  // namespace tavelmoor
