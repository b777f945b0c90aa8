#pragma once
// A file of the export's own folder, written whole and readable by the user
// only: the overlay texts and clip lists hold the user's own words and paths.

#include <expected>
#include <string>
#include <string_view>

namespace tavelmoor {

// Creates or replaces the content of the file at `path` with `text`, mode
// 0600. A symbolic link in the file's place is not followed: the write fails
// instead of landing wherever the link points. The error is the operating
// system's reason.
std::expected<void, std::string> write_private_file(const std::string& path, std::string_view text);

}  // namespace tavelmoor
