#include "render/filter_template.h"

#include <cstddef>

namespace tavelmoor {

std::string fill_template(std::string_view pattern, std::initializer_list<std::string_view> values) {
    const std::string_view* value = values.begin();
    std::size_t size = pattern.size();
    for (std::string_view v : values) size += v.size();
    std::string out;
    out.reserve(size);
    std::size_t next = 0;
    std::size_t i = 0;
    while (i < pattern.size()) {
        const std::size_t open = pattern.find('{', i);
        const std::size_t close = open == std::string_view::npos ? open : pattern.find('}', open);
        if (close == std::string_view::npos) {
            out.append(pattern.substr(i));
            break;
        }
        out.append(pattern.substr(i, open - i));
        std::size_t index = next;
        if (close > open + 1) {
            index = 0;
            for (std::size_t d = open + 1; d < close; ++d) index = index * 10 + static_cast<std::size_t>(pattern[d] - '0');
        }
        // The templates are constants of this program; a placeholder without
        // a value would be a fault in one of them and is left empty.
        if (index < values.size()) out.append(value[index]);
        next = index + 1;
        i = close + 1;
    }
    return out;
}

}  // namespace tavelmoor
