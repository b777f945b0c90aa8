/*
 * Takes one string argument out of a command call. Each way it can fail becomes the bridge's
 * argument error, naming the key and the command.
 */
#include "commands/command_args.h"

namespace tavelmoor {
namespace {

std::string argument_error(std::string_view command, std::string_view key, const std::string& cause) {
    std::string text = "invalid args `";
    text.append(key).append("` for command `").append(command).append("`: ").append(cause);
    return text;
}

}  // namespace

std::expected<std::string, std::string> take_string_arg(const CallArgs& args, std::string_view command,
                                                        std::string_view key) {
    // A byte payload has no keys, so the lookup fails at once.
    const json::Value* object = std::get_if<json::Value>(&args);
    if (!object) {
        std::string cause = "command ";
        cause.append(command).append(" expected a value for key ").append(key);
        cause += " but the IPC call used a bytes payload";
        return std::unexpected(argument_error(command, key, cause));
    }
    const json::Value* value = object->find(key);
    if (!value) {
        std::string cause = "command ";
        cause.append(command).append(" missing required key ").append(key);
        return std::unexpected(argument_error(command, key, cause));
    }
    // A value of any other type, such as a number or null, is refused with describe's wording for
    // it followed by ", expected a string".
    if (const std::string* text = value->as_string()) return *text;
    return std::unexpected(
        argument_error(command, key, "invalid type: " + json::describe(*value) + ", expected a string"));
}

}  // namespace tavelmoor
