// tavelmoor-invoke COMMAND ARGS_JSON
//
// ARGS_JSON "-" reads the argument object from standard input instead: a
// large project's JSON is longer than one program argument may be.
//
// Runs one backend command through the program's own dispatcher, task run
// time and child processes, without a window. Prints every event as one JSON
// line {"event":NAME,"payload":PAYLOAD}, then {"ok":RESULT} or
// {"error":TEXT}; exits 0 on success and 1 on an error answer.

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

#include "json/value.h"
#include "platform/child_registry.h"
#include "platform/headless_host.h"
#include "text/utf8_lossy.h"

namespace {

// Every line must be JSON, and JSON is UTF-8: bytes of a path or of tool
// output that are not valid UTF-8 become U+FFFD (all of them lie inside
// strings, so the line stays well-formed).
void print_line(const std::string& raw) {
    const std::string line = tavelmoor::utf8_lossy(raw);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace tavelmoor;
    // Ended from outside (SIGTERM, ^C, a closed terminal), it takes the
    // command's children with it.
    platform::stop_children_on_end_signals();
    if (argc != 3) {
        std::cerr << "usage: tavelmoor-invoke COMMAND ARGS_JSON\n";
        return 2;
    }
    const std::string text = std::string_view(argv[2]) == "-"
                                 ? std::string(std::istreambuf_iterator<char>(std::cin), {})
                                 : std::string(argv[2]);
    auto args = json::parse(text);
    if (!args) {
        std::cerr << "tavelmoor-invoke: ARGS_JSON is not JSON: " << args.error() << '\n';
        return 2;
    }
    auto host = std::make_shared<platform::HeadlessHost>([](std::string_view event, const std::string& payload) {
        print_line("{\"event\":" + json::quote(event) + ",\"payload\":" + payload + "}");
    });
    Outcome outcome = platform::invoke_and_wait(host, argv[1], std::move(*args));
    print_line(outcome ? "{\"ok\":" + *outcome + "}" : "{\"error\":" + json::quote(outcome.error()) + "}");
    // Reader threads of finished children may still be winding down; end
    // without running static destructors under them.
    platform::stop_running_children();
    std::_Exit(outcome ? 0 : 1);
}
