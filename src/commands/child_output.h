#pragma once
// Everything a short-lived child (ffprobe) writes, gathered until it ends.

#include <optional>
#include <string>

#include "platform/child_process.h"

namespace tavelmoor {

struct CollectedOutput {
    std::string out;
    std::string err;
    std::optional<int> exit_code;
    // How the child ended; absent when no termination came.
    std::optional<platform::Terminated> termination;
};

CollectedOutput collect_output(platform::RunningChild& child);

}  // namespace tavelmoor
