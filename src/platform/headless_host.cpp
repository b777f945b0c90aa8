/*
 * Runs commands without a window. emit forwards events to the caller's sink under one lock.
 * invoke_and_wait hands a Call to command_dispatcher and blocks on a promise that the call's
 * completion fulfils.
 */
#include "platform/headless_host.h"

#include <future>

#include "commands/command_dispatcher.h"

namespace tavelmoor::platform {

void HeadlessHost::emit(std::string_view event, std::string payload_json) {
    std::lock_guard lock(mutex_);
    if (sink_) sink_(event, payload_json);
}

std::string command_not_found(std::string_view name) {
    std::string text = "Command ";
    text.append(name).append(" not found");
    return text;
}

Outcome invoke_and_wait(std::shared_ptr<AppHandle> app, std::string name,
                        std::variant<json::Value, std::vector<std::uint8_t>> args) {
    auto answer = std::make_shared<std::promise<Outcome>>();
    std::future<Outcome> answered = answer->get_future();
    // Made before `name` is moved into the call.
    std::string declined = command_not_found(name);
    Call call{std::move(name), std::move(args), std::move(app),
              [answer](Outcome outcome) { answer->set_value(std::move(outcome)); }};
    if (!command_dispatcher(std::move(call))) return std::unexpected(std::move(declined));
    // Blocks the calling thread until the completion has run; if it never runs, this never
    // returns.
    return answered.get();
}

}  // namespace tavelmoor::platform
