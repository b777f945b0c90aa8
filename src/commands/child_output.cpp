/*
 * Drains a running child's event queue until receive yields nothing. Each stdout or stderr line
 * goes to its own buffer with its newline restored. The exit code and the full termination record
 * come from the termination event, so a later termination event would overwrite an earlier one.
 */
#include "commands/child_output.h"

#include <type_traits>
#include <variant>

namespace tavelmoor {

CollectedOutput collect_output(platform::RunningChild& child) {
    CollectedOutput collected;
    while (auto event = child.events.receive()) {
        std::visit(
            [&](auto& e) {
                using E = std::decay_t<decltype(e)>;
                if constexpr (std::is_same_v<E, platform::StdoutLine>) {
                    collected.out.append(e.bytes).push_back('\n');
                } else if constexpr (std::is_same_v<E, platform::StderrLine>) {
                    collected.err.append(e.bytes).push_back('\n');
                } else if constexpr (std::is_same_v<E, platform::Terminated>) {
                    collected.exit_code = e.code;
                    collected.termination = e;
                }
            },
            *event);
    }
    return collected;
}

}  // namespace tavelmoor
