#pragma once
// Bytes read as UTF-8, where each maximal invalid sequence becomes U+FFFD.

#include <string>
#include <string_view>

namespace tavelmoor {

std::string utf8_lossy(std::string_view bytes);

}  // namespace tavelmoor
