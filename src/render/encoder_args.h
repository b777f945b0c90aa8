#pragma once
// The encoder part of the FFmpeg command line: always ten entries.

#include <string>
#include <string_view>
#include <vector>

namespace tavelmoor {

std::vector<std::string> encoder_args(std::string_view quality_preset, std::string_view codec);

}  // namespace tavelmoor
