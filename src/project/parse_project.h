#pragma once
// Reading the project document: one forward pass over the JSON text straight
// into the records, with an exact error text, line and column for the first
// fault found.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "project/project.h"

namespace tavelmoor {

struct ReadError {
    std::string message;
    std::uint64_t line = 1;
    std::uint64_t column = 0;
};

// "{message} at line {line} column {column}"
std::string to_text(const ReadError& error);

std::expected<VideoProject, ReadError> parse_project_json(std::string_view text);

}  // namespace tavelmoor
