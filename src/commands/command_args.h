#pragma once
// Taking a command's arguments out of the call, with the command bridge's
// argument error: "invalid args `{key}` for command `{command}`: {cause}".

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "json/value.h"

namespace tavelmoor {

using CallArgs = std::variant<json::Value, std::vector<std::uint8_t>>;

// The text of the string argument `key`, copied unchanged (empty included).
std::expected<std::string, std::string> take_string_arg(const CallArgs& args, std::string_view command,
                                                        std::string_view key);

}  // namespace tavelmoor
