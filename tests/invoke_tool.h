#pragma once
// Runs the build's tavelmoor-invoke (or a copy of it) as a program of its
// own: its exit status and its output lines.

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "command_harness.h"

namespace tavelmoor::testing {

struct ToolRun {
    int status = -1;
    std::vector<std::string> lines;
};

inline const std::filesystem::path built_tool = std::filesystem::path(TAVELMOOR_BUILD_DIR) / "tavelmoor-invoke";

// With `args_file`, the arguments are read from that file on standard input.
// With a time limit, a run that takes longer is stopped (status 124 or 137),
// so that a hanging export fails instead of blocking the tests.
inline ToolRun run_tool(const std::filesystem::path& tool, const std::string& command, const std::string& args,
                        const std::filesystem::path* args_file = nullptr, int time_limit_seconds = 0) {
    std::string line;
    if (time_limit_seconds > 0) line = "timeout -k 5 " + std::to_string(time_limit_seconds) + " ";
    line += shell_quote(tool.string()) + " " + shell_quote(command) + " ";
    if (args_file) {
        std::ofstream(*args_file, std::ios::binary) << args;
        line += "- <" + shell_quote(args_file->string());
    } else {
        line += shell_quote(args);
    }
    line += " 2>/dev/null";
    ToolRun run;
    FILE* pipe = ::popen(line.c_str(), "r");
    if (!pipe) return run;
    std::string text;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
    int status = ::pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::size_t start = 0;
    for (std::size_t feed; (feed = text.find('\n', start)) != std::string::npos; start = feed + 1)
        run.lines.push_back(text.substr(start, feed - start));
    if (start < text.size()) run.lines.push_back(text.substr(start));
    return run;
}

}  // namespace tavelmoor::testing
