#pragma once
// Looking at other processes from a test: whether one still runs, waiting
// for one to go, the children of a process, a file that a script fills.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tavelmoor::testing {

// False once the process is gone or only a zombie waiting for its reaper.
inline bool process_runs(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    const std::size_t name_end = text.rfind(')');
    if (name_end == std::string::npos || name_end + 2 >= text.size()) return false;
    const char state = text[name_end + 2];
    return state != 'Z' && state != 'X';
}

inline bool gone_within(pid_t pid, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (process_runs(pid)) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// The running children of `parent` whose command name is `name`.
inline std::vector<pid_t> children_named(pid_t parent, std::string_view name) {
    std::vector<pid_t> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string pid = entry.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string text((std::istreambuf_iterator<char>(stat)), {});
        const std::size_t open = text.find('('), close = text.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close + 4 >= text.size()) continue;
        if (text.substr(open + 1, close - open - 1) != name) continue;
        if (std::stol(text.substr(close + 4)) == parent && process_runs(std::stoi(pid))) found.push_back(std::stoi(pid));
    }
    return found;
}

// The first line of a file once a script has written it whole, or "".
inline std::string wait_for_line(const std::filesystem::path& file, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        std::ifstream in(file);
        std::string text((std::istreambuf_iterator<char>(in)), {});
        if (const std::size_t feed = text.find('\n'); feed != std::string::npos) return text.substr(0, feed);
        if (std::chrono::steady_clock::now() > deadline) return "";
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace tavelmoor::testing
