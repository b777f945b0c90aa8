#pragma once
// The last component of a path under Windows rules: both / and \ separate,
// separators at the end are ignored, "." components are skipped, and a
// drive ("C:"), a UNC share ("\\server\share") or a verbatim prefix ("\\?\")
// is no component. Nothing when the path has no last component, or when it
// is "..".

#include <optional>
#include <string_view>

namespace tavelmoor {

std::optional<std::string_view> last_path_component(std::string_view path);

}  // namespace tavelmoor
