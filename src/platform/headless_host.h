#pragma once
// A host without a window, for tavelmoor-invoke and the tests: events go to a
// function of the caller's, and a call runs through command_dispatcher just
// as the window's bridge hands it over.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "commands/host.h"

namespace tavelmoor::platform {

class HeadlessHost : public AppHandle {
public:
    using EventSink = std::function<void(std::string_view event, const std::string& payload_json)>;
    explicit HeadlessHost(EventSink sink) : sink_(std::move(sink)) {}

    // Events of concurrent tasks reach the sink one at a time.
    void emit(std::string_view event, std::string payload_json) override;

private:
    std::mutex mutex_;
    EventSink sink_;
};

// The host's text when the dispatcher declines a name.
std::string command_not_found(std::string_view name);

// Hands the call to command_dispatcher and waits for its one answer; a
// declined name answers command_not_found.
Outcome invoke_and_wait(std::shared_ptr<AppHandle> app, std::string name,
                        std::variant<json::Value, std::vector<std::uint8_t>> args);

}  // namespace tavelmoor::platform
