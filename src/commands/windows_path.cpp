#include "commands/windows_path.h"

namespace tavelmoor {
namespace {

bool is_separator(char c, bool verbatim) { return c == '\\' || (!verbatim && c == '/'); }

bool is_drive(std::string_view text) {
    return text.size() >= 2 && text[1] == ':' &&
           ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'));
}

// The end of the first `count` components separated by `verbatim` rules.
std::size_t skip_components(std::string_view path, std::size_t from, int count, bool verbatim) {
    std::size_t i = from;
    for (int n = 0; n < count && i < path.size(); ++n) {
        while (i < path.size() && !is_separator(path[i], verbatim)) ++i;
        // The separator after each component but the last is skipped. For \\server\share\x with
        // from 2 and count 2, the result is the index of the backslash before x.
        if (n + 1 < count && i < path.size()) ++i;
    }
    return i;
}

// Length of the prefix (drive, UNC share, device or verbatim prefix), and
// whether the rest is verbatim (only \ separates there).
std::size_t prefix_length(std::string_view path, bool* verbatim) {
    *verbatim = false;
    if (path.starts_with("\\\\?\\")) {
        *verbatim = true;
        std::size_t rest = 4;
        std::string_view tail = path.substr(rest);
        if (tail.starts_with("UNC\\")) return skip_components(path, rest + 4, 2, true);
        if (is_drive(tail)) return rest + 2;
        return skip_components(path, rest, 1, true);
    }
    if (path.starts_with("\\\\.\\")) return skip_components(path, 4, 1, false);
    if (path.size() >= 2 && is_separator(path[0], false) && is_separator(path[1], false)) {
        std::size_t end = skip_components(path, 2, 2, false);
        return end;
    }
    if (is_drive(path)) return 2;
    return 0;
}

}  // namespace

std::optional<std::string_view> last_path_component(std::string_view path) {
    bool verbatim = false;
    std::string_view rest = path.substr(prefix_length(path, &verbatim));
    while (!rest.empty()) {
        std::size_t end = rest.size();
        while (end > 0 && is_separator(rest[end - 1], verbatim)) --end;
        std::size_t start = end;
        while (start > 0 && !is_separator(rest[start - 1], verbatim)) --start;
        std::string_view component = rest.substr(start, end - start);
        if (component == "..") return std::nullopt;
        if (!component.empty() && component != ".") return component;
        // An empty or "." component is dropped, and the walk moves on to the text before it; for
        // a\b\. the result is b.
        if (start == 0) break;
        rest = rest.substr(0, start);
    }
    return std::nullopt;
}

}  // namespace tavelmoor
