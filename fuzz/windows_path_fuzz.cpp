// libFuzzer target of the rule for a Windows path's last component (the
// probe's fileName). The component is a non-empty piece of the path itself,
// holds no separator, is never "." or "..", and a separator added at the end
// of the path does not change it.

#include <cstdint>
#include <string>
#include <string_view>

#include "commands/windows_path.h"
#include "fuzz_check.h"

namespace {

using namespace tavelmoor;
using fuzz::fault;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path(reinterpret_cast<const char*>(data), size);
    const std::optional<std::string_view> component = last_path_component(path);
    if (!component) return 0;
    const bool verbatim = path.starts_with("\\\\?\\");
    if (component->empty()) fault("empty component", path);
    if (component->data() < path.data() || component->data() + component->size() > path.data() + path.size())
        fault("component outside the path", path);
    if (*component == "." || *component == "..") fault("dot component", path);
    if (component->find('\\') != component->npos || (!verbatim && component->find('/') != component->npos))
        fault("component holds a separator", path);
    const std::string with_separator = path + "\\";
    const std::optional<std::string_view> again = last_path_component(with_separator);
    if (!again || *again != *component) fault("a separator at the end changes the component", path);
    return 0;
}
