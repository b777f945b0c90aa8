#pragma once
// Reading a whole text as a 64-bit float: an optional sign, then digits with
// an optional decimal point and an optional exponent, or one of the words
// inf, infinity and nan in any letter case. Nothing else, no white space.
// A magnitude beyond the float range reads as infinity, a tiny one as zero.

#include <optional>
#include <string_view>

namespace tavelmoor {

std::optional<double> read_float(std::string_view text);

}  // namespace tavelmoor
