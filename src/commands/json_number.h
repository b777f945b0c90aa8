#pragma once
// A 64-bit float as JSON text: the shortest form that reads back as the same
// number, or null when it is not finite (JSON has no NaN or infinity).

#include <string>

namespace tavelmoor {

void append_json_number(std::string& out, double value);

}  // namespace tavelmoor
