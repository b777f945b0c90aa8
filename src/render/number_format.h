#pragma once
// How every number is written into a filter text: the shortest decimal form
// that reads back to the same double, never with an exponent.

#include <cstdint>
#include <string>

namespace tavelmoor {

// 5 → "5", 0.1 + 0.2 → "0.30000000000000004", 1e21 → a 1 and 21 zeros,
// 1e-7 → "0.0000001", -0.0 → "-0", infinities → "inf" / "-inf".
std::string format_number(double value);

// Plain decimal for sizes, indices and counters.
std::string format_count(std::uint64_t value);

}  // namespace tavelmoor
