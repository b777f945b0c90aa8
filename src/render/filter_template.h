#pragma once
// Fills a filter template as the templates are written: "{}" takes the value
// after the one the previous placeholder took (the first takes value 0), and
// "{n}" takes value n. Every other character is literal.

#include <initializer_list>
#include <string>
#include <string_view>

namespace tavelmoor {

std::string fill_template(std::string_view pattern, std::initializer_list<std::string_view> values);

}  // namespace tavelmoor
