#pragma once
// How a value found in a JSON text is named in a type or value error:
// string "a\n", integer `1`, floating point `1.5`, boolean `true`, null,
// sequence, map.

#include <string>
#include <string_view>

#include "json/value.h"

namespace tavelmoor::json {

// "string " and the text between double quotes, with quotes, backslashes,
// control and invisible characters escaped.
std::string describe_string(std::string_view text);

// "integer `{}`" or "floating point `{}`".
std::string describe_number(const Number& number);

// The shortest digits that read back to the same double: plain decimal
// with a point (1920.0, 0.5, -0.0) from 0.00001 to below 1e16, otherwise
// exponent form (1e+20, 1.5e-7).
std::string format_float(double value);

}  // namespace tavelmoor::json
